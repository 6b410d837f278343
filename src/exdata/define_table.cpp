/*
 * Stores a table's rows and columns, answers cell queries by row and column, and finds rows by
 * key. Rows are added one at a time and become reachable by key once BuildKeyIndex has run, which
 * fills one of two maps from masked key to row, depending on the key column's type. A successful
 * build records how far it got, so that the next can carry on from there. Cell queries go through
 * GetRow and give the caller's default, 0 or false when the row does not exist.
 */
#include "exdata/define_table.h"

#include <atomic>
#include <map>
#include <utility>

#include "exdata/define_data.h"
#include "exdata/define_type.h"
#include "exdata/masking.h"
#include "exdata/parse_log.h"
#include "foundation/few_lines.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/strings.h"

namespace exfile {

namespace {

std::atomic<uint64_t> g_keyVisits{0};

// The cells that share one key, in row order, with the key as the log
// writes it.
struct SKeyCells {
    std::string text;
    std::vector<const CDefineData*> cells;
};

void WriteDuplicates(const SKeyCells& key, CParseLog& log, common::CFewLines& lines) {
    for (const CDefineData* cell : key.cells) {
        // Goes on after Tell refuses rather than leaving the loop, so that the cells not written
        // are still counted for the closing line.
        if (!lines.Tell()) continue;
        const std::string source = cell->GetSourceName();
        const std::string message =
            source.empty() ? common::Format(messages::Text(messages::Id::ExDuplicateKey), key.text)
                           : common::Format(messages::Text(messages::Id::ExDuplicateKeyWithSource), key.text, source);
        log.AppendLineMessage(cell->GetLine(), message);
    }
}

}  // namespace

uint64_t KeyIndexVisits() { return g_keyVisits.load(std::memory_order_relaxed); }

CDefineDataTable::CDefineDataTable() = default;

CDefineDataTable::~CDefineDataTable() { Clear(); }

CDefineDataArray* CDefineDataTable::AddRow() {
    m_rows.push_back(std::make_unique<CDefineDataArray>());
    return m_rows.back().get();
}

CDefineDataArray* CDefineDataTable::GetRow(int index) const {
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (index < 0 || static_cast<size_t>(index) >= m_rows.size()) return nullptr;
    return m_rows[static_cast<size_t>(index)].get();
}

void CDefineDataTable::Clear() {
    // Without this the next build could take new rows for ones already indexed, while the maps are
    // empty.
    m_indexedRows = 0;
    m_rows.clear();
    m_columns.Clear();
    m_intKeys.clear();
    m_stringKeys.clear();
}

bool CDefineDataTable::BuildKeyIndex(CParseLog* log, const std::string& name) {
    int keyColumn = -1;
    for (int i = 0; i < m_columns.GetCount(); ++i) {
        if (m_columns.Get(i)->isKey) {
            keyColumn = i;
            break;
        }
    }
    if (keyColumn < 0) return true;
    const int32_t keyType = m_columns.Get(keyColumn)->type;
    // Each piece of a partial table adds its rows and builds again: rows an
    // earlier build indexed whole, without a duplicate, stay as they were,
    // and only those after them are indexed (a rebuild for each piece cost
    // the square of the pieces).
    const bool resume = m_indexedRows > 0 && m_indexedRows <= m_rows.size() && m_indexedKeyColumn == keyColumn &&
                        m_indexedKeyType == keyType;
    // After a whole build of 100 rows, 50 more give from = 100, and just those 50 are visited.
    const size_t from = resume ? m_indexedRows : 0;
    // Stays 0 until this build proves whole, so that after a failure the next one starts from row
    // 0 with empty maps.
    m_indexedRows = 0;
    // A resumed build keeps the maps, since a new row may repeat the key of an old one.
    if (!resume) {
        m_intKeys.clear();
        m_stringKeys.clear();
    }
    // Both maps are empty when this fails, since a build resumes only on an int or string key;
    // lookups by key then give -1.
    if (keyType != TypeCode(EDefineType::Int) && keyType != TypeCode(EDefineType::String)) return false;
    const bool intKeys = keyType == TypeCode(EDefineType::Int);

    // Keys met again, by the row of their first cell, so that the log reads
    // top down; the cells of each in row order.
    std::map<int, SKeyCells> repeated;
    bool missing = false;
    g_keyVisits.fetch_add(m_rows.size() - from, std::memory_order_relaxed);
    for (size_t row = from; row < m_rows.size(); ++row) {
        const CDefineData* cell = m_rows[row]->GetElement(keyColumn);
        if (!cell) {
            // A row without a key cell fails the build but writes no line; the rows after it are
            // still indexed.
            missing = true;
            continue;
        }
        int first = 0;
        bool added = false;
        if (intKeys) {
            const int32_t maskedKey = MaskInt(cell->GetInt(0));
            const auto [it, inserted] = m_intKeys.emplace(maskedKey, static_cast<int>(row));
            first = it->second;
            added = inserted;
        } else {
            const auto [it, inserted] = m_stringKeys.emplace(MaskString(cell->GetString(std::string_view())),
                                                              static_cast<int>(row));
            first = it->second;
            added = inserted;
        }
        if (added) continue;
        // emplace leaves an existing entry alone, so first is the row that had the key before.
        // With keys 7, 8, 7, 7 in rows 0 to 3, row 2 opens entry 0 with the cells of rows 0 and 2,
        // and row 3 then adds only its own. The first row may come from an earlier build.
        auto [entry, fresh] = repeated.try_emplace(first);
        if (fresh) {
            const CDefineData* firstCell = m_rows[static_cast<size_t>(first)]->GetElement(keyColumn);
            entry->second.text = intKeys ? common::IntToString(firstCell->GetInt(0))
                                         : firstCell->GetString(std::string_view());
            entry->second.cells.push_back(firstCell);
        }
        entry->second.cells.push_back(cell);
    }
    if (repeated.empty() && !missing) {
        m_indexedRows = m_rows.size();
        m_indexedKeyColumn = keyColumn;
        m_indexedKeyType = keyType;
        return true;
    }
    // The maps stay filled after a failure here, so lookups still find the first row of a repeated
    // key.
    if (log) {
        common::CFewLines lines;
        for (const auto& [first, key] : repeated) WriteDuplicates(key, *log, lines);
        if (lines.Untold() > 0) log->AppendLogMessage(lines.UntoldLine(name));
    }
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
    // This map is filled only when the key column is of type string; with an int key it is empty
    // and the result is -1.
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
    // On failure out is left as it was.
    if (!format) return false;
    out->SetString(format->GetName().c_str());
    return true;
}

}  // namespace exfile
