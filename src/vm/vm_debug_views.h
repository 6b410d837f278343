// The script machine's debugger views: small member objects of the machine
// that the debugger plug-ins reach through its QueryInterface. Each keeps
// only a reference to what it shows and lives exactly as long as the machine.
#pragma once

#include <cstdint>
#include <vector>

#include "vm/debug_views.h"

namespace vant3vm {

// Declarations are enough here because the views hold references; the full types are needed just
// where the methods are defined.
class CAinFile;
class CStrellVM;

// Holds no state of its own: the flags and the run state live in the machine, so a change made
// elsewhere shows in the next IsGoing. The flags and the debug loop are separate switches, and
// Break is the one call here that works on both.
class CVMDebug final : public IVMDebug {
public:
    explicit CVMDebug(CStrellVM& vm) : m_vm(vm) {}
    ~CVMDebug() override = default;
    // The copy constructor has to be deleted by hand; assignment would be unavailable anyway
    // because of the reference member.
    CVMDebug(const CVMDebug&) = delete;
    CVMDebug& operator=(const CVMDebug&) = delete;

    int32_t GetCodeOffset() override;
    void Break() override;
    void Continue() override;
    void Step() override;
    bool IsGoing() override;
    void LeaveDebugLoop() override;
    void EnterDebugLoop() override;

private:
    // A reference cannot be pointed at another machine later, so the view stays with the one it
    // was built for.
    CStrellVM& m_vm;
};

// Page numbers tie these calls together: the stack calls give them out and the page calls take
// them. To show the current function, a caller takes GetCurrentLocalPage, then asks
// GetFuncPageFunction and GetFuncPageVariables about that number. The number is looked up anew in
// each call, so answers belong together only while the machine does not run on in between.
class CVMDebugPage final : public IVMDebugPage {
public:
    explicit CVMDebugPage(CStrellVM& vm) : m_vm(vm) {}
    ~CVMDebugPage() override = default;
    CVMDebugPage(const CVMDebugPage&) = delete;
    CVMDebugPage& operator=(const CVMDebugPage&) = delete;

    int32_t GetPageCount() override;
    IMemory* GetPageMemory(int32_t page) override;
    int32_t GetCurrentLocalPage() override;
    int32_t GetCurrentStructPage() override;
    int32_t GetPageKind(int32_t page) override;
    int32_t GetFuncPageFunction(int32_t page) override;
    int32_t GetStructPageStruct(int32_t page) override;
    int32_t GetGlobalPage() override;
    int32_t GetArrayRank(int32_t page) override;
    const IDebugFileObjType* GetArrayType(int32_t page) override;
    int32_t GetLocalPageDepth() override;
    int32_t GetLocalPageAt(int32_t n) override;
    int32_t GetArrayElementIndex(int32_t page) override;
    int32_t GetPageRefCount(int32_t page) override;
    const std::vector<SVariable>* GetFuncPageVariables(int32_t page) override;
    int32_t GetObjectPage(int32_t page) override;
    int32_t GetStructPageDepth() override;
    int32_t GetStructPageAt(int32_t n) override;
    int32_t GetReturnDepth() override;
    int32_t GetReturnAt(int32_t n) override;

private:
    CStrellVM& m_vm;
};

// Works from the code file alone, so the answers do not depend on where the machine stands.
// Function, struct and global numbers are positions in the file's lists, and variable and member
// numbers are positions within one entry. Names and types point into the file's data and must not
// be kept longer than it.
class CVMDebugAinFile final : public IVMDebugAinFile {
public:
    explicit CVMDebugAinFile(const CAinFile& file) : m_file(file) {}
    ~CVMDebugAinFile() override = default;
    CVMDebugAinFile(const CVMDebugAinFile&) = delete;
    CVMDebugAinFile& operator=(const CVMDebugAinFile&) = delete;

    const char* GetFunctionName(int32_t function) override;
    const char* GetStructName(int32_t structNumber) override;
    int32_t GetFunctionVariableCount(int32_t function) override;
    const IDebugFileObjType* GetFunctionVariableType(int32_t function, int32_t variable) override;
    const char* GetFunctionVariableName(int32_t function, int32_t variable) override;
    int32_t GetGlobalCount() override;
    const IDebugFileObjType* GetGlobalType(int32_t global) override;
    const char* GetGlobalName(int32_t global) override;
    int32_t GetStructMemberCount(int32_t structNumber) override;
    const IDebugFileObjType* GetStructMemberType(int32_t structNumber, int32_t member) override;
    const char* GetStructMemberName(int32_t structNumber, int32_t member) override;

private:
    const CAinFile& m_file;
};

// Gives just the size of the message list; the texts are not reachable through this view.
class CVMGameMsg final : public IVMGameMsg {
public:
    explicit CVMGameMsg(const CAinFile& file) : m_file(file) {}
    ~CVMGameMsg() override = default;
    CVMGameMsg(const CVMGameMsg&) = delete;
    CVMGameMsg& operator=(const CVMGameMsg&) = delete;

    int32_t GetMessageCount() override;

private:
    const CAinFile& m_file;
};

// The callback itself stays with the machine, which looks at it after every
// instruction.
class CVMSetTraceCallBack final : public IVMSetTraceCallback {
public:
    explicit CVMSetTraceCallBack(CStrellVM& vm) : m_vm(vm) {}
    ~CVMSetTraceCallBack() override = default;
    CVMSetTraceCallBack(const CVMSetTraceCallBack&) = delete;
    CVMSetTraceCallBack& operator=(const CVMSetTraceCallBack&) = delete;

    // The caller keeps the callback object alive until it has passed null or another callback
    // here.
    void SetTraceCallback(IVMTraceCallback* callback) override;

private:
    CStrellVM& m_vm;
};

}  // namespace vant3vm
