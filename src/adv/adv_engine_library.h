// The script's "ADVEngine" library: 23 functions over the one engine object.
#pragma once

namespace vant3vm {
struct SHLLArg;
struct SVMValue;
}  // namespace vant3vm

namespace advengine {

// The values run from 0 without a gap, so the last one, kAdvFunctionCount, equals the number of
// functions: 0 to 22 name a function and 23 is the first index past them. A new function takes 23
// and moves the count to 24.
enum EADVEngineFunction : unsigned {
    kAdvGetFunctionNames = 0,
    kAdvLoadFunction = 1,
    kAdvLoadFunctionFromFile = 2,
    kAdvLoadText = 3,
    kAdvClear = 4,
    kAdvHasLowerCaseIf = 5,
    kAdvGetStatementCount = 6,
    kAdvGetStatementText = 7,
    kAdvOpenStatementInEditor = 8,
    kAdvGetStatementKind = 9,
    kAdvGetMessageText = 10,
    kAdvReturnTrue = 11,
    kAdvGetCallName = 12,
    kAdvGetSignatureCode = 13,
    kAdvGetArgInt = 14,
    kAdvGetArgFloat = 15,
    kAdvGetArgBool = 16,
    kAdvGetArgString = 17,
    kAdvGetIfFunctionName = 18,
    kAdvGetIfArgument = 19,
    kAdvGetIfValue = 20,
    kAdvIsLowerCaseIf = 21,
    kAdvGetAttribute = 22,
    kAdvFunctionCount = 23,
};

void ADVEngineDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args);
void RegisterADVEngineLibrary();

}  // namespace advengine
