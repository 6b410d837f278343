/*
 * Runs one log viewer behind a script library: the dispatcher maps a function index to a call on
 * the object in the slot and writes the outcome into the result. The text list belongs to the
 * viewer and not to its window, so text added while no window is open is kept for the next one. A
 * window gets its title and setting folder at construction, so a later change to either reaches
 * only the next window built. Closing comes from the script, the teardown or the finalizer that
 * Open hands to the main system.
 */
#include "adv/lorrow/lorrow_log_viewer.h"

#include "adv/adv_texts.h"
#include "foundation/main_system.h"
#include "foundation/named_path.h"
#include "vm/hll_args.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"

namespace lorrow {

namespace {

// Empty until the factory step and again after the teardown, so users of the slot check for null.
std::unique_ptr<CLorrowLogViewer>& ViewerSlot() {
    static std::unique_ptr<CLorrowLogViewer> viewer;
    return viewer;
}

}  // namespace

void CFinalizer::Notify(int32_t newCount) {
    // The main system drops its reference when it runs its callbacks: the
    // window of this run closes.
    if (newCount == 1 && m_viewer) m_viewer->OnFinalizerReleased();
    if (newCount == 0) delete this;
}

CLorrowLogViewer::CLorrowLogViewer(void* instance)
    : m_title(advengine::AdvText(advengine::EAdvText::ViewerCaption)), m_instance(instance) {
    m_finalizer = new CFinalizer(this);
}

CLorrowLogViewer::~CLorrowLogViewer() {
    m_window.reset();
    // The main system may still list the finalizer; it outlives the viewer
    // and forgets it.
    m_finalizer->Detach();
    // Detached first because this release can itself bring the count to one, and Notify would then
    // call into a viewer half destroyed.
    m_finalizer->Release();
}

void CLorrowLogViewer::OnFinalizerReleased() { (void)Close(); }

bool CLorrowLogViewer::Open() {
    auto* callbacks = mainsystem::QueryService<ISetCallback>(kIID_ISetCallback);
    if (!callbacks) return false;
    m_finalizer->AddRef();
    callbacks->Add(m_finalizer);
    if (IsOpen()) return true;
    // A closed window leaves its object behind without a handle; it is replaced here rather than
    // reopened.
    m_window = std::make_unique<CLogViewerWindow>(&m_list, &m_setting, m_title, m_settingFolder);
    if (m_window->Create(m_instance)) return true;
    m_window.reset();
    return false;
}

bool CLorrowLogViewer::Close() {
    if (!m_window) return true;
    return m_window->Destroy();
}

bool CLorrowLogViewer::AddText(const std::string& text) {
    m_list.AddText(text);
    if (m_window) m_window->Refresh();
    return true;
}

bool CLorrowLogViewer::Clear() {
    m_list.Clear();
    if (m_window) m_window->Refresh();
    return true;
}

void CLorrowLogViewer::SetSettingFolder(const std::string& folder) {
    std::string full;
    m_settingFolder =
        !folder.empty() && filesystem::CheckNamedPath(folder, filesystem::ENamedPathForm::Any, full) ? full : "";
}

bool CreateLorrowLogViewer(void* instance) {
    // Emptied first so that the old viewer is gone before the new one is constructed; the
    // assignment alone would let both exist for a moment.
    ViewerSlot().reset();
    ViewerSlot() = std::make_unique<CLorrowLogViewer>(instance);
    return true;
}

void DestroyLorrowLogViewer() { ViewerSlot().reset(); }

CLorrowLogViewer* GetLorrowLogViewer() { return ViewerSlot().get(); }

void LorrowLogViewerDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args) {
    if (result == nullptr) return;
    if (index >= kLorrowFunctionCount) {
        result->SetInvalid();
        return;
    }
    CLorrowLogViewer* viewer = GetLorrowLogViewer();
    switch (index) {
        case kLorrowOpen: return result->SetBool(viewer && viewer->Open());
        // Without a viewer there is nothing to close, which counts as success; the other functions
        // with a bool result give false then.
        case kLorrowClose: return result->SetBool(!viewer || viewer->Close());
        case kLorrowIsOpen: return result->SetBool(viewer && viewer->IsOpen());
        case kLorrowSetTitle:
            if (viewer) viewer->SetTitle(vant3vm::StringArg(args, 0));
            result->SetType(vant3vm::kTypeVoid);
            return;
        case kLorrowAddText: return result->SetBool(viewer && viewer->AddText(vant3vm::StringArg(args, 0)));
        case kLorrowClear: return result->SetBool(viewer && viewer->Clear());
        // The range check above leaves only kLorrowSetSettingFolder for this branch.
        default:
            if (viewer) viewer->SetSettingFolder(vant3vm::StringArg(args, 0));
            result->SetType(vant3vm::kTypeVoid);
            return;
    }
}

void RegisterLorrowLogViewerLibrary() {
    static_cast<void>(hllbinder::RegisterDispatcher("LorrowLogViewer", &LorrowLogViewerDispatch));
}

}  // namespace lorrow
