/*
 * Keeps the breakpoints of a debugged script and decides at a given address whether to stop. Hit
 * asks FirstAt, which tests a small bit filter and then a sorted address table, and hands an entry
 * with a condition to UpdateAndTest. Filter and table are copies made from the entry list and hold
 * pointers into it, so a change to the entries, their removal or their enabled state must be
 * followed by RebuildFilter. A running cost is kept beside the list and moves with each entry
 * added or removed.
 */
#include "debugger/host/breakpoint.h"

#include <algorithm>
#include <utility>

#include "foundation/strings.h"

namespace zelkanalysis {

namespace {

// Multiplies and keeps the top bits, which spreads neighbouring addresses: with 10 bits, address 1
// gives 632 and address 2 gives 241. bits must lie between 1 and 32, since a shift by 32 is
// undefined.
uint32_t FilterBit(int32_t address, int bits) {
    return (static_cast<uint32_t>(address) * 0x9E3779B1u) >> (32 - bits);
}

// An entry with its list node and strings in place; a parsed condition's
// tree and its parse, for each byte of its text (the densest trees, of
// balanced sums, make 70 bytes a byte and parse in 0.13 microseconds a byte).
constexpr size_t kEntryBytes = 512;
constexpr size_t kTreeBytesPerConditionByte = 80;

}  // namespace

size_t BreakPointCost(const std::string& fileName, const std::string& condition) {
    // A condition over the length limit is charged for its text but for no tree. Within the limit,
    // a name of 10 and a condition of 20 bytes cost 512 + 20 + 20 + 1600 = 2152.
    const size_t tree = condition.size() <= kMaxExpressionLength ? condition.size() * kTreeBytesPerConditionByte : 0;
    return kEntryBytes + 2 * fileName.size() + condition.size() + tree;
}

// ---- one entry

CBreakPoint::CBreakPoint(int32_t fileIndex, std::string fileName, int32_t line, int32_t address)
    : m_fileIndex(fileIndex),
      m_fileName(std::move(fileName)),
      m_nameKey(common::TrimExtensionlessName(m_fileName)),
      m_line(line),
      m_address(address) {}

void CBreakPoint::SetCondition(const std::string& text) {
    m_condition = text;
    m_parsed.reset();
    TokenPtr tree;
    const size_t used = ParseExpression(tree, text, 0);
    // A parse that stops before the end counts as failed. The text is kept, but without a tree the
    // condition never evaluates, and the error flag stays as it was.
    if (used == 0 || used < text.size()) return;
    m_parsed = std::move(tree);
    if (m_parsed) m_conditionError = false;
}

bool CBreakPoint::EvaluateCondition(const SEvaluationContext& context, CTokenResult& value) const {
    if (!m_parsed) return false;
    value = EvaluateWithin(m_parsed.get(), context);
    return value.IsValid();
}

// Returns whether the flag changed, not whether there is an error, so a caller can report just the
// transitions.
bool CBreakPoint::UpdateError(bool evaluated) {
    const bool before = m_conditionError;
    m_conditionError = !evaluated;
    return before != m_conditionError;
}

bool CBreakPoint::Test(bool evaluated, const CTokenResult& value) {
    if (m_conditionError || !evaluated) return false;
    switch (m_mode) {
    case kStopWhenTrue: return IsTrue(value);
    case kStopWhenChanged: {
        std::string text = value.ToText();
        // Values are compared as text. Once "5" is stored, the readings 5, 6, 6, 5 give false,
        // true, false, true.
        if (text == m_lastValue) return false;
        m_lastValue = std::move(text);
        return true;
    }
    default: return true;
    }
}

bool CBreakPoint::UpdateConditionError(const SEvaluationContext& context) {
    if (!m_parsed) return false;
    CTokenResult value;
    return UpdateError(EvaluateCondition(context, value));
}

// Leaves the error flag alone, so an error noted earlier still prevents a stop; in the mode for
// changes it does store the new value.
bool CBreakPoint::ConditionMet(const SEvaluationContext& context) {
    CTokenResult value;
    const bool evaluated = EvaluateCondition(context, value);
    return Test(evaluated, value);
}

bool CBreakPoint::UpdateAndTest(const SEvaluationContext& context) {
    CTokenResult value;
    const bool evaluated = EvaluateCondition(context, value);
    // The flag is renewed before Test reads it, so a condition that works again can stop at this
    // very hit. One evaluation serves both steps.
    if (m_parsed) UpdateError(evaluated);
    return Test(evaluated, value);
}

// ---- the list

void CBreakPointList::Add(int32_t fileIndex, const std::string& fileName, int32_t line, int32_t address,
                          bool enabled, const std::string& condition, int32_t mode) {
    Append(fileIndex, fileName, line, address, enabled, condition, mode);
    RebuildFilter();
}

// Leaves the filter as it is: the new entry is not found by FirstAt until RebuildFilter has run.
void CBreakPointList::Append(int32_t fileIndex, const std::string& fileName, int32_t line, int32_t address,
                             bool enabled, const std::string& condition, int32_t mode) {
    CBreakPoint& entry = m_entries.emplace_back(fileIndex, fileName, line, address);
    m_cost += BreakPointCost(fileName, condition);
    entry.SetEnabled(enabled);
    entry.SetMode(mode);
    entry.SetCondition(condition);
}

CBreakPoint* CBreakPointList::FirstAt(int32_t address) const {
    const uint32_t bit = FilterBit(address, kFilterBits);
    // A clear bit proves that no enabled entry has this address. A set bit may come from another
    // address, so the table decides.
    if (!((m_filter[bit / 64] >> (bit % 64)) & 1u)) return nullptr;
    const auto found = std::lower_bound(m_addresses.begin(), m_addresses.end(), address,
                                        [](const SAddressEntry& a, int32_t value) { return a.address < value; });
    return found != m_addresses.end() && found->address == address ? found->entry : nullptr;
}

void CBreakPointList::RebuildFilter() {
    for (uint64_t& word : m_filter) word = 0;
    m_addresses.clear();
    for (CBreakPoint& entry : m_entries) {
        if (!entry.IsEnabled()) continue;
        const uint32_t bit = FilterBit(entry.GetAddress(), kFilterBits);
        m_filter[bit / 64] |= uint64_t{1} << (bit % 64);
        m_addresses.push_back({entry.GetAddress(), &entry});
    }
    // The stable sort keeps list order among equal addresses, so FirstAt gives the entry added
    // first.
    std::stable_sort(m_addresses.begin(), m_addresses.end(),
                     [](const SAddressEntry& a, const SAddressEntry& b) { return a.address < b.address; });
}

bool CBreakPointList::Hit(int32_t address, const SEvaluationContext& context) {
    CBreakPoint* entry = FirstAt(address);
    if (!entry) return false;
    // Without a condition in use the address alone is enough to stop. Further entries at the same
    // address are not asked.
    if (entry->GetMode() != CBreakPoint::kNoCondition && !entry->GetCondition().empty())
        return entry->UpdateAndTest(context);
    return true;
}

bool CBreakPointList::RemoveMatching(const std::string& fileName, int32_t line) {
    const std::string key = common::TrimExtensionlessName(fileName);
    const size_t removed = m_entries.remove_if([&](const CBreakPoint& entry) {
        if (entry.GetLine() != line || entry.GetNameKey() != key) return false;
        // The cost is worked out from the same name and condition as in Append, while the entry
        // still exists.
        m_cost -= BreakPointCost(entry.GetFileName(), entry.GetCondition());
        return true;
    });
    // Until this runs, the table may still point to entries just removed.
    RebuildFilter();
    return removed > 0;
}

bool CBreakPointList::SetEnabledMatching(const std::string& fileName, int32_t line, bool enabled) {
    const std::string key = common::TrimExtensionlessName(fileName);
    bool matched = false;
    for (CBreakPoint& entry : m_entries) {
        if (entry.GetLine() != line || entry.GetNameKey() != key) continue;
        entry.SetEnabled(enabled);
        matched = true;
    }
    RebuildFilter();
    return matched;
}

void CBreakPointList::Clear() {
    m_entries.clear();
    m_cost = 0;
    RebuildFilter();
}

// Goes through the list itself, so disabled entries are found too.
const CBreakPoint* CBreakPointList::Find(int32_t fileIndex, int32_t line) const {
    for (const CBreakPoint& entry : m_entries) {
        if (entry.GetFileIndex() == fileIndex && entry.GetLine() == line) return &entry;
    }
    return nullptr;
}

}  // namespace zelkanalysis
