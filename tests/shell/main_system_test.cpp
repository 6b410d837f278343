/*
 * Drives a real CMainSystem through start, run, restart, failed start and shutdown, with a
 * headless window, scripted dialogs and a temporary game folder around it. The fixture assembles a
 * tiny script into code.ain; its main calls TextFile.Started, which TestLibrary passes on to
 * g_started, so a test puts whatever must happen during a run into that function. Afterwards the
 * tests compare the window's call log, the recorded dialog texts and the process-wide getters. The
 * window pointer, the hook and the module list are globals, so SetUp has to install them before
 * Init and TearDown has to take them back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/main_system.h"
#include "foundation/strings.h"
#include "foundation/usernotice.h"
#include "parts/core/flat_file_service.h"
#include "parts/core/gui_engine.h"
#include "platform/services/instance_lock.h"
#include "platform/window/dialog.h"
#include "shell/main_system.h"
#include "shell/main_window_factory.h"
#include "support/headless_main_window.h"
#include "support/temp_dir.h"
#include "tools/ain/assembler.h"
#include "tools/debuginfo/code_file_info.h"
#include "vm/ain_file.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"
#include "vm/vant3vm_library.h"
#include "vm/vm.h"

namespace {

using mainsystem::CMainSystem;

// ---- a main window that records what the main system asks of it

class CTestWindow final : public testsupport::CHeadlessMainWindow, public ITimer {
public:
    // Names of the logged calls in order of arrival. One test compares the whole list, so logging
    // a further override changes what it must expect.
    std::vector<std::string> calls;
    // What GetExitCode hands to the main system, and so what Run is expected to return after a
    // normal end.
    int exitCode = 0;
    // Off at first, so that a test can make the same timer query before and after the window
    // starts to answer it.
    bool offerTimer = false;
    // AddRef calls minus Release calls. It has to be back at 0 once the main system is destroyed.
    int references = 0;

    int Count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : calls) n += c == call;
        return n;
    }

    // Owned by the test: the count is watched, never acted on.
    int32_t AddRef() override { return ++references; }
    int32_t Release() override { return --references; }
    // Logged before the base class runs, so the entry is there even if the base creation fails.
    bool Create(IMainSystem* system) override {
        calls.push_back("Create");
        return CHeadlessMainWindow::Create(system);
    }
    bool AttachInputEngine() override {
        calls.push_back("AttachInputEngine");
        return true;
    }
    void AddDebugMenuItems() override { calls.push_back("AddDebugMenuItems"); }
    void LoadDebugPlugins(bool, bool) override { calls.push_back("LoadDebugPlugins"); }
    void ShutdownGraphics() override {
        calls.push_back("ShutdownGraphics");
        CHeadlessMainWindow::ShutdownGraphics();
    }
    void ResetGraphics() override { calls.push_back("ResetGraphics"); }
    void SaveDebugPluginState() override { calls.push_back("SaveDebugPluginState"); }
    int GetExitCode() override { return exitCode; }
    void PrepareRestart() override { calls.push_back("PrepareRestart"); }
    // The cast to ITimer matters: the class has two bases, and the caller turns the void pointer
    // straight back into an ITimer. Returning plain this could give the address of the wrong base
    // part.
    void* QueryService(const GUID& id) override {
        if (offerTimer && IsEqualGUID(id, kIID_ITimer)) return static_cast<ITimer*>(this);
        return CHeadlessMainWindow::QueryService(id);
    }
    bool DeleteWindowSettingFile() override {
        calls.push_back("DeleteWindowSettingFile");
        return true;
    }
    // A recognisable constant: reading 4242 proves that the answer came from the window and not
    // from the system's own timer.
    uint32_t GetTime() override { return 4242; }
};

// Lets the free factory function reach the fixture's window. SetUp sets it before installing the
// factory.
CTestWindow* g_window = nullptr;

// Hands over one reference with the pointer, so the receiver's matching Release brings the count
// back to 0.
IMainWindow* MakeTestWindow(void*) {
    g_window->AddRef();
    return g_window;
}

// ---- the script's hook into the test: "TextFile".Started()

std::function<int32_t()> g_started;

// Index 0 is Started, the only function the script declares for TextFile. Another index, or an
// empty g_started, gives an invalid result, because calling an empty std::function would throw.
void TestLibrary(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg**) {
    if (index != 0 || !g_started) {
        result->SetInvalid();
        return;
    }
    result->SetInt(g_started());
}

// The main function makes one library call and returns, so one run of the script means one call of
// g_started. Tests count starts that way.
constexpr char kScript[] = R"(
library system
    function bool ResumeSave(string tag, string name, ref int result)
    function void ResumeLoad(string tag, string name)
end
library TextFile
    function int Started()
end
function int main()
    CallHll TextFile.Started, 0
    Return
end
)";

// A failing module appended to the real list: fails from its nth creation on.
int g_failFrom = 0;
// Lives across tests in the same process, hence the reset in SetUp.
int g_failingCreations = 0;
// Counts first, then compares. With g_failFrom at 2 the first creation gives 1 < 2 and succeeds,
// the second gives 2 < 2 and fails; with 1 the very first creation fails.
bool FailingCreate(void*, IComponentSupplier*) { return ++g_failingCreations < g_failFrom; }
void FailingDestroy() {}

// Tests hold their CMainSystem as a local, so its destructor runs before TearDown and still finds
// the window, the dialogs and the folders in place.
class MainSystem : public ::testing::Test {
protected:
    void SetUp() override {
        m_oldGameFolder = mainsystem::GetGameFolder();
        m_oldSaveFolder = mainsystem::GetSaveFolder();
        m_oldCurrent = std::filesystem::current_path();
        // The runtime runs in its game folder, which the script machine reads
        // the code file from.
        std::filesystem::current_path(dir.NativePath());
        mainsystem::SetGameFolder(dir.InternalPath());
        g_window = &window;
        mainsystem::SetMainWindowFactory(MakeTestWindow);
        // Message boxes are recorded from here on instead of waiting for a user; Boxes and
        // AllShown read them back.
        platform::SetDialogBackend(&dialogs);
        usernotice::SetLogMode(false);
        usernotice::SetInWindowMode(false);
        ASSERT_TRUE(hllbinder::RegisterDispatcher("TextFile", &TestLibrary));
        // The modules serve their libraries anew at every start: the hook
        // takes the TextFile library's place after them.
        std::vector<mainsystem::SComponentFactory> factories = mainsystem::GetComponentFactories();
        factories.push_back({"TestHook",
                             [](void*, IComponentSupplier*) {
                                 return hllbinder::RegisterDispatcher("TextFile", &TestLibrary);
                             },
                             [] {}});
        mainsystem::SetComponentFactoriesForTest(factories);
        // The default hook asks for neither shutdown nor restart. A test that calls Run replaces
        // it with one that does.
        g_started = [] { return 0; };
        g_failingCreations = 0;

        // The user-data root is the game folder, so that nothing lands in the
        // home folder.
        dir.WriteFile("InstallInfo/SaveFolderSetting.ini", std::string("SFSF\0\0\0\0\2\0\0\0", 12));
        // The instance lock goes by this name. Taking it from the temporary folder gives each test
        // its own lock, so tests running side by side don't refuse each other as second instances.
        bootName = "TovarTest" + std::filesystem::path(dir.NativePath()).filename().string();
        WriteIni("");
        std::vector<uint8_t> code;
        aintools::SAssembleError error;
        ASSERT_TRUE(aintools::Assemble(kScript, code, error)) << error.ToString();
        // Built from iterators so that zero bytes in the code survive the trip through a string.
        dir.WriteFile("code.ain", std::string(code.begin(), code.end()));
    }
    void TearDown() override {
        hllbinder::RegisterDispatcher("TextFile", nullptr);
        // Some hooks capture locals of the test body by reference, and those are gone by now.
        g_started = nullptr;
        mainsystem::SetComponentFactoriesForTest({});
        mainsystem::SetMainWindowFactory(nullptr);
        platform::SetDialogBackend(nullptr);
        usernotice::SetLogMode(false);
        mainsystem::SetConsoleMode(false);
        mainsystem::SetGameFolder(m_oldGameFolder);
        mainsystem::SetSaveFolder(m_oldSaveFolder);
        // Leave the temporary folder before dir is destroyed along with the fixture; some
        // platforms can't remove a folder that is a process's current one.
        std::filesystem::current_path(m_oldCurrent);
        g_window = nullptr;
    }

    // Builds the complete file each time, so a test that calls it again after SetUp keeps both
    // names and adds its own lines below. It has to run before Init.
    void WriteIni(const std::string& extra) {
        dir.WriteFile("TovarStart.ini", "GameName = \"Game\"\nBootName = \"" + bootName + "\"\n" + extra);
    }

    // Counts from 1: 1 breaks the start inside Init, 2 lets Init pass and breaks the first
    // restart.
    void FailModuleFrom(int creation) {
        std::vector<mainsystem::SComponentFactory> factories = mainsystem::GetComponentFactories();
        factories.push_back({"Failing", FailingCreate, FailingDestroy});
        g_failFrom = creation;
        mainsystem::SetComponentFactoriesForTest(factories);
    }

    // Everything shown, for failure messages.
    std::string AllShown() const {
        std::string all;
        for (const auto& shown : dialogs.ShownMessageBoxes()) all += shown.request.text + "\n";
        for (const auto& shown : dialogs.ShownVMErrorDialogs()) all += shown.request.message + "\n";
        return all;
    }

    // Message boxes only, in order of appearance. An empty result doesn't rule out a script
    // machine error dialog, which AllShown would include.
    std::vector<std::string> Boxes() const {
        std::vector<std::string> texts;
        for (const auto& shown : dialogs.ShownMessageBoxes()) texts.push_back(shown.request.text);
        return texts;
    }

    testsupport::CTempDir dir;
    CTestWindow window;
    platform::CScriptedDialogBackend dialogs;
    std::string bootName;

private:
    std::string m_oldGameFolder;
    std::string m_oldSaveFolder;
    std::filesystem::path m_oldCurrent;
};

// The script asks for the shutdown from inside its own run, and Run must then return the window's
// 7, not the hook's 0.
TEST_F(MainSystem, StartsRunsAndEndsWithTheQuitValue) {
    window.exitCode = 7;
    g_started = [] {
        static_cast<IShutdown*>(mainsystem::GetMainSystem()->QueryInterface(kIID_IShutdown))->Shutdown();
        return 0;
    };
    {
        CMainSystem system;
        ASSERT_TRUE(system.Init(nullptr, "")) << AllShown();
        EXPECT_EQ(mainsystem::GetSaveFolder(), dir.InternalPath() + "\\SaveData\\");
        EXPECT_TRUE(dir.Exists("SaveData"));
        EXPECT_TRUE(dir.Exists("Screenshot"));
        // The snapshot folder belongs to debug mode, which this start lacks for want of a debug
        // information file.
        EXPECT_FALSE(dir.Exists("SaveData/Snapshot"));
        EXPECT_EQ(mainsystem::GetCaption(), "Game");
        EXPECT_STREQ(system.GetVersionText(), "1.00");
        EXPECT_EQ(system.Run(), 7);
        EXPECT_FALSE(system.IsReloaded());
        // The script machine is no longer offered after Run, although the system object still
        // exists.
        EXPECT_EQ(system.QueryInterface(kIID_IVM), nullptr);
    }
    // Compared after the scope has closed, so the destructor's calls are included. The full list
    // catches missing, repeated and reordered calls, and shows that the debug menu and plugins
    // stay untouched outside debug mode.
    EXPECT_EQ(window.calls,
              (std::vector<std::string>{"Create", "AttachInputEngine", "DeleteWindowSettingFile", "SaveDebugPluginState",
                                        "ShutdownGraphics", "ResetGraphics"}));
    EXPECT_EQ(window.references, 0);
    EXPECT_EQ(mainsystem::GetMainSystem(), nullptr);
}

TEST_F(MainSystem, RestartRequestedTwiceRestartsOnce) {
    int starts = 0;
    bool vmSeenWhileRunning = false;
    g_started = [&] {
        IMainSystem* system = mainsystem::GetMainSystem();
        vmSeenWhileRunning = system->QueryInterface(kIID_IVM) != nullptr;
        // The first run asks twice and the second run ends. Both requests must fold into one
        // restart, leaving starts at 2 and PrepareRestart at 1.
        if (++starts == 1) {
            system->RequestReload();
            system->RequestReload();
        } else {
            EXPECT_TRUE(system->IsReloaded());
            static_cast<IShutdown*>(system->QueryInterface(kIID_IShutdown))->Shutdown();
        }
        return 0;
    };
    CMainSystem system;
    ASSERT_TRUE(system.Init(nullptr, "")) << AllShown();
    EXPECT_EQ(system.Run(), 0);
    EXPECT_EQ(starts, 2) << AllShown();
    EXPECT_TRUE(vmSeenWhileRunning);
    EXPECT_EQ(window.Count("PrepareRestart"), 1);
    // The input engine is attached at each start, so twice here, while the window setting file is
    // deleted once for the whole run.
    EXPECT_EQ(window.Count("AttachInputEngine"), 2);
    EXPECT_EQ(window.Count("DeleteWindowSettingFile"), 1);
    // The two flags differ: having been restarted stays true after Run, while the pending request
    // has been used up.
    EXPECT_TRUE(system.IsReloaded());
    EXPECT_FALSE(system.IsReloadRequested());
}

TEST_F(MainSystem, EveryStartMakesItsOwnPartsEngine) {
    int starts = 0;
    std::vector<bool> heldBefore;
    g_started = [&] {
        partsengine::CGUIEngine* parts = partsengine::GetPartsEngine();
        EXPECT_NE(parts, nullptr);
        // ASSERT_NE can't be used in a lambda that returns a value, so the null case is reported
        // above and left by hand.
        if (!parts) return 0;
        // Looks for component 5 before GetComponent asks for it. An engine kept across the restart
        // would make the second entry true.
        heldBefore.push_back(parts->FindComponent(5) != nullptr);
        parts->GetComponent(5);
        IMainSystem* system = mainsystem::GetMainSystem();
        if (++starts == 1)
            system->RequestReload();
        else
            static_cast<IShutdown*>(system->QueryInterface(kIID_IShutdown))->Shutdown();
        return 0;
    };
    {
        CMainSystem system;
        ASSERT_TRUE(system.Init(nullptr, "")) << AllShown();
        EXPECT_EQ(system.Run(), 0);
    }
    EXPECT_EQ(heldBefore, (std::vector<bool>{false, false}));
    EXPECT_EQ(partsengine::GetPartsEngine(), nullptr);
    EXPECT_TRUE(Boxes().empty()) << AllShown();
}

// Flat files that never open: the parts engine's start-up fails on them.
class CClosedFlatFiles final : public partsengine::IFlatFileService {
public:
    // The refusal that makes the engine's start-up fail; the other members just satisfy the
    // interface.
    bool Open() override { return false; }
    void Close() override {}
    bool IsBusy() const override { return false; }
    bool GetFlatPartSize(const std::string&, int32_t&, int32_t&) override { return false; }
};

TEST_F(MainSystem, AFailingPartsEngineStartStopsTheStartWithItsNotice) {
    // Only the creation function of the PartsEngine entry is swapped; its place in the list and
    // its destruction stay as they were.
    std::vector<mainsystem::SComponentFactory> factories = mainsystem::GetComponentFactories();
    for (mainsystem::SComponentFactory& factory : factories)
        if (std::string(factory.name) == "PartsEngine")
            factory.create = [](void*, IComponentSupplier*) {
                partsengine::SetFlatFileServiceMaker([]() -> std::unique_ptr<partsengine::IFlatFileService> {
                    return std::make_unique<CClosedFlatFiles>();
                });
                return partsengine::CreatePartsEngine();
            };
    mainsystem::SetComponentFactoriesForTest(factories);
    {
        CMainSystem system;
        EXPECT_FALSE(system.Init(nullptr, ""));
    }
    // The maker is process-wide and TearDown doesn't touch it, so it is cleared here for the tests
    // that follow.
    partsengine::SetFlatFileServiceMaker(nullptr);
    // Two notices in this order: the engine's own failure, then the one that names the module.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"缺省エンジンの初始化に失敗しました",
                                                 "PartsEngineの初始化に失敗しました。"}));
    EXPECT_EQ(partsengine::GetPartsEngine(), nullptr);
    EXPECT_EQ(mainsystem::GetMainSystem(), nullptr);
}

TEST_F(MainSystem, LookupAsksTheWindowFirst) {
    CMainSystem system;
    ASSERT_TRUE(system.Init(nullptr, "")) << AllShown();
    auto* own = static_cast<ITimer*>(system.QueryInterface(kIID_ITimer));
    ASSERT_NE(own, nullptr);
    // Changed while the system is already up: the next query must reach the window, so an earlier
    // answer may not be remembered.
    window.offerTimer = true;
    auto* shadowing = static_cast<ITimer*>(system.QueryInterface(kIID_ITimer));
    EXPECT_EQ(shadowing, static_cast<ITimer*>(&window));
    EXPECT_EQ(shadowing->GetTime(), 4242u);

    EXPECT_EQ(system.QueryInterface(kIID_IMainWindow), static_cast<IMainWindow*>(&window));
    EXPECT_EQ(system.QueryInterface(kIID_IVant0Ini), system.QueryInterface(kIID_IVant0Ini2));
    EXPECT_STREQ(static_cast<IVant0Ini*>(system.QueryInterface(kIID_IVant0Ini))->GetGameName(), "Game");
    // The debug information is always offered, with zero counts outside debug mode.
    auto* debugFile = static_cast<IDebugFile*>(system.QueryInterface(kIID_IDebugFile));
    ASSERT_NE(debugFile, nullptr);
    EXPECT_EQ(debugFile->GetFunctionCount(), 0);
    EXPECT_FALSE(static_cast<IDebugMode*>(system.QueryInterface(kIID_IDebugMode))->IsDebugMode());
    // Offered as soon as Init has succeeded, before Run.
    EXPECT_NE(system.QueryInterface(kIID_IVM), nullptr);
    for (const GUID& id : {kIID_IDodudPath, kIID_IGameVersion, kIID_IIDEWnd})
        EXPECT_NE(system.QueryInterface(id), nullptr);
    EXPECT_EQ(system.QueryInterface(kIID_IOutputLog), nullptr);
}

TEST_F(MainSystem, SecondInstanceIsRefused) {
    // Starts as true so that the check below passes only if the call really wrote false.
    bool heldElsewhere = true;
    // The test plays the first instance by holding the lock under the same boot name.
    platform::services::InstanceLockHandle other = platform::services::OpenInstanceLock(bootName, heldElsewhere);
    ASSERT_NE(other, nullptr);
    ASSERT_FALSE(heldElsewhere);
    {
        CMainSystem system;
        EXPECT_FALSE(system.Init(nullptr, ""));
        // Shutdown has to cope with a start that was refused, and the destructor then follows it.
        system.Shutdown();
    }
    platform::services::CloseInstanceLock(other);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"『Game』は、\n既に起動しています"});
    ASSERT_EQ(dialogs.ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.ShownMessageBoxes()[0].request.caption, "Game");
    // The refusal comes before the window is even created.
    EXPECT_TRUE(window.calls.empty());
}

TEST_F(MainSystem, MissingIniFailsNamingItAndWhereItWasLookedFor) {
    std::filesystem::remove(dir.Native("TovarStart.ini"));
    CMainSystem system;
    EXPECT_FALSE(system.Init(nullptr, ""));
    // The system's own words, then the folder as a Linux user writes it.
    EXPECT_EQ(Boxes(), std::vector<std::string>{"【 TovarStart.ini 】の読み込みに失敗しました\n" + dir.NativePath()});
}

TEST_F(MainSystem, FailingModuleFailsTheStartAndShutdownRunsOnce) {
    FailModuleFrom(1);
    CMainSystem system;
    EXPECT_FALSE(system.Init(nullptr, ""));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"コンポーネントの初始化に失敗しました"});
    system.Shutdown();
    system.Shutdown();
    // One call in total, counting whatever the failed Init cleaned up itself and both explicit
    // calls. The system object is still alive here, so its destructor plays no part in these
    // counts.
    EXPECT_EQ(window.Count("ShutdownGraphics"), 1);
    EXPECT_EQ(window.Count("ResetGraphics"), 1);
    EXPECT_EQ(mainsystem::GetMainSystem(), nullptr);
}

TEST_F(MainSystem, FailedRestartStillGivesEverythingBack) {
    // The first creation succeeds, so Init passes; the second belongs to the restart and fails
    // inside Run.
    FailModuleFrom(2);
    g_started = [] {
        mainsystem::GetMainSystem()->RequestReload();
        return 0;
    };
    {
        CMainSystem system;
        ASSERT_TRUE(system.Init(nullptr, "")) << AllShown();
        EXPECT_EQ(system.Run(), mainsystem::kStartFailedExitCode);
        // A failed restart makes Run return but leaves the graphics up. They are given back only
        // when the system is destroyed.
        EXPECT_EQ(window.Count("ShutdownGraphics"), 0);
    }
    EXPECT_EQ(window.Count("ShutdownGraphics"), 1);
    EXPECT_EQ(window.Count("ResetGraphics"), 1);
    EXPECT_EQ(window.references, 0);
    // Set to true so that an untouched value fails the check. Getting the lock unheld shows that
    // the system let go of it despite the failed restart.
    bool held = true;
    platform::services::InstanceLockHandle lock = platform::services::OpenInstanceLock(bootName, held);
    EXPECT_FALSE(held);
    platform::services::CloseInstanceLock(lock);
}

// The debug information of the code file, with extra function records that
// the code file lacks.
std::string DebugInformationOf(const std::string& code, int extraFunctions = 0,
                               const debuginfotools::SDebugInfoWriteOptions& options = {}) {
    vant3vm::CAinFile ain;
    // Works through its lifetime, so it must be declared before the load and not be dropped as an
    // unused variable.
    const hllbinder::CSkipLibraryBinding skipBinding;
    // The function returns a value, which rules out ASSERT_TRUE; a failed load is reported and the
    // function carries on.
    EXPECT_TRUE(ain.LoadFromMemory(reinterpret_cast<const uint8_t*>(code.data()), code.size(), "code.ain"));
    debuginfotools::SDebugInfo info = debuginfotools::DescribeCodeFile(ain);
    for (int i = 0; i < extraFunctions; ++i) info.functions.push_back({"gone", "gone()", {}, {}, "", 0});
    const std::vector<uint8_t> bytes = debuginfotools::MakeDebugInfoFile(info, options);
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(MainSystem, DebugInformationTurnsDebugModeOn) {
    // Made from the very code file the system will load, so the two agree. It has to be there
    // before Init.
    dir.WriteFile("code.DebugA", DebugInformationOf(dir.ReadFile("code.ain")));
    CMainSystem system;
    ASSERT_TRUE(system.Init(nullptr, "")) << AllShown();
    EXPECT_TRUE(static_cast<IDebugMode*>(system.QueryInterface(kIID_IDebugMode))->IsDebugMode());
    auto* debugFile = static_cast<IDebugFile*>(system.QueryInterface(kIID_IDebugFile));
    ASSERT_NE(debugFile->FindFunction("main"), nullptr);
    EXPECT_STREQ(debugFile->FindFunction("main")->GetDeclaration(), "main()");
    EXPECT_TRUE(dir.Exists("SaveData/Snapshot"));
    EXPECT_EQ(window.Count("AddDebugMenuItems"), 1);
    EXPECT_EQ(window.Count("LoadDebugPlugins"), 1);
    EXPECT_TRUE(Boxes().empty()) << AllShown();
}

TEST_F(MainSystem, DebugInformationOfAnotherCodeFileFailsTheStartNamingIt) {
    // One extra function record, gone, is enough to make the file disagree with code.ain.
    dir.WriteFile("code.DebugA", DebugInformationOf(dir.ReadFile("code.ain"), 1));
    {
        CMainSystem system;
        EXPECT_FALSE(system.Init(nullptr, ""));
    }
    // The machine's own start failure follows, as for a broken code file.
    ASSERT_FALSE(Boxes().empty()) << AllShown();
    EXPECT_EQ(Boxes().front(), "デバッグ情報文件【 code.DebugA 】\n与代码文件【 code.ain 】不一致") << AllShown();
}

TEST_F(MainSystem, DebugInformationThatCannotBeReadFailsNamingItUnlessRefused) {
    debuginfotools::SDebugInfoWriteOptions cut;
    cut.cutStream = 4;
    // Three unreadable forms: foreign content, an empty file, and a proper file written with the
    // cut option.
    const std::string cases[] = {"not debug information", "", DebugInformationOf(dir.ReadFile("code.ain"), 0, cut)};
    // The dialogs collect over the whole loop, so the expected total grows to 1, 2 and 3 and only
    // the last text is compared.
    size_t shown = 0;
    for (const std::string& bytes : cases) {
        dir.WriteFile("code.DebugA", bytes);
        {
            CMainSystem system;
            EXPECT_FALSE(system.Init(nullptr, ""));
        }
        ASSERT_EQ(Boxes().size(), ++shown) << AllShown();
        EXPECT_EQ(Boxes().back(), "デバッグ情報文件【 code.DebugA 】\n读取失败");
    }
    // The last broken file is still in the folder. With -R=1 the system starts anyway, without
    // debug mode.
    CMainSystem system;
    ASSERT_TRUE(system.Init(nullptr, "-R=1")) << AllShown();
    EXPECT_TRUE(system.IsDebugInfoRefused());
    EXPECT_FALSE(static_cast<IDebugMode*>(system.QueryInterface(kIID_IDebugMode))->IsDebugMode());
    EXPECT_FALSE(dir.Exists("SaveData/Snapshot"));
}

TEST_F(MainSystem, SwitchesReachTheMainSystem) {
    CMainSystem system;
    // The quoted value keeps its space, -A= counts as given even with an empty value, and the
    // unknown value of -H brings a notice without failing the start.
    ASSERT_TRUE(system.Init(nullptr, "-D=\"extra dlls\" -A= -H=zz"));
    EXPECT_EQ(system.GetExtraDllFolder(), "extra dlls");
    EXPECT_TRUE(system.IsAnalysisToolRequested());
    EXPECT_EQ(Boxes(), std::vector<std::string>{"执行引数【 H 】のパラメータが不明です"});
}

TEST_F(MainSystem, ComponentModuleMissingFailsTheStart) {
    // Replaces the file from SetUp, naming a module that doesn't exist in the game folder.
    WriteIni("LoadDLL = { \"Absent.dll\" }\n");
    CMainSystem system;
    EXPECT_FALSE(system.Init(nullptr, ""));
    // The notice that names the module comes first, then the general one for the failed component
    // start.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"DLL【 Absent.dll 】读取失败", "コンポーネントの初始化に失敗しました"}));
}

}  // namespace
