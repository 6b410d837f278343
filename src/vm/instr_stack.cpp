// The stack, variable, reference and page instructions: they move words
// between the code, the value stack and the slots of pages. Every failure is
// reported under the instruction's name, and the instruction still leaves
// the stack in the shape its opcode defines (0 for a word not read, -1 for a
// page not made).
#include <algorithm>
#include <cstring>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "vm/heap/array_page.h"
#include "vm/heap/function_page.h"
#include "vm/heap/page.h"
#include "vm/heap/string_page.h"
#include "vm/heap/struct_page.h"
#include "vm/obj_type.h"
#include "vm/vm.h"

namespace vant3vm {

namespace {

using messages::Id;
using messages::Text;

// More words than any value has; a larger count in Ref, Assign or
// Duplicate can only come from a damaged code file.
constexpr int32_t kMaxOperandWords = 256;

// Type traits of OptionalAssign.
constexpr int32_t kTraitScalar = 1;
// The value is a page number and its empty flag; the variable is given a clone of that page, never
// the page itself.
constexpr int32_t kTraitPageCopy = 2;
constexpr int32_t kTraitRefWithSlot = 65537;
// Two words as well, but the variable shares the value's page and takes a reference on it. The two
// traits with a slot do the same and carry one more word between page and flag.
constexpr int32_t kTraitRef = 65538;
constexpr int32_t kTraitRefWithSlot2 = 65539;

// Slot index + offset without signed overflow: an index past INT32_MAX wraps
// to a negative one, which is out of range like the index it stands for.
int32_t SlotAt(int32_t slot, int32_t offset) {
    return static_cast<int32_t>(static_cast<uint32_t>(slot) + static_cast<uint32_t>(offset));
}

// Only the buffers change places, by way of a third. The page objects and their numbers stay as
// they are, so whoever holds either number sees the other content afterwards.
void SwapBuffers(memory::CFastMemory& a, memory::CFastMemory& b) {
    memory::CFastMemory held;
    held.MoveAssign(a);
    a.MoveAssign(b);
    b.MoveAssign(held);
}

}  // namespace

// ---- pushes and stack shaping

void CStrellVM::OpPush() { Push(ReadOperand()); }

void CStrellVM::OpPop() { Pop(1, "Pop"); }

void CStrellVM::OpPushGlobalPage() { Push(m_pageTable.GetGlobalPageNumber()); }

void CStrellVM::OpPushLocalPage() { Push(m_localPageStack.Top(-1)); }

// Outside any method there is no this page.
void CStrellVM::OpPushStructPage() { Push(m_structPageStack.Top(-1)); }

// Copies the top n words as one group, in order: with n = 2, a b becomes a b a b. With n = 0 the
// stack stays as it is.
void CStrellVM::OpDuplicate() {
    static const char* const kName = "Duplicate";
    const int32_t n = ReadOperand();
    // Checked while still signed: cast to unsigned, a negative count would turn into a huge one.
    if (n < 0 || n > kMaxOperandWords) {
        RaiseInstructionError(kName, common::Format(Text(Id::VMInvalidOperand), n));
        return;
    }
    const uint32_t count = m_intStack.GetCount();
    const uint32_t words = static_cast<uint32_t>(n);
    if (words > count) {
        RaiseInstructionError(kName, Text(Id::VMStackUnderflow));
        return;
    }
    if (!m_intStack.Resize(count + words)) return;
    // Fetched after Resize, since growing the stack may move its storage. The source ends exactly
    // where the new words begin, so the two ranges of the memcpy never overlap.
    int32_t* data = m_intStack.GetData();
    std::memcpy(data + count, data + count - words, words * sizeof(int32_t));
}

// Within the top n words, the upper k move beneath the other n - k, and each part keeps its order.
// With n = 3 and k = 1, a b c becomes c a b; k = 0 and k = n change nothing.
void CStrellVM::OpStackRotate() {
    static const char* const kName = "StackRotate";
    const int32_t n = ReadOperand();
    const int32_t k = ReadOperand();
    if (n < 0 || k < 0 || k > n) {
        // Names the operand at fault: n when it is negative or smaller than k, otherwise the
        // negative k. For n = 3, k = 5 the message shows 3; for n = 3, k = -1 it shows -1.
        RaiseInstructionError(kName, common::Format(Text(Id::VMInvalidOperand), n < 0 || k > n ? n : k));
        return;
    }
    const uint32_t count = m_intStack.GetCount();
    if (static_cast<uint32_t>(n) > count) {
        RaiseInstructionError(kName, Text(Id::VMStackUnderflow));
        return;
    }
    int32_t* group = m_intStack.GetData() + (count - static_cast<uint32_t>(n));
    std::rotate(group, group + (n - k), group + n);
}

void CStrellVM::OpPushParentPage() {
    static const char* const kName = "PushParentPage";
    int32_t number = -1;
    // The result of the pop is not tested, because the lookup below decides the outcome: either
    // way exactly one word is pushed.
    PopInt(number, kName);
    const CFuncPage* page = m_pageTable.GetFuncPage(number);
    if (!page) {
        RaiseInstructionError(kName, common::Format(Text(Id::VMParentPageGetFailed), number));
        Push(-1);
        return;
    }
    Push(page->GetParentPage());
}

// ---- variables

void CStrellVM::OpRef() {
    static const char* const kName = "Ref";
    const int32_t n = ReadOperand();
    if (n < 0 || n > kMaxOperandWords) {
        RaiseInstructionError(kName, common::Format(Text(Id::VMInvalidOperand), n));
        return;
    }
    const int32_t* top = Pop(2, kName);
    if (!top) {
        // Zeros stand in for the n words, so that the instructions after this one find the depth
        // they expect.
        for (int32_t i = 0; i < n; ++i) Push(0);
        return;
    }
    // Both words are taken out of top before the first Push, which may overwrite the popped words.
    const int32_t page = top[0];
    const int32_t slot = top[1];
    const CVarListPage* variables = m_pageTable.GetVariablePage(page);
    // Each word succeeds or fails on its own. Reading 3 words from slot 3 of a page with 5 slots
    // pushes slots 3 and 4, then reports slot 5 and pushes 0 for it. A missing page is reported
    // once for each word.
    for (int32_t i = 0; i < n; ++i) {
        int32_t word = 0;
        if (!variables || !variables->GetSlot(SlotAt(slot, i), word)) {
            RaiseRangeError(kName, page, SlotAt(slot, i));
            word = 0;
        }
        Push(word);
    }
}

void CStrellVM::OpAssign() {
    static const char* const kName = "Assign";
    const int32_t n = ReadOperand();
    if (n < 0 || n > kMaxOperandWords) {
        RaiseInstructionError(kName, common::Format(Text(Id::VMInvalidOperand), n));
        return;
    }
    const uint32_t words = static_cast<uint32_t>(n);
    const uint32_t count = m_intStack.GetCount();
    // Must come before the subtraction below, which is unsigned and would wrap on a short stack.
    if (count < words + 2) {
        RaiseInstructionError(kName, Text(Id::VMStackUnderflow));
        return;
    }
    // The value words move down over the page and slot and stay as the
    // expression's value.
    int32_t* data = m_intStack.GetData();
    // With n = 2 and 10 words on the stack, value points at word 6, the page; the slot is word 7
    // and the values are words 8 and 9. They move to words 6 and 7, and the count becomes 8.
    int32_t* value = data + (count - words - 2);
    const int32_t page = value[0];
    const int32_t slot = value[1];
    // From three value words on, source and destination overlap, hence memmove.
    std::memmove(value, value + 2, words * sizeof(int32_t));
    (void)m_intStack.Resize(count - 2);

    // The stack already has its final shape here, so the failure exits below need not touch it.
    CVarListPage* variables = GetVariablePageFor(page, kName);
    if (!variables) return;
    for (int32_t i = 0; i < n; ++i) {
        // Unlike Ref, this stops at the first slot that fails: the slots before it keep their new
        // words, and the rest are not tried.
        if (!variables->SetSlot(SlotAt(slot, i), value[i])) {
            RaiseRangeError(kName, page, SlotAt(slot, i));
            return;
        }
    }
}

void CStrellVM::OpVariableInc() {
    static const char* const kName = "VariableInc";
    const int32_t* top = Pop(2, kName);
    if (!top) return;
    const int32_t page = top[0];
    const int32_t slot = top[1];
    CVarListPage* variables = GetVariablePageFor(page, kName);
    if (!variables) return;
    // Reading and writing are reported separately.
    int32_t value = 0;
    if (!variables->GetSlot(slot, value)) RaiseRangeError(kName, page, slot);
    // Added as unsigned so that 2147483647 wraps to -2147483648; the signed addition would be
    // undefined.
    if (!variables->SetSlot(slot, static_cast<int32_t>(static_cast<uint32_t>(value) + 1u)))
        RaiseRangeError(kName, page, slot);
}

void CStrellVM::OpVariableDec() {
    static const char* const kName = "VariableDec";
    const int32_t* top = Pop(2, kName);
    if (!top) return;
    const int32_t page = top[0];
    const int32_t slot = top[1];
    CVarListPage* variables = GetVariablePageFor(page, kName);
    if (!variables) return;
    int32_t value = 0;
    // A failed read ends the instruction, so a bad slot is reported once and nothing is written.
    if (!variables->GetSlot(slot, value)) {
        RaiseRangeError(kName, page, slot);
        return;
    }
    // -2147483648 wraps to 2147483647. The result is not tested, as the read of the same slot has
    // just succeeded.
    variables->SetSlot(slot, static_cast<int32_t>(static_cast<uint32_t>(value) - 1u));
}

void CStrellVM::OpVariableSwap() {
    static const char* const kName = "VariableSwap";
    // Both pages must be of the kind; a missing one is named.
    const auto SwapPages = [this](auto* a, auto* b, int32_t wordA, int32_t wordB, Id missing, auto exchange) {
        if (!a || !b) {
            // When both pages are missing, the first one is named.
            RaiseInstructionError(kName, common::Format(Text(missing), a ? wordB : wordA));
            return;
        }
        exchange(*a, *b);
    };
    const int32_t type = ReadOperand();
    const int32_t* top = Pop(4, kName);
    if (!top) return;
    const int32_t pageA = top[0];
    const int32_t slotA = top[1];
    const int32_t pageB = top[2];
    const int32_t slotB = top[3];
    int32_t wordA = 0;
    int32_t wordB = 0;
    // Both variables are read before either is written, so a bad page or slot on one side leaves
    // the other unchanged.
    if (!m_pageTable.GetVariable(pageA, slotA, wordA)) {
        RaiseRangeError(kName, pageA, slotA);
        return;
    }
    if (!m_pageTable.GetVariable(pageB, slotB, wordB)) {
        RaiseRangeError(kName, pageB, slotB);
        return;
    }

    switch (type) {
    case kTypeInt:
    case kTypeFloat:
    case kTypeBool:
    case kTypeEnum:
        // The two old words are written crosswise; as both were read beforehand, naming the same
        // variable twice leaves it with its value.
        if (!m_pageTable.SetVariable(pageA, slotA, wordB)) RaiseRangeError(kName, pageA, slotA);
        if (!m_pageTable.SetVariable(pageB, slotB, wordA)) RaiseRangeError(kName, pageB, slotB);
        return;
    // Each variable keeps its page; what the pages hold changes places.
    case kTypeString:
        // If the variables hold pages 7 and 9, they still hold 7 and 9 afterwards, but the text of
        // 7 is now in 9 and the other way round. No reference count changes.
        SwapPages(m_pageTable.GetStringPage(wordA), m_pageTable.GetStringPage(wordB), wordA, wordB,
                  Id::VMStringPageGetFailed, [](CPage& a, CPage& b) { SwapBuffers(a.GetBuffer(), b.GetBuffer()); });
        return;
    case kTypeStruct:
        SwapPages(m_pageTable.GetStructPage(wordA), m_pageTable.GetStructPage(wordB), wordA, wordB,
                  Id::VMStructPageGetFailed, [](CPage& a, CPage& b) { SwapBuffers(a.GetBuffer(), b.GetBuffer()); });
        return;
    case kTypeArray:
        SwapPages(m_pageTable.GetArrayPage(wordA), m_pageTable.GetArrayPage(wordB), wordA, wordB,
                  Id::VMArrayPageGetFailed, [](CArrayPage& a, CArrayPage& b) { a.Swap(b); });
        return;
    default: RaiseInstructionError(kName, common::Format(Text(Id::VMUnsupportedType), type));
    }
}

// The stack holds page, slot, the value and, as its last word, the empty flag, where 0 means a
// value is present. The variable has the same layout in consecutive slots. The new page is cloned
// or referenced first, then stored, and only then is the old one released.
void CStrellVM::OpOptionalAssign() {
    static const char* const kName = "OptionalAssign";
    const int32_t trait = ReadOperand();
    int32_t valueWords = 0;
    switch (trait) {
    // The counts include the flag: two words are value and flag, three are page, slot and flag.
    // The page and slot of the variable come on top of these.
    case kTraitScalar:
    case kTraitPageCopy:
    case kTraitRef: valueWords = 2; break;
    case kTraitRefWithSlot:
    case kTraitRefWithSlot2: valueWords = 3; break;
    default: RaiseInstructionError(kName, common::Format(Text(Id::VMUnsupportedTrait), trait)); return;
    }
    const uint32_t count = m_intStack.GetCount();
    const uint32_t needed = static_cast<uint32_t>(valueWords) + 2;
    if (count < needed) {
        RaiseInstructionError(kName, Text(Id::VMStackUnderflow));
        return;
    }
    int32_t* words = m_intStack.GetData() + (count - needed);
    const int32_t page = words[0];
    const int32_t slot = words[1];
    // The value words (page or value, [second word,] empty flag) stay as the
    // expression's value.
    int32_t value[3] = {};
    // Kept in a local array, because script code run by the page table calls below may reuse the
    // stack.
    std::memcpy(value, words + 2, static_cast<size_t>(valueWords) * sizeof(int32_t));
    std::memmove(words, words + 2, static_cast<size_t>(valueWords) * sizeof(int32_t));
    (void)m_intStack.Resize(count - 2);
    const int32_t newFlag = value[valueWords - 1];

    CVarListPage* variables = GetVariablePageFor(page, kName);
    if (!variables) return;
    const int32_t last = SlotAt(slot, valueWords - 1);
    int32_t oldPage = -1;
    int32_t oldFlag = 1;
    // Everything is checked before a reference is taken or a slot written. The test of last
    // against slot catches a wrapped index: slot 2147483647 with two words gives last =
    // -2147483648.
    if (slot < 0 || last < slot || !variables->GetSlot(slot, oldPage) || !variables->GetSlot(last, oldFlag)) {
        RaiseRangeError(kName, page, last);
        return;
    }

    // A scalar is no page number, so there is nothing to reference or release.
    if (trait == kTraitScalar) {
        variables->SetSlot(slot, value[0]);
        variables->SetSlot(last, newFlag);
        return;
    }
    int32_t stored = value[0];
    if (trait == kTraitPageCopy) {
        // The variable owns a private copy of a present value's page.
        stored = newFlag == 0 ? CopyPage(value[0], kName) : -1;
    } else if (newFlag == 0 && stored != -1 && !m_pageTable.AddRef(stored)) {
        RaiseInstructionError(kName, common::Format(Text(Id::VMPageAddRefFailed), stored));
    }
    // The page table may have run script code: look the page up again.
    variables = GetVariablePageFor(page, kName);
    if (!variables) return;
    variables->SetSlot(slot, stored);
    if (valueWords == 3) variables->SetSlot(SlotAt(slot, 1), value[1]);
    variables->SetSlot(last, newFlag);
    // Released last, when the variable no longer names the old page. Assigning a page to the
    // variable that already holds its only reference takes the count from 1 to 2 and back to 1;
    // releasing first would have freed it.
    if (oldFlag == 0 && oldPage != -1) m_pageTable.Release(oldPage);
}

// ---- references

void CStrellVM::OpRefEqual() {
    const int32_t* top = Pop(4, "RefEqual");
    if (!top) {
        Push(0);
        return;
    }
    // The words are page and slot of one reference, then page and slot of the other: (5, 1) and
    // (5, 2) give 0.
    Push(top[0] == top[2] && top[1] == top[3] ? 1 : 0);
}

// Two references to no page are equal whatever their slots.
void CStrellVM::OpRefNotEqual() {
    const int32_t* top = Pop(4, "RefNotEqual");
    if (!top) {
        Push(0);
        return;
    }
    const bool pagesDiffer = top[0] != top[2];
    // Slots count only when there is a page: (-1, 0) and (-1, 3) give 0, while (5, 0) and (5, 3)
    // give 1.
    const bool slotsDiffer = top[0] != -1 && top[1] != top[3];
    Push(pagesDiffer || slotsDiffer ? 1 : 0);
}

// ---- page reference counts

void CStrellVM::OpPageInc() {
    static const char* const kName = "PageInc";
    int32_t page = -1;
    // -1 stands for no page and is passed over without a report.
    if (!PopInt(page, kName) || page == -1) return;
    if (!m_pageTable.AddRef(page))
        RaiseInstructionError(kName, common::Format(Text(Id::VMPageAddRefFailed), page));
}

void CStrellVM::OpPageDec() {
    int32_t page = -1;
    if (!PopInt(page, "PageDec") || page == -1) return;
    PageDec(page);
}

void CStrellVM::OpPageCopy() {
    static const char* const kName = "PageCopy";
    int32_t page = -1;
    PopInt(page, kName);
    // The source page is not released here, so its reference stays with whoever held it.
    Push(CopyPage(page, kName));
}

// Reports a missing page itself, so that callers only have to return on null. The pointer must not
// be kept across calls that can run script code; OptionalAssign looks its page up a second time
// for that reason.
CVarListPage* CStrellVM::GetVariablePageFor(int32_t page, const char* name) {
    CVarListPage* variables = m_pageTable.GetVariablePage(page);
    if (!variables) RaiseInstructionError(name, common::Format(Text(Id::VMPageGetFailed), page));
    return variables;
}

int32_t CStrellVM::CopyPage(int32_t page, const char* name) {
    // A negative number means no page: the copy is then no page either, and nothing is reported.
    // Otherwise the new page belongs to the caller, which stores its number or pushes it.
    if (page < 0) return -1;
    const int32_t copy = m_pageTable.ClonePage(page);
    if (copy < 0) RaiseInstructionError(name, common::Format(Text(Id::VMPageCopyFailed), page));
    return copy;
}

}  // namespace vant3vm
