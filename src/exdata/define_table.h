// A two-dimensional EX table: typed, named columns, rows of cells, and an
// index from key to row when one column is the key.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "exdata/ex_interfaces.h"
#include "exdata/format_data.h"
#include "foundation/keyed_hash.h"

namespace exfile {

class CDefineDataArray;
class CParseLog;

class CDefineDataTable : public IEXTableReader {
public:
    CDefineDataTable();
    CDefineDataTable(const CDefineDataTable&) = delete;
    CDefineDataTable& operator=(const CDefineDataTable&) = delete;
    ~CDefineDataTable() override;

    // Cell i of a row belongs to column i.
    CDefineDataArray* AddRow();
    CDefineDataArray* GetRow(int index) const;
    CFormatDataList& GetColumns() { return m_columns; }
    const CFormatDataList& GetColumns() const { return m_columns; }

    // Builds the key index once the last row is in, and again after more
    // rows are added (those an earlier build indexed are not visited again).
    // True when the table has no key column or every row has a key of its
    // own; duplicate keys are written to the log, one line per cell for the
    // first few cells and then one line, naming the table's definition,
    // counting the rest. A key column of a type other than int or string
    // fails without a line.
    bool BuildKeyIndex(CParseLog* log, const std::string& name);
    void Clear();

    int GetType(int row, int column) override;
    bool Exists(int row, int column) override;
    int GetRowCount() override;
    int GetColumnCount() override;
    int GetInt(int row, int column, int defaultValue) override;
    float GetFloat(int row, int column, float defaultValue) override;
    void GetString(IString* out, int row, int column, const char* defaultValue) override;
    int FindRowByStringKey(const char* key) override;
    int FindRowByIntKey(int key) override;
    int FindColumn(const char* name) override;
    bool GetColumnName(IString* out, int column) override;

private:
    CFormatDataList m_columns;
    std::vector<std::unique_ptr<CDefineDataArray>> m_rows;
    // Masked key to row; rows are never reordered once indexed, nor their
    // keys changed.
    common::NumberMap<int32_t, int> m_intKeys;
    common::NameMap<int> m_stringKeys;
    // The rows the last build indexed whole without a duplicate (0 after a
    // failed one), by which column and type.
    size_t m_indexedRows = 0;
    int m_indexedKeyColumn = -1;
    int32_t m_indexedKeyType = 0;
};

// The rows key index builds have visited, all tables together.
uint64_t KeyIndexVisits();

}  // namespace exfile
