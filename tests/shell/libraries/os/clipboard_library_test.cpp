/*
 * Runs small scripts against the clipboard functions and compares what a script reads in its code
 * page with the UTF-8 text the platform clipboard holds. The fixture creates the clipboard object
 * before a test; its destructor removes the object, the registered dispatchers and the clipboard
 * text, which would otherwise outlast the test. One test goes through the virtual machine, the
 * other calls the dispatcher directly once the object is gone.
 */
#include "shell/libraries/os/clipboard_library.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/dialog.h"
#include "support/vm_fixture.h"
#include "vm/heap/page_table.h"
#include "vm/heap/string_page.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"

namespace {

using Strings = std::vector<std::string>;

const char* const kClipboardLibrary = R"(
library system
    function bool ResumeSave(string tag, string name, ref int result)
    function void ResumeLoad(string tag, string name)
end
library Clipboard
    function void SetText(string text)
    function string GetText()
end
)";

class ClipboardLibrary : public ::testing::Test {
protected:
    ClipboardLibrary() { clipboard::CreateClipboard(); }
    ~ClipboardLibrary() override {
        clipboard::DestroyClipboard();
        for (const char* name : {"Clipboard", "FileOperation", "FileDialog", "InstallInfo"})
            hllbinder::RegisterDispatcher(name, nullptr);
        platform::SetClipboardText("");
    }
};

TEST_F(ClipboardLibrary, TextCrossesBetweenTheCodePageAndTheSystemsUTF8) {
    // What the system clipboard holds before the script runs (UTF-8), what
    // the script sets (code page; empty: nothing set), and what each side
    // reads afterwards.
    struct SCase {
        const char* what;
        std::string before;
        std::string set;
        std::string scriptReads;
        std::string systemHolds;
    };
    const std::vector<SCase> cases = {
        {"empty clipboard", "", "", "", ""},
        {"from the system", "中文 text", "", vmtest::Cp("中文 text"), "中文 text"},
        {"no code-page form", "smile 😀", "", "smile ?", "smile 😀"},
        {"from the script", "old", vmtest::Cp("汉字"), vmtest::Cp("汉字"), "汉字"},
        {"lines", "", "a\r\nb", "a\r\nb", "a\r\nb"},
    };
    for (const SCase& c : cases) {
        platform::SetClipboardText(c.before);
        std::string body;
        // With an empty set the script has no SetText call, so GetText meets what the system put
        // there. SetText is void and leaves nothing behind, so the stack ends with one word either
        // way.
        if (!c.set.empty()) body += "    NewString " + vmtest::Literal(c.set) + "\n    CallHll Clipboard.SetText, 0\n";
        body += "    CallHll Clipboard.GetText, 0\n";
        vmtest::CVMFixture f;
        f.Start(std::string(kClipboardLibrary) + "function int main()\n" + body + "    Push 0\n    Return\nend\n");
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        f.RunToHalt();
        const std::vector<int32_t> stack = f.Stack();
        ASSERT_EQ(stack.size(), 1u) << c.what;
        // The word on the stack is the number of a string page, which has to be looked up while
        // the fixture still lives.
        const vant3vm::CStringPage* text = f.Vm().GetPageTable().GetStringPage(stack[0]);
        ASSERT_NE(text, nullptr) << c.what;
        EXPECT_EQ(std::string(text->Get() ? text->Get() : ""), c.scriptReads) << c.what;
        EXPECT_EQ(platform::GetClipboardText(), c.systemHolds) << c.what;
    }
}

TEST_F(ClipboardLibrary, WithoutTheObjectNothingIsSetOrRead) {
    platform::SetClipboardText("kept");
    clipboard::DestroyClipboard();
    EXPECT_EQ(clipboard::GetClipboardText(), "");
    vant3vm::SVMValue result;
    // The null arguments show that the dispatcher must not read them when there is no object.
    clipboard::ClipboardDispatch(&result, clipboard::kClipboardSetText, nullptr);
    EXPECT_EQ(result.type, vant3vm::kTypeVoid);
    EXPECT_EQ(platform::GetClipboardText(), "kept");
    // The function count is one past the last valid index and so stands for an unknown function.
    clipboard::ClipboardDispatch(&result, clipboard::kClipboardFunctionCount, nullptr);
    EXPECT_EQ(result.type, vant3vm::kTypeInvalid);
}

}  // namespace
