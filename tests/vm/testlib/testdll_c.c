/* The C half of the test module: functions written against the C form of
 * the published header, one per kind of argument and result the tests call. */
#include <stdio.h>
#include <string.h>

#include "tovar/dll_api.h"
#include "view_probe.h"

TOVAR_DLL_EXPORT int32_t AddInts(int32_t a, int32_t b) { return a + b; }

TOVAR_DLL_EXPORT float OneAndHalf(void) { return 1.5f; }

TOVAR_DLL_EXPORT float HalfOf(float value) { return value / 2.0f; }

TOVAR_DLL_EXPORT int32_t Negate(int32_t flag) { return flag ? 0 : 1; }

TOVAR_DLL_EXPORT int32_t MinusSeven(void) { return -7; }

/* Integer and float registers fill unevenly here. Writes through the three
 * slot pointers and renames the string; the result encodes the values seen. */
TOVAR_DLL_EXPORT int32_t Mixed(int32_t i, float f, int32_t b, tovar_IString* s, int32_t* ri, float* rf,
                               int32_t* rb) {
    const char* text = s != NULL ? s->vtbl->GetString(s) : "";
    const int32_t length = (int32_t)strlen(text);
    if (ri != NULL) *ri = i + length;
    if (rf != NULL) *rf = f * 2.0f;
    if (rb != NULL) *rb = *rb ? 0 : 1;
    if (s != NULL) s->vtbl->SetString(s, "seen");
    return i * 1000 + (int32_t)(f * 10.0f) + b * 100000;
}

/* Argument k (from 0) is weighted k + 1, so that any argument taken from the
 * wrong place changes the sum. */
TOVAR_DLL_EXPORT int32_t Weighted26(int32_t a0, float a1, int32_t a2, float a3, int32_t a4, float a5, int32_t a6,
                                    float a7, int32_t a8, float a9, int32_t a10, float a11, int32_t a12, float a13,
                                    int32_t a14, float a15, int32_t a16, float a17, int32_t a18, float a19,
                                    int32_t a20, float a21, int32_t a22, float a23, int32_t a24, float a25) {
    const float floats[13] = {a1, a3, a5, a7, a9, a11, a13, a15, a17, a19, a21, a23, a25};
    const int32_t ints[13] = {a0, a2, a4, a6, a8, a10, a12, a14, a16, a18, a20, a22, a24};
    int32_t sum = 0;
    for (int k = 0; k < 13; ++k) {
        sum += (2 * k + 1) * ints[k];
        sum += (2 * k + 2) * (int32_t)floats[k];
    }
    return sum;
}

TOVAR_DLL_EXPORT const char* Greet(tovar_IString* name) {
    static char buffer[64];
    snprintf(buffer, sizeof buffer, "hello, %s", name != NULL ? name->vtbl->GetString(name) : "nobody");
    return buffer;
}

TOVAR_DLL_EXPORT const char* EmptyText(void) { return ""; }

TOVAR_DLL_EXPORT const char* NullText(void) { return NULL; }

TOVAR_DLL_EXPORT int32_t IsNull(const void* pointer) { return pointer == NULL; }

static int32_t g_calls = 0;

TOVAR_DLL_EXPORT void CountCall(void) { ++g_calls; }

TOVAR_DLL_EXPORT int32_t GetCalls(void) { return g_calls; }

TOVAR_DLL_EXPORT void SetSlot(int32_t* slot, int32_t value) {
    if (slot != NULL) *slot = value;
}

/* Appends the value; the new element count, -1 when the array cannot grow. */
TOVAR_DLL_EXPORT int32_t AppendToArray(tovar_IVMArray* array, int32_t value) {
    if (array == NULL) return -1;
    const int32_t count = array->vtbl->GetCount(array);
    if (!array->vtbl->Resize(array, count + 1) || !array->vtbl->SetInt(array, count, value)) return -1;
    return array->vtbl->GetCount(array);
}

TOVAR_DLL_EXPORT int32_t SwapEnds(tovar_IVMArray* array) {
    if (array == NULL) return 0;
    return array->vtbl->SwapElements(array, 0, array->vtbl->GetCount(array) - 1);
}

/* The sum of the struct's int members. */
TOVAR_DLL_EXPORT int32_t SumIntMembers(tovar_IVMStruct* object) {
    if (object == NULL) return -1;
    int32_t sum = 0;
    for (int32_t i = 0; i < object->vtbl->GetCount(object); ++i) {
        const int32_t* member = object->vtbl->GetTypeCode(object, i) == 10 ? object->vtbl->GetIntPointer(object, i)
                                                                            : NULL;
        if (member != NULL) sum += *member;
    }
    return sum;
}

TOVAR_DLL_EXPORT int32_t SetMemberText(tovar_IVMStruct* object, int32_t i, tovar_IString* text) {
    if (object == NULL || text == NULL) return 0;
    return object->vtbl->SetString(object, i, text->vtbl->GetString(text));
}

/* Not a function: binding must not take it for one. */
TOVAR_DLL_EXPORT int32_t NotAFunction = 5;

/* Every view operation through the C form of the header (view_probe.h); the
 * transcript. */
TOVAR_DLL_EXPORT const char* ProbeViewsC(tovar_IString* text, tovar_IVMArray* ints, tovar_IVMArray* floats,
                                         tovar_IVMArray* texts, tovar_IVMArray* inners, tovar_IVMArray* nested,
                                         tovar_IVMArray* refs, tovar_IVMArray* optionals, tovar_IVMStruct* probe,
                                         tovar_IVMStruct* other) {
    static ViewProbeLog log;
    log.used = 0;
    log.text[0] = '\0';
    ViewProbeAll(&log, text, ints, floats, texts, inners, nested, refs, optionals, probe, other);
    return log.text;
}
