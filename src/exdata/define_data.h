// One EX definition (a named value, an array element or a table cell) and the
// array of definitions.
//
// A definition holds one value of the type it says; only the member of that
// type means anything. Names and values are held masked and unmasked on the
// way out. A definition owns its table, array or tree.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exdata/ex_interfaces.h"

namespace exfile {

class CDefineDataTable;
class CDefineDataArray;
class CDefineDataTree;
class CDefineDataFactory;

class CDefineData {
public:
    // line: the source line of the definition, -1 for a binary image.
    CDefineData(std::string_view name, int32_t line);
    CDefineData(const CDefineData&) = delete;
    CDefineData& operator=(const CDefineData&) = delete;
    virtual ~CDefineData();

    std::string GetName() const;
    const std::string& GetMaskedName() const { return m_name; }
    // The script constant the value came from, if any; error lines quote it.
    std::string GetSourceName() const;
    void SetSourceName(std::string_view name);
    // An EDefineType code.
    int32_t GetType() const { return m_type; }
    // A tree written to be merged into an earlier one of the same name.
    bool IsPartial() const { return m_partial; }
    void SetPartial(bool partial) { m_partial = partial; }
    int32_t GetLine() const { return m_line; }

    // Builders: each sets the type together with the value. A table, array
    // or tree replaces one made before.
    void SetInt(int32_t value);
    void SetFloat(float value);
    void SetStringValue(std::string_view text);
    CDefineDataTable* CreateTable();
    CDefineDataArray* CreateArray();
    // Named after the definition.
    CDefineDataTree* CreateTree();
    // Stores the text without changing the type.
    void SetString(std::string_view text);
    // Sets the type alone; the value members stay as they are.
    void SetType(int32_t type) { ChangeType(type); }
    // The table (array) kept so far, first made when there is none; the
    // type is left to the caller.
    CDefineDataTable* GetOrCreateTable();
    CDefineDataArray* GetOrCreateArray();
    // The tree, first made (named after the definition) when there is none;
    // the type is left to the caller.
    CDefineDataTree* GetOrCreateTree();
    // Exchanges type, partial flag, values, table, array and tree; name,
    // source name and line stay. False for a null partner.
    bool Swap(CDefineData* other);

    // Reads with the conversions every reader applies: an int from a float
    // truncates toward zero, a float from an int converts, strings never
    // convert, and anything else gives the default.
    int32_t GetInt(int32_t defaultValue) const;
    float GetFloat(float defaultValue) const;
    std::string GetString(std::string_view defaultValue) const;
    // Nothing for a null out; the string value or the default.
    void GetString(IString* out, const char* defaultValue) const;
    // Null unless the type says the value is one.
    CDefineDataTable* GetTable() const;
    CDefineDataArray* GetArray() const;
    CDefineDataTree* GetTree() const;

private:
    friend class CDefineDataFactory;
    // Tells the set that lists this definition when it becomes a tree or
    // stops being one: the set answers questions by position from an index
    // of its trees and values.
    void ChangeType(int32_t type);

    std::string m_name;
    std::string m_sourceName;
    CDefineDataFactory* m_owner = nullptr;
    int32_t m_type = 0;
    bool m_partial = false;
    int32_t m_intValue;
    uint32_t m_floatValue;
    std::string m_stringValue;
    std::unique_ptr<CDefineDataTable> m_table;
    std::unique_ptr<CDefineDataArray> m_array;
    std::unique_ptr<CDefineDataTree> m_tree;
    int32_t m_line;
};

class CDefineDataArray : public IEXArrayReader {
public:
    CDefineDataArray() = default;
    CDefineDataArray(const CDefineDataArray&) = delete;
    CDefineDataArray& operator=(const CDefineDataArray&) = delete;
    ~CDefineDataArray() override;

    // A new element with an empty name, appended.
    CDefineData* AddElement(int32_t line);
    // Null out of range.
    CDefineData* GetElement(int index) const;
    void Clear() { m_elements.clear(); }

    int GetType(int index) override;
    bool Exists(int index) override;
    int GetSize() override;
    int GetInt(int index, int defaultValue) override;
    float GetFloat(int index, float defaultValue) override;
    void GetString(IString* out, int index, const char* defaultValue) override;

private:
    std::vector<std::unique_ptr<CDefineData>> m_elements;
};

}  // namespace exfile
