/*
 * Checks registers, each a set of numbers and a set of strings under an id, through script calls
 * and through CPassRegister directly. SetFileName only names the file; the first call that needs
 * the sets loads them. Changes then go to disk when ten seconds have passed since the load or the
 * last write, when the register is given another file, or at teardown. The fixture's fake clock
 * decides which of these happens, and the tests compare the unpacked body on disk with one built
 * by PsrBody. Damaged files are expected beside the new one with ".broken" added to their name.
 */
#include "shell/libraries/persistent/pass_register_library.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "shell/libraries/persistent/persist_file.h"
#include "shell/libraries/persistent/persist_library_support.h"
#include "support/fake_main_system.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"

namespace {

using namespace persisttest;
using passregister::CPassRegister;

// The script side of the library, handed to RunCalls. Its bool results appear in the call table as
// 1 and 0.
const char* const kPassRegisterLibrary = R"(
library PassRegister
    function bool SetFileName(int id, string name)
    function bool AddNumber(int id, int number)
    function bool AddString(int id, string text)
    function bool RemoveNumber(int id, int number)
    function bool RemoveString(int id, string text)
    function bool Clear(int id)
    function bool HasNumber(int id, int number)
    function bool HasString(int id, string text)
end
)";

// Builds the body a register file holds once unpacked: the number count, the numbers, the string
// count, then the strings with their terminators. Nothing is sorted here, so a caller who compares
// with a written file has to list numbers in ascending order and strings in byte order.
std::vector<uint8_t> PsrBody(const std::vector<int32_t>& numbers, const std::vector<std::string>& strings) {
    SBytes body;
    body.Int(static_cast<int32_t>(numbers.size()));
    for (const int32_t n : numbers) body.Int(n);
    body.Int(static_cast<int32_t>(strings.size()));
    for (const std::string& s : strings) body.Str(s);
    return body.bytes;
}

// The register file's body as written, or "<none>".
std::string SavedPsrBody(const testsupport::CTempDir& dir, const std::string& name) {
    // Distinct from the file of an empty register, which exists and has a body of two zero counts.
    if (!dir.Exists("SaveData/" + name)) return "<none>";
    const std::string file = dir.ReadFile("SaveData/" + name);
    std::vector<uint8_t> body;
    // The body is compared rather than the file, so the tests do not depend on the exact bytes the
    // compressor makes. A file that does not unpack gives a text that equals no expected body, and
    // the comparison fails with a readable message.
    if (persistfile::UnpackZlibImage("PSR", std::vector<uint8_t>(file.begin(), file.end()), body) !=
        persistfile::EUnpackResult::Body)
        return "<damaged>";
    return AsString(body);
}

// A clock that stands still until a test sets it. The fixture registers its address, so a new
// value of now counts from the next call on the register. Times are in milliseconds: ten seconds
// are 10000.
class CFakeGameTimer final : public ITimer {
public:
    uint32_t GetTime() override { return now; }
    uint32_t now = 0;
};

// A main system offering the game timer, and a fresh register table.
class PassRegisterTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the save folder and the clock are there when
    // the table is created.
    PassRegisterTest() {
        m_system.Register(kIID_ITimer, &timer);
        mainsystem::SetMainSystem(&m_system);
        passregister::CreatePassRegister();
    }
    ~PassRegisterTest() override {
        // Teardown writes the loaded registers, so it comes while the main system is still set and
        // the folder, a member, still exists. Some tests have called it themselves by then, so a
        // second call has to do nothing.
        passregister::DestroyPassRegister();
        mainsystem::SetMainSystem(nullptr);
    }

    CSaveFolderScope scope;
    CFakeGameTimer timer;

private:
    testsupport::CFakeMainSystem m_system;
};

TEST(PassRegisterScript, EveryFunctionThroughTheLibrary) {
    passregister::RegisterPassRegisterLibrary();
    passregister::CreatePassRegister();
    // One VM run works through the whole table in order, so each row depends on those before it.
    // Register 1 ends with -3 and the strings "a", "ab" and "\xC8\xA1", as 5 and "b" are added and
    // removed again.
    const std::vector<SCall> calls = {
        {"PassRegister.HasNumber", I(1) + I(5), 0, "no file name yet"},
        {"PassRegister.SetFileName", I(1) + S("pass.psr"), 1, ""},
        {"PassRegister.SetFileName", I(2) + S("..\\escape.psr"), 0, "outside the save folder"},
        {"PassRegister.SetFileName", I(2) + S("/tmp/escape.psr"), 0, "outside the save folder"},
        {"PassRegister.AddNumber", I(1) + I(5), 1, ""},
        {"PassRegister.AddNumber", I(1) + I(-3), 1, ""},
        {"PassRegister.AddNumber", I(1) + I(5), 1, "already there"},
        {"PassRegister.AddString", I(1) + S("b"), 1, ""},
        {"PassRegister.AddString", I(1) + S("ab"), 1, ""},
        {"PassRegister.AddString", I(1) + S("a"), 1, ""},
        {"PassRegister.AddString", I(1) + S("\xC8\xA1"), 1, "bytes above 0x7F sort last"},
        {"PassRegister.HasNumber", I(1) + I(5), 1, ""},
        {"PassRegister.HasNumber", I(1) + I(4), 0, ""},
        {"PassRegister.HasString", I(1) + S("ab"), 1, ""},
        {"PassRegister.HasString", I(1) + S("A"), 0, ""},
        {"PassRegister.RemoveNumber", I(1) + I(5), 1, ""},
        {"PassRegister.RemoveNumber", I(1) + I(5), 1, "not there: nothing changes"},
        {"PassRegister.HasNumber", I(1) + I(5), 0, ""},
        {"PassRegister.RemoveString", I(1) + S("b"), 1, ""},
        {"PassRegister.AddNumber", I(3) + I(1), 0, "register 3 has no file name"},
        {"PassRegister.Clear", I(3), 0, "register 3 has no file name"},
        {"PassRegister.SetFileName", I(4) + S("sub.psr"), 1, ""},
        {"PassRegister.AddNumber", I(4) + I(8), 1, ""},
        {"PassRegister.Clear", I(4), 1, ""},
        {"PassRegister.HasNumber", I(4) + I(8), 0, ""},
    };
    vmtest::CVMFixture f;
    SScriptRun run;
    RunCalls(f, kPassRegisterLibrary, calls, run);
    ASSERT_FALSE(HasFatalFailure());
    ExpectResults(calls, run);
    const std::string noName = vmtest::Utf8(messages::Text(messages::Id::PassRegisterNoFileName));
    // Three calls ask for a register without a file name: the first HasNumber, and AddNumber and
    // Clear on register 3. Each shows one dialog. The two refused SetFileName calls show none and
    // only return 0.
    EXPECT_EQ(run.dialogs, (std::vector<std::string>{noName, noName, noName, vmtest::kEndOfMain}));
    // Without a game timer every change is written at once.
    EXPECT_EQ(SavedPsrBody(f.dir, "pass.psr"), AsString(PsrBody({-3}, {"a", "ab", "\xC8\xA1"})));
    // Clear leaves a file with two zero counts; it does not delete the file.
    EXPECT_EQ(SavedPsrBody(f.dir, "sub.psr"), AsString(PsrBody({}, {})));
    passregister::DestroyPassRegister();
    hllbinder::RegisterDispatcher("PassRegister", nullptr);
}

TEST(PassRegisterScript, UnknownFunctionsGiveNoValue) {
    vant3vm::SVMValue result;
    passregister::PassRegisterDispatch(&result, passregister::kPassFunctionCount, nullptr);
    EXPECT_EQ(result.type, -1);
}

TEST_F(PassRegisterTest, WritesAtTheFirstChangeTenSecondsAfterTheLastWriteAndAtTeardown) {
    timer.now = 1000;
    // Asking for an id not used before makes the register, so the tests pick any id they like.
    CPassRegister* reg = passregister::GetPassRegister(7);
    ASSERT_TRUE(reg->SetFileName("due.psr"));
    ASSERT_TRUE(reg->AddNumber(1));  // loads at 1000: not due before 11000
    timer.now = 10999;
    ASSERT_TRUE(reg->AddNumber(2));
    EXPECT_EQ(SavedPsrBody(scope.dir, "due.psr"), "<none>");
    timer.now = 11000;
    // The write check runs on every Add, not only on one that changes something. The clock is now
    // exactly 10000 past the load, so the limit itself already counts as due.
    ASSERT_TRUE(reg->AddNumber(2));  // no change, but dirty since creation
    EXPECT_EQ(SavedPsrBody(scope.dir, "due.psr"), AsString(PsrBody({1, 2}, {})));
    timer.now = 14000;
    // Only 3000 after the write at 11000, so 3 stays in memory and the file keeps 1 and 2.
    ASSERT_TRUE(reg->AddNumber(3));
    EXPECT_EQ(SavedPsrBody(scope.dir, "due.psr"), AsString(PsrBody({1, 2}, {})));
    timer.now = 30000;
    // 19000 after the last write, so the cleared sets are written at once. The 3 that was never
    // written is gone with them.
    ASSERT_TRUE(reg->Clear());
    EXPECT_EQ(SavedPsrBody(scope.dir, "due.psr"), AsString(PsrBody({}, {})));
    // Nothing changed: nothing written.
    scope.dir.WriteFile("SaveData/due.psr", AsString(ZlibImage("PSR", PsrBody({99}, {}))));
    // The 99 was put in the file behind the register's back, so a write would wipe it out and
    // show. At 20000 past the last write the time is due, and only the lack of a change can hold
    // the write back. RemoveNumber finds no 99, as the sets in memory are empty.
    timer.now = 50000;
    ASSERT_TRUE(reg->Clear());
    ASSERT_TRUE(reg->RemoveNumber(99));
    EXPECT_EQ(SavedPsrBody(scope.dir, "due.psr"), AsString(PsrBody({99}, {})));
    ASSERT_TRUE(reg->AddString("late"));
    // The register of an id that never loaded writes nothing at teardown;
    // a loaded one writes, changed or not.
    ASSERT_TRUE(passregister::GetPassRegister(8)->SetFileName("never.psr"));
    passregister::DestroyPassRegister();
    // The register's own sets replace the file, so the 99 is gone: a loaded register does not read
    // its file again before writing.
    EXPECT_EQ(SavedPsrBody(scope.dir, "due.psr"), AsString(PsrBody({}, {"late"})));
    EXPECT_FALSE(scope.dir.Exists("SaveData/never.psr"));
}

TEST_F(PassRegisterTest, ATimerAtZeroWritesTheFirstChangeAtOnce) {
    timer.now = 0;
    CPassRegister* reg = passregister::GetPassRegister(1);
    ASSERT_TRUE(reg->SetFileName("zero.psr"));
    ASSERT_TRUE(reg->AddNumber(4));
    EXPECT_EQ(SavedPsrBody(scope.dir, "zero.psr"), AsString(PsrBody({4}, {})));
    // The write at 0 left 0 as the last save time: the next change writes
    // too, and only then does the interval count.
    timer.now = 5000;
    // Only 5000 after the first write, which would be too early if the stored time were not 0.
    // This write stores 5000, so the change at 6000 has to wait.
    ASSERT_TRUE(reg->AddNumber(5));
    EXPECT_EQ(SavedPsrBody(scope.dir, "zero.psr"), AsString(PsrBody({4, 5}, {})));
    timer.now = 6000;
    ASSERT_TRUE(reg->AddNumber(6));
    EXPECT_EQ(SavedPsrBody(scope.dir, "zero.psr"), AsString(PsrBody({4, 5}, {})));
}

TEST_F(PassRegisterTest, LoadsNegativeNumbersFirstAndStringsInByteOrder) {
    scope.dir.WriteFile("SaveData/p.psr", AsString(ZlibImage("PSR", PsrBody({-8, 0, 3}, {"a", "b"}))));
    CPassRegister* reg = passregister::GetPassRegister(1);
    ASSERT_TRUE(reg->SetFileName("p.psr"));
    // The first question loads the file. Numbers is asked only after it, since it does not load by
    // itself.
    EXPECT_TRUE(reg->HasNumber(-8));
    EXPECT_TRUE(reg->HasString("b"));
    EXPECT_EQ(reg->Numbers(), (std::set<int32_t>{-8, 0, 3}));
    // An empty file and an image with no body load as empty registers.
    scope.dir.WriteFile("SaveData/empty.psr", "");
    scope.dir.WriteFile("SaveData/none.psr", AsString(SBytes{}.Str("PSR").Int(0).Int(0).Int(0).bytes));
    for (const char* name : {"empty.psr", "none.psr"}) {
        // The first letter serves as the id, which gives the two files separate registers.
        CPassRegister* other = passregister::GetPassRegister(name[0]);
        ASSERT_TRUE(other->SetFileName(name));
        EXPECT_FALSE(other->HasNumber(0)) << name;
        EXPECT_TRUE(other->AddNumber(1)) << name;
    }
}

// A damaged file is not written over: it is kept aside at the first write,
// and the register is used on with what could be read.
TEST_F(PassRegisterTest, DamagedFilesAreKeptAsideAndTheRegisterGoesOn) {
    struct SCase {
        const char* what;
        std::vector<uint8_t> file;
        std::set<std::string> stringsKept;
        std::set<int32_t> numbersKept = {};
    };
    // The arguments of ZlibImage after the body forge the version, the raw size and the stored
    // size. Numbers are kept all or none: a count of 3 with two numbers behind it keeps neither.
    // Strings are kept one by one, so "kept" survives the unfinished "cut". The count 0x40000001
    // times 4 is 0x100000004, which is just 4 in 32 bits and would pass a size check done in that
    // width.
    const std::vector<SCase> cases = {
        {"wrong version", ZlibImage("PSR", PsrBody({1}, {}), 1), {}},
        {"wrong tag", ZlibImage("CSD", PsrBody({1}, {})), {}},
        {"raw size above the cap", ZlibImage("PSR", PsrBody({1}, {}), 0, persistfile::kMaxRawSize + 1), {}},
        {"stored size past the end", ZlibImage("PSR", PsrBody({1}, {}), 0, {}, 1000), {}},
        {"three numbers in eight bytes", ZlibImage("PSR", SBytes{}.Int(3).Int(1).Int(2).bytes), {}},
        {"a count whose four-fold wraps", ZlibImage("PSR", SBytes{}.Int(0x40000001).Int(1).Int(0).bytes), {}},
        {"no string count", ZlibImage("PSR", SBytes{}.Int(1).Int(1).bytes), {}, {1}},
        {"string without terminator", ZlibImage("PSR", SBytes{}.Int(0).Int(2).Str("kept").Raw("cut").bytes), {"kept"}},
        {"body shorter than a count", ZlibImage("PSR", SBytes{}.Raw("ab").bytes), {}},
    };
    // The table lives through the whole test, so each case takes a new id. A register used before
    // would hold the sets of the previous case.
    int32_t id = 100;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        scope.dir.WriteFile("SaveData/bad.psr", AsString(c.file));
        (void)std::remove(scope.dir.Native("SaveData/bad.psr.broken").c_str());
        // With the clock at 0 the first change is written at once, so the copy kept aside can be
        // checked right after AddNumber.
        timer.now = 0;
        CPassRegister* reg = passregister::GetPassRegister(id++);
        ASSERT_TRUE(reg->SetFileName("bad.psr"));
        // Loads the file. The number 1 is asked for because each of the damaged bodies that has
        // numbers contains it.
        EXPECT_EQ(reg->HasNumber(1), c.numbersKept.count(1) != 0);
        EXPECT_EQ(reg->Strings(), c.stringsKept);
        EXPECT_TRUE(reg->AddNumber(42));
        EXPECT_EQ(scope.dir.ReadFile("SaveData/bad.psr.broken"), AsString(c.file));
        // The expected new file holds what could be read plus 42. Appending 42 keeps the ascending
        // order, since 1 is the only number ever kept.
        std::vector<int32_t> numbers(c.numbersKept.begin(), c.numbersKept.end());
        numbers.push_back(42);
        std::vector<std::string> strings(c.stringsKept.begin(), c.stringsKept.end());
        EXPECT_EQ(SavedPsrBody(scope.dir, "bad.psr"), AsString(PsrBody(numbers, strings)));
        // Later writes replace the new file only.
        timer.now = 20000;
        EXPECT_TRUE(reg->AddNumber(43));
        // Still the damaged original. Had the second write moved the file aside again, the copy
        // would now hold the good file with 42.
        EXPECT_EQ(scope.dir.ReadFile("SaveData/bad.psr.broken"), AsString(c.file));
    }
}

// A damaged file is kept aside also when the register writes it under
// another spelling of its name, which reaches the same file.
TEST_F(PassRegisterTest, ADamagedFileIsKeptAsideWhenWrittenUnderAnotherSpelling) {
    const std::string damaged = AsString(ZlibImage("PSR", PsrBody({1}, {}), 1));
    int32_t id = 200;
    // The new file is made under the name written, the damaged one gone.
    const struct {
        const char* spelling;
        const char* madeAs;
    } cases[] = {{"BAD.PSR", "BAD.PSR"}, {"./bad.psr", "bad.psr"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spelling);
        // Both leftovers of the previous case have to go. A BAD.PSR still lying there would match
        // the name "bad.psr" as well as the file written next.
        for (const char* old : {"SaveData/bad.psr.broken", "SaveData/BAD.PSR"})
            (void)std::remove(scope.dir.Native(old).c_str());
        scope.dir.WriteFile("SaveData/bad.psr", damaged);
        timer.now = 0;
        CPassRegister* reg = passregister::GetPassRegister(id++);
        ASSERT_TRUE(reg->SetFileName("bad.psr"));
        // Forces the load under the first spelling, so the damage is known before the name
        // changes.
        EXPECT_FALSE(reg->HasNumber(1));
        ASSERT_TRUE(reg->SetFileName(c.spelling));
        EXPECT_TRUE(reg->AddNumber(42));
        // The copy is named after the file as it lies on disk, not after the spelling in use when
        // it was moved.
        EXPECT_EQ(scope.dir.ReadFile("SaveData/bad.psr.broken"), damaged);
        EXPECT_EQ(SavedPsrBody(scope.dir, c.madeAs), AsString(PsrBody({42}, {})));
        // Once kept aside, later writes replace the new file only.
        timer.now = 20000;
        EXPECT_TRUE(reg->AddNumber(43));
        EXPECT_EQ(scope.dir.ReadFile("SaveData/bad.psr.broken"), damaged);
        // A second copy would mean that the new, undamaged file had been moved aside too.
        EXPECT_FALSE(scope.dir.Exists("SaveData/bad.psr.broken.2"));
    }
}

// A register named anew after it loaded holds another file's sets: its
// changes go to that file, and the new file is read, never written over
// with sets it did not hold. Another spelling of the same file is no new
// name.
TEST_F(PassRegisterTest, ARegisterNamedAnewReadsItsNewFileAndNeverWritesTheOldSetsOverIt) {
    scope.dir.WriteFile("SaveData/a.psr", AsString(ZlibImage("PSR", PsrBody({1}, {"a"}))));
    scope.dir.WriteFile("SaveData/b.psr", AsString(ZlibImage("PSR", PsrBody({2}, {"b"}))));
    timer.now = 1000;
    CPassRegister* reg = passregister::GetPassRegister(3);
    ASSERT_TRUE(reg->SetFileName("a.psr"));
    ASSERT_TRUE(reg->AddNumber(5));  // not due before 11000
    // Differs only in case, so it reaches the same file: the 5 not yet written stays in memory and
    // nothing goes to disk.
    ASSERT_TRUE(reg->SetFileName("A.PSR"));
    EXPECT_TRUE(reg->HasNumber(5));
    EXPECT_EQ(SavedPsrBody(scope.dir, "a.psr"), AsString(PsrBody({1}, {"a"})));
    ASSERT_TRUE(reg->SetFileName("b.psr"));
    // Taking another file writes the pending 5 to the old one first, although the clock still
    // stands at 1000 and no write is due.
    EXPECT_EQ(SavedPsrBody(scope.dir, "a.psr"), AsString(PsrBody({1, 5}, {"a"})));
    // The old sets are dropped at once, and the new file is not read until HasNumber below needs
    // it.
    EXPECT_EQ(reg->Numbers(), (std::set<int32_t>{}));
    EXPECT_TRUE(reg->HasNumber(2));
    EXPECT_FALSE(reg->HasNumber(1));
    EXPECT_EQ(reg->Strings(), (std::set<std::string>{"b"}));
    passregister::DestroyPassRegister();
    // Teardown writes a loaded register even if unchanged, so this shows that b.psr gets its own
    // sets back and nothing of a.psr.
    EXPECT_EQ(SavedPsrBody(scope.dir, "b.psr"), AsString(PsrBody({2}, {"b"})));
    EXPECT_EQ(SavedPsrBody(scope.dir, "a.psr"), AsString(PsrBody({1, 5}, {"a"})));
}

TEST_F(PassRegisterTest, WithoutTheGameTimerTheRegisterIsNotUsable) {
    testsupport::CFakeMainSystem bare;
    // Replaces the fixture's main system with one that offers no timer. SetFileName needs no time
    // and still succeeds, while AddNumber fails and leaves no file behind.
    mainsystem::SetMainSystem(&bare);
    CPassRegister* reg = passregister::GetPassRegister(1);
    ASSERT_TRUE(reg->SetFileName("t.psr"));
    EXPECT_FALSE(reg->AddNumber(1));
    EXPECT_FALSE(scope.dir.Exists("SaveData/t.psr"));
}

}  // namespace
