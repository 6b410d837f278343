// The C++ half of the test module: the same views through the C++ form of
// the published header.
#include <cstring>

#include "tovar/dll_api.h"
#include "view_probe.h"

TOVAR_DLL_EXPORT int32_t CppTextLength(IString* text) {
    return text != nullptr ? static_cast<int32_t>(std::strlen(text->GetString())) : -1;
}

TOVAR_DLL_EXPORT int32_t CppArraySum(vant3vm::IVMArray* array) {
    if (array == nullptr) return -1;
    int32_t sum = 0;
    for (int32_t i = 0; i < array->GetCount(); ++i) {
        const int32_t* element = array->GetIntPointer(i);
        if (element != nullptr) sum += *element;
    }
    return sum;
}

TOVAR_DLL_EXPORT const char* CppStructName(vant3vm::IVMStruct* object) {
    return object != nullptr ? object->GetName() : nullptr;
}

TOVAR_DLL_EXPORT void CppScaleFloatMember(vant3vm::IVMStruct* object, int32_t i, float factor) {
    float* member = object != nullptr ? object->GetFloatPointer(i) : nullptr;
    if (member != nullptr) object->SetFloat(i, *member * factor);
}

// A text element of a string array, reached through the array's element view.
TOVAR_DLL_EXPORT const char* CppElementText(vant3vm::IVMArray* array, int32_t i) {
    IString* element = array != nullptr ? array->GetString(i) : nullptr;
    return element != nullptr ? element->GetString() : nullptr;
}

// Every view operation through the C++ form of the header (view_probe.h); the
// transcript.
TOVAR_DLL_EXPORT const char* ProbeViewsCpp(IString* text, vant3vm::IVMArray* ints, vant3vm::IVMArray* floats,
                                           vant3vm::IVMArray* texts, vant3vm::IVMArray* inners,
                                           vant3vm::IVMArray* nested, vant3vm::IVMArray* refs,
                                           vant3vm::IVMArray* optionals, vant3vm::IVMStruct* probe,
                                           vant3vm::IVMStruct* other) {
    static ViewProbeLog log;
    log.used = 0;
    log.text[0] = '\0';
    ViewProbeAll(&log, text, ints, floats, texts, inners, nested, refs, optionals, probe, other);
    return log.text;
}
