// The columns of a table: name, type, key flag and default value of each,
// all held masked like every EX name and value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/keyed_hash.h"

namespace exfile {

class CFormatData {
public:
    CFormatData();
    virtual ~CFormatData() = default;

    bool hasDefault = false;
    bool isKey = false;
    // 0 none, 1 integer, 2 float, 3 string.
    int32_t type = 0;

    std::string GetName() const;
    const std::string& GetMaskedName() const { return m_name; }
    void SetName(std::string_view name);
    std::string GetSourceName() const;
    void SetSourceName(std::string_view name);

    // The defaults mean something only once hasDefault is set.
    int32_t GetIntDefault() const;
    void SetIntDefault(int32_t value);
    float GetFloatDefault() const;
    void SetFloatDefault(float value);
    std::string GetStringDefault() const;
    void SetStringDefault(std::string_view value);
    // The lengths of the string default and the source name, without a copy.
    size_t StringDefaultSize() const { return m_stringDefault.size(); }
    size_t SourceNameSize() const { return m_sourceName.size(); }

    // Everything but the source name.
    bool Equals(const CFormatData& other) const;

private:
    std::string m_name;
    int32_t m_intDefault;
    uint32_t m_floatDefault;
    std::string m_stringDefault;
    std::string m_sourceName;
};

// The columns in order; at most one is the key. A column's name is fixed once
// it is in the list: the list finds it by name through an index of them.
class CFormatDataList {
public:
    CFormatDataList() = default;
    CFormatDataList(const CFormatDataList&) = delete;
    CFormatDataList& operator=(const CFormatDataList&) = delete;
    virtual ~CFormatDataList();

    // The column of that exact name, or a new one of that name at the end.
    CFormatData* FindOrAdd(std::string_view name);
    bool Contains(std::string_view name) const;
    bool HasKey() const;
    // -1 when no column has the name.
    int IndexOf(std::string_view name) const;
    // Null out of range.
    CFormatData* Get(int index) const;
    int GetCount() const { return static_cast<int>(m_columns.size()); }
    bool Equals(const CFormatDataList& other) const;
    void Clear();

private:
    std::vector<std::unique_ptr<CFormatData>> m_columns;
    // Masked name to position, the key viewing the column's own name. A
    // file's table may hold a million columns, each read looking its name
    // up: a scan of the list for each took the square of them.
    common::NameViewMap<int> m_byName;
};

// Names looked at by every column list of the process to find a name (one a
// question through the index), so that tests can show that reading a
// table's columns stays linear.
uint64_t ColumnNameComparisons();

}  // namespace exfile
