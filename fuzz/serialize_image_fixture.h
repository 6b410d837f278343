// The code file and heap the serialize loader's fuzz target and its seeds
// share: a few globals of every stored kind in one object group, structs
// nesting by value, arrays of two, three and four levels, and a struct
// array.
#pragma once

#include <cstdint>

namespace heaptest {
class CHeapFixture;
}  // namespace heaptest

namespace serializefuzz {

struct SSerializeHeap {
    int32_t globalPage = -1;
    int32_t structArray = -1;  // two elements
};

// Adds the tables to a fresh fixture and builds the global page (every
// global with a page of its kind) and the struct array. False when the heap
// cannot be built.
bool BuildSerializeHeap(heaptest::CHeapFixture& f, SSerializeHeap& heap);

}  // namespace serializefuzz
