/*
 * Turns one array element into what the rest of the library needs: a plain typed read, a
 * reference, or a value to pass to a script method. A switch on the element's type code picks the
 * form, and the data comes from the array's view: a typed pointer for plain words, a page number
 * for elements with a page of their own, a page and slot for references to variables. Failures
 * raise an error notice and fall back to a neutral value, so callers carry on without checking.
 * Nothing here changes the array or keeps state between calls.
 */
#include "vm/array_library_elements.h"

#include "foundation/format.h"
#include "foundation/usernotice.h"
#include "vm/heap/array_page.h"
#include "vm/heap/vm_views.h"
#include "vm/hll_values.h"
#include "vm/obj_type.h"

namespace vant3vm::arraylib {

namespace {

// Takes the view type, so reads made on a CArrayPage report through it as well. Callers drop the
// result and supply their own neutral value after the comma.
bool ReportElementRefused(IVMArray& array, int32_t i) {
    return usernotice::Error(common::Format(messages::Text(messages::Id::ArrayElementGetFailedAt),
                                            array.GetPageNumber(), i, array.GetCount()));
}

// A null reference (page -1, slot 0) of the element type's reference code;
// false for a type that has none.
bool NullReference(SVMValue& result, int32_t code) {
    // A value type and its reference type share a case because a reference to either has the same
    // kind. A generic reference has no case, so ElementReference reports it and returns the
    // invalid value.
    switch (code) {
    case kTypeInt:
    case kTypeRefInt:
    case kTypeEnum:
    case kTypeRefEnum: result.SetIntRef(-1, 0); return true;
    case kTypeFloat:
    case kTypeRefFloat: result.SetFloatRef(-1, 0); return true;
    case kTypeString:
    case kTypeRefString: result.SetStringRef(-1); return true;
    case kTypeStruct:
    case kTypeRefStruct: result.SetStructRef(-1); return true;
    case kTypeBool:
    case kTypeRefBool: result.SetBoolRef(-1, 0); return true;
    case kTypeDelegate:
    case kTypeRefDelegate: result.SetDelegateRef(-1); return true;
    case kTypeArray:
    case kTypeRefArray: result.SetArrayRef(-1); return true;
    case kTypeOptional:
    case kTypeRefOptional: result.SetOptionalRef(-1, 0); return true;
    case kTypeRefStructRef: result.SetRef89(-1, 0); return true;
    default: return false;
    }
}

// The value of element i read as `type` (whose effective code is `code`):
// the element type itself, or the type an optional element wraps.
SVMValue ElementValue(IVMArray& array, int32_t i, int32_t code, const CObjType& type) {
    SVMValue value;
    // For int, enum, bool and float, CElementCall in the sort half may bypass this and pass the
    // raw word from PlainWord. Change what these cases produce and that function must change too,
    // or the two call paths would disagree.
    switch (code) {
    case kTypeInt:
    case kTypeEnum: value.SetInt(GetElementInt(array, i)); break;
    case kTypeFloat: value.SetFloat(GetElementFloat(array, i)); break;
    case kTypeString: value.SetString(GetElementString(array, i)); break;
    case kTypeStruct: value.SetStructCopy(array.GetPageAt(i)); break;
    case kTypeBool: value.SetBool(GetElementBool(array, i)); break;
    case kTypeDelegate: value.SetDelegateCopy(array.GetPageAt(i)); break;
    case kTypeArray: value.SetArrayCopy(array.GetPageAt(i)); break;
    case kTypeRefInt:
    case kTypeRefEnum: value.SetIntRef(array.GetPageAt(i), array.GetRefSlotAt(i)); break;
    case kTypeRefFloat: value.SetFloatRef(array.GetPageAt(i), array.GetRefSlotAt(i)); break;
    case kTypeRefBool: value.SetBoolRef(array.GetPageAt(i), array.GetRefSlotAt(i)); break;
    case kTypeRefOptional: value.SetOptionalRef(array.GetPageAt(i), array.GetRefSlotAt(i)); break;
    case kTypeRefStructRef: value.SetRef89(array.GetPageAt(i), array.GetRefSlotAt(i)); break;
    case kTypeRefString: value.SetStringRef(array.GetPageAt(i)); break;
    case kTypeRefStruct: value.SetStructRef(array.GetPageAt(i)); break;
    case kTypeRefDelegate: value.SetDelegateRef(array.GetPageAt(i)); break;
    case kTypeRefArray: value.SetArrayRef(array.GetPageAt(i)); break;
    case kTypeGenericRef: {
        // A reference to a generic reference: passed as a reference of that
        // kind, with the slot word when it takes one.
        const int32_t slots = type.FrontSubType().GetSlotCount();
        if (slots == 2) {
            value.SetRef(array.GetPageAt(i), array.GetRefSlotAt(i), kTypeGenericRef);
        } else if (slots == 1) {
            value.SetRef(array.GetPageAt(i), 0, kTypeGenericRef);
        } else {
            ReportType(messages::Id::ArrayBadGenericRefSize, slots);
        }
        break;
    }
    case kTypeOptional: {
        const CObjType& inner = type.FrontSubType();
        // Non-zero marks an empty optional, zero one that holds a value.
        const int32_t flag = array.GetOptionalAt(i);
        if (flag != 0) {
            // An empty optional keeps the placeholder words of what it wraps.
            const int32_t placeholders = type.GetSlotCount() - 1;
            // Two placeholder words at most: a type of 3 slots gives 2 and passes, one of 4 gives
            // 3 and leaves the value unset, with no notice.
            if (placeholders < 0 || placeholders > 2) break;
            value.type = kTypeOptional;
            value.payload = flag;
            value.slot = placeholders;
            break;
        }
        // Reads the same index again, this time as the wrapped type. The array's own type code
        // names the optional, so the inner code has to be passed down.
        SVMValue held = ElementValue(array, i, EffectiveCode(inner), inner);
        // An unreadable inner value makes the whole optional invalid instead of one that claims to
        // hold something.
        if (held.type == kTypeInvalid) break;
        value.type = kTypeOptional;
        value.next = SVMValue::MakeChained(held);
        break;
    }
    default: ReportType(messages::Id::ArrayValueGetFailed, code); break;
    }
    return value;
}

}  // namespace

namespace {

// One body for both the view and the page, so the two overloads cannot drift apart in how they
// treat a refused element.
template <class Array>
int32_t ElementInt(Array& array, int32_t i) {
    const int32_t* element = array.GetIntPointer(i);
    if (element == nullptr) return ReportElementRefused(array, i), 0;
    return *element;
}

template <class Array>
float ElementFloat(Array& array, int32_t i) {
    const float* element = array.GetFloatPointer(i);
    if (element == nullptr) return ReportElementRefused(array, i), 0.0f;
    return *element;
}

}  // namespace

int32_t GetElementInt(IVMArray& array, int32_t i) { return ElementInt(array, i); }
int32_t GetElementInt(CArrayPage& array, int32_t i) { return ElementInt(array, i); }

// Bools are read through the int pointer, and any non-zero word counts as true.
bool GetElementBool(IVMArray& array, int32_t i) { return GetElementInt(array, i) != 0; }

float GetElementFloat(IVMArray& array, int32_t i) { return ElementFloat(array, i); }
float GetElementFloat(CArrayPage& array, int32_t i) { return ElementFloat(array, i); }

// A copy, so unlike ElementText's pointer it outlives later changes to the array.
std::string GetElementString(IVMArray& array, int32_t i) { return std::string(ElementText(array, i)); }

const char* ElementText(IVMArray& array, int32_t i) {
    IString* element = array.GetString(i);
    if (element == nullptr) return ReportElementRefused(array, i), "";
    const char* text = element->GetString();
    // An element that exists but has no text reads as empty without a notice; only a missing
    // element is reported.
    return text != nullptr ? text : "";
}

int32_t EffectiveCode(const CObjType& type) {
    return type.code == kTypeGenericRef ? type.GetRefTypeCode() : type.code;
}

void ReportType(messages::Id id, int32_t code) { (void)usernotice::Error(common::Format(messages::Text(id), code)); }

void ElementReference(SVMValue& result, IVMArray& array, int32_t i) {
    const int32_t code = array.GetElementTypeCode();
    // Searches rely on this: one that finds nothing passes -1, and Min or Max of an empty array
    // passes 0 with a count of 0. Both end as a typed null reference without a notice.
    if (i < 0 || i >= array.GetCount()) {
        if (!NullReference(result, code)) {
            (void)usernotice::Error(messages::Text(messages::Id::ArrayElementGetFailed));
            result.SetInvalid();
        }
        return;
    }
    // Int, float and bool elements lie in the array's own page, so their reference is that page
    // with the index as slot. Strings, structs, delegates and nested arrays are named by the page
    // the element holds.
    const int32_t self = array.GetPageNumber();
    switch (code) {
    case kTypeInt:
    case kTypeEnum: result.SetIntRef(self, i); return;
    case kTypeFloat: result.SetFloatRef(self, i); return;
    case kTypeBool: result.SetBoolRef(self, i); return;
    case kTypeString:
    case kTypeRefString: result.SetStringRef(array.GetPageAt(i)); return;
    case kTypeStruct:
    case kTypeRefStruct: result.SetStructRef(array.GetPageAt(i)); return;
    case kTypeRefInt:
    case kTypeRefEnum: result.SetIntRef(array.GetPageAt(i), array.GetRefSlotAt(i)); return;
    case kTypeRefFloat: result.SetFloatRef(array.GetPageAt(i), array.GetRefSlotAt(i)); return;
    case kTypeRefBool: result.SetBoolRef(array.GetPageAt(i), array.GetRefSlotAt(i)); return;
    case kTypeDelegate:
    case kTypeRefDelegate: result.SetDelegateRef(array.GetPageAt(i)); return;
    case kTypeArray:
    case kTypeRefArray: result.SetArrayRef(array.GetPageAt(i)); return;
    case kTypeOptional: {
        const CObjType* type = array.GetElementType();
        const int32_t slots = type != nullptr ? type->GetSlotCount() : 0;
        // An optional takes several slots, so the index is scaled to its first one: with 2 slots
        // each, element 3 starts at slot 6. The product is formed in 64 bits because signed int
        // overflow is undefined.
        result.SetOptionalRef(self, static_cast<int32_t>(int64_t(i) * slots));
        return;
    }
    case kTypeRefOptional: result.SetOptionalRef(array.GetPageAt(i), array.GetRefSlotAt(i)); return;
    case kTypeRefStructRef: result.SetRef89(array.GetPageAt(i), array.GetRefSlotAt(i)); return;
    default:
        (void)usernotice::Error(messages::Text(messages::Id::ArrayElementGetFailed));
        result.SetInvalid();
        return;
    }
}

SVMValue CallbackArgument(IVMArray& array, int32_t i) {
    const int32_t code = array.GetElementTypeCode();
    // Tested before ElementValue, whose struct case would hand over a copy, so that changes made
    // by the callback reach the array's element.
    if (code == kTypeStruct) {
        // The callback sees the element itself, not a copy.
        SVMValue value;
        value.SetStructRef(array.GetPageAt(i));
        return value;
    }
    const CObjType* type = array.GetElementType();
    // Without a type description ElementValue cannot look inside optionals or generic references,
    // so the argument stays a default value.
    if (type == nullptr) return SVMValue();
    return ElementValue(array, i, code, *type);
}

// Slot -1 stands for the array as a whole, where an element reference would carry an index.
void ArraySelfReference(SVMValue& result, IVMArray& array) { result.SetRef(array.GetPageNumber(), -1, kTypeArray); }

}  // namespace vant3vm::arraylib
