// Type syntax of the assembler, the inverse of the runtime's type names:
//
//   void int float string bool          codes 0, 10, 11, 12, 47
//   S  D  E                             struct 13, delegate 63, enum 92 by name
//   ref int|float|string|bool|S|D|E     18, 19, 20, 51, 21, 67, 93
//   array<T>   ref array<T>             79, 80
//   T&   T?   ref T?                    82, 86, 87
//   type(code, index, sub, ...)         any descriptor, written as stored
//
// A name resolves to a struct first, then a function type, then an enum.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/ain/ain_records.h"

namespace aintools {

class CTokenCursor;

// The names types refer to, by number, with the first number of each name.
class CTypeNames {
public:
    void AddStruct(const std::string& name);
    void AddFunctionType(const std::string& name);
    void AddEnum(const std::string& name);

    // -1 when absent.
    int32_t FindStruct(const std::string& name) const;
    int32_t FindFunctionType(const std::string& name) const;
    int32_t FindEnum(const std::string& name) const;

    const std::vector<std::string>& Structs() const { return m_structs; }
    const std::vector<std::string>& FunctionTypes() const { return m_functionTypes; }
    const std::vector<std::string>& Enums() const { return m_enums; }

private:
    std::vector<std::string> m_structs, m_functionTypes, m_enums;
    std::unordered_map<std::string, int32_t> m_structIndex, m_functionTypeIndex, m_enumIndex;
};

// Parses one type at the cursor; on failure error holds the reason.
bool ParseType(CTokenCursor& cursor, const CTypeNames& names, SType& type, std::string& error);

// The runtime's name of the type ("ref int", "array<S>", "unknown_type", ...),
// as signatures use it.
std::string TypeName(const SType& type, const CTypeNames& names);

// The syntax above for the type, in the readable form when that parses back
// to the same descriptor and in the type(...) form otherwise.
std::string FormatType(const SType& type, const CTypeNames& names, int codePage);

}  // namespace aintools
