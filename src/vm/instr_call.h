// Seams of the call instructions.
//
// Functions 0 and 1 of library 0 are the resume save and the resume load:
// they need the machine's own registers, so CallHll carries them out itself
// instead of passing them to any library, whatever library 0 is. Each takes
// its arguments off the value stack and pushes its result itself. The
// resume module installs them; until it does, such a call is reported as not
// available and halts the script.
#pragma once

namespace vant3vm {

class CStrellVM;

using ResumeCall = void (*)(CStrellVM& vm);

// Null restores the report.
void SetResumeCalls(ResumeCall save, ResumeCall load);

}  // namespace vant3vm
