/*
 * Tests the store of named, typed values that a game keeps in SaveData/CommonSystemData.sav from
 * one run to the next. The script test works on the global store behind the library; the others
 * build stores of their own in a temporary folder. The usual order is load, set, save: Load
 * replaces the content with the file's, and Save leaves an existing file alone unless it went
 * through Load and something was set. Reading the file back with a second store shows what is
 * really on disk, apart from what the first one holds in memory.
 */
#include "shell/libraries/persistent/common_system_data_library.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "foundation/fileimage.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "shell/libraries/persistent/persist_file.h"
#include "shell/libraries/persistent/persist_library_support.h"
#include "support/fake_main_system.h"
#include "support/notice_capture.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"

namespace {

using namespace persisttest;
using commonsystemdata::CCommonSystemData;

const char* const kCsdLibrary = R"(
library CommonSystemData
    function bool Load()
    function bool SetInt(string name, int value)
    function bool SetFloat(string name, float value)
    function bool SetString(string name, string value)
    function bool SetBool(string name, bool value)
    function bool GetInt(string name, ref int value)
    function bool GetFloat(string name, ref float value)
    function bool GetString(string name, ref string value)
    function bool GetBool(string name, ref bool value)
end
)";

class CommonSystemDataTest : public ::testing::Test {
protected:
    // The library's functions work on one global store, so it is created for each test and
    // destroyed after it; values set by one test would otherwise be seen by the next.
    CommonSystemDataTest() {
        commonsystemdata::RegisterCommonSystemDataLibrary();
        commonsystemdata::CreateCommonSystemData();
    }
    ~CommonSystemDataTest() override {
        commonsystemdata::DestroyCommonSystemData();
        hllbinder::RegisterDispatcher("CommonSystemData", nullptr);
    }
};

// The file's body as the store wrote it.
std::vector<uint8_t> SavedCsdBody(const testsupport::CTempDir& dir) {
    const std::string file = dir.ReadFile("SaveData/CommonSystemData.sav");
    std::vector<uint8_t> body;
    // An EXPECT, because an ASSERT cannot be used in a function that returns a value. After a
    // failure the caller still compares whatever body it gets.
    EXPECT_EQ(persistfile::UnpackZlibImage("CSD", std::vector<uint8_t>(file.begin(), file.end()), body),
              persistfile::EUnpackResult::Body);
    return body;
}

TEST_F(CommonSystemDataTest, ScriptSetsAndGetsTypedValuesAndEachNameKeepsItsType) {
    // The rows share one store and run in order. The first set of a name fixes its type: n becomes
    // an int with 5, the three sets of other types are refused without changing it, and only the
    // later int -7 replaces the value.
    const std::vector<SCall> calls = {
        {"CommonSystemData.Load", "", 1, "no file yet"},
        {"CommonSystemData.SetInt", S("n") + I(5), 1, ""},
        {"CommonSystemData.SetFloat", S("n") + F(1.5f), 0, "n is an int"},
        {"CommonSystemData.SetString", S("n") + S("x"), 0, "n is an int"},
        {"CommonSystemData.SetBool", S("n") + I(1), 0, "n is an int"},
        {"CommonSystemData.GetInt", S("n") + RefVar(0), 1, ""},
        {"CommonSystemData.GetString", S("n") + RefString(kStringSlot), 0, "wrong type"},
        {"CommonSystemData.GetFloat", S("n") + RefVar(kFloatSlot), 0, "wrong type"},
        {"CommonSystemData.SetFloat", S("f") + F(2.5f), 1, ""},
        {"CommonSystemData.GetFloat", S("f") + RefVar(kFloatSlot), 1, ""},
        {"CommonSystemData.SetString", S("s") + S("text"), 1, ""},
        {"CommonSystemData.GetString", S("s") + RefString(kStringSlot + 1), 1, ""},
        {"CommonSystemData.SetBool", S("b") + I(1), 1, ""},
        {"CommonSystemData.GetBool", S("b") + RefVar(kBoolSlot), 1, ""},
        {"CommonSystemData.GetInt", S("missing") + RefVar(1), 0, "no such name"},
        {"CommonSystemData.SetInt", S("n") + I(-7), 1, "same type again"},
        {"CommonSystemData.GetInt", S("n") + RefVar(2), 1, ""},
        {"CommonSystemData.GetBool", S("B") + RefVar(3), 0, "names compare byte for byte"},
    };
    vmtest::CVMFixture f;
    SScriptRun run;
    RunCalls(f, kCsdLibrary, calls, run);
    ASSERT_FALSE(HasFatalFailure());
    ExpectResults(calls, run);
    EXPECT_EQ(run.globals[0], 5);
    EXPECT_EQ(run.globals[1], 0);
    EXPECT_EQ(run.globals[2], -7);
    // The global holds the raw bits of the float, so they are reinterpreted and not converted: 2.5
    // is stored as the integer 1075838976.
    EXPECT_EQ(std::bit_cast<float>(run.globals[kFloatSlot]), 2.5f);
    EXPECT_EQ(run.globals[kBoolSlot], 1);
    // The target of the GetString on the int n: a get of the wrong type must not touch it.
    EXPECT_EQ(run.strings[0], "<unset>");
    EXPECT_EQ(run.strings[1], "text");
    // Exactly one entry, the one for the end of main, so none of the refused calls raised a
    // message of its own.
    EXPECT_EQ(run.dialogs, std::vector<std::string>{vmtest::kEndOfMain});

    // Written at the end of the game, read back by the next one.
    ASSERT_TRUE(commonsystemdata::SaveCommonSystemData());
    // Plays the next run of the game: it shares nothing with the global store except the file.
    CCommonSystemData next(CreateSaveData());
    ASSERT_TRUE(next.Load());
    int32_t n = 0;
    float f2 = 0;
    std::string s;
    bool b = false;
    EXPECT_TRUE(next.GetInt("n", n));
    EXPECT_TRUE(next.GetFloat("f", f2));
    EXPECT_TRUE(next.GetString("s", s));
    EXPECT_TRUE(next.GetBool("b", b));
    EXPECT_EQ(n, -7);
    EXPECT_EQ(f2, 2.5f);
    EXPECT_EQ(s, "text");
    EXPECT_TRUE(b);
    // The type comes back from the file together with the value, so b is still a bool and refuses
    // a text.
    EXPECT_FALSE(next.SetString("b", "x"));
}

TEST_F(CommonSystemDataTest, UnknownFunctionsGiveNoValue) {
    vant3vm::SVMValue result;
    commonsystemdata::CommonSystemDataDispatch(&result, commonsystemdata::kCsdFunctionCount, nullptr);
    EXPECT_EQ(result.type, -1);
}

TEST(CommonSystemDataFile, FormatOfValuesAndAnEmptyStoreWritesNothing) {
    CSaveFolderScope scope;
    {
        CCommonSystemData empty(CreateSaveData());
        ASSERT_TRUE(empty.Load());
        ASSERT_TRUE(empty.Save());
        EXPECT_FALSE(scope.dir.Exists("SaveData/CommonSystemData.sav"));
    }
    CCommonSystemData store(CreateSaveData());
    ASSERT_TRUE(store.SetBool("b", true));
    ASSERT_TRUE(store.SetFloat("f", 0.5f));
    ASSERT_TRUE(store.SetInt("i", -2));
    ASSERT_TRUE(store.SetString("s", "ab"));
    ASSERT_TRUE(store.Save());
    const std::string file = scope.dir.ReadFile("SaveData/CommonSystemData.sav");
    // The tag with its closing byte takes four bytes and the number 0 another four, which makes
    // the eight compared here.
    EXPECT_EQ(file.substr(0, 8), AsString(SBytes{}.Str("CSD").Int(0).bytes));
    // The body is the number of entries, then for each one its name, a type number and the value.
    // The types are 1 for int, 2 for float as raw bits, 3 for text and 4 for bool stored as an
    // int, so b with true becomes "b", 4, 1.
    EXPECT_EQ(SavedCsdBody(scope.dir), (SBytes{}
                                         .Int(4)
                                         .Str("b").Int(4).Int(1)
                                         .Str("f").Int(2).Int(std::bit_cast<int32_t>(0.5f))
                                         .Str("i").Int(1).Int(-2)
                                         .Str("s").Int(3).Str("ab")
                                         .bytes));
}

TEST(CommonSystemDataFile, LoadReplacesTypesAndReadsAnyNonZeroBoolAsTrue) {
    CSaveFolderScope scope;
    // The file has x as a float, while the store below holds it as an int, and it has a bool
    // stored as 7.
    const std::vector<uint8_t> body = SBytes{}.Int(2).Str("x").Int(2).Int(std::bit_cast<int32_t>(1.25f))
                                          .Str("flag").Int(4).Int(7).bytes;
    scope.dir.WriteFile("SaveData/CommonSystemData.sav", AsString(ZlibImage("CSD", body)));
    CCommonSystemData store(CreateSaveData());
    // Neither value may survive the load: x takes both type and value from the file, and gone is
    // not in the file at all.
    ASSERT_TRUE(store.SetInt("x", 3));
    ASSERT_TRUE(store.SetInt("gone", 1));
    ASSERT_TRUE(store.Load());
    float x = 0;
    int32_t i = 0;
    bool flag = false;
    EXPECT_TRUE(store.GetFloat("x", x));
    EXPECT_EQ(x, 1.25f);
    EXPECT_FALSE(store.GetInt("x", i));
    EXPECT_FALSE(store.GetInt("gone", i));
    EXPECT_TRUE(store.GetBool("flag", flag));
    EXPECT_TRUE(flag);
}

// Damaged files fail to load without taking the store's content with them,
// except for a broken entry inside a good body, which keeps the entries
// before it; the next save keeps the damaged file aside.
TEST(CommonSystemDataFile, DamagedFilesFailCleanlyAndAreKeptAsideByTheNextSave) {
    // A sound body with the single int a = 9, which the first cases wrap in a damaged header or
    // give a wrong size.
    const std::vector<uint8_t> good = SBytes{}.Int(1).Str("a").Int(1).Int(9).bytes;
    struct SCase {
        const char* what;
        std::vector<uint8_t> file;
        bool keepsStore;  // the value set before Load survives
    };
    // The first seven cases fail before a whole body is unpacked, so the store keeps what it had.
    // The last four unpack well and fail while the entries are read; by then the old content is
    // gone and only the entries before the break are there. The count of 1000000 with one entry
    // must end as a failed load when the data runs out, with a kept.
    const std::vector<SCase> cases = {
        {"wrong version", ZlibImage("CSD", good, 1), true},
        {"wrong tag", ZlibImage("PSR", good), true},
        {"short header", SBytes{}.Str("CSD").Int(0).Int(4).bytes, true},
        {"stored size past the end", ZlibImage("CSD", good, 0, {}, 4096), true},
        {"raw size above the cap", ZlibImage("CSD", good, 0, persistfile::kMaxRawSize + 1), true},
        {"raw size beyond any stream of that size", ZlibImage("CSD", good, 0, 200000), true},
        {"raw size larger than the stream gives", ZlibImage("CSD", good, 0, uint32_t(good.size() + 1)), true},
        {"body without a count", ZlibImage("CSD", SBytes{}.Raw("ab").bytes), false},
        {"unknown type", ZlibImage("CSD", SBytes{}.Int(2).Str("a").Int(1).Int(9).Str("bad").Int(7).Int(0).bytes),
         false},
        {"truncated value", ZlibImage("CSD", SBytes{}.Int(2).Str("a").Int(1).Int(9).Str("cut").Int(1).Raw("xy").bytes),
         false},
        {"count larger than the entries", ZlibImage("CSD", SBytes{}.Int(1000000).Str("a").Int(1).Int(9).bytes), false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CSaveFolderScope scope;
        scope.dir.WriteFile("SaveData/CommonSystemData.sav", AsString(c.file));
        CCommonSystemData store(CreateSaveData());
        ASSERT_TRUE(store.SetInt("mine", 1));
        EXPECT_FALSE(store.Load());
        int32_t value = 0;
        EXPECT_EQ(store.GetInt("mine", value), c.keepsStore);
        if (!c.keepsStore) {
            // Entries before the broken one stay; the broken name is gone
            // and can be set again.
            if (c.file != cases[7].file) {
                // Case 7 is the body too short to hold a count, so it has no entry to keep; the
                // other three all start with a = 9. Moving a row in the table means changing this
                // index.
                EXPECT_TRUE(store.GetInt("a", value));
            }
            // Setting a text works only if the name has no type yet, so this shows that the failed
            // entry left nothing behind, not even the int type that cut has in the file.
            EXPECT_TRUE(store.SetString("bad", "new"));
            EXPECT_TRUE(store.SetString("cut", "new"));
        }
        // Gives the save a value that is not in the damaged file, so that the next store can prove
        // it read the new one.
        ASSERT_TRUE(store.SetInt("after", 2));
        EXPECT_TRUE(store.Save());
        EXPECT_EQ(scope.dir.ReadFile("SaveData/CommonSystemData.sav.broken"), AsString(c.file));
        CCommonSystemData next(CreateSaveData());
        EXPECT_TRUE(next.Load());
        EXPECT_TRUE(next.GetInt("after", value));
        EXPECT_EQ(value, 2);
        // A second save replaces the new file only.
        EXPECT_TRUE(store.Save());
        // If the second save had put the current file aside as well, this name would now hold the
        // new file and the damaged one would be lost.
        EXPECT_EQ(scope.dir.ReadFile("SaveData/CommonSystemData.sav.broken"), AsString(c.file));
    }
}

// The player's file is written only by a store that read it (or found none)
// and had something set: a game that never loads, a start that fails before
// the script runs, and a load with nothing set after it leave it byte for
// byte. A game that sets without loading is told so in the log.
TEST(CommonSystemDataFile, OnlyALoadedStoreWithSomethingSetWritesThePlayersFile) {
    const std::string players = AsString(ZlibImage("CSD", SBytes{}.Int(1).Str("runs").Int(1).Int(3).bytes));
    struct SCase {
        const char* what;
        bool load;
        bool set;
        bool written;
        bool logged;
    };
    // The flags are load, set, written and logged. Writing needs both load and set; the log line
    // belongs to a set without a load.
    const SCase cases[] = {
        {"never loaded, nothing set", false, false, false, false},
        {"never loaded, a value set", false, true, false, true},
        {"loaded, nothing set", true, false, false, false},
        {"loaded, a value set", true, true, true, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CSaveFolderScope scope;
        testsupport::CFakeMainSystem system;
        testsupport::CFakeOutputLog log;
        system.Register(kIID_IOutputLog, static_cast<IOutputLog*>(&log));
        mainsystem::SetMainSystem(&system);
        // The sink and the main system are locals of this round, so the log is reset once they are
        // in place and again before they go, which keeps log lines from reaching the sink of
        // another round.
        ResetOutputLog();
        scope.dir.WriteFile("SaveData/CommonSystemData.sav", players);
        CCommonSystemData store(CreateSaveData());
        if (c.load) {
            ASSERT_TRUE(store.Load());
        }
        if (c.set) {
            ASSERT_TRUE(store.SetInt("new", 1));
        }
        // True in all four cases: leaving the file alone on purpose is not a failure.
        EXPECT_TRUE(store.Save());
        CCommonSystemData next(CreateSaveData());
        ASSERT_TRUE(next.Load());
        int32_t value = 0;
        // Must hold in every case. Where the file was rewritten, runs is still there because Load
        // had brought it into the store before the save.
        EXPECT_TRUE(next.GetInt("runs", value)) << "the player's value";
        EXPECT_EQ(next.GetInt("new", value), c.written);
        if (!c.written) {
            EXPECT_EQ(scope.dir.ReadFile("SaveData/CommonSystemData.sav"), players);
        }
        // Only a file that failed to load is put aside, and this one is sound whether or not the
        // store read it.
        EXPECT_FALSE(scope.dir.Exists("SaveData/CommonSystemData.sav.broken"));
        // Position 0 means the line has to begin with this text; what follows it is not compared.
        // A second line would also count as wrong.
        const bool logged = log.texts.size() == 1 &&
                            log.texts[0].find("CommonSystemData.sav: the game set values without loading the file") == 0;
        EXPECT_EQ(logged, c.logged) << ::testing::PrintToString(log.texts);
        ResetOutputLog();
        mainsystem::SetMainSystem(nullptr);
    }
    // Where there is no file, a store that was never loaded loses nothing by
    // writing what was set.
    CSaveFolderScope scope;
    // No Load here on purpose: the rule that keeps an unread file from being overwritten must not
    // stop the first file from being made.
    CCommonSystemData store(CreateSaveData());
    ASSERT_TRUE(store.SetInt("first", 1));
    EXPECT_TRUE(store.Save());
    CCommonSystemData next(CreateSaveData());
    ASSERT_TRUE(next.Load());
    int32_t value = 0;
    EXPECT_TRUE(next.GetInt("first", value));
}

TEST(CommonSystemDataFile, AnEmptyFileIsReportedAndAMissingOneIsNoError) {
    CSaveFolderScope scope;
    testsupport::CNoticeCapture notices;
    CCommonSystemData store(CreateSaveData());
    EXPECT_TRUE(store.Load());
    EXPECT_TRUE(notices.Notices().empty());
    // A file of no bytes does exist, so it counts as damaged and not as missing: Load fails and
    // the player gets one notice.
    scope.dir.WriteFile("SaveData/CommonSystemData.sav", "");
    EXPECT_FALSE(store.Load());
    ASSERT_EQ(notices.Notices().size(), 1u);
    // Looks only for the part that names the file, so the rest of the message may change.
    EXPECT_NE(notices.Notices()[0].find(testsupport::Cp("存档文件【 CommonSystemData.sav 】")), std::string::npos);
}

}  // namespace
