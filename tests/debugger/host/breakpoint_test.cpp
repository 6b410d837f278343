// Breakpoints: the entries the per-instruction callback asks, the text file
// shared with the analysis tool, and the tool's reload and toggles over both.
#include "debugger/host/breakpoint.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "debugger/debugfile/debug_file.h"
#include "debugger/debugfile/fake_vm_views.h"
#include "debugger/host/breakpoint_file.h"
#include "debugger/host/breakpoint_sync.h"
#include "debugger/host/log_viewer.h"
#include "debugger/host/model.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "support/notice_capture.h"
#include "support/temp_dir.h"
#include "tools/debuginfo/debug_info_writer.h"

namespace zelkanalysis {

void PrintTo(const CBreakPointFile::SPoint& p, std::ostream* out) {
    *out << "{" << p.fileName << ", " << p.line << ", " << p.enabled << ", " << p.condition << ", " << p.mode << "}";
}

}  // namespace zelkanalysis

namespace {

using debuggertest::CFakeVM;
using debuggertest::Type;
using zelkanalysis::CBreakPoint;
using zelkanalysis::CBreakPointFile;
using zelkanalysis::CBreakPointList;
using Point = CBreakPointFile::SPoint;

// ---- the file

TEST(BreakPointFile, FiveLinesAPointRoundTrip) {
    const std::vector<Point> points = {{"main.jaf", 4, true, "i == 3", 1}, {"sub\\x.jaf", 0, false, "", 0}};
    const std::string text = CBreakPointFile::Format(points);
    EXPECT_EQ(text, "main.jaf\r\n5\r\n1\r\ni == 3\r\n1\r\nsub\\x.jaf\r\n1\r\n0\r\n\r\n0\r\n");
    EXPECT_EQ(CBreakPointFile::Parse(text), points);
    EXPECT_TRUE(CBreakPointFile::Format({}).empty());
}

TEST(BreakPointFile, ReadingIsLenient) {
    struct SCase {
        const char* what;
        std::string text;
        std::vector<Point> points;
    };
    const SCase cases[] = {
        {"line feeds alone", "a\n2\n1\nx\n2\n", {{"a", 1, true, "x", 2}}},
        {"anything but 0 is enabled", "a\n1\nno\n\n0\n", {{"a", 0, true, "", 0}}},
        {"an incomplete last point keeps its defaults", "a\n1\n1\n\n0\nb\n7\n", {{"a", 0, true, "", 0}, {"b", 6, false, "", 0}}},
        {"text after the last line feed is ignored", "a\n3", {{"a", 0, false, "", 0}}},
        // A number that does not read takes the next line's bytes with it.
        {"a line number that reads with the next line", "a\n\n5\n1\n\n0\n", {{"a", 4, true, "", 0}}},
        {"a line number that never reads eats the rest", "a\nx\n5\n1\n\n0\n", {{"a", 0, false, "", 0}}},
        {"a number read with text after it", "a\n3z\n1\n\n2 \n", {{"a", 2, true, "", 2}}},
        {"blank lines before a number", "a\n \n\t\r\n\n 5\n1\n\n \n \n-3\n", {{"a", 4, true, "", -3}}},
        {"a sign, then its digits on the next line", "a\n-\n7\n1\n\n+\n0\n", {{"a", -8, true, "", 0}}},
        {"empty", "", {}},
    };
    for (const SCase& c : cases) EXPECT_EQ(CBreakPointFile::Parse(c.text), c.points) << c.what;
}

// ---- the list

// Globals s (a string) and i (an int) of a fake machine.
class CHitTest : public ::testing::Test {
protected:
    void SetUp() override {
        vm.globals = {{"s", Type(12)}, {"i", Type(10)}};
        vm.globalPage = vm.AddPage(0, {vm.AddStringPage(""), 3});
    }
    void SetString(const std::string& text) { vm.SetWord(vm.globalPage, 0, vm.AddStringPage(text)); }
    CFakeVM vm;
    CBreakPointList list;
};

TEST_F(CHitTest, TheFirstEnabledEntryAtTheAddressDecides) {
    struct SEntry {
        bool enabled;
        const char* condition;
        int32_t mode;
    };
    struct SCase {
        const char* what;
        std::vector<SEntry> entries;
        bool hit;
    };
    const SCase cases[] = {
        {"no entry", {}, false},
        {"a plain entry", {{true, "", 0}}, true},
        {"a disabled entry alone", {{false, "", 0}}, false},
        {"a disabled entry does not hide a later one", {{false, "i == 4", 1}, {true, "", 0}}, true},
        {"an unmet condition hides later entries", {{true, "i == 4", 1}, {true, "", 0}}, false},
        {"a met condition", {{true, "i == 3", 1}}, true},
        {"a condition in mode 0 is not asked", {{true, "i == 4", 0}}, true},
        {"an empty condition in mode 1", {{true, "", 1}}, true},
        {"a condition that does not parse never stops", {{true, "i ==", 1}}, false},
        {"nor one that names nothing", {{true, "nothing", 1}}, false},
    };
    for (const SCase& c : cases) {
        list.Clear();
        for (const SEntry& e : c.entries) list.Add(0, "main.jaf", 1, 100, e.enabled, e.condition, e.mode);
        list.Add(0, "main.jaf", 2, 200, true, "", 0);
        EXPECT_EQ(list.Hit(100, vm.Context()), c.hit) << c.what;
        EXPECT_FALSE(list.Hit(104, vm.Context())) << c.what;
    }
}

TEST_F(CHitTest, ModeTwoStopsOncePerChange) {
    for (const bool emptyFirst : {true, false}) {
        SCOPED_TRACE(emptyFirst);
        SetString(emptyFirst ? "" : "start");
        list.Clear();
        list.Add(0, "main.jaf", 1, 100, true, "s", 2);
        // The first text is compared with the empty last value.
        EXPECT_EQ(list.Hit(100, vm.Context()), !emptyFirst);
        EXPECT_FALSE(list.Hit(100, vm.Context()));
        SetString("changed");
        EXPECT_TRUE(list.Hit(100, vm.Context()));
        EXPECT_FALSE(list.Hit(100, vm.Context()));
        SetString("again");
        EXPECT_TRUE(list.Hit(100, vm.Context()));
    }
}

TEST_F(CHitTest, TheConditionErrorFollowsTheLastEvaluation) {
    CBreakPoint entry(0, "main.jaf", 1, 100);
    EXPECT_FALSE(entry.UpdateConditionError(vm.Context()));  // no condition
    entry.SetCondition("s == \"x\"");
    entry.SetMode(CBreakPoint::kStopWhenTrue);
    ASSERT_TRUE(entry.HasParsedCondition());
    EXPECT_FALSE(entry.UpdateConditionError(vm.Context()));
    vm.globals[0].name = "renamed";
    EXPECT_TRUE(entry.UpdateConditionError(vm.Context()));
    EXPECT_TRUE(entry.HasConditionError());
    EXPECT_FALSE(entry.ConditionMet(vm.Context()));
    vm.globals[0].name = "s";
    EXPECT_FALSE(entry.ConditionMet(vm.Context()));  // the flag holds until updated
    EXPECT_TRUE(entry.UpdateConditionError(vm.Context()));
    SetString("x");
    EXPECT_TRUE(entry.ConditionMet(vm.Context()));
    entry.SetCondition("s s");
    EXPECT_FALSE(entry.HasParsedCondition());
    EXPECT_EQ(entry.GetCondition(), "s s");
}

TEST(BreakPointList, MatchingComparesNameKeys) {
    CBreakPointList list;
    list.Add(0, "src\\main.jaf", 3, 10, true, "", 0);
    list.Add(1, "src\\main.jaf", 4, 20, true, "", 0);
    list.Add(2, "lib\\main.jaf", 3, 30, true, "", 0);
    EXPECT_FALSE(list.SetEnabledMatching("SRC\\main.jaf", 3, false));  // case counts
    EXPECT_TRUE(list.SetEnabledMatching("src\\main.jaf", 3, false));
    EXPECT_FALSE(list.Hit(10, {}));
    EXPECT_TRUE(list.Hit(30, {}));
    EXPECT_TRUE(list.RemoveMatching("src\\main.jaf", 3));
    EXPECT_FALSE(list.RemoveMatching("src\\main.jaf", 3));
    ASSERT_EQ(list.GetEntries().size(), 2u);
    EXPECT_NE(list.Find(1, 4), nullptr);
    EXPECT_EQ(list.Find(0, 3), nullptr);
}

// ---- reload and toggles, through a model over a debug-information file

class CBreakPointSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        debuginfotools::SDebugInfo info;
        // Line 1 and 3 of main.jaf have code; line 0 and 2 do not.
        info.files = {{"main.jaf", "", {-1, 100, -1, 200, 300}, std::nullopt, {}},
                      {"other.jaf", "", {400, 500}, std::nullopt, {}}};
        const std::vector<uint8_t> bytes = debuginfotools::MakeDebugInfoFile(info);
        ASSERT_TRUE(debugFile.LoadFromMemory(bytes.data(), bytes.size()));
        dir.MakeFolder("Zelk");
        model = std::make_unique<zelkanalysis::CModel>(&debugFile, dir.Internal("Zelk") + "\\BreakPointFile.txt");
    }
    std::string FileText() const { return dir.ReadFile("Zelk/BreakPointFile.txt"); }
    void WriteFileText(const std::string& text) const { dir.WriteFile("Zelk/BreakPointFile.txt", text); }
    size_t EntryCount() const { return model->GetBreakPoints().GetEntries().size(); }

    testsupport::CTempDir dir;
    debugfile::CDebugFile debugFile;
    std::unique_ptr<zelkanalysis::CModel> model;
};

TEST_F(CBreakPointSyncTest, ReloadResolvesPointsToEntries) {
    WriteFileText("main.jaf\r\n3\r\n1\r\ni == 3\r\n1\r\n"   // line 2: no code, the nearest line above has it
                  "gone.jaf\r\n1\r\n1\r\n\r\n0\r\n"        // no such file: kept, no entry
                  "main.jaf\r\n1\r\n0\r\n\r\n0\r\n");     // line 0: no code at or above it
    zelkanalysis::ReloadBreakPoints(*model);
    ASSERT_EQ(EntryCount(), 1u);
    const CBreakPoint& entry = model->GetBreakPoints().GetEntries().front();
    EXPECT_EQ(entry.GetFileIndex(), 0);
    EXPECT_EQ(entry.GetLine(), 2);
    EXPECT_EQ(entry.GetAddress(), 100);
    EXPECT_EQ(entry.GetCondition(), "i == 3");
    EXPECT_EQ(entry.GetMode(), 1);
    EXPECT_EQ(model->GetBreakPointFile().GetPoints().size(), 3u);

    // A missing file gives an empty list.
    std::remove(dir.Native("Zelk/BreakPointFile.txt").c_str());
    zelkanalysis::ReloadBreakPoints(*model);
    EXPECT_EQ(EntryCount(), 0u);
}

TEST_F(CBreakPointSyncTest, TogglesChangeTheListAndTheFile) {
    zelkanalysis::ToggleBreakPoint(*model, 0, 3);
    ASSERT_EQ(EntryCount(), 1u);
    EXPECT_EQ(FileText(), "main.jaf\r\n4\r\n1\r\n\r\n0\r\n");
    EXPECT_TRUE(model->GetBreakPoints().Hit(200, {}));

    zelkanalysis::ToggleBreakPointEnabled(*model, 0, 3);
    EXPECT_FALSE(model->GetBreakPoints().Hit(200, {}));
    EXPECT_EQ(FileText(), "main.jaf\r\n4\r\n0\r\n\r\n0\r\n");
    zelkanalysis::ToggleBreakPointEnabled(*model, 0, 3);
    EXPECT_EQ(FileText(), "main.jaf\r\n4\r\n1\r\n\r\n0\r\n");
    zelkanalysis::ToggleBreakPointEnabled(*model, 1, 0);  // no entry: nothing
    EXPECT_EQ(FileText(), "main.jaf\r\n4\r\n1\r\n\r\n0\r\n");

    zelkanalysis::ToggleBreakPoint(*model, 0, 3);
    EXPECT_EQ(EntryCount(), 0u);
    EXPECT_EQ(FileText(), "");
}

TEST_F(CBreakPointSyncTest, ALineWithoutCodeTogglesItsPointInTheFileAlone) {
    zelkanalysis::ToggleBreakPoint(*model, 0, 0);
    EXPECT_EQ(EntryCount(), 0u);
    EXPECT_EQ(FileText(), "main.jaf\r\n1\r\n1\r\n\r\n0\r\n");
    // Toggling again takes it away instead of writing a second one.
    zelkanalysis::ToggleBreakPoint(*model, 0, 0);
    EXPECT_EQ(FileText(), "");
    // An out-of-range file index names the empty file name.
    zelkanalysis::ToggleBreakPoint(*model, 7, 0);
    EXPECT_EQ(FileText(), "\r\n1\r\n1\r\n\r\n0\r\n");
}

TEST_F(CBreakPointSyncTest, TheToolsEditBetweenTwoRuntimeWritesIsKept) {
    zelkanalysis::ToggleBreakPoint(*model, 0, 1);
    // The tool adds a condition and a point of its own.
    WriteFileText("main.jaf\r\n2\r\n1\r\ni > 2\r\n1\r\nother.jaf\r\n2\r\n1\r\n\r\n0\r\n");
    zelkanalysis::ToggleBreakPoint(*model, 1, 0);
    EXPECT_EQ(FileText(), "main.jaf\r\n2\r\n1\r\ni > 2\r\n1\r\nother.jaf\r\n2\r\n1\r\n\r\n0\r\n"
                          "other.jaf\r\n1\r\n1\r\n\r\n0\r\n");
    // Adding a point that is there already writes no second one.
    EXPECT_TRUE(model->GetBreakPointFile().AddPoint("other.jaf", 1));
    EXPECT_EQ(model->GetBreakPointFile().GetPoints().size(), 3u);
}

// The log lines of a test land in a store of its own, which the log lets
// go of before the test's end, whatever way it ends.
class CLogWatch {
public:
    CLogWatch() {
        notices.System().Register(kIID_IOutputLog, static_cast<IOutputLog*>(watcher.Get()));
        ResetOutputLog();
    }
    ~CLogWatch() { ResetOutputLog(); }
    CLogWatch(const CLogWatch&) = delete;
    CLogWatch& operator=(const CLogWatch&) = delete;

    testsupport::CNoticeCapture notices;
    common::CInterfacePtr<zelklogviewer::CZelkLog> watcher{new zelklogviewer::CZelkLog()};
};

// A point names its files by key, and every file of that key gets an entry
// with the point's condition parsed: a debug file of many files of one name
// makes an entry of each for one point. A reload makes entries up to its
// bound and leaves the rest out with one line naming the breakpoint file
// and how many; the hits of what it made hold.
TEST(BreakPointSync, AReloadMakesEntriesUpToItsBoundAndLogsTheRest) {
    const CLogWatch log;
    zelklogviewer::CZelkLog* const watcher = log.watcher.Get();
    const size_t bound = zelkanalysis::kMaxBreakPointCost / zelkanalysis::BreakPointCost("a.jaf", "");
    testsupport::CTempDir dir;
    dir.MakeFolder("Zelk");
    dir.WriteFile("Zelk/BreakPointFile.txt", "a.jaf\r\n2\r\n1\r\n\r\n0\r\n");
    for (const size_t files : {bound, bound + 1}) {
        watcher->Clear(0);
        debuginfotools::SDebugInfo info;
        info.files.assign(files, {"a.jaf", "", {-1, 7}, std::nullopt, {}});
        const std::vector<uint8_t> bytes = debuginfotools::MakeDebugInfoFile(info);
        debugfile::CDebugFile debugFile;
        ASSERT_TRUE(debugFile.LoadFromMemory(bytes.data(), bytes.size()));
        zelkanalysis::CModel model(&debugFile, dir.Internal("Zelk") + "\\BreakPointFile.txt");
        zelkanalysis::ReloadBreakPoints(model);
        EXPECT_EQ(model.GetBreakPoints().GetEntries().size(), bound) << files;
        EXPECT_TRUE(model.GetBreakPoints().Hit(7, {})) << files;
        const std::string expected =
            files == bound ? std::string()
                           : "breakpoints: " + model.GetBreakPointFile().GetPath() +
                                 ": 1 entries left out, past the 64 MiB the entries of a reload may make\r\n";
        EXPECT_EQ(watcher->GetChannels()[0].text, expected) << files;
    }
}

// A toggle from the tool makes an entry for every file of the line's name
// key, within the same bound as a reload, counted with what the list holds
// already; the rest are left out with one line naming the breakpoint file,
// and toggling the entries off gives their room back.
TEST(BreakPointSync, AToggleMakesEntriesUpToTheListsBoundAndLogsTheRest) {
    const CLogWatch log;
    zelklogviewer::CZelkLog* const watcher = log.watcher.Get();
    // Files of "a.jaf" whose entries, each with a long condition, take the
    // bound but for less than one of them; 1,000 files of "b.jaf" to toggle.
    const std::string condition(zelkanalysis::kMaxExpressionLength, 'x');
    const size_t filling = zelkanalysis::kMaxBreakPointCost / zelkanalysis::BreakPointCost("a.jaf", condition) + 1;
    const size_t toggled = 1000;
    debuginfotools::SDebugInfo info;
    info.files.assign(filling, {"a.jaf", "", {-1, 7, -1, 9}, std::nullopt, {}});
    info.files.insert(info.files.begin(), toggled, {"b.jaf", "", {-1, 7, -1, 9}, std::nullopt, {}});
    const std::vector<uint8_t> bytes = debuginfotools::MakeDebugInfoFile(info);
    debugfile::CDebugFile debugFile;
    ASSERT_TRUE(debugFile.LoadFromMemory(bytes.data(), bytes.size()));
    testsupport::CTempDir dir;
    dir.MakeFolder("Zelk");
    for (const bool filled : {false, true}) {
        SCOPED_TRACE(filled);
        dir.WriteFile("Zelk/BreakPointFile.txt", filled ? "a.jaf\r\n4\r\n1\r\n" + condition + "\r\n1\r\n" : "");
        zelkanalysis::CModel model(&debugFile, dir.Internal("Zelk") + "\\BreakPointFile.txt");
        zelkanalysis::ReloadBreakPoints(model);
        const size_t before = model.GetBreakPoints().GetEntries().size();
        ASSERT_EQ(before, filled ? filling - 1 : 0);
        const size_t made =
            filled ? (zelkanalysis::kMaxBreakPointCost - model.GetBreakPoints().GetCost()) /
                         zelkanalysis::BreakPointCost("b.jaf", "")
                   : toggled;
        ASSERT_LT(made, toggled + (filled ? 0 : 1));
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            watcher->Clear(0);
            zelkanalysis::ToggleBreakPoint(model, 0, 1);
            EXPECT_EQ(model.GetBreakPoints().GetEntries().size(), before + made);
            EXPECT_TRUE(model.GetBreakPoints().Hit(7, {}));
            EXPECT_EQ(watcher->GetChannels()[0].text,
                      made == toggled ? std::string()
                                      : "breakpoints: " + model.GetBreakPointFile().GetPath() + ": " +
                                            std::to_string(toggled - made) +
                                            " entries left out, past the 64 MiB the entries of the list may make\r\n");
            zelkanalysis::ToggleBreakPoint(model, 0, 1);
            EXPECT_EQ(model.GetBreakPoints().GetEntries().size(), before);
            EXPECT_FALSE(model.GetBreakPoints().Hit(7, {}));
        }
    }
}

TEST(BreakPointFile, LiesUnderTheBaseFolder) {
    const std::string old = mainsystem::GetGameFolder();
    mainsystem::SetGameFolder("\\games\\one\\");
    EXPECT_EQ(zelkanalysis::BreakPointFilePath(), "\\games\\one\\Zelk\\BreakPointFile.txt");
    mainsystem::SetGameFolder("\\games\\two");
    EXPECT_EQ(CBreakPointFile().GetPath(), "\\games\\two\\Zelk\\BreakPointFile.txt");
    mainsystem::SetGameFolder(old);
}

}  // namespace
