#include "shell/components.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "adv/adv_engine.h"
#include "adv/adv_engine_library.h"
#include "adv/adv_log_list.h"
#include "adv/lorrow/lorrow_log_viewer.h"
#include "cg/codecs/cg_decoder.h"
#include "cg/manager/cg_manager.h"
#include "cg/manager/cg_manager_library.h"
#include "cg/sprites/dalvet_sprite_engine_library.h"
#include "cg/graph/graph.h"
#include "cg/sprites/sprite_engine.h"
#include "cg/text/text_surface_cache.h"
#include "cg/text/text_surface_manager_library.h"
#include "exdata/ex_writer_library.h"
#include "exdata/main_ex_file.h"
#include "foundation/compression.h"
#include "foundation/filesystem.h"
#include "foundation/format.h"
#include "foundation/keyed_hash.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/named_path.h"
#include "foundation/messages.h"
#include "foundation/qpk/qpk_factory.h"
#include "foundation/strings.h"
#include "foundation/usernotice.h"
#include "graphics/graph_interfaces.h"
#include "graphics/surface_factory.h"
#include "parts/core/gui_engine.h"
#include "parts/core/parts_host.h"
#include "parts/construction/construction_cache.h"
#include "parts/controls/control_views.h"
#include "parts/flat/flat_file_manager.h"
#include "parts/flat/flat_sprite.h"
#include "parts/sprites/parts_view.h"
#include "parts/script/parts_engine_library.h"
#include "platform/dl/module_registry.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/path_map.h"
#include "platform/window/window.h"
#include "scene3d/engine/app.h"
#include "scene3d/engine/tessik_model_engine.h"
#include "scene3d/engine/varrow_engine_library.h"
#include "scene3d/render/perspective_transitions.h"
#include "shell/entry.h"
#include "shell/libraries/os/clipboard_library.h"
#include "shell/libraries/persistent/common_system_data_library.h"
#include "shell/libraries/os/http_downloader_library.h"
#include "shell/libraries/pomble_input_engine_library.h"
#include "shell/libraries/os/input_string_library.h"
#include "shell/libraries/persistent/msg_skip_library.h"
#include "shell/libraries/output_log_library.h"
#include "shell/libraries/persistent/pass_register_library.h"
#include "shell/libraries/system_service_library.h"
#include "shell/mainwindow/services.h"
#include "shell/libraries/os/text_file_library.h"
#include "shell/libraries/persistent/vs_file_library.h"
#include "sound/sound_engine.h"
#include "sound/sound_engine_library.h"
#include "vm/hashmap_library.h"
#include "vm/math_library.h"

namespace mainsystem {

namespace {

using messages::Id;
using messages::Text;

// ---- the factories of the modules built so far

bool CreateArchiveFactory(void*, IComponentSupplier*) { return qpkfactory::CreateQPKFactory(); }

bool CreateRandomGenerators(void*, IComponentSupplier*) {
    math::CreateRandomGenerators();
    return true;
}

bool CreateMainEXFileState(void*, IComponentSupplier*) { return mainexfile::CreateMainEXFile(); }

// The log looks the output-log service up again in the new generation.
bool ResetOutputLogBinding(void*, IComponentSupplier*) {
    outputlog::RegisterOutputLogLibrary();
    return outputlog::ReleaseOutputLog();
}

void ReleaseOutputLogBinding() { (void)outputlog::ReleaseOutputLog(); }

bool CreateInputStringApp(void*, IComponentSupplier*) { return inputstring::CreateInputString(); }

bool CreateDownloader(void*, IComponentSupplier*) { return httpdownloader::CreateHTTPDownloader(); }

bool CreateClipboardObject(void*, IComponentSupplier*) { return clipboard::CreateClipboard(); }

// The persistent libraries: each generation has new objects, and the
// libraries are served from the first start on.
bool CreateReadMessageStore(void*, IComponentSupplier*) {
    msgskip::RegisterMsgSkipLibrary();
    return msgskip::CreateMsgSkip();
}

bool CreatePassRegisterTable(void*, IComponentSupplier*) {
    passregister::RegisterPassRegisterLibrary();
    return passregister::CreatePassRegister();
}

bool CreateVSFileObject(void*, IComponentSupplier*) {
    vsfile::RegisterVSFileLibrary();
    return vsfile::CreateVSFile();
}

bool CreateCGManagerModule(void*, IComponentSupplier*) {
    cgmanager::RegisterCGManagerLibrary();
    return cgmanager::CreateCGManager();
}

bool CreateTextSurfaceModule(void*, IComponentSupplier*) {
    textsurface::RegisterTextSurfaceManagerLibrary();
    return textsurface::CreateTextSurfaceManager();
}

bool CreateSpriteEngineModule(void*, IComponentSupplier*) {
    dalvet::RegisterDalvetSpriteEngineLibrary();
    return dalvet::CreateSpriteEngine();
}

bool CreateCommonSystemDataStore(void*, IComponentSupplier*) {
    commonsystemdata::RegisterCommonSystemDataLibrary();
    return commonsystemdata::CreateCommonSystemData();
}

bool CreateTextFileState(void*, IComponentSupplier*) {
    textfile::RegisterTextFileLibrary();
    return textfile::CreateTextFile();
}

bool CreateSoundEngineModule(void*, IComponentSupplier*) {
    murrin::RegisterMurrinSoundEngineLibrary();
    return murrin::CreateSoundEngine();
}

// The parts engine sits below the shell: what it reads of the main window
// and the main system is handed in with it, looked up at each use.
bool CreatePartsEngineModule(void*, IComponentSupplier*) {
    partsengine::SPartsEngineHost host;
    const auto window = [] { return QueryService<IMainWindow>(kIID_IMainWindow); };
    host.viewSize = [window] {
        IMainWindow* w = window();
        return w ? common::CSize(w->GetViewWidth(), w->GetViewHeight()) : common::CSize();
    };
    host.windowScale = [window] {
        IMainWindow* w = window();
        return w ? w->GetScale() : 1.0f;
    };
    host.debugMode = [] {
        auto* debugMode = QueryService<IDebugMode>(kIID_IDebugMode);
        return debugMode && debugMode->IsDebugMode();
    };
    host.screenSize = [] {
        auto* engine = QueryService<IGraphEngine>(mainwindow::kIID_IGraphEngine);
        return engine ? common::CSize(engine->GetScreenWidth(), engine->GetScreenHeight()) : common::CSize();
    };
    if (QueryService<ISetCallback>(kIID_ISetCallback))
        host.addCallback = [](IInterface* object) {
            if (auto* callbacks = QueryService<ISetCallback>(kIID_ISetCallback)) callbacks->Add(object);
        };
    AddPartsEngineInput(host);
    host.isMessageRead = [](int32_t number) {
        const msgskip::CMsgSkip* store = msgskip::GetMsgSkip();
        return store && store->IsRead(number) != 0;
    };
    host.isMessageReadByName = [](const std::string& name, int32_t id, int32_t position) {
        const msgskip::CMsgSkip* store = msgskip::GetMsgSkip();
        return store && store->IsReadByName(name, id, position) != 0;
    };
    partsengine::SetPartsEngineHost(std::move(host));
    partsengine::RegisterConstructionService();
    partsengine::RegisterFlatFileService();
    partsengine::RegisterPartsView();
    partsengine::RegisterControlViews();
    partsengine::RegisterFlatSprite();
    partsengine::RegisterPartsEngineLibrary();
    return partsengine::CreatePartsEngine();
}

void DestroyPartsEngineModule() {
    partsengine::DestroyPartsEngine();
    partsengine::ClearPartsEngineHost();
}

// The scenario engine, the back log and the log viewer, with their libraries.
bool CreateADVLogListModule(void*, IComponentSupplier*) {
    gorsk::RegisterGorskADVLogListLibrary();
    return gorsk::CreateADVLogList();
}

bool CreateLogViewerModule(void* instance, IComponentSupplier*) {
    lorrow::RegisterLorrowLogViewerLibrary();
    return lorrow::CreateLorrowLogViewer(instance);
}

bool CreateADVEngineModule(void*, IComponentSupplier*) {
    advengine::RegisterADVEngineLibrary();
    return advengine::CreateADVEngine();
}

// The model engine and its library.
bool CreateModelEngineModule(void*, IComponentSupplier*) {
    tessik::RegisterTessikModelEngineLibrary();
    return tessik::CreateTessikModelEngine();
}

// The 3D engine object; it goes before the parts engine that shows its
// plug-ins.
bool CreateVarrowEngineModule(void*, IComponentSupplier* supplier) {
    varrowengine::RegisterVarrowEngineLibrary();
    varrowengine::SetSceneRendererMaker(&varrowengine::MakeSceneRenderer);
    return varrowengine::CreateVarrowEngine(supplier);
}

// The view transitions drawn through the 3D renderer's shaders join the
// graphics engine's effect table.
bool RegisterPerspectiveTransitionEffects(void*, IComponentSupplier*) {
    viewtrans::RegisterPerspectiveTransitions();
    return true;
}

// The modules in their fixed creation order; teardown runs it backwards. A
// module that is not built yet has no row: it joins the list, in its place,
// when it exists.
const std::vector<SComponentFactory>& BuiltInFactories() {
    static const std::vector<SComponentFactory> factories = {
        {"MainEXFile", CreateMainEXFileState, mainexfile::DestroyMainEXFile},
        {"SurfaceFactory", [](void*, IComponentSupplier*) { return surfacefactory::CreateSurfaceFactory(); },
         surfacefactory::DestroySurfaceFactory},
        {"Graph", [](void*, IComponentSupplier*) { return graph::CreateGraph(); }, graph::DestroyGraph},
        {"QPKFactory", CreateArchiveFactory, qpkfactory::ReleaseQPKFactory},
        {"CGDecoder", [](void*, IComponentSupplier*) { return decodecg::CreateDecodeCG(); }, decodecg::DestroyDecodeCG},
        {"TextSurface", CreateTextSurfaceModule, textsurface::DestroyTextSurfaceManager},
        {"MathRandom", CreateRandomGenerators, math::DestroyRandomGenerators},
        {"SystemService", [](void*, IComponentSupplier*) { return systemservice::CreateSystemService(); },
         systemservice::DestroySystemService},
        {"OutputLog", ResetOutputLogBinding, ReleaseOutputLogBinding},
        {"MsgSkip", CreateReadMessageStore, msgskip::DestroyMsgSkip},
        {"TessikModelEngine", CreateModelEngineModule, tessik::DestroyTessikModelEngine},
        {"InputString", CreateInputStringApp, inputstring::DestroyInputString},
        {"PassRegister", CreatePassRegisterTable, passregister::DestroyPassRegister},
        {"VSFile", CreateVSFileObject, vsfile::DestroyVSFile},
        {"InputEngine", [](void*, IComponentSupplier*) { return pomble::CreateInputEngine(); },
         pomble::DestroyInputEngine},
        {"CGManager", CreateCGManagerModule, cgmanager::DestroyCGManager},
        {"SpriteEngine", CreateSpriteEngineModule, dalvet::DestroySpriteEngine},
        {"SoundEngine", CreateSoundEngineModule, murrin::DestroySoundEngine},
        {"PartsEngine", CreatePartsEngineModule, DestroyPartsEngineModule},
        {"VarrowEngine", CreateVarrowEngineModule, varrowengine::DestroyVarrowEngine},
        {"PerspectiveTransitions", RegisterPerspectiveTransitionEffects, viewtrans::UnregisterPerspectiveTransitions},
        {"ADVLogList", CreateADVLogListModule, gorsk::DestroyADVLogList},
        {"CommonSystemData", CreateCommonSystemDataStore, commonsystemdata::DestroyCommonSystemData},
        {"LorrowLogViewer", CreateLogViewerModule, lorrow::DestroyLorrowLogViewer},
        {"HTTPDownloader", CreateDownloader, httpdownloader::DestroyHTTPDownloader},
        {"Clipboard", CreateClipboardObject, clipboard::DestroyClipboard},
        {"TextFile", CreateTextFileState, textfile::DestroyTextFile},
        {"ADVEngine", CreateADVEngineModule, advengine::DestroyADVEngine},
    };
    return factories;
}

std::vector<SComponentFactory>& TestFactories() {
    static std::vector<SComponentFactory> factories;
    return factories;
}

// The module's name as the duplicate check compares it: no folder, no
// extension, letter case kept.
std::string BareModuleName(const std::string& name) { return common::RemoveExtension(common::GetFileName(name)); }

// True for a name that stays inside the folder it is looked up in: relative,
// no drive, no ".." step, no empty text.
bool IsConfinedName(const std::string& name) {
    if (name.empty() || name[0] == '\\' || name[0] == '/') return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    size_t start = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        // A lead byte takes only a byte that can be its second (0x40 and
        // above): a '/' after a lone lead separates, as the path layer splits.
        if (i + 1 < name.size() && common::IsLeadByte(static_cast<unsigned char>(name[i])) &&
            static_cast<unsigned char>(name[i + 1]) >= 0x40) {
            ++i;
            continue;
        }
        if (i == name.size() || name[i] == '\\' || name[i] == '/') {
            if (name.compare(start, i - start, "..") == 0 && i - start == 2) return false;
            start = i + 1;
        }
    }
    return true;
}

std::string AbsoluteFolder(const std::string& folder) {
    // A folder from the command line keeps the system's '/' separators.
    if (!folder.empty() && (folder[0] == '\\' || folder[0] == '/')) return folder;
    return common::AddSeparator(common::RemoveSeparator(GetGameFolder())) + folder;
}

using SetComponentSupplierFunction = void (*)(IComponentSupplier*);

}  // namespace

// The key table changes only as the window's messages are taken, so that
// one update of the parts engine reads one state.
void AddPartsEngineInput(partsengine::SPartsEngineHost& host) {
    host.inputBound = [] {
        pomble::CInputEngine* input = pomble::GetInputEngine();
        return input && input->Bind();
    };
    host.windowActive = [] {
        pomble::CInputEngine* input = pomble::GetInputEngine();
        return input && input->IsWindowActive();
    };
    host.keyState = [](int32_t code) { return platform::GetKeyState(code); };
    host.mousePos = [](int32_t& x, int32_t& y) {
        pomble::CInputEngine* input = pomble::GetInputEngine();
        return input && input->GetMousePos(x, y);
    };
    host.wheelCounts = [](int32_t& forward, int32_t& backward) {
        pomble::CInputEngine* input = pomble::GetInputEngine();
        return input && input->GetWheelCounts(forward, backward);
    };
    host.inputString = [] { return QueryService<mainwindow::IInputString>(mainwindow::kIID_IInputString); };
}

// ---- module creation and teardown

const std::vector<SComponentFactory>& GetComponentFactories() {
    return TestFactories().empty() ? BuiltInFactories() : TestFactories();
}

void SetComponentFactoriesForTest(std::vector<SComponentFactory> factories) { TestFactories() = std::move(factories); }

bool CreateComponents(void* instance, IMainSystem* mainSystem, IComponentSupplier* supplier) {
    DestroyComponents();
    SetMainSystem(mainSystem);
    for (const SComponentFactory& factory : GetComponentFactories())
        if (!factory.create(instance, supplier)) return false;
    // The EXWriter documents of the last generation go before anything of
    // this one can make new ones.
    exfile::CreateEXWriterLibrary();
    vant3vm::CreateHashMapLibrary();
    return true;
}

void DestroyComponents() {
    // The debugger plug-in controller is released first, once it exists.
    vant3vm::DestroyHashMapLibrary();
    exfile::DeleteAllEXWriterDocuments();
    const std::vector<SComponentFactory>& factories = GetComponentFactories();
    for (auto it = factories.rbegin(); it != factories.rend(); ++it) it->destroy();
    SetMainSystem(nullptr);
}

// ---- the supplier

IMainSystem* CComponentSupplier::GetMainSystem() { return mainsystem::GetMainSystem(); }

void* CComponentSupplier::CreateComponent(const GUID& id) { return QueryInterface(id); }

void* CComponentSupplier::QueryInterface(const GUID& id) {
    // The model engine, as the parts engine's plug-in manager, without a
    // reference: both live inside their modules.
    if (IsEqualGUID(id, kIID_ITessikModelEngine))
        return static_cast<ITessikModelEngine*>(tessik::GetTessikModelEngine());
    if (void* object = partsengine::GetPartsEngineObject(id)) return object;
    if (IsEqualGUID(id, kIID_ISurfaceFactory)) return surfacefactory::GetSurfaceFactory().Detach();
    if (IsEqualGUID(id, kIID_IGraph)) return static_cast<IGraph*>(graph::GetGraph().Detach());
    if (IsEqualGUID(id, kIID_IDecodeCG) || IsEqualGUID(id, kIID_IDecodeCG2))
        return static_cast<IDecodeCG*>(decodecg::GetDecodeCG().Detach());
    if (IsEqualGUID(id, kIID_IDecompressorZlib))
        return static_cast<IDecompressor*>(quibb::CreateZlibDecompressor().Detach());
    if (IsEqualGUID(id, kIID_ICompressorZlibDefault))
        return static_cast<ICompressor*>(quibb::CreateZlibCompressor(0).Detach());
    if (IsEqualGUID(id, kIID_ICompressorZlibFastest))
        return static_cast<ICompressor*>(quibb::CreateZlibCompressor(1).Detach());
    if (IsEqualGUID(id, kIID_ICompressorZlibSmallest))
        return static_cast<ICompressor*>(quibb::CreateZlibCompressor(2).Detach());
    if (IsEqualGUID(id, kIID_ICompressorZlibStored))
        return static_cast<ICompressor*>(quibb::CreateZlibCompressor(3).Detach());
    return nullptr;
}

// ---- component modules

namespace {

// The folder of a module named under the given one (its own folder part
// included), with a separator; empty when there is none or the name would
// leave it.
std::string ModuleFolder(const std::string& internalFolder, const std::string& moduleName) {
    if (internalFolder.empty() || !IsConfinedName(moduleName)) return std::string();
    return common::AddSeparator(common::RemoveSeparator(AbsoluteFolder(internalFolder))) +
           common::GetFolderPart(moduleName);
}

bool IsFileAt(const std::string& internal) {
    platform::fs::SFileStatus status;
    return platform::fs::GetFileStatus(internal, status) && !status.isDirectory;
}

}  // namespace

std::string FindSharedObject(const std::string& internalFolder, const std::string& moduleName) {
    const std::string folder = ModuleFolder(internalFolder, moduleName);
    if (folder.empty()) return std::string();
    std::string base = common::GetFileName(moduleName);
    if (common::GetLowerExtension(base) == "dll") base = common::RemoveExtension(base);
    if (base.empty()) return std::string();
    for (const std::string& candidate : {base + ".so", "lib" + base + ".so"}) {
        const std::string internal = folder + candidate;
        if (!IsFileAt(internal)) continue;
        const std::string native = platform::fs::ToNativePath(internal);
        if (!native.empty() && native[0] == '/') return native;
    }
    return std::string();
}

namespace {

// A Windows library the game ships under the name, in the folder; empty when
// there is none.
std::string FindWindowsLibrary(const std::string& internalFolder, const std::string& moduleName) {
    const std::string folder = ModuleFolder(internalFolder, moduleName);
    if (folder.empty()) return std::string();
    const std::string base = common::GetFileName(moduleName);
    const std::string internal = folder + (common::GetLowerExtension(base) == "dll" ? base : base + ".dll");
    return IsFileAt(internal) ? internal : std::string();
}

// A module found in neither folder, or found and refused by the loader: the
// log says what was tried and why it failed, before the notice that names
// the module.
class CModuleSearch {
public:
    explicit CModuleSearch(const std::string& moduleName) : m_name(moduleName) {}

    // The module's path when it is in the folder and loads; empty otherwise.
    std::string TryFolder(const std::string& folder) {
        if (folder.empty()) return std::string();
        m_folders.push_back(filesystem::PrintablePath(AbsoluteFolder(folder)));
        const std::string path = FindSharedObject(folder, m_name);
        std::string reason;
        if (!path.empty()) {
            if (platform::dl::LoadModule(path, &reason)) return path;
            m_refused.push_back(filesystem::PrintablePath(filesystem::NativeToInternalPath(path)) +
                                " does not load: " + reason);
        }
        // A Windows game brings its modules as Windows libraries: the player
        // learns that they are what is there, and why they cannot serve.
        const std::string windows = FindWindowsLibrary(folder, m_name);
        if (!windows.empty()) m_windowsLibraries.push_back(filesystem::PrintablePath(windows));
        return std::string();
    }

    void Report() const {
        const std::string head = "component module " + m_name + ": ";
        for (const std::string& line : m_refused) WriteLogLine(head + line);
        for (const std::string& path : m_windowsLibraries) {
            WriteLogLine(head + path +
                         " is a Windows library, which cannot be loaded: the game needs a Linux shared object "
                         "built for this runtime (see the README)");
        }
        if (m_refused.empty() && m_windowsLibraries.empty()) {
            const std::string base = common::RemoveExtension(common::GetFileName(m_name));
            std::string folders;
            for (const std::string& folder : m_folders) folders += (folders.empty() ? "" : ", ") + folder;
            WriteLogLine(head + "no " + base + ".so or lib" + base + ".so in " + folders);
        }
    }

private:
    std::string m_name;
    std::vector<std::string> m_folders;
    std::vector<std::string> m_refused;
    std::vector<std::string> m_windowsLibraries;
};

// More notices of one list than any game's would show: each is a box the
// player closes.
constexpr uint64_t kMaxDuplicateNotices = 256;

// A notice for each pair of names of one module, the earlier name shown,
// pairs in the order of their earlier then later name. The pairs of a name
// are counted from the names after it, where comparing every pair cost the
// square of a list a 1 MB ini makes of a few hundred thousand names; past
// the notices a real list would ever show, one log line says how many more.
void ReportDuplicateNames(const std::vector<std::string>& names) {
    std::vector<uint64_t> later(names.size(), 0);
    common::NameMap<uint64_t> seen;
    for (size_t i = names.size(); i-- > 0;) later[i] = seen[BareModuleName(names[i])]++;
    uint64_t shown = 0;
    uint64_t left = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const uint64_t show = std::min(later[i], kMaxDuplicateNotices - shown);
        for (uint64_t k = 0; k < show; ++k) usernotice::Error(common::Format(Text(Id::DllDuplicate), names[i]));
        shown += show;
        left += later[i] - show;
    }
    if (left > 0)
        WriteLogLine(std::string(kStartupIniName) + ": its LoadDLL lists hold " + std::to_string(shown + left) +
                     " pairs of names of one module; the notices of all but the first " +
                     std::to_string(kMaxDuplicateNotices) + " are not shown");
}

}  // namespace

bool CLoadDLL::Load(const std::vector<std::string>& names, const std::string& extraFolder,
                    const std::string& dllFolder, IComponentSupplier* supplier) {
    ReportDuplicateNames(names);

    // Both modules of a pair are loaded: each gets the supplier, and a
    // library looked up by name finds the first.
    for (size_t i = 0; i < names.size(); ++i) {
        CModuleSearch search(names[i]);
        std::string path = search.TryFolder(extraFolder);
        if (path.empty()) path = search.TryFolder(dllFolder);
        if (path.empty()) {
            search.Report();
            return usernotice::Error(common::Format(Text(Id::DllLoadFailed), names[i]));
        }
        m_loaded.push_back(path);
        const platform::dl::ModuleHandle module = platform::dl::FindModuleAt(path);
        if (void* entry = platform::dl::FindExport(module, "SetComponentSupplier"))
            reinterpret_cast<SetComponentSupplierFunction>(entry)(supplier);
    }
    return true;
}

void CLoadDLL::FreeAll() {
    if (m_loaded.empty()) return;
    // The registry unloads the last loaded first. The component modules are
    // the only ones the runtime loads while a game runs, so they are all it
    // holds.
    platform::dl::UnloadAllModules();
    m_loaded.clear();
}

}  // namespace mainsystem
