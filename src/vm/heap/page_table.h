// The script heap: every string, array, struct and delegate value, the
// global variables and each call's local variables live in a numbered,
// reference-counted page. Variables hold page numbers (-1 for none), never
// pointers, so numbers are checked on every use.
//
// A page starts with count 1, the creator's reference. Release at count 1
// retires the page: it is cleared (its own references go, a struct's
// destructor runs), reset and kept in its kind's pool, and its number
// becomes free. Numbers are reused last-freed-first and creation takes
// pooled pages first, so steady-state creation and release allocate nothing.
//
// Main thread only. Any release may run script code (struct destructors)
// that creates and releases pages re-entrantly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "foundation/fast_buffers.h"
#include "foundation/messages.h"
#include "foundation/size_limits.h"
#include "vm/heap/function_page.h"
#include "vm/heap/page.h"

namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace vant3vm {

class CAinFile;
class CObjType;
class CGlobalPage;
class CStringPage;
class CArrayPage;
class CStructPage;
class CDelegatePage;
class IScriptHook;
struct SFunction;

class CPageTable {
public:
    // The most pages one struct value may make at once, members and the
    // structs they hold by value: as many as a save's load may make. Real
    // values make a handful; a code file of a few structs each holding the
    // next twice would otherwise make 2^n pages from one creation.
    static constexpr uint64_t kMaxStructValuePages = uint64_t{1} << 20;
    // Bounds of one copy of a value (see CCopyScope): real values nest a few
    // levels, and a copy makes one page for each page held inside its
    // source, so no more than the table holds.
    static constexpr int32_t kMaxCopyDepth = 256;
    // Also the pages a save's walk and a walk of the delegates a value holds
    // may meet beyond the table's entries.
    static constexpr uint64_t kCopyPagesBeyondTheTable = uint64_t{1} << 16;
    static constexpr uint64_t kMaxCopyText = uint64_t{64} << 20;
    // A page's clearing releases what it holds, which may retire those pages
    // in turn: a chain of pages each holding the next (a script's linked list,
    // or any chain a heap image names) recursed once a page and overflowed the
    // stack past some tens of thousands. Retirements nested deeper than this
    // wait, and the outermost one retires them after its own.
    static constexpr int32_t kMaxRetireDepth = 256;

    // Without a hook no constructor or destructor runs and nothing is
    // captured by closures.
    explicit CPageTable(IScriptHook* hook = nullptr);
    // Destroys every live page, highest number first, then every pooled page,
    // kind 5's pool first. Nothing is cleared: no destructor runs and no
    // reference is released.
    ~CPageTable();
    CPageTable(const CPageTable&) = delete;
    CPageTable& operator=(const CPageTable&) = delete;

    void SetScriptHook(IScriptHook* hook) { m_hook = hook; }
    IScriptHook* GetScriptHook() const { return m_hook; }

    // Destroys every live and pooled page as the destructor does and empties
    // the number sequence; the global page number is kept.
    void Clear();

    // A free number: the last freed one, else a new one at the end. A freed
    // number whose entry is found holding a page is reported and dropped.
    int32_t AllocNumber();

    // ---- creation: the new page's number, -1 on failure. A creation that
    // fails leaves no page behind. Struct and function records come from the
    // current code file (CAinFile::GetCurrent).

    // The caller attaches the global variable list and initialises the
    // variables next.
    int32_t CreateGlobalPage();
    // The local page of one call, its variables given their first
    // initialisation. The number is taken only once that has succeeded.
    int32_t CreateFuncPage(const SFunction* function);
    // CreateFuncPage with the arguments stored, for a function whose
    // `variableCount` variables (the size of its list) are all one-word
    // numbers (int, float, bool), as the interpreter's fast call makes them:
    // the first `argumentCount` slots (at most `variableCount`) take the
    // argument words in order, the others are zero. The same page from the
    // pool and the same number as CreateFuncPage, in one inline step when a
    // pooled page with room and a free number are at hand.
    int32_t CreateNumbersFuncPage(const SFunction* function, uint32_t variableCount, const int32_t* arguments,
                                  uint32_t argumentCount) {
        const CFuncPage* page = MakeNumbersFuncPage(function, variableCount, arguments, argumentCount);
        return page ? page->GetNumber() : -1;
    }
    // The same, giving the page made (null for none), which holds its
    // number: the fast call needs both and looks nothing up again.
    CFuncPage* MakeNumbersFuncPage(const SFunction* function, uint32_t variableCount, const int32_t* arguments,
                                   uint32_t argumentCount) {
        // TakePage, the first initialisation of numbers and AllocNumber,
        // where none of them can fail, allocate or free; else the general
        // steps. Every step that could is checked first, so that this path
        // calls nothing: inlined into the interpreter's loop, a call would
        // make the loop save and reload the registers its other forms keep
        // their state in.
        PageList& pool = m_pools[kPageFunction];
        const uint32_t free = m_freeNumbers.GetCount();
        if (!function || free == 0 || pool.empty()) [[unlikely]]
            return MakeNumbersFuncPageGenerally(function, variableCount, arguments, argumentCount);
        const int32_t number = m_freeNumbers[free - 1];
        CPage* page = pool.back().get();
        const uint32_t capacity = page->m_slots.GetCapacity();
        if (number < 0 || static_cast<size_t>(number) >= m_pages.size() || m_pages[static_cast<size_t>(number)] ||
            uint64_t{variableCount} * 4 >= capacity) [[unlikely]]
            return MakeNumbersFuncPageGenerally(function, variableCount, arguments, argumentCount);
        // What holds here, which the compiler cannot see from the checks
        // above: the free list's count is within its capacity (its own
        // invariant), the buffer has room, the entry is empty.
        AssumeHolds(free <= m_freeNumbers.GetCapacity());
        (void)m_freeNumbers.Resize(free - 1);
        AssumeHolds(variableCount * 4 < capacity);
        (void)page->m_slots.Resize(variableCount * 4);
        (void)pool.back().release();
        pool.pop_back();
        std::unique_ptr<CPage>& entry = m_pages[static_cast<size_t>(number)];
        AssumeHolds(!entry);
        entry.reset(page);
        auto* made = static_cast<CFuncPage*>(page);
        made->SetFunction(function);
        made->m_numbersFuncPage = true;
        made->m_number = number;
        FillNumbers(reinterpret_cast<int32_t*>(page->m_slots.GetData()), variableCount, arguments, argumentCount);
        return made;
    }
    int32_t CreateEmptyString();
    int32_t CreateStringPage(std::string_view text);
    // Unallocated (0 elements).
    int32_t CreateArrayPage(const CObjType& elementType);
    // Members initialised; with runConstructor the struct's constructor runs
    // through the script hook (page members stay -1 unless it makes them;
    // without a hook it is skipped), without it every member gets its
    // initial value and a "<vtable>" first member is filled. A value whose
    // members would make more than kMaxStructValuePages pages, or that holds
    // itself, is refused before its first page, with one log line a struct.
    int32_t CreateStructPage(int32_t structNumber, bool runConstructor);
    // Members given their first initialisation only.
    int32_t AllocStructPage(int32_t structNumber);
    // The constructor runs; -1 for an unknown name.
    int32_t CreateStructPageByName(const std::string& name);
    int32_t CreateDelegatePage();
    // Deep copy of a string, array, struct or delegate page; -1 for global
    // and function pages and for a number naming no page.
    int32_t ClonePage(int32_t number);

    // Held by each copy of one struct's or array's value into another's for
    // as long as it runs; copies nest as the values held inside do. A copy
    // may not meet a page it is copying already (a heap read from an image
    // can hold a page inside itself, and the copy recursed until the stack
    // overflowed), nest deeper than kMaxCopyDepth, nor, from its outermost
    // start, make more pages than the table has entries and
    // kCopyPagesBeyondTheTable, or copy more than kMaxCopyText bytes of text:
    // an image can hold one page in many places, and a copy made it anew in
    // each (a chain of n such pages made 2^n). Past any, Allowed() is false
    // and the copy fails, with a log line once a table.
    class CCopyScope {
    public:
        CCopyScope(CPageTable& table, int32_t source);
        ~CCopyScope();
        CCopyScope(const CCopyScope&) = delete;
        CCopyScope& operator=(const CCopyScope&) = delete;
        bool Allowed() const { return m_allowed; }

    private:
        CPageTable& m_table;
        bool m_allowed = false;
    };
    // Counts text a copy under way makes; true outside a copy.
    bool ChargeCopiedText(size_t bytes);

    // ---- counting; false for a number naming no page, which changes nothing
    bool AddRef(int32_t number);
    // At count 1 the page retires: cleared (result ignored), reset, pooled,
    // and only then its number freed. A release that reaches a page whose
    // retirement is under way (from script code its clearing runs) does
    // nothing and succeeds.
    bool Release(int32_t number);
    // Release for a page whose clearing has nothing to release and runs no
    // script code (a function page of numbers only, which the interpreter's
    // fast return leaves): the same counts and number reuse, the clearing
    // skipped.
    // Inline (below): the interpreter's fast return releases a page with it
    // on every call.
    bool ReleaseWithNothingToClear(int32_t number) { return DropReference(number, false); }
    // The same for the function page the number names, already looked up.
    // Inline and, as MakeNumbersFuncPage, calling nothing unless a step
    // could allocate or free: the fast return releases a page on every call.
    void ReleaseWithNothingToClear(int32_t number, CPage& page) {
        if (page.m_refCount > 1) {
            --page.m_refCount;
            return;
        }
        // A release reaching a page whose retirement is under way has
        // nothing left to drop.
        if (page.m_retiring) return;
        PageList& pool = m_pools[kPageFunction];
        const uint32_t free = m_freeNumbers.GetCount();
        if (page.m_memory || page.m_slots.GetCapacity() == 0 || pool.size() == pool.capacity() ||
            free >= m_freeNumbers.GetCapacity()) [[unlikely]]
            return DiscardOutOfLine(number);
        // Discard's steps for a function page, its reset first.
        const size_t pooled = pool.size();
        AssumeHolds(!page.m_memory && page.m_slots.GetCapacity() > 0);
        static_cast<CFuncPage&>(page).CFuncPage::Reset();
        (void)m_pages[static_cast<size_t>(number)].release();
        AssumeHolds(pooled < pool.capacity());
        pool.emplace_back(&page);
        AssumeHolds(free < m_freeNumbers.GetCapacity());
        (void)m_freeNumbers.PushBack(number);
    }

    // ---- look-ups; null (false) for a number naming no page of that kind
    bool Exists(int32_t number) const;
    CPage* GetPage(int32_t number) const {
        if (number < 0 || static_cast<size_t>(number) >= m_pages.size()) return nullptr;
        return m_pages[static_cast<size_t>(number)].get();
    }
    CGlobalPage* GetGlobalPage(int32_t number) const;
    CFuncPage* GetFuncPage(int32_t number) const;
    CStringPage* GetStringPage(int32_t number) const;
    CArrayPage* GetArrayPage(int32_t number) const;
    CStructPage* GetStructPage(int32_t number) const;
    CDelegatePage* GetDelegatePage(int32_t number) const;
    // Global, function, array and struct pages: the kinds whose slots are
    // variables.
    bool IsVariablePage(int32_t number) const;
    bool IsArrayPage(int32_t number) const;
    // Inline: every variable access of the script looks its page up here.
    CVarListPage* GetVariablePage(int32_t number) const {
        CPage* page = GetPage(number);
        if (!page) return nullptr;
        const int32_t kind = page->GetKind();
        const bool hasVariables =
            kind == kPageGlobal || kind == kPageFunction || kind == kPageArray || kind == kPageStruct;
        return hasVariables ? static_cast<CVarListPage*>(page) : nullptr;
    }
    // A slot's word of a variable page, without reference counting.
    bool GetVariable(int32_t number, int32_t slot, int32_t& value) const;
    bool SetVariable(int32_t number, int32_t slot, int32_t value);
    // Globals, function variables, array elements or struct members; -1 for
    // string and delegate pages and for a number naming no page.
    int32_t GetVariableCount(int32_t number) const;

    // The free list becomes every empty entry, ascending (highest on top).
    void RebuildFreeList();
    int32_t CountPages() const;
    // Sum of the live pages' data sizes.
    int64_t CountPageBytes() const;

    int32_t GetGlobalPageNumber() const { return m_globalPageNumber; }
    void SetGlobalPageNumber(int32_t number) { m_globalPageNumber = number; }
    // Numbers in use and free ones together.
    int32_t GetEntryCount() const { return static_cast<int32_t>(m_pages.size()); }
    int32_t GetFreeCount() const { return static_cast<int32_t>(m_freeNumbers.GetCount()); }
    int32_t GetPooledCount(int32_t kind) const;

    // ---- the heap image: global page number, entry count, one record per
    // number (-1 for a free one). Pages name functions and structs by their
    // signature and name, resolved against the current code file on load.

    // False when a page cannot write its record; the image then holds a
    // partial heap and must be discarded.
    bool Save(fileimage::CFileImageMaker& image) const;
    // Builds the heap from an image into page lists of its own and takes
    // them over only when every record has been read; on failure this table
    // is left exactly as it was. Counts and sizes are bounded by the bytes
    // left. Afterwards the free numbers are listed ascending and the global
    // page has the current code file's global list when their sizes agree.
    // A page reading its record must not look at other pages of the table:
    // they are not in place until the whole image has been read. What the
    // load makes (the entry list, every page and what its record holds) is
    // charged to `budget`, when given, before it is made: a load that would
    // pass it fails with the budget marked as passed.
    bool Load(fileimage::CFileImageAnalyser& image, common::CLoadBudget* budget = nullptr);
    // What a load of this table's image charges: a writer pads the stored
    // image so that its reader's budget covers it.
    uint64_t ImageLoadCharge() const;
    // While an image loads with a budget, charges what a record is about to
    // make; always true otherwise.
    bool ChargeLoad(uint64_t bytes) { return !m_loadBudget || m_loadBudget->Charge(bytes); }

private:
    using PageList = std::vector<std::unique_ptr<CPage>>;
    static constexpr int kPoolCount = 6;  // one per page kind

    // A page of the kind from its pool or newly built, count 1, holding the
    // number given (-1: none yet).
    std::unique_ptr<CPage> TakePage(int32_t kind, int32_t number);
    static std::unique_ptr<CPage> MakePage(int32_t kind, CPageTable& table);
    // Tells the compiler what holds here, so that it leaves out the paths
    // that could only run otherwise.
    [[gnu::always_inline]] static void AssumeHolds(bool holds) {
        if (!holds) __builtin_unreachable();
    }
    // Discard, not inlined.
    void DiscardOutOfLine(int32_t number);
    // MakeNumbersFuncPage through CreateFuncPage.
    CFuncPage* MakeNumbersFuncPageGenerally(const SFunction* function, uint32_t variableCount,
                                            const int32_t* arguments, uint32_t argumentCount);
    // The argument words, then zeros: one loop with a choice in it, which
    // compilers do not turn into calls of memcpy and memset (a call costs
    // more than the few words of a call's page).
    static void FillNumbers(int32_t* words, uint32_t count, const int32_t* arguments, uint32_t argumentCount) {
        for (uint32_t i = 0; i < count; ++i) words[i] = i < argumentCount ? arguments[i] : 0;
    }
    // Puts a page into the entry of a number AllocNumber has just handed out.
    CPage* Place(int32_t number, std::unique_ptr<CPage> page) {
        page->m_number = number;
        m_pages[static_cast<size_t>(number)] = std::move(page);
        return m_pages[static_cast<size_t>(number)].get();
    }
    // Pools the page of a number without clearing it and frees the number:
    // for a page whose creation failed before it held anything.
    void Discard(int32_t number) {
        std::unique_ptr<CPage> page = std::move(m_pages[static_cast<size_t>(number)]);
        const int32_t kind = page->GetKind();
        // A function page, which every call makes and its return discards,
        // is reset by the inline steps of its own kind.
        if (kind == kPageFunction) {
            static_cast<CFuncPage&>(*page).CFuncPage::Reset();
        } else {
            page->Reset();
        }
        m_pools[kind].push_back(std::move(page));
        (void)m_freeNumbers.PushBack(number);
    }
    // Undoes a creation that failed after the page may hold references: its
    // destructor (if a struct) does not run, everything else is released.
    void Abandon(int32_t number);
    void Retire(int32_t number, CPage* page);
    void ClearAndDiscard(int32_t number, CPage* page);
    // Release, the last reference's page retired (clear) or discarded as it
    // is.
    bool DropReference(int32_t number, bool clear) {
        CPage* page = GetPage(number);
        if (!page) return false;
        DropPageReference(number, *page, clear);
        return true;
    }
    void DropPageReference(int32_t number, CPage& page, bool clear) {
        if (page.m_refCount > 1) {
            --page.m_refCount;
            return;
        }
        // A release reaching a page whose retirement is under way (from the
        // script code its clearing runs) has nothing left to drop.
        if (page.m_retiring) return;
        if (clear) {
            Retire(number, &page);
        } else {
            Discard(number);
        }
    }
    static void DestroyAll(PageList& pages, PageList (&pools)[kPoolCount]);
    bool FillVTable(int32_t number);
    bool StructValueFits(const CAinFile& file, int32_t structNumber);
    bool RefuseCopy(messages::Id why, int32_t limit);

    IScriptHook* m_hook;
    PageList m_pages;
    int32_t m_globalPageNumber = -1;
    memory::CFastIntVector m_freeNumbers;
    PageList m_pools[kPoolCount];
    common::CLoadBudget* m_loadBudget = nullptr;
    // The structs whose values were refused and told in the log.
    std::unordered_set<int32_t> m_refusedStructs;
    // Every page made, counted; where the outermost copy under way started,
    // how many pages and bytes of text it may make, and the pages being
    // copied, one for each copy nested in it.
    uint64_t m_pagesMade = 0;
    uint64_t m_copyStart = 0;
    uint64_t m_copyLimit = 0;
    uint64_t m_copyTextLeft = 0;
    // At most kMaxCopyDepth, a few in real copies: searched in turn.
    std::vector<int32_t> m_copying;
    bool m_copyRefusalTold = false;
    // Retirements nested in one another, and those past kMaxRetireDepth
    // waiting for the outermost to finish.
    int32_t m_retireDepth = 0;
    std::vector<std::pair<int32_t, CPage*>> m_waitingRetires;
};

}  // namespace vant3vm
