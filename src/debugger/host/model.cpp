/*
 * Reads the virtual machine's pages through three debug views and turns them into names, types,
 * values and display text; it can also overwrite a single slot. Binding comes first, and the page
 * queries answer with empty or placeholder results while a view they need is null. A query usually
 * goes from page number to page kind, and the kind decides which view supplies the slot's count,
 * name or type. Raw contents are fetched from the page again at each call, so no buffer pointer is
 * kept between calls. Call frames are a snapshot instead and change only when they are rebuilt.
 */
#include "debugger/host/model.h"

#include <cstring>

#include "foundation/debug_info.h"
#include "foundation/format.h"
#include "foundation/imemory.h"
#include "foundation/main_system.h"
#include "platform/text/codepage.h"
#include "vm/debug_views.h"
#include "vm/vm.h"

namespace zelkanalysis {

namespace {

// Type records nest a few levels; a broken one could loop.
constexpr int kMaxOptionalLevels = 32;

// Each text is converted once, on the first call, and lives until exit, so the returned reference
// stays valid. A key other than "global" and "function" gets the structure text.
const std::string& CpText(const char* utf8Key) {
    static const std::string globalPage = platform::text::Utf8ToCodePageLossy("グローバル页");
    static const std::string function = platform::text::Utf8ToCodePageLossy("函数");
    static const std::string structure = platform::text::Utf8ToCodePageLossy("構造体");
    if (std::strcmp(utf8Key, "global") == 0) return globalPage;
    if (std::strcmp(utf8Key, "function") == 0) return function;
    return structure;
}

struct SViews {
    IVMDebug* control = nullptr;
    IVMDebugPage* pages = nullptr;
    IVMDebugAinFile* code = nullptr;
};

// All three views or nothing: on false the struct may be partly filled. Both callers pass a local
// one and return before copying it, so a failed attempt leaves their earlier views in place.
bool BindViews(SViews& views) {
    IVM* vm = mainsystem::QueryService<IVM>(kIID_IVM);
    if (!vm) return false;
    views.control = static_cast<IVMDebug*>(vm->QueryInterface(kIID_IVMDebug));
    views.pages = static_cast<IVMDebugPage*>(vm->QueryInterface(kIID_IVMDebugPage));
    views.code = static_cast<IVMDebugAinFile*>(vm->QueryInterface(kIID_IVMDebugAinFile));
    return views.control && views.pages && views.code;
}

// A page's bytes; null data when it does not exist or is empty.
struct SData {
    uint8_t* data = nullptr;
    // In bytes, and zero whenever data is null.
    int64_t size = 0;
    // Slots are 4-byte words, and all the words asked for must lie inside the page. With 12 bytes,
    // slot 2 passes since (2 + 1) * 4 is 12, and slot 3 fails with 16. The 64-bit arithmetic keeps
    // a large 32-bit slot number from overflowing.
    bool HasSlot(int64_t slot, int64_t words = 1) const {
        return data && slot >= 0 && (slot + words) * 4 <= size;
    }
    // Checks nothing: HasSlot must have accepted the slot first. The copy avoids reading an
    // int32_t through a byte pointer.
    int32_t Word(int64_t slot) const {
        int32_t value = 0;
        std::memcpy(&value, data + slot * 4, sizeof value);
        return value;
    }
};

// Null views, no memory, no buffer and a size of zero or less all end as null data with size 0, so
// callers need one test. Otherwise the pointer is the memory's own buffer, which is how
// SetSlotValue reaches the page itself.
SData DataOf(IVMDebugPage* pages, int32_t page) {
    SData out;
    IMemory* memory = pages ? pages->GetPageMemory(page) : nullptr;
    if (!memory) return out;
    const int size = memory->GetSize();
    out.data = memory->GetBuffer();
    out.size = out.data && size > 0 ? size : 0;
    if (out.size == 0) out.data = nullptr;
    return out;
}

}  // namespace

// ---- free functions

bool IsReferenceType(const IDebugFileObjType* type) {
    // Code 86 is a wrapper, so its element decides: 86 around 12 gives true, 86 around 10 gives
    // false. The level limit ends a chain of wrappers that never reaches another code.
    for (int level = 0; type && level < kMaxOptionalLevels; ++level) {
        switch (type->GetTypeCode()) {
        case 12: case 13: case 18: case 19: case 20: case 21: case 51: case 63: case 67: case 74: case 75:
        case 79: case 80: case 82: case 87: case 89: case 93:
            return true;
        case 86: type = type->GetSubType(0); continue;
        default: return false;
        }
    }
    return false;
}

// The type's own width plus one for a wrapper of code 86. An int (10) is 1 and an optional int (86
// around 10) is 2. A null type or a code not listed adds nothing.
int32_t SlotWidth(const IDebugFileObjType* type) {
    int32_t extra = 0;
    for (int level = 0; type && level < kMaxOptionalLevels; ++level) {
        switch (type->GetTypeCode()) {
        case 10: case 11: case 12: case 13: case 20: case 21: case 47: case 63: case 67: case 79: case 80: case 92:
            return extra + 1;
        case 18: case 19: case 51: case 87: case 89: case 93: return extra + 2;
        // The width of code 82 depends on its element alone: around an int (10) it is 2, around a
        // string (12) it is 1.
        case 82: {
            const IDebugFileObjType* element = type->GetSubType(0);
            if (!element) return extra;
            switch (element->GetTypeCode()) {
            case 10: case 11: case 47: case 82: case 86: case 92: case 100: return extra + 2;
            case 12: case 13: case 63: case 79: return extra + 1;
            default: return extra;
            }
        }
        case 86: {
            const IDebugFileObjType* element = type->GetSubType(0);
            if (!element) return extra;
            // Wrappers directly inside each other count once, at the innermost: 86 around 86
            // around 10 adds 1 on the second pass only and ends as 2.
            if (element->GetTypeCode() != 86) ++extra;
            type = element;
            continue;
        }
        default: return extra;
        }
    }
    return extra;
}

// Rewrites '@' as "::". A digit 0, 1 or 2 after it repeats the last name segment: "A::Foo@0"
// becomes "A::Foo::Foo", "Foo@1" becomes "Foo::~Foo" and "Foo@2" becomes "Foo::!Foo". What follows
// that digit is dropped.
std::string FunctionDisplayName(const std::string& raw) {
    std::string out;
    size_t segment = 0;
    for (size_t i = 0; i < raw.size(); ++i) {
        const auto b = static_cast<unsigned char>(raw[i]);
        // A double-byte character is copied whole, because its second byte can be 0x40, the code
        // of '@'. Without this, the bytes 0x83 0x40 would be split and read as a separator.
        if (b >= 0x81 && b <= 0xFE) {
            out += raw[i];
            if (i + 1 < raw.size()) out += raw[++i];
            continue;
        }
        if (raw[i] == ':') {
            out += ':';
            // After "::" the segment starts behind the second colon, so only the last name is
            // repeated, not its scope.
            segment = i + 1;
            continue;
        }
        if (raw[i] == '@') {
            const char next = i + 1 < raw.size() ? raw[i + 1] : '\0';
            if (next == '0' || next == '1' || next == '2') {
                out += next == '0' ? "::" : next == '1' ? "::~" : "::!";
                out += raw.substr(segment, i - segment);
                return out;
            }
            out += "::";
            continue;
        }
        out += raw[i];
    }
    return out;
}

// ---- call frames

bool CCallFrames::Bind() {
    SViews views;
    if (!BindViews(views)) return false;
    Bind(views.control, views.pages, views.code);
    return true;
}

// Accepts null views, which Rebuild turns into an empty list. Frames already gathered stay until
// Rebuild runs.
void CCallFrames::Bind(IVMDebug* control, IVMDebugPage* pages, IVMDebugAinFile* code) {
    m_control = control;
    m_pages = pages;
    m_code = code;
}

// Clears first, so a missing view or a depth of 1 or less leaves no frames. The entry at index
// depth - 1 is left out: with a depth of 4 the frames come from indexes 2, 1 and 0, in that order.
void CCallFrames::Rebuild() {
    m_frames.clear();
    if (!m_pages || !m_code) return;
    const int32_t depth = m_pages->GetLocalPageDepth();
    if (depth - 1 <= 0) return;
    m_frames.reserve(static_cast<size_t>(depth - 1));
    for (int32_t j = 0; j < depth - 1; ++j) {
        SCallFrame frame;
        frame.localPage = m_pages->GetLocalPageAt(depth - 2 - j);
        frame.thisPage = m_pages->GetObjectPage(frame.localPage);
        // A function without a name still gets its frame, with both names empty, so positions in
        // the list keep matching the stack.
        if (const char* name = m_code->GetFunctionName(m_pages->GetFuncPageFunction(frame.localPage))) {
            frame.rawName = name;
            frame.displayName = FunctionDisplayName(frame.rawName);
        }
        m_frames.push_back(std::move(frame));
    }
}

// ---- the model

CModel::CModel(const IDebugFile* debugFile) : m_debugFile(debugFile) {}

CModel::CModel(const IDebugFile* debugFile, std::string breakPointFilePath)
    : m_debugFile(debugFile), m_breakPointFile(std::move(breakPointFilePath)) {}

CModel::~CModel() = default;

// When the views cannot be had, the model keeps what it was bound to. The call frames look the
// views up for themselves, so a false from that last step comes after the model's own members have
// changed.
bool CModel::Bind() {
    SViews views;
    if (!BindViews(views)) return false;
    m_control = views.control;
    m_pages = views.pages;
    m_code = views.code;
    m_names.Reset();
    return m_callFrames.Bind();
}

std::string CModel::FileName(int32_t fileIndex) const {
    return m_debugFile ? OrEmpty(m_debugFile->GetFileName(fileIndex)) : std::string();
}

// Compares names byte for byte, so case and separators must match. The first match wins, and -1
// means no file.
int32_t CModel::FindFileIndex(const std::string& name) const {
    if (!m_debugFile) return -1;
    const int32_t count = m_debugFile->GetFileCount();
    for (int32_t i = 0; i < count; ++i) {
        const char* fileName = m_debugFile->GetFileName(i);
        if (fileName && name == fileName) return i;
    }
    return -1;
}

std::string CModel::PageTypeName(int32_t page, CReadBudget* budget) const {
    if (!m_pages) return "???";
    switch (m_pages->GetPageKind(page)) {
    case kGlobalPage: return CpText("global");
    case kLocalPage: {
        const char* name = m_code ? m_code->GetFunctionName(m_pages->GetFuncPageFunction(page)) : nullptr;
        return name ? std::string(name) + "()" : CpText("function");
    }
    case kStringPage: {
        const SData data = DataOf(m_pages, page);
        std::string text;
        // CopyText tells whether the text was cut short; the dots then go outside the closing
        // quote, so they cannot be taken for the string's own.
        const bool cut = data.data && CReadBudget::CopyText(data.data, data.size, budget, text);
        return "\"" + text + (cut ? "\"..." : "\"");
    }
    case kArrayPage: return "array<" + TypeName(m_pages->GetArrayType(page)) + ">";
    case kStructPage: {
        const char* name = m_code ? m_code->GetStructName(m_pages->GetStructPageStruct(page)) : nullptr;
        return name ? std::string(name) : CpText("struct");
    }
    case kDelegatePage: return "delegate";
    case -1: return "(empty)";
    default: return "???";
    }
}

// Global, local and struct pages are counted from their declarations in the code, arrays and
// delegates from the page's size. A 40-byte array has 10 slots.
int32_t CModel::SlotCount(int32_t page) const {
    if (!m_pages || !m_code) return 0;
    switch (m_pages->GetPageKind(page)) {
    case kGlobalPage: return m_code->GetGlobalCount();
    case kLocalPage: return m_code->GetFunctionVariableCount(m_pages->GetFuncPageFunction(page));
    case kArrayPage: return static_cast<int32_t>(DataOf(m_pages, page).size / 4);
    case kStructPage: return m_code->GetStructMemberCount(m_pages->GetStructPageStruct(page));
    // Counts whole entries, not words; these are the numbers DelegateEntryText takes. SlotName and
    // SlotType have no answer for a delegate page.
    case kDelegatePage: return static_cast<int32_t>(DataOf(m_pages, page).size / (4 * kDelegateEntryWords));
    default: return 0;
    }
}

std::string CModel::SlotName(int32_t page, int32_t slot) const {
    if (!m_pages || !m_code) return std::string();
    switch (m_pages->GetPageKind(page)) {
    case kGlobalPage: return OrEmpty(m_code->GetGlobalName(slot));
    case kLocalPage: return OrEmpty(m_code->GetFunctionVariableName(m_pages->GetFuncPageFunction(page), slot));
    case kArrayPage: return common::Format("[%d]", slot);
    case kStructPage: return OrEmpty(m_code->GetStructMemberName(m_pages->GetStructPageStruct(page), slot));
    default: return std::string();
    }
}

const IDebugFileObjType* CModel::SlotType(int32_t page, int32_t slot) const {
    if (!m_pages || !m_code) return nullptr;
    switch (m_pages->GetPageKind(page)) {
    case kGlobalPage: return m_code->GetGlobalType(slot);
    case kLocalPage: return m_code->GetFunctionVariableType(m_pages->GetFuncPageFunction(page), slot);
    // All slots of an array share one type, the one PageTypeName shows between the angle brackets.
    case kArrayPage: return m_pages->GetArrayType(page);
    case kStructPage: return m_code->GetStructMemberType(m_pages->GetStructPageStruct(page), slot);
    default: return nullptr;
    }
}

int32_t CModel::SlotTypeCode(int32_t page, int32_t slot) const {
    const IDebugFileObjType* type = SlotType(page, slot);
    return type ? type->GetTypeCode() : -1;
}

std::string CModel::SlotTypeName(int32_t page, int32_t slot) const { return TypeName(SlotType(page, slot)); }

// Lists the codes that are not objects, so an unknown code counts as one. It differs from
// IsReferenceType: a string (12) is false here, and an optional (86) is false whatever it wraps.
bool CModel::IsObjectSlot(int32_t page, int32_t slot) const {
    const IDebugFileObjType* type = SlotType(page, slot);
    if (!type) return false;
    switch (type->GetTypeCode()) {
    case 10: case 11: case 12: case 47: case 86: case 92: return false;
    default: return true;
    }
}

// On false, value is left as it was.
bool CModel::SlotValue(int32_t page, int32_t slot, int32_t& value) const {
    const SData data = DataOf(m_pages, page);
    if (!data.HasSlot(slot)) return false;
    value = data.Word(slot);
    return true;
}

bool CModel::SlotValueText(int32_t page, int32_t slot, std::string& text, CReadBudget* budget) const {
    int32_t value = 0;
    const IDebugFileObjType* type = SlotType(page, slot);
    if (!type || !SlotValue(page, slot, value)) return false;
    text = ValueText(type, value, budget);
    return true;
}

// Puts the word into the live page as it is, without looking at the slot's type. A float must
// therefore come as its bit pattern, 0x3F800000 for 1.0.
bool CModel::SetSlotValue(int32_t page, int32_t slot, int32_t value) {
    const SData data = DataOf(m_pages, page);
    if (!data.HasSlot(slot)) return false;
    std::memcpy(data.data + int64_t{slot} * 4, &value, sizeof value);
    return true;
}

std::string CModel::ValueText(const IDebugFileObjType* type, int32_t value, CReadBudget* budget) const {
    for (int level = 0; type && level < kMaxOptionalLevels; ++level) {
        switch (type->GetTypeCode()) {
        case 10: case 92: return common::IntToString(value);
        case 11: {
            float f = 0.0f;
            // The slot holds the float's bits, so they are copied, not converted: 0x3F800000 shows
            // as "1.00000".
            std::memcpy(&f, &value, sizeof f);
            return common::Format("%.5f", f);
        }
        case 12: {
            // For a string the value is a page number, and the text is read from that page. An
            // empty page gives empty text.
            const SData data = DataOf(m_pages, value);
            std::string text;
            if (data.data && CReadBudget::CopyText(data.data, data.size, budget, text)) text += "...";
            return text;
        }
        case 47: return value != 0 ? "true" : "false";
        // An optional is shown as its element type would be, from the same word.
        case 86: type = type->GetSubType(0); continue;
        default: return common::Format("<%7d>", value);
        }
    }
    return common::Format("<%7d>", value);
}

// Builds names from the inside out by calling itself for the element: 79 around 86 around 10 gives
// "array<int?>".
std::string CModel::TypeName(const IDebugFileObjType* type) const {
    if (!type) return "???";
    const auto element = [&]() {
        const IDebugFileObjType* first = type->GetSubType(0);
        // A record whose element is itself leads nowhere; the script's types
        // never do that.
        return first && first != type ? TypeName(first) : std::string("???");
    };
    const std::string ownName = OrEmpty(type->GetTypeNameRef());
    switch (type->GetTypeCode()) {
    case 0: return "void";
    case 10: return "int";
    case 11: return "float";
    case 12: return "string";
    case 13: case 100: return ownName;
    case 18: return "ref int";
    case 19: return "ref float";
    case 20: return "ref string";
    case 21: return "ref " + ownName;
    case 47: return "bool";
    case 51: return "ref bool";
    case 63: return "delegate";
    case 67: return "ref delegate";
    case 79: return "array<" + element() + ">";
    case 80: return "ref array<" + element() + ">";
    case 82: return element() + "&";
    case 86: return element() + "?";
    case 87: return "ref " + element() + "?";
    case 89: return "ref " + ownName;
    case 92: return "enum";
    case 93: return "ref enum";
    default: return "???";
    }
}

// For an array page the struct number comes from its element index. Other kinds keep -1, and a
// null name falls back to the plain word "struct".
std::string CModel::StructNameOfPage(int32_t page) const {
    if (!m_pages || !m_code) return "struct";
    int32_t structNumber = -1;
    const int32_t kind = m_pages->GetPageKind(page);
    if (kind == kArrayPage) structNumber = m_pages->GetArrayElementIndex(page);
    if (kind == kStructPage) structNumber = m_pages->GetStructPageStruct(page);
    const char* name = m_code->GetStructName(structNumber);
    return name ? std::string(name) : std::string("struct");
}

// The second word of an entry is a function number and is shown as a name; the first and third are
// printed as numbers. Words 7, a function named F, and 3 give "     7 <F> (3)". The whole entry
// must lie inside the page, or text stays untouched.
bool CModel::DelegateEntryText(int32_t page, int32_t entry, std::string& text) const {
    const SData data = DataOf(m_pages, page);
    const int64_t first = int64_t{entry} * kDelegateEntryWords;
    if (entry < 0 || !data.HasSlot(first, kDelegateEntryWords)) return false;
    const char* name = m_code ? m_code->GetFunctionName(data.Word(first + 1)) : nullptr;
    text = common::Format("%6d <%s> (%d)", data.Word(first), name ? name : "???", data.Word(first + 2));
    return true;
}

int32_t CModel::TotalPageBytes() const {
    if (!m_pages) return 0;
    int64_t total = 0;
    const int32_t count = m_pages->GetPageCount();
    for (int32_t i = 0; i < count; ++i) {
        // Page numbers without memory add nothing.
        if (IMemory* memory = m_pages->GetPageMemory(i)) total += memory->GetSize();
    }
    return static_cast<int32_t>(total);
}

}  // namespace zelkanalysis
