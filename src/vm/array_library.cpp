/*
 * Carries out the calls a script makes to its "Array" library, which is registered under that name
 * with a single entry point. ArrayDispatch turns the arguments into one or two arrays, raises a
 * script error and gives a neutral result when one is missing, offers the call to
 * arraylib::DispatchOrdered, and handles what that leaves in its own switch. Elements are written
 * by the destination's element type, with optionals unwrapped by recursion. Ranges are worked out
 * in 64 bits and clipped to the arrays before an element is touched. Growing calls resize or
 * insert first and fill in the new elements afterwards.
 */
#include "vm/array_library.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/clock.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/messages.h"
#include "foundation/shift_rand.h"
#include "foundation/usernotice.h"
#include "vm/array_library_elements.h"
#include "vm/heap/page_table.h"
#include "vm/heap/struct_page.h"
#include "vm/heap/vm_views.h"
#include "vm/hll_args.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"
#include "vm/obj_type.h"
#include "vm/system_library.h"

namespace vant3vm {

namespace {

using arraylib::ReportType;

// The position of the second array among the arguments; 0 for functions
// that take none.
size_t SecondArrayPosition(unsigned index) {
    // The array acted on is argument 0, so 0 is free to mean that there is no second array. Where
    // the source comes second it is argument 1; CopyFromAt and Copy take a target position at 1,
    // which moves the source to 2.
    switch (index) {
    case kArrayAssignArray:
    case kArrayAppend:
    case kArrayAppend2:
    case kArrayEraseValues:
    case kArrayCopyFrom:
    case kArrayCopyRangeFrom:
    case kArrayEquals:
    case kArrayEqualsBy: return 1;
    case kArrayCopyFromAt:
    case kArrayCopy: return 2;
    default: return 0;
    }
}

// What a function gives when its array is missing.
void SetNeutral(SVMValue& result, unsigned index) {
    // The script error has already been raised when this runs, yet the result still has to be of
    // the kind the function gives. A missing array mostly answers as an empty one would: Empty and
    // AllOf are true, NotEmpty and AnyOf false, counts 0 and index searches -1.
    switch (index) {
    case kArrayErase:
    case kArrayEraseFirstIf:
    case kArrayEraseValues:
    case kArrayEraseIf:
    case kArrayNotEmpty:
    case kArrayAnyOf:
    case kArrayAnyOf2:
    case kArrayEquals:
    case kArrayEqualsBy:
    case kArrayContains: result.SetBool(false); return;
    case kArrayEmpty:
    case kArrayAllOf: result.SetBool(true); return;
    case kArrayCount:
    case kArrayCount2:
    case kArrayCountIf:
    case kArrayCountIf2:
    case kArrayFillAll:
    case kArrayFill:
    case kArrayCopyFrom:
    case kArrayCopyFromAt:
    case kArrayCopyRangeFrom:
    case kArrayCopy:
    case kArrayLowerBound:
    case kArrayLowerBoundBy:
    case kArrayUpperBound:
    case kArrayUpperBoundBy: result.SetInt(0); return;
    case kArrayIndexOf:
    case kArrayLastIndexOf:
    case kArrayIndexOfRange:
    case kArrayLastIndexOfRange:
    case kArrayFindIndexIf:
    case kArrayFindLastIndexIf:
    case kArrayFindIndexIfRange:
    case kArrayFindLastIndexIfRange:
    case kArrayBinarySearch:
    case kArrayBinarySearchBy: result.SetInt(-1); return;
    case kArrayStructPageNumbers: result.SetIntArray({}); return;
    case kArrayToRefArray:
    case kArrayToRefArray2:
    case kArrayEmplaceBack:
    case kArrayKeepIf:
    case kArraySortBy:
    case kArraySort:
    case kArraySort2:
    case kArraySortDescending:
    case kArrayQuickSort:
    case kArrayQuickSortBy:
    case kArrayWhere:
    case kArrayAt:
    case kArrayAt2:
    case kArrayFirst:
    case kArrayFirst2:
    case kArrayFirstIf:
    case kArrayFirstIf2:
    case kArrayLast:
    case kArrayLast2:
    case kArrayLastIf:
    case kArrayLastIf2:
    case kArrayMin:
    case kArrayMin2:
    case kArrayMinBy:
    case kArrayMinBy2:
    case kArrayMax:
    case kArrayMax2:
    case kArrayMaxBy:
    case kArrayMaxBy2: result.SetInvalid(); return;
    default: result.SetType(kTypeVoid); return;
    }
}

// Copy and Fill can end with a length outside the int range: a copy of INT32_MIN elements from
// start -5 reaches INT32_MIN - 5, which is held at INT32_MIN here instead of wrapping to a
// positive count.
int32_t ClampToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Null when there is no page table or the table gives no struct page for the number; callers then
// leave the target element as it is.
IVMStruct* StructPage(int32_t number) {
    CPageTable* table = GetHLLPageTable();
    CStructPage* page = table != nullptr ? table->GetStructPage(number) : nullptr;
    return page != nullptr ? static_cast<IVMStruct*>(page) : nullptr;
}

// The references stored as a page number alone. Those that need a slot as well are told apart by
// IsTwoWordRefCode, which callers test first.
bool IsPageReference(int32_t code) {
    return code == kTypeRefString || code == kTypeRefStruct || code == kTypeRefDelegate || code == kTypeRefArray;
}

// ---- setting and copying elements

// Element i of `array` set from the argument, read as `type` (whose
// effective code is `code`): the element type, or what an optional wraps.
void SetFromArgument(IVMArray& array, int32_t i, int32_t code, const CObjType& type, const SHLLArg& arg) {
    // A reference argument without a page stores the null reference: page
    // 0 would name a page the argument never referred to.
    int32_t page = -1;
    if (!arg.GetPageNumber(page)) page = -1;
    int32_t slot = 0;
    // The slot matters only for references of two words; for the other types it is read and left
    // unused.
    if (!arg.GetSlotIndex(slot)) slot = 0;
    // The element's type picks the conversion, not the argument's: a float element asks the
    // argument for a float whatever was passed.
    switch (code) {
    case kTypeInt:
    case kTypeBool:
    case kTypeEnum: (void)array.SetInt(i, arg.GetInt()); return;
    case kTypeFloat: (void)array.SetFloat(i, arg.GetFloat()); return;
    case kTypeString: (void)array.SetString(i, arg.GetString().c_str()); return;
    // A struct element keeps its own page and takes over the source's contents, so the two stay
    // separate values afterwards.
    case kTypeStruct: {
        IVMStruct* element = array.GetStruct(i);
        IVMStruct* source = StructPage(page);
        if (element != nullptr && source != nullptr) (void)element->CopyFrom(source);
        return;
    }
    case kTypeGenericRef:
        (void)array.SetPageAt(i, page);
        // A generic reference may take one word or two, and only its type tells which, so the slot
        // is stored just for the two-word form.
        if (type.GetSlotCount() == 2) (void)array.SetRefSlotAt(i, slot);
        return;
    case kTypeOptional: {
        // Only an argument that is itself optional carries a flag in its payload. A plain value
        // counts as present, which is flag 0: setting an optional int from a plain 5 stores flag
        // 0, then recurses with the inner int type and writes 5 to the same element.
        const bool optionalArg = arg.type.code == kTypeOptional ||
                                 (arg.type.code == kTypeHLLParam && (arg.flags & kHLLArgOptionalBit) != 0);
        const int32_t flag = optionalArg ? arg.payload : 0;
        (void)array.SetOptionalAt(i, flag);
        const CObjType& inner = type.FrontSubType();
        if (flag == 0) SetFromArgument(array, i, arraylib::EffectiveCode(inner), inner, arg);
        return;
    }
    default: break;
    }
    if (IsTwoWordRefCode(code)) {
        (void)array.SetPageAt(i, page);
        (void)array.SetRefSlotAt(i, slot);
    } else if (IsPageReference(code)) {
        (void)array.SetPageAt(i, page);
    } else {
        // No branch above has written anything for such a type, so the element stays as it was and
        // only the report is made.
        ReportType(messages::Id::ArrayCannotCopyType, code);
    }
}

// Without an argument the element keeps what it held, so an Insert with no value leaves the new
// element as the array made it.
void SetElementFromArgument(IVMArray& array, int32_t i, const SHLLArg* arg) {
    const CObjType* type = array.GetElementType();
    if (type == nullptr || arg == nullptr) return;
    SetFromArgument(array, i, array.GetElementTypeCode(), *type, *arg);
}

// Element i of `to` from element j of `from`, by `to`'s type.
void CopyAs(IVMArray& to, int32_t i, IVMArray& from, int32_t j, int32_t code, const CObjType& type) {
    using namespace arraylib;
    // The same choice by type as in SetFromArgument, with an element as the source. The two must
    // accept the same types, or a value that can be pushed could not be copied between arrays.
    switch (code) {
    case kTypeInt:
    case kTypeBool:
    case kTypeEnum: (void)to.SetInt(i, GetElementInt(from, j)); return;
    case kTypeFloat: (void)to.SetFloat(i, GetElementFloat(from, j)); return;
    case kTypeString: (void)to.SetString(i, GetElementString(from, j).c_str()); return;
    case kTypeStruct: {
        IVMStruct* element = to.GetStruct(i);
        IVMStruct* source = from.GetStruct(j);
        if (element != nullptr && source != nullptr) (void)element->CopyFrom(source);
        return;
    }
    case kTypeGenericRef:
        (void)to.SetPageAt(i, from.GetPageAt(j));
        if (type.GetSlotCount() == 2) (void)to.SetRefSlotAt(i, from.GetRefSlotAt(j));
        return;
    case kTypeOptional: {
        const int32_t flag = from.GetOptionalAt(j);
        (void)to.SetOptionalAt(i, flag);
        const CObjType& inner = type.FrontSubType();
        // With a flag other than 0 there is no inner value to carry over, so the flag alone is
        // copied.
        if (flag == 0) CopyAs(to, i, from, j, EffectiveCode(inner), inner);
        return;
    }
    default: break;
    }
    if (IsTwoWordRefCode(code)) {
        (void)to.SetPageAt(i, from.GetPageAt(j));
        (void)to.SetRefSlotAt(i, from.GetRefSlotAt(j));
    } else if (IsPageReference(code)) {
        (void)to.SetPageAt(i, from.GetPageAt(j));
    } else {
        ReportType(messages::Id::ArrayCannotCopyType, code);
    }
}

// Only the target's element type is consulted; the source is read as that type.
void CopyElement(IVMArray& to, int32_t i, IVMArray& from, int32_t j) {
    const CObjType* type = to.GetElementType();
    if (type != nullptr) CopyAs(to, i, from, j, to.GetElementTypeCode(), *type);
}

// Copies n elements of `from` from `start` into `to` at `position`, after
// moving both starts into range; the number copied, zero or negative when
// nothing lay in range.
int32_t Copy(IVMArray& to, int32_t position, IVMArray& from, int32_t start, int32_t n) {
    // The sums below can pass the int range, for example a start of 10 with n at INT32_MAX, so
    // they are done in 64 bits.
    int64_t at = position;
    int64_t first = start;
    int64_t length = n;
    // Cutting elements off one front moves the other start by as many, so that pairs stay matched.
    // Position -2, start 1 and n 5 become position 0, start 3 and length 3: source elements 3, 4
    // and 5 go to 0, 1 and 2. Each correction only raises the other start, so one pass settles
    // both.
    while (first < 0 || at < 0) {
        if (first < 0) {
            at -= first;
            length += first;
            first = 0;
        }
        if (at < 0) {
            first -= at;
            length += at;
            at = 0;
        }
    }
    // Clipping to each array's end can turn the length negative: start 5 and n 2 on a source of 3
    // elements give 3 - 5 = -2, which is returned as it is and copies nothing.
    if (first + length > from.GetCount()) length = from.GetCount() - first;
    if (at + length > to.GetCount()) length = to.GetCount() - at;
    if (length > 0) {
        const auto i = static_cast<int32_t>(at);
        const auto j = static_cast<int32_t>(first);
        const auto count = static_cast<int32_t>(length);
        // Within one array a copy to a later, overlapping place runs from
        // the end, so that no element is read after it was overwritten.
        if (&to == &from && first < at && at < first + length) {
            // Copying three elements from 0 to 1 moves 2 to 3, then 1 to 2, then 0 to 1; going
            // forward would spread element 0 over all of them.
            for (int32_t k = count - 1; k >= 0; --k) CopyElement(to, i + k, from, j + k);
        } else {
            for (int32_t k = 0; k < count; ++k) CopyElement(to, i + k, from, j + k);
        }
    }
    // This is the length that lay in range, whatever the single element copies did.
    return ClampToInt32(length);
}

// The code an element is set by from an argument: an optional's inner one.
int32_t FilledCode(IVMArray& array) {
    // An array without an element type gives void, which matches neither the text check nor the
    // struct check of the callers. Nested optionals are peeled until a type that is not optional
    // is reached, so an optional string counts as a string.
    const CObjType* type = array.GetElementType();
    if (type == nullptr) return kTypeVoid;
    int32_t code = array.GetElementTypeCode();
    while (code == kTypeOptional && !type->subTypes.empty()) {
        type = &type->FrontSubType();
        code = arraylib::EffectiveCode(*type);
    }
    return code;
}

// A fill copies its text into every element it fills: one text of a
// megabyte made n megabytes in one call. It may copy as much text as one
// value's copy may make, no more; past that it is refused before anything
// is made, with a line naming the call.
bool FillFits(IVMArray& array, int64_t count, const SHLLArg* value, const char* call) {
    // Only text is measured, and only when there is something to fill. A text of 1,000 bytes for
    // 5,000 elements is weighed as 5,000,000 bytes against the limit.
    if (count <= 0 || value == nullptr || FilledCode(array) != kTypeString) return true;
    const uint64_t bytes = uint64_t(value->GetString().size()) * uint64_t(count);
    if (bytes <= CPageTable::kMaxCopyText) return true;
    WriteLogLine(common::Format(messages::Text(messages::Id::ArrayFillTextTooLarge), call,
                                static_cast<unsigned long long>(bytes),
                                static_cast<unsigned long long>(CPageTable::kMaxCopyText)));
    return false;
}

// The range is clipped as in Copy: start -2 and n 5 become start 0 and length 3. A refused fill
// returns 0, while a start past the end returns a negative length: start 10 on 4 elements gives -6
// whatever n of 1 or more was asked for.
int32_t Fill(IVMArray& array, int32_t start, int32_t n, const SHLLArg* value, const char* call) {
    int64_t first = start;
    int64_t length = n;
    if (first < 0) {
        length += first;
        first = 0;
    }
    if (first + length > array.GetCount()) length = array.GetCount() - first;
    if (!FillFits(array, length, value, call)) return 0;
    // A struct's copies, each a value copy of its own, share one copy's
    // bounds over the whole fill, so that its texts are counted together.
    // The scope names no page: each copy names its source itself.
    CPageTable* table = GetHLLPageTable();
    // Held outside the block below so that the scope lasts until the function returns and covers
    // each copy of the loop.
    std::optional<CPageTable::CCopyScope> scope;
    if (table != nullptr && length > 0 && FilledCode(array) == kTypeStruct) {
        scope.emplace(*table, -1);
        if (!scope->Allowed()) return 0;
    }
    // This tests the element's own code, not FilledCode: an optional string must have its flag set
    // too, so it goes through the general loop below.
    if (value != nullptr && length > 0 && array.GetElementTypeCode() == kTypeString) {
        // Read once, not once an element.
        const std::string text = value->GetString();
        for (int64_t k = 0; k < length; ++k) (void)array.SetString(static_cast<int32_t>(first + k), text.c_str());
        return ClampToInt32(length);
    }
    for (int64_t k = 0; k < length; ++k) SetElementFromArgument(array, static_cast<int32_t>(first + k), value);
    return ClampToInt32(length);
}

// A negative size is taken as 0. One past the int range is not passed to the array, since the cast
// would change it, and ends in the same notice as an allocation that failed.
bool Alloc(IVMArray& array, int64_t n) {
    if (n <= INT32_MAX && array.Alloc(static_cast<int32_t>(std::max<int64_t>(n, 0)))) return true;
    return usernotice::Error(messages::Text(messages::Id::ArrayAllocFailed));
}

// A size past the int range is refused, as a size the heap cannot hold.
bool Resize(IVMArray& array, int64_t n) { return n <= INT32_MAX && array.Resize(static_cast<int32_t>(n)); }

void Insert(IVMArray& array, int32_t i, const SHLLArg* value) {
    // An index outside the array is moved to the nearest end: on 4 elements, -3 inserts at 0 and
    // 100 at 4. PushBack relies on the count itself being accepted, which appends.
    const int32_t at = std::clamp(i, 0, array.GetCount());
    if (!array.Insert(at)) {
        (void)usernotice::Error(messages::Text(messages::Id::ArrayElementInsertFailed));
        return;
    }
    SetElementFromArgument(array, at, value);
}

// The n elements from i, or those up to the end.
bool Erase(IVMArray& array, int32_t i, int32_t n) {
    const int32_t count = array.GetCount();
    if (n < 1 || i < 0 || i >= count) return false;
    // The sum is done in 64 bits because i + n may pass the int range. With 5 elements, i 3 and n
    // 10 the end is 5, and the marks cover elements 3 and 4.
    const auto end = static_cast<size_t>(std::min<int64_t>(int64_t(i) + n, count));
    std::vector<bool> erase(end, false);
    std::fill(erase.begin() + i, erase.end(), true);
    return arraylib::EraseMarked(array, erase);
}

void EmplaceBack(SVMValue& result, IVMArray& array) {
    // The count before growing is the index of the new last element, which every reference below
    // is made from.
    const int32_t old = array.GetCount();
    (void)Resize(array, int64_t(old) + 1);
    const int32_t code = array.GetElementTypeCode();
    if (code == kTypeGenericRef) {
        (void)usernotice::Error(messages::Text(messages::Id::ArrayEmplaceBackOnGenericRef));
        result.SetRef(-1, 0, code);
        return;
    }
    switch (code) {
    // These values lie in the array's own page, so the reference is that page with the element's
    // index as slot.
    case kTypeInt:
    case kTypeFloat:
    case kTypeBool:
    case kTypeEnum: result.SetRef(array.GetPageNumber(), old, code); return;
    // The element is itself a reference of two words. The page and slot stored in it are handed
    // on, so the result refers to what the element refers to and not to the element.
    case kTypeRefInt:
    case kTypeRefFloat:
    case kTypeRefBool:
    case kTypeRefOptional:
    case kTypeRefStructRef:
    case kTypeRefEnum: result.SetRef(array.GetPageAt(old), array.GetRefSlotAt(old), code); return;
    case kTypeString:
    case kTypeStruct:
    case kTypeRefString:
    case kTypeRefStruct:
    case kTypeDelegate:
    case kTypeRefDelegate:
    case kTypeArray:
    case kTypeRefArray:
    case kTypeOptional:
        // The same one-word (or optional) reference At gives: a reference
        // of the generic code would take two stack words where the script
        // expects one.
        arraylib::ElementReference(result, array, old);
        return;
    default:
        ReportType(messages::Id::ArrayCannotReferenceType, code);
        result.SetRef(-1, 0, code);
        return;
    }
}

void Shuffle(IVMArray& array, int32_t seed) {
    const int32_t count = array.GetCount();
    if (count < 2) return;
    math::CShiftRand random;
    // A seed of 0 or more gives the same order each time for the same count; a negative one takes
    // the clock instead.
    random.Seed(seed >= 0 ? seed : static_cast<int32_t>(thread::GetMonotonicTime()));
    for (int32_t c = 1; c < count; ++c) {
        // Element c changes places with one of 0 to c, itself included, so it may stay where it
        // is: for c = 3 the remainder by 4 gives 0 to 3. One number is drawn for each c in rising
        // order, and changing that would change the order a given seed produces.
        const uint32_t j = random.Next() % (static_cast<uint32_t>(c) + 1u);
        (void)array.SwapElements(c, static_cast<int32_t>(j));
    }
}

void Reverse(IVMArray& array) {
    const int32_t count = array.GetCount();
    // Half the count, rounded down, leaves the middle element of an odd count alone: for 5
    // elements the swaps are 0 with 4 and 1 with 3.
    for (int32_t i = 0; i < count / 2; ++i) (void)array.SwapElements(i, count - 1 - i);
}

void StructPageNumbers(SVMValue& result, IVMArray& array) {
    const int32_t count = array.GetCount();
    std::vector<int32_t> numbers;
    numbers.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        IVMStruct* element = array.GetStruct(i);
        // One element without a page voids the whole answer: the numbers gathered so far are
        // dropped, so the script gets an empty array and not a partial list whose positions no
        // longer match.
        if (element == nullptr) {
            (void)usernotice::Error(messages::Text(messages::Id::ArrayStructPageGetFailed));
            numbers.clear();
            break;
        }
        numbers.push_back(element->GetPageNumber());
    }
    result.SetIntArray(numbers);
}

}  // namespace

void ArrayDispatch(SVMValue* result, unsigned index, SHLLArg** args) {
    // Without a place for the result the call is dropped whole, its effects on the array included.
    if (result == nullptr) return;
    if (index >= kArrayFunctionCount) {
        result->SetInvalid();
        return;
    }
    IVMArray* array = ArrayArg(args, 0);
    const size_t secondAt = SecondArrayPosition(index);
    IVMArray* second = secondAt > 0 ? ArrayArg(args, secondAt) : nullptr;
    // A missing second array is as fatal as a missing first one: there is
    // nothing to copy from or compare with.
    if (array == nullptr || (secondAt > 0 && second == nullptr)) {
        (void)RaiseScriptError(messages::Text(messages::Id::ArrayCalledOnNull));
        SetNeutral(*result, index);
        return;
    }
    IVMArray& a = *array;
    // Functions that give nothing simply return from the switch and leave this void type; the
    // others overwrite it.
    result->SetType(kTypeVoid);
    // True means the call has been dealt with there, so the switch below sees only the remaining
    // functions.
    if (arraylib::DispatchOrdered(*result, index, a, second, args)) return;
    switch (index) {
    case kArrayAlloc: (void)Alloc(a, IntArg(args, 1)); return;
    case kArrayResize: (void)Resize(a, IntArg(args, 1)); return;
    case kArrayResizeFill: {
        const int32_t old = a.GetCount();
        const int32_t n = IntArg(args, 1);
        // Checked before the resize, so that a refused fill leaves the array at its old size.
        // Growing from 3 to 10 weighs 7 copies of the text; when shrinking, the count is negative
        // and passes.
        if (!FillFits(a, int64_t(n) - old, Arg(args, 2), "ResizeFill")) return;
        (void)Resize(a, n);
        // Only the added elements are filled. Had the resize failed, Fill would clip against the
        // unchanged count, find a length of 0 and write nothing.
        if (n > old) (void)Fill(a, old, n - old, Arg(args, 2), "ResizeFill");
        return;
    }
    case kArrayAssignArray:
        // Assigning an array to itself keeps it: allocating first would
        // empty the very elements to copy.
        if (second == &a) return;
        // The target first gets the source's size, because Copy clips to the target and does not
        // grow it.
        if (Alloc(a, second->GetCount())) (void)Copy(a, 0, *second, 0, second->GetCount());
        return;
    case kArrayToRefArray:
    // The result names the page of this same array; no elements are copied here.
    case kArrayToRefArray2: result->SetElementRefArray(a.GetPageNumber()); return;
    case kArrayFree:
    case kArrayFree2: (void)a.Free(); return;
    case kArrayPushBack:
    case kArrayPushBack2: Insert(a, a.GetCount(), Arg(args, 1)); return;
    case kArrayPopBack:
        // An empty array is left alone, as the size asked for would otherwise be -1.
        if (a.GetCount() > 0) (void)Resize(a, a.GetCount() - 1);
        return;
    case kArrayEmplaceBack: EmplaceBack(*result, a); return;
    case kArrayAppend:
    case kArrayAppend2: {
        const int32_t old = a.GetCount();
        // Both counts are read before the resize because the array may be appended to itself. With
        // 2 elements, old and added are 2, the array grows to 4, and elements 0 and 1 are copied
        // to 2 and 3; reading the count afterwards would give 4.
        const int32_t added = second->GetCount();
        if (Resize(a, int64_t(old) + added)) (void)Copy(a, old, *second, 0, added);
        return;
    }
    case kArrayInsert: Insert(a, IntArg(args, 1), Arg(args, 2)); return;
    case kArrayErase: result->SetBool(Erase(a, IntArg(args, 1), IntArg(args, 2))); return;
    case kArrayCount:
    case kArrayCount2: result->SetInt(a.GetCount()); return;
    case kArrayEmpty: result->SetBool(a.GetCount() == 0); return;
    case kArrayNotEmpty: result->SetBool(a.GetCount() != 0); return;
    case kArrayFillAll: result->SetInt(Fill(a, 0, a.GetCount(), Arg(args, 1), "FillAll")); return;
    case kArrayFill: result->SetInt(Fill(a, IntArg(args, 1), IntArg(args, 2), Arg(args, 3), "Fill")); return;
    // The copying calls from here on leave the target's size alone: what does not fit is cut off,
    // and the result tells how many elements lay in range.
    case kArrayCopyFrom: result->SetInt(Copy(a, 0, *second, 0, second->GetCount())); return;
    case kArrayCopyFromAt: result->SetInt(Copy(a, IntArg(args, 1), *second, 0, second->GetCount())); return;
    case kArrayCopyRangeFrom: result->SetInt(Copy(a, 0, *second, IntArg(args, 2), IntArg(args, 3))); return;
    case kArrayCopy: result->SetInt(Copy(a, IntArg(args, 1), *second, IntArg(args, 3), IntArg(args, 4))); return;
    case kArrayReverse: Reverse(a); return;
    case kArrayShuffle: Shuffle(a, IntArg(args, 1)); return;
    case kArrayAt:
    case kArrayAt2: arraylib::ElementReference(*result, a, IntArg(args, 1)); return;
    case kArrayFirst:
    case kArrayFirst2: arraylib::ElementReference(*result, a, 0); return;
    case kArrayLast:
    // For an empty array this asks for index -1, and First for index 0; neither is checked here,
    // so the answer is left to ElementReference.
    case kArrayLast2: arraylib::ElementReference(*result, a, a.GetCount() - 1); return;
    case kArrayStructPageNumbers: StructPageNumbers(*result, a); return;
    // Reached by an index within the library's count that neither DispatchOrdered nor this switch
    // handles.
    default: result->SetInvalid(); return;
    }
}

void RegisterArrayLibrary() { (void)hllbinder::RegisterDispatcher("Array", &ArrayDispatch); }

}  // namespace vant3vm
