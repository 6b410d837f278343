// A script machine's debug views answering whatever pages, sizes, types and
// stacks a byte string describes, for the debugger's fuzz targets; the seed
// writers make such strings from readable heap descriptions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "debugger/debugfile/fake_vm_views.h"

namespace fuzzdebugger {

// A type: its code and, for arrays, references and optionals, its element.
struct SHeapType {
    int32_t code = 10;
    std::vector<SHeapType> element;
};

struct SHeapPage {
    int32_t kind = 0;
    int32_t structNumber = 0;
    int32_t function = 0;
    int32_t objectPage = -1;
    SHeapType elementType;
    int32_t refCount = 1;
    // Stored as bytes; a string page's text is its bytes.
    std::vector<int32_t> words;
    std::string text;
};

struct SHeap {
    std::vector<SHeapType> globals;
    std::vector<std::vector<SHeapType>> structs;
    std::vector<std::vector<SHeapType>> functions;
    std::vector<SHeapPage> pages;
    int32_t globalPage = 0;
    std::vector<int32_t> frames;
    std::vector<int32_t> structStack;
    std::vector<int32_t> returns;
};

std::vector<uint8_t> EncodeHeap(const SHeap& heap);
// Reads as much as the bytes give; everything missing is empty or 0.
void DecodeHeap(const uint8_t* data, size_t size, debuggertest::CFakeVM& vm);
// Names the decoder gives variables and members: "v0", "v1", ...
std::string VariableName(size_t index);

// A small heap of every page kind, for the seeds.
SHeap SampleHeap();

}  // namespace fuzzdebugger
