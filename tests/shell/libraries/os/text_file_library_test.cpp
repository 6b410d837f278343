/*
 * Tests the functions that let a script save, load and stream text files by id. One test drives
 * them from a script; the others call them directly to pin line ends, replacement of files,
 * failures and teardown. Writing turns a bare line feed into CR LF and remembers between pieces
 * whether the last one ended in a CR; reading by line drops carriage returns, while reading whole
 * gives the stored bytes up to a zero byte. The table of open files is shared by the whole
 * process, so the tests that open files do so between CreateTextFile and DestroyTextFile.
 */
#include "shell/libraries/os/text_file_library.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/libraries/persistent/persist_library_support.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "vm/library_binding.h"

namespace {

using namespace persisttest;
using namespace std::string_literals;

const char* const kTextFileLibrary = R"(
library TextFile
    function bool Close(int id)
    function bool SaveText(string path, string text)
    function int OpenForWrite(string path)
    function bool Write(int id, string text)
    function bool WriteLine(int id, string text)
    function bool LoadText(string path, ref string text)
    function int OpenForRead(string path)
    function bool ReadAll(int id, ref string text)
    function bool ReadLine(int id, ref string text)
    function bool IsEOF(int id)
end
)";

// Registers the library and creates its file table before the script runs, then takes both down,
// since the dispatcher registration would otherwise last into later tests.
class TextFileTest : public ::testing::Test {
protected:
    TextFileTest() {
        textfile::RegisterTextFileLibrary();
        textfile::CreateTextFile();
    }
    ~TextFileTest() override {
        textfile::DestroyTextFile();
        hllbinder::RegisterDispatcher("TextFile", nullptr);
    }
};

TEST_F(TextFileTest, EveryFunctionThroughTheLibrary) {
    // The rows run in order and build on each other. The writer of w.txt gets id 0 and the reader
    // of a.txt id 1; once 0 is closed, the next open gets 0 again although 1 is still in use. A
    // row holds the call, its arguments, the expected result and a note.
    const std::vector<SCall> calls = {
        {"TextFile.SaveText", S("a.txt") + S("a\nb"), 1, ""},
        {"TextFile.OpenForWrite", S("w.txt"), 0, "the first id"},
        {"TextFile.Write", I(0) + S("x\r"), 1, ""},
        {"TextFile.Write", I(0) + S("\ny"), 1, "the CR of the last piece counts"},
        {"TextFile.WriteLine", I(0) + S("z"), 1, ""},
        {"TextFile.Write", I(0) + S(""), 1, "an empty text writes nothing"},
        {"TextFile.OpenForRead", S("a.txt"), 1, "ids are shared"},
        {"TextFile.ReadLine", I(1) + RefString(kStringSlot), 1, ""},
        {"TextFile.IsEOF", I(1), 0, ""},
        {"TextFile.ReadAll", I(1) + RefString(kStringSlot + 1), 1, "from the start, as stored"},
        {"TextFile.IsEOF", I(1), 1, ""},
        {"TextFile.Write", I(1) + S("x"), 0, "a reader does not write"},
        {"TextFile.ReadLine", I(0) + RefString(kStringSlot), 0, "a writer does not read"},
        {"TextFile.Close", I(0), 1, ""},
        {"TextFile.Close", I(0), 0, "closed already"},
        {"TextFile.OpenForRead", S("w.txt"), 0, "the smallest free id again"},
        {"TextFile.OpenForRead", S("missing.txt"), -1, ""},
        {"TextFile.SaveText", S("..\\outside.txt") + S("x"), 0, "outside the game's folders"},
        {"TextFile.SaveText", S("/etc/outside.txt") + S("x"), 0, "outside the game's folders"},
        {"TextFile.OpenForWrite", S(""), -1, "no name"},
        {"TextFile.LoadText", S("missing.txt") + RefString(kStringSlot), 0, ""},
        {"TextFile.IsEOF", I(99), 0, "no such reader"},
        {"TextFile.Close", I(1), 1, ""},
        {"TextFile.Close", I(0), 1, ""},
    };
    vmtest::CVMFixture f;
    SScriptRun run;
    RunCalls(f, kTextFileLibrary, calls, run);
    ASSERT_FALSE(HasFatalFailure());
    ExpectResults(calls, run);
    // Two later calls aim at this same slot and fail, a ReadLine on the writer and a LoadText of a
    // missing file, so the value also shows that a failed read leaves its target alone.
    EXPECT_EQ(run.strings[0], "a");
    EXPECT_EQ(run.strings[1], "a\r\nb");
    EXPECT_EQ(f.dir.ReadFile("a.txt"), "a\r\nb");
    // The pieces are x CR, LF y, then the line z. The LF finds the CR of the piece before it and
    // gets no second one, and WriteLine ends z with CR LF.
    EXPECT_EQ(f.dir.ReadFile("w.txt"), "x\r\nyz\r\n");
    EXPECT_FALSE(f.dir.Exists("../outside.txt"));
}

TEST(TextFileText, LineFeedsBecomeCrLfOutsideTwoByteCharacters) {
    struct SCase {
        std::string text;
        bool crPendingBefore;
        std::string written;
        bool crPendingAfter;
    };
    // A lead byte takes the next byte with it, whatever that is. In 81 0A 0A the first 0A is the
    // second half of a character and stays, and the second is a line feed that gets its CR. 80 and
    // FF are no lead bytes, so a line feed after them is converted.
    const std::vector<SCase> cases = {
        {"a\nb", false, "a\r\nb", false},
        {"a\r\nb", false, "a\r\nb", false},
        {"\n", true, "\n", false},
        {"x\r", false, "x\r", true},
        {"\x81\n\n", false, "\x81\n\r\n", false},
        {"\xFE\x0A", false, "\xFE\x0A", false},
        {"\x80\n", false, "\x80\r\n", false},
        {"\xFF\n", false, "\xFF\r\n", false},
        {"\r\r\n", false, "\r\r\n", false},
        {"a\x81", true, "a\x81", false},
        {"", true, "", true},
    };
    for (const SCase& c : cases) {
        // Goes in as the state left by the piece before and comes out as the state for the next
        // one. It matters only for a line feed at the very start of a text, and an empty text must
        // hand it on unchanged.
        bool crPending = c.crPendingBefore;
        EXPECT_EQ(textfile::ToCrLfText(c.text, crPending), c.written) << vmtest::Literal(c.text);
        EXPECT_EQ(crPending, c.crPendingAfter) << vmtest::Literal(c.text);
    }
}

TEST(TextFileText, ReadingDropsCarriageReturnsAndStopsAtAZeroByte) {
    CSaveFolderScope scope;
    textfile::CreateTextFile();
    struct SCase {
        std::string file;
        std::vector<std::string> lines;
        std::string whole;
    };
    // The empty strings at the end of each list are reads past the last line, which still succeed
    // and give an empty text. In the third case the zero byte ends the text of its line, yet the
    // rest of that line is skipped: the lines are ab and x, and cd appears nowhere. The s suffix
    // is needed there, because a plain literal would end at the zero.
    const std::vector<SCase> cases = {
        {"a\r\nb", {"a", "b", "", ""}, "a\r\nb"},
        {"a\rb\n", {"ab", "", ""}, "a\rb\n"},
        {"ab\0cd\nx"s, {"ab", "x", ""}, "ab"},
        {"", {"", ""}, ""},
        {"\n\n", {"", "", ""}, "\n\n"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(vmtest::Literal(c.file));
        scope.dir.WriteFile("t.txt", c.file);
        // A marker that no file contains, so an empty result can be told from a target that was
        // never written.
        std::string whole = "<unset>";
        EXPECT_TRUE(textfile::LoadText("t.txt", whole));
        EXPECT_EQ(whole, c.whole);
        const int32_t id = textfile::OpenForRead("t.txt");
        // Each round closes its file, which frees the id, so the next round gets 0 again.
        ASSERT_EQ(id, 0);
        for (const std::string& expected : c.lines) {
            std::string line = "<unset>";
            EXPECT_TRUE(textfile::ReadLine(id, line));
            EXPECT_EQ(line, expected);
        }
        EXPECT_TRUE(textfile::IsEOF(id));
        EXPECT_TRUE(textfile::Close(id));
    }
    textfile::DestroyTextFile();
}

TEST(TextFileText, AFileBeingWrittenKeepsItsOldTextUntilClosedWhole) {
    CSaveFolderScope scope;
    textfile::CreateTextFile();
    scope.dir.WriteFile("w.txt", "old");
    const int32_t id = textfile::OpenForWrite("w.txt");
    ASSERT_EQ(id, 0);
    ASSERT_TRUE(textfile::Write(id, "new\n"));
    EXPECT_EQ(scope.dir.ReadFile("w.txt"), "old");
    // The same name cannot be opened by a second writer while the first is still open.
    EXPECT_EQ(textfile::OpenForWrite("w.txt"), -1);
    EXPECT_TRUE(textfile::Close(id));
    EXPECT_EQ(scope.dir.ReadFile("w.txt"), "new\r\n");
    EXPECT_EQ(scope.dir.Names(), (std::vector<std::string>{"SaveData", "w.txt"}));
    // A write that fails leaves the old file.
    const int32_t again = textfile::OpenForWrite("w.txt");
    ASSERT_EQ(again, 0);
    {
        // The limit ends with this block, so the Close below runs without it. That Close still
        // fails because the writer remembers the failed piece; if it did not, an incomplete text
        // would replace the old file.
        testsupport::CFileSizeLimit limit(4);
        EXPECT_FALSE(textfile::Write(again, "much longer than the limit"));
    }
    EXPECT_FALSE(textfile::Close(again));
    EXPECT_EQ(scope.dir.ReadFile("w.txt"), "new\r\n");
    EXPECT_EQ(scope.dir.Names(), (std::vector<std::string>{"SaveData", "w.txt"}));
    textfile::DestroyTextFile();
}

// A text that cannot be written (a full disk, a folder where the file or its
// folder would be) fails to the script and leaves the old file whole, with
// one line naming the file and the system's reason, however many pieces of
// it fail after the first.
TEST(TextFileText, AWriteThatFailsIsToldOnceInALineNamingTheFile) {
    // A limit of 0 means that no size limit is set. The checks also use it to tell the two kinds
    // of failure apart: with a limit the pieces themselves fail, without one only the close does.
    const struct {
        const char* name;
        bool pieces;  // written by OpenForWrite, Write and Close, else by SaveText
        unsigned long long limit;
        std::string reason;
    } cases[] = {
        {"w.txt", false, 4, "File too large"},
        {"w.txt", true, 4, "File too large"},
        {"folder.txt", false, 0, "Is a directory"},
        {"folder.txt", true, 0, "Is a directory"},
        {"missing/w.txt", false, 0, "No such file or directory"},
        {"missing/w.txt", true, 0, "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.pieces ? " in pieces" : " whole"));
        CSaveFolderScope scope;
        testsupport::CLogCapture log;
        textfile::CreateTextFile();
        scope.dir.WriteFile("w.txt", "old");
        scope.dir.MakeFolder("folder.txt");
        {
            // Held by pointer so that only the cases asking for a limit create one. It goes at the
            // end of this block, before the folder and the log are checked.
            std::unique_ptr<testsupport::CFileSizeLimit> limit;
            if (c.limit != 0) limit = std::make_unique<testsupport::CFileSizeLimit>(c.limit);
            if (c.pieces) {
                const int32_t id = textfile::OpenForWrite(c.name);
                // The open may already fail, for example when the folder is missing. There is then
                // nothing to write or close, and the log line checked below has to come from the
                // open.
                if (id >= 0) {
                    // A full disk fails the pieces; a folder in the way only the close.
                    EXPECT_EQ(textfile::Write(id, "much longer than the limit\n"), c.limit == 0);
                    EXPECT_EQ(textfile::WriteLine(id, "and more"), c.limit == 0);
                    EXPECT_FALSE(textfile::Close(id));
                }
            } else {
                EXPECT_FALSE(textfile::SaveText(c.name, "much longer than the limit\n"));
            }
        }
        EXPECT_EQ(scope.dir.ReadFile("w.txt"), "old");
        EXPECT_EQ(scope.dir.Names(), (std::vector<std::string>{"SaveData", "folder.txt", "w.txt"}));
        // Compares the whole log, so a repeated line fails the test. For w.txt in pieces, Write,
        // WriteLine and Close all return false, and still only one line may appear.
        EXPECT_EQ(log.All(), scope.dir.NativePath() + "/" + c.name + ": cannot be written: " + c.reason + "\n");
        textfile::DestroyTextFile();
    }
}

// A file the script reads that is no plain file (a folder, a pipe with no
// writer, a socket) fails at once, with a line naming it; a missing file
// fails with no line.
TEST(TextFileText, AFileThatIsNoPlainFileFailsToReadWithALine) {
    const struct {
        const char* kind;
        std::function<void(const std::string&)> make;  // given the native path
    } cases[] = {
        {"folder", [](const std::string& path) { std::filesystem::create_directory(path); }},
        {"pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"socket",
         [](const std::string& path) {
             // Binding creates the socket's entry in the file system, and closing the descriptor
             // does not remove it, so the path still names a socket when the test reads it.
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             // sun_path is a short array of fixed size, and the copy below takes the closing zero
             // too, so the path has to be strictly shorter than the array.
             ASSERT_LT(path.size(), sizeof address.sun_path);
             std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
             ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
             ::close(fd);
         }},
        {"missing", [](const std::string&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        CSaveFolderScope scope;
        testsupport::CLogCapture log;
        textfile::CreateTextFile();
        c.make(scope.dir.Native("odd.txt"));
        std::string text = "kept";
        EXPECT_FALSE(textfile::LoadText("odd.txt", text));
        EXPECT_EQ(text, "kept");
        // Opening a pipe for reading normally waits for a writer, so for the pipe case it matters
        // that this call returns at all.
        EXPECT_EQ(textfile::OpenForRead("odd.txt"), -1);
        const std::string line = scope.dir.NativePath() + "/odd.txt: cannot be read: not a plain file\n";
        // LoadText and OpenForRead each report the file once, hence the same line twice.
        EXPECT_EQ(log.All(), std::string(c.kind) == "missing" ? "" : line + line);
        textfile::DestroyTextFile();
    }
}

// Two writers of one file under two spellings of its name (letter case, a
// folder reached through a link) each write a temporary file of their own:
// closing one puts its whole text in place, closing the other then replaces
// it whole, and no temporary file is left.
TEST(TextFileText, TwoWritersOfOneFileUnderTwoSpellingsNeverMixTheirTexts) {
    const struct {
        const char* first;
        const char* second;
    } cases[] = {
        {"sub/w.txt", "SUB/W.TXT"},
        {"sub/w.txt", "alias/w.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        CSaveFolderScope scope;
        textfile::CreateTextFile();
        scope.dir.WriteFile("sub/w.txt", "old");
        // The target is relative and is resolved from the folder that holds the link, so alias
        // leads to the sub beside it.
        std::filesystem::create_directory_symlink("sub", scope.dir.Native("alias"));
        const int32_t first = textfile::OpenForWrite(c.first);
        const int32_t second = textfile::OpenForWrite(c.second);
        // Both opens must succeed, unlike a second open under the identical name, which gives -1.
        ASSERT_GE(first, 0);
        ASSERT_GE(second, 0);
        // The first text is longer than the second on purpose: if the second close wrote over the
        // file in place, the tail of the first text would remain.
        ASSERT_TRUE(textfile::Write(first, "the first writer's longer text\n"));
        ASSERT_TRUE(textfile::Write(second, "second\n"));
        EXPECT_TRUE(textfile::Close(first));
        EXPECT_EQ(scope.dir.ReadFile("sub/w.txt"), "the first writer's longer text\r\n");
        EXPECT_TRUE(textfile::Close(second));
        EXPECT_EQ(scope.dir.ReadFile("sub/w.txt"), "second\r\n");
        EXPECT_EQ(scope.dir.Names("sub"), (std::vector<std::string>{"w.txt"}));
        textfile::DestroyTextFile();
    }
}

TEST(TextFileText, TeardownClosesEveryFileAndFreesEveryId) {
    CSaveFolderScope scope;
    textfile::CreateTextFile();
    ASSERT_EQ(textfile::OpenForWrite("one.txt"), 0);
    ASSERT_TRUE(textfile::Write(0, "kept\n"));
    ASSERT_EQ(textfile::OpenForWrite("two.txt"), 1);
    // Creating again without destroying first also tears the old table down: the open writer is
    // closed, which puts one.txt in place, and id 0 no longer writes but is free for the next
    // open.
    textfile::CreateTextFile();
    EXPECT_EQ(scope.dir.ReadFile("one.txt"), "kept\r\n");
    EXPECT_FALSE(textfile::Write(0, "x"));
    EXPECT_EQ(textfile::OpenForRead("one.txt"), 0);
    textfile::DestroyTextFile();
    // Without a table even an existing file cannot be opened.
    EXPECT_EQ(textfile::OpenForRead("one.txt"), -1);
}

}  // namespace
