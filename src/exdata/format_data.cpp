/*
 * Keeps a table's columns in order, with a hash index beside the list to find one by name. Names
 * and values are masked by the setters and unmasked by the getters, while lookups and comparisons
 * work on the masked form. FindOrAdd extends both the list and the index, and Clear empties both,
 * which keeps them in step.
 */
#include "exdata/format_data.h"

#include <atomic>

#include "exdata/masking.h"

namespace exfile {

namespace {

// Relaxed order is enough, since no other data depends on when the count is seen.
std::atomic<uint64_t> g_nameComparisons{0};

}  // namespace

uint64_t ColumnNameComparisons() { return g_nameComparisons.load(std::memory_order_relaxed); }

// The getters unmask what they read, so even a zero default has to be stored masked.
CFormatData::CFormatData() : m_intDefault(MaskInt(0)), m_floatDefault(MaskFloatBits(0.0f)) {}

// MaskString and MaskInt undo themselves, so the same call serves both directions; floats are kept
// as masked bits and need UnmaskFloatBits to come back.
std::string CFormatData::GetName() const { return MaskString(m_name); }
void CFormatData::SetName(std::string_view name) { m_name = MaskString(name); }
std::string CFormatData::GetSourceName() const { return MaskString(m_sourceName); }
void CFormatData::SetSourceName(std::string_view name) { m_sourceName = MaskString(name); }
int32_t CFormatData::GetIntDefault() const { return MaskInt(m_intDefault); }
void CFormatData::SetIntDefault(int32_t value) { m_intDefault = MaskInt(value); }
float CFormatData::GetFloatDefault() const { return UnmaskFloatBits(m_floatDefault); }
void CFormatData::SetFloatDefault(float value) { m_floatDefault = MaskFloatBits(value); }
std::string CFormatData::GetStringDefault() const { return MaskString(m_stringDefault); }
void CFormatData::SetStringDefault(std::string_view value) { m_stringDefault = MaskString(value); }

// Comparing bits makes 0.0 and -0.0 different, and two NaNs with the same bits equal.
bool CFormatData::Equals(const CFormatData& other) const {
    // Masked forms are equal exactly when the plain ones are; float defaults
    // compare by their bits.
    return hasDefault == other.hasDefault && isKey == other.isKey && type == other.type && m_name == other.m_name &&
           m_intDefault == other.m_intDefault && m_floatDefault == other.m_floatDefault &&
           m_stringDefault == other.m_stringDefault;
}

CFormatDataList::~CFormatDataList() = default;

CFormatData* CFormatDataList::FindOrAdd(std::string_view name) {
    const int index = IndexOf(name);
    if (index >= 0) return m_columns[static_cast<size_t>(index)].get();
    auto column = std::make_unique<CFormatData>();
    column->SetName(name);
    m_columns.push_back(std::move(column));
    CFormatData* added = m_columns.back().get();
    // The key views the name inside the column, which has its own allocation and stays put when
    // the vector grows. Changing the name later would leave the index wrong.
    m_byName.emplace(added->GetMaskedName(), static_cast<int>(m_columns.size() - 1));
    return added;
}

void CFormatDataList::Clear() {
    // The index goes first, because its keys view strings that the columns own.
    m_byName.clear();
    m_columns.clear();
}

bool CFormatDataList::Contains(std::string_view name) const { return IndexOf(name) >= 0; }

bool CFormatDataList::HasKey() const {
    for (const auto& column : m_columns)
        if (column->isKey) return true;
    return false;
}

int CFormatDataList::IndexOf(std::string_view name) const {
    g_nameComparisons.fetch_add(1, std::memory_order_relaxed);
    const auto found = m_byName.find(MaskString(name));
    return found == m_byName.end() ? -1 : found->second;
}

CFormatData* CFormatDataList::Get(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_columns.size()) return nullptr;
    return m_columns[static_cast<size_t>(index)].get();
}

// Order counts: the same columns in another order are not equal.
bool CFormatDataList::Equals(const CFormatDataList& other) const {
    if (m_columns.size() != other.m_columns.size()) return false;
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (!m_columns[i]->Equals(*other.m_columns[i])) return false;
    return true;
}

}  // namespace exfile
