// The values that cross the boundary between the script and native code.
//
// Every native library is one dispatcher (HLLDispatcher, declared with the
// code file): the CallHll instruction pops one SHLLArg per declared parameter
// off the value stack, the dispatcher reads them through the converting
// getters and writes one SVMValue, and the instruction pushes that value.
// Script functions that native code calls take their arguments as SVMValues
// and hand their result back as an SHLLArg popped by the return type.
//
// Stack words per type code (pushed in this order, the last one on top):
//   none:            0 void, -1 invalid
//   value:           10 int, 11 float (IEEE bits), 47 bool (0/1), 92 enum
//   page:            12, 13, 63, 79 (by value); 20, 21, 67, 80 (references)
//   page, slot:      18, 19, 51, 93, 87, 89
//   82 (T&):         page and slot, or the page alone when T is a string,
//                    struct, delegate or array
//   86 (T?):         T's words (-1 each when empty), then the empty flag
//                    (0: holds a value)
//   74 (generic):    by its argument flags: kind 1 the value (page and slot
//                    with the reference bit), kind 2 the page, kind 3 page
//                    and slot; the optional bit adds the empty flag on top
//   95 (method):     object page, function number
//
// Who holds which page reference:
//   - A value word of a page-holding type on the value stack carries one
//     reference. A popped page-value argument (12, 13, 63, 79) takes that
//     reference over; a popped reference argument adds one of its own. Both
//     drop theirs in SHLLArg::Clear (also run by the destructor).
//   - An SVMValue owns one reference on its page when its type is in
//     HoldsPage(code). PushToStack gives the stack a reference of its own;
//     Release (also run by the destructor) drops the value's.
//   - AppendWords takes none: the words name pages the value still holds.
//
// The page table is the one the running machine installed with
// SetHLLPageTable; without it every builder gives the invalid value and
// every reader fails. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "vm/heap/type_class.h"
#include "vm/obj_type.h"

class IString;

namespace memory {
class CFastIntVector;
}  // namespace memory

namespace vant3vm {

class CPageTable;
class IVMArray;
class IVMDelegate;

// The dispatcher convention (HLLDispatcher): `result` is a fresh value the
// dispatcher always writes (type 0 for a function without a result, the
// invalid value for an unknown index or a failure without a result of its
// own); `args` points at one argument pointer per declared parameter, in
// declaration order (null when there are none).

// The heap every value of this file lives in; set by the machine when it
// creates its page table and cleared when it destroys it.
void SetHLLPageTable(CPageTable* table);
CPageTable* GetHLLPageTable();

// ---- classifiers over a plain type code (values)

// IsScalarType and HoldsPage (one page reference: 12, 13, 18-21, 51, 63, 67,
// 79, 80, 82, 87, 89, 93) come from the type-class table.
// Page and slot: 18, 19, 51, 82, 87, 89, 93.
bool IsSlotReferenceType(int32_t code);
// 18-21, 51, 67, 80, 82, 87, 89, 93.
bool IsWriteBackType(int32_t code);

// A script value held by native code: a library's result, or an argument of
// a script function that native code calls. Moved, never copied.
struct SVMValue {
    SVMValue() = default;
    SVMValue(SVMValue&& other) noexcept;
    // Releases this value first.
    SVMValue& operator=(SVMValue&& other) noexcept;
    SVMValue(const SVMValue&) = delete;
    SVMValue& operator=(const SVMValue&) = delete;
    // Release.
    ~SVMValue();

    // Takes every field of the source (which is left invalid), releasing
    // this value first.
    void Move(SVMValue& source);
    // The source moved into a new heap value, to become another value's next.
    static std::unique_ptr<SVMValue> MakeChained(SVMValue& source);

    // ---- builders. Each releases what the value held, sets next to null and
    // gives the invalid value on failure.
    void SetBool(bool value);
    void SetInt(int32_t value);
    void SetFloat(float value);
    // 12 with a new string page.
    void SetString(const std::string& text);
    void SetCString(const char* text);  // null counts as ""
    // 79 with a new array page of int or string, one element per value.
    void SetIntArray(const std::vector<int32_t>& values);
    void SetStringArray(const std::vector<std::string>& values);
    // 13, 79, 63 with a deep copy of a struct, array or delegate page.
    void SetStructCopy(int32_t sourcePage);
    void SetArrayCopy(int32_t sourcePage);
    void SetDelegateCopy(int32_t sourcePage);
    // The reference code of base (10→18, 11→19, 12→20, 13→21, 47→51, 79→80,
    // 86→87, 100→89, any other →82) over (page, slot), with a reference of
    // its own on the page; page -1 is accepted as is.
    void SetRef(int32_t page, int32_t slot, int32_t baseCode);
    void SetIntRef(int32_t page, int32_t slot);
    void SetFloatRef(int32_t page, int32_t slot);
    void SetBoolRef(int32_t page, int32_t slot);
    void SetOptionalRef(int32_t page, int32_t slot);
    void SetRef89(int32_t page, int32_t slot);
    void SetStringRef(int32_t page);
    void SetStructRef(int32_t page);
    void SetArrayRef(int32_t page);
    void SetDelegateRef(int32_t page);
    // Only the code: page -1, slot 0, payload 0.
    void SetType(int32_t code);
    // 18 over slot 0 of a new one-element int array holding *variable; the
    // array's value is written back to *variable when this value is released.
    void SetIntRefOut(int32_t* variable);
    // 79: an array of generic references to the elements of a
    // one-dimensional array page.
    void SetElementRefArray(int32_t sourcePage);
    // 79: a new array of deep copies of the source's elements at the indexes,
    // in list order.
    void SetArraySelection(int32_t sourcePage, const std::vector<int32_t>& indexes);
    void SetInvalid();

    // 79 with a new array page of `count` initialised elements of the code
    // (index -1, no sub-types); false, with the value invalid, when the page
    // cannot be made or sized.
    bool CreateArrayPage(int32_t elementCode, int32_t count);

    // Write back, drop the page reference, type -1, chained value released.
    void Release();
    // Copies the referenced data to the native variable `out` (see
    // SetIntRefOut); nothing for values without one.
    void WriteBack();

    // The most stack words one value takes.
    static constexpr int32_t kMaxWords = 3;
    // Appends the value's stack words, taking no page reference; false for
    // void, the invalid value and codes without words.
    bool AppendWords(std::vector<int32_t>& words) const;
    // The same words into a buffer of the most a value takes: their count,
    // -1 where AppendWords fails.
    int32_t GetWords(int32_t (&words)[kMaxWords]) const;
    // Pushes the words and gives the stack its own page reference; true for
    // void (nothing pushed), false for the invalid value and unknown codes
    // (nothing pushed). An empty optional's placeholder count must be 0 to 2.
    bool PushToStack(memory::CFastIntVector& stack) const;
    // Words PushToStack would push; -1 when it would fail.
    int32_t GetWordCount() const;

    int32_t type = kTypeInvalid;
    // int, bool (0/1), enum, float bits; an empty optional's empty flag.
    int32_t payload = 0;
    int32_t page = -1;
    // A slot reference's slot; an empty optional's placeholder word count.
    int32_t slot = 0;
    // The native variable written back on release (SetIntRefOut: int32_t*;
    // 19: float*; 20: std::string*; 51: bool*; 80: std::vector of int32_t,
    // float, std::string or bool by the element type).
    void* out = nullptr;
    // The inner value of an optional that holds one.
    std::unique_ptr<SVMValue> next;
};

// How an argument of a declared type and argument flags lies on the value
// stack, and what it does with the page it names. Worked out once per
// declared parameter, so that a call pops its arguments without classifying
// their types again.
struct SHLLArgShape {
    enum EKind : int8_t { Invalid, Void, Optional, Scalar, Reference, Page, Method };

    static SHLLArgShape Of(const CObjType& declared, int32_t argumentFlags);

    EKind kind = Invalid;
    // An optional whose value is a slot reference: page, slot and flag.
    bool optionalReference = false;
    // Holds one page reference; takes one of its own (a reference) rather
    // than the stack word's.
    bool holdsPage = false;
    bool addsReference = false;
    // -1 for Invalid.
    int32_t words = -1;
};

// One native-library argument as popped from the value stack. Movable, not
// copyable; owns one page reference when type.HoldsPage(flags).
struct SHLLArg {
    SHLLArg() = default;
    // The source is left with the invalid type and flags 0.
    SHLLArg(SHLLArg&& other) noexcept;
    // Clears this argument first.
    SHLLArg& operator=(SHLLArg&& other) noexcept;
    SHLLArg(const SHLLArg&) = delete;
    SHLLArg& operator=(const SHLLArg&) = delete;
    // Clear.
    ~SHLLArg();

    // Stack words an argument of the declared type and flags occupies; -1
    // for a type that cannot be popped (0 for void).
    static int32_t GetWordCount(const CObjType& declared, int32_t argumentFlags);

    // Pops one argument of the declared type (argument flags for code 74
    // only), releasing what this argument held first. False, with nothing
    // popped and the invalid type, when the stack holds fewer words than the
    // type needs or the type cannot be popped (void pops nothing and
    // succeeds). A page word naming no page becomes -1, so that an argument
    // never releases a page it does not hold.
    bool PopFromStack(const CObjType& declared, memory::CFastIntVector& stack, int32_t argumentFlags = 0);
    // The same with the shape of (declared, argumentFlags) already known.
    bool PopFromStack(const CObjType& declared, int32_t argumentFlags, const SHLLArgShape& shape,
                      memory::CFastIntVector& stack);
    // Drops the page reference; invalid type, flags 0.
    void Clear();

    // 10, 11, 47, 92, and code 74 of kind 1 without the reference bit.
    bool IsScalar() const;

    // ---- exact reads: no conversion; false when the type does not hold
    // that kind of value or the value cannot be read.
    bool ReadBool(bool& value) const;
    bool ReadInt(int32_t& value) const;
    bool ReadFloat(float& value) const;
    bool ReadString(std::string& value) const;

    // ---- converting getters (an empty optional, and anything unreadable,
    // gives false, 0, 0.0 or "")
    bool GetBool() const;
    int32_t GetInt() const;
    float GetFloat() const;
    std::string GetString() const;

    // The 32-bit slot a reference argument names; null unless the page is
    // a variable page and the slot lies below its slot count. The empty
    // flag of an optional is not looked at.
    int32_t* GetBoolRef() const;
    int32_t* GetIntRef() const;
    float* GetFloatRef() const;

    // Views of the page in the page word, whatever the declared type; null
    // when it names no page of that kind.
    IString* GetStringObject() const;
    IVMArray* GetArrayObject() const;
    IVMDelegate* GetDelegateObject() const;

    // The page word when the argument holds a page; the slot word when it
    // is a slot reference.
    bool GetPageNumber(int32_t& number) const;
    bool GetSlotIndex(int32_t& index) const;

    // A method reference (95): runs the method (function = payload, this =
    // page) on the running machine and returns its result; any other type,
    // or no running machine, gives the invalid type.
    SHLLArg CallMethodArg(std::span<const SVMValue> args) const;

    CObjType type;
    // Code 74 only: kHLLArgKindMask, kHLLArgReferenceBit, kHLLArgOptionalBit.
    int32_t flags = 0;
    // The value word; an optional's empty flag; a method's function number.
    int32_t payload = 0;
    // The page word: a page number, or the value of an optional scalar.
    int32_t page = -1;
    int32_t slot = 0;
};

}  // namespace vant3vm
