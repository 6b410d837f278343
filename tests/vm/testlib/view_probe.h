/* Calls every operation of the views a native-library module is handed and
 * writes what each one gives into a transcript, one "view.Operation=result"
 * line each.
 *
 * The same source is compiled three ways: as C against the C form of the
 * published header, as C++ against its C++ form (both in the test module),
 * and as C++ against the runtime's own view classes (in the tests). Modules
 * call the views by slot, so equal transcripts on equal data mean that the
 * published header lists the operations in the runtime's order; a slot out of
 * place calls another operation and shows as a different line.
 *
 * The includer declares the views first (IString, vant3vm::IVMArray and
 * vant3vm::IVMStruct in C++; tovar_IString, tovar_IVMArray and
 * tovar_IVMStruct in C). The data the probe expects is built by
 * tests/vm/dll_call_test.cpp. */
#ifndef TOVAR_VIEW_PROBE_H
#define TOVAR_VIEW_PROBE_H

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#ifdef __cplusplus
typedef IString ViewProbeString;
typedef vant3vm::IVMArray ViewProbeArray;
typedef vant3vm::IVMStruct ViewProbeStruct;
#define VIEW_PROBE_CALL(view, op, ...) ((view)->op(__VA_ARGS__))
#define VIEW_PROBE_CALL0(view, op) ((view)->op())
#else
typedef tovar_IString ViewProbeString;
typedef tovar_IVMArray ViewProbeArray;
typedef tovar_IVMStruct ViewProbeStruct;
#define VIEW_PROBE_CALL(view, op, ...) ((view)->vtbl->op((view), __VA_ARGS__))
#define VIEW_PROBE_CALL0(view, op) ((view)->vtbl->op(view))
#endif

typedef struct ViewProbeLog {
    char text[8192];
    size_t used;
} ViewProbeLog;

#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
static void ViewProbeLine(ViewProbeLog* log, const char* format, ...) {
    if (log->used + 1 >= sizeof log->text) return;
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(log->text + log->used, sizeof log->text - log->used, format, args);
    va_end(args);
    if (n > 0) log->used += (size_t)n < sizeof log->text - log->used ? (size_t)n : sizeof log->text - log->used - 1;
}

static const char* ViewProbeText(const char* text) { return text != NULL ? text : "(null)"; }

static const char* ViewProbeStringText(ViewProbeString* s) {
    return s != NULL ? ViewProbeText(VIEW_PROBE_CALL0(s, GetString)) : "(no view)";
}

static void ViewProbeInt(ViewProbeLog* log, const char* what, const int32_t* p) {
    if (p != NULL) {
        ViewProbeLine(log, "%s=%d\n", what, (int)*p);
    } else {
        ViewProbeLine(log, "%s=(null)\n", what);
    }
}

static void ViewProbeFloat(ViewProbeLog* log, const char* what, const float* p) {
    if (p != NULL) {
        ViewProbeLine(log, "%s=%g\n", what, (double)*p);
    } else {
        ViewProbeLine(log, "%s=(null)\n", what);
    }
}

/* Page numbers are the data's own: the tests build the same data in a fresh
 * heap for every transcript. */
static void ViewProbeArrayLook(ViewProbeLog* log, const char* name, ViewProbeArray* a) {
    ViewProbeLine(log, "%s.GetElementTypeCode=%d\n", name, (int)VIEW_PROBE_CALL0(a, GetElementTypeCode));
    ViewProbeLine(log, "%s.GetElementType=%s\n", name,
                  VIEW_PROBE_CALL0(a, GetElementType) != NULL ? "set" : "(null)");
    ViewProbeLine(log, "%s.GetElementStructName=%s\n", name,
                  ViewProbeText(VIEW_PROBE_CALL0(a, GetElementStructName)));
    ViewProbeLine(log, "%s.GetCount=%d\n", name, (int)VIEW_PROBE_CALL0(a, GetCount));
    ViewProbeLine(log, "%s.GetPageNumber=%d\n", name, (int)VIEW_PROBE_CALL0(a, GetPageNumber));
}

static void ViewProbeStructLook(ViewProbeLog* log, const char* name, ViewProbeStruct* s) {
    const int32_t* data = VIEW_PROBE_CALL0(s, GetData);
    ViewProbeLine(log, "%s.GetData[0]=%d\n", name, data != NULL ? (int)data[0] : -999);
    ViewProbeLine(log, "%s.GetName=%s\n", name, ViewProbeText(VIEW_PROBE_CALL0(s, GetName)));
    ViewProbeLine(log, "%s.GetCount=%d\n", name, (int)VIEW_PROBE_CALL0(s, GetCount));
    ViewProbeLine(log, "%s.GetPageNumber=%d\n", name, (int)VIEW_PROBE_CALL0(s, GetPageNumber));
}

/* A view an operation gave: looked at, or "(null)". */
static void ViewProbeStructFound(ViewProbeLog* log, const char* what, ViewProbeStruct* s) {
    if (s != NULL) {
        ViewProbeStructLook(log, what, s);
    } else {
        ViewProbeLine(log, "%s=(null)\n", what);
    }
}

static void ViewProbeArrayFound(ViewProbeLog* log, const char* what, ViewProbeArray* a) {
    if (a != NULL) {
        ViewProbeArrayLook(log, what, a);
    } else {
        ViewProbeLine(log, "%s=(null)\n", what);
    }
}

static void ViewProbePresence(ViewProbeLog* log, const char* what, const void* p) {
    ViewProbeLine(log, "%s=%s\n", what, p != NULL ? "set" : "(null)");
}

/* text: a string; ints {10, 20, 30}; floats {1.5, 2.5}; texts {"a", "b"};
 * inners: two Inner structs (members: int v); nested: one array<int> of two;
 * refs: one ref int element; optionals: two int? elements; probe and other:
 * Probe structs (members: int i, float f, string s, Inner in, array<int> a). */
static void ViewProbeAll(ViewProbeLog* log, ViewProbeString* text, ViewProbeArray* ints, ViewProbeArray* floats,
                         ViewProbeArray* texts, ViewProbeArray* inners, ViewProbeArray* nested,
                         ViewProbeArray* refs, ViewProbeArray* optionals, ViewProbeStruct* probe,
                         ViewProbeStruct* other) {
    if (text == NULL || ints == NULL || floats == NULL || texts == NULL || inners == NULL || nested == NULL ||
        refs == NULL || optionals == NULL || probe == NULL || other == NULL) {
        ViewProbeLine(log, "a view is missing\n");
        return;
    }

    /* The string view. */
    ViewProbeLine(log, "text.GetString=%s\n", ViewProbeStringText(text));
    VIEW_PROBE_CALL(text, SetString, "probed");
    ViewProbeLine(log, "text.SetString;GetString=%s\n", ViewProbeStringText(text));

    /* The array view: what every array is, then each element operation on
     * the array of its class and on one of another class. */
    ViewProbeArrayLook(log, "ints", ints);
    ViewProbeArrayLook(log, "floats", floats);
    ViewProbeArrayLook(log, "texts", texts);
    ViewProbeArrayLook(log, "inners", inners);
    ViewProbeArrayLook(log, "nested", nested);
    ViewProbeArrayLook(log, "refs", refs);
    ViewProbeArrayLook(log, "optionals", optionals);
    ViewProbeInt(log, "ints.GetIntPointer(1)", VIEW_PROBE_CALL(ints, GetIntPointer, 1));
    ViewProbeInt(log, "floats.GetIntPointer(1)", VIEW_PROBE_CALL(floats, GetIntPointer, 1));
    ViewProbeFloat(log, "floats.GetFloatPointer(1)", VIEW_PROBE_CALL(floats, GetFloatPointer, 1));
    ViewProbeFloat(log, "ints.GetFloatPointer(1)", VIEW_PROBE_CALL(ints, GetFloatPointer, 1));
    ViewProbeLine(log, "texts.GetString(1)=%s\n", ViewProbeStringText(VIEW_PROBE_CALL(texts, GetString, 1)));
    ViewProbeLine(log, "ints.GetString(1)=%s\n", ViewProbeStringText(VIEW_PROBE_CALL(ints, GetString, 1)));
    ViewProbeStructFound(log, "inners.GetStruct(1)", VIEW_PROBE_CALL(inners, GetStruct, 1));
    ViewProbePresence(log, "texts.GetStruct(1)", VIEW_PROBE_CALL(texts, GetStruct, 1));
    ViewProbeArrayFound(log, "nested.GetArray(0)", VIEW_PROBE_CALL(nested, GetArray, 0));
    ViewProbePresence(log, "inners.GetArray(0)", VIEW_PROBE_CALL(inners, GetArray, 0));
    ViewProbeLine(log, "inners.GetPageAt(0)=%d\n", (int)VIEW_PROBE_CALL(inners, GetPageAt, 0));
    ViewProbeLine(log, "refs.GetPageAt(0)=%d\n", (int)VIEW_PROBE_CALL(refs, GetPageAt, 0));
    ViewProbeLine(log, "ints.GetPageAt(0)=%d\n", (int)VIEW_PROBE_CALL(ints, GetPageAt, 0));
    ViewProbeLine(log, "refs.GetRefSlotAt(0)=%d\n", (int)VIEW_PROBE_CALL(refs, GetRefSlotAt, 0));
    ViewProbeLine(log, "ints.GetRefSlotAt(0)=%d\n", (int)VIEW_PROBE_CALL(ints, GetRefSlotAt, 0));
    ViewProbeLine(log, "optionals.GetOptionalAt(1)=%d\n", (int)VIEW_PROBE_CALL(optionals, GetOptionalAt, 1));
    ViewProbeLine(log, "ints.GetOptionalAt(1)=%d\n", (int)VIEW_PROBE_CALL(ints, GetOptionalAt, 1));

    ViewProbeLine(log, "ints.SetInt(0,11)=%d\n", (int)VIEW_PROBE_CALL(ints, SetInt, 0, 11));
    ViewProbeLine(log, "floats.SetInt(0,11)=%d\n", (int)VIEW_PROBE_CALL(floats, SetInt, 0, 11));
    ViewProbeInt(log, "ints.GetIntPointer(0)", VIEW_PROBE_CALL(ints, GetIntPointer, 0));
    ViewProbeLine(log, "floats.SetFloat(0,4.25)=%d\n", (int)VIEW_PROBE_CALL(floats, SetFloat, 0, 4.25f));
    ViewProbeLine(log, "ints.SetFloat(0,4.25)=%d\n", (int)VIEW_PROBE_CALL(ints, SetFloat, 0, 4.25f));
    ViewProbeFloat(log, "floats.GetFloatPointer(0)", VIEW_PROBE_CALL(floats, GetFloatPointer, 0));
    ViewProbeLine(log, "texts.SetString(0,z)=%d\n", (int)VIEW_PROBE_CALL(texts, SetString, 0, "z"));
    ViewProbeLine(log, "ints.SetString(0,z)=%d\n", (int)VIEW_PROBE_CALL(ints, SetString, 0, "z"));
    ViewProbeLine(log, "texts.GetString(0)=%s\n", ViewProbeStringText(VIEW_PROBE_CALL(texts, GetString, 0)));
    {
        /* Element 1 of inners comes to hold element 0's struct. */
        const int32_t first = VIEW_PROBE_CALL(inners, GetPageAt, 0);
        ViewProbeLine(log, "inners.SetPageAt(1,first)=%d\n", (int)VIEW_PROBE_CALL(inners, SetPageAt, 1, first));
        ViewProbeLine(log, "ints.SetPageAt(1,first)=%d\n", (int)VIEW_PROBE_CALL(ints, SetPageAt, 1, first));
        ViewProbeLine(log, "inners.GetPageAt(1)=%d\n", (int)VIEW_PROBE_CALL(inners, GetPageAt, 1));
    }
    ViewProbeLine(log, "refs.SetRefSlotAt(0,1)=%d\n", (int)VIEW_PROBE_CALL(refs, SetRefSlotAt, 0, 1));
    ViewProbeLine(log, "ints.SetRefSlotAt(0,1)=%d\n", (int)VIEW_PROBE_CALL(ints, SetRefSlotAt, 0, 1));
    ViewProbeLine(log, "refs.GetRefSlotAt(0)=%d\n", (int)VIEW_PROBE_CALL(refs, GetRefSlotAt, 0));
    ViewProbeLine(log, "optionals.SetOptionalAt(0,1)=%d\n", (int)VIEW_PROBE_CALL(optionals, SetOptionalAt, 0, 1));
    ViewProbeLine(log, "ints.SetOptionalAt(0,1)=%d\n", (int)VIEW_PROBE_CALL(ints, SetOptionalAt, 0, 1));
    ViewProbeLine(log, "optionals.GetOptionalAt(0)=%d\n", (int)VIEW_PROBE_CALL(optionals, GetOptionalAt, 0));

    /* The size operations, each followed by the count it leaves. */
    ViewProbeLine(log, "texts.SwapElements(0,1)=%d\n", (int)VIEW_PROBE_CALL(texts, SwapElements, 0, 1));
    ViewProbeLine(log, "texts.GetString(0)=%s\n", ViewProbeStringText(VIEW_PROBE_CALL(texts, GetString, 0)));
    ViewProbeLine(log, "ints.Erase(0)=%d\n", (int)VIEW_PROBE_CALL(ints, Erase, 0));
    ViewProbeLine(log, "ints.GetCount=%d\n", (int)VIEW_PROBE_CALL0(ints, GetCount));
    ViewProbeInt(log, "ints.GetIntPointer(0)", VIEW_PROBE_CALL(ints, GetIntPointer, 0));
    ViewProbeLine(log, "ints.Insert(1)=%d\n", (int)VIEW_PROBE_CALL(ints, Insert, 1));
    ViewProbeLine(log, "ints.GetCount=%d\n", (int)VIEW_PROBE_CALL0(ints, GetCount));
    ViewProbeLine(log, "ints.Resize(5)=%d\n", (int)VIEW_PROBE_CALL(ints, Resize, 5));
    ViewProbeLine(log, "ints.GetCount=%d\n", (int)VIEW_PROBE_CALL0(ints, GetCount));
    ViewProbeLine(log, "ints.Alloc(7)=%d\n", (int)VIEW_PROBE_CALL(ints, Alloc, 7));
    ViewProbeLine(log, "ints.GetCount=%d\n", (int)VIEW_PROBE_CALL0(ints, GetCount));
    ViewProbeLine(log, "ints.Free=%d\n", (int)VIEW_PROBE_CALL0(ints, Free));
    ViewProbeLine(log, "ints.GetCount=%d\n", (int)VIEW_PROBE_CALL0(ints, GetCount));

    /* The struct view. */
    ViewProbeStructLook(log, "probe", probe);
    ViewProbeStructLook(log, "other", other);
    {
        int32_t i;
        for (i = 0; i < 5; ++i) {
            ViewProbeLine(log, "probe.GetTypeCode(%d)=%d\n", (int)i, (int)VIEW_PROBE_CALL(probe, GetTypeCode, i));
        }
    }
    ViewProbeInt(log, "probe.GetIntPointer(0)", VIEW_PROBE_CALL(probe, GetIntPointer, 0));
    ViewProbeInt(log, "probe.GetIntPointer(1)", VIEW_PROBE_CALL(probe, GetIntPointer, 1));
    ViewProbeFloat(log, "probe.GetFloatPointer(1)", VIEW_PROBE_CALL(probe, GetFloatPointer, 1));
    ViewProbeFloat(log, "probe.GetFloatPointer(0)", VIEW_PROBE_CALL(probe, GetFloatPointer, 0));
    ViewProbeLine(log, "probe.GetString(2)=%s\n", ViewProbeStringText(VIEW_PROBE_CALL(probe, GetString, 2)));
    ViewProbeLine(log, "probe.GetString(3)=%s\n", ViewProbeStringText(VIEW_PROBE_CALL(probe, GetString, 3)));
    ViewProbeStructFound(log, "probe.GetStruct(3)", VIEW_PROBE_CALL(probe, GetStruct, 3));
    ViewProbePresence(log, "probe.GetStruct(4)", VIEW_PROBE_CALL(probe, GetStruct, 4));
    ViewProbeArrayFound(log, "probe.GetArray(4)", VIEW_PROBE_CALL(probe, GetArray, 4));
    ViewProbePresence(log, "probe.GetArray(3)", VIEW_PROBE_CALL(probe, GetArray, 3));
    ViewProbeLine(log, "probe.SetInt(0,9)=%d\n", (int)VIEW_PROBE_CALL(probe, SetInt, 0, 9));
    ViewProbeLine(log, "probe.SetInt(1,9)=%d\n", (int)VIEW_PROBE_CALL(probe, SetInt, 1, 9));
    ViewProbeLine(log, "probe.SetFloat(1,0.75)=%d\n", (int)VIEW_PROBE_CALL(probe, SetFloat, 1, 0.75f));
    ViewProbeLine(log, "probe.SetFloat(0,0.75)=%d\n", (int)VIEW_PROBE_CALL(probe, SetFloat, 0, 0.75f));
    ViewProbeLine(log, "probe.SetString(2,t)=%d\n", (int)VIEW_PROBE_CALL(probe, SetString, 2, "t"));
    ViewProbeLine(log, "probe.SetString(0,t)=%d\n", (int)VIEW_PROBE_CALL(probe, SetString, 0, "t"));
    ViewProbeStructLook(log, "probe", probe);
    ViewProbeFloat(log, "probe.GetFloatPointer(1)", VIEW_PROBE_CALL(probe, GetFloatPointer, 1));
    ViewProbeLine(log, "probe.GetString(2)=%s\n", ViewProbeStringText(VIEW_PROBE_CALL(probe, GetString, 2)));
    ViewProbeLine(log, "other.BindCopy(probe)=%d\n",
                  (int)VIEW_PROBE_CALL(other, BindCopy, VIEW_PROBE_CALL0(probe, GetPageNumber)));
    ViewProbeLine(log, "probe.CopyFrom(other)=%d\n", (int)VIEW_PROBE_CALL(probe, CopyFrom, other));
    {
        /* A struct of another shape is refused. */
        ViewProbeStruct* inner = VIEW_PROBE_CALL(probe, GetStruct, 3);
        ViewProbeLine(log, "probe.CopyFrom(inner)=%d\n",
                      inner != NULL ? (int)VIEW_PROBE_CALL(probe, CopyFrom, inner) : -1);
    }
    ViewProbeStructLook(log, "probe", probe);
    ViewProbeLine(log, "probe.GetString(2)=%s\n", ViewProbeStringText(VIEW_PROBE_CALL(probe, GetString, 2)));
}

#endif /* TOVAR_VIEW_PROBE_H */
