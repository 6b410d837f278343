/*
 * Drives the file and folder dialog functions from a script, with a scripted backend answering in
 * place of real dialogs. Run starts a script, fills its global variables, lets it finish and hands
 * back the stack with the two path variables. The tests then compare these with the queued answers
 * and with the requests the backend recorded. Both the backend and the window are fixture members
 * that the tests change before calling Run, and the backend's queue and request list carry on from
 * one Run to the next.
 */
#include "shell/libraries/os/file_dialog_library.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/main_system.h"
#include "platform/services/file_dialog.h"
#include "support/fake_main_system.h"
#include "support/vm_fixture.h"
#include "vm/heap/array_page.h"
#include "vm/heap/page_table.h"
#include "vm/heap/string_page.h"
#include "vm/library_binding.h"

namespace {

using platform::services::CScriptedFileDialogBackend;
using platform::services::FileDialogKind;
using Strings = std::vector<std::string>;

const char* const kFileDialogLibrary = R"(
global string file
global string folder
global array<string> descriptions
global array<string> patterns
global array<string> three
library system
    function bool ResumeSave(string tag, string name, ref int result)
    function void ResumeLoad(string tag, string name)
end
library FileDialog
    function bool OpenFileDialog(ref string file, string title, string folder, ref array<string> descriptions, ref array<string> patterns)
    function bool SaveFileDialog(ref string file, string title, string folder, ref array<string> descriptions, ref array<string> patterns)
    function bool FolderDialog(string displayName, string title, ref string folder)
end
)";

// The slots follow the order in which the script text declares its globals, so a global added
// before these would shift them.
constexpr int kDialogFileSlot = 0;
constexpr int kDialogFolderSlot = 1;
constexpr int kDialogDescriptionsSlot = 2;
constexpr int kDialogPatternsSlot = 3;
constexpr int kDialogThreeSlot = 4;

// Pushes the global page and the slot, and Ref 1 replaces that pair with the slot's value. For a
// string or array variable this value is its page number, which is what the dialog functions take
// for their ref parameters.
std::string DialogVariable(int slot) {
    return "    PushGlobalPage\n    Push " + std::to_string(slot) + "\n    Ref 1\n";
}
std::string DialogTextLine(const std::string& text) { return "    NewString " + vmtest::Literal(text) + "\n"; }

// A file dialog's call: the variable, a title, a folder and two arrays.
std::string DialogFileCall(const char* function, const std::string& folder,
                           int descriptions = kDialogDescriptionsSlot) {
    // Arguments are pushed in the order of the declaration: file, title, folder, descriptions,
    // patterns. The descriptions slot can be swapped so that a call gets three descriptions
    // against two patterns.
    return DialogVariable(kDialogFileSlot) + DialogTextLine("Pick") + DialogTextLine(folder) +
           DialogVariable(descriptions) + DialogVariable(kDialogPatternsSlot) + "    CallHll FileDialog." + function +
           ", 0\n";
}

std::string DialogFolderCall() {
    return DialogTextLine("shown nowhere") + DialogTextLine("Where") + DialogVariable(kDialogFolderSlot) +
           "    CallHll FileDialog.FolderDialog, 0\n";
}

class FileDialogLibrary : public ::testing::Test {
protected:
    FileDialogLibrary() {
        filedialog::RegisterFileDialogLibrary();
        platform::services::SetFileDialogBackend(&backend);
        // The window's own address serves as a handle that is not null and that the recorded owner
        // can be compared with. The dialogs are refused while it is null.
        window.hwnd = reinterpret_cast<platform::WindowHandle>(&window);
    }
    ~FileDialogLibrary() override {
        // The members are destroyed after this body, so the backend has to be withdrawn here while
        // the pointer to it is still good.
        platform::services::SetFileDialogBackend(nullptr);
        hllbinder::RegisterDispatcher("FileDialog", nullptr);
        mainsystem::SetMainSystem(nullptr);
    }

    struct SRun {
        std::vector<int32_t> results;
        std::string file;
        std::string folder;
    };

    // The order matters: Start has to load the script before its global page exists, the variables
    // must be filled before main runs, and the results must be read before the local fixture goes.
    // If Start fails fatally, an empty run comes back.
    SRun Run(const std::string& body, const std::string& file, const std::string& folder) {
        vmtest::CVMFixture f;
        f.Start(std::string(kFileDialogLibrary) + "function int main()\n" + body + "    Push 0\n    Return\nend\n");
        SRun run;
        if (::testing::Test::HasFatalFailure()) return run;
        // The library finds its owner window through the main system, so the fake has to be
        // registered before the script runs.
        f.system.Register(kIID_IMainWindow, &window);
        mainsystem::SetMainSystem(&f.system);
        vant3vm::CPageTable& table = f.Vm().GetPageTable();
        const int32_t globals = table.GetGlobalPageNumber();
        // Stores a new string page in a global and takes one more reference, so that the page can
        // still be read when main has ended. The page number returned is what Run reads and
        // releases later.
        auto setString = [&](int slot, const std::string& text) {
            const int32_t page = table.CreateStringPage(text);
            EXPECT_TRUE(table.SetVariable(globals, slot, page));
            table.AddRef(page);
            return page;
        };
        // Builds a string array page of the right length and puts it into a global. No extra
        // reference is taken, because the arrays are not looked at after the run.
        auto setArray = [&](int slot, const Strings& items) {
            const int32_t page = table.CreateArrayPage(vant3vm::CObjType(vant3vm::kTypeString));
            EXPECT_TRUE(table.GetArrayPage(page)->Alloc(static_cast<int32_t>(items.size())));
            for (size_t i = 0; i < items.size(); ++i)
                EXPECT_TRUE(table.GetArrayPage(page)->SetString(static_cast<int32_t>(i), items[i].c_str()));
            EXPECT_TRUE(table.SetVariable(globals, slot, page));
        };
        const int32_t filePage = setString(kDialogFileSlot, file);
        const int32_t folderPage = setString(kDialogFolderSlot, folder);
        setArray(kDialogDescriptionsSlot, {"Pictures", "All"});
        setArray(kDialogPatternsSlot, {"*.png;*.bmp", "*.*"});
        setArray(kDialogThreeSlot, {"a", "b", "c"});
        f.RunToHalt();
        // The end of main is the one message expected; a script error would add another text to
        // the list.
        EXPECT_EQ(f.dialogs.Texts(), Strings{vmtest::kEndOfMain});
        run.results = f.Stack();
        // Reading by the old page number works because a dialog writes its answer into the page
        // the variable already had. A library that stored a new page in the variable would leave
        // the old text here.
        run.file = table.GetStringPage(filePage)->Get();
        run.folder = table.GetStringPage(folderPage)->Get();
        table.Release(filePage);
        table.Release(folderPage);
        return run;
    }

    CScriptedFileDialogBackend backend;
    testsupport::CFakeMainWindow window;
};

TEST_F(FileDialogLibrary, DialogsAnswerIntoTheScriptsVariables) {
    backend.QueueChoice("/tmp/chosen/a.png");
    backend.QueueCancel();
    // There are three answers for four calls. If the refused third call took one, the folder
    // dialog would find the queue empty and not get this path.
    backend.QueueChoice("/tmp/place");
    const std::string body = DialogFileCall("OpenFileDialog", "\\tmp\\start\\") + DialogFileCall("SaveFileDialog", "") +
                             DialogFileCall("OpenFileDialog", "", kDialogThreeSlot) + DialogFolderCall();
    const SRun run = Run(body, "old.png", "\\tmp\\was");
    // Chosen, cancelled, refused (three descriptions for two patterns)
    // without a dialog, chosen.
    EXPECT_EQ(run.results, (std::vector<int32_t>{1, 0, 0, 1}));
    // A chosen path comes back with backslashes: "/tmp/chosen/a.png" is stored as
    // "\tmp\chosen\a.png". The cancelled save that follows leaves the variable as it was.
    EXPECT_EQ(run.file, "\\tmp\\chosen\\a.png");
    EXPECT_EQ(run.folder, "\\tmp\\place");
    const auto& requests = backend.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].kind, FileDialogKind::Open);
    EXPECT_EQ(requests[0].owner, window.hwnd);
    EXPECT_EQ(requests[0].title, "Pick");
    // On the way to the backend the separators are turned round and the closing one is dropped, so
    // "\tmp\start\" arrives as "/tmp/start".
    EXPECT_EQ(requests[0].initialFolder, "/tmp/start");
    EXPECT_EQ(requests[0].fileName, "old.png");
    ASSERT_EQ(requests[0].filters.size(), 2u);
    EXPECT_EQ(requests[0].filters[0].description, "Pictures");
    EXPECT_EQ(requests[0].filters[0].pattern, "*.png;*.bmp");
    EXPECT_EQ(requests[0].filters[1].pattern, "*.*");
    EXPECT_EQ(requests[1].kind, FileDialogKind::Save);
    EXPECT_TRUE(requests[1].overwritePrompt);
    EXPECT_EQ(requests[1].fileName, "/tmp/chosen/a.png") << "the variable after the first dialog";
    EXPECT_EQ(requests[2].kind, FileDialogKind::Folder);
    EXPECT_EQ(requests[2].title, "Where");
    EXPECT_EQ(requests[2].initialFolder, "/tmp/was");
}

TEST_F(FileDialogLibrary, NothingIsShownWithoutTheWindowOrForTextsTooLong) {
    // This answer stays in the queue throughout. A dialog shown by mistake would take it, return 1
    // and change the variable.
    backend.QueueChoice("/tmp/never");
    const std::string body = DialogFileCall("OpenFileDialog", "") + DialogFolderCall();
    window.hwnd = nullptr;
    SRun run = Run(body, "kept", "kept folder");
    EXPECT_EQ(run.results, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(run.file, "kept");
    EXPECT_EQ(run.folder, "kept folder");
    // The window is back, so the refusals below come from the lengths alone: 260 characters are
    // too many for a folder in either kind of dialog, and 512 for an initial file name.
    window.hwnd = reinterpret_cast<platform::WindowHandle>(&window);
    // A folder and an initial name the dialog's buffers cannot hold.
    run = Run(DialogFileCall("SaveFileDialog", std::string(260, 'f')), "name", "");
    EXPECT_EQ(run.results, (std::vector<int32_t>{0}));
    run = Run(DialogFileCall("OpenFileDialog", ""), std::string(512, 'n'), "");
    EXPECT_EQ(run.results, (std::vector<int32_t>{0}));
    run = Run(DialogFolderCall(), "", std::string(260, 'd'));
    EXPECT_EQ(run.results, (std::vector<int32_t>{0}));
    EXPECT_TRUE(backend.Requests().empty());
}

}  // namespace
