/*
 * Turns heap descriptions into a compact byte string and fills a fake machine from any byte
 * string. Both directions walk the same order: globals, structs, functions, pages, the global
 * page, then three lists of words, with a count byte before each list. The format has no tags or
 * checks, so a field added or moved on one side must change on the other, and inputs already saved
 * would then decode differently. Reading past the end gives zeros, which lets every input decode
 * to some machine.
 */
#include "debugger_fake_heap.h"

#include <cstring>

namespace fuzzdebugger {

namespace {

// Counts, codes and small numbers are single bytes; words are four.
class CWriter {
public:
    // Keeps the low eight bits: -1 becomes 255, which SignedByte turns back into -1. A count of
    // 256 would be stored as 0, so encoded lists must stay below 256 entries.
    void Byte(int32_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
    // Lowest byte first; the cast to unsigned makes the shifts plain bit moves for negative values
    // too.
    void Word(int32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    }
    // Writes a type before its elements, recursively: code 79 holding code 10 becomes 79, 1, 10,
    // 0.
    void Type(const SHeapType& type) {
        Byte(type.code);
        Byte(static_cast<int32_t>(type.element.size()));
        for (const SHeapType& e : type.element) Type(e);
    }
    std::vector<uint8_t> bytes;
};

// Borrows the bytes, which must outlive the reader. The position only moves forward and stops at
// the size.
class CReader {
public:
    CReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    // Past the end this gives 0 with no error, so later counts read as 0 and their loops do not
    // run.
    int32_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    int32_t SignedByte() { return static_cast<int8_t>(Byte()); }
    // Missing bytes count as zero: with only 1 and 2 left, the result is 513.
    int32_t Word() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
        return static_cast<int32_t>(v);
    }
    // At level 6 the count is still read but its elements are not, so their bytes are taken as
    // whatever field comes next. The cap also bounds the recursion.
    debugfile::CObjectType Type(int level) {
        const int32_t code = Byte();
        const int32_t count = Byte();
        std::vector<debugfile::CObjectType> elements;
        // Types nest a few levels in scripts; deeper input is cut.
        for (int32_t i = 0; i < count && level < 6; ++i) elements.push_back(Type(level + 1));
        return debugfile::CObjectType(code, "T" + std::to_string(code), std::move(elements));
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

void WriteList(CWriter& out, const std::vector<SHeapType>& types) {
    out.Byte(static_cast<int32_t>(types.size()));
    for (const SHeapType& t : types) out.Type(t);
}

// Names follow the position in the list, so globals, members and locals each start again at "v0".
std::vector<debuggertest::SFakeVariable> ReadList(CReader& in) {
    std::vector<debuggertest::SFakeVariable> list;
    const int32_t count = in.Byte();
    for (int32_t i = 0; i < count; ++i) list.push_back({VariableName(static_cast<size_t>(i)), in.Type(0)});
    return list;
}

}  // namespace

std::string VariableName(size_t index) { return "v" + std::to_string(index); }

std::vector<uint8_t> EncodeHeap(const SHeap& heap) {
    CWriter out;
    WriteList(out, heap.globals);
    out.Byte(static_cast<int32_t>(heap.structs.size()));
    for (const auto& members : heap.structs) WriteList(out, members);
    out.Byte(static_cast<int32_t>(heap.functions.size()));
    for (const auto& locals : heap.functions) WriteList(out, locals);
    out.Byte(static_cast<int32_t>(heap.pages.size()));
    for (const SHeapPage& page : heap.pages) {
        out.Byte(page.kind);
        out.Byte(page.structNumber);
        out.Byte(page.function);
        out.Byte(page.objectPage);
        out.Type(page.elementType);
        out.Byte(page.refCount);
        // The length is in bytes for both forms, so nine words are written as 36. At most 63 words
        // fit, since 64 would give 256 and wrap to 0.
        if (page.kind == 2) {
            out.Byte(static_cast<int32_t>(page.text.size()));
            for (const char c : page.text) out.Byte(static_cast<unsigned char>(c));
        } else {
            out.Byte(static_cast<int32_t>(page.words.size() * 4));
            for (const int32_t w : page.words) out.Word(w);
        }
    }
    out.Byte(heap.globalPage);
    for (const auto* list : {&heap.frames, &heap.structStack, &heap.returns}) {
        out.Byte(static_cast<int32_t>(list->size()));
        for (const int32_t v : *list) out.Word(v);
    }
    return out.bytes;
}

// Expects a fresh machine: the globals are replaced, but structs, functions, pages and stacks are
// appended to what is there.
void DecodeHeap(const uint8_t* data, size_t size, debuggertest::CFakeVM& vm) {
    CReader in(data, size);
    vm.globals = ReadList(in);
    const int32_t structCount = in.Byte();
    for (int32_t i = 0; i < structCount; ++i) vm.structs.push_back({"S" + std::to_string(i), ReadList(in)});
    const int32_t functionCount = in.Byte();
    for (int32_t i = 0; i < functionCount; ++i) vm.functions.push_back({"F@" + std::to_string(i), ReadList(in)});
    const int32_t pageCount = in.Byte();
    for (int32_t i = 0; i < pageCount; ++i) {
        debuggertest::SFakePage page;
        page.kind = in.SignedByte();
        // A kind byte of 255 reads as -1 and makes a page that holds its index but does not exist,
        // so later pages keep their numbers.
        page.exists = page.kind != -1;
        page.structNumber = in.SignedByte();
        page.function = in.SignedByte();
        page.objectPage = in.SignedByte();
        page.elementType = in.Type(0);
        page.refCount = in.SignedByte();
        const int32_t bytes = in.Byte();
        // Bytes are taken raw whatever the kind, so a page's size need not be a multiple of four.
        for (int32_t b = 0; b < bytes; ++b) page.memory.bytes.push_back(static_cast<uint8_t>(in.Byte()));
        vm.pages.push_back(std::move(page));
    }
    vm.globalPage = in.SignedByte();
    // Same order as the lists in EncodeHeap; the values are full words and may name no page at
    // all.
    for (auto* list : {&vm.frames, &vm.structStack, &vm.returns}) {
        const int32_t count = in.Byte();
        for (int32_t i = 0; i < count; ++i) list->push_back(in.Word());
    }
}

SHeap SampleHeap() {
    SHeap heap;
    const SHeapType intType{10, {}};
    heap.globals = {intType, {12, {}}, {18, {}}, {0, {}}, {79, {intType}}, {13, {}}, {63, {}}, {86, {intType}}, {0, {}}};
    heap.structs = {{intType, {21, {}}, {0, {}}}};
    heap.functions = {{intType}, {{12, {}}, {82, {intType}}, {0, {}}}};
    // Pages are referred to by position: frames 6 and 5 are the two pages of kind 1, and 4 on the
    // struct stack is the page of kind 4. Inserting a page earlier means renumbering these and the
    // words that hold page numbers. Word counts match the type lists, such as nine for the nine
    // globals.
    heap.pages = {
        {0, 0, 0, -1, intType, 1, {7, 1, 4, 1, 2, 4, 3, 9, 0}, ""},
        {2, 0, 0, -1, intType, 2, {}, "hi"},
        {3, 0, 0, -1, intType, 1, {10, 20, 30}, ""},
        {5, 0, 0, -1, intType, 1, {4, 0, 4, -1, 1, -1}, ""},
        {4, 0, 0, -1, intType, 3, {5, 4, 0}, ""},
        {1, 0, 0, -1, intType, 1, {9}, ""},
        {1, 0, 1, 4, intType, 1, {1, 4, 0}, ""},
        {-1, 0, 0, -1, intType, 0, {}, ""},
    };
    heap.globalPage = 0;
    heap.frames = {6, 5};
    heap.structStack = {4};
    heap.returns = {-1, 50};
    return heap;
}

}  // namespace fuzzdebugger
