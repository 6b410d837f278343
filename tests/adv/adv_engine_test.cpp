/*
 * Tests how the scenario engine finds, parses and reports scenario functions. The fixture builds a
 * throw-away game folder, registers fake services with the main system and records program starts
 * instead of making them. A typical test writes sources into the folder, calls Start for the
 * wanted mode, loads a function by name, then checks the engine's syntax, the log, the error boxes
 * and the recorded starts. The main system, game folder, archive factory and EX file are global,
 * so what SetUp puts in place has to be taken away again in TearDown.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "adv/adv_engine.h"
#include "adv/adv_fakes.h"
#include "exdata/main_ex_file.h"
#include "foundation/filesystem.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/qpk/qpk_factory.h"
#include "foundation/usernotice.h"
#include "support/fake_main_system.h"
#include "support/temp_dir.h"
#include "tools/adv/scenario_image_writer.h"
#include "tools/qpk/qpk_writer.h"

namespace {

using advengine::CADVEngine;
using advengine::CFunctionSyntax;
using testsupport::Cp;

// A game folder with the services the engine looks up, the main EX file,
// the archive factory and a recording program start.
class ScenarioEngine : public ::testing::Test {
protected:
    void SetUp() override {
        m_oldGameFolder = mainsystem::GetGameFolder();
        mainsystem::SetGameFolder(m_dir.InternalPath());
        // The services are registered before the main system is set, so code that looks one up
        // through it meets the full set.
        m_system.Register(kIID_IMainWindow, &m_window);
        m_system.Register(kIID_IOutputLog, &m_log);
        m_system.Register(kIID_IDebugMode, &m_debugMode);
        m_system.Register(kIID_IVant0Ini2, &m_ini);
        m_system.Register(kIID_IDebugFile, static_cast<IDebugFile*>(&m_constants));
        mainsystem::SetMainSystem(&m_system);
        usernotice::SetInWindowMode(true);
        // A failed ASSERT in SetUp skips the test body, but TearDown still runs and puts the
        // globals back.
        ASSERT_TRUE(qpkfactory::CreateQPKFactory());
        ASSERT_TRUE(mainexfile::CreateMainEXFile());
        // Returning true makes the engine believe that the program started. The lambda holds this,
        // so TearDown has to remove it before the fixture goes.
        advengine::SetProgramStarterForTest([this](const std::vector<std::string>& argv) {
            m_started.push_back(argv);
            return true;
        });
    }

    // Runs before the members are destroyed, so m_engine is destructed when the main system is
    // already null.
    void TearDown() override {
        advengine::SetProgramStarterForTest({});
        mainexfile::DestroyMainEXFile();
        qpkfactory::ReleaseQPKFactory();
        usernotice::SetInWindowMode(false);
        mainsystem::SetMainSystem(nullptr);
        ResetOutputLog();
        mainsystem::SetGameFolder(m_oldGameFolder);
    }

    // The main EX file from EX text written in UTF-8.
    void WriteMainEX(const std::string& utf8) {
        m_dir.WriteFile("EX.txt", Cp(utf8));
        // An ASSERT in a helper leaves just the helper; the test goes on with the failure
        // recorded.
        ASSERT_TRUE(mainexfile::AddMainTextFile(m_dir.Internal("EX.txt")));
    }

    // The scenario archive with one image per function of the text.
    void WriteArchive(const std::string& text, const std::string& damagedMember = {}) {
        std::vector<advtools::SCompiledFunction> functions;
        std::string error;
        ASSERT_TRUE(advtools::CompileScenarioText(text, functions, error)) << error;
        qpktools::CQPKWriter writer;
        for (auto& function : functions) writer.Add(function.name, function.image);
        // The archive stays well formed: the member can be found by its name and fails only when
        // it is read.
        if (!damagedMember.empty()) writer.Add(damagedMember, "SF  \x01\0\0\0garbage");
        ASSERT_TRUE(writer.WriteFile(m_dir.Native("codeSF.qpk")));
    }

    // Can be called again within a test to change the mode. The earlier run is finalized and its
    // debug state dropped before Initialize, so the new start goes by the mode set here.
    void Start(bool debugMode) {
        m_debugMode.on = debugMode;
        m_engine.Finalize();
        m_engine.SetDebugStateForTest(false, nullptr);
        ASSERT_TRUE(m_engine.Initialize());
    }

    // The scenarios carry a short message that names their source, so message 0 tells which source
    // was used.
    std::string Loaded() { return m_engine.GetSyntax().GetMessageText(0); }

    // Joined without separators, since the engine's log lines bring their own line ends.
    std::string LogText() const {
        std::string all;
        for (const std::string& text : m_log.texts) all += text;
        return all;
    }

    std::string m_oldGameFolder;
    testsupport::CTempDir m_dir;
    testsupport::CFakeMainSystem m_system;
    testsupport::CFakeMainWindow m_window;
    testsupport::CFakeOutputLog m_log;
    testsupport::CFakeDebugMode m_debugMode;
    testsupport::CFakeIni m_ini;
    advtest::CFakeConstants m_constants;
    // Declared after the fakes and therefore destroyed before them, as the engine may still use
    // them.
    CADVEngine m_engine;
    // One entry per start: the program first, then its arguments.
    std::vector<std::vector<std::string>> m_started;
};

// Offers several sources of the same function at once and takes the earlier ones away case by
// case, so the next in line has to win: first debug folder, archive, EX folders, last debug
// folder. Outside debug mode the archive alone counts.
TEST_F(ScenarioEngine, SearchesTheSourcesInOrder) {
    const struct {
        const char* what;
        bool debug;
        bool first;
        bool archive;
        bool extra;
        bool last;
        // The message expected from the winning source; empty means that the load has to fail.
        const char* want;
    } cases[] = {
        {"first folder before the archive", true, true, true, true, true, "first"},
        {"archive before the EX folders", true, false, true, true, true, "archive"},
        {"EX folders before the last folder", true, false, false, true, true, "extra"},
        {"last folder", true, false, false, false, true, "last"},
        {"archive only outside debug mode", false, true, true, true, true, "archive"},
        {"no folder outside debug mode", false, true, false, true, true, ""},
    };
    for (const auto& c : cases) {
        // A fresh folder for each case keeps the sources of the case before out of the search.
        testsupport::CTempDir game;
        mainsystem::SetGameFolder(game.InternalPath());
        if (c.first) game.WriteFile("DebugData/01_First/SF/a.txt", "void Scene() { 'first' }");
        // The function stands second in a file one folder further down, so the search has to go
        // into subfolders and past the first function.
        if (c.extra) game.WriteFile("Extra/Deep/x.txt", "void Other() {} void Scene() { 'extra' }");
        if (c.last) game.WriteFile("DebugData/02_Last/SF/z.txt", "void Scene() { 'last' }");
        // The first listed folder does not exist; the search has to go on to the second.
        game.WriteFile("EX.txt", Cp("Ｅ＿剧情文件 = [\"Missing\", \"Extra\"]\n"));
        // Made anew so that it holds just this case's folder list.
        mainexfile::DestroyMainEXFile();
        ASSERT_TRUE(mainexfile::CreateMainEXFile());
        ASSERT_TRUE(mainexfile::AddMainTextFile(game.Internal("EX.txt")));
        std::vector<advtools::SCompiledFunction> functions;
        std::string error;
        // Without an archive source the archive still exists but holds another function, so the
        // search has to pass over a readable archive.
        ASSERT_TRUE(advtools::CompileScenarioText(
            c.archive ? "void Scene() { 'archive' }" : "void Elsewhere() { 'archive' }", functions, error));
        qpktools::CQPKWriter writer;
        writer.Add(functions[0].name, functions[0].image);
        ASSERT_TRUE(writer.WriteFile(game.Native("codeSF.qpk")));
        // The factory is replaced once the new archive is written, so it cannot answer from the
        // folder of the case before.
        qpkfactory::ReleaseQPKFactory();
        ASSERT_TRUE(qpkfactory::CreateQPKFactory());
        Start(c.debug);
        EXPECT_EQ(m_engine.LoadFunction("Scene"), *c.want != '\0') << c.what;
        EXPECT_EQ(Loaded(), c.want) << c.what;
    }
}

// By name the subfolder a sorts before b.txt, yet b.txt has to win; c.txt shows that files are
// taken in name order.
TEST_F(ScenarioEngine, DebugFolderFilesComeBeforeSubFolders) {
    m_dir.WriteFile("DebugData/01_First/SF/a/z.txt", "void Scene() { 'sub' }");
    m_dir.WriteFile("DebugData/01_First/SF/b.txt", "void Scene() { 'own' }");
    m_dir.WriteFile("DebugData/01_First/SF/c.txt", "void Scene() { 'later' }");
    // A link back up is not followed (the walk would never end).
    std::filesystem::create_directory_symlink("..", m_dir.Native("DebugData/01_First/SF/a/up"));
    Start(true);
    ASSERT_TRUE(m_engine.LoadFunction("Scene"));
    EXPECT_EQ(Loaded(), "own");
    EXPECT_EQ(m_engine.GetSyntax().GetFileName(), m_dir.Internal("DebugData\\01_First\\SF\\b.txt"));
}

// The debug folders are searched as every tree walk is: the deepest folder
// the depth cap allows is read and the one below it is not; past the entry
// cap (lowered to meet it cheaply; files count) the walk stops with a log
// line naming the folder.
TEST_F(ScenarioEngine, DebugFolderSearchStopsAtTheTreeWalkCaps) {
    std::string deepest = "DebugData/01_First/SF";
    // SF itself is level 0, so this path ends exactly at the cap and the extra /d below goes one
    // level past it.
    for (int level = 0; level < filesystem::kMaxTreeDepth; ++level) deepest += "/d";
    m_dir.WriteFile(deepest + "/reached.txt", "void Reached() { 'reached' }");
    m_dir.WriteFile(deepest + "/d/past.txt", "void Past() { 'past' }");
    // Starting at 100 gives the numbers equal length, so name order is number order.
    for (int i = 100; i < 120; ++i)
        m_dir.WriteFile("DebugData/02_Last/SF/f" + std::to_string(i) + ".txt",
                        "void F" + std::to_string(i) + "() { 'f' }");
    Start(true);
    EXPECT_TRUE(m_engine.LoadFunction("Reached"));
    EXPECT_FALSE(m_engine.LoadFunction("Past"));
    EXPECT_NE(LogText().find("01_First/SF"), std::string::npos) << LogText();
    // With a cap of 10 the walk reads f100 to f109; f110 is the eleventh file.
    filesystem::SetTreeEntryCapForTest(10);
    // Both results are taken before the cap is reset, so the lowered cap covers just these two
    // loads.
    const bool last = m_engine.LoadFunction("F109"), pastLast = m_engine.LoadFunction("F110");
    filesystem::SetTreeEntryCapForTest(0);
    EXPECT_TRUE(last);
    EXPECT_FALSE(pastLast);
    EXPECT_NE(LogText().find("02_Last/SF"), std::string::npos) << LogText();
}

TEST_F(ScenarioEngine, DamagedArchiveMemberIsLoggedAndSkipped) {
    WriteArchive("void Good() { 'g' }", "Scene");
    Start(false);
    EXPECT_FALSE(m_engine.LoadFunction("Scene"));
    // Two lines are due: the member could not be read, and then no other source had the function.
    EXPECT_EQ(LogText(), Cp("【ADVEngine】「Scene」读取失败。\n【ADVEngine】「Scene」未找到\n"));
    EXPECT_EQ(m_engine.GetSyntax().GetStatementCount(), 0);
    // Emptied so that the check below sees the messages of the next load alone.
    m_log.texts.clear();
    ASSERT_TRUE(m_engine.LoadFunction("Good"));
    EXPECT_EQ(Loaded(), "g");
    EXPECT_EQ(LogText(), "");
    // A later source still serves the damaged member's name.
    m_dir.WriteFile("DebugData/02_Last/SF/s.txt", "void Scene() { 'text' }");
    Start(true);
    m_log.texts.clear();
    ASSERT_TRUE(m_engine.LoadFunction("Scene"));
    EXPECT_EQ(Loaded(), "text");
    // The archive comes before the last folder, so its failure is still logged, but the line for a
    // function not found is gone.
    EXPECT_EQ(LogText(), Cp("【ADVEngine】「Scene」读取失败。\n"));
}

TEST_F(ScenarioEngine, ParseFailureShowsTheErrorAndOpensTheEditor) {
    WriteMainEX("Ｅ＿EmEditorPath = \"\\\\usr\\\\bin\\\\scenario-editor\"\n");
    m_dir.WriteFile("DebugData/01_First/SF/broken.txt", "void Scene()\n{\n  'ok'\n    f(1 2);\n}\n");
    Start(true);
    EXPECT_FALSE(m_engine.LoadFunction("Scene"));
    // The file as the system names it, never in the runtime's own form.
    const std::string file = m_dir.Native("DebugData/01_First/SF/broken.txt");
    const std::string box = Cp("\n函数[Scene]の解析に失敗しました。\n----------\n") +
                            Cp("函数呼び出しの引数の后がカンマでも)でも有ませんでした。") +
                            Cp("\n----------\n对话框を閉じると解析失敗箇所を開きます。");
    // The size is asserted first because the next check reads entry 0.
    ASSERT_EQ(m_window.shownErrors.size(), 1u);
    EXPECT_EQ(m_window.shownErrors[0], Cp("【ＡＤＶエンジン】\n") + file + box);
    ASSERT_EQ(m_started.size(), 1u);
    EXPECT_EQ(m_started[0], (std::vector<std::string>{"/usr/bin/scenario-editor", "/l", "4", "/cl", "5",
                                                      m_dir.Native("DebugData/01_First/SF/broken.txt")}));
    // The message before the bad call is not kept: a failed parse leaves no statements.
    EXPECT_EQ(m_engine.GetSyntax().GetStatementCount(), 0);

    // A file the script named is shown by the script's path.
    EXPECT_FALSE(m_engine.LoadFunctionFromFile("DebugData/01_First/SF/broken.txt", "Scene"));
    ASSERT_EQ(m_window.shownErrors.size(), 2u);
    EXPECT_EQ(m_window.shownErrors[1], Cp("【ＡＤＶエンジン】\n") + "DebugData/01_First/SF/broken.txt" + box);
    ASSERT_EQ(m_started.size(), 2u);
    // Just the box uses the script's path; the editor still gets the system's.
    EXPECT_EQ(m_started[1].back(), m_dir.Native("DebugData/01_First/SF/broken.txt"));
}

TEST_F(ScenarioEngine, TextAndFileLoads) {
    // B cannot be parsed, yet A from the same file has to load.
    m_dir.WriteFile("s.txt", "void A() { 'a' } void B() { f( }");
    Start(true);
    EXPECT_TRUE(m_engine.LoadText("'x' y;"));
    EXPECT_EQ(m_engine.GetSyntax().GetStatementCount(), 2);
    // A text that does not build shows the plain message and opens nothing.
    EXPECT_FALSE(m_engine.LoadText("1;"));
    ASSERT_EQ(m_window.shownErrors.size(), 1u);
    EXPECT_EQ(m_window.shownErrors[0], Cp("【ADVEngine】指定された文本の解析に失敗しました"));
    EXPECT_TRUE(m_started.empty());

    EXPECT_TRUE(m_engine.LoadFunctionFromFile("s.txt", "A"));
    EXPECT_EQ(Loaded(), "a");
    EXPECT_FALSE(m_engine.LoadFunctionFromFile("s.txt", "C"));
    // An absolute path outside the game folder ends like an unknown function: the load fails and
    // the log says not found.
    EXPECT_FALSE(m_engine.LoadFunctionFromFile("/etc/passwd", "A"));
    EXPECT_NE(LogText().find(Cp("【ADVEngine】「s.txt:C」未找到\n")), std::string::npos);
    EXPECT_NE(LogText().find(Cp("【ADVEngine】「/etc/passwd:A」未找到\n")), std::string::npos);
}

TEST_F(ScenarioEngine, EditorStartsOnlyInDebugModeAndFromAStartablePath) {
    Start(false);
    m_engine.OpenScenarioEditor(m_dir.Internal("a.txt"), 2, 3);
    EXPECT_TRUE(m_started.empty());
    Start(true);
    // The default path names a drive that does not exist here.
    m_engine.OpenScenarioEditor(m_dir.Internal("a.txt"), 2, 3);
    EXPECT_TRUE(m_started.empty());
    m_engine.OpenScenarioEditor("", 2, 3);
    EXPECT_TRUE(m_started.empty());

    // Called directly, so the configured editor path plays no part. The file name with a blank
    // stays one argument, without quotes.
    EXPECT_EQ(advengine::EditorArguments("gedit", m_dir.Internal("a b.txt"), 2, 3),
              (std::vector<std::string>{"gedit", "/l", "2", "/cl", "3", m_dir.Native("a b.txt")}));
    // A drive path, a relative path with a folder and an empty path give no arguments, which means
    // no start; a bare program name as above is accepted.
    EXPECT_TRUE(advengine::EditorArguments("C:\\Program Files\\EmEditor\\EmEditor.exe", "a.txt", 1, 1).empty());
    EXPECT_TRUE(advengine::EditorArguments("tools\\editor", "a.txt", 1, 1).empty());
    EXPECT_TRUE(advengine::EditorArguments("", "a.txt", 1, 1).empty());
    // A relative file is taken from the game folder.
    EXPECT_EQ(advengine::EditorArguments("ed", "SF\\a.txt", 1, 1).back(), m_dir.Native("SF/a.txt"));
}

TEST_F(ScenarioEngine, InitializeNeedsAMainSystem) {
    mainsystem::SetMainSystem(nullptr);
    // A local engine, because the one in the fixture is meant to start with the main system
    // present.
    CADVEngine engine;
    EXPECT_FALSE(engine.Initialize());
    mainsystem::SetMainSystem(&m_system);
    EXPECT_FALSE(engine.IsDebugMode());
    // Without the archive file the archive is empty and nothing fails.
    Start(false);
    EXPECT_FALSE(m_engine.LoadFunction("Scene"));
    EXPECT_EQ(LogText(), Cp("【ADVEngine】「Scene」未找到\n"));
}

// Concerns the global engine object, not m_engine. Initializing before creation fails without
// harm, and the test has to destroy the object itself because TearDown does not.
TEST_F(ScenarioEngine, EngineObjectLivesFromFactoryToTeardown) {
    EXPECT_EQ(advengine::GetADVEngine(), nullptr);
    EXPECT_FALSE(advengine::InitializeADVEngine());
    ASSERT_TRUE(advengine::CreateADVEngine());
    ASSERT_NE(advengine::GetADVEngine(), nullptr);
    EXPECT_TRUE(advengine::InitializeADVEngine());
    advengine::DestroyADVEngine();
    EXPECT_EQ(advengine::GetADVEngine(), nullptr);
}

}  // namespace
