// Sorting, searching, counting, filtering and comparing script arrays. Each
// rests on one element test made at the start of the call: a built-in one
// chosen by the element type, or a script method called for every test.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/messages.h"
#include "vm/array_library.h"
#include "vm/array_library_elements.h"
#include "vm/array_sort.h"
#include "vm/heap/array_page.h"
#include "vm/heap/vm_views.h"
#include "vm/hll_args.h"
#include "vm/hll_values.h"
#include "vm/obj_type.h"
#include "vm/script_callback.h"

namespace vant3vm::arraylib {

namespace {

uint64_t g_distinctByTestLimit = kMaxDistinctByTests;
uint64_t g_sortByCallBudget = kSortByInsertionCalls;

// Unsigned bytes, a text that ends first before the longer, read only up
// to the first byte that differs: one page's text held by many elements is
// equal to itself without a byte read.
int CompareTexts(const char* x, const char* y) {
    if (x == y) return 0;
    const auto* a = reinterpret_cast<const unsigned char*>(x);
    const auto* b = reinterpret_cast<const unsigned char*>(y);
    for (; *a != 0 && *a == *b; ++a, ++b) {
    }
    return *a == *b ? 0 : (*a < *b ? -1 : 1);
}

// ---- script callbacks

// Whether an element of the code is passed to a callback as one plain word.
bool IsPlainWordCode(int32_t code) {
    return code == kTypeInt || code == kTypeEnum || code == kTypeBool || code == kTypeFloat;
}

// The word CallbackArgument's value of element i carries (an int, a bool as
// 0 or 1, float bits), for an element type IsPlainWordCode accepts; read
// through the view or on the page itself.
template <class Array>
[[gnu::always_inline]] inline int32_t PlainWord(Array& a, int32_t i, int32_t code) {
    switch (code) {
    case kTypeBool: return GetElementInt(a, i) != 0 ? 1 : 0;
    case kTypeFloat: return std::bit_cast<int32_t>(GetElementFloat(a, i));
    default: return GetElementInt(a, i);
    }
}

// A callback argument that names no method runs nothing; its result reads
// as the invalid value does (false, 0).
SHLLArg Call(const CScriptCallback& method, IVMArray& a, int32_t x, IVMArray* b = nullptr, int32_t y = 0) {
    if (!method.IsMethod()) return SHLLArg();
    // On the stack: a sort makes this call for every comparison.
    const SVMValue args[2] = {CallbackArgument(a, x), b != nullptr ? CallbackArgument(*b, y) : SVMValue()};
    return method.Call(std::span<const SVMValue>(args, b != nullptr ? 2 : 1));
}

// A script method asked of the elements of one array, or of a pair of
// elements of two (B may be A). Whether the elements go to it as plain
// words, read on the array page, is decided once: a sort or a search asks
// it of many elements, and neither the element types nor the method change
// within the library call. Otherwise they go as values.
class CElementCall {
public:
    CElementCall(const SHLLArg* method, IVMArray& a, IVMArray* b)
        : m_method(method), m_a(a), m_b(b != nullptr ? *b : a), m_count(b != nullptr ? 2 : 1) {
        m_words = m_method.TakesWords(m_count) && IsPlainWordCode(m_a.code) && IsPlainWordCode(m_b.code);
    }

    // Inline, as the words' reads: a sort's every test comes here.
    [[gnu::always_inline]] bool Bool(int32_t x, int32_t y = 0) const {
        if (!m_words) return Call(m_method, *m_a.array, x, m_count == 2 ? m_b.array : nullptr, y).GetBool();
        const int32_t words[2] = {m_a.Word(x), m_count == 2 ? m_b.Word(y) : 0};
        return m_method.CallWordsBool(words, m_count);
    }
    int32_t Int(int32_t x) const {
        if (!m_words) return Call(m_method, *m_a.array, x).GetInt();
        const int32_t words[1] = {m_a.Word(x)};
        return m_method.CallWordsInt(words, 1);
    }

private:
    struct SSide {
        explicit SSide(IVMArray& a)
            : array(&a), page(dynamic_cast<CArrayPage*>(&a)), code(a.GetElementTypeCode()) {}
        // On the page itself when the array is one, without the view's calls.
        [[gnu::always_inline]] int32_t Word(int32_t i) const {
            return page != nullptr ? PlainWord(*page, i, code) : PlainWord(*array, i, code);
        }

        IVMArray* array;
        CArrayPage* page;
        int32_t code;
    };

    CScriptCallback m_method;
    SSide m_a;
    SSide m_b;
    uint32_t m_count;
    bool m_words = false;
};

// ---- element tests

// How a test decides: by the element type, never (a type without a
// built-in test), or by a script method.
enum class EKind { Never, Int, Bool, Float, String, Script };

EKind BuiltInKind(IVMArray& a, bool separateBool) {
    switch (a.GetElementTypeCode()) {
    case kTypeInt:
    case kTypeEnum: return EKind::Int;
    case kTypeBool: return separateBool ? EKind::Bool : EKind::Int;
    case kTypeFloat: return EKind::Float;
    case kTypeString: return EKind::String;
    default: return EKind::Never;
    }
}

// The built-in kind, reporting the message when the type has none.
EKind MakeBuiltIn(IVMArray& a, messages::Id notice, bool separateBool) {
    const EKind kind = BuiltInKind(a, separateBool);
    if (kind == EKind::Never) ReportType(notice, a.GetElementTypeCode());
    return kind;
}

// Element x goes before element y.
class COrdering {
public:
    static COrdering Make(IVMArray& a) {
        return COrdering(a, MakeBuiltIn(a, messages::Id::ArrayCannotSortType, false), nullptr);
    }
    static COrdering MakeScript(IVMArray& a, const SHLLArg* method) { return COrdering(a, EKind::Script, method); }

    bool operator()(int32_t x, int32_t y) const {
        switch (m_kind) {
        case EKind::Int: return GetElementInt(*m_array, x) < GetElementInt(*m_array, y);
        case EKind::Float: return GetElementFloat(*m_array, x) < GetElementFloat(*m_array, y);
        case EKind::String: return CompareTexts(ElementText(*m_array, x), ElementText(*m_array, y)) < 0;
        case EKind::Script: return m_method.Bool(x, y);
        default: return false;
        }
    }
    EKind Kind() const { return m_kind; }

private:
    COrdering(IVMArray& a, EKind kind, const SHLLArg* method)
        : m_array(&a), m_kind(kind), m_method(method, a, &a) {}

    IVMArray* m_array;
    EKind m_kind;
    CElementCall m_method;
};

// A test of the elements of one array against a target value taken from an
// argument, or by a script method.
class CTargetTest {
protected:
    CTargetTest(IVMArray& a, EKind kind, const SHLLArg* method)
        : m_array(&a), m_kind(kind), m_method(method, a, nullptr) {}

    void TakeTarget(const SHLLArg* value) {
        if (value == nullptr) return;
        switch (m_kind) {
        case EKind::Int: m_int = value->GetInt(); break;
        case EKind::Bool: m_int = value->GetBool() ? 1 : 0; break;
        case EKind::Float: m_float = value->GetFloat(); break;
        case EKind::String: m_string = value->GetString(); break;
        default: break;
        }
    }

    IVMArray* m_array;
    EKind m_kind;
    CElementCall m_method;
    int32_t m_int = 0;
    float m_float = 0.0f;
    std::string m_string;
};

// Element i is selected: equals the value, or the script predicate holds.
class CMatcher : private CTargetTest {
public:
    static CMatcher MakeValue(IVMArray& a, const SHLLArg* value) {
        CMatcher matcher(a, MakeBuiltIn(a, messages::Id::ArrayCannotSearchType, true), nullptr);
        matcher.TakeTarget(value);
        return matcher;
    }
    static CMatcher MakeScript(IVMArray& a, const SHLLArg* method) { return CMatcher(a, EKind::Script, method); }

    bool operator()(int32_t i) const {
        switch (m_kind) {
        case EKind::Int: return GetElementInt(*m_array, i) == m_int;
        case EKind::Bool: return GetElementBool(*m_array, i) == (m_int != 0);
        case EKind::Float: return GetElementFloat(*m_array, i) == m_float;
        case EKind::String: return CompareTexts(ElementText(*m_array, i), m_string.c_str()) == 0;
        case EKind::Script: return m_method.Bool(i);
        default: return false;
        }
    }

private:
    CMatcher(IVMArray& a, EKind kind, const SHLLArg* method) : CTargetTest(a, kind, method) {}
};

// The sign of element i against the target value, or the script function's
// answer for element i.
class CComparer : private CTargetTest {
public:
    static CComparer MakeValue(IVMArray& a, const SHLLArg* value) {
        CComparer comparer(a, MakeBuiltIn(a, messages::Id::ArrayCannotSearchType, false), nullptr);
        comparer.TakeTarget(value);
        return comparer;
    }
    static CComparer MakeScript(IVMArray& a, const SHLLArg* method) { return CComparer(a, EKind::Script, method); }

    int32_t operator()(int32_t i) const {
        switch (m_kind) {
        case EKind::Int: {
            // Compared, never subtracted: the difference of two ints wraps.
            const int32_t element = GetElementInt(*m_array, i);
            return element < m_int ? -1 : (element > m_int ? 1 : 0);
        }
        case EKind::Float: {
            const float element = GetElementFloat(*m_array, i);
            if (m_float > element) return -1;
            return element > m_float ? 1 : 0;
        }
        case EKind::String: return CompareTexts(ElementText(*m_array, i), m_string.c_str());
        case EKind::Script: return m_method.Int(i);
        default: return 0;
        }
    }

private:
    CComparer(IVMArray& a, EKind kind, const SHLLArg* method) : CTargetTest(a, kind, method) {}
};

// Element x of A and element y of B are equal (B may be A).
class CPairTest {
public:
    static CPairTest Make(IVMArray& a, IVMArray& b, messages::Id notice) {
        return CPairTest(a, b, MakeBuiltIn(a, notice, true), nullptr);
    }
    static CPairTest MakeScript(IVMArray& a, IVMArray& b, const SHLLArg* method) {
        return CPairTest(a, b, EKind::Script, method);
    }

    bool operator()(int32_t x, int32_t y) const {
        switch (m_kind) {
        case EKind::Int: return GetElementInt(*m_a, x) == GetElementInt(*m_b, y);
        case EKind::Bool: return GetElementBool(*m_a, x) == GetElementBool(*m_b, y);
        case EKind::Float: return GetElementFloat(*m_a, x) == GetElementFloat(*m_b, y);
        case EKind::String: return CompareTexts(ElementText(*m_a, x), ElementText(*m_b, y)) == 0;
        case EKind::Script: return m_method.Bool(x, y);
        default: return false;
        }
    }

private:
    CPairTest(IVMArray& a, IVMArray& b, EKind kind, const SHLLArg* method)
        : m_a(&a), m_b(&b), m_kind(kind), m_method(method, a, &b) {}

    IVMArray* m_a;
    IVMArray* m_b;
    EKind m_kind;
    CElementCall m_method;
};

// ---- sorts

template <class Before>
void QuickSort(IVMArray& a, const Before& before) {
    QuickSortPlaces(a.GetCount(), before, [&a](int32_t x, int32_t y) { (void)a.SwapElements(x, y); });
}

// Puts old element order[k] at k for every k, by swaps.
void ApplyOrder(IVMArray& a, const std::vector<int32_t>& order) {
    ApplyOrderBySwaps(order, [&a](int32_t x, int32_t y) { (void)a.SwapElements(x, y); });
}

}  // namespace

bool EraseMarked(IVMArray& a, const std::vector<bool>& erase) {
    const int32_t n = a.GetCount();
    std::vector<int32_t> order;
    order.reserve(static_cast<size_t>(std::max(n, 0)));
    const auto marked = [&](int32_t i) { return size_t(i) < erase.size() && erase[size_t(i)]; };
    for (int32_t i = 0; i < n; ++i)
        if (!marked(i)) order.push_back(i);
    const auto kept = static_cast<int32_t>(order.size());
    if (kept == n) return false;
    // The removed ones last to first, since a resize releases from the end.
    for (int32_t i = n; i-- > 0;)
        if (marked(i)) order.push_back(i);
    ApplyOrder(a, order);
    (void)a.Resize(kept);
    return true;
}

namespace {

// Copies of the elements, read once.
std::vector<float> ElementFloats(IVMArray& a) {
    std::vector<float> values(static_cast<size_t>(std::max(a.GetCount(), 0)));
    for (size_t i = 0; i < values.size(); ++i) values[i] = GetElementFloat(a, static_cast<int32_t>(i));
    return values;
}

// Where they lie, not copies: the array is not changed while they are read.
std::vector<const char*> ElementTexts(IVMArray& a) {
    std::vector<const char*> texts(static_cast<size_t>(std::max(a.GetCount(), 0)));
    for (size_t i = 0; i < texts.size(); ++i) texts[i] = ElementText(a, static_cast<int32_t>(i));
    return texts;
}

// Where the insertion sorts leave a float, as a key of a strict weak
// ordering; equal keys keep their order (the descending sort's the reversed
// order). No element passes a NaN going up, nor does a NaN move: the runs
// between NaNs sort apart, a NaN after its run. Going down, a NaN moves to
// the front and every later element not below the greatest one before the
// NaN passes it: it ends where an element of that greatest value would,
// standing in the NaN's place (before every element of the array if none
// stood before it).
struct SFloatSortKey {
    int32_t run = 0;
    float value = 0.0f;

    bool operator<(const SFloatSortKey& other) const {
        return run != other.run ? run < other.run : value < other.value;
    }
};

std::vector<SFloatSortKey> FloatSortKeys(const std::vector<float>& values, bool descending) {
    std::vector<SFloatSortKey> keys(values.size());
    int32_t nans = 0;
    float greatest = -std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < values.size(); ++i) {
        const float value = values[i];
        if (!std::isnan(value)) {
            keys[i] = descending ? SFloatSortKey{0, value} : SFloatSortKey{2 * nans, value};
            greatest = std::max(greatest, value);
        } else {
            keys[i] = descending ? SFloatSortKey{0, greatest} : SFloatSortKey{2 * nans + 1, 0.0f};
            ++nans;
        }
    }
    return keys;
}

// The built-in sorts as insertion sorts would leave them, in O(n log n):
// for a strict weak ordering a stable sort gives the same order, and the
// descending insertion sort (an element moves before every predecessor it
// is not smaller than) gives the descending stable sort of the reversed
// array. A float NaN is less and greater than nothing, and the insertion
// sorts place it by where it stood (see FloatSortKeys).
void SortBuiltIn(IVMArray& a, bool descending) {
    const COrdering ordering = COrdering::Make(a);
    const int32_t n = a.GetCount();
    switch (ordering.Kind()) {
    case EKind::Int: {
        // Equal ints cannot be told apart: any order of them is the same.
        std::vector<int32_t> values(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) values[size_t(i)] = GetElementInt(a, i);
        if (descending) {
            std::sort(values.begin(), values.end(), std::greater<int32_t>());
        } else {
            std::sort(values.begin(), values.end());
        }
        for (int32_t i = 0; i < n; ++i) (void)a.SetInt(i, values[size_t(i)]);
        return;
    }
    case EKind::Float: {
        std::vector<float> values = ElementFloats(a);
        const std::vector<SFloatSortKey> keys = FloatSortKeys(values, descending);
        std::vector<int32_t> order(static_cast<size_t>(n));
        std::iota(order.begin(), order.end(), 0);
        // Stable: 0.0 and -0.0 are equal but not the same.
        if (descending) {
            std::reverse(order.begin(), order.end());
            std::stable_sort(order.begin(), order.end(),
                             [&](int32_t x, int32_t y) { return keys[size_t(y)] < keys[size_t(x)]; });
        } else {
            std::stable_sort(order.begin(), order.end(),
                             [&](int32_t x, int32_t y) { return keys[size_t(x)] < keys[size_t(y)]; });
        }
        std::vector<float> sorted(values.size());
        for (size_t i = 0; i < values.size(); ++i) sorted[i] = values[size_t(order[i])];
        for (int32_t i = 0; i < n; ++i) (void)a.SetFloat(i, sorted[size_t(i)]);
        return;
    }
    case EKind::String: {
        const std::vector<const char*> texts = ElementTexts(a);
        std::vector<int32_t> order(static_cast<size_t>(n));
        std::iota(order.begin(), order.end(), 0);
        if (descending) std::reverse(order.begin(), order.end());
        std::stable_sort(order.begin(), order.end(), [&](int32_t x, int32_t y) {
            const int sign = CompareTexts(texts[size_t(x)], texts[size_t(y)]);
            return descending ? sign > 0 : sign < 0;
        });
        ApplyOrder(a, order);
        return;
    }
    default: break;
    }
    // A type without a built-in test finds no element before another: going
    // up nothing moves, and going down every element passes all those before
    // it, turning the array around (the insertion sort took n squared swaps).
    if (descending)
        for (int32_t i = 0, j = n - 1; i < j; ++i, --j) (void)a.SwapElements(i, j);
}

// The quick sort's steps on copies, which test without reading the array
// through its view each time: floats as they are (a NaN tests as it does in
// the array), texts as their ranks among the texts, the texts' pages then
// moved to where their ranks went.
void QuickSortBuiltIn(IVMArray& a) {
    const COrdering ordering = COrdering::Make(a);
    const int32_t n = a.GetCount();
    switch (ordering.Kind()) {
    case EKind::Int: {
        std::vector<int32_t> values(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) values[size_t(i)] = GetElementInt(a, i);
        std::sort(values.begin(), values.end());
        for (int32_t i = 0; i < n; ++i) (void)a.SetInt(i, values[size_t(i)]);
        return;
    }
    case EKind::Float: {
        std::vector<float> values = ElementFloats(a);
        QuickSortPlaces(
            n, [&](int32_t x, int32_t y) { return values[size_t(x)] < values[size_t(y)]; },
            [&](int32_t x, int32_t y) { std::swap(values[size_t(x)], values[size_t(y)]); });
        for (int32_t i = 0; i < n; ++i) (void)a.SetFloat(i, values[size_t(i)]);
        return;
    }
    case EKind::String: {
        const std::vector<const char*> texts = ElementTexts(a);
        std::vector<int32_t> byText(static_cast<size_t>(n));
        std::iota(byText.begin(), byText.end(), 0);
        std::sort(byText.begin(), byText.end(),
                  [&](int32_t x, int32_t y) { return CompareTexts(texts[size_t(x)], texts[size_t(y)]) < 0; });
        // Element, rank: equal texts share a rank.
        std::vector<std::pair<int32_t, int32_t>> ranked(static_cast<size_t>(n));
        for (size_t k = 0; k < byText.size(); ++k) {
            const bool same = k > 0 && CompareTexts(texts[size_t(byText[k])], texts[size_t(byText[k - 1])]) == 0;
            ranked[size_t(byText[k])] = {byText[k], same ? ranked[size_t(byText[k - 1])].second : int32_t(k)};
        }
        QuickSortPlaces(
            n, [&](int32_t x, int32_t y) { return ranked[size_t(x)].second < ranked[size_t(y)].second; },
            [&](int32_t x, int32_t y) { std::swap(ranked[size_t(x)], ranked[size_t(y)]); });
        std::vector<int32_t> order(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) order[size_t(i)] = ranked[size_t(i)].first;
        ApplyOrder(a, order);
        return;
    }
    default: QuickSort(a, ordering); return;
    }
}

// ---- searches

template <class Test>
int32_t FindFirstIndex(IVMArray& a, const Test& test, int32_t start, int32_t end) {
    const int32_t stop = std::min(end, a.GetCount());
    for (int32_t i = std::max(start, 0); i < stop; ++i)
        if (test(i)) return i;
    return -1;
}

// The end is inclusive here, unlike the forward search.
template <class Test>
int32_t FindLastIndex(IVMArray& a, const Test& test, int32_t start, int32_t end) {
    const int32_t first = std::max(start, 0);
    for (int32_t i = std::min(end, a.GetCount() - 1); i >= first; --i)
        if (test(i)) return i;
    return -1;
}

template <class Before>
int32_t FirstMinIndex(IVMArray& a, const Before& before) {
    int32_t best = 0;
    const int32_t n = a.GetCount();
    for (int32_t i = 1; i < n; ++i)
        if (before(i, best)) best = i;
    return best;
}

template <class Before>
int32_t LastMaxIndex(IVMArray& a, const Before& before) {
    int32_t best = 0;
    const int32_t n = a.GetCount();
    for (int32_t i = 1; i < n; ++i)
        if (!before(i, best)) best = i;
    return best;
}

enum class EBound { Lower, Upper, Exact };

int32_t Bound(IVMArray& a, const CComparer& compare, EBound bound) {
    int32_t lo = 0;
    int32_t hi = a.GetCount();
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const int32_t sign = compare(mid);
        switch (bound) {
        case EBound::Lower:
            if (sign < 0) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
            break;
        case EBound::Upper:
            if (sign > 0) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
            break;
        case EBound::Exact:
            if (sign == 0) return mid;
            if (sign < 0) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
            break;
        }
    }
    return bound == EBound::Exact ? -1 : lo;
}

// The value forms make no comparer for an empty array, and so report
// nothing for it.
int32_t ValueBound(IVMArray& a, const SHLLArg* value, EBound bound) {
    if (a.GetCount() == 0) return bound == EBound::Exact ? -1 : 0;
    return Bound(a, CComparer::MakeValue(a, value), bound);
}

int32_t CountIf(IVMArray& a, const CMatcher& test) {
    int32_t found = 0;
    const int32_t n = a.GetCount();
    for (int32_t i = 0; i < n; ++i)
        if (test(i)) ++found;
    return found;
}

// ---- filters

// Every element is tested once, in order, on the array as it stands; the
// ones chosen go together afterwards.
bool EraseIf(IVMArray& a, const CMatcher& test) {
    std::vector<bool> erase;
    for (int32_t i = 0; i < a.GetCount(); ++i) erase.push_back(test(i));
    return EraseMarked(a, erase);
}

void KeepIf(IVMArray& a, const CMatcher& test) {
    std::vector<bool> erase;
    for (int32_t i = 0; i < a.GetCount(); ++i) erase.push_back(!test(i));
    (void)EraseMarked(a, erase);
}

void Where(SVMValue& result, IVMArray& a, const CMatcher& test) {
    std::vector<int32_t> selected;
    const int32_t n = a.GetCount();
    for (int32_t i = 0; i < n; ++i)
        if (test(i)) selected.push_back(i);
    const int32_t code = a.GetElementTypeCode();
    if (code == kTypeArray || code == kTypeRefArray) {
        result.SetInvalid();
        return;
    }
    result.SetArraySelection(a.GetPageNumber(), selected);
}

// What the built-in test of a kind finds equal, as a key: two elements
// are equal exactly when their keys are. A float NaN equals nothing, itself
// included, and has no key; -0.0 is 0.0. A text is the element's own, read
// before the array changes.
struct SElementKey {
    int32_t number = 0;
    const char* text = "";
    bool none = false;

    bool operator<(const SElementKey& other) const {
        return number != other.number ? number < other.number : CompareTexts(text, other.text) < 0;
    }
    bool operator==(const SElementKey& other) const {
        return number == other.number && CompareTexts(text, other.text) == 0;
    }
};

SElementKey KeyOf(IVMArray& a, int32_t i, EKind kind) {
    SElementKey key;
    switch (kind) {
    case EKind::Int: key.number = GetElementInt(a, i); break;
    case EKind::Bool: key.number = GetElementBool(a, i) ? 1 : 0; break;
    case EKind::Float: {
        const float value = GetElementFloat(a, i);
        key.none = std::isnan(value);
        key.number = value == 0.0f ? 0 : std::bit_cast<int32_t>(value);
        break;
    }
    case EKind::String: key.text = ElementText(a, i); break;
    default: key.none = true; break;
    }
    return key;
}

// The places of the elements that have a key, by key and then by place.
std::vector<int32_t> ByKey(const std::vector<SElementKey>& keys) {
    std::vector<int32_t> order;
    order.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        if (!keys[i].none) order.push_back(static_cast<int32_t>(i));
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t x, int32_t y) { return keys[size_t(x)] < keys[size_t(y)]; });
    return order;
}

std::vector<SElementKey> KeysOf(IVMArray& a, EKind kind) {
    std::vector<SElementKey> keys;
    const int32_t n = a.GetCount();
    keys.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) keys.push_back(KeyOf(a, i, kind));
    return keys;
}

// EraseValues with one array as both: for v = 0, 1, ... while the array
// holds more than v elements, the first element equal to its element v as
// it stands goes. Each erasure takes a key's first element, so every key
// keeps its elements on a list in their order and loses the head; element
// v as it stands is found by counting the ones left (a tree of counts),
// not by moving the later ones down each time. The one-at-a-time form went
// on past the array's end, reading (and reporting) a missing element for
// every comparison; the values end with the array.
bool EraseValuesOfItself(IVMArray& a, EKind kind) {
    const int32_t n = a.GetCount();
    const std::vector<SElementKey> keys = KeysOf(a, kind);
    const std::vector<int32_t> order = ByKey(keys);
    // The next element of the same key, -1 after the last; a key without
    // a value (a NaN) equals nothing and has no list.
    std::vector<int32_t> next(static_cast<size_t>(n), -1);
    for (size_t k = 1; k < order.size(); ++k)
        if (keys[size_t(order[k])] == keys[size_t(order[k - 1])]) next[size_t(order[k - 1])] = order[k];
    std::vector<int32_t> head(static_cast<size_t>(n), -1);
    for (size_t k = 0; k < order.size(); ++k)
        if (k == 0 || !(keys[size_t(order[k])] == keys[size_t(order[k - 1])])) head[size_t(order[k])] = order[k];
    // The head of element i's key is kept at the key's first element.
    std::vector<int32_t> first(static_cast<size_t>(n), -1);
    for (size_t k = 0; k < order.size(); ++k)
        first[size_t(order[k])] = head[size_t(order[k])] >= 0 ? order[k] : first[size_t(order[k - 1])];
    // Counts of the elements left, as a tree of partial sums.
    std::vector<int32_t> tree(static_cast<size_t>(n) + 1, 0);
    for (int32_t i = 1; i <= n; ++i) {
        tree[size_t(i)] += 1;
        const int32_t parent = i + (i & -i);
        if (parent <= n) tree[size_t(parent)] += tree[size_t(i)];
    }
    const auto remove = [&](int32_t i) {
        for (int32_t at = i + 1; at <= n; at += at & -at) tree[size_t(at)] -= 1;
    };
    // The place of the element with `rank` elements left before it.
    const int32_t top = static_cast<int32_t>(std::bit_floor(static_cast<uint32_t>(std::max(n, 1))));
    const auto select = [&](int32_t rank) {
        int32_t at = 0;
        for (int32_t step = top; step > 0; step >>= 1)
            if (at + step <= n && tree[size_t(at + step)] <= rank) {
                at += step;
                rank -= tree[size_t(at)];
            }
        return at;
    };
    std::vector<bool> erase(static_cast<size_t>(n), false);
    int32_t left = n;
    for (int32_t v = 0; v < left; ++v) {
        const int32_t element = select(v);
        if (keys[size_t(element)].none) continue;
        int32_t& listHead = head[size_t(first[size_t(element)])];
        const int32_t gone = listHead;
        listHead = next[size_t(gone)];
        erase[size_t(gone)] = true;
        remove(gone);
        --left;
    }
    return EraseMarked(a, erase);
}

// For every value of B in turn, the first element of A equal to it that is
// still there is erased: for every key, as many of A's first elements of
// that key as B holds of it, found by sorting both (comparing each value of
// B with every element of A was quadratic).
bool EraseValues(IVMArray& a, IVMArray& b) {
    const int32_t values = b.GetCount();
    if (values == 0) return false;
    (void)CPairTest::Make(a, b, messages::Id::ArrayCannotSearchType);
    const EKind kind = BuiltInKind(a, true);
    if (kind == EKind::Never || a.GetCount() == 0) return false;
    if (&a == &b) return EraseValuesOfItself(a, kind);
    const std::vector<SElementKey> keysA = KeysOf(a, kind);
    std::vector<SElementKey> keysB = KeysOf(b, kind);
    const std::vector<int32_t> orderA = ByKey(keysA);
    std::vector<int32_t> orderB = ByKey(keysB);
    std::vector<bool> erase(keysA.size(), false);
    size_t j = 0;
    for (size_t i = 0; i < orderA.size();) {
        const SElementKey& key = keysA[size_t(orderA[i])];
        while (j < orderB.size() && keysB[size_t(orderB[j])] < key) ++j;
        size_t held = 0;
        while (j < orderB.size() && keysB[size_t(orderB[j])] == key) ++held, ++j;
        for (; i < orderA.size() && keysA[size_t(orderA[i])] == key; ++i) {
            if (held == 0) continue;
            erase[size_t(orderA[i])] = true;
            --held;
        }
    }
    return EraseMarked(a, erase);
}

bool Equals(IVMArray& a, IVMArray& b, const SHLLArg* method, bool script) {
    const int32_t n = a.GetCount();
    if (n != b.GetCount()) return false;
    const CPairTest equal = script ? CPairTest::MakeScript(a, b, method)
                                   : CPairTest::Make(a, b, messages::Id::ArrayCannotCompareType);
    for (int32_t i = 0; i < n; ++i)
        if (!equal(i, i)) return false;
    return true;
}

// Every element equal to one kept before it goes. A script's test is asked
// of each kept element and every later one not yet gone, as the elements
// were erased in turn; the built-in tests are an equality, so the first of
// every key stays, found by sorting (comparing every pair was quadratic
// even for elements all alike, and erasing them one at a time was too).
// Its tests are counted: past the limit nothing has been erased yet, so the
// array stays as it was.
void Distinct(IVMArray& a, const CPairTest& equal) {
    const int32_t n = a.GetCount();
    std::vector<bool> erase(static_cast<size_t>(std::max(n, 0)), false);
    uint64_t tests = 0;
    for (int32_t kept = 0; kept < n; ++kept) {
        if (erase[size_t(kept)]) continue;
        for (int32_t i = kept + 1; i < n; ++i) {
            if (erase[size_t(i)]) continue;
            if (++tests > g_distinctByTestLimit) {
                WriteLogLine(common::Format(messages::Text(messages::Id::ArrayDistinctByTooManyTests), n,
                                            static_cast<unsigned long long>(g_distinctByTestLimit)));
                return;
            }
            if (equal(kept, i)) erase[size_t(i)] = true;
        }
    }
    (void)EraseMarked(a, erase);
}

void DistinctBuiltIn(IVMArray& a) {
    const EKind kind = MakeBuiltIn(a, messages::Id::ArrayCannotCompareType, true);
    if (kind == EKind::Never) return;
    const std::vector<SElementKey> keys = KeysOf(a, kind);
    const std::vector<int32_t> order = ByKey(keys);
    std::vector<bool> erase(keys.size(), false);
    for (size_t i = 1; i < order.size(); ++i)
        if (keys[size_t(order[i])] == keys[size_t(order[i - 1])]) erase[size_t(order[i])] = true;
    (void)EraseMarked(a, erase);
}

// An element equal to the last one kept before it goes.
void Unique(IVMArray& a, const CPairTest& equal) {
    const int32_t n = a.GetCount();
    std::vector<bool> erase(static_cast<size_t>(std::max(n, 0)), false);
    int32_t last = 0;
    for (int32_t i = 1; i < n; ++i) {
        if (equal(last, i)) {
            erase[size_t(i)] = true;
        } else {
            last = i;
        }
    }
    (void)EraseMarked(a, erase);
}

}  // namespace

bool DispatchOrdered(SVMValue& result, unsigned index, IVMArray& a, IVMArray* second, SHLLArg** args) {
    // Read only by the functions that take it: the others get fewer arguments.
    const auto arg1 = [args] { return Arg(args, 1); };
    switch (index) {
    case kArraySortBy:
        if (a.GetCount() > 1)
            InsertionSortPlaces(a.GetCount(), COrdering::MakeScript(a, arg1()),
                                [&a](int32_t x, int32_t y) { (void)a.SwapElements(x, y); }, g_sortByCallBudget);
        ArraySelfReference(result, a);
        return true;
    case kArraySort:
    case kArraySort2:
    case kArraySortDescending:
        if (a.GetCount() > 1) SortBuiltIn(a, index == kArraySortDescending);
        ArraySelfReference(result, a);
        return true;
    case kArrayQuickSort:
        QuickSortBuiltIn(a);
        ArraySelfReference(result, a);
        return true;
    case kArrayQuickSortBy:
        QuickSort(a, COrdering::MakeScript(a, arg1()));
        ArraySelfReference(result, a);
        return true;
    case kArrayEquals:
    case kArrayEqualsBy:
        if (second == nullptr) return false;
        result.SetBool(Equals(a, *second, index == kArrayEqualsBy ? Arg(args, 2) : nullptr, index == kArrayEqualsBy));
        return true;
    case kArrayIndexOf: result.SetInt(FindFirstIndex(a, CMatcher::MakeValue(a, arg1()), 0, a.GetCount())); return true;
    case kArrayLastIndexOf:
        result.SetInt(FindLastIndex(a, CMatcher::MakeValue(a, arg1()), 0, a.GetCount()));
        return true;
    case kArrayIndexOfRange:
        result.SetInt(FindFirstIndex(a, CMatcher::MakeValue(a, Arg(args, 3)), IntArg(args, 1), IntArg(args, 2)));
        return true;
    case kArrayLastIndexOfRange:
        result.SetInt(FindLastIndex(a, CMatcher::MakeValue(a, Arg(args, 3)), IntArg(args, 1), IntArg(args, 2)));
        return true;
    case kArrayFindIndexIf:
        result.SetInt(FindFirstIndex(a, CMatcher::MakeScript(a, arg1()), 0, a.GetCount()));
        return true;
    case kArrayFindLastIndexIf:
        result.SetInt(FindLastIndex(a, CMatcher::MakeScript(a, arg1()), 0, a.GetCount()));
        return true;
    case kArrayFindIndexIfRange:
        result.SetInt(FindFirstIndex(a, CMatcher::MakeScript(a, Arg(args, 3)), IntArg(args, 1), IntArg(args, 2)));
        return true;
    case kArrayFindLastIndexIfRange:
        result.SetInt(FindLastIndex(a, CMatcher::MakeScript(a, Arg(args, 3)), IntArg(args, 1), IntArg(args, 2)));
        return true;
    case kArrayContains:
        result.SetBool(FindFirstIndex(a, CMatcher::MakeValue(a, arg1()), 0, a.GetCount()) != -1);
        return true;
    case kArrayAnyOf:
    case kArrayAnyOf2:
        result.SetBool(FindFirstIndex(a, CMatcher::MakeScript(a, arg1()), 0, a.GetCount()) != -1);
        return true;
    case kArrayCountIf:
    case kArrayCountIf2: result.SetInt(CountIf(a, CMatcher::MakeScript(a, arg1()))); return true;
    case kArrayAllOf: {
        const int32_t n = a.GetCount();
        result.SetBool(CountIf(a, CMatcher::MakeScript(a, arg1())) == n);
        return true;
    }
    case kArrayFirstIf:
    case kArrayFirstIf2:
        ElementReference(result, a, FindFirstIndex(a, CMatcher::MakeScript(a, arg1()), 0, a.GetCount()));
        return true;
    case kArrayLastIf:
    case kArrayLastIf2:
        ElementReference(result, a, FindLastIndex(a, CMatcher::MakeScript(a, arg1()), 0, a.GetCount()));
        return true;
    case kArrayLowerBound: result.SetInt(ValueBound(a, arg1(), EBound::Lower)); return true;
    case kArrayUpperBound: result.SetInt(ValueBound(a, arg1(), EBound::Upper)); return true;
    case kArrayBinarySearch: result.SetInt(ValueBound(a, arg1(), EBound::Exact)); return true;
    case kArrayLowerBoundBy: result.SetInt(Bound(a, CComparer::MakeScript(a, arg1()), EBound::Lower)); return true;
    case kArrayUpperBoundBy: result.SetInt(Bound(a, CComparer::MakeScript(a, arg1()), EBound::Upper)); return true;
    case kArrayBinarySearchBy: result.SetInt(Bound(a, CComparer::MakeScript(a, arg1()), EBound::Exact)); return true;
    case kArrayEraseFirstIf: {
        const int32_t found = FindFirstIndex(a, CMatcher::MakeScript(a, arg1()), 0, a.GetCount());
        result.SetBool(found >= 0 && a.Erase(found));
        return true;
    }
    case kArrayEraseIf: result.SetBool(EraseIf(a, CMatcher::MakeScript(a, arg1()))); return true;
    case kArrayKeepIf:
        KeepIf(a, CMatcher::MakeScript(a, arg1()));
        ArraySelfReference(result, a);
        return true;
    case kArrayWhere: Where(result, a, CMatcher::MakeScript(a, arg1())); return true;
    case kArrayEraseValues:
        if (second == nullptr) return false;
        result.SetBool(EraseValues(a, *second));
        return true;
    case kArrayDistinct: DistinctBuiltIn(a); return true;
    case kArrayDistinctBy: Distinct(a, CPairTest::MakeScript(a, a, arg1())); return true;
    case kArrayUnique: Unique(a, CPairTest::Make(a, a, messages::Id::ArrayCannotCompareType)); return true;
    case kArrayUniqueBy:
        if (a.GetCount() >= 2) Unique(a, CPairTest::MakeScript(a, a, arg1()));
        return true;
    case kArrayMin:
    case kArrayMin2: ElementReference(result, a, FirstMinIndex(a, COrdering::Make(a))); return true;
    case kArrayMinBy:
    case kArrayMinBy2: ElementReference(result, a, FirstMinIndex(a, COrdering::MakeScript(a, arg1()))); return true;
    case kArrayMax:
    case kArrayMax2: ElementReference(result, a, LastMaxIndex(a, COrdering::Make(a))); return true;
    case kArrayMaxBy:
    case kArrayMaxBy2: ElementReference(result, a, LastMaxIndex(a, COrdering::MakeScript(a, arg1()))); return true;
    default: return false;
    }
}

}  // namespace vant3vm::arraylib

namespace vant3vm {

void SetDistinctByTestLimitForTest(uint64_t tests) {
    arraylib::g_distinctByTestLimit = tests > 0 ? tests : kMaxDistinctByTests;
}

}  // namespace vant3vm

namespace vant3vm {

void SetSortByCallBudgetForTest(uint64_t calls) {
    arraylib::g_sortByCallBudget = calls > 0 ? calls : kSortByInsertionCalls;
}

}  // namespace vant3vm
