#include "vm/native_calls.h"

#include <vector>

#include "vm/vant3vm_library.h"
#include "vm/vm.h"

namespace vant3vm {

namespace {

// Without a running machine nothing can report the failure: the result is
// simply invalid.
SHLLArg RunRequired(ERequiredFunction id, std::span<const SVMValue> args) {
    CStrellVM* vm = GetRunningVM();
    return vm ? vm->RunFunction(id, args) : SHLLArg();
}

}  // namespace

SHLLArg CallMessageFunction(int32_t message, int32_t messageCount, const std::string& text) {
    CStrellVM* vm = GetRunningVM();
    return vm ? CallMessageFunction(*vm, message, messageCount, text) : SHLLArg();
}

SHLLArg CallMessageFunction(CStrellVM& vm, int32_t message, int32_t messageCount, const std::string& text) {
    std::vector<SVMValue> args(3);
    args[0].SetInt(message);
    args[1].SetInt(messageCount);
    args[2].SetString(text);
    // The vector goes after the call: the text's page is released then.
    return vm.RunFunction(kRequiredMessage, args);
}

SHLLArg CallGetMessageSpeedRate() { return RunRequired(kRequiredGetMessageSpeedRate, {}); }

bool CallGetReadMessageTextColor(int32_t& red, int32_t& green, int32_t& blue) {
    SHLLArg result;
    {
        std::vector<SVMValue> args(3);
        args[0].SetIntRefOut(&red);
        args[1].SetIntRefOut(&green);
        args[2].SetIntRefOut(&blue);
        result = RunRequired(kRequiredGetReadMessageTextColor, args);
        // Releasing the values writes each array's slot back into its
        // variable.
    }
    return result.type.code != kTypeInvalid;
}

SHLLArg RunMethodOnGlobalVM(int32_t function, int32_t objectPage, std::span<const SVMValue> args) {
    CStrellVM* vm = GetRunningVM();
    return vm ? vm->RunMethod(function, objectPage, args) : SHLLArg();
}

}  // namespace vant3vm
