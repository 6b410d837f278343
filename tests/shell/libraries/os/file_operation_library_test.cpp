/*
 * Checks file and folder functions through one long script that works in a temporary game folder,
 * with a second temporary folder as the outside world. Run turns a table of calls into script
 * code, executes it and reads the stack back into one short text per call, such as "1:5" or
 * "[b.txt]". Writing the script and decoding the stack both rely on FileResultOf, so they agree on
 * how many words a call leaves. The cases share the disk and run in table order, so later ones
 * depend on what earlier ones made or removed. At the end the test looks at both folders directly,
 * since a refused call must also leave no trace.
 */
#include "shell/libraries/os/file_operation_library.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "foundation/main_system.h"
#include "support/temp_dir.h"
#include "support/vm_fixture.h"
#include "vm/heap/array_page.h"
#include "vm/heap/page_table.h"
#include "vm/heap/string_page.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"

namespace {

using Strings = std::vector<std::string>;

const char* const kFileOperationLibrary = R"(
library system
    function bool ResumeSave(string tag, string name, ref int result)
    function void ResumeLoad(string tag, string name)
end
library FileOperation
    function bool ExistsFile(string path)
    function bool RemoveFile(string path)
    function bool DuplicateFile(string destination, string source)
    function bool DuplicateFolder(string destination, string source)
    function bool GetCreationTime(string path, ref int year, ref int month, ref int day, ref int weekday, ref int hour, ref int minute, ref int second)
    function bool GetAccessTime(string path, ref int year, ref int month, ref int day, ref int weekday, ref int hour, ref int minute, ref int second)
    function bool GetWriteTime(string path, ref int year, ref int month, ref int day, ref int weekday, ref int hour, ref int minute, ref int second)
    function bool GetFileLength(string path, ref int size)
    function bool ExistsFolder(string path)
    function bool MakeFolder(string path)
    function bool RemoveFolder(string path)
    function bool OpenFolder(string path)
    function array<string> GetFiles(string folder)
    function array<string> GetFilesRecursive(string folder)
    function array<string> GetFolders(string folder)
end
)";

// One call: the function, its path arguments, and what it gives: "1" or
// "0", a list "[a|b]", and for the functions with int variables the values
// they hold afterwards after a colon ("1:5"; times as "1:y" when the year is
// a plausible one).
struct SFileCase {
    // The name is used as it stands in the CallHll line and also decides, through FileResultOf,
    // how the result is read.
    const char* function;
    // Pushed in this order, so the functions with two paths take the destination first and the
    // source second.
    Strings paths;
    const char* expected;
};

enum class EFileResult { Bool, Length, Time, List };

// Derives the kind of result from the function's name. The order of the tests counts:
// GetFileLength and GetWriteTime also begin with "Get" and would be taken for lists if the prefix
// were tried first.
EFileResult FileResultOf(const std::string& function) {
    if (function == "GetFileLength") return EFileResult::Length;
    if (function.find("Time") != std::string::npos) return EFileResult::Time;
    // Searching backwards from position 0 can match at the very start only, so this is a test for
    // a prefix.
    if (function.rfind("Get", 0) == 0) return EFileResult::List;
    return EFileResult::Bool;
}

class FileOperationLibrary : public ::testing::Test {
protected:
    FileOperationLibrary() { fileoperation::RegisterFileOperationLibrary(); }
    ~FileOperationLibrary() override {
        hllbinder::RegisterDispatcher("FileOperation", nullptr);
        mainsystem::SetMainSystem(nullptr);
    }

    // Runs every case in one script, in order, on the fixture's game folder.
    Strings Run(vmtest::CVMFixture& f, const std::vector<SFileCase>& cases) {
        std::string body;
        for (const SFileCase& c : cases) {
            for (const std::string& path : c.paths) body += "    NewString " + vmtest::Literal(path) + "\n";
            const EFileResult kind = FileResultOf(c.function);
            // The number of int variables passed by reference: one for a size, and seven for a
            // time, from year to second.
            const int refs = kind == EFileResult::Length ? 1 : kind == EFileResult::Time ? 7 : 0;
            // An int variable is passed as its page and slot, without the Ref 1 that would replace
            // the pair by the value.
            for (int slot = 0; slot < refs; ++slot)
                body += "    PushGlobalPage\n    Push " + std::to_string(slot) + "\n";
            body += std::string("    CallHll FileOperation.") + c.function + ", 0\n";
            // A size or time call leaves two words, its bool and then the first variable, while
            // the other kinds leave one. Setting the variables to -1 afterwards lets the next
            // failing call show that it writes zero: after "1:5" for a.txt, the folder gives "0:0"
            // and not "0:-1".
            if (refs > 0) {
                // The variables after the call: the first (size or year).
                body += "    PushGlobalPage\n    Push 0\n    Ref 1\n";
                // The variables are reset for the next call.
                for (int slot = 0; slot < refs; ++slot)
                    body += "    PushGlobalPage\n    Push " + std::to_string(slot) +
                            "\n    Push -1\n    Assign 1\n    Pop\n";
            }
        }
        std::string globals;
        // These globals come first in the source, so v0 to v6 lie in slots 0 to 6, as the code
        // above assumes.
        for (int slot = 0; slot < 7; ++slot) globals += "global int v" + std::to_string(slot) + "\n";
        f.Start(globals + kFileOperationLibrary + "function int main()\n" + body + "    Push 0\n    Return\nend\n");
        if (::testing::Test::HasFatalFailure()) return {};
        mainsystem::SetMainSystem(&f.system);
        f.RunToHalt();
        EXPECT_EQ(f.dialogs.Texts(), Strings{vmtest::kEndOfMain});
        const std::vector<int32_t> stack = f.Stack();
        vant3vm::CPageTable& table = f.Vm().GetPageTable();
        Strings out;
        size_t word = 0;
        for (const SFileCase& c : cases) {
            // If the script ended early, the list stays short and the caller's comparison of sizes
            // reports it.
            if (word >= stack.size()) break;
            const int32_t value = stack[word++];
            switch (FileResultOf(c.function)) {
            case EFileResult::Bool: out.push_back(std::to_string(value)); break;
            // The words 1 and 5 become "1:5"; taking the second word here keeps the position right
            // for the next case.
            case EFileResult::Length: out.push_back(std::to_string(value) + ":" + std::to_string(stack[word++])); break;
            case EFileResult::Time: {
                const int32_t year = stack[word++];
                // Years from 2020 to 2199 are written as "y", so the expectation does not depend
                // on the day the test runs. Another year is printed as a number, which is how a
                // failed call shows as "0:0".
                out.push_back(std::to_string(value) + ":" + (year >= 2020 && year < 2200 ? "y" : std::to_string(year)));
                break;
            }
            case EFileResult::List: {
                // A list result is the number of an array page. If there is no such page the text
                // is "[]", the same as for an empty array.
                vant3vm::CArrayPage* array = table.GetArrayPage(value);
                std::string list = "[";
                for (int32_t i = 0; array && i < array->GetCount(); ++i)
                    list += (i ? "|" : "") + vmtest::Utf8(array->GetString(i)->GetString());
                out.push_back(list + "]");
                break;
            }
            }
        }
        return out;
    }
};

TEST_F(FileOperationLibrary, WorksInsideTheGameFoldersAndRefusesEverythingElse) {
    vmtest::CVMFixture f;
    testsupport::CTempDir outside;
    f.dir.WriteFile("a.txt", "hello");
    f.dir.WriteFile("sub/b.txt", "bb");
    f.dir.WriteFile("sub/deep/c.txt", "c");
    outside.WriteFile("x.txt", "outside");
    // "away" is a link inside the game folder that leads out of it, and "inner" is one that stays
    // within. The cases need both: paths through the first are refused, and the second may be
    // removed.
    ASSERT_EQ(symlink(outside.NativePath().c_str(), f.dir.Native("away").c_str()), 0);
    ASSERT_EQ(symlink(f.dir.Native("sub/deep").c_str(), f.dir.Native("inner").c_str()), 0);
    // Script paths are written with backslashes, so the outside file and the game folder are taken
    // in that form.
    const std::string x = outside.Internal("x.txt");
    const std::string game = f.dir.InternalPath();

    // The order is part of the test. copy.txt is made, overwritten and then removed, sub2 is
    // copied before it is removed, and "new" must exist before its folders are listed. The copy of
    // sub into itself must be refused, or the recursive listing of sub would hold more than two
    // files. That listing expects the files of a subfolder before the folder's own: "deep\c.txt",
    // then "b.txt".
    const std::vector<SFileCase> cases = {
        {"ExistsFile", {"a.txt"}, "1"},
        {"ExistsFile", {game + "\\sub\\b.txt"}, "1"},
        {"ExistsFile", {"sub"}, "0"},
        {"ExistsFile", {"missing.txt"}, "0"},
        {"ExistsFile", {x}, "0"},
        {"ExistsFile", {"away\\x.txt"}, "0"},
        {"ExistsFile", {"..\\" + outside.NativePath().substr(outside.NativePath().rfind('/') + 1) + "\\x.txt"}, "0"},
        {"ExistsFolder", {"sub"}, "1"},
        {"ExistsFolder", {"a.txt"}, "0"},
        {"ExistsFolder", {"\\"}, "0"},
        {"ExistsFolder", {""}, "0"},
        {"GetFileLength", {"a.txt"}, "1:5"},
        {"GetFileLength", {"sub"}, "0:0"},
        {"GetFileLength", {x}, "0:0"},
        {"GetWriteTime", {"a.txt"}, "1:y"},
        {"GetCreationTime", {x}, "0:0"},
        {"DuplicateFile", {"copy.txt", "a.txt"}, "1"},
        // An existing destination is overwritten.
        {"DuplicateFile", {"copy.txt", "sub\\b.txt"}, "1"},
        {"DuplicateFile", {"stolen.txt", x}, "0"},
        {"DuplicateFile", {outside.Internal("planted.txt"), "a.txt"}, "0"},
        {"DuplicateFolder", {"sub2", "sub"}, "1"},
        {"DuplicateFolder", {"sub\\inside", "sub"}, "0"},
        {"DuplicateFolder", {"mirror", outside.InternalPath()}, "0"},
        {"MakeFolder", {"new\\deeper\\"}, "1"},
        {"MakeFolder", {outside.Internal("made")}, "0"},
        {"RemoveFile", {"copy.txt"}, "1"},
        {"RemoveFile", {"sub"}, "0"},
        {"RemoveFile", {x}, "0"},
        {"RemoveFolder", {"sub2"}, "1"},
        // A link goes, never what it points to; one that leads out is not
        // touched at all.
        {"RemoveFolder", {"inner"}, "1"},
        {"RemoveFolder", {"away"}, "0"},
        {"RemoveFolder", {outside.InternalPath()}, "0"},
        {"RemoveFolder", {""}, "0"},
        {"RemoveFolder", {"."}, "0"},
        {"RemoveFolder", {"sub\\.."}, "0"},
        {"RemoveFolder", {"\\"}, "0"},
        {"RemoveFolder", {".."}, "0"},
        {"OpenFolder", {"a.txt"}, "0"},
        {"OpenFolder", {"missing"}, "0"},
        {"OpenFolder", {outside.InternalPath()}, "0"},
        {"GetFiles", {"sub"}, "[b.txt]"},
        {"GetFilesRecursive", {"sub"}, "[deep\\c.txt|b.txt]"},
        {"GetFolders", {"new"}, "[deeper]"},
        {"GetFiles", {outside.InternalPath()}, "[]"},
        {"GetFolders", {"\\"}, "[]"},
    };
    const Strings got = Run(f, cases);
    // The loop below indexes both lists together, so the sizes must match first.
    ASSERT_EQ(got.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        // Rebuilds the call with its paths for the failure message, because many cases share a
        // function name.
        std::string call = std::string(cases[i].function) + "(";
        for (const std::string& path : cases[i].paths) call += "'" + path + "' ";
        EXPECT_EQ(got[i], cases[i].expected) << call << ")";
    }
    EXPECT_EQ(f.dir.ReadFile("sub/deep/c.txt"), "c") << "removing the link kept its target";
    EXPECT_FALSE(f.dir.Exists("inner"));
    EXPECT_EQ(outside.ReadFile("x.txt"), "outside");
    // A return value of 0 alone would not show that nothing was written, so the outside folder is
    // searched for what the refused copy and the refused new folder would have left.
    EXPECT_FALSE(outside.Exists("planted.txt"));
    EXPECT_FALSE(outside.Exists("made"));
    EXPECT_TRUE(f.dir.Exists("new/deeper"));
    EXPECT_TRUE(f.dir.Exists("a.txt"));
    EXPECT_FALSE(f.dir.Exists("sub2"));
    EXPECT_FALSE(f.dir.Exists("copy.txt"));
    EXPECT_FALSE(f.dir.Exists("sub/inside"));
}

}  // namespace
