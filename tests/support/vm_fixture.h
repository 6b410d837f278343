// A script machine on fake services for the interpreter's tests: a fresh
// game folder with a save folder, code assembled from a source text, and a
// dialog back end that records every box and error dialog in the order they
// were shown (as UTF-8, without the dialog's carriage returns).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "foundation/main_system.h"
#include "platform/window/dialog.h"
#include "support/fake_main_system.h"
#include "support/temp_dir.h"
#include "vm/vm.h"

namespace vmtest {

class CRecordingDialogs final : public platform::IDialogBackend {
public:
    struct SShown {
        bool isErrorDialog = false;
        std::string text;
        std::vector<std::string> callStack;
    };

    int ShowMessageBox(const platform::SMessageBoxRequest& request) override;
    platform::VMErrorChoice ShowVMErrorDialog(const platform::SVMErrorDialogRequest& request) override;

    // Answers for the next error dialogs; Stop once they run out.
    std::deque<platform::VMErrorChoice> answers;
    std::vector<SShown> shown;

    // Every text shown, boxes and error dialogs alike.
    std::vector<std::string> Texts() const;
};

class CVMFixture {
public:
    CVMFixture();
    ~CVMFixture();
    CVMFixture(const CVMFixture&) = delete;
    CVMFixture& operator=(const CVMFixture&) = delete;

    // Assembles the source (UTF-8, code page 936 in the file) into the game
    // folder as the code file the ini names; fails the test on an assembler
    // error.
    void WriteCode(const std::string& source);
    // Init on the fake services with everything registered but `missing`.
    bool Init(const std::vector<GUID>& missing = {});
    // WriteCode and Init, expecting success.
    void Start(const std::string& source);

    // Runs until the machine halts (the end of main or an error), then lets
    // the window quit at the first pump.
    void RunToHalt();

    vant3vm::CStrellVM& Vm() { return *m_vm.Get(); }
    // The words on the value stack, bottom first.
    std::vector<int32_t> Stack();
    // A slot of the global page.
    int32_t Global(int32_t slot);

    testsupport::CTempDir dir;
    testsupport::CFakeVMServices services;
    testsupport::CFakeMainSystem system;
    CRecordingDialogs dialogs;
    static int idleWaits;

private:
    common::CInterfacePtr<vant3vm::CStrellVM> m_vm;
    platform::IDialogBackend* m_oldDialogs;
    std::string m_oldGameFolder;
    std::string m_oldSaveFolder;
};

// The number of functions of the assembled source, as a debug file made for
// it would report.
int CountFunctions(const std::string& source);

// The system library's functions in their order, through Sleep, for scripts
// that pump, wait or end the game.
inline constexpr const char* kSystemLibraryThroughSleep = R"(
library system
    function bool ResumeSave(string tag, string name, ref int result)
    function void ResumeLoad(string tag, string name)
    function void PumpUntilInput()
    function void PumpMessages()
    function void Exit(int code)
    function void Restart()
    function bool IsDebugMode()
    function bool ResumeWriteComment(string tag, string name, ref array<string> comments)
    function bool ResumeReadComment(string tag, string name, ref array<string> comments)
    function bool SerializeSave(string tag, string file, string groupName, ref int count)
    function bool SerializeLoad(string tag, string file, string groupName, ref int count)
    function bool SerializeWriteRecord(string tag, string file, string text)
    function bool SerializeReadRecord(string tag, string file, ref string text)
    function bool SerializeSaveStructArray(string file, ref array<int> items, bool useSaveStore)
    function bool SerializeLoadStructArray(string file, ref array<int> items, bool useSaveStore)
    function bool SerializeWriteStructRecord(string file, string text, bool useSaveStore)
    function bool SerializeReadStructRecord(string file, ref string text, bool useSaveStore)
    function bool FileExists(string name)
    function bool FileDelete(string name)
    function bool FileCopy(string destination, string source)
    function bool FileBackup(string folder, string name)
    function void Sleep(int milliseconds)
end
)";

// The text the machine shows when main returns.
inline constexpr const char* kEndOfMain = "main函数の処理が終わりました";

// A code file of the declarations, a main of the body followed by "Push 0"
// and "Return" (the end of main drops that last word), then the functions.
// main comes first, so that it is function 0 and the functions after it are
// numbered 1, 2, ... in the order written: a delegate entry never names
// function 0.
std::string Program(const std::string& declarations, const std::string& body, const std::string& functions = "");

// Slots of the global page: page 0 of a started machine, also after main ended.
int32_t GlobalSlot(CVMFixture& f, int32_t slot);
void SetGlobal(CVMFixture& f, int32_t slot, int32_t value);

// The function of the started machine's code file named so; fails the
// test without one.
const vant3vm::SFunction& Function(CVMFixture& f, const char* name);

// An assembler string literal of raw bytes.
std::string Literal(const std::string& bytes);

// The runtime's code-page text of a UTF-8 text, and back.
using testsupport::Cp;
std::string Utf8(const std::string& codePage);

// The debugger's trace, counting the instructions it is told of; while it
// is set every instruction goes the checked way.
class CCountingTrace final : public IVMTraceCallback {
public:
    bool OnTrace(int32_t) override {
        ++calls;
        return false;
    }
    int64_t calls = 0;
};

// Creating a machine registers its own libraries for the whole process; a
// test that creates one puts the table back, so that tests which expect
// unserved libraries do not depend on the order they run in.
void ForgetMachineLibraries();

}  // namespace vmtest
