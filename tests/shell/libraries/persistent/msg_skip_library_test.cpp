/*
 * Checks read marks for messages both through script calls run in a test VM and through CMsgSkip
 * objects used directly on a temporary save folder. Init takes the message count and a file name
 * prefix and loads the stored marks, the Set calls change them in memory, and Save writes them
 * back. The fixture's tests share the one store made by CreateMsgSkip, while the MsgSkipFile tests
 * build their own and often open a second store on the same folder to see what the first one
 * wrote. Input files are put together byte by byte, so a change of the file format has to be made
 * in those bytes too.
 */
#include "shell/libraries/persistent/msg_skip_library.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "exdata/main_ex_file.h"
#include "foundation/keyed_hash.h"
#include "shell/libraries/persistent/persist_library_support.h"
#include "support/notice_capture.h"
#include "tools/ex/ex_binary_writer.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"

namespace {

using namespace persisttest;
using msgskip::CMsgSkip;

// The script side of the library, handed to RunCalls. The names in each SCall and the order of its
// arguments have to agree with these declarations. The setters return nothing, which the call
// tables write as {}.
const char* const kMsgSkipLibrary = R"(
library MsgSkip
    function void SetRead(int message)
    function int IsRead(int message)
    function void SetReadByName(string name, int id, int mark)
    function int IsReadByName(string name, int id, int mark)
end
)";

// Creates the shared store but does not call Init, so that a test can see how the library behaves
// before it. The dispatcher and the store are global, so the destructor takes both away again and
// the next test starts without them.
class MsgSkipTest : public ::testing::Test {
protected:
    MsgSkipTest() {
        msgskip::RegisterMsgSkipLibrary();
        msgskip::CreateMsgSkip();
    }
    ~MsgSkipTest() override {
        msgskip::DestroyMsgSkip();
        hllbinder::RegisterDispatcher("MsgSkip", nullptr);
    }
};

TEST_F(MsgSkipTest, ScriptMarksMessagesAndNamesBeforeAndAfterInit) {
    std::vector<SCall> calls = {
        // Before Init nothing is kept and nothing answers.
        {"MsgSkip.SetRead", I(1), {}, ""},
        {"MsgSkip.IsRead", I(1), 0, "not initialised"},
        {"MsgSkip.SetReadByName", S("a") + I(1) + I(5), {}, ""},
        {"MsgSkip.IsReadByName", S("a") + I(1) + I(0), 0, "not initialised"},
    };
    vmtest::CVMFixture before;
    SScriptRun run;
    RunCalls(before, kMsgSkipLibrary, calls, run);
    // A fatal assertion inside RunCalls returns only from RunCalls, so the test has to stop itself
    // here before it compares results that may not exist.
    ASSERT_FALSE(HasFatalFailure());
    ExpectResults(calls, run);

    // Message 1 was marked before this call, and the table below expects it unread: marks set
    // before Init are dropped, not held back until the count is known. With a count of 20 the
    // valid messages are 0 to 19.
    ASSERT_TRUE(msgskip::InitMsgSkip(20));
    calls = {
        {"MsgSkip.SetRead", I(0), {}, ""},
        {"MsgSkip.SetRead", I(9), {}, ""},
        {"MsgSkip.SetRead", I(19), {}, ""},
        {"MsgSkip.SetRead", I(20), {}, "past the count: ignored"},
        {"MsgSkip.SetRead", I(-1), {}, "ignored"},
        {"MsgSkip.IsRead", I(0), 1, ""},
        {"MsgSkip.IsRead", I(1), 0, ""},
        {"MsgSkip.IsRead", I(9), 1, ""},
        {"MsgSkip.IsRead", I(19), 1, ""},
        {"MsgSkip.IsRead", I(20), 0, ""},
        {"MsgSkip.IsRead", I(-1), 0, ""},
        {"MsgSkip.SetReadByName", S("a") + I(1) + I(5), {}, ""},
        {"MsgSkip.SetReadByName", S("a") + I(1) + I(3), {}, "a lower mark keeps 5"},
        {"MsgSkip.IsReadByName", S("a") + I(1) + I(4), 1, ""},
        {"MsgSkip.IsReadByName", S("a") + I(1) + I(5), 1, ""},
        {"MsgSkip.IsReadByName", S("a") + I(1) + I(6), 0, ""},
        {"MsgSkip.IsReadByName", S("a") + I(2) + I(4), 0, "another key"},
        {"MsgSkip.SetReadByName", S("a") + I(2) + I(3), {}, "another key replaces the record"},
        {"MsgSkip.IsReadByName", S("a") + I(1) + I(0), 0, ""},
        {"MsgSkip.IsReadByName", S("a") + I(2) + I(3), 1, ""},
        {"MsgSkip.IsReadByName", S("b") + I(0) + I(-100), 0, "no record"},
    };
    // The second VM brings its own folder, and the save further down is read back from that one,
    // not from the folder of the first VM.
    vmtest::CVMFixture after;
    SScriptRun run2;
    RunCalls(after, kMsgSkipLibrary, calls, run2);
    ASSERT_FALSE(HasFatalFailure());
    ExpectResults(calls, run2);

    // The bits are stored most significant first: message 0 is 0x80 of byte
    // 0, message 9 is 0x40 of byte 1, message 19 is 0x10 of byte 2.
    ASSERT_TRUE(msgskip::SaveMsgSkip());
    const std::string file = after.dir.ReadFile("SaveData/MsgSkip.msk");
    const std::string expectedHead = AsString(SBytes{}.Str("MSK").Int(0).Str("").Int(20).Int(3).Byte(0x80).Byte(0x40)
                                                  .Byte(0x10).Int(1).Str("a").Int(2).Int(3).bytes);
    EXPECT_EQ(file, expectedHead);
}

TEST_F(MsgSkipTest, UnknownFunctionsGiveNoValue) {
    vant3vm::SVMValue result;
    // The function count is the first index past the last function, so it reaches the dispatcher's
    // branch for unknown functions. No arguments are passed, as that branch has none to read.
    msgskip::MsgSkipDispatch(&result, msgskip::kMsgSkipFunctionCount, nullptr);
    EXPECT_EQ(result.type, -1);
}

// A store of n messages that has read message 0, 9 and the last one.
std::vector<uint8_t> MskFile(int32_t count, const std::string& note = "note") {
    // Rounds up to whole bytes: 100 messages give 107 / 8 = 13 bytes, 16 give 2. The count has to
    // be at least 9, because the mark for message 9 is put in the second byte without a check.
    std::vector<uint8_t> bits((static_cast<size_t>(count) + 7) / 8, 0);
    bits[0] |= 0x80;
    bits[1] |= 0x40;
    // For 100 messages the last one is 99: byte 99 / 8 = 12, bit 0x80 >> 3 = 0x10. For 16 it is
    // 15, which joins message 9 in byte 1 and makes it 0x41.
    bits[static_cast<size_t>(count - 1) / 8] |= static_cast<uint8_t>(0x80 >> ((count - 1) % 8));
    // Two named records follow the bits, already in the order of their names as Save writes them.
    // Each takes 10 bytes: a one-letter name with its terminator, then two integers. The tests
    // that cut 6 bytes off the end rely on this.
    return SBytes{}.Str("MSK").Int(0).Str(note).Int(count).Int(static_cast<int32_t>(bits.size()))
        .Raw(AsString(bits)).Int(2).Str("x").Int(1).Int(4).Str("y").Int(7).Int(-1).bytes;
}

TEST_F(MsgSkipTest, TheFileNamePrefixComesFromTheMainEXFile) {
    vmtest::CVMFixture f;
    f.services.ini.codeName = "code.ain";
    f.services.RegisterWith(f.system);
    extools::CEXBinaryWriter ex;
    ex.Add(testsupport::Cp("Ｅ＿存档文件名＿接頭語"), extools::SEXValue::String("pre_"));
    f.dir.WriteFile("codeEX.ex", ex.Build());
    // The main EX file has to be loaded before InitMsgSkip, which takes the prefix from it and
    // reads the marks file under the prefixed name at once.
    ASSERT_TRUE(mainexfile::CreateMainEXFile());
    ASSERT_TRUE(mainexfile::LoadMainEXFile(&f.system));
    f.dir.WriteFile("SaveData/pre_MsgSkip.msk", AsString(MskFile(16)));
    // The file without the prefix marks other messages.
    f.dir.WriteFile("SaveData/MsgSkip.msk",
                    AsString(SBytes{}.Str("MSK").Int(0).Str("").Int(16).Int(2).Raw("\x01\x01").Int(0).bytes));
    ASSERT_TRUE(msgskip::InitMsgSkip(16));
    // Taken down before the checks: the store must hold the prefix itself by now, as
    // GetFullFileName is still expected to give the prefixed name.
    mainexfile::DestroyMainEXFile();
    CMsgSkip* store = msgskip::GetMsgSkip();
    EXPECT_EQ(store->IsRead(0), 1);
    EXPECT_EQ(store->IsRead(15), 1);
    // Messages 0 and 7 tell the two files apart. The prefixed file marks 0, 9 and 15, the other
    // one, with 0x01 in both bytes, marks 7 and 15, so message 15 alone would prove nothing.
    EXPECT_EQ(store->IsRead(7), 0);
    EXPECT_EQ(store->GetFullFileName(), "pre_MsgSkip.msk");
}

TEST(MsgSkipFile, RoundTripKeepsBitsRecordsAndTheStoredNote) {
    CSaveFolderScope scope;
    scope.dir.WriteFile("SaveData/pre_MsgSkip.msk", AsString(MskFile(100)));
    CMsgSkip store(CreateSaveData());
    ASSERT_TRUE(store.Init(100, "pre_"));
    EXPECT_EQ(store.IsRead(0), 1);
    EXPECT_EQ(store.IsRead(9), 1);
    EXPECT_EQ(store.IsRead(99), 1);
    EXPECT_EQ(store.IsRead(98), 0);
    EXPECT_EQ(store.IsReadByName("x", 1, 4), 1);
    EXPECT_EQ(store.IsReadByName("y", 7, -1), 1);
    // Marks set again that were set already: the file is written, the same.
    store.SetRead(0);
    ASSERT_TRUE(store.Save());
    // Records are written in the order of their names; one of each gives the same file.
    CMsgSkip again(CreateSaveData());
    ASSERT_TRUE(again.Init(100, "pre_"));
    again.SetReadByName("x", 1, 4);
    ASSERT_TRUE(again.Save());
    const std::string file = scope.dir.ReadFile("SaveData/pre_MsgSkip.msk");
    // The 34 bytes compared are the tag, the version, the note, the count, the byte size and the
    // 13 bytes of bits. The note is passed to neither Init nor Save, so it can only have come from
    // the file loaded before.
    EXPECT_EQ(file.substr(0, 4 + 4 + 5 + 4 + 4 + 13), AsString(MskFile(100)).substr(0, 4 + 4 + 5 + 4 + 4 + 13));
    EXPECT_EQ(file.size(), MskFile(100).size());
}

// The table of records follows the process's hash key; the file must not.
TEST(MsgSkipFile, TheSameRecordsMakeTheSameFileUnderAnyHashKey) {
    std::vector<std::string> files;
    for (const uint64_t k : {1u, 2u}) {
        // Has to live as long as the store, whose table is filled and walked under this key. With
        // 40 records, two keys are very likely to give different table orders, which an unsorted
        // Save would let through to the file.
        const common::CKeyedHashKeyForTests key(k, k * 7);
        CSaveFolderScope scope;
        CMsgSkip store(CreateSaveData());
        ASSERT_TRUE(store.Init(8, ""));
        for (int32_t i = 0; i < 40; ++i) store.SetReadByName("scene" + std::to_string(i), i, 1);
        ASSERT_TRUE(store.Save());
        files.push_back(scope.dir.ReadFile("SaveData/MsgSkip.msk"));
    }
    // Two missing or empty files would compare equal below and prove nothing.
    ASSERT_FALSE(files[0].empty());
    EXPECT_EQ(files[0], files[1]);
}

TEST(MsgSkipFile, MoreOrFewerMessagesThanStoredKeepTheBitsThatFit) {
    struct SCase {
        int32_t count;
        std::vector<int32_t> read;
        std::vector<int32_t> unread;
    };
    // The stored file has 13 bytes. A count of 90 needs only 12, so the byte with message 99 falls
    // away whole. A count of 97 still needs byte 12 for message 96, and that byte also carries the
    // bit of message 99, which no longer exists.
    const std::vector<SCase> cases = {
        {100, {0, 9, 99}, {1, 98}},
        {140, {0, 9, 99}, {100, 139}},
        // A game update dropped messages: the history of those left stays.
        {90, {0, 9}, {1, 89}},
        {97, {0, 9}, {96}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.count);
        CSaveFolderScope scope;
        scope.dir.WriteFile("SaveData/MsgSkip.msk", AsString(MskFile(100)));
        CMsgSkip store(CreateSaveData());
        ASSERT_TRUE(store.Init(c.count, ""));
        for (const int32_t m : c.read) EXPECT_EQ(store.IsRead(m), 1) << m;
        for (const int32_t m : c.unread) EXPECT_EQ(store.IsRead(m), 0) << m;
        EXPECT_EQ(store.IsReadByName("x", 1, 4), 1);
        // The next save writes the bits of the current count, nothing beyond.
        store.SetRead(0);
        ASSERT_TRUE(store.Save());
        CMsgSkip next(CreateSaveData());
        // Opened with a larger count than any case, so that leftover bits become visible. After
        // the case of 97, a byte 12 written back unmasked would show message 99 as read here.
        ASSERT_TRUE(next.Init(200, ""));
        for (int32_t m = c.count; m < 200; ++m) ASSERT_EQ(next.IsRead(m), 0) << m;
    }
}

// With a count of 0 the store works in memory only: the record "x" in the file is not seen, a new
// record can be set and asked for, and Save reports success without touching the file.
TEST(MsgSkipFile, NoMessagesMeansNoFileReadOrWritten) {
    CSaveFolderScope scope;
    scope.dir.WriteFile("SaveData/MsgSkip.msk", AsString(MskFile(100)));
    CMsgSkip store(CreateSaveData());
    ASSERT_TRUE(store.Init(0, ""));
    EXPECT_EQ(store.IsReadByName("x", 1, 4), 0);
    store.SetReadByName("z", 1, 1);
    EXPECT_EQ(store.IsReadByName("z", 1, 1), 1);
    EXPECT_TRUE(store.Save());
    EXPECT_EQ(scope.dir.ReadFile("SaveData/MsgSkip.msk"), AsString(MskFile(100)));
}

TEST(MsgSkipFile, DamagedFilesLoadWhatTheyCanAndAreKeptAsideByTheNextSave) {
    const std::vector<uint8_t> good = MskFile(16);
    std::vector<uint8_t> cutRecord = good;
    // Leaves 4 of the last record's 10 bytes: the name "y", its terminator and half of the first
    // integer. The bits and the record "x" before it stay whole.
    cutRecord.resize(cutRecord.size() - 6);
    struct SCase {
        const char* what;
        std::vector<uint8_t> file;
        bool bitsKept;
    };
    // What was read before the damage is kept, so bitsKept is true once the bits themselves could
    // be read. A byte size of 0 for 16 messages counts as damage, whereas 1 byte instead of 2 is
    // accepted and leaves messages 8 to 15 unread.
    const std::vector<SCase> cases = {
        {"wrong version", SBytes{}.Str("MSK").Int(1).Str("").Int(16).Int(2).Raw("\x80\x40").Int(0).bytes, false},
        {"wrong tag", SBytes{}.Str("MSX").Int(0).Str("").Int(16).Int(2).Raw("\x80\x40").Int(0).bytes, false},
        {"no bytes", SBytes{}.Str("MSK").Int(0).Str("").Int(16).Int(0).Int(0).bytes, false},
        {"more bytes than the file holds", SBytes{}.Str("MSK").Int(0).Str("").Int(16).Int(0x7FFFFFF0).Raw("\x80").bytes,
         false},
        {"no record count", SBytes{}.Str("MSK").Int(0).Str("").Int(16).Int(2).Raw("\x80\x40").bytes, true},
        {"record cut short", cutRecord, true},
        {"fewer bytes than the count needs", SBytes{}.Str("MSK").Int(0).Str("").Int(16).Int(1).Raw("\x80").Int(0).bytes,
         true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CSaveFolderScope scope;
        scope.dir.WriteFile("SaveData/MsgSkip.msk", AsString(c.file));
        CMsgSkip store(CreateSaveData());
        // Init succeeds for a damaged file too. The damage shows only in the marks that are
        // missing and in the copy kept aside later.
        ASSERT_TRUE(store.Init(16, ""));
        EXPECT_EQ(store.IsRead(0), c.bitsKept ? 1 : 0);
        store.SetRead(5);
        ASSERT_TRUE(store.Save());
        // The last case is the one file that counts as undamaged, so no copy is expected for it.
        // It is found by its place, so new damaged cases have to go before it.
        const bool failed = c.file != cases.back().file;
        if (failed) {
            EXPECT_EQ(scope.dir.ReadFile("SaveData/MsgSkip.msk.broken"), AsString(c.file));
        } else {
            EXPECT_FALSE(scope.dir.Exists("SaveData/MsgSkip.msk.broken"));
        }
        CMsgSkip next(CreateSaveData());
        ASSERT_TRUE(next.Init(16, ""));
        EXPECT_EQ(next.IsRead(5), 1);
        EXPECT_EQ(next.IsRead(0), c.bitsKept ? 1 : 0);
    }
}

// Marks only answered, never set, leave the player's file as it was: a good
// one and a damaged one alike (the damaged one goes aside only when marks are
// written in its place).
TEST(MsgSkipFile, NothingSetLeavesThePlayersFileAsItWas) {
    std::vector<uint8_t> damaged = MskFile(16);
    // The cut falls inside the record "y", so message 0 and the record "x" can be asked for in
    // both files alike.
    damaged.resize(damaged.size() - 6);
    for (const std::vector<uint8_t>& players : {MskFile(16), damaged}) {
        SCOPED_TRACE(players.size());
        CSaveFolderScope scope;
        scope.dir.WriteFile("SaveData/MsgSkip.msk", AsString(players));
        CMsgSkip store(CreateSaveData());
        ASSERT_TRUE(store.Init(16, ""));
        EXPECT_EQ(store.IsRead(0), 1);
        EXPECT_EQ(store.IsReadByName("x", 1, 4), 1);
        EXPECT_TRUE(store.Save());
        EXPECT_EQ(scope.dir.ReadFile("SaveData/MsgSkip.msk"), AsString(players));
        EXPECT_FALSE(scope.dir.Exists("SaveData/MsgSkip.msk.broken"));
    }
}

TEST(MsgSkipFile, AnEmptyFileIsReported) {
    CSaveFolderScope scope;
    // Has to exist before Init, which is where the notice is raised. The empty file still lets
    // Init succeed, with exactly one notice that names the file.
    testsupport::CNoticeCapture notices;
    scope.dir.WriteFile("SaveData/MsgSkip.msk", "");
    CMsgSkip store(CreateSaveData());
    EXPECT_TRUE(store.Init(8, ""));
    ASSERT_EQ(notices.Notices().size(), 1u);
    EXPECT_NE(notices.Notices()[0].find(testsupport::Cp("【 MsgSkip.msk 】")), std::string::npos);
}

}  // namespace
