/*
 * Models a script type as a small tree: a code, an index into the code file's struct, delegate or
 * enum table, and a sub-type below arrays, generic references and optionals. Trees are read from
 * the code file or loaded from a saved image, and both ways check shape and depth on a separate
 * object before replacing the type. Images carry names instead of indexes, so Save and Load need a
 * current CAinFile, and a named type is found again even if its index has changed. The remaining
 * queries walk down the sub-types to give names, word counts, reference codes and nesting.
 */
#include "vm/obj_type.h"

#include <utility>

#include "foundation/fileimage.h"
#include "foundation/size_limits.h"
#include "vm/ain_file.h"
#include "vm/hll_values.h"

namespace vant3vm {
namespace {

// Static because the name getters return references, which must outlive the call.
const std::string& EmptyText() {
    static const std::string text;
    return text;
}

// Without a file the name is empty; an index outside the table, such as the -1 Load leaves for an
// unknown name, gives the fallback word. A found name is a reference into the file's own table and
// lives only as long as that entry. The delegate and enum lookups follow the same rules.
const std::string& StructNameIn(const CAinFile* file, int32_t index) {
    static const std::string fallback = "struct";
    if (!file) return EmptyText();
    if (index < 0 || static_cast<size_t>(index) >= file->structs.size()) return fallback;
    return file->structs[static_cast<size_t>(index)].name;
}

const std::string& DelegateNameIn(const CAinFile* file, int32_t index) {
    static const std::string fallback = "delegate";
    if (!file) return EmptyText();
    if (index < 0 || static_cast<size_t>(index) >= file->functionTypes.size()) return fallback;
    return file->functionTypes[static_cast<size_t>(index)].name;
}

const std::string& EnumNameIn(const CAinFile* file, int32_t index) {
    static const std::string fallback = "enum";
    if (!file) return EmptyText();
    if (index < 0 || static_cast<size_t>(index) >= file->enumNames.size()) return fallback;
    return file->enumNames[static_cast<size_t>(index)];
}

bool IsStructCode(int32_t code) {
    return code == kTypeStruct || code == kTypeRefStruct || code == kTypeRefStructRef || code == kTypeStructRef;
}

// The reference code a generic reference to a value of this code resolves to.
int32_t ReferenceCodeOf(int32_t code) {
    switch (code) {
    case kTypeInt: return kTypeRefInt;
    case kTypeFloat: return kTypeRefFloat;
    case kTypeBool: return kTypeRefBool;
    case kTypeEnum: return kTypeRefEnum;
    case kTypeString: return kTypeRefString;
    case kTypeStruct: return kTypeRefStruct;
    case kTypeDelegate: return kTypeRefDelegate;
    case kTypeArray: return kTypeRefArray;
    // A reference to a reference stays generic here; ResolveRefCode follows the chain further
    // down.
    case kTypeGenericRef: return kTypeGenericRef;
    case kTypeOptional: return kTypeRefOptional;
    case kTypeStructRef: return kTypeRefStructRef;
    // Codes with no reference form, the ref codes among them, give -1, which also ends the loop in
    // ResolveRefCode.
    default: return -1;
    }
}

// Words of a generic reference to a value of this code: a slot reference
// (page, slot) or a page number alone.
int32_t ReferenceSlotsOf(int32_t code) {
    switch (code) {
    case kTypeInt:
    case kTypeFloat:
    case kTypeBool:
    case kTypeGenericRef:
    case kTypeOptional:
    case kTypeEnum:
    case kTypeStructRef: return 2;
    case kTypeString:
    case kTypeStruct:
    case kTypeDelegate:
    case kTypeArray: return 1;
    default: return -1;
    }
}

// The table whose name ends a type's record in a saved image. Save and LoadNested both take it
// from SavedNameOf, which keeps the written and the read layout in step.
enum class ESavedName { None, Struct, Delegate, Enum };

// For a generic reference the answer depends on what it finally refers to, so the sub-types must
// be in place before this is asked. A generic reference to a delegate gives None; the name is then
// stored with its sub-type only.
ESavedName SavedNameOf(const CObjType& type) {
    if (IsStructCode(type.code)) return ESavedName::Struct;
    if (type.code == kTypeGenericRef && IsStructCode(type.ResolveRefCode())) return ESavedName::Struct;
    if (type.code == kTypeDelegate || type.code == kTypeRefDelegate) return ESavedName::Delegate;
    if (IsEnumCode(type.code)) return ESavedName::Enum;
    if (type.code == kTypeGenericRef && IsEnumCode(type.ResolveRefCode())) return ESavedName::Enum;
    return ESavedName::None;
}

}  // namespace

bool IsEnumCode(int32_t code) { return code == kTypeEnum || code == kTypeRefEnum; }

// These are the codes GetSlotCount gives a fixed two words as references. A generic reference is
// left out because its width depends on its sub-type.
bool IsTwoWordRefCode(int32_t code) {
    switch (code) {
    case kTypeRefInt:
    case kTypeRefFloat:
    case kTypeRefBool:
    case kTypeRefOptional:
    case kTypeRefStructRef:
    case kTypeRefEnum: return true;
    default: return false;
    }
}

// Read and Load demand exactly one sub-type for these codes and none for others, so a new code
// that wraps a type must be added here or it will be refused.
bool TypeCodeTakesSubType(int32_t code) {
    return code == kTypeArray || code == kTypeRefArray || code == kTypeGenericRef || code == kTypeOptional ||
           code == kTypeRefOptional;
}

CObjType::~CObjType() = default;

// The index is copied up as well as kept in the sub-type, so that name lookups work on the
// reference itself: a reference to struct 7 has index 7 and one sub-type with index 7.
CObjType CObjType::MakeReference(const CObjType& type) {
    CObjType reference(kTypeGenericRef);
    reference.index = type.index;
    reference.subTypes.push_back(type);
    return reference;
}

// Parses into a fresh type, so a failure at any depth leaves this one unchanged.
bool CObjType::Read(CAinReader& reader) {
    CObjType result;
    if (!result.ReadNested(reader, 0)) return false;
    *this = std::move(result);
    return true;
}

bool CObjType::ReadNested(CAinReader& reader, int depth) {
    // Bounds the recursion, whose depth is otherwise set by the file's data.
    if (depth > kMaxTypeNesting) return false;
    int32_t count = 0;
    if (!reader.ReadInt(code) || !reader.ReadInt(index) || !reader.ReadInt(count)) return false;
    // Operations on arrays, references and optionals take their sub-type for
    // granted, so a type of the wrong shape never gets past loading.
    if (count != (TypeCodeTakesSubType(code) ? 1 : 0)) return false;
    // The count is 0 or 1 by now, so a negative or huge number from the file never reaches the
    // resize.
    subTypes.resize(static_cast<size_t>(count));
    for (CObjType& sub : subTypes) {
        if (!sub.ReadNested(reader, depth + 1)) return false;
    }
    return true;
}

// Writes the code, the sub-type count, the sub-types and then the name, if the code has one. An
// array of struct S becomes: array code, 1, struct code, 0, "S". The index is not written. After a
// false return from a sub-type the image already holds part of the record.
bool CObjType::Save(fileimage::CFileImageMaker& image) const {
    // Without a file every name would come out empty, so nothing is written at all.
    if (!CAinFile::GetCurrent()) return false;
    image.WriteInt32(code);
    image.WriteInt32(static_cast<int32_t>(subTypes.size()));
    for (const CObjType& sub : subTypes) {
        if (!sub.Save(image)) return false;
    }
    // The name follows the sub-types because the reader needs them to know whether a name is
    // there.
    switch (SavedNameOf(*this)) {
    case ESavedName::Struct: image.WriteString(GetStructName()); break;
    case ESavedName::Delegate: image.WriteString(GetDelegateName()); break;
    case ESavedName::Enum: image.WriteString(GetEnumName()); break;
    case ESavedName::None: break;
    }
    return true;
}

// Names are looked up in the file current at this moment. A name that file's structs lack does not
// fail the load: the type gets index -1.
bool CObjType::Load(fileimage::CFileImageAnalyser& image) {
    const CAinFile* file = CAinFile::GetCurrent();
    if (!file) return false;
    // A type whose code has no name keeps its index, so load into a copy.
    CObjType result(*this);
    if (!result.LoadNested(image, *file, 0)) return false;
    *this = std::move(result);
    return true;
}

bool CObjType::LoadNested(fileimage::CFileImageAnalyser& image, const CAinFile& file, int depth) {
    if (depth > kMaxTypeNesting) return false;
    int32_t count = 0;
    if (!image.ReadInt32(code) || !image.ReadInt32(count)) return false;
    if (count != (TypeCodeTakesSubType(code) ? 1 : 0)) return false;
    // Resizing keeps a sub-type the copy already had, so that one's index also survives when its
    // code has no name.
    subTypes.resize(static_cast<size_t>(count));
    for (CObjType& sub : subTypes) {
        if (!sub.LoadNested(image, file, depth + 1)) return false;
    }
    // Asked only after the code and sub-types are loaded; asked earlier, it would judge a generic
    // reference by its old sub-type.
    const ESavedName kind = SavedNameOf(*this);
    if (kind == ESavedName::None) return true;
    std::string name;
    if (!image.ReadString(name)) return false;
    switch (kind) {
    case ESavedName::Struct: {
        const auto found = file.structsByName.find(name);
        index = found == file.structsByName.end() ? -1 : found->second;
        break;
    }
    case ESavedName::Delegate: index = file.FindDelegateType(name); break;
    case ESavedName::Enum: index = file.FindEnumType(name); break;
    case ESavedName::None: break;
    }
    return true;
}

// Compares the whole tree. The index counts even for codes that do not use it, so two int types
// with indexes 0 and 1 are unequal.
bool CObjType::Equals(const CObjType& other) const {
    if (code != other.code || index != other.index || subTypes.size() != other.subTypes.size()) return false;
    for (size_t i = 0; i < subTypes.size(); ++i) {
        if (!subTypes[i].Equals(other.subTypes[i])) return false;
    }
    return true;
}

// Gives an empty string, not null, for codes without a name. The pointer borrows from the current
// file's table, so it must not be kept beyond that file.
const char* CObjType::GetTypeNameRef() const {
    if (IsStructCode(code)) return GetStructName().c_str();
    if (code == kTypeDelegate || code == kTypeRefDelegate) return GetDelegateName().c_str();
    if (IsEnumCode(code)) return GetEnumName().c_str();
    return "";
}

const CObjType* CObjType::GetSubType(int32_t i) const {
    if (i < 0 || static_cast<size_t>(i) >= subTypes.size()) return nullptr;
    return &subTypes[static_cast<size_t>(i)];
}

// Lets the walks below go on without testing for an empty list: a type lacking its sub-type yields
// one shared default type.
const CObjType& CObjType::FrontSubType() const {
    static const CObjType missing;
    return subTypes.empty() ? missing : subTypes.front();
}

std::string CObjType::GetTypeName() const { return GetTypeName(CAinFile::GetCurrent()); }

// Builds the text from the inside out: an array of optional ints gives "array<int?>".
std::string CObjType::GetTypeName(const CAinFile* file) const {
    switch (code) {
    case kTypeInt: return "int";
    case kTypeFloat: return "float";
    case kTypeString: return "string";
    case kTypeStruct: return StructNameIn(file, index);
    case kTypeRefInt: return "ref int";
    case kTypeRefFloat: return "ref float";
    case kTypeRefString: return "ref string";
    case kTypeRefStruct: return "ref " + StructNameIn(file, index);
    case kTypeBool: return "bool";
    case kTypeRefBool: return "ref bool";
    case kTypeDelegate: return DelegateNameIn(file, index);
    case kTypeRefDelegate: return "ref " + DelegateNameIn(file, index);
    case kTypeArray: return "array<" + FrontSubType().GetTypeName(file) + ">";
    case kTypeRefArray: return "ref array<" + FrontSubType().GetTypeName(file) + ">";
    case kTypeGenericRef: return FrontSubType().GetTypeName(file) + "&";
    case kTypeOptional: return FrontSubType().GetTypeName(file) + "?";
    case kTypeRefOptional: return "ref " + FrontSubType().GetTypeName(file) + "?";
    // Same text as kTypeRefStruct, so compare types with Equals and not by name.
    case kTypeRefStructRef: return "ref " + StructNameIn(file, index);
    case kTypeEnum: return EnumNameIn(file, index);
    case kTypeRefEnum: return "ref " + EnumNameIn(file, index);
    default: return "unknown_type";
    }
}

// Words a value of the type takes up. Page-held values need one, the page number; fixed slot
// references need two, page and slot.
int32_t CObjType::GetSlotCount() const {
    switch (code) {
    case kTypeInt:
    case kTypeFloat:
    case kTypeString:
    case kTypeStruct:
    case kTypeRefString:
    case kTypeRefStruct:
    case kTypeBool:
    case kTypeDelegate:
    case kTypeRefDelegate:
    case kTypeArray:
    case kTypeRefArray:
    case kTypeEnum: return 1;
    case kTypeRefInt:
    case kTypeRefFloat:
    case kTypeRefBool:
    case kTypeRefOptional:
    case kTypeRefStructRef:
    case kTypeRefEnum: return 2;
    case kTypeGenericRef: return GetRefSlotCount();
    case kTypeOptional: {
        // Nested optionals share one empty-flag word.
        const CObjType* inner = &FrontSubType();
        while (inner->code == kTypeOptional) inner = &inner->FrontSubType();
        return inner->GetSlotCount() + 1;
    }
    default: return 0;
    }
}

// Looks one level down only, and gives -1 when this is not a generic reference.
int32_t CObjType::GetRefTypeCode() const {
    if (code != kTypeGenericRef) return -1;
    return ReferenceCodeOf(FrontSubType().code);
}

// For a reference to a reference to an int, the first step gives kTypeGenericRef, so the walk
// moves down one type and ends with kTypeRefInt.
int32_t CObjType::ResolveRefCode() const {
    const CObjType* type = this;
    int32_t result = type->GetRefTypeCode();
    while (result == kTypeGenericRef) {
        type = &type->FrontSubType();
        result = type->GetRefTypeCode();
    }
    return result;
}

// Judged by the direct sub-type: 2 for a reference to an int, 1 for one to a string, -1 when this
// is no generic reference or its target has no reference form.
int32_t CObjType::GetRefSlotCount() const {
    if (code != kTypeGenericRef) return -1;
    return ReferenceSlotsOf(FrontSubType().code);
}

// Strips the optionals, then resolves a generic reference by one level: int? gives kTypeInt, and
// an optional reference to a string gives kTypeRefString.
int32_t CObjType::GetEffectiveType() const {
    const CObjType* type = this;
    while (type->code == kTypeOptional || type->code == kTypeRefOptional) type = &type->FrontSubType();
    return type->code == kTypeGenericRef ? type->GetRefTypeCode() : type->code;
}

// Strips arrays only, so array<array<int>> gives kTypeInt but array<int?> stops at kTypeOptional.
int32_t CObjType::GetInnermostElementCode() const {
    const CObjType* type = this;
    while (type->code == kTypeArray || type->code == kTypeRefArray) type = &type->FrontSubType();
    return type->code == kTypeGenericRef ? type->GetRefTypeCode() : type->code;
}

// Starts at -1 so that a type that is no array differs from a flat one: int gives -1, array<int>
// 0, array<array<int>> 1.
int32_t CObjType::GetArrayNesting() const {
    int32_t nesting = -1;
    for (const CObjType* type = this; type->code == kTypeArray || type->code == kTypeRefArray;
         type = &type->FrontSubType()) {
        ++nesting;
    }
    return nesting;
}

int32_t CObjType::GetOptionalNesting() const {
    int32_t nesting = -1;
    for (const CObjType* type = this; type->code == kTypeOptional || type->code == kTypeRefOptional;
         type = &type->FrontSubType()) {
        ++nesting;
    }
    return nesting;
}

// The code is not checked: the index is looked up in the struct table whatever the type is, so
// callers test the code first. The next two getters work alike.
const std::string& CObjType::GetStructName() const { return StructNameIn(CAinFile::GetCurrent(), index); }
const std::string& CObjType::GetDelegateName() const { return DelegateNameIn(CAinFile::GetCurrent(), index); }
const std::string& CObjType::GetEnumName() const { return EnumNameIn(CAinFile::GetCurrent(), index); }


namespace {

// Optionals are classed by what they hold.
const CObjType& BelowOptionals(const CObjType& type) {
    // Stops at kTypeRefOptional, unlike GetEffectiveType, so a reference to an optional is classed
    // by its own code. The result points into the argument's tree.
    const CObjType* inner = &type;
    while (inner->code == kTypeOptional) inner = &inner->FrontSubType();
    return *inner;
}

}  // namespace

// A kTypeHLLParam code says nothing of its value, so the argument flags decide: kind 1 holds a
// page only with the reference bit set, kinds 2 and 3 in either case. For other codes the flags
// are ignored.
bool CObjType::HoldsPage(int32_t argumentFlags) const {
    const CObjType& type = BelowOptionals(*this);
    // The qualified name picks the free function; a plain HoldsPage would find this method.
    if (type.code != kTypeHLLParam) return vant3vm::HoldsPage(type.code);
    if (&type != this) return false;
    const int32_t kind = argumentFlags & kHLLArgKindMask;
    return kind == 1 ? (argumentFlags & kHLLArgReferenceBit) != 0 : kind == 2 || kind == 3;
}

// True for two-word page and slot references, so a generic reference to an int counts and one to a
// string does not. Kind 2 is where this differs from HoldsPage: it holds a page but is no
// reference.
bool CObjType::IsReference(int32_t argumentFlags) const {
    const CObjType& type = BelowOptionals(*this);
    if (type.code == kTypeGenericRef) return type.GetRefSlotCount() == 2;
    if (type.code != kTypeHLLParam) return IsSlotReferenceType(type.code);
    if (&type != this) return false;
    const int32_t kind = argumentFlags & kHLLArgKindMask;
    return kind == 1 ? (argumentFlags & kHLLArgReferenceBit) != 0 : kind == 3;
}

bool CObjType::IsRefType(int32_t argumentFlags) const {
    const CObjType& type = BelowOptionals(*this);
    // The codes declared as references are the ones a value writes back.
    if (type.code != kTypeHLLParam) return IsWriteBackType(type.code);
    // The reference bit alone decides, whatever the kind, so a kind 2 argument with the bit set is
    // true here though IsReference gives false.
    return &type == this && (argumentFlags & kHLLArgReferenceBit) != 0;
}

// Adds up the heap blocks below the type, level by level. The type object itself is not included,
// so a caller that keeps it on the heap counts that separately.
uint64_t TypeHeapCost(const CObjType& type) {
    uint64_t total = common::HeapBlockCost(type.subTypes.size() * sizeof(CObjType));
    for (const CObjType& sub : type.subTypes) total += TypeHeapCost(sub);
    return total;
}

}  // namespace vant3vm
