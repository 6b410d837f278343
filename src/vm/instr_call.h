// Seams of the call instructions.
//
// Functions 0 and 1 of library 0 are the resume save and the resume load:
// they need the machine's own registers, so CallHll carries them out itself
// instead of passing them to any library, whatever library 0 is. Each takes
// its arguments off the value stack and pushes its result itself. The
// resume module installs them; until it does, such a call is reported as not
// available and halts the script.
#pragma once

#include "vm/ain_file.h"
#include "vm/hll_values.h"

namespace vant3vm {

class CStrellVM;

using ResumeCall = void (*)(CStrellVM& vm);

// Null restores the report.
void SetResumeCalls(ResumeCall save, ResumeCall load);

// The arguments of one native-library call in progress. The machine keeps
// one frame per nesting level (a dispatcher can run script code that calls
// a library again) and reuses it: a call fills only the pointers of the
// arguments it declares and puts them back to null after.
struct SHLLCallFrame {
    SHLLArg args[kMaxHLLArguments];
    // Dispatchers read their arguments at fixed positions: a code file that
    // declares fewer than a function takes leaves the rest null (missing),
    // never pointing at an argument of an earlier call.
    SHLLArg* pointers[kMaxHLLArguments] = {};
    // The shapes the call pops its arguments by.
    SHLLArgShape shapes[kMaxHLLArguments];
};

}  // namespace vant3vm
