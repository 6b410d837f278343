// Finding script variables and reading them, with their parts, from the
// script machine's pages. Only the debug views are read; nothing is changed.
#include <algorithm>
#include <cstring>
#include <string>

#include "debugger/debugfile/token_result.h"
#include "foundation/debug_info.h"
#include "foundation/imemory.h"
#include "vm/debug_views.h"

namespace zelkanalysis {

namespace {

// A page's bytes as the page view gives them; empty when the page does not
// exist or holds nothing.
struct SPageBytes {
    const uint8_t* data = nullptr;
    int64_t size = 0;

    bool Exists() const { return data != nullptr; }
    // A word counts when all four of its bytes lie inside the page: with a size of 10, words 0 and
    // 1 can be read and the two bytes left over cannot. The index is 64 bits wide so that neither
    // the multiplication here nor a caller's index + 1 overflows for a 32-bit index.
    bool HasWord(int64_t index) const { return data && index >= 0 && index * 4 + 4 <= size; }
    // Makes no range check of its own, so HasWord must have agreed to the index first. The bytes
    // are copied instead of read through an int32_t pointer because the buffer need not be aligned
    // for one.
    int32_t Word(int64_t index) const {
        int32_t value = 0;
        std::memcpy(&value, data + index * 4, sizeof value);
        return value;
    }
};

SPageBytes PageBytes(IVMDebugPage& pages, int32_t page) {
    SPageBytes out;
    IMemory* memory = pages.GetPageMemory(page);
    if (!memory) return out;
    const int size = memory->GetSize();
    uint8_t* buffer = memory->GetBuffer();
    // data and size are set together or not at all, so a non-null data means at least one byte to
    // read. The bytes still belong to the page's memory; nothing is copied.
    if (!buffer || size <= 0) return out;
    out.data = buffer;
    out.size = size;
    return out;
}

// Whether the page exists at all, with or without bytes.
bool PageExists(IVMDebugPage& pages, int32_t page) { return pages.GetPageMemory(page) != nullptr; }

// A string page's text: its bytes up to the first 0 byte, as much of it as
// the budget gives; cut tells whether it gave less.
bool PageText(IVMDebugPage& pages, int32_t page, std::string& text, CReadBudget* budget, bool& cut) {
    const SPageBytes bytes = PageBytes(pages, page);
    // A page without bytes is a failed read here, and text and cut keep what they held.
    if (!bytes.Exists()) return false;
    cut = CReadBudget::CopyText(bytes.data, bytes.size, budget, text);
    return true;
}

float WordAsFloat(int32_t word) {
    float value = 0.0f;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

// The innermost frame whose call runs the function: its local page, or -1.
int32_t InnermostFrameOf(IVMDebugPage& pages, int32_t function) {
    const int32_t depth = pages.GetLocalPageDepth();
    for (int32_t k = 0; k < depth; ++k) {
        // Position 0 is the innermost call, so the first match is the wanted one. Positions
        // without a local page give -1 and are passed over.
        const int32_t local = pages.GetLocalPageAt(k);
        if (local != -1 && pages.GetFuncPageFunction(local) == function) return local;
    }
    return -1;
}

}  // namespace

// ---- the budget of a view

bool CReadBudget::TakeParts(int64_t count) {
    // All or nothing: either the whole count is taken or the budget stays as it was, and a
    // negative count is refused. The heap's size is added only once a request is larger than
    // m_parts, since finding it means walking every page.
    if (count > m_parts) AddTheHeap();
    if (count < 0 || count > PartsLeft()) return false;
    return TakePartsUpTo(count) == count;
}

int64_t CReadBudget::TakePartsUpTo(int64_t count) {
    if (count > m_parts) AddTheHeap();
    // The result lies between 0 and what is left, so a negative request takes nothing. What is
    // taken comes off both m_parts and m_capParts; AddTheHeap raises the first and never the
    // second.
    const int64_t taken = std::clamp<int64_t>(count, 0, PartsLeft());
    m_parts -= taken;
    m_capParts -= taken;
    return taken;
}

int64_t CReadBudget::TakeText(int64_t length) {
    if (length > m_text) AddTheHeap();
    const int64_t taken = std::clamp<int64_t>(length, 0, TextLeft());
    m_text -= taken;
    m_capText -= taken;
    return taken;
}

// Copies text up to its first 0 byte or to size, whichever comes first, so the data needs no
// terminator. Without a budget the whole text is copied and never counts as cut.
bool CReadBudget::CopyText(const uint8_t* data, int64_t size, CReadBudget* budget, std::string& text) {
    const auto* begin = reinterpret_cast<const char*>(data);
    size = std::max<int64_t>(size, 0);
    const auto lengthWithin = [&](int64_t limit) {
        return static_cast<int64_t>(strnlen(begin, static_cast<size_t>(std::min(size, limit))));
    };
    if (!budget) {
        text.assign(begin, static_cast<size_t>(lengthWithin(size)));
        return false;
    }
    // A text named from every slot of a huge array was measured whole for
    // each slot, 64 MiB a slot, long after the budget was spent.
    int64_t length = lengthWithin(budget->TextLeft() + 1);
    // The first measure stopped at the old limit, so once the heap's size has been added the text
    // has to be measured again. Otherwise a long text would be cut to a limit that no longer
    // holds.
    if (length > budget->m_text && !budget->m_heapAdded) {
        budget->AddTheHeap();
        length = lengthWithin(budget->TextLeft() + 1);
    }
    const int64_t kept = budget->TakeText(length);
    text.assign(begin, static_cast<size_t>(kept));
    return kept < length;
}

// Raises the budget by the size of all pages, at most once; a second call or a budget without
// pages changes nothing. Pages of 100 and 60 bytes add 160 bytes of text and 40 parts, one for
// each four bytes.
void CReadBudget::AddTheHeap() {
    if (m_heapAdded || !m_pages) return;
    m_heapAdded = true;
    int64_t bytes = 0;
    const int32_t count = m_pages->GetPageCount();
    for (int32_t page = 0; page < count; ++page) {
        if (IMemory* memory = m_pages->GetPageMemory(page)) bytes += std::max(memory->GetSize(), 0);
    }
    m_parts += bytes / 4;
    m_text += bytes;
}

// ---- reading

bool CTokenResult::ReadVariable(CTokenResult& value, int32_t page, int32_t index, const SEvaluationContext& context,
                                int32_t depth, EParts parts) {
    // The caller sets value.m_type beforehand, as its code alone decides how the word is
    // understood. The value stays invalid until a case below succeeds, and a code without a case
    // leaves it so.
    value.m_valid = false;
    if (!context.pageView || !context.codeView) return false;
    IVMDebugPage& pages = *context.pageView;
    const SPageBytes bytes = PageBytes(pages, page);
    if (!bytes.HasWord(index)) return false;
    const int32_t word = bytes.Word(index);
    // The second word of a reference pair: the slot inside the page the
    // first word names.
    const auto pairSlot = [&](int32_t& slot) {
        if (!bytes.HasWord(int64_t{index} + 1)) return false;
        slot = bytes.Word(int64_t{index} + 1);
        return true;
    };

    switch (value.m_type.code) {
    case 10: case 47: case 92:
        // The word is itself the value, so m_page and m_slot name the place it was read from. In
        // the cases below where the word names a page, m_page is that page instead.
        value.m_page = page;
        value.m_slot = index;
        value.m_int = word;
        value.m_valid = true;
        break;
    case 11:
        value.m_page = page;
        value.m_slot = index;
        value.m_float = WordAsFloat(word);
        value.m_valid = true;
        break;
    case 12: case 20:
        value.m_page = word;
        value.m_valid = PageText(pages, word, value.m_string, context.budget, value.m_cut);
        break;
    case 13: case 21: case 89: case 100:
        value.m_page = word;
        value.m_valid = value.ReadStruct(word, context, depth, parts);
        break;
    case 18: case 19: case 51: case 93: {
        int32_t slot = 0;
        // The value lies elsewhere: words 7 and 3 mean word 3 of page 7. m_page and m_slot name
        // that target, not the pair, and are set before the target is checked, so they remain even
        // when it cannot be read.
        if (!pairSlot(slot)) return false;
        value.m_page = word;
        value.m_slot = slot;
        const SPageBytes target = PageBytes(pages, word);
        if (!target.HasWord(slot)) return false;
        if (value.m_type.code == 19) {
            value.m_float = WordAsFloat(target.Word(slot));
        } else {
            value.m_int = target.Word(slot);
        }
        value.m_valid = true;
        break;
    }
    case 63: case 67: {
        value.m_page = word;
        IMemory* memory = pages.GetPageMemory(word);
        // Only the page's size is looked at, not its content: 36 bytes give 3. A missing page
        // gives -1 and is still a valid value.
        value.m_int = memory ? memory->GetSize() / 12 : -1;
        value.m_valid = true;
        break;
    }
    case 79: case 80:
        value.m_page = word;
        value.m_valid = value.ReadArray(word, context, depth, parts);
        break;
    case 82: {
        const STokenType* element = value.m_type.First();
        int32_t targetPage = page;
        int32_t targetSlot = index;
        // The element is read from this very slot when its code is 100 or the whole type takes one
        // word. Otherwise the slot holds a pair, and the element is read from the page and slot
        // the pair names.
        if (!((element && element->code == 100) || WordCount(value.m_type) == 1)) {
            if (!pairSlot(targetSlot)) return false;
            targetPage = word;
        }
        value.m_page = targetPage;
        value.m_slot = targetSlot;
        CTokenResult child;
        if (element) child.m_type = *element;
        const bool read = ReadVariable(child, targetPage, targetSlot, context, depth + 1, parts);
        // The child is kept even when its read failed, so its type can still be seen; the failure
        // shows in the validity of both.
        value.m_children.push_back(std::move(child));
        value.m_valid = read;
        break;
    }
    case 86:
        value.m_page = page;
        value.m_slot = index;
        value.m_valid = value.ReadOptional(page, index, context, depth, parts);
        break;
    case 87: {
        int32_t slot = 0;
        if (!pairSlot(slot)) return false;
        value.m_page = word;
        value.m_slot = slot;
        // Same as the case above, but the pair is followed first, so flag and value are both
        // looked for in the target page.
        value.m_valid = value.ReadOptional(word, slot, context, depth, parts);
        break;
    }
    default: break;
    }
    return value.m_valid;
}

// Fills this value from the struct page. False means that the page is of no struct or that the
// member walk broke off; members already read stay in m_children.
bool CTokenResult::ReadStruct(int32_t page, const SEvaluationContext& context, int32_t depth, EParts parts) {
    IVMDebugPage& pages = *context.pageView;
    IVMDebugAinFile& code = *context.codeView;
    const int32_t structNumber = pages.GetStructPageStruct(page);
    if (structNumber < 0) return false;
    const int32_t count = code.GetStructMemberCount(structNumber);
    if (count < 0) return false;
    const char* name = code.GetStructName(structNumber);
    // The name comes from the struct the page really holds and replaces the one the declared type
    // gave.
    m_type.name = name ? name : "";
    // Pages can refer to each other in a circle, so the depth limit is what ends the recursion. A
    // struct at the limit is valid but has neither children nor pending parts.
    if (depth >= kMaxReadDepth) return true;
    if (parts == EParts::kOnDemand) {
        // The member walk is checked now, as a whole read would; the
        // members themselves are read when a condition names one. A walk
        // that fails leaves the members before the failure to be found, as
        // a whole read keeps them.
        m_partsPending = true;
        // FindMember and FindElement go on from this depth, so a chain of reads on demand meets
        // the same limit as a whole read.
        m_readDepth = depth;
        for (int32_t i = 0; i < count;) {
            const IDebugFileObjType* type = code.GetStructMemberType(structNumber, i);
            if (!code.GetStructMemberName(structNumber, i) || !type) return false;
            const int32_t words = WordCount(STokenType::From(type));
            // A width of 0 would keep i in place and the loop would never end.
            if (words == 0) return false;
            i += words;
        }
        return true;
    }
    // The parts for all slots are taken before the first member is read. If they are refused, the
    // struct is still valid, marked as cut and without children.
    if (context.budget && !context.budget->TakeParts(count)) {
        m_cut = true;
        return true;
    }
    // i is both the member number and the word's index in the page, and a member wider than one
    // word uses up the numbers after it. Widths of 1, 2 and 1 are read at 0, 1 and 3.
    for (int32_t i = 0; i < count;) {
        const char* memberName = code.GetStructMemberName(structNumber, i);
        const IDebugFileObjType* type = code.GetStructMemberType(structNumber, i);
        if (!memberName || !type) return false;
        CTokenResult child;
        child.m_type = STokenType::From(type);
        child.m_name = memberName;
        // The result is left unused on purpose: a member that cannot be read stays in the list as
        // an invalid child and does not make the struct invalid.
        ReadVariable(child, page, i, context, depth + 1, parts);
        // The width is taken before the child is moved away, and the child is stored before the
        // width is judged, so the member that ends the walk is kept too.
        const int32_t words = WordCount(child.m_type);
        m_children.push_back(std::move(child));
        if (words == 0) return false;
        i += words;
    }
    return true;
}

bool CTokenResult::ReadArray(int32_t page, const SEvaluationContext& context, int32_t depth, EParts parts) {
    IVMDebugPage& pages = *context.pageView;
    // A page that exists without bytes is an empty array and valid; a missing page is not.
    if (!PageExists(pages, page)) return false;
    if (depth >= kMaxReadDepth) return true;
    if (parts == EParts::kOnDemand) {
        m_partsPending = true;
        m_readDepth = depth;
        return true;
    }
    const SPageBytes bytes = PageBytes(pages, page);
    // Each element takes one word, so a page of 20 bytes has 5 elements. The count comes from the
    // page as it is now, not from the type.
    const int64_t count = bytes.size / 4;
    if (context.budget && !context.budget->TakeParts(count)) {
        m_cut = true;
        return true;
    }
    const STokenType* element = m_type.First();
    m_children.reserve(static_cast<size_t>(count));
    for (int64_t k = 0; k < count; ++k) {
        CTokenResult child;
        if (element) child.m_type = *element;
        ReadVariable(child, page, static_cast<int32_t>(k), context, depth + 1, parts);
        m_children.push_back(std::move(child));
    }
    return true;
}

bool CTokenResult::ReadOptional(int32_t page, int32_t index, const SEvaluationContext& context, int32_t depth,
                                EParts parts) {
    // The flag is the last of the type's words and the value starts at the first: at index 4 with
    // a width of 2, the value is at word 4 and the flag at word 5.
    const int64_t words = WordCount(m_type);
    const SPageBytes bytes = PageBytes(*context.pageView, page);
    const int64_t flagIndex = int64_t{index} + words - 1;
    if (!bytes.HasWord(flagIndex)) return false;
    const int32_t flag = bytes.Word(flagIndex);
    // One flag serves all directly nested levels. With two levels, a flag of 2 means this one is
    // empty, which is valid without a child. A flag of 1 passes here, and the child, counting one
    // level fewer, makes its own test.
    int32_t levels = 1;
    for (const STokenType* t = m_type.First(); t && t->code == 86; t = t->First()) ++levels;
    if (flag > 0 && flag >= levels) return true;
    CTokenResult child;
    if (const STokenType* element = m_type.First()) child.m_type = *element;
    // Index and depth are passed on unchanged, because the content lies in the same place and no
    // further page has been entered. The nesting is bounded by the type itself.
    const bool read = ReadVariable(child, page, index, context, depth, parts);
    m_children.push_back(std::move(child));
    return read;
}

// ---- parts read on demand

bool CTokenResult::FindMember(const std::string& name, const SEvaluationContext& context, CTokenResult& out) const {
    if (!m_partsPending) {
        for (const CTokenResult& child : m_children) {
            if (child.m_name != name) continue;
            out = child;
            return true;
        }
        return false;
    }
    if (!context.pageView || !context.codeView) return false;
    IVMDebugAinFile& code = *context.codeView;
    const int32_t structNumber = context.pageView->GetStructPageStruct(m_page);
    const int32_t count = code.GetStructMemberCount(structNumber);
    // The same walk by widths as in ReadStruct, so a member gets the same index either way. The
    // first member of the name wins, as it does among children already read.
    for (int32_t i = 0; i < count;) {
        const char* memberName = code.GetStructMemberName(structNumber, i);
        const IDebugFileObjType* type = code.GetStructMemberType(structNumber, i);
        if (!memberName || !type) return false;
        STokenType memberType = STokenType::From(type);
        if (name == memberName) {
            out = CTokenResult();
            out.m_type = std::move(memberType);
            out.m_name = memberName;
            // Read on demand again, so a struct or array found here has its own parts pending and
            // a path of names reads just the parts it passes through.
            ReadVariable(out, m_page, i, context, m_readDepth + 1, EParts::kOnDemand);
            return true;
        }
        const int32_t words = WordCount(memberType);
        if (words == 0) return false;
        i += words;
    }
    return false;
}

bool CTokenResult::FindElement(int32_t k, const SEvaluationContext& context, CTokenResult& out) const {
    if (!m_partsPending) {
        if (k < 0 || static_cast<size_t>(k) >= m_children.size()) return false;
        out = m_children[static_cast<size_t>(k)];
        return true;
    }
    if (!context.pageView) return false;
    const SPageBytes bytes = PageBytes(*context.pageView, m_page);
    // The bound is the page's present size, not one noted when the array was met, so a page that
    // has shrunk since then gives false.
    if (k < 0 || k >= bytes.size / 4) return false;
    out = CTokenResult();
    if (const STokenType* element = m_type.First()) out.m_type = *element;
    ReadVariable(out, m_page, k, context, m_readDepth + 1, EParts::kOnDemand);
    return true;
}

// ---- finding

const std::vector<int32_t>* CVariableNames::Locals(IVMDebugAinFile& code, int32_t function, std::string_view name) {
    return Find(For(code, m_functions, function, true), name);
}

const std::vector<int32_t>* CVariableNames::Members(IVMDebugAinFile& code, int32_t structNumber,
                                                    std::string_view name) {
    return Find(For(code, m_structs, structNumber, false), name);
}

const std::vector<int32_t>* CVariableNames::Globals(IVMDebugAinFile& code, std::string_view name) {
    // The tables hold numbers that mean something in one debug file only, so another file empties
    // them all. Pointers handed out before that are then dead.
    if (m_code != &code) Reset();
    m_code = &code;
    // A flag of its own, since an empty table could also mean a file without usable globals, which
    // would then be walked at each call.
    if (!m_globalsMade) {
        m_globalsMade = true;
        const int32_t count = code.GetGlobalCount();
        for (int32_t i = 0; i < count; ++i) {
            const char* global = code.GetGlobalName(i);
            // Equal names collect all their numbers in rising order, and FromName tries them in
            // turn. Entries without a type are left out, as they could not be read.
            if (global && code.GetGlobalType(i)) m_globals[global].push_back(i);
        }
    }
    return Find(m_globals, name);
}

void CVariableNames::Reset() {
    m_code = nullptr;
    m_functions.clear();
    m_structs.clear();
    m_globals.clear();
    m_globalsMade = false;
}

const std::vector<int32_t>* CVariableNames::Find(const CIndex& index, std::string_view name) const {
    const auto found = index.find(name);
    return found == index.end() ? nullptr : &found->second;
}

CVariableNames::CIndex& CVariableNames::For(IVMDebugAinFile& code, common::NumberMap<int32_t, CIndex>& indexes,
                                            int32_t number, bool function) {
    if (m_code != &code) Reset();
    m_code = &code;
    // The entry is made before it is filled, so a function or struct without variables is
    // remembered as empty and not asked for again. Functions and structs have separate maps
    // because their numbers may coincide.
    const auto [entry, made] = indexes.try_emplace(number);
    if (!made) return entry->second;
    CIndex& index = entry->second;
    const int32_t count = function ? code.GetFunctionVariableCount(number) : code.GetStructMemberCount(number);
    for (int32_t i = 0; i < count; ++i) {
        const char* variable =
            function ? code.GetFunctionVariableName(number, i) : code.GetStructMemberName(number, i);
        const IDebugFileObjType* type =
            function ? code.GetFunctionVariableType(number, i) : code.GetStructMemberType(number, i);
        if (variable && type) index[variable].push_back(i);
    }
    return index;
}

// Looks among locals, then the object's members, call by call from the innermost, and last among
// the globals. If nothing can be read, the result is invalid and carries just the name.
CTokenResult CTokenResult::FromName(const std::string& name, const SEvaluationContext& context, EParts parts) {
    CTokenResult value;
    value.m_name = name;
    if (!context.pageView || !context.codeView) return value;
    IVMDebugPage& pages = *context.pageView;
    IVMDebugAinFile& code = *context.codeView;
    CReadBudget budget(context.pageView);
    SEvaluationContext within = context;
    // All attempts share one budget, so those that fail use it up as well. A budget given by the
    // caller goes first.
    if (parts == EParts::kAll && !within.budget) within.budget = &budget;
    const auto tryRead = [&](const IDebugFileObjType* type, int32_t page, int32_t index, int32_t kind) {
        // Each attempt fills a fresh value, so a failed one leaves no children or page behind in
        // the result.
        CTokenResult found;
        found.m_name = name;
        found.m_type = STokenType::From(type);
        if (!ReadVariable(found, page, index, within, 0, parts)) return false;
        found.m_kind = kind;
        value = std::move(found);
        return true;
    };

    CVariableNames ownNames;
    CVariableNames& names = context.names ? *context.names : ownNames;
    // Innermost call first. A later call of a function met before finds what
    // the first found, read from the same (innermost) call, so it is passed;
    // its object's members are read too when its object is of another struct.
    // A call of the same function on the same struct as the one inside it,
    // as a recursion's are, is passed without a table's look.
    common::NumberMap<int32_t, int32_t> innermostCall;
    common::NumberSet<int64_t> structsSeen;
    int32_t lastLocal = -1;
    int32_t lastFunction = -1;
    int32_t lastStruct = -1;
    const int32_t depth = pages.GetLocalPageDepth();
    for (int32_t k = 0; k < depth; ++k) {
        const int32_t local = pages.GetLocalPageAt(k);
        const int32_t function = pages.GetFuncPageFunction(local);
        const int32_t structNumber = pages.GetStructPageStruct(pages.GetObjectPage(local));
        if (local != -1 && lastLocal != -1 && function == lastFunction && structNumber == lastStruct) continue;
        lastLocal = local;
        lastFunction = function;
        lastStruct = structNumber;
        int32_t innermost = local;
        bool first = true;
        // A call without a local page cannot stand for its function in innermostCall, so the frame
        // is searched for and its locals are looked at each time.
        if (local == -1) {
            innermost = InnermostFrameOf(pages, function);
        } else {
            const auto call = innermostCall.try_emplace(function, local);
            innermost = call.first->second;
            first = call.second;
        }
        if (const std::vector<int32_t>* locals = first ? names.Locals(code, function, name) : nullptr) {
            for (const int32_t i : *locals) {
                if (tryRead(code.GetFunctionVariableType(function, i), innermost, i, kLocal)) return value;
            }
        }
        // The function fills the upper 32 bits of the key and the struct the lower. The cast keeps
        // a struct of -1 from spreading its sign over the function: function 3 with struct -1
        // gives 0x3FFFFFFFF.
        if (!structsSeen.insert(int64_t{function} << 32 | static_cast<uint32_t>(structNumber)).second) continue;
        if (const std::vector<int32_t>* members = names.Members(code, structNumber, name)) {
            for (const int32_t i : *members) {
                if (tryRead(code.GetStructMemberType(structNumber, i), pages.GetObjectPage(innermost), i, kMember))
                    return value;
            }
        }
    }
    // A local or member hides a global of the same name only if it could be read; otherwise the
    // search comes this far.
    if (const std::vector<int32_t>* globals = names.Globals(code, name)) {
        for (const int32_t i : *globals) {
            if (tryRead(code.GetGlobalType(i), pages.GetGlobalPage(), i, kGlobal)) return value;
        }
    }
    return value;
}

// Reads a variable whose place is already known by kind, function and index, so no name is
// searched. A constant takes its value from the source and needs no pages.
CTokenResult CTokenResult::FromVarSource(const IDebugFileVarSource& source, const SEvaluationContext& context) {
    CTokenResult value;
    const char* name = source.GetName();
    value.m_name = name ? name : "";
    value.m_kind = source.GetKind();
    value.m_type = STokenType::From(source.GetType());
    CReadBudget budget(context.pageView);
    SEvaluationContext within = context;
    if (!within.budget) within.budget = &budget;
    switch (value.m_kind) {
    case kGlobal:
        if (context.pageView) ReadVariable(value, context.pageView->GetGlobalPage(), source.GetIndex(), within, 0);
        break;
    case kLocal:
    case kMember: {
        if (!context.pageView) break;
        // A local or member has a place only while its function is being run; without such a frame
        // the value keeps its name and type and stays invalid.
        const int32_t frame = InnermostFrameOf(*context.pageView, source.GetFunction());
        if (frame == -1) break;
        const int32_t page = value.m_kind == kLocal ? frame : context.pageView->GetObjectPage(frame);
        ReadVariable(value, page, source.GetIndex(), within, 0);
        break;
    }
    case kConstant: {
        const auto constant = [&](int32_t code) {
            // The declared type code gives way to the literal's code, which marks the value as a
            // constant with no slot in a page.
            value.m_type.code = code;
            value.m_valid = true;
        };
        switch (value.m_type.code) {
        case 10: value.m_int = source.GetIntValue(); constant(kIntLiteral); break;
        case 11: value.m_float = source.GetFloatValue(); constant(kFloatLiteral); break;
        case 12: {
            const char* text = source.GetStringValue();
            value.m_string = text ? text : "";
            constant(kStringLiteral);
            break;
        }
        case 47: value.m_int = source.GetIntValue(); constant(kBoolLiteral); break;
        case 92: value.m_int = source.GetIntValue(); constant(kEnumLiteral); break;
        default: break;
        }
        break;
    }
    default: break;
    }
    return value;
}

}  // namespace zelkanalysis
