// The script's "String" library: measuring, searching, editing, converting,
// padding, trimming, splitting and matching the script's strings, which come
// first. Texts are 8-bit multibyte: a byte from 0x81 to 0xFE starts a
// two-byte character unless it is the last byte. Character counts and cuts
// follow that rule; searches compare bytes but start only on characters.
#pragma once

namespace vant3vm {

struct SHLLArg;
struct SVMValue;

enum EStringFunction : unsigned {
    kStringToInt = 0,
    kStringToFloat = 1,
    kStringLength = 2,
    kStringLengthByte = 3,
    kStringEmpty = 4,
    kStringPushBack = 5,
    kStringPopBack = 6,
    kStringErase = 7,
    kStringInsert = 8,
    kStringFind = 9,
    kStringFindLast = 10,
    kStringContains = 11,
    kStringStartsWith = 12,
    kStringEndsWith = 13,
    kStringRegexSearch = 14,
    kStringRegexSearchGroups = 15,
    kStringRegexSearchAll = 16,
    kStringRegexMatch = 17,
    kStringRegexMatchGroups = 18,
    kStringReplace = 19,
    kStringRegexReplace = 20,
    kStringSubstringFrom = 21,
    kStringSubstring = 22,
    kStringPadLeft = 23,
    kStringPadLeftWith = 24,
    kStringPadRight = 25,
    kStringPadRightWith = 26,
    kStringToLower = 27,
    kStringToUpper = 28,
    kStringTrim = 29,
    kStringTrimChars = 30,
    kStringTrimLeft = 31,
    kStringTrimLeftChars = 32,
    kStringTrimRight = 33,
    kStringTrimRightChars = 34,
    kStringSplit = 35,
    kStringFunctionCount = 36,
};

// The dispatcher (see hll_values.h for the convention). A missing string
// raises the null-object script error and gives the function's neutral
// result (0, 0.0, true for Empty, -1 for the searches, false, the empty
// text, an empty array, or no change); an unknown index gives the invalid
// value.
void StringDispatch(SVMValue* result, unsigned index, SHLLArg** args);

// Serves "String" with the dispatcher from now on.
void RegisterStringLibrary();

}  // namespace vant3vm
