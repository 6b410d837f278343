// The script's "Int" and "Float" libraries: text forms of an int or float
// variable, which comes first and by reference.
#pragma once

namespace vant3vm {

struct SHLLArg;
struct SVMValue;

enum EIntFunction : unsigned {
    kIntFormatDecimal = 0,
    kIntFormatFullWidth = 1,
    kIntFormatHexUpper = 2,
    kIntFormatHexLower = 3,
    kIntFormatCharacter = 4,
    kIntFunctionCount = 5,
};

enum EFloatFunction : unsigned {
    kFloatFormatFixed = 0,
    kFloatFormatFullWidth = 1,
    kFloatFunctionCount = 2,
};

// The dispatchers (see hll_values.h for the convention). A null variable
// raises the null-object script error and gives the empty string; an
// unknown index gives the invalid value.
void IntDispatch(SVMValue* result, unsigned index, SHLLArg** args);
void FloatDispatch(SVMValue* result, unsigned index, SHLLArg** args);

// Serves "Int" and "Float" with the dispatchers from now on.
void RegisterIntFloatLibraries();

}  // namespace vant3vm
