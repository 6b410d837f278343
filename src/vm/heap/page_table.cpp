/*
 * Keeps the script heap as a list of entries indexed by page number, with a stack of free numbers
 * and a pool of spare page objects for each kind. Creation pairs a number from AllocNumber with an
 * object from TakePage and joins them in Place; a creation that fails later hands both back
 * through Discard or Abandon. The last release goes the other way: Retire clears the page, which
 * may run script code and release further pages, and only then does Discard pool the object and
 * free the number. Copies and retirements nest, and the table itself holds the counters and lists
 * that bound them. Save and Load go through the entries in number order, and Load replaces the
 * live heap only after the whole image has been read.
 */
#include "vm/heap/page_table.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/messages.h"
#include "foundation/size_limits.h"
#include "foundation/usernotice.h"
#include "vm/ain_file.h"
#include "vm/heap/array_page.h"
#include "vm/heap/delegate_page.h"
#include "vm/heap/function_page.h"
#include "vm/heap/global_page.h"
#include "vm/heap/script_hook.h"
#include "vm/heap/string_page.h"
#include "vm/heap/struct_page.h"
#include "vm/obj_type.h"

namespace vant3vm {

namespace {

// Compared with the name of a struct's first member only; a later member of this name is
// initialised like any other.
const char* const kVTableMember = "<vtable>";

}  // namespace

CPageTable::CPageTable(IScriptHook* hook) : m_hook(hook) {}

CPageTable::~CPageTable() { DestroyAll(m_pages, m_pools); }

// Entries are reset one by one from the end because a vector's own clear promises no order of
// destruction. The index is tested before it is lowered, so the unsigned count stops cleanly at 0
// and an empty list is skipped.
void CPageTable::DestroyAll(PageList& pages, PageList (&pools)[kPoolCount]) {
    for (size_t i = pages.size(); i-- > 0;) pages[i].reset();
    pages.clear();
    for (int kind = kPoolCount - 1; kind >= 0; --kind) pools[kind].clear();
}

// With entries and free numbers both gone, the next AllocNumber hands out 0 again.
void CPageTable::Clear() {
    DestroyAll(m_pages, m_pools);
    (void)m_freeNumbers.Resize(0);
}

// The number returned is off the free list while its entry is still empty, so the caller must fill
// the entry with Place. The count of pages made goes up here, which is what CCopyScope measures a
// copy's size by.
int32_t CPageTable::AllocNumber() {
    ++m_pagesMade;
    for (;;) {
        const uint32_t free = m_freeNumbers.GetCount();
        if (free == 0) {
            // Numbers are int32_t and -1 means failure, so the list stops at INT32_MAX entries and
            // the highest number ever given is INT32_MAX - 1.
            if (m_pages.size() >= static_cast<size_t>(INT32_MAX)) return -1;
            m_pages.emplace_back();
            return static_cast<int32_t>(m_pages.size() - 1);
        }
        // The top of the stack goes first: with 4, 9, 2 in the list, 2 is handed out and then 9.
        const int32_t number = m_freeNumbers[free - 1];
        (void)m_freeNumbers.Resize(free - 1);
        // Place overwrites the entry, which would destroy a live page there, so a number is used
        // only if its entry exists and is empty. Each failed turn has already shortened the list,
        // so the loop ends at the latest when a new entry is appended.
        if (number >= 0 && static_cast<size_t>(number) < m_pages.size() && !m_pages[number]) return number;
        // The free list and the table disagree: drop the number, which is in
        // use, and take another.
        usernotice::Error(messages::Text(messages::Id::HeapFreeListMismatch));
    }
}

// Gives null for an unknown kind. TakePage and Load use the result without a test, so the kind
// must be a valid one before the call.
std::unique_ptr<CPage> CPageTable::MakePage(int32_t kind, CPageTable& table) {
    switch (kind) {
    case kPageGlobal: return std::make_unique<CGlobalPage>(table);
    case kPageFunction: return std::make_unique<CFuncPage>(table);
    case kPageString: return std::make_unique<CStringPage>(table);
    case kPageArray: return std::make_unique<CArrayPage>(table);
    case kPageStruct: return std::make_unique<CStructPage>(table);
    case kPageDelegate: return std::make_unique<CDelegatePage>(table);
    default: return nullptr;
    }
}

namespace {

// A page object as a load makes it, by kind.
uint64_t PageObjectCharge(int32_t kind) {
    // Load charges its page objects by this same function as ImageLoadCharge, so the sum a writer
    // works out and the sum a reader charges agree. Load refuses an unknown kind before it asks
    // for a price.
    size_t size = 0;
    switch (kind) {
    case kPageGlobal: size = sizeof(CGlobalPage); break;
    case kPageFunction: size = sizeof(CFuncPage); break;
    case kPageString: size = sizeof(CStringPage); break;
    case kPageArray: size = sizeof(CArrayPage); break;
    case kPageStruct: size = sizeof(CStructPage); break;
    case kPageDelegate: size = sizeof(CDelegatePage); break;
    default: break;
    }
    return common::HeapBlockCost(size);
}

// A free entry's number joins a list that grows by doubling.
constexpr uint64_t kFreeEntryCharge = 8;

}  // namespace

// Only the number is set on a pooled page, so whatever puts a page into a pool must have reset it
// first. The kind indexes the pools unchecked and must be one of the six.
std::unique_ptr<CPage> CPageTable::TakePage(int32_t kind, int32_t number) {
    PageList& pool = m_pools[kind];
    std::unique_ptr<CPage> page;
    if (pool.empty()) {
        page = MakePage(kind, *this);
    } else {
        page = std::move(pool.back());
        pool.pop_back();
    }
    page->m_number = number;
    return page;
}

// The flag has to be set before the release: at count 1 Release retires the page at once, and a
// struct's destructor would otherwise run on a half-built value.
void CPageTable::Abandon(int32_t number) {
    if (CStructPage* page = GetStructPage(number)) page->SetNoDestructor(true);
    Release(number);
}

// ---- creation

int32_t CPageTable::CreateGlobalPage() {
    const int32_t number = AllocNumber();
    if (number < 0) return -1;
    // The newest global page becomes the table's global page; an earlier one keeps its entry and
    // its references.
    m_globalPageNumber = number;
    Place(number, TakePage(kPageGlobal, number));
    return number;
}

int32_t CPageTable::CreateFuncPage(const SFunction* function) {
    if (!function) return -1;
    std::unique_ptr<CPage> page = TakePage(kPageFunction, -1);
    static_cast<CFuncPage&>(*page).SetFunction(function);
    // A failed first initialisation has made no page, so the page can go
    // back to its pool as it is once reset.
    if (!InitPageVariables(page->GetBuffer(), function->variables, *this)) {
        page->Reset();
        m_pools[kPageFunction].push_back(std::move(page));
        return -1;
    }
    // Taking the number last means that a failed initialisation leaves the order of the free
    // numbers untouched. Place then replaces the -1 the page was taken with.
    const int32_t number = AllocNumber();
    if (number < 0) {
        page->Reset();
        m_pools[kPageFunction].push_back(std::move(page));
        return -1;
    }
    Place(number, std::move(page));
    return number;
}

// Taken by the inline release when the pool or the free list has no room left, or when the page's
// buffers are not in the state its short path needs; Discard lets both lists grow.
void CPageTable::DiscardOutOfLine(int32_t number) { Discard(number); }

// A failed CreateFuncPage gives -1, for which GetFuncPage returns null, so one test covers both
// steps. FillNumbers then writes every one of the variableCount slots: with 3 variables and the
// arguments 7 and 9 the page holds 7, 9, 0.
CFuncPage* CPageTable::MakeNumbersFuncPageGenerally(const SFunction* function, uint32_t variableCount,
                                                    const int32_t* arguments, uint32_t argumentCount) {
    CFuncPage* made = GetFuncPage(CreateFuncPage(function));
    if (!made) return nullptr;
    FillNumbers(made->GetSlots(), variableCount, arguments, argumentCount);
    made->m_numbersFuncPage = true;
    return made;
}

int32_t CPageTable::CreateEmptyString() {
    const int32_t number = AllocNumber();
    if (number < 0) return -1;
    static_cast<CStringPage*>(Place(number, TakePage(kPageString, number)))->SetEmpty();
    return number;
}

int32_t CPageTable::CreateStringPage(std::string_view text) {
    const int32_t number = AllocNumber();
    if (number < 0) return -1;
    if (!static_cast<CStringPage*>(Place(number, TakePage(kPageString, number)))->Assign(text)) {
        // The new page holds no references yet, so it can be pooled without being cleared.
        Discard(number);
        return -1;
    }
    return number;
}

int32_t CPageTable::CreateArrayPage(const CObjType& elementType) {
    const int32_t number = AllocNumber();
    if (number < 0) return -1;
    static_cast<CArrayPage*>(Place(number, TakePage(kPageArray, number)))->SetElementType(elementType);
    return number;
}

int32_t CPageTable::CreateDelegatePage() {
    const int32_t number = AllocNumber();
    if (number < 0) return -1;
    Place(number, TakePage(kPageDelegate, number));
    return number;
}

int32_t CPageTable::AllocStructPage(int32_t structNumber) {
    const CAinFile* file = CAinFile::GetCurrent();
    // The struct number is checked before a page number is taken, so a bad one changes nothing in
    // the table.
    if (!file || structNumber < 0 || static_cast<size_t>(structNumber) >= file->structs.size()) return -1;
    const SStruct& record = file->structs[structNumber];
    const int32_t number = AllocNumber();
    if (number < 0) return -1;
    auto* page = static_cast<CStructPage*>(Place(number, TakePage(kPageStruct, number)));
    page->SetStructRecord(&record);
    // The first initialisation makes no pages: nothing to release on failure.
    if (!InitPageVariables(page->GetBuffer(), record.members, *this)) {
        Discard(number);
        return -1;
    }
    return number;
}

int32_t CPageTable::CreateStructPage(int32_t structNumber, bool runConstructor) {
    const CAinFile* file = CAinFile::GetCurrent();
    if (!file || structNumber < 0 || static_cast<size_t>(structNumber) >= file->structs.size()) return -1;
    const SStruct& record = file->structs[structNumber];
    // True when this function must initialise the members itself: either no constructor was asked
    // for, or the struct has none (-1). With runConstructor set and a constructor numbered 12 it
    // is false, and the members are left to the script.
    const bool membersMade = !runConstructor || record.constructor == -1;
    // Checked before the first page exists, because initialising the members builds the pages of
    // every struct held by value.
    if (membersMade && !StructValueFits(*file, structNumber)) return -1;
    const int32_t number = AllocStructPage(structNumber);
    if (number < 0) return -1;

    if (!membersMade) {
        // The constructor makes the page members it wants; without a machine
        // there is nothing to run and they stay -1.
        if (m_hook && !m_hook->RunMethod(record.constructor, number)) {
            Abandon(number);
            return -1;
        }
        return number;
    }

    const int32_t members = static_cast<int32_t>(record.members.size());
    for (int32_t i = 0; i < members; ++i) {
        // Nested creations build other pages; this page's buffer stays put,
        // but look it up afresh all the same.
        CStructPage* page = GetStructPage(number);
        const CObjType& type = record.members[i].type;
        if (!page || !ValueFitsAt(type, i, page->GetSlotCount()) ||
            !InitValue(page->GetSlots() + i, type, *this, false)) {
            // Members before this one may already hold pages, so the page has to be released with
            // its contents rather than merely discarded.
            Abandon(number);
            return -1;
        }
    }
    // Must follow the loop: FillVTable looks up the array page whose number the loop has just
    // stored in slot 0.
    if (members > 0 && record.members[0].name == kVTableMember && !FillVTable(number)) {
        Abandon(number);
        return -1;
    }
    if (runConstructor) {
        // Asked for a constructor the struct does not have: it has no
        // destructor to pair with either.
        if (CStructPage* page = GetStructPage(number)) page->SetNoDestructor(true);
    }
    return number;
}

// A value of exactly 1,048,576 pages still passes. The test relies on kStructHoldsItself being
// above that limit, as a struct holding itself would otherwise be let through here.
bool CPageTable::StructValueFits(const CAinFile& file, int32_t structNumber) {
    const uint64_t pages = file.StructValuePages(structNumber);
    if (pages <= kMaxStructValuePages) return true;
    // Insert reports whether the struct number is new to the set, so a script that keeps creating
    // the same refused struct writes one log line.
    if (m_refusedStructs.insert(structNumber).second) {
        const std::string& name = file.structs[static_cast<size_t>(structNumber)].name;
        WriteLogLine(pages == CAinFile::kStructHoldsItself
                         ? common::Format(messages::Text(messages::Id::HeapStructHoldsItself), name)
                         : common::Format(messages::Text(messages::Id::HeapStructValueTooLarge), name,
                                          static_cast<int32_t>(kMaxStructValuePages)));
    }
    return false;
}

// The first member of a struct with virtual methods is an int array holding
// the function number of each virtual method.
bool CPageTable::FillVTable(int32_t number) {
    CStructPage* page = GetStructPage(number);
    const SStruct* record = page ? page->GetStructRecord() : nullptr;
    // Having nothing to fill counts as success; false is kept for an array that should be there
    // but is missing or cannot be filled, on which the caller abandons the struct.
    if (!record || record->members.empty() || record->members[0].type.code != kTypeArray) return true;
    int32_t arrayNumber = -1;
    if (!page->GetSlot(0, arrayNumber)) return false;
    CArrayPage* array = GetArrayPage(arrayNumber);
    if (!array) return false;
    IVMArray* view = array;
    if (!view->Alloc(static_cast<int32_t>(record->vtable.size()))) return false;
    for (size_t j = 0; j < record->vtable.size(); ++j)
        if (!view->SetInt(static_cast<int32_t>(j), record->vtable[j])) return false;
    return true;
}

int32_t CPageTable::CreateStructPageByName(const std::string& name) {
    const CAinFile* file = CAinFile::GetCurrent();
    if (!file) return -1;
    const auto found = file->structsByName.find(name);
    if (found == file->structsByName.end()) return -1;
    return CreateStructPage(found->second, true);
}

// Each kind is copied by making an empty page of the same shape and filling it from the source. A
// struct copy gets initial member values instead of a constructor run, and CopyFrom then replaces
// them.
int32_t CPageTable::ClonePage(int32_t number) {
    CPage* page = GetPage(number);
    if (!page) return -1;
    const int32_t kind = page->GetKind();
    if (kind == kPageString) {
        const char* text = static_cast<CStringPage*>(page)->Get();
        // Creating the page may grow the entry list, but that moves only the pointers to pages, so
        // the source page and its text stay where they are.
        return CreateStringPage(text ? std::string_view(text) : std::string_view());
    }
    if (kind != kPageArray && kind != kPageStruct && kind != kPageDelegate) return -1;

    // Copying can release pages and so run script code: the source keeps a
    // reference of ours until the copy is done.
    AddRef(number);
    int32_t copy = -1;
    bool copied = false;
    if (kind == kPageArray) {
        auto* source = static_cast<CArrayPage*>(page);
        copy = CreateArrayPage(*source->GetElementType());
        // An unallocated array is copied as an unallocated array, which the creation alone already
        // gives.
        copied = copy >= 0 && (!source->IsAllocated() || GetArrayPage(copy)->CopyFrom(*source));
    } else if (kind == kPageStruct) {
        auto* source = static_cast<CStructPage*>(page);
        copy = CreateStructPage(source->GetStructIndex(), false);
        copied = copy >= 0 && GetStructPage(copy)->CopyFrom(source);
    } else {
        auto* source = static_cast<CDelegatePage*>(page);
        copy = CreateDelegatePage();
        // A failed creation gives -1 and so a null target here; copied then stays false.
        if (CDelegatePage* target = GetDelegatePage(copy)) {
            target->Clear();
            copied = target->AddAll(*source);
        }
    }
    // A partly filled copy gives back every reference it has taken so far, and its destructor does
    // not run on members that were never copied.
    if (!copied && copy >= 0) {
        Abandon(copy);
        copy = -1;
    }
    // Pairs with the reference taken above on both success and failure. It may retire the source,
    // if script code run by the copy dropped the other references.
    Release(number);
    return copy;
}

// The outermost scope sets the limits and the nested ones are tested against them: first for a
// source already being copied, then for depth, then for pages made. A refused scope leaves
// m_allowed false and adds nothing to the list.
CPageTable::CCopyScope::CCopyScope(CPageTable& table, int32_t source) : m_table(table) {
    using messages::Id;
    const auto shown = [](uint64_t n) { return static_cast<int32_t>(std::min<uint64_t>(n, INT32_MAX)); };
    if (table.m_copying.empty()) {
        // The running count is never set back, so the pages of this copy are the difference from
        // its value here. A table of 1,000 entries allows 1,000 + 65,536 = 66,536 pages.
        table.m_copyStart = table.m_pagesMade;
        table.m_copyLimit = table.m_pages.size() + kCopyPagesBeyondTheTable;
        table.m_copyTextLeft = kMaxCopyText;
    } else if (std::find(table.m_copying.begin(), table.m_copying.end(), source) != table.m_copying.end()) {
        table.RefuseCopy(Id::HeapCopyMeetsItself, 0);
        return;
    } else if (table.m_copying.size() >= static_cast<size_t>(kMaxCopyDepth)) {
        // With 256 sources already in the list, the 257th nested copy is refused.
        table.RefuseCopy(Id::HeapCopyTooDeep, kMaxCopyDepth);
        return;
    } else if (table.m_pagesMade - table.m_copyStart > table.m_copyLimit) {
        table.RefuseCopy(Id::HeapCopyTooLarge, shown(table.m_copyLimit));
        return;
    }
    table.m_copying.push_back(source);
    m_allowed = true;
}

// Scopes end in the order they began: the last source is this one's.
CPageTable::CCopyScope::~CCopyScope() {
    // A refused scope pushed nothing; popping for it would remove the source of the copy around
    // it.
    if (m_allowed) m_table.m_copying.pop_back();
}

// A charge that does not fit takes nothing: with 10 bytes left, 11 are refused and the 10 remain.
// The allowance is filled again only when a new outermost copy starts.
bool CPageTable::ChargeCopiedText(size_t bytes) {
    if (m_copying.empty()) return true;
    if (bytes <= m_copyTextLeft) {
        m_copyTextLeft -= bytes;
        return true;
    }
    // The limit is told in units of 1,024 bytes, here 65,536.
    return RefuseCopy(messages::Id::HeapCopyTextTooLarge, static_cast<int32_t>(kMaxCopyText >> 10));
}

// The result is always false, so a caller can return it directly as its own failure.
bool CPageTable::RefuseCopy(messages::Id why, int32_t limit) {
    if (!m_copyRefusalTold) {
        m_copyRefusalTold = true;
        WriteLogLine(why == messages::Id::HeapCopyMeetsItself ? std::string(messages::Text(why))
                                                              : common::Format(messages::Text(why), limit));
    }
    return false;
}

// ---- counting

bool CPageTable::AddRef(int32_t number) {
    CPage* page = GetPage(number);
    // Counting past INT32_MAX would overflow a signed integer, so a full count refuses the
    // reference.
    if (!page || page->m_refCount == INT32_MAX) return false;
    ++page->m_refCount;
    return true;
}

bool CPageTable::Release(int32_t number) { return DropReference(number, true); }

// The mark is set before anything else, so a release arriving while the page is being cleared, or
// while it waits, finds it and does nothing; no page is queued or discarded twice. In a chain of
// 1,000 pages, 1 to 256 nest and 257 waits; once those have unwound, 257 is cleared at depth 1 and
// takes the chain on to 512, and so on to the end.
void CPageTable::Retire(int32_t number, CPage* page) {
    page->m_retiring = true;
    if (m_retireDepth >= kMaxRetireDepth) {
        // A waiting page keeps its entry and its number, so the number cannot be handed out again
        // before the page is cleared.
        m_waitingRetires.emplace_back(number, page);
        return;
    }
    ++m_retireDepth;
    ClearAndDiscard(number, page);
    // Only the outermost retirement takes the waiting ones: what each holds is
    // retired from this depth again, so a chain of any length goes in turn.
    if (m_retireDepth == 1) {
        while (!m_waitingRetires.empty()) {
            // The pair is copied out and popped before the clearing, which may add waiting pages
            // and so move the list's storage.
            const auto [waiting, waitingPage] = m_waitingRetires.back();
            m_waitingRetires.pop_back();
            ClearAndDiscard(waiting, waitingPage);
        }
    }
    --m_retireDepth;
}

// Script code run by the clearing may change the table, so the entry is looked up again
// afterwards. Only the address of the page is compared, as the object itself may be gone by then.
void CPageTable::ClearAndDiscard(int32_t number, CPage* page) {
    (void)page->Clear();
    // The number is freed only now, after the clearing's script code has
    // run, so that code could not have been handed the same number.
    if (static_cast<size_t>(number) >= m_pages.size() || m_pages[number].get() != page) return;
    Discard(number);
}

// ---- look-ups

bool CPageTable::Exists(int32_t number) const { return GetPage(number) != nullptr; }

namespace {

// The cast is unchecked, so the kind given must be the one that belongs to T. A number naming a
// page of another kind gives null just as a free number does.
template <class T>
T* PageOfKind(CPage* page, int32_t kind) {
    return page && page->GetKind() == kind ? static_cast<T*>(page) : nullptr;
}

}  // namespace

CGlobalPage* CPageTable::GetGlobalPage(int32_t number) const {
    return PageOfKind<CGlobalPage>(GetPage(number), kPageGlobal);
}
CFuncPage* CPageTable::GetFuncPage(int32_t number) const {
    return PageOfKind<CFuncPage>(GetPage(number), kPageFunction);
}
CStringPage* CPageTable::GetStringPage(int32_t number) const {
    return PageOfKind<CStringPage>(GetPage(number), kPageString);
}
CArrayPage* CPageTable::GetArrayPage(int32_t number) const {
    return PageOfKind<CArrayPage>(GetPage(number), kPageArray);
}
CStructPage* CPageTable::GetStructPage(int32_t number) const {
    return PageOfKind<CStructPage>(GetPage(number), kPageStruct);
}
CDelegatePage* CPageTable::GetDelegatePage(int32_t number) const {
    return PageOfKind<CDelegatePage>(GetPage(number), kPageDelegate);
}

bool CPageTable::IsVariablePage(int32_t number) const { return GetVariablePage(number) != nullptr; }

bool CPageTable::IsArrayPage(int32_t number) const { return GetArrayPage(number) != nullptr; }

bool CPageTable::GetVariable(int32_t number, int32_t slot, int32_t& value) const {
    const CVarListPage* page = GetVariablePage(number);
    return page && page->GetSlot(slot, value);
}

bool CPageTable::SetVariable(int32_t number, int32_t slot, int32_t value) {
    CVarListPage* page = GetVariablePage(number);
    return page && page->SetSlot(slot, value);
}

int32_t CPageTable::GetVariableCount(int32_t number) const {
    CPage* page = GetPage(number);
    if (!page) return -1;
    switch (page->GetKind()) {
    case kPageGlobal: return static_cast<CGlobalPage*>(page)->GetVariableCount();
    case kPageFunction: {
        // The count comes from the function's record, not from the size of the page's buffer; a
        // page with no function set has 0 variables, not the -1 of a failed look-up.
        const SFunction* function = static_cast<CFuncPage*>(page)->GetFunction();
        return function ? function->variableCount : 0;
    }
    case kPageArray: return static_cast<CArrayPage*>(page)->GetCount();
    case kPageStruct: return static_cast<CStructPage*>(page)->GetMemberCount();
    default: return -1;
    }
}

// With entries 1 and 4 of six empty, the list becomes 1, 4 and AllocNumber gives 4 next.
void CPageTable::RebuildFreeList() {
    (void)m_freeNumbers.Resize(0);
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (!m_pages[i]) (void)m_freeNumbers.PushBack(static_cast<int32_t>(i));
}

int32_t CPageTable::CountPages() const {
    int32_t count = 0;
    for (const auto& page : m_pages)
        if (page) ++count;
    return count;
}

int64_t CPageTable::CountPageBytes() const {
    int64_t bytes = 0;
    for (const auto& page : m_pages)
        if (page) bytes += page->GetDataSize();
    return bytes;
}

int32_t CPageTable::GetPooledCount(int32_t kind) const {
    // The kind indexes a fixed array, so an unknown one is answered with 0.
    if (kind < 0 || kind >= kPoolCount) return 0;
    return static_cast<int32_t>(m_pools[kind].size());
}

// ---- heap image

bool CPageTable::Save(fileimage::CFileImageMaker& image) const {
    // Records are about their bytes plus a few words; one reservation keeps
    // a large heap from being copied as the image grows.
    uint64_t estimate = image.GetSize() + 8;
    for (const auto& page : m_pages)
        estimate += page ? 32 + page->GetBuffer().GetSize() : 4;
    image.Reserve(static_cast<size_t>(estimate));

    // Load reads in this same order: the global page number, the entry count, then the records.
    image.WriteInt32(m_globalPageNumber);
    image.WriteInt32(static_cast<int32_t>(m_pages.size()));
    for (const auto& page : m_pages) {
        if (!page) {
            // A record does not need to carry its number, since its place in the image gives it;
            // free entries must therefore be written too, or every later page would move to a
            // lower number. Load reads the kind before it hands over to the page, so a page's own
            // record has to begin with it.
            image.WriteInt32(-1);
        } else if (!page->Save(image)) {
            return false;
        }
    }
    return true;
}

// Adds up what Load charges step by step: the block of the entry list, then for each entry a page
// object with its record, or 8 for a free number. Three free entries add 24. A charge changed in
// one of the two must be changed in the other.
uint64_t CPageTable::ImageLoadCharge() const {
    uint64_t total = common::HeapBlockCost(uint64_t(m_pages.size()) * sizeof(std::unique_ptr<CPage>));
    for (const auto& page : m_pages)
        total += page ? PageObjectCharge(page->GetKind()) + page->RecordLoadCharge() : kFreeEntryCharge;
    return total;
}

bool CPageTable::Load(fileimage::CFileImageAnalyser& image, common::CLoadBudget* budget) {
    int32_t globalPage = -1;
    int32_t count = 0;
    if (!image.ReadInt32(globalPage) || !image.ReadInt32(count)) return false;

    // The pages read their records through this table, which charges them.
    struct SBudgetScope {
        // The member is held by reference so that the destructor sets it back to null on every
        // return, the failing ones included; ChargeLoad outside a load then passes without
        // touching a budget that may no longer exist.
        common::CLoadBudget*& held;
        SBudgetScope(common::CLoadBudget*& slot, common::CLoadBudget* budget) : held(slot) { held = budget; }
        ~SBudgetScope() { held = nullptr; }
    } scope(m_loadBudget, budget);

    PageList pages;
    memory::CFastIntVector freeNumbers;
    // A count of 0 or less loads as an empty heap. Otherwise the count is held against the bytes
    // left before any memory is reserved: 100 bytes can hold at most 25 records.
    if (count > 0) {
        // Every record takes at least its 4-byte kind.
        if (static_cast<uint64_t>(count) > image.GetRemaining() / 4) return false;
        if (!ChargeLoad(common::HeapBlockCost(uint64_t(count) * sizeof(std::unique_ptr<CPage>)))) return false;
        pages.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            int32_t kind = 0;
            if (!image.ReadInt32(kind)) return false;
            if (kind == -1) {
                if (!ChargeLoad(kFreeEntryCharge)) return false;
                pages.emplace_back();
                if (!freeNumbers.PushBack(i)) return false;
                continue;
            }
            // The kind is tested first because MakePage gives null for an unknown one and the next
            // step writes into the page. The charge comes before the object is made.
            if (kind < 0 || kind >= kPageKindCount || !ChargeLoad(PageObjectCharge(kind))) return false;
            std::unique_ptr<CPage> page = MakePage(kind, *this);
            // Place cannot be used, as it would put the page into the heap still in use; the
            // number is set by hand instead.
            page->m_number = i;
            if (!page->Load(image)) return false;
            pages.push_back(std::move(page));
        }
    }

    // No step from here on fails, so the old heap can go. Its pages are destroyed without being
    // cleared, and no script destructor runs for them.
    DestroyAll(m_pages, m_pools);
    m_pages = std::move(pages);
    m_freeNumbers = std::move(freeNumbers);
    m_globalPageNumber = globalPage;

    // The record carries no variable list; the code file's is the one the
    // globals were made from when it still fits the page.
    const CAinFile* file = CAinFile::GetCurrent();
    // Null when the stored number names no global page; the load still succeeds and the variable
    // list is left alone.
    CGlobalPage* global = GetGlobalPage(globalPage);
    // Each global takes a 4-byte slot, so 10 globals fit a buffer of 40 bytes. Both sides are
    // widened to 64 bits so that the product cannot wrap around.
    if (file && global && uint64_t(global->GetBuffer().GetSize()) == uint64_t(file->globals.size()) * 4)
        global->SetVariableList(&file->globals);
    return true;
}

}  // namespace vant3vm
