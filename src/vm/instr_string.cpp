// The string instructions: making string pages from the code file's string
// table, joining, assigning, comparing, indexing characters and turning
// values into text.
//
// An expression's intermediate strings are temporary pages, one reference
// each, that the instruction consuming them releases. These are the busiest
// pages of a script, so consuming one reads its text in place and releases
// the page afterwards, instead of copying the text out first; a released
// page keeps its buffer in the pool, and joining appends into the left
// page's buffer, which grows only when the joined text does not fit. In the
// steady state a string expression allocates nothing.
//
// A string variable owns its page: assignments copy text into that page and
// never replace its number. Every failure is reported under the
// instruction's name, and the instruction still leaves its value on the
// stack (-1 for a page not made, 0 for a character not read).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/strings.h"
#include "vm/heap/delegate_page.h"
#include "vm/heap/page_table.h"
#include "vm/heap/string_page.h"
#include "vm/obj_type.h"
#include "vm/value_format.h"
#include "vm/vm.h"

namespace vant3vm {

namespace {

using messages::Id;
using messages::Text;

// Argument kinds of StringModulus.
constexpr int32_t kArgumentInt = 2;
constexpr int32_t kArgumentFloat = 3;
constexpr int32_t kArgumentString = 4;
constexpr int32_t kArgumentIntAlias = 48;

// ToString's code for a character value.
constexpr int32_t kToStringChar = 1;

// The page's text up to its 0 byte. The debugger can edit a page's raw
// bytes, so the 0 byte is looked for within the buffer, not trusted.
std::string_view TextOf(const CStringPage& page) {
    const memory::CFastMemory& buffer = page.GetBuffer();
    const char* bytes = reinterpret_cast<const char*>(buffer.GetData());
    if (!bytes) return {};
    const void* zero = std::memchr(bytes, 0, buffer.GetSize());
    return {bytes, zero ? static_cast<size_t>(static_cast<const char*>(zero) - bytes) : buffer.GetSize()};
}

// Appends in place. The byte size grows only when the joined text and its
// 0 byte do not fit, and never shrinks. The tail must not lie in this page.
bool AppendText(CStringPage& page, std::string_view tail) {
    const size_t length = TextOf(page).size();
    const uint64_t needed = uint64_t(length) + tail.size() + 1;
    if (needed > INT32_MAX) return false;
    memory::CFastMemory& buffer = page.GetBuffer();
    if (buffer.GetSize() < needed && !buffer.Resize(static_cast<uint32_t>(needed))) return false;
    uint8_t* bytes = buffer.GetData();
    if (!tail.empty()) std::memcpy(bytes + length, tail.data(), tail.size());
    bytes[length + tail.size()] = 0;
    return true;
}

// Texts compare as unsigned bytes over their common length; when that is
// equal the shorter text is the smaller.
int CompareTexts(std::string_view a, std::string_view b) {
    const size_t common = std::min(a.size(), b.size());
    const int order = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
    if (order != 0) return order;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// The top word, or -1 (never a string page) on an empty stack.
int32_t PeekTop(CStrellVM& vm) {
    const memory::CFastIntVector& stack = vm.GetValueStack();
    return stack.GetCount() == 0 ? -1 : stack[stack.GetCount() - 1];
}

// A string operand the instruction consumes: the page number is popped at
// once and failures are reported as they would be for a copied-out text (a
// missing page reads as ""), but the text is read in place and the page
// released only when the instruction is done with it.
class CStringOperand {
public:
    CStringOperand(CStrellVM& vm, const char* name) : m_vm(vm), m_name(name) {
        memory::CFastIntVector& stack = vm.GetValueStack();
        const uint32_t count = stack.GetCount();
        if (count == 0) [[unlikely]] {
            vm.RaiseInstructionError(name, Text(Id::VMStackUnderflow));
            return;
        }
        m_number = stack[count - 1];
        (void)stack.Resize(count - 1);
        const CStringPage* page = vm.GetPageTable().GetStringPage(m_number);
        if (!page) [[unlikely]] {
            vm.RaiseInstructionError(name, common::Format(Text(Id::VMStringPageGetFailed), m_number));
            return;
        }
        m_text = TextOf(*page);
        m_held = true;
    }
    ~CStringOperand() { Release(); }
    CStringOperand(const CStringOperand&) = delete;
    CStringOperand& operator=(const CStringOperand&) = delete;

    std::string_view GetText() const { return m_text; }

    // The instruction is about to use this page number again. Consuming
    // means the page was released before that, so when it is this operand's
    // page the text is kept aside and the page released now: a temporary
    // used twice is found gone, a shared page one reference lighter.
    void ReleaseBefore(int32_t page) {
        if (!m_held || page != m_number) return;
        m_copy.assign(m_text);
        m_text = m_copy;
        Release();
    }

    void Release() {
        if (!m_held) return;
        m_held = false;
        if (!m_vm.GetPageTable().Release(m_number)) [[unlikely]]
            m_vm.RaiseInstructionError(m_name, common::Format(Text(Id::VMStringPageReleaseFailed), m_number));
    }

private:
    CStrellVM& m_vm;
    const char* m_name;
    int32_t m_number = -1;
    bool m_held = false;
    std::string_view m_text;
    // The text of a page released before the instruction was done with it.
    std::string m_copy;
};

// right, then left, are consumed; 1 when the relation holds of their order.
template <typename Relation>
void CompareStrings(CStrellVM& vm, Relation holds) {
    static const char* const kName = "StringRelation";
    CStringOperand right(vm, kName);
    right.ReleaseBefore(PeekTop(vm));
    CStringOperand left(vm, kName);
    const int32_t result = holds(CompareTexts(left.GetText(), right.GetText())) ? 1 : 0;
    right.Release();
    left.Release();
    (void)vm.GetValueStack().PushBack(result);
}

}  // namespace

void CStrellVM::OpNewString() {
    static const char* const kName = "NewString";
    const int32_t number = ReadOperand();
    std::string_view text;
    if (m_ainFile.stringOffsets.empty() || m_ainFile.stringPool.empty() ||
        static_cast<uint32_t>(number) >= m_ainFile.stringOffsets.size()) [[unlikely]] {
        RaiseInstructionError(kName, common::Format(Text(Id::VMStringDataMissing), number));
    } else {
        text = m_ainFile.GetString(number);
    }
    const int32_t page = m_pageTable.CreateStringPage(text);
    if (page < 0) [[unlikely]]
        RaiseInstructionError(kName, Text(Id::VMStringPageCreateFailed));
    Push(page);
}

// left right → left, with the right text appended to the left page.
void CStrellVM::OpStringPlus() {
    static const char* const kName = "StringPlus";
    CStringOperand right(*this, kName);
    const uint32_t count = m_intStack.GetCount();
    if (count == 0) [[unlikely]] {
        RaiseInstructionError(kName, Text(Id::VMStackUnderflow));
        Push(-1);
        return;
    }
    const int32_t left = m_intStack[count - 1];
    right.ReleaseBefore(left);
    CStringPage* page = m_pageTable.GetStringPage(left);
    if (!page) [[unlikely]] {
        RaiseInstructionError(kName, common::Format(Text(Id::VMStringPageGetFailed), left));
        return;
    }
    if (!AppendText(*page, right.GetText())) [[unlikely]]
        RaiseInstructionError(kName, common::Format(Text(Id::VMStringPageGrowFailed), left));
}

// page slot source → source. The source stays the expression's value and is
// not released.
void CStrellVM::OpStringAssign() {
    static const char* const kName = "StringAssign";
    const int32_t* top = Pop(3, kName);
    if (!top) {
        Push(-1);
        return;
    }
    const int32_t variables = top[0];
    const int32_t slot = top[1];
    const int32_t source = top[2];
    Push(source);
    int32_t target = -1;
    if (!m_pageTable.GetVariable(variables, slot, target)) [[unlikely]] {
        RaiseRangeError(kName, variables, slot);
        return;
    }
    const CStringPage* from = m_pageTable.GetStringPage(source);
    if (!from) [[unlikely]] {
        RaiseInstructionError(kName, common::Format(Text(Id::VMStringPageGetFailed), source));
        return;
    }
    CStringPage* to = m_pageTable.GetStringPage(target);
    if (!to) [[unlikely]] {
        RaiseInstructionError(kName, common::Format(Text(Id::VMStringPageGetFailed), target));
        return;
    }
    // Copying a page onto itself is safe: SetText takes a text from its own
    // buffer.
    if (!to->SetText(TextOf(*from))) [[unlikely]]
        RaiseInstructionError(kName, common::Format(Text(Id::VMStringCopyFailed), source, target));
}

// page slot right → a new page holding the variable's new text. The new
// page is the expression's value; the variable keeps its own page.
void CStrellVM::OpStringPlusAssign() {
    static const char* const kName = "StringPlusAssign";
    CStringOperand right(*this, kName);
    const int32_t* top = Pop(2, kName);
    if (!top) {
        Push(-1);
        return;
    }
    const int32_t variables = top[0];
    const int32_t slot = top[1];
    int32_t target = -1;
    if (!m_pageTable.GetVariable(variables, slot, target)) [[unlikely]] {
        RaiseRangeError(kName, variables, slot);
        Push(-1);
        return;
    }
    right.ReleaseBefore(target);
    CStringPage* page = m_pageTable.GetStringPage(target);
    if (!page) [[unlikely]] {
        RaiseInstructionError(kName, common::Format(Text(Id::VMStringPageGetFailed), target));
        Push(-1);
        return;
    }
    if (!AppendText(*page, right.GetText())) [[unlikely]]
        RaiseInstructionError(kName, common::Format(Text(Id::VMStringPageGrowFailed), target));
    // Released first, so that the copy takes the temporary's pooled page.
    right.Release();
    const int32_t copy = m_pageTable.CreateStringPage(TextOf(*page));
    if (copy < 0) [[unlikely]]
        RaiseInstructionError(kName, Text(Id::VMTempStringCreateFailed));
    Push(copy);
}

void CStrellVM::OpStringNotEqual() {
    CompareStrings(*this, [](int order) { return order != 0; });
}

void CStrellVM::OpStringEqual() {
    CompareStrings(*this, [](int order) { return order == 0; });
}

void CStrellVM::OpStringLess() {
    CompareStrings(*this, [](int order) { return order < 0; });
}

void CStrellVM::OpStringGreater() {
    CompareStrings(*this, [](int order) { return order > 0; });
}

void CStrellVM::OpStringLessEqual() {
    CompareStrings(*this, [](int order) { return order <= 0; });
}

void CStrellVM::OpStringGreaterEqual() {
    CompareStrings(*this, [](int order) { return order >= 0; });
}

// string index → character. The string is not consumed.
void CStrellVM::OpCharRef() {
    static const char* const kName = "CharRef";
    const int32_t* top = Pop(2, kName);
    if (!top) {
        Push(0);
        return;
    }
    const int32_t number = top[0];
    const int32_t index = top[1];
    const CStringPage* page = m_pageTable.GetStringPage(number);
    if (!page) [[unlikely]] {
        RaiseInstructionError(kName, common::Format(Text(Id::VMStringPageGetFailed), number));
        Push(0);
        return;
    }
    Push(page->GetCharAt(index));
}

// string index character → character. An index outside the text changes
// nothing and is not reported; unlike reading, where a negative index means
// the first character, writing there would change a character the script
// did not name.
void CStrellVM::OpCharAssign() {
    static const char* const kName = "CharAssign";
    const int32_t* top = Pop(3, kName);
    if (!top) {
        Push(0);
        return;
    }
    const int32_t number = top[0];
    const int32_t index = top[1];
    const int32_t code = top[2];
    Push(code);
    CStringPage* page = m_pageTable.GetStringPage(number);
    if (!page) [[unlikely]] {
        RaiseInstructionError(kName, common::Format(Text(Id::VMStringPageGetFailed), number));
        return;
    }
    if (index >= 0 && !page->SetCharAt(code, index)) [[unlikely]]
        RaiseInstructionError(kName, common::Format(Text(Id::VMCharAssignFailed), number, index));
}

// format argument → a new page with the argument put into the format. The
// result may itself hold a conversion for a later StringModulus.
void CStrellVM::OpStringModulus() {
    static const char* const kName = "StringModulus";
    const int32_t kind = ReadOperand();
    std::string result;
    switch (kind) {
    case kArgumentInt:
    case kArgumentIntAlias: {
        int32_t value = 0;
        PopInt(value, kName);
        CStringOperand format(*this, kName);
        result = FormatIntValue(format.GetText(), value);
        break;
    }
    case kArgumentFloat: {
        float value = 0.0f;
        PopFloat(value, kName);
        CStringOperand format(*this, kName);
        result = FormatFloatValue(format.GetText(), value);
        break;
    }
    case kArgumentString: {
        CStringOperand value(*this, kName);
        value.ReleaseBefore(PeekTop(*this));
        CStringOperand format(*this, kName);
        result = FormatStringValue(format.GetText(), value.GetText());
        value.Release();
        format.Release();
        break;
    }
    default: RaiseInstructionError(kName, common::Format(Text(Id::VMUnsupportedType), kind)); break;
    }
    // The operands are released by now, so that the result takes a pooled
    // page.
    const int32_t page = m_pageTable.CreateStringPage(result);
    if (page < 0) [[unlikely]]
        RaiseInstructionError(kName, Text(Id::VMTempStringCreateFailed));
    Push(page);
}

// value → a new page with its text.
void CStrellVM::OpToString() {
    static const char* const kName = "ToString";
    const int32_t type = ReadOperand();
    std::string text;
    switch (type) {
    case kToStringChar:
    case kTypeInt: {
        int32_t value = 0;
        PopInt(value, kName);
        text = FormatIntValue(type == kTypeInt ? "%d" : "%c", value);
        break;
    }
    case kTypeFloat: {
        float value = 0.0f;
        PopFloat(value, kName);
        text = FormatFloatValue("%f", value);
        break;
    }
    case kTypeBool: {
        int32_t value = 0;
        PopInt(value, kName);
        text = value != 0 ? "true" : "false";
        break;
    }
    case kTypeDelegate: {
        int32_t number = -1;
        PopInt(number, kName);
        CDelegatePage* delegate = m_pageTable.GetDelegatePage(number);
        if (!delegate) {
            RaiseInstructionError(kName, common::Format(Text(Id::VMDelegatePageGetFailed), number));
            break;
        }
        common::CStringWrapper names;
        delegate->GetNames(&names);
        text = names.GetString();
        break;
    }
    default: RaiseInstructionError(kName, common::Format(Text(Id::VMUnsupportedType), type)); break;
    }
    Push(m_pageTable.CreateStringPage(text));
}

}  // namespace vant3vm
