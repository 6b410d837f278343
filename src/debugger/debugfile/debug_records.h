// The records of a loaded debug-information file: types, functions, structs,
// variables, line tables and source files. They are values filled once by
// the loader and read-only afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/debug_info.h"
#include "foundation/imemory.h"
#include "foundation/interface.h"

namespace debugfile {

// A type as the compiler recorded it: its code, the struct, delegate or enum
// name where it has one, and its element types.
class CObjectType final : public IDebugFileObjType {
public:
    CObjectType() = default;
    CObjectType(int32_t code, std::string name, std::vector<CObjectType> elements = {});
    CObjectType(const CObjectType&) = default;
    CObjectType& operator=(const CObjectType&) = default;
    CObjectType(CObjectType&&) = default;
    CObjectType& operator=(CObjectType&&) = default;
    ~CObjectType() override;

    int32_t GetTypeCode() const override { return m_code; }
    const char* GetTypeNameRef() const override { return m_name.c_str(); }
    int32_t GetSubTypeCount() const override { return static_cast<int32_t>(m_elements.size()); }
    const CObjectType* GetSubType(int32_t i) const override;

    // The type as a declaration writes it: "int", "ref string",
    // "array<S>", "ref array<int>", the name of a struct or delegate, and
    // "???" for a code without a text. An array level without an element
    // type (the innermost level of an old file's array) shows its name, or
    // "?" without one.
    std::string GetTypeText() const;

private:
    int32_t m_code = -1;  // -1: made without a code
    std::string m_name;
    std::vector<CObjectType> m_elements;
};

class CFunction final : public IDebugFileFunction {
public:
    CFunction(std::string name, std::string declaration, std::string detailText, int32_t detailNumber);
    CFunction(const CFunction&) = default;
    CFunction& operator=(const CFunction&) = default;
    CFunction(CFunction&&) = default;
    CFunction& operator=(CFunction&&) = default;
    ~CFunction() override;

    const char* GetName() const override { return m_name.c_str(); }
    const char* GetDeclaration() const override { return m_declaration.c_str(); }
    const char* GetDetailText() const override { return m_detailText.c_str(); }
    int32_t GetDetailNumber() const override { return m_detailNumber; }

private:
    std::string m_name;
    std::string m_declaration;
    std::string m_detailText;
    int32_t m_detailNumber = 0;
};

class CStruct final : public IDebugFileStruct {
public:
    CStruct(std::string name, std::string text, int32_t number, std::vector<CFunction> members);
    CStruct(const CStruct&) = default;
    CStruct& operator=(const CStruct&) = default;
    CStruct(CStruct&&) = default;
    CStruct& operator=(CStruct&&) = default;
    ~CStruct() override;

    const char* GetName() const override { return m_name.c_str(); }
    const char* GetText() const override { return m_text.c_str(); }
    int32_t GetNumber() const override { return m_number; }
    int32_t GetMemberCount() const override { return static_cast<int32_t>(m_members.size()); }
    const CFunction* GetMember(int32_t index) const override;

private:
    std::string m_name;
    std::string m_text;
    int32_t m_number = 0;
    std::vector<CFunction> m_members;
};

// A variable record's fields as stored; the second and fourth position
// numbers count from 1 here.
struct SVarSourceFields {
    int32_t kind = 0;
    std::string name;
    int32_t rangeA = 0;
    int32_t rangeB = 0;
    int32_t rangeC = 0;
    int32_t rangeD = 0;
    int32_t index = 0;
    CObjectType type;
    int32_t function = 0;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    std::string stringValue;
};

class CVarSource final : public IDebugFileVarSource {
public:
    explicit CVarSource(SVarSourceFields fields);
    CVarSource(const CVarSource&) = default;
    CVarSource& operator=(const CVarSource&) = default;
    CVarSource(CVarSource&&) = default;
    CVarSource& operator=(CVarSource&&) = default;
    ~CVarSource() override;

    int32_t GetKind() const override { return m_fields.kind; }
    const CObjectType* GetType() const override { return &m_fields.type; }
    const char* GetName() const override { return m_fields.name.c_str(); }
    int32_t GetPosition1() const override { return m_fields.rangeA; }
    int32_t GetPosition2() const override;
    int32_t GetPosition3() const override { return m_fields.rangeC; }
    int32_t GetPosition4() const override;
    int32_t GetIndex() const override { return m_fields.index; }
    int32_t GetFunction() const override { return m_fields.function; }
    int32_t GetIntValue() const override { return m_fields.intValue; }
    float GetFloatValue() const override { return m_fields.floatValue; }
    const char* GetStringValue() const override { return m_fields.stringValue.c_str(); }

private:
    SVarSourceFields m_fields;
};

// The code address of each source line of one file, -1 for a line that made
// no code.
class CLineTable {
public:
    static constexpr int32_t kNoCode = -1;

    CLineTable() = default;
    explicit CLineTable(std::vector<int32_t> entries);

    int32_t GetLineCount() const { return static_cast<int32_t>(m_entries.size()); }
    // The line's code address or kNoCode; the line must be in range.
    int32_t GetEntry(int32_t line) const { return m_entries[static_cast<size_t>(line)]; }
    // The line whose code holds the address: the one whose address is at or
    // below it while the next line with code starts above it. The last line
    // with code only closes the range of the one before; -1 when no line
    // holds the address. Addresses compare as unsigned numbers.
    int32_t FindLine(int32_t address) const;
    // The address of the line, or of the nearest line above it with code.
    // Looks at most a block of lines back: a file of a million lines
    // without code above a point is not walked for each point set in it.
    bool FindAddress(int32_t line, int32_t& address) const;

private:
    static constexpr int32_t kBlockLines = 64;

    std::vector<int32_t> m_entries;
    // For each block of lines, the last line before it with code, or -1.
    std::vector<int32_t> m_codeBeforeBlock;
    // Smallest and largest entry as unsigned numbers, for a quick refusal;
    // a line without code counts as the largest possible address.
    uint32_t m_lowest = 0;
    uint32_t m_highest = 0;
};

struct SSourceFile {
    std::string name;
    // The text and one 0 byte; empty when the file has no text.
    common::CInterfacePtr<IMemory> text;
    CLineTable lines;
    std::vector<CVarSource> variables;
};

}  // namespace debugfile
