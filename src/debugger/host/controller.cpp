/*
 * Keeps the process's one controller behind a lock and drives the machine for the analysis tool:
 * halting, resuming, stepping and stopping at breakpoints. Initialize builds the model and then
 * the link on top of it, Activate starts the tool through that link, and BindVM fetches the
 * machine's views that stepping and tracing need. A step records where it starts and lets the
 * machine run; the trace callback then compares each instruction with that record until the step
 * ends. Close undoes all this in an order that lets the tool and the machine let go first.
 */
#include "debugger/host/controller.h"

#include <shared_mutex>

#include "debugger/host/model.h"
#include "debugger/host/plugin_texts.h"
#include "debugger/host/tool_hub.h"
#include "debugger/host/tool_link.h"
#include "foundation/debug_info.h"
#include "platform/ipc/ide_link.h"
#include "vm/debug_views.h"
#include "vm/vm.h"

namespace zelkanalysis {

namespace {

// The environment opens the file named by the command's text at wParam.
constexpr uint32_t kOpenSourceFileMessage = 0x401;

// The lock guards the pointer alone, not the controller's state. A non-null pointer stands for one
// counted reference, which SetController gives up when it replaces it.
struct SSingleton {
    std::shared_mutex lock;
    CController* controller = nullptr;
};

SSingleton& Singleton() {
    static SSingleton singleton;
    return singleton;
}

}  // namespace

// ---- the singleton

common::CInterfacePtr<CController> GetController(platform::WindowHandle window, void* instance) {
    {
        std::shared_lock lock(Singleton().lock);
        if (Singleton().controller) return common::CInterfacePtr<CController>(Singleton().controller, common::kAddRef);
    }
    // The shared lock is gone by now, as SetController takes the same mutex exclusively and would
    // otherwise block on its own thread.
    SetController(new CController(window, instance));
    std::shared_lock lock(Singleton().lock);
    return common::CInterfacePtr<CController>(Singleton().controller, common::kAddRef);
}

void SetController(CController* controller) {
    CController* old = nullptr;
    {
        std::unique_lock lock(Singleton().lock);
        old = Singleton().controller;
        Singleton().controller = controller;
    }
    // Released outside the lock: its Close may reach code that asks for the
    // singleton.
    if (old) old->Release();
}

bool ActivateController() {
    common::CInterfacePtr<CController> controller;
    {
        std::shared_lock lock(Singleton().lock);
        if (!Singleton().controller) return false;
        // A reference of its own keeps the controller alive through Activate, which runs without
        // the lock and so may itself reach the singleton.
        controller = common::CInterfacePtr<CController>(Singleton().controller, common::kAddRef);
    }
    return controller->Activate();
}

void ReleaseController() { SetController(nullptr); }

// ---- the controller

CController::CController(platform::WindowHandle window, void* instance) : m_window(window), m_instance(instance) {}

CController::~CController() {
    Close();
    m_link.reset();
    m_model.reset();
}

bool CController::Initialize() {
    IMainSystem* system = mainsystem::GetMainSystem();
    auto* debugFile = mainsystem::QueryService<IDebugFile>(kIID_IDebugFile);
    if (!system || !debugFile) return false;
    m_debugFile = debugFile;
    m_ide = mainsystem::QueryService<IIDEWnd>(kIID_IIDEWnd);
    // The link was built with a reference to the old model, so it goes before that model is
    // replaced.
    m_link.reset();
    m_model = std::make_unique<CModel>(debugFile);
    if (!m_model->Bind()) return false;
    m_link = std::make_unique<CToolLink>(*this, *m_model);
    return true;
}

bool CController::IsToolRunning() { return m_link && m_link->GetTool() != 0; }

bool CController::Activate() {
    // The machine is not bound before the tool's hello: the model's run
    // control is the same view.
    IVMDebug* control = m_control ? m_control : (m_model ? m_model->GetRunControl() : nullptr);
    // Read before the Break, so that a machine that was already halted is not set running by the
    // failure path or when the tool goes.
    const bool wasGoing = control && control->IsGoing();
    if (control) control->Break();
    if (IsToolRunning()) {
        debugplugin::SendToTool(m_link->GetTool(), platform::ipc::kToolRaiseMessage, 0, 0);
        return true;
    }
    if (!m_link && m_model) m_link = std::make_unique<CToolLink>(*this, *m_model);
    if (m_link && m_link->Start()) {
        // The hold is for the tool's hello; a tool that ends before it is
        // one that could not start. A second activation meanwhile finds the
        // machine held, and the hold stays the first one's.
        m_heldForTool = m_heldForTool || wasGoing;
        // The hold is tested when the tool goes, not now: if it has been cleared by then, as Close
        // does, the machine is left as it is.
        m_link->SetOnToolGone([this, control] {
            if (m_heldForTool && control && !control->IsGoing()) control->Continue();
            m_heldForTool = false;
        });
        return true;
    }
    // Without a link IsToolRunning answers false, and the next activation builds a fresh one as
    // long as the model is there.
    m_link.reset();
    // Nobody would ever resume a machine held for a tool that never came.
    if (control && wasGoing) control->Continue();
    return false;
}

bool CController::Close() {
    if (m_link) {
        if (m_link->GetTool() != 0) {
            debugplugin::SendToTool(m_link->GetTool(), debugplugin::kAnalysisGoodbye, 0, 0);
            m_link->ForgetTool();
        }
        m_link.reset();
    }
    m_heldForTool = false;
    // Must come before m_traceSetter is cleared: without the setter RegisterTrace returns at once,
    // and the machine would keep calling this controller.
    RegisterTrace(false);
    m_model.reset();
    m_control = nullptr;
    m_traceSetter = nullptr;
    m_pages = nullptr;
    m_code = nullptr;
    m_stepMode = kStepNone;
    return true;
}

std::string CController::GetMenuText() { return debugplugin::Text(debugplugin::EText::MenuAnalysis); }

void CController::OnWindowMessage(platform::WindowHandle window, uint32_t message, int64_t wParam, int64_t lParam) {
    if (m_link) m_link->OnMessage(window, message, wParam, lParam);
}

// Views are stored as they are found, so a false result can leave the earlier ones set. The paused
// flag is reset only once all four are there.
bool CController::BindVM() {
    IVM* vm = mainsystem::QueryService<IVM>(kIID_IVM);
    if (!vm) return false;
    m_control = static_cast<IVMDebug*>(vm->QueryInterface(kIID_IVMDebug));
    if (!m_control) return false;
    m_traceSetter = static_cast<IVMSetTraceCallback*>(vm->QueryInterface(kIID_IVMSetTraceCallback));
    if (!m_traceSetter) return false;
    m_pages = static_cast<IVMDebugPage*>(vm->QueryInterface(kIID_IVMDebugPage));
    if (!m_pages) return false;
    m_code = static_cast<IVMDebugAinFile*>(vm->QueryInterface(kIID_IVMDebugAinFile));
    if (!m_code) return false;
    m_pausedByDebugger = false;
    return true;
}

void CController::RegisterTrace(bool on) {
    if (!m_traceSetter || m_traceRegistered == on) return;
    m_traceSetter->SetTraceCallback(on ? this : nullptr);
    m_traceRegistered = on;
}

void CController::Refresh() {
    if (m_model) m_model->GetCallFrames().Rebuild();
}

int32_t CController::CurrentAddress() const { return m_control ? m_control->GetCodeOffset() : -1; }

void CController::PositionOf(int32_t address, int32_t& file, int32_t& line) const {
    // Preset so that without debug information both stay -1, which OnInstruction takes as no
    // source position and steps past.
    file = -1;
    line = -1;
    if (m_debugFile) m_debugFile->GetSourcePosition(address, &file, &line);
}

int32_t CController::CallDepth() const { return m_pages ? m_pages->GetReturnDepth() : 0; }

void CController::Pause() {
    // A machine that is already halted returns here, so a halt made by someone else is not marked
    // as the debugger's.
    if (!m_control || !m_control->IsGoing()) return;
    m_control->Break();
    m_pausedByDebugger = true;
}

void CController::ResumeForStep() {
    if (!m_control || m_control->IsGoing()) return;
    m_control->Continue();
    m_pausedByDebugger = false;
}

void CController::StartStep(int32_t mode, bool position, bool depth) {
    // Position and depth are taken while the machine still stands at the starting instruction.
    // What a mode does not ask for keeps its value from an earlier step, so OnInstruction must not
    // compare it in that mode.
    if (position) PositionOf(CurrentAddress(), m_stepFile, m_stepLine);
    if (depth) m_stepDepth = CallDepth();
    ResumeForStep();
    m_stepMode = mode;
    Refresh();
}

void CController::StepLine() { StartStep(kStepLine, true, false); }
void CController::StepLine2() { StartStep(kStepLine2, true, false); }
void CController::StepOut() { StartStep(kStepOut, false, true); }
void CController::StepOver() { StartStep(kStepOver, true, true); }

void CController::StopStep() {
    Pause();
    m_stepMode = kStepNone;
    Refresh();
}

bool CController::OnInstruction(int32_t address) {
    switch (m_stepMode) {
    case kStepNone:
        // Breakpoints are asked only while no step is in progress; during one, the step's own test
        // alone decides.
        if (m_model && m_model->GetBreakPoints().Hit(address, m_model->GetContext())) {
            Pause();
            Refresh();
        }
        break;
    case kStepLine:
    case kStepLine2: {
        int32_t file = -1;
        int32_t line = -1;
        PositionOf(address, file, line);
        if (file == -1 || line == -1 || (file == m_stepFile && line == m_stepLine)) break;
        StopStep();
        break;
    }
    case kStepOut:
        // Started at depth 3, the step runs on at 3 and deeper and ends at the first instruction
        // at depth 2.
        if (CallDepth() >= m_stepDepth) break;
        StopStep();
        break;
    case kStepOver: {
        const int32_t depth = CallDepth();
        if (depth < m_stepDepth) {
            StopStep();
            break;
        }
        if (depth > m_stepDepth) break;
        int32_t file = -1;
        int32_t line = -1;
        PositionOf(address, file, line);
        // Lines only: a call into another file returning to the same depth
        // on another line still ends the step.
        if (file == -1 || line == -1 || line == m_stepLine) break;
        StopStep();
        break;
    }
    default:
        break;
    }
    return true;
}

void CController::OpenSourceFile(int32_t fileIndex, int32_t line) {
    if (!m_debugFile || !m_ide) return;
    const char* ide = m_ide->GetIDEWindow();
    if (!ide || !*ide) return;
    // Checked before the name is fetched; valid indexes run from 0 to the file count less one.
    if (fileIndex < 0 || fileIndex >= m_debugFile->GetFileCount()) return;
    const char* name = m_debugFile->GetFileName(fileIndex);
    if (!name || !*name) return;
    (void)platform::ipc::SendIdeCommand(ide, kOpenSourceFileMessage, line, name);
}

}  // namespace zelkanalysis
