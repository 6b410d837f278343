/*
 * Starts the game, runs it, restarts it on request and takes it down again, and is the place where
 * the other parts look up each other's interfaces. Init reads the command line and the start-up
 * settings, prepares folders and window, then calls StartGame, which builds the components and the
 * virtual machine. Run executes the machine until it returns and, if a reload was asked for, tears
 * down machine and components and calls StartGame again with the same window. InitModules needs a
 * machine in place, because it takes the message count from it. Shutdown ends every path, from Run
 * or from the destructor, and does its work once.
 */
#include "shell/main_system.h"

#include <utility>
#include <vector>

#include "adv/adv_engine.h"
#include "cg/manager/cg_manager.h"
#include "cg/sprites/sprite_engine.h"
#include "cg/sprites/sprite_texts.h"
#include "cg/text/text_surface_cache.h"
#include "exdata/main_ex_file.h"
#include "foundation/clock.h"
#include "foundation/filesystem.h"
#include "foundation/named_path.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/messages.h"
#include "foundation/qpk/qpk_factory.h"
#include "foundation/strings.h"
#include "foundation/usernotice.h"
#include "parts/core/gui_engine.h"
#include "shell/entry.h"
#include "shell/main_window_factory.h"
#include "shell/mainwindow/services.h"
#include "shell/libraries/persistent/msg_skip_library.h"
#include "sound/sound_engine.h"
#include "vm/debug_views.h"
#include "vm/math_library.h"
#include "vm/vant3vm_library.h"
#include "vm/vm.h"

namespace mainsystem {

namespace {

using messages::Id;
using messages::Text;

inline constexpr GUID kIID_IMainEXFile = common::GuidFromString("{7383F8C7-04E0-4AA3-ACB7-2A6F8BF41952}");

constexpr char kScreenshotFolder[] = "Screenshot";
constexpr char kSnapshotFolder[] = "Snapshot";

}  // namespace

void CIDEWnd::Set(uint32_t window, std::string linkPath) {
    m_window = window;
    m_linkPath = std::move(linkPath);
}

// ---- start

CMainSystem::CMainSystem() = default;

CMainSystem::~CMainSystem() {
    // Repeats nothing if Run has already shut down; it matters for a start that failed before or
    // during Run.
    Shutdown();
    // The members go in reverse order from here: callbacks, supplier,
    // modules, component modules, window, settings, and the lock last.
}

void CMainSystem::ParseCommandLine(const std::string& commandLine) {
    const SCommandLineSwitches switches = ReadCommandLineSwitches(commandLine);
    m_extraDllFolder = switches.extraDllFolder;
    // An unreadable window number is reported, but the start goes on without that link.
    if (switches.ideWindowUnreadable) usernotice::Error(Text(Id::CommandLineHUnknown));
    if (switches.hasIdeWindow) m_ideWnd.Set(switches.ideWindow, IdeLinkPath(switches.ideWindow));
    // Waits here, ahead of the check for a running copy in Init, to give the named process the
    // chance to end first. The result is ignored, so a failed wait does not stop the start.
    if (switches.hasWaitProcess) (void)thread::WaitForProcessExit(switches.waitProcess);
    if (switches.analysisTool) m_analysisTool = true;
    if (switches.noDebugInfo) m_noDebugInfo = true;
    if (switches.logMode) {
        usernotice::SetLogMode(true);
        SetConsoleMode(true);
    }
}

bool CMainSystem::LoadStartupIni() {
    // Missing: the user has to learn where it was looked for.
    if (!filesystem::FileExists(kStartupIniName)) return ReportMissingStartupIni();
    return m_ini.Load(kStartupIniName);
}

bool CMainSystem::LoadDebugInfo(const std::string& codeName) {
    const std::string fileName = common::RemoveExtension(codeName) + kDebugInfoExtension;
    // The start ends here: without a word the user could not tell why.
    if (!m_debugFile.Load(fileName)) return usernotice::Error(common::Format(Text(Id::DebugInfoReadFailed), fileName));
    return true;
}

// The steps depend on each other: the command line decides whether debug info is loaded, the ini
// gives the code name, game name and save folder, and IsDebugMode is asked only after the debug
// info step. False ends the start; what was made by then is left to the destructor.
bool CMainSystem::Init(void* instance, const std::string& commandLine) {
    m_instance = instance;
    ParseCommandLine(commandLine);
    if (!LoadStartupIni()) return false;
    if (!m_noDebugInfo && !LoadDebugInfo(m_ini.GetCodeName())) return false;

    m_paths.Init(m_ini.GetGameName());
    const std::string saveFolder =
        common::AddSeparator(std::string(m_paths.GetUserDataFolder()) + m_ini.GetSaveFolder());
    SetSaveFolder(saveFolder);
    if (!m_paths.GetPlaceNote().empty())
        WriteLogLine("saves: " + filesystem::PrintablePath(saveFolder) + " (" + m_paths.GetPlaceNote() + ")");
    // The folders are made here so that every later save finds them. The
    // game runs without a save folder, but the player is told that nothing
    // will be saved.
    if (!filesystem::CreateFolderTree(saveFolder))
        usernotice::Error(common::Format(Text(Id::SaveFolderCreateFailed), filesystem::PrintablePath(saveFolder)));
    (void)filesystem::CreateFolderTree(std::string(m_paths.GetUserDataFolder()) + kScreenshotFolder);
    if (IsDebugMode()) (void)filesystem::CreateFolderTree(saveFolder + kSnapshotFolder);

    SetCaption(m_ini.GetGameName());

    // Stops a second copy before the timer resolution is raised and a window is made.
    if (!m_dualBoot.Create(m_ini.GetBootName()))
        return usernotice::Error(common::Format(Text(Id::AlreadyRunning), m_ini.GetGameName()));

    thread::SetTimerResolution();
    // Remembered so that Shutdown lowers the resolution only if it was raised, and only once.
    m_timerResolutionRaised = true;

    m_mainWindow.Attach(CreateMainWindow(m_instance));
    if (!m_mainWindow.IsValid() || !m_mainWindow->Create(this)) return false;

    if (!StartGame(true)) return false;
    // Reached only after a successful start, so a failed one leaves the window setting file in
    // place.
    m_mainWindow->DeleteWindowSettingFile();
    return true;
}

// Serves both the first start and a reload. The window outlives a reload, so the title, the debug
// menu and the switch to full screen are done only the first time, while components, timer and
// machine are set up each time.
bool CMainSystem::StartGame(bool firstStart) {
    if (!CreateComponents()) return usernotice::Error(Text(Id::ComponentInitFailed));
    if (!m_mainWindow->AttachInputEngine()) return false;
    m_timer.Start();
    if (!CreateVM()) return false;
    // This failure shuts down at once; the earlier ones just return and leave what exists to a
    // later Shutdown.
    if (!m_vm->Init(this, this)) {
        Shutdown();
        return false;
    }
    m_versionText = MakeVersionText(m_gameVersion.GetVersion());

    if (firstStart && IsDebugMode()) {
        m_mainWindow->SetTitle((std::string(m_ini.GetGameName()) + " [ " + m_versionText + " ]").c_str());
        m_mainWindow->AddDebugMenuItems();
    }
    if (IsDebugMode()) m_mainWindow->LoadDebugPlugins(firstStart, m_analysisTool);
    if (!firstStart) return true;
    if (m_mainWindow->GetFullScreenSetting()) m_mainWindow->EnterFullScreen();
    return true;
}

// Clears what an earlier round left, then fills a new supplier, first from the built-in components
// and then from the modules the ini names.
bool CMainSystem::CreateComponents() {
    UnloadComponents();
    m_supplier.Attach(new CComponentSupplier());
    // The namespace has to be spelled out: inside the class the bare name would find this member
    // function instead.
    if (!mainsystem::CreateComponents(m_instance, this, m_supplier.Get())) return false;

    std::vector<std::string> names;
    // The list has no count; the first null name ends it.
    for (int i = 0; const char* name = m_ini.GetLoadDLL(i); ++i) names.emplace_back(name);
    const std::string dllFolder = std::string(m_paths.GetGameFolder()) + m_ini.GetDLLFolder();
    return m_loadDLL.Load(names, m_extraDllFolder, dllFolder, m_supplier.Get());
}

// Goes against the order of creation: the loaded modules, which were given the supplier, leave
// first, then the supplier, then the built-in components. It has to stand being called with
// nothing loaded, as a reload calls it in Run and again through CreateComponents.
void CMainSystem::UnloadComponents() {
    m_loadDLL.FreeAll();
    m_supplier.Reset();
    DestroyComponents();
}

bool CMainSystem::InitModules() {
    // QueryInterface returns a void pointer, so the cast must name exactly the type that was
    // returned for this id.
    auto* debugMode = static_cast<IDebugMode*>(QueryInterface(kIID_IDebugMode));
    if (!debugMode) return false;

    if (!mainexfile::LoadMainEXFile(this)) return usernotice::Error(Text(Id::MainEXFileLoadFailed));

    // A failed start has shown its own notice where it failed.
    murrin::CMurrinSoundEngine* soundEngine = murrin::GetSoundEngine();
    if (!soundEngine || !soundEngine->Init()) return false;
    // Added only once the engine has started; Detach gives the finalizer's reference up to the
    // callback list.
    m_callbacks.Add(murrin::CreateSoundEngineFinalizer().Detach());

    cgmanager::CCGManager* cgManager = cgmanager::GetCGManager();
    if (!cgManager || !cgManager->Init(qpkfactory::OpenArchive(2, "CG.qpk"), debugMode->IsDebugMode()))
        return usernotice::Error(Text(Id::CGManagerInitFailed));

    if (!textsurface::LoadFontPack()) return usernotice::Error(Text(Id::TextSurfaceInitFailed));

    if (!InitSpriteEngine()) return usernotice::Error(dalvet::SpriteText(dalvet::ESpriteText::EngineInitFailed));

    auto* gameMessages = m_vm.IsValid() ? static_cast<IVMGameMsg*>(m_vm->QueryInterface(kIID_IVMGameMsg)) : nullptr;
    if (!gameMessages) return false;
    // Takes its size from the message count of the loaded machine, hence the check for a machine
    // just above.
    if (!msgskip::InitMsgSkip(gameMessages->GetMessageCount())) return usernotice::Error(Text(Id::MsgSkipInitFailed));

    math::ReseedShiftRandFromTime();
    math::ReseedMTRandFromTime();

    if (!partsengine::InitPartsEngine()) return usernotice::Error(Text(Id::PartsEngineInitFailed));

    // The ADV engine comes last.
    return advengine::InitializeADVEngine();
}

// The sprite engine sits below the shell: it is handed what it needs of the
// main window and the main system here.
bool CMainSystem::InitSpriteEngine() {
    // The functions below keep this window pointer and "this", so both must outlive the sprite
    // engine's use of them. The graphics engine and the option object are instead looked up at
    // each call and may change in between.
    IMainWindow* window = m_mainWindow.Get();
    if (!window) return false;
    dalvet::SSpriteEngineHost host;
    host.graphEngine = [this] { return static_cast<IGraphEngine*>(QueryInterface(mainwindow::kIID_IGraphEngine)); };
    host.viewSize = [window] { return common::CSize(window->GetViewWidth(), window->GetViewHeight()); };
    host.isActive = [window] { return window->IsActive(); };
    host.viewOption = [this] {
        int option = 0;
        auto* options = static_cast<mainwindow::IDXOption*>(QueryInterface(mainwindow::kIID_IDXOption));
        // Reads as (options && GetValue) ? option : 0, so a missing service and a failed read both
        // give 0.
        return options && options->GetValue(0, &option) ? option : 0;
    };
    host.timer = static_cast<ITimer*>(QueryInterface(kIID_ITimer));
    return dalvet::InitSpriteEngine(std::move(host));
}

bool CMainSystem::CreateVM() {
    // Clears the running machine first; otherwise, if the creation failed, GetRunningVM could hand
    // back the old one and pass it off as new.
    ReleaseVM();
    (void)vant3vm::CreateVMInstance();
    m_vm.Assign(vant3vm::GetRunningVM());
    if (!m_vm.IsValid()) return usernotice::Error(Text(Id::VMCreateFailed));
    return true;
}

// Both holders are cleared, this object's reference and the global running machine.
void CMainSystem::ReleaseVM() {
    m_vm.Reset();
    vant3vm::SetRunningVM(nullptr);
}

// ---- run, restart and shutdown

void CMainSystem::RequestReload() {
    // Further requests before Run has handled the first change nothing. The call only leaves a
    // mark, which Run looks at once the machine has returned.
    if (m_reloadRequested) return;
    m_reloadRequested = true;
    SetReloaded(true);
}

int CMainSystem::Run() {
    for (;;) {
        if (!m_vm.IsValid()) {
            Shutdown();
            return kStartFailedExitCode;
        }
        m_vm->Run();
        // The callbacks are released and the plugin state is saved while the machine still exists;
        // ReleaseVM comes after them.
        ReleaseCallbacks();
        m_mainWindow->SaveDebugPluginState();
        ReleaseVM();
        if (!m_reloadRequested) break;

        m_mainWindow->PrepareRestart();
        // Cleared before StartGame, so that a reload requested during the new start is kept for
        // the next turn.
        m_reloadRequested = false;
        UnloadComponents();
        // The destructor shuts down what this failed start left.
        if (!StartGame(false)) return kStartFailedExitCode;
    }
    // Read before Shutdown starts taking the window's graphics down.
    const int exitCode = m_mainWindow->GetExitCode();
    Shutdown();
    return exitCode;
}

void CMainSystem::Shutdown() {
    if (m_shutDown) return;
    // Set before the work begins, so that a call coming in while messages are pumped below returns
    // at once.
    m_shutDown = true;
    // A machine left over from a start that failed cannot run any more; it
    // goes before the modules it was bound to.
    ReleaseVM();
    if (m_mainWindow.IsValid()) {
        m_mainWindow->ShutdownGraphics();
        // The body is empty on purpose: the call itself does the work and is repeated until it
        // returns false.
        while (m_mainWindow->PumpMessages(true)) {
        }
    }
    UnloadComponents();
    // Waits until the components are gone, whereas ShutdownGraphics and the remaining messages
    // came before them.
    if (m_mainWindow.IsValid()) m_mainWindow->ResetGraphics();
    if (m_timerResolutionRaised) {
        thread::ResetTimerResolution();
        m_timerResolutionRaised = false;
    }
}

// ---- service lookup

void* CMainSystem::QueryInterface(const GUID& id) {
    // The window is asked first, so a service it offers wins over an entry below with the same id.
    IMainWindow* window = m_mainWindow.Get();
    if (window) {
        if (void* service = window->QueryService(id)) return service;
    }
    if (IsEqualGUID(id, kIID_IMainWindow)) return window;
    if (IsEqualGUID(id, kIID_ITimer)) return static_cast<ITimer*>(&m_timer);
    // One object behind both start-up interfaces, at one address.
    if (IsEqualGUID(id, kIID_IVant0Ini) || IsEqualGUID(id, kIID_IVant0Ini2)) return static_cast<IVant0Ini2*>(&m_ini);
    if (IsEqualGUID(id, kIID_ISetCallback)) return static_cast<ISetCallback*>(&m_callbacks);
    if (IsEqualGUID(id, kIID_IGameVersion)) return static_cast<IGameVersion*>(&m_gameVersion);
    if (IsEqualGUID(id, kIID_IDodudPath)) return static_cast<IDodudPath*>(&m_paths);
    // Null between two machines, so callers have to check the answer.
    if (IsEqualGUID(id, kIID_IVM)) return m_vm.Get();
    if (IsEqualGUID(id, kIID_IIDEWnd)) return static_cast<IIDEWnd*>(&m_ideWnd);
    if (IsEqualGUID(id, kIID_IDebugMode)) return static_cast<IDebugMode*>(&m_debugFile);
    // The one answer with a reference for the caller.
    if (IsEqualGUID(id, kIID_IMainEXFile)) return mainexfile::GetMainEXFile().Detach();
    // The same object as for IDebugMode, but cast to another interface: the caller gets an untyped
    // address and casts it back, so the pointer must already be of the type asked for.
    if (IsEqualGUID(id, kIID_IDebugFile)) return static_cast<IDebugFile*>(&m_debugFile);
    if (IsEqualGUID(id, kIID_ISystemVariable)) return static_cast<ISystemVariable*>(&m_systemVariables);
    return nullptr;
}

}  // namespace mainsystem
