// Native code calling into the script: the script functions the engine
// needs (the message display, the message speed factor and the colour of
// already-read text), found by their fixed signatures when the code file is
// loaded and called by their index, and script methods run by number.
//
// Arguments are packed as SVMValues in parameter order; the result comes
// back as an SHLLArg of the function's return type, invalid (-1) when the
// call failed after the machine reported why. Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "vm/hll_values.h"

namespace vant3vm {

class CStrellVM;

// Indexes of the required-function table, in the order the machine checks
// them after loading.
enum ERequiredFunction : int32_t {
    kRequiredMessage = 0,                   // void message(int, int, string)
    kRequiredGetMessageSpeedRate = 1,       // float message::detail::GetMessageSpeedRate()
    kRequiredGetReadMessageTextColor = 2,   // void ...GetReadMessageTextColor(ref int, ref int, ref int)
};

// The script's message function with the message's number, the number of
// messages in the code file and the text. The first form calls on the
// running machine, the second on the given one (the instruction that shows
// a message runs inside its own machine).
SHLLArg CallMessageFunction(int32_t message, int32_t messageCount, const std::string& text);
SHLLArg CallMessageFunction(CStrellVM& vm, int32_t message, int32_t messageCount, const std::string& text);

// The factor the message window multiplies its text speed by; read it with
// GetFloat, which gives 0.0 for a failed call.
SHLLArg CallGetMessageSpeedRate();

// Passes the three components by reference; afterwards each holds what the
// script left in it. False when the call failed; a machine that could not
// run the function leaves them unchanged.
bool CallGetReadMessageTextColor(int32_t& red, int32_t& green, int32_t& blue);

// Runs script method `function` on the object page (-1: as a plain
// function) on the running machine.
SHLLArg RunMethodOnGlobalVM(int32_t function, int32_t objectPage, std::span<const SVMValue> args);

}  // namespace vant3vm
