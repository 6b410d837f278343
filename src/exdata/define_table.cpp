#include "exdata/define_table.h"

#include <map>
#include <utility>

#include "exdata/define_data.h"
#include "exdata/define_type.h"
#include "exdata/masking.h"
#include "exdata/parse_log.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/strings.h"

namespace exfile {

namespace {

// The cells that share one key, in row order, with the key as the log
// writes it.
struct SKeyCells {
    std::string text;
    std::vector<const CDefineData*> cells;
};

void WriteDuplicates(const std::vector<SKeyCells>& keys, CParseLog* log) {
    if (!log) return;
    for (const SKeyCells& key : keys) {
        if (key.cells.size() < 2) continue;
        for (const CDefineData* cell : key.cells) {
            const std::string source = cell->GetSourceName();
            const std::string message =
                source.empty() ? common::Format(messages::Text(messages::Id::ExDuplicateKey), key.text)
                               : common::Format(messages::Text(messages::Id::ExDuplicateKeyWithSource), key.text,
                                                source);
            log->AppendLineMessage(cell->GetLine(), message);
        }
    }
}

}  // namespace

CDefineDataTable::CDefineDataTable() = default;

CDefineDataTable::~CDefineDataTable() { Clear(); }

CDefineDataArray* CDefineDataTable::AddRow() {
    m_rows.push_back(std::make_unique<CDefineDataArray>());
    return m_rows.back().get();
}

CDefineDataArray* CDefineDataTable::GetRow(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_rows.size()) return nullptr;
    return m_rows[static_cast<size_t>(index)].get();
}

void CDefineDataTable::Clear() {
    m_rows.clear();
    m_columns.Clear();
    m_intKeys.clear();
    m_stringKeys.clear();
}

bool CDefineDataTable::BuildKeyIndex(CParseLog* log) {
    int keyColumn = -1;
    for (int i = 0; i < m_columns.GetCount(); ++i) {
        if (m_columns.Get(i)->isKey) {
            keyColumn = i;
            break;
        }
    }
    if (keyColumn < 0) return true;
    m_intKeys.clear();
    m_stringKeys.clear();

    const int32_t keyType = m_columns.Get(keyColumn)->type;
    if (keyType != TypeCode(EDefineType::Int) && keyType != TypeCode(EDefineType::String)) return false;
    const bool intKeys = keyType == TypeCode(EDefineType::Int);

    // Keys in the order they first appear, so that the log reads top down.
    std::vector<SKeyCells> keys;
    std::map<std::string, size_t> keyPositions;  // masked key bytes to their entry
    for (size_t row = 0; row < m_rows.size(); ++row) {
        const CDefineData* cell = m_rows[row]->GetElement(keyColumn);
        if (!cell) continue;
        std::string masked;
        std::string text;
        if (intKeys) {
            const int32_t key = cell->GetInt(0);
            const int32_t maskedKey = MaskInt(key);
            m_intKeys.emplace(maskedKey, static_cast<int>(row));
            masked.assign(reinterpret_cast<const char*>(&maskedKey), sizeof maskedKey);
            text = common::IntToString(key);
        } else {
            text = cell->GetString(std::string_view());
            masked = MaskString(text);
            m_stringKeys.emplace(masked, static_cast<int>(row));
        }
        auto [it, added] = keyPositions.emplace(std::move(masked), keys.size());
        if (added) keys.push_back({std::move(text), {}});
        keys[it->second].cells.push_back(cell);
    }
    if (keys.size() == m_rows.size()) return true;
    WriteDuplicates(keys, log);
    return false;
}

int CDefineDataTable::GetType(int row, int column) {
    CDefineDataArray* r = GetRow(row);
    return r ? r->GetType(column) : 0;
}

bool CDefineDataTable::Exists(int row, int column) {
    CDefineDataArray* r = GetRow(row);
    return r && r->Exists(column);
}

int CDefineDataTable::GetRowCount() { return static_cast<int>(m_rows.size()); }

int CDefineDataTable::GetColumnCount() { return m_columns.GetCount(); }

int CDefineDataTable::GetInt(int row, int column, int defaultValue) {
    CDefineDataArray* r = GetRow(row);
    return r ? r->GetInt(column, defaultValue) : defaultValue;
}

float CDefineDataTable::GetFloat(int row, int column, float defaultValue) {
    CDefineDataArray* r = GetRow(row);
    return r ? r->GetFloat(column, defaultValue) : defaultValue;
}

void CDefineDataTable::GetString(IString* out, int row, int column, const char* defaultValue) {
    if (!out) return;
    CDefineDataArray* r = GetRow(row);
    if (r) {
        r->GetString(out, column, defaultValue);
    } else {
        out->SetString(defaultValue);
    }
}

int CDefineDataTable::FindRowByStringKey(const char* key) {
    if (!key) return -1;
    const auto it = m_stringKeys.find(MaskString(key));
    return it == m_stringKeys.end() ? -1 : it->second;
}

int CDefineDataTable::FindRowByIntKey(int key) {
    const auto it = m_intKeys.find(MaskInt(key));
    return it == m_intKeys.end() ? -1 : it->second;
}

int CDefineDataTable::FindColumn(const char* name) {
    if (!name) return -1;
    return m_columns.IndexOf(name);
}

bool CDefineDataTable::GetColumnName(IString* out, int column) {
    if (!out) return false;
    const CFormatData* format = m_columns.Get(column);
    if (!format) return false;
    out->SetString(format->GetName().c_str());
    return true;
}

}  // namespace exfile
