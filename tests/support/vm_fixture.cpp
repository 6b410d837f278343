/*
 * Runs scripts on a machine surrounded by fakes: source text is assembled into a code file in a
 * temporary folder, Init starts the machine on the fake services, and RunToHalt executes it. The
 * code must be written before Init; Start does both in order. Dialogs are recorded rather than
 * shown, so a failed Start can print what the machine reported. The game and save folders, the
 * dialog back end, the running machine and the idle counter belong to the whole process, so a
 * fixture changes them for everything else in it.
 */
#include "support/vm_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "foundation/main_system.h"
#include "foundation/usernotice.h"
#include "platform/text/codepage.h"
#include "tools/ain/assembler.h"
#include "vm/heap/global_page.h"
#include "vm/library_binding.h"
#include "vm/vant3vm_library.h"

namespace vmtest {

namespace {

std::string WithoutCarriageReturns(std::string text) {
    // Texts thus compare with plain newlines: "a\r\nb" becomes "a\nb".
    std::erase(text, '\r');
    return text;
}

}  // namespace

int CVMFixture::idleWaits = 0;

int CRecordingDialogs::ShowMessageBox(const platform::SMessageBoxRequest& request) {
    shown.push_back({false, WithoutCarriageReturns(request.text), {}});
    // Answers with the first button the box's style offers, so no test waits for a user.
    return platform::MessageBoxButtons(request.style).front();
}

platform::VMErrorChoice CRecordingDialogs::ShowVMErrorDialog(const platform::SVMErrorDialogRequest& request) {
    shown.push_back({true, WithoutCarriageReturns(request.message), request.callStack});
    if (answers.empty()) return platform::VMErrorChoice::Stop;
    const platform::VMErrorChoice answer = answers.front();
    answers.pop_front();
    return answer;
}

std::vector<std::string> CRecordingDialogs::Texts() const {
    std::vector<std::string> texts;
    for (const SShown& s : shown) texts.push_back(s.text);
    return texts;
}

int CountFunctions(const std::string& source) {
    std::vector<uint8_t> file;
    aintools::SAssembleError error;
    EXPECT_TRUE(aintools::Assemble(source, file, error)) << error.ToString();
    vant3vm::CAinFile ain;
    EXPECT_TRUE(ain.LoadFromMemory(file.data(), file.size(), "count"));
    return static_cast<int>(ain.functions.size());
}

std::string Program(const std::string& declarations, const std::string& body, const std::string& functions) {
    // The pieces are joined as they are, so declarations and a non-empty body must each end in a
    // newline; otherwise "Push 0" would run on from the body's last line.
    return declarations + "function int main()\n" + body + " Push 0\n Return\nend\n" + functions;
}

int32_t GlobalSlot(CVMFixture& f, int32_t slot) {
    int32_t value = 0;
    // Reads page 0 by number, where CVMFixture::Global asks the table which page is the global
    // one.
    EXPECT_TRUE(f.Vm().GetPageTable().GetVariable(0, slot, value));
    return value;
}

void SetGlobal(CVMFixture& f, int32_t slot, int32_t value) {
    // A failed ASSERT leaves only this helper; the calling test goes on, marked as failed.
    ASSERT_TRUE(f.Vm().GetPageTable().SetVariable(0, slot, value));
}

const vant3vm::SFunction& Function(CVMFixture& f, const char* name) {
    const vant3vm::SFunction* function = f.Vm().GetAinFile().FindFunction(name);
    EXPECT_NE(function, nullptr) << name;
    return *function;
}

std::string Literal(const std::string& bytes) {
    std::string out = "\"";
    for (const char c : bytes) {
        // Where char is signed, byte 0xE3 would be negative and print as more than two digits. The
        // bytes 41 22 E3 come out as "A\x22\xE3", quotes included.
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && c != '"' && c != '\\') {
            out += c;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", b);
            out += escape;
        }
    }
    return out + "\"";
}

std::string Utf8(const std::string& codePage) { return platform::text::CodePageToUtf8Lossy(codePage); }

void ForgetMachineLibraries() {
    // A library the machine newly registers needs its name here too, or its dispatcher stays in
    // place for later tests.
    for (const char* name :
         {"Vant3VM", "system", "Int", "Float", "Math", "Delegate", "HashMap", "Array", "String", "QPKFactory"})
        hllbinder::RegisterDispatcher(name, nullptr);
}

CVMFixture::CVMFixture()
    : m_vm(new vant3vm::CStrellVM()),
      m_oldDialogs(&platform::GetDialogBackend()),
      m_oldGameFolder(mainsystem::GetGameFolder()),
      m_oldSaveFolder(mainsystem::GetSaveFolder()) {
    dir.MakeFolder("SaveData");
    mainsystem::SetGameFolder(dir.InternalPath());
    // Internal adds no final backslash, so it is appended here; the game folder given to
    // mainsystem goes without one, the two in services.paths with one.
    mainsystem::SetSaveFolder(dir.Internal("SaveData") + "\\");
    services.paths.gameFolder = dir.InternalPath() + "\\";
    services.paths.userDataFolder = dir.InternalPath() + "\\";
    services.ini.codeName = dir.Internal("code.ain");
    usernotice::SetLogMode(false);
    usernotice::SetInWindowMode(false);
    platform::SetDialogBackend(&dialogs);
    // The counter is static because the idle callback captures nothing, so a count from an earlier
    // fixture must be cleared. The callback returns at once, and tests do not really wait.
    idleWaits = 0;
    m_vm->SetIdleWait([](int) { ++idleWaits; });
    // Native code reaches the machine as the process's running one.
    vant3vm::SetRunningVM(m_vm.Get());
}

CVMFixture::~CVMFixture() {
    // Cleared only if it is still this machine, so one set since then stays.
    if (vant3vm::GetRunningVM() == m_vm.Get()) vant3vm::SetRunningVM(nullptr);
    // The machine is let go while the fake dialogs and folders are still in place, so whatever it
    // does on its way out meets those and not the restored ones.
    m_vm.Reset();
    platform::SetDialogBackend(m_oldDialogs);
    mainsystem::SetGameFolder(m_oldGameFolder);
    mainsystem::SetSaveFolder(m_oldSaveFolder);
}

void CVMFixture::WriteCode(const std::string& source) {
    std::vector<uint8_t> file;
    aintools::SAssembleError error;
    aintools::SAssembleOptions options;
    options.codePage = 936;
    ASSERT_TRUE(aintools::Assemble(source, file, error, options)) << error.ToString();
    dir.WriteFile("code.ain", std::string(file.begin(), file.end()));
}

bool CVMFixture::Init(const std::vector<GUID>& missing) {
    services.RegisterWith(system, missing);
    return m_vm->Init(&system, &services.initModules);
}

void CVMFixture::Start(const std::string& source) {
    WriteCode(source);
    ASSERT_TRUE(Init()) << ::testing::PrintToString(dialogs.Texts());
}

void CVMFixture::RunToHalt() {
    services.winMsg.trueAnswers = 0;
    m_vm->Run();
}

std::vector<int32_t> CVMFixture::Stack() {
    // A copy, which stays as it is when the machine runs on.
    memory::CFastIntVector& stack = m_vm->GetValueStack();
    return std::vector<int32_t>(stack.GetData(), stack.GetData() + stack.GetCount());
}

int32_t CVMFixture::Global(int32_t slot) {
    // A failed read marks the test as failed and returns this 0.
    int32_t value = 0;
    vant3vm::CPageTable& table = m_vm->GetPageTable();
    EXPECT_TRUE(table.GetVariable(table.GetGlobalPageNumber(), slot, value)) << "global slot " << slot;
    return value;
}

}  // namespace vmtest
