// The script's "Array" library: sizing, inserting, erasing, filling and
// copying script arrays, references to their elements, and the sorts,
// searches, filters and comparisons over them. Every function takes the
// array first and reaches it only through its IVMArray view; where two
// indexes share a name they behave the same.
#pragma once

#include <cstdint>

namespace vant3vm {

struct SHLLArg;
struct SVMValue;

enum EArrayFunction : unsigned {
    kArrayAlloc = 0,
    kArrayResize = 1,
    kArrayResizeFill = 2,
    kArrayAssignArray = 3,
    kArrayToRefArray = 4,
    kArrayToRefArray2 = 5,
    kArrayFree = 6,
    kArrayFree2 = 7,
    kArrayPushBack = 8,
    kArrayPushBack2 = 9,
    kArrayPopBack = 10,
    kArrayEmplaceBack = 11,
    kArrayAppend = 12,
    kArrayAppend2 = 13,
    kArrayInsert = 14,
    kArrayErase = 15,
    kArrayEraseFirstIf = 16,
    kArrayEraseValues = 17,
    kArrayEraseIf = 18,
    kArrayKeepIf = 19,
    kArrayCount = 20,
    kArrayCountIf = 21,
    kArrayCount2 = 22,
    kArrayCountIf2 = 23,
    kArrayEmpty = 24,
    kArrayAllOf = 25,
    kArrayNotEmpty = 26,
    kArrayAnyOf = 27,
    kArrayFillAll = 28,
    kArrayFill = 29,
    kArrayCopyFrom = 30,
    kArrayCopyFromAt = 31,
    kArrayCopyRangeFrom = 32,
    kArrayCopy = 33,
    kArraySortBy = 34,
    kArraySort = 35,
    kArraySort2 = 36,
    kArraySortDescending = 37,
    kArrayQuickSort = 38,
    kArrayQuickSortBy = 39,
    kArrayEquals = 40,
    kArrayEqualsBy = 41,
    kArrayIndexOf = 42,
    kArrayLastIndexOf = 43,
    kArrayIndexOfRange = 44,
    kArrayLastIndexOfRange = 45,
    kArrayFindIndexIf = 46,
    kArrayFindLastIndexIf = 47,
    kArrayFindIndexIfRange = 48,
    kArrayFindLastIndexIfRange = 49,
    kArrayLowerBound = 50,
    kArrayLowerBoundBy = 51,
    kArrayUpperBound = 52,
    kArrayUpperBoundBy = 53,
    kArrayBinarySearch = 54,
    kArrayBinarySearchBy = 55,
    kArrayContains = 56,
    kArrayAnyOf2 = 57,
    kArrayWhere = 58,
    kArrayReverse = 59,
    kArrayShuffle = 60,
    kArrayDistinct = 61,
    kArrayDistinctBy = 62,
    kArrayUnique = 63,
    kArrayUniqueBy = 64,
    kArrayAt = 65,
    kArrayAt2 = 66,
    kArrayFirst = 67,
    kArrayFirst2 = 68,
    kArrayFirstIf = 69,
    kArrayFirstIf2 = 70,
    kArrayLast = 71,
    kArrayLast2 = 72,
    kArrayLastIf = 73,
    kArrayLastIf2 = 74,
    kArrayMin = 75,
    kArrayMin2 = 76,
    kArrayMinBy = 77,
    kArrayMinBy2 = 78,
    kArrayMax = 79,
    kArrayMax2 = 80,
    kArrayMaxBy = 81,
    kArrayMaxBy2 = 82,
    kArrayStructPageNumbers = 83,
    kArrayFunctionCount = 84,
};

// The dispatcher (see hll_values.h for the convention). A missing array, and
// a missing second array where one is taken, raises the null-object script
// error and gives the function's neutral result; an unknown index gives the
// invalid value.
void ArrayDispatch(SVMValue* result, unsigned index, SHLLArg** args);

// Serves "Array" with the dispatcher from now on.
void RegisterArrayLibrary();

// The most pair tests DistinctBy asks of its script method in one call,
// about a second of calls (4,096 elements no two alike): the test is the
// script's own equality, so nothing orders or hashes the elements, and a
// million distinct ones would ask half a trillion. A call that would ask
// more leaves the array as it was, with a log line.
inline constexpr uint64_t kMaxDistinctByTests = uint64_t{1} << 23;
// Sets that bound; 0 restores it.
void SetDistinctByTestLimitForTest(uint64_t tests);

// The most comparator calls SortBy's insertion sort makes in one call,
// about half a second of calls (2,896 reversed elements, some 4,000 in no
// chosen order): within them every sort asks what it always asked, and a
// sort that would ask more (a reversed million, half a trillion) finishes
// with a stable merge sort of the whole array by the same comparator, n
// log2 n calls more at most.
inline constexpr uint64_t kSortByInsertionCalls = uint64_t{1} << 22;
// Sets that budget; 0 restores it.
void SetSortByCallBudgetForTest(uint64_t calls);

}  // namespace vant3vm
