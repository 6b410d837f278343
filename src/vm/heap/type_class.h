// What the words of a value hold, by its type code, in one table: the heap's
// value operations, array pages, serialize files, the machine's calls and the
// native-library layer all class codes by it, so that a code added or
// reclassed is seen the same way everywhere.
#pragma once

#include <cstdint>

#include "vm/obj_type.h"

namespace vant3vm {

enum class EValueClass : uint8_t {
    None,       // void, the optional wrapper and codes without a value of their own
    Scalar,     // 10, 11, 47, 92: the word is the value
    OwnedPage,  // 12, 13, 63, 79: one page held by value (new on init, deep-copied)
    Reference,  // 18-21, 51, 67, 80, 82, 87, 89, 93: a page shared with what it names
};

namespace typeclassdetail {

constexpr EValueClass ClassBySwitch(int32_t code) {
    switch (code) {
    case kTypeInt:
    case kTypeFloat:
    case kTypeBool:
    case kTypeEnum: return EValueClass::Scalar;
    case kTypeString:
    case kTypeStruct:
    case kTypeDelegate:
    case kTypeArray: return EValueClass::OwnedPage;
    case kTypeRefInt:
    case kTypeRefFloat:
    case kTypeRefString:
    case kTypeRefStruct:
    case kTypeRefBool:
    case kTypeRefDelegate:
    case kTypeRefArray:
    case kTypeGenericRef:
    case kTypeRefOptional:
    case kTypeRefStructRef:
    case kTypeRefEnum: return EValueClass::Reference;
    default: return EValueClass::None;
    }
}

// A byte table of what a switch over type codes gives each code in use:
// every value's release and every native call's argument asks for one, and
// every compiler inlines a table lookup, where a switch of this size is left
// a call by some.
inline constexpr int32_t kCodeTableSize = 128;
template <class T>
struct SCodeTable {
    T values[kCodeTableSize] = {};
    constexpr explicit SCodeTable(T (*bySwitch)(int32_t)) {
        for (int32_t code = 0; code < kCodeTableSize; ++code) values[code] = bySwitch(code);
    }
    // `past` for codes beyond the table, as the switch gives them.
    constexpr T At(int32_t code, T past) const {
        return static_cast<uint32_t>(code) < static_cast<uint32_t>(kCodeTableSize) ? values[code] : past;
    }
};

// True when the switch gives `past` for every code beyond the table.
template <class T>
constexpr bool TableHoldsEveryCode(T (*bySwitch)(int32_t), T past) {
    for (int32_t code = kCodeTableSize; code < 4096; ++code)
        if (bySwitch(code) != past) return false;
    return true;
}

inline constexpr SCodeTable<EValueClass> kClassTable{&ClassBySwitch};
static_assert(TableHoldsEveryCode(&ClassBySwitch, EValueClass::None), "a classed type code lies past the class table");

}  // namespace typeclassdetail

constexpr EValueClass ClassOfTypeCode(int32_t code) {
    return typeclassdetail::kClassTable.At(code, EValueClass::None);
}

// 10, 11, 47, 92.
constexpr bool IsScalarType(int32_t code) { return ClassOfTypeCode(code) == EValueClass::Scalar; }
// String, struct, delegate and array values: one word naming a page the
// value owns (12, 13, 63, 79).
constexpr bool IsPageValueType(int32_t code) { return ClassOfTypeCode(code) == EValueClass::OwnedPage; }
// The references, whose page belongs to the variable they name.
constexpr bool IsReferenceType(int32_t code) { return ClassOfTypeCode(code) == EValueClass::Reference; }
// The value's first word names a page it counts: a page value or a reference.
constexpr bool HoldsPage(int32_t code) { return IsPageValueType(code) || IsReferenceType(code); }

}  // namespace vant3vm
