// The debugger's views of the script machine: its data, read through plain
// pointers into the code file or a page, and the control of its execution.
// None is reference counted and none is ever deleted through the view.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/debug_info.h"

class IMemory;
class IVMTraceCallback;

namespace vant3vm {
struct SVariable;
}  // namespace vant3vm

// The views below belong to the script machine and live as long as it does;
// none is reference counted. Page numbers are int32, and -1 answers for a
// page that does not exist or is not of the kind asked about. Texts point
// into the code file; type descriptors into the code file or a page.

// Control of execution. The go flag lets instructions run; while it is
// clear the machine pumps messages before the next instruction. Single step
// clears it again after one instruction.
class IVMDebug {
public:
    // The byte offset of the next instruction.
    virtual int32_t GetCodeOffset() = 0;
    // Clears the go flag; in debug mode a running machine also enters its
    // debug loop.
    virtual void Break() = 0;
    // Sets the go flag, single step off.
    virtual void Continue() = 0;
    // Sets the go flag, single step on.
    virtual void Step() = 0;
    virtual bool IsGoing() = 0;
    // The debug loop back to running; nothing in any other run state.
    virtual void LeaveDebugLoop() = 0;
    // In debug mode a running machine enters its debug loop; the go flag is
    // left as it is.
    virtual void EnterDebugLoop() = 0;

protected:
    virtual ~IVMDebug() = default;
};

// The heap and the call stacks.
class IVMDebugPage {
public:
    // Page numbers in use and free ones together.
    virtual int32_t GetPageCount() = 0;
    // A raw view of the page's slot buffer; null when there is no page.
    virtual IMemory* GetPageMemory(int32_t page) = 0;
    virtual int32_t GetCurrentLocalPage() = 0;
    virtual int32_t GetCurrentStructPage() = 0;
    virtual int32_t GetPageKind(int32_t page) = 0;
    // The number of the function whose call a function page belongs to.
    virtual int32_t GetFuncPageFunction(int32_t page) = 0;
    // The struct number of a struct page.
    virtual int32_t GetStructPageStruct(int32_t page) = 0;
    virtual int32_t GetGlobalPage() = 0;
    // The number of dimensions of an array page: 1 for a plain array, 2 for
    // an array of arrays.
    virtual int32_t GetArrayRank(int32_t page) = 0;
    // The element type of an array page; null for any other page.
    virtual const IDebugFileObjType* GetArrayType(int32_t page) = 0;
    // Entries of the local-page stack, the bottom -1 included.
    virtual int32_t GetLocalPageDepth() = 0;
    // Entry n counted from the top (0: the running call's page).
    virtual int32_t GetLocalPageAt(int32_t n) = 0;
    // The struct or enum number of the innermost element type of an array
    // page.
    virtual int32_t GetArrayElementIndex(int32_t page) = 0;
    virtual int32_t GetPageRefCount(int32_t page) = 0;
    // The variable records of a function page's function; null for any
    // other page.
    virtual const std::vector<vant3vm::SVariable>* GetFuncPageVariables(int32_t page) = 0;
    // The struct page a method's call runs on ("this") for the function page
    // of that call; -1 for a plain function's call and for any other page.
    virtual int32_t GetObjectPage(int32_t page) = 0;
    virtual int32_t GetStructPageDepth() = 0;
    // Entry n counted from the top.
    virtual int32_t GetStructPageAt(int32_t n) = 0;
    virtual int32_t GetReturnDepth() = 0;
    // Entry n counted from the bottom (0: the oldest).
    virtual int32_t GetReturnAt(int32_t n) = 0;

protected:
    virtual ~IVMDebugPage() = default;
};

// Names and declared types of the code file. An index out of range gives
// null, or the count's "none" (-1 or 0) as each says.
class IVMDebugAinFile {
public:
    virtual const char* GetFunctionName(int32_t function) = 0;
    virtual const char* GetStructName(int32_t structNumber) = 0;
    // -1 also for a function without code (its code offset is 0), whose
    // variables never get a page.
    virtual int32_t GetFunctionVariableCount(int32_t function) = 0;
    virtual const IDebugFileObjType* GetFunctionVariableType(int32_t function, int32_t variable) = 0;
    virtual const char* GetFunctionVariableName(int32_t function, int32_t variable) = 0;
    virtual int32_t GetGlobalCount() = 0;
    virtual const IDebugFileObjType* GetGlobalType(int32_t global) = 0;
    virtual const char* GetGlobalName(int32_t global) = 0;
    // 0 out of range.
    virtual int32_t GetStructMemberCount(int32_t structNumber) = 0;
    virtual const IDebugFileObjType* GetStructMemberType(int32_t structNumber, int32_t member) = 0;
    virtual const char* GetStructMemberName(int32_t structNumber, int32_t member) = 0;

protected:
    virtual ~IVMDebugAinFile() = default;
};

class IVMGameMsg {
public:
    // The number of messages of the code file.
    virtual int32_t GetMessageCount() = 0;

protected:
    virtual ~IVMGameMsg() = default;
};

class IVMSetTraceCallback {
public:
    // Keeps the callback (null removes it), which the machine then calls
    // after every instruction. A callback registered in debug mode also
    // brings a running machine into its debug loop.
    virtual void SetTraceCallback(IVMTraceCallback* callback) = 0;

protected:
    virtual ~IVMSetTraceCallback() = default;
};
