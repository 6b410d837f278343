/*
 * Turns an int or float variable into text by building a printf-style format string and handing
 * it, with the variable's value, to the value formatters. Both dispatchers take the same path:
 * check the result, the index and then the reference, assemble the format from the optional width
 * and precision, and store the string. They keep no state between calls, and scripts reach them
 * once RegisterIntFloatLibraries has put them in the binder's table.
 */
#include "vm/int_float_library.h"

#include <cstdint>
#include <string>

#include "foundation/messages.h"
#include "vm/hll_args.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"
#include "vm/system_library.h"
#include "vm/value_format.h"

namespace vant3vm {

namespace {

// "0" and the width only for a positive width: "%0d" would mean nothing else.
void AppendWidth(std::string& format, int32_t width) {
    if (width >= 1) format += "0" + std::to_string(width);
}

}  // namespace

void IntDispatch(SVMValue* result, unsigned index, SHLLArg** args) {
    if (result == nullptr) return;
    // Indexed directly by EIntFunction, so the letters must keep the enumerators' order.
    static const char kLetters[kIntFunctionCount] = {'d', 'D', 'X', 'x', 'c'};
    if (index >= kIntFunctionCount) {
        result->SetInvalid();
        return;
    }
    const SHLLArg* variable = Arg(args, 0);
    const int32_t* value = variable ? variable->GetIntRef() : nullptr;
    if (value == nullptr) {
        RaiseScriptError(messages::Text(messages::Id::IntCalledOnNull));
        result->SetString(std::string());
        return;
    }
    std::string format = "%";
    // The character form takes no width, so its second argument is not read. Upper-case hex with
    // width 4 gives "%04X".
    if (index != kIntFormatCharacter) AppendWidth(format, IntArg(args, 1));
    format += kLetters[index];
    result->SetString(FormatIntValue(format, *value));
}

void FloatDispatch(SVMValue* result, unsigned index, SHLLArg** args) {
    if (result == nullptr) return;
    if (index >= kFloatFunctionCount) {
        result->SetInvalid();
        return;
    }
    const SHLLArg* variable = Arg(args, 0);
    const float* value = variable ? variable->GetFloatRef() : nullptr;
    if (value == nullptr) {
        RaiseScriptError(messages::Text(messages::Id::FloatCalledOnNull));
        result->SetString(std::string());
        return;
    }
    const int32_t precision = IntArg(args, 1);
    std::string format = "%";
    AppendWidth(format, IntArg(args, 2));
    // Zero is a real precision and gives ".0"; a negative one leaves the part out. Precision 2
    // with width 8 gives "%08.2f".
    if (precision >= 0) format += "." + std::to_string(precision);
    format += index == kFloatFormatFixed ? 'f' : 'F';
    result->SetString(FormatFloatValue(format, *value));
}

void RegisterIntFloatLibraries() {
    (void)hllbinder::RegisterDispatcher("Int", &IntDispatch);
    (void)hllbinder::RegisterDispatcher("Float", &FloatDispatch);
}

}  // namespace vant3vm
