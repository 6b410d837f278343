// Jumps, the two switches over the code file's switch tables, the assertion
// with its question to the user, and the markers the compiler leaves where
// execution must never arrive.
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/usernotice.h"
#include "platform/window/dialog.h"
#include "vm/vm.h"

namespace vant3vm {

namespace {

using messages::Id;
using messages::Text;

}  // namespace

// ---- jumps

void CStrellVM::OpJump() { JumpTo(ReadOperand(), "Jump"); }

void CStrellVM::OpIfZero() {
    const int32_t target = ReadOperand();
    int32_t value = 0;
    if (PopInt(value, "IfZero") && value == 0) JumpTo(target, "IfZero");
}

void CStrellVM::OpIfNotZero() {
    const int32_t target = ReadOperand();
    int32_t value = 0;
    if (PopInt(value, "IfNotZero") && value != 0) JumpTo(target, "IfNotZero");
}

// ---- switches

// A table of the other case kind is passed over without a word: the
// compiler never pairs them, and the value is consumed all the same.
void CStrellVM::OpSwitch() {
    static const char* const kName = "Switch";
    const int32_t number = ReadOperand();
    int32_t value = 0;
    if (!PopInt(value, kName)) return;
    if (number < 0 || static_cast<size_t>(number) >= m_ainFile.switchTables.size()) {
        RaiseInstructionError(kName, common::Format(Text(Id::VMSwitchTableInvalid), number));
        return;
    }
    const SSwitchTable& table = m_ainFile.switchTables[static_cast<size_t>(number)];
    if (table.caseKind != kSwitchIntCases) return;
    const auto found = table.intCases.find(value);
    const int32_t target = found != table.intCases.end() ? found->second : table.defaultAddress;
    if (target != -1) JumpTo(target, kName);
}

void CStrellVM::OpStringSwitch() {
    static const char* const kName = "StringSwitch";
    const int32_t number = ReadOperand();
    const std::string text = PopString(kName);
    if (number < 0 || static_cast<size_t>(number) >= m_ainFile.switchTables.size()) {
        RaiseInstructionError(kName, common::Format(Text(Id::VMSwitchTableInvalid), number));
        return;
    }
    int32_t target = -1;
    if (m_ainFile.switchTables[static_cast<size_t>(number)].FindString(text, target)) JumpTo(target, kName);
}

// ---- assertion

void CStrellVM::OpAssert() {
    static const char* const kName = "Assert";
    // Checked as a whole so that a short stack gives one message, not one
    // for each of the four values.
    if (m_intStack.GetCount() < 4) {
        RaiseInstructionError(kName, Text(Id::VMStackUnderflow));
        return;
    }
    int32_t line = 0;
    PopInt(line, kName);
    const std::string file = PopString(kName);
    const std::string expression = PopString(kName);
    int32_t condition = 0;
    PopInt(condition, kName);
    if (condition != 0) return;
    // A string page that could not be read has halted the machine already;
    // asking whether to go on would offer what can no longer be done.
    if (m_halted) return;

    std::string question = common::Format(Text(Id::VMAssertLocation), file, line);
    if (IsDebugMode()) question += expression + "\n\n";
    question += Text(Id::VMAssertContinue);
    if (usernotice::ErrorOkCancel(question) != platform::IDOK) Halt();
}

// ---- markers

void CStrellVM::OpFunctionEntry() {
    const SFunction* function = m_ainFile.GetFunction(ReadOperand());
    RaiseError(function ? common::Format(Text(Id::VMFunctionEntryReachedName), function->signature)
                        : Text(Id::VMFunctionEntryReached));
}

void CStrellVM::OpFunctionEnd() {
    const SFunction* function = m_ainFile.GetFunction(ReadOperand());
    RaiseError(function ? common::Format(Text(Id::VMFunctionEndReachedName), function->signature)
                        : Text(Id::VMFunctionEndReached));
}

void CStrellVM::OpEndOfFile() { RaiseError(Text(Id::VMEndOfFile)); }

}  // namespace vant3vm
