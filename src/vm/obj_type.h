// Declared types of script values: the type codes, the descriptor read from
// the code file, its queries, and the type record that saves store.
//
// Names of structs, function types and enums come from the process's current
// code file (CAinFile::GetCurrent); saved type records carry those names
// rather than numbers so that a save survives a rebuilt code file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vm/debug_views.h"

namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace vant3vm {

class CAinFile;
class CAinReader;

// Type codes as the code file stores them.
inline constexpr int32_t kTypeInvalid = -1;      // a default-made descriptor
inline constexpr int32_t kTypeVoid = 0;          // also the filler after a multi-word parameter
inline constexpr int32_t kTypeInt = 10;
inline constexpr int32_t kTypeFloat = 11;
inline constexpr int32_t kTypeString = 12;
inline constexpr int32_t kTypeStruct = 13;
inline constexpr int32_t kTypeRefInt = 18;
inline constexpr int32_t kTypeRefFloat = 19;
inline constexpr int32_t kTypeRefString = 20;
inline constexpr int32_t kTypeRefStruct = 21;
inline constexpr int32_t kTypeBool = 47;
inline constexpr int32_t kTypeRefBool = 51;
inline constexpr int32_t kTypeDelegate = 63;
inline constexpr int32_t kTypeRefDelegate = 67;
inline constexpr int32_t kTypeHLLParam = 74;     // generic native-library argument
inline constexpr int32_t kTypeArray = 79;
inline constexpr int32_t kTypeRefArray = 80;
inline constexpr int32_t kTypeGenericRef = 82;   // T&
inline constexpr int32_t kTypeOptional = 86;     // T?
inline constexpr int32_t kTypeRefOptional = 87;  // ref T?
inline constexpr int32_t kTypeRefStructRef = 89; // reference to a code-100 slot
inline constexpr int32_t kTypeEnum = 92;
inline constexpr int32_t kTypeRefEnum = 93;
inline constexpr int32_t kTypeMethod = 95;       // method reference, native-library arguments only
inline constexpr int32_t kTypeStructRef = 100;   // struct held by a reference slot

// Argument flags of a generic native-library argument (code 74): the kind
// (1: one value word, 2: a page word, 3: page and slot), a kind-1 argument
// passed as a slot reference, and an empty flag on top.
inline constexpr int32_t kHLLArgKindMask = 0xFFFF;
inline constexpr int32_t kHLLArgReferenceBit = 0x10000;
inline constexpr int32_t kHLLArgOptionalBit = 0x20000;

// Deepest sub-type chain accepted from a code file or a saved type record.
inline constexpr int kMaxTypeNesting = 32;

// True for the enum codes 92 and 93.
bool IsEnumCode(int32_t code);
// True for the reference codes whose value is a slot reference (page, slot)
// rather than a page number alone.
bool IsTwoWordRefCode(int32_t code);

// Whether a code must have exactly one sub-type (arrays, generic references,
// optionals); every other code has none.
bool TypeCodeTakesSubType(int32_t code);

// A declared type. A value: copies copy the whole sub-type tree.
class CObjType : public IDebugFileObjType {
public:
    CObjType() = default;
    explicit CObjType(int32_t typeCode) : code(typeCode) {}
    CObjType(const CObjType&) = default;
    CObjType& operator=(const CObjType&) = default;
    CObjType(CObjType&&) = default;
    CObjType& operator=(CObjType&&) = default;
    ~CObjType() override;

    // Code 82 naming T: T's index and a copy of T as the one sub-type.
    static CObjType MakeReference(const CObjType& type);

    // The code file's form: code, index, sub-type count, sub-types. Refuses a
    // short read, nesting deeper than kMaxTypeNesting and a sub-type count
    // that does not fit the code; the descriptor is unchanged on failure.
    bool Read(CAinReader& reader);
    // The save form: code, sub-type count, sub-types, then the struct,
    // function-type or enum name where the code has one. False when no code
    // file is current.
    bool Save(fileimage::CFileImageMaker& image) const;
    // Reads the save form; names unknown to the current code file give index
    // -1. False when no code file is current, on a short read and on the
    // malformed shapes Read refuses; the descriptor is unchanged on failure.
    bool Load(fileimage::CFileImageAnalyser& image);

    bool Equals(const CObjType& other) const;

    int32_t GetTypeCode() const override { return code; }
    const char* GetTypeNameRef() const override;
    int32_t GetSubTypeCount() const override { return static_cast<int32_t>(subTypes.size()); }
    const CObjType* GetSubType(int32_t i) const override;

    // The first sub-type; a shared invalid descriptor (code -1) for a type
    // built without one, so that queries on it end instead of running off.
    const CObjType& FrontSubType() const;

    // "int", "ref int", "array<array<int>>", "bool?", "S", "T&", ...
    std::string GetTypeName() const;
    // The same with names taken from the given code file (none: "").
    std::string GetTypeName(const CAinFile* file) const;

    // 32-bit words a value of this type takes on the stack and in a page.
    int32_t GetSlotCount() const;
    // Code 82: the reference code of its sub-type; other codes -1.
    int32_t GetRefTypeCode() const;
    // GetRefTypeCode followed through nested 82s.
    int32_t ResolveRefCode() const;
    // Code 82: 2, 1 or -1 by the sub-type; other codes -1.
    int32_t GetRefSlotCount() const;
    // The code below any optionals (82 met on the way: its reference code).
    int32_t GetEffectiveType() const;
    // The code below any arrays (82 met on the way: its reference code).
    int32_t GetInnermostElementCode() const;
    // -1 for non-arrays, 0 for an array of non-arrays, ...
    int32_t GetArrayNesting() const;
    // -1 for non-optionals, 0 for T?, 1 for T??, ...
    int32_t GetOptionalNesting() const;

    // As a native-library argument; the argument flags count for code 74
    // only. Holds one page reference; occupies page and slot; is declared as
    // a reference.
    bool HoldsPage(int32_t argumentFlags = 0) const;
    bool IsReference(int32_t argumentFlags = 0) const;
    bool IsRefType(int32_t argumentFlags = 0) const;

    // The name of index in the current code file's table; "struct",
    // "delegate" or "enum" when index is outside it; "" when no code file.
    const std::string& GetStructName() const;
    const std::string& GetDelegateName() const;
    const std::string& GetEnumName() const;

    int32_t code = kTypeInvalid;
    // Struct, function-type or enum number; -1 when the type names none.
    int32_t index = -1;
    std::vector<CObjType> subTypes;

private:
    bool ReadNested(CAinReader& reader, int depth);
    bool LoadNested(fileimage::CFileImageAnalyser& image, const CAinFile& file, int depth);
};

// The heap memory of the sub-type lists below a type, as a copy of it holds
// them (common::HeapBlockCost for each list): what a loader charges for a
// type it reads.
uint64_t TypeHeapCost(const CObjType& type);

}  // namespace vant3vm
