/*
 * The interface of a native-library shared object: what a module that serves
 * one of a game script's native libraries is written against. Usable from C
 * and from C++.
 *
 * Finding the module. The runtime loads the modules that the start-up ini's
 * DLL list names, at start-up and by absolute path only (Name.so or
 * libName.so in the DLL folder). A library of the code file that is not one
 * of the runtime's own is looked up among those modules by name, ignoring the
 * case of ASCII letters and the "lib" and ".so" decoration, and each of its
 * functions by the exported name it has in the code file. Export the
 * functions with C linkage and default visibility (TOVAR_DLL_EXPORT below).
 * Only functions the module defines itself are found, never one of its
 * dependencies' exports.
 *
 * Arguments, by the parameter's declared type (at most 26 parameters):
 *
 *   int, enum                 int32_t
 *   float                     float
 *   bool                      int32_t, 0 or 1
 *   string, ref string        IString*             (tovar_IString* in C)
 *   struct, ref struct        vant3vm::IVMStruct*  (tovar_IVMStruct*)
 *   array, ref array          vant3vm::IVMArray*   (tovar_IVMArray*)
 *   ref int, ref enum         int32_t*        the script's variable itself
 *   ref float                 float*
 *   ref bool                  int32_t*        0 false, anything else true
 *
 * A missing page (a string, struct or array variable holding none, a
 * reference to nothing) arrives as a null pointer: every function must
 * accept null. Any other declared type cannot be passed: the runtime reports
 * it and skips the call.
 *
 * Return types: void; int and bool as int32_t; float as float; string as
 * const char*, a zero-terminated text that the runtime copies right after
 * the call (the buffer stays the module's: static storage will do; null
 * gives the empty string). A function of any other return type is not
 * called.
 *
 * Lifetime. Every view pointer and every slot pointer is valid only during
 * the call that received it: never keep one. Even within the call, an
 * operation that changes the size of an array (Alloc, Resize, Free, Insert,
 * Erase), or that sets a string, may move the storage behind the pointers
 * taken from it before: take element and slot pointers again after such an
 * operation, and do not resize an array into which a slot pointer argument
 * points. Keep calls short: they run on the script machine's thread, one at
 * a time, and the script waits for them.
 *
 * Texts are in the game's code page (936 by default), not UTF-8.
 *
 * Every index is checked: a bad one gives a neutral result (null, -1, 0 or
 * false), never a read outside the data; the runtime may report it as a
 * script error.
 */
#ifndef TOVAR_DLL_API_H
#define TOVAR_DLL_API_H

#include <stdint.h>

#ifdef __cplusplus
#define TOVAR_DLL_EXPORT extern "C" __attribute__((visibility("default")))
#else
#include <stdbool.h>
#define TOVAR_DLL_EXPORT __attribute__((visibility("default")))
#endif

/*
 * The views, operation by operation in their fixed order. In C++ they are
 * the runtime's own abstract classes under their own names (IString,
 * vant3vm::IVMArray, vant3vm::IVMStruct); in C each is a structure whose only
 * member points at its table of operations, every operation taking the view
 * itself first: s->vtbl->GetString(s). Never delete or copy a view.
 */

#ifdef __cplusplus

/* A string page's text. */
class IString {
public:
    virtual const char* GetString() = 0;
    /* Copies the text into the page; null empties it. */
    virtual void SetString(const char* text) = 0;

protected:
    ~IString() = default;
};

namespace vant3vm {

/* The declared type of an array's elements; only carried, never read. */
class CObjType;

class IVMStruct;

/* An array page. Element operations fail (null, false) when the element type
 * is not of the kind asked for. */
class IVMArray {
public:
    /* The element type's code: 10 int, 11 float, 12 string, 13 struct, 47
     * bool, 79 array, ... */
    virtual int32_t GetElementTypeCode() = 0;
    virtual const CObjType* GetElementType() = 0;
    /* The struct's name when the elements are structs. */
    virtual const char* GetElementStructName() = 0;
    /* 0 when unallocated. */
    virtual int32_t GetCount() = 0;
    virtual int32_t* GetIntPointer(int32_t i) = 0;
    virtual float* GetFloatPointer(int32_t i) = 0;
    virtual IString* GetString(int32_t i) = 0;
    virtual IVMStruct* GetStruct(int32_t i) = 0;
    virtual IVMArray* GetArray(int32_t i) = 0;
    virtual int32_t GetPageAt(int32_t i) = 0;
    virtual int32_t GetRefSlotAt(int32_t i) = 0;
    virtual int32_t GetOptionalAt(int32_t i) = 0;
    virtual int32_t GetPageNumber() = 0;
    virtual bool SetInt(int32_t i, int32_t value) = 0;
    virtual bool SetFloat(int32_t i, float value) = 0;
    virtual bool SetString(int32_t i, const char* text) = 0;
    virtual bool SetPageAt(int32_t i, int32_t page) = 0;
    virtual bool SetRefSlotAt(int32_t i, int32_t slot) = 0;
    virtual bool SetOptionalAt(int32_t i, int32_t flag) = 0;
    /* Frees, then allocates n initialised elements. */
    virtual bool Alloc(int32_t n) = 0;
    virtual bool Resize(int32_t n) = 0;
    virtual bool Free() = 0;
    virtual bool Insert(int32_t i) = 0;
    virtual bool Erase(int32_t i) = 0;
    virtual bool SwapElements(int32_t i, int32_t j) = 0;

protected:
    ~IVMArray() = default;
};

/* A struct page; members by index. */
class IVMStruct {
public:
    /* The member words; null when there are none. */
    virtual int32_t* GetData() = 0;
    /* Deep copy of a struct of the same shape. */
    virtual bool CopyFrom(IVMStruct* source) = 0;
    virtual bool BindCopy(int32_t copy) = 0;
    virtual const char* GetName() = 0;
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

}  // namespace vant3vm

#else /* C */

typedef struct tovar_ObjType tovar_ObjType;
typedef struct tovar_IString tovar_IString;
typedef struct tovar_IVMArray tovar_IVMArray;
typedef struct tovar_IVMStruct tovar_IVMStruct;

typedef struct tovar_IStringVtbl {
    const char* (*GetString)(tovar_IString* self);
    void (*SetString)(tovar_IString* self, const char* text);
} tovar_IStringVtbl;

struct tovar_IString {
    const tovar_IStringVtbl* vtbl;
};

typedef struct tovar_IVMArrayVtbl {
    int32_t (*GetElementTypeCode)(tovar_IVMArray* self);
    const tovar_ObjType* (*GetElementType)(tovar_IVMArray* self);
    const char* (*GetElementStructName)(tovar_IVMArray* self);
    int32_t (*GetCount)(tovar_IVMArray* self);
    int32_t* (*GetIntPointer)(tovar_IVMArray* self, int32_t i);
    float* (*GetFloatPointer)(tovar_IVMArray* self, int32_t i);
    tovar_IString* (*GetString)(tovar_IVMArray* self, int32_t i);
    tovar_IVMStruct* (*GetStruct)(tovar_IVMArray* self, int32_t i);
    tovar_IVMArray* (*GetArray)(tovar_IVMArray* self, int32_t i);
    int32_t (*GetPageAt)(tovar_IVMArray* self, int32_t i);
    int32_t (*GetRefSlotAt)(tovar_IVMArray* self, int32_t i);
    int32_t (*GetOptionalAt)(tovar_IVMArray* self, int32_t i);
    int32_t (*GetPageNumber)(tovar_IVMArray* self);
    bool (*SetInt)(tovar_IVMArray* self, int32_t i, int32_t value);
    bool (*SetFloat)(tovar_IVMArray* self, int32_t i, float value);
    bool (*SetString)(tovar_IVMArray* self, int32_t i, const char* text);
    bool (*SetPageAt)(tovar_IVMArray* self, int32_t i, int32_t page);
    bool (*SetRefSlotAt)(tovar_IVMArray* self, int32_t i, int32_t slot);
    bool (*SetOptionalAt)(tovar_IVMArray* self, int32_t i, int32_t flag);
    bool (*Alloc)(tovar_IVMArray* self, int32_t n);
    bool (*Resize)(tovar_IVMArray* self, int32_t n);
    bool (*Free)(tovar_IVMArray* self);
    bool (*Insert)(tovar_IVMArray* self, int32_t i);
    bool (*Erase)(tovar_IVMArray* self, int32_t i);
    bool (*SwapElements)(tovar_IVMArray* self, int32_t i, int32_t j);
} tovar_IVMArrayVtbl;

struct tovar_IVMArray {
    const tovar_IVMArrayVtbl* vtbl;
};

typedef struct tovar_IVMStructVtbl {
    int32_t* (*GetData)(tovar_IVMStruct* self);
    bool (*CopyFrom)(tovar_IVMStruct* self, tovar_IVMStruct* source);
    bool (*BindCopy)(tovar_IVMStruct* self, int32_t copy);
    const char* (*GetName)(tovar_IVMStruct* self);
    int32_t (*GetCount)(tovar_IVMStruct* self);
    int32_t (*GetPageNumber)(tovar_IVMStruct* self);
    int32_t (*GetTypeCode)(tovar_IVMStruct* self, int32_t i);
    int32_t* (*GetIntPointer)(tovar_IVMStruct* self, int32_t i);
    float* (*GetFloatPointer)(tovar_IVMStruct* self, int32_t i);
    tovar_IString* (*GetString)(tovar_IVMStruct* self, int32_t i);
    tovar_IVMStruct* (*GetStruct)(tovar_IVMStruct* self, int32_t i);
    tovar_IVMArray* (*GetArray)(tovar_IVMStruct* self, int32_t i);
    bool (*SetInt)(tovar_IVMStruct* self, int32_t i, int32_t value);
    bool (*SetFloat)(tovar_IVMStruct* self, int32_t i, float value);
    bool (*SetString)(tovar_IVMStruct* self, int32_t i, const char* text);
} tovar_IVMStructVtbl;

struct tovar_IVMStruct {
    const tovar_IVMStructVtbl* vtbl;
};

#endif /* __cplusplus */

#endif /* TOVAR_DLL_API_H */
