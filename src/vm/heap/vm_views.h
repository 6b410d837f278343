// The views through which native libraries (built-in and loaded DLLs) reach
// script data. A view lives inside its page and shares the page's lifetime:
// it is not reference counted and never deleted through the view. A view
// pointer stays valid only while the page holds a reference the caller can
// account for; page numbers, not view pointers, are what survive a release.
//
// The operation order of each view is fixed: DLLs built against it call by
// slot. Every index is checked; a bad one gives the neutral result the
// operation names (null, -1, 0 or false), never a read outside the page.
//
// The array view is declared in foundation/vm_array_view.h, below the script
// machine, since foundation code fills script arrays too.
#pragma once

#include <cstdint>

#include "foundation/strings.h"  // IString, the view of a string page
#include "foundation/vm_array_view.h"

namespace vant3vm {

class CObjType;
class IVMStruct;

// The global variables. Indexes are variable numbers of the code file's
// global list (placeholders after multi-word globals included).
class IVMGlobal {
public:
    // Null for an index outside the variable list (reported).
    virtual const char* GetName(int32_t i) = 0;
    // Slots of the page.
    virtual int32_t GetCount() = 0;
    // -1 for an index outside the variable list (reported).
    virtual int32_t GetTypeCode(int32_t i) = 0;
    // int, float, bool, enum: the slot's word (int32_t* or float*);
    // string, struct, array: the IString*, IVMStruct* or IVMArray* of the page
    // the slot names; null for every other type and for a missing page.
    virtual void* Get(int32_t i) = 0;
    // string: `value` is a 0-terminated text copied into the global's page;
    // struct, array: refused (reported); any other type: `value` points at the
    // int32 to store, without reference counting.
    virtual bool Set(int32_t i, const void* value) = 0;

protected:
    ~IVMGlobal() = default;
};

// One struct value. Member type tests use the member's exact type code.
class IVMStruct {
public:
    // The slot words; null when the page has no slots.
    virtual int32_t* GetData() = 0;
    // The struct assignment: deep copy of every member, then the delegates
    // bound to the source are bound to this struct too. A source of another
    // slot count (or not a struct page of this heap) fails and changes
    // nothing.
    virtual bool CopyFrom(IVMStruct* source) = 0;
    // Called on the source of a copy with the copy's page number.
    virtual bool BindCopy(int32_t copy) = 0;
    // Null without a struct record.
    virtual const char* GetName() = 0;
    // Slots of the page.
    virtual int32_t GetCount() = 0;
    virtual int32_t GetPageNumber() = 0;
    virtual int32_t GetTypeCode(int32_t i) = 0;
    virtual int32_t* GetIntPointer(int32_t i) = 0;
    virtual float* GetFloatPointer(int32_t i) = 0;
    virtual IString* GetString(int32_t i) = 0;
    virtual IVMStruct* GetStruct(int32_t i) = 0;
    virtual IVMArray* GetArray(int32_t i) = 0;
    virtual bool SetInt(int32_t i, int32_t value) = 0;
    virtual bool SetFloat(int32_t i, float value) = 0;
    virtual bool SetString(int32_t i, const char* text) = 0;

protected:
    ~IVMStruct() = default;
};

// One delegate: an ordered list of (object, function) entries, each pair at
// most once.
class IVMDelegate {
public:
    // Drops every entry with what it holds (back-references, captured pages).
    virtual bool Clear() = 0;
    virtual bool Set(int32_t object, int32_t function) = 0;
    // A function number of 0 or less adds nothing and succeeds; an existing
    // equal pair moves to the end.
    virtual bool Add(int32_t object, int32_t function) = 0;
    virtual bool Remove(int32_t object, int32_t function) = 0;
    virtual int32_t GetCount() = 0;
    // -1 for an index outside the entries.
    virtual int32_t GetObject(int32_t i) = 0;
    // 0 for an index outside the entries.
    virtual int32_t GetFunction(int32_t i) = 0;
    virtual bool Exists(int32_t object, int32_t function) = 0;
    // The entries' function names joined by ", ", handed to out's SetString.
    virtual void GetNames(IString* out) = 0;

protected:
    ~IVMDelegate() = default;
};

}  // namespace vant3vm
