// The reference-count audit and the reference search over the page heap.
#include <algorithm>
#include <cstring>
#include <vector>

#include "debugger/host/model.h"
#include "foundation/debug_info.h"
#include "foundation/imemory.h"
#include "vm/debug_views.h"

namespace zelkanalysis {

namespace {

// Optionals inside optionals stop here; the script's types nest a few levels.
constexpr int kMaxOptionalChain = 32;

// The slot counts 4-byte words and is widened to 64 bits before the multiplication. Nothing is
// checked here: each caller has bounded the slot by the memory's size and ruled out a missing
// buffer.
int32_t WordAt(IMemory* memory, int64_t slot) {
    int32_t value = 0;
    std::memcpy(&value, memory->GetBuffer() + slot * 4, sizeof value);
    return value;
}

// What a slot of the given type asks of the walk: nothing, a page to walk,
// or a failure.
enum class ESlot { kDone, kWalk, kFail };

// An optional (code 86) has no word of its own: the loop steps to its element type and judges the
// same value again. An optional of code 12 holding -1 is done, holding 7 it asks for page 7 to be
// walked. A missing type, an unlisted code or a chain still unresolved after 32 levels fails.
ESlot TestSlot(const IDebugFileObjType* type, int32_t value) {
    for (int level = 0; type && level < kMaxOptionalChain; ++level) {
        switch (type->GetTypeCode()) {
        case 0: case 10: case 11: case 47: case 92: return ESlot::kDone;
        case 12: case 13: case 18: case 19: case 20: case 21: case 51: case 63: case 67: case 79: case 80:
        case 82: case 87: case 89: case 93:
            return value == -1 ? ESlot::kDone : ESlot::kWalk;
        case 86: type = type->GetSubType(0); continue;
        default: return ESlot::kFail;
        }
    }
    return ESlot::kFail;
}

// The walk keeps the pages still to visit on a stack of its own, so that a
// long chain of pages cannot exhaust the call stack; it visits the same
// pages and counts the same references as a walk that recursed.
class CReferenceWalk {
public:
    // The counts get one entry per page at this moment, so the heap must not grow while the walk
    // lives. A negative page count gives an empty table, and then every visit fails.
    CReferenceWalk(const CModel& model, IVMDebugPage& pages)
        : m_model(model), m_pages(pages), m_counts(static_cast<size_t>(std::max(pages.GetPageCount(), 0)), 0) {}

    // Called once per root; the counts add up over the calls. A failed call leaves pages pending,
    // so the walk is not to be continued after false.
    bool Walk(int32_t root) {
        m_pending.push_back(root);
        while (!m_pending.empty()) {
            const int32_t page = m_pending.back();
            m_pending.pop_back();
            if (!Visit(page)) return false;
        }
        return true;
    }

    const std::vector<int32_t>& Counts() const { return m_counts; }

private:
    bool Visit(int32_t page) {
        if (page < 0 || static_cast<size_t>(page) >= m_counts.size()) return false;
        // Each arrival is counted, but only the first goes on to the page's content. That ends
        // cycles and keeps shared pages from being expanded twice: with two slots naming page 7,
        // its count becomes 2 and its own references are pushed once.
        if (m_counts[static_cast<size_t>(page)]++ > 0) return true;
        IMemory* memory = m_pages.GetPageMemory(page);
        switch (m_pages.GetPageKind(page)) {
        case CModel::kStringPage: return true;
        case CModel::kArrayPage: {
            // An array without bytes has nothing to follow, so it passes before its element type
            // is asked for.
            if (!memory || memory->GetSize() <= 0) return true;
            if (!memory->GetBuffer()) return false;
            const IDebugFileObjType* element = m_pages.GetArrayType(page);
            if (!element) return false;
            if (!IsReferenceType(element)) return true;
            const int32_t width = SlotWidth(element);
            if (width == 0) return false;
            const int64_t words = memory->GetSize() / 4;
            // Only the first word of each element is taken as a page. With a width of 2 and 6
            // words, the words 0, 2 and 4 are pushed.
            for (int64_t i = 0; i < words; i += width) m_pending.push_back(WordAt(memory, i));
            return true;
        }
        case CModel::kDelegatePage: {
            if (!memory) return false;
            // The division drops an incomplete entry at the end: 30 bytes hold two entries of 12
            // bytes. A missing buffer counts as no entries, while a missing memory object has
            // already failed.
            const int64_t entries = memory->GetBuffer() ? memory->GetSize() / (4 * kDelegateEntryWords) : 0;
            for (int64_t e = 0; e < entries; ++e) {
                const int32_t object = WordAt(memory, e * kDelegateEntryWords + 2);
                if (object != -1) m_pending.push_back(object);
            }
            return true;
        }
        case CModel::kGlobalPage:
        case CModel::kLocalPage:
        case CModel::kStructPage: {
            const int32_t n = m_model.SlotCount(page);
            if (n < 1) return true;
            // The size must match the slot count exactly, since the loop below reads n words
            // without further checks. The product is formed in 64 bits so that a large n cannot
            // overflow.
            if (!memory || !memory->GetBuffer() || memory->GetSize() != int64_t{n} * 4) return false;
            for (int32_t i = 0; i < n; ++i) {
                const int32_t value = WordAt(memory, i);
                switch (TestSlot(m_model.SlotType(page, i), value)) {
                case ESlot::kDone: break;
                case ESlot::kWalk: m_pending.push_back(value); break;
                case ESlot::kFail: return false;
                }
            }
            return true;
        }
        default: return false;
        }
    }

    const CModel& m_model;
    IVMDebugPage& m_pages;
    std::vector<int32_t> m_counts;
    std::vector<int32_t> m_pending;
};

}  // namespace

// Each root adds one reference to its page, just as a slot does. False has two meanings that the
// list tells apart: it is empty when there is no page view or the walk failed, and filled when
// counts differ.
bool CModel::AuditReferences(std::vector<SReferenceMismatch>& mismatches) const {
    mismatches.clear();
    if (!m_pages) return false;
    CReferenceWalk walk(*this, *m_pages);
    if (!walk.Walk(m_pages->GetGlobalPage())) return false;
    const int32_t frames = m_pages->GetLocalPageDepth();
    for (int32_t k = 0; k < frames; ++k) {
        const int32_t local = m_pages->GetLocalPageAt(k);
        if (local != -1 && !walk.Walk(local)) return false;
    }
    const int32_t structs = m_pages->GetStructPageDepth();
    for (int32_t k = 0; k < structs; ++k) {
        const int32_t object = m_pages->GetStructPageAt(k);
        if (object != -1 && !walk.Walk(object)) return false;
    }
    const std::vector<int32_t>& counts = walk.Counts();
    for (size_t i = 0; i < counts.size(); ++i) {
        const auto page = static_cast<int32_t>(i);
        // Page numbers of kind -1 are skipped. A page that no root reaches keeps the count 0, so
        // if its own count is 1 it is reported as counted 0.
        if (m_pages->GetPageKind(page) == -1) continue;
        if (counts[i] != m_pages->GetPageRefCount(page)) mismatches.push_back({page, counts[i]});
    }
    return mismatches.empty();
}

// A search cut short by the budget still answers true; the marker hit at the end of the list is
// the sign of it. False means no page view or an unreadable slot, and hits found before that slot
// stay in the list.
bool CModel::FindReferences(int32_t key, std::vector<SReferenceHit>& hits, CReadBudget* budget) const {
    hits.clear();
    if (!m_pages) return false;
    // One array of millions of slots naming one page, which a resume image
    // of 1 MB holds, made a hit for each (16,777,216: 1.3 GB and 10 s).
    CReadBudget ownBudget(m_pages);
    CReadBudget& within = budget ? *budget : ownBudget;
    // Answers whether the search may go on. The hit that finds no part left is replaced by the
    // marker, so the marker appears only when at least one real hit was left out.
    const auto hit = [&](SReferenceHit found) {
        if (within.TakeParts(1)) {
            hits.push_back(std::move(found));
            return true;
        }
        hits.push_back({-1, -1, -1, kRestMarker, ""});
        return false;
    };
    const int32_t count = m_pages->GetPageCount();
    for (int32_t page = 0; page < count; ++page) {
        const int32_t kind = m_pages->GetPageKind(page);
        if (kind != kGlobalPage && kind != kLocalPage && kind != kArrayPage && kind != kStructPage) continue;
        const int32_t slots = SlotCount(page);
        for (int32_t slot = 0; slot < slots; ++slot) {
            // The type decides before the value is compared; otherwise a plain number that happens
            // to equal the page's number would be listed as a reference.
            if (!IsReferenceType(SlotType(page, slot))) continue;
            int32_t value = 0;
            if (!SlotValue(page, slot, value)) return false;
            if (value == key && !hit({kind, page, slot, PageTypeName(page), SlotName(page, slot)})) return true;
        }
    }
    const int32_t depth = m_pages->GetStructPageDepth();
    for (int32_t k = 0; k < depth; ++k) {
        if (m_pages->GetStructPageAt(k) == key && !hit({kStructPage, key, 0, StructNameOfPage(key), ""})) return true;
    }
    return true;
}

}  // namespace zelkanalysis
