// Instructions whose group is not served yet. Each reports itself as not
// implemented under its own name and halts the script, so that a script
// using one stops at a clear message instead of running on with a wrong
// stack. A group's handlers move out of this file into the group's own file
// as it is written.
#include "vm/opcodes.h"
#include "vm/vm.h"

namespace vant3vm {

// ---- Strings

void CStrellVM::OpNewString() { RaiseNotImplemented(static_cast<int>(EOpcode::NewString)); }
void CStrellVM::OpStringPlus() { RaiseNotImplemented(static_cast<int>(EOpcode::StringPlus)); }
void CStrellVM::OpStringAssign() { RaiseNotImplemented(static_cast<int>(EOpcode::StringAssign)); }
void CStrellVM::OpStringNotEqual() { RaiseNotImplemented(static_cast<int>(EOpcode::StringNotEqual)); }
void CStrellVM::OpStringEqual() { RaiseNotImplemented(static_cast<int>(EOpcode::StringEqual)); }
void CStrellVM::OpCharRef() { RaiseNotImplemented(static_cast<int>(EOpcode::CharRef)); }
void CStrellVM::OpCharAssign() { RaiseNotImplemented(static_cast<int>(EOpcode::CharAssign)); }
void CStrellVM::OpStringLess() { RaiseNotImplemented(static_cast<int>(EOpcode::StringLess)); }
void CStrellVM::OpStringGreater() { RaiseNotImplemented(static_cast<int>(EOpcode::StringGreater)); }
void CStrellVM::OpStringLessEqual() { RaiseNotImplemented(static_cast<int>(EOpcode::StringLessEqual)); }
void CStrellVM::OpStringGreaterEqual() { RaiseNotImplemented(static_cast<int>(EOpcode::StringGreaterEqual)); }
void CStrellVM::OpStringModulus() { RaiseNotImplemented(static_cast<int>(EOpcode::StringModulus)); }
void CStrellVM::OpStringPlusAssign() { RaiseNotImplemented(static_cast<int>(EOpcode::StringPlusAssign)); }
void CStrellVM::OpToString() { RaiseNotImplemented(static_cast<int>(EOpcode::ToString)); }


// ---- Calls

void CStrellVM::OpCallFunc() { RaiseNotImplemented(static_cast<int>(EOpcode::CallFunc)); }
void CStrellVM::OpCallMethod() { RaiseNotImplemented(static_cast<int>(EOpcode::CallMethod)); }
void CStrellVM::OpMessage() { RaiseNotImplemented(static_cast<int>(EOpcode::Message)); }
void CStrellVM::OpCallHll() { RaiseNotImplemented(static_cast<int>(EOpcode::CallHll)); }



}  // namespace vant3vm
