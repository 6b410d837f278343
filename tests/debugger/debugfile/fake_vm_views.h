// A script machine's debug views answered from tables, for the debugger's
// tests and fuzz targets: pages with their kind, bytes and bookkeeping, the
// call frames, the struct-page and return stacks, and the code file's
// functions, structs and globals with their types. Every query answers
// "none" (-1, 0 or null) outside the tables, as the machine's views do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "debugger/debugfile/debug_records.h"
#include "debugger/debugfile/token_result.h"
#include "foundation/imemory.h"
#include "foundation/main_system.h"
#include "vm/debug_views.h"
#include "vm/vm.h"

namespace debuggertest {

using debugfile::CObjectType;

// A type record; elements as given.
CObjectType Type(int32_t code, const std::string& name = "", std::vector<CObjectType> elements = {});

// A page's bytes as the views hand them out; not reference counted.
class CFakeMemory final : public IMemory {
public:
    std::vector<uint8_t> bytes;

    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    bool Allocate(int n) override;
    bool Resize(int n) override;
    void Clear() override { bytes.clear(); }
    int GetSize() override { return static_cast<int>(bytes.size()); }
    uint8_t* GetBuffer() override { return bytes.empty() ? nullptr : bytes.data(); }
};

struct SFakePage {
    bool exists = true;
    int32_t kind = -1;
    CFakeMemory memory;
    int32_t refCount = 1;
    // Struct pages: the struct. Function pages: the function and the object
    // its method runs on. Array pages: the element type and the struct of
    // the innermost element.
    int32_t structNumber = -1;
    int32_t function = -1;
    int32_t objectPage = -1;
    std::optional<CObjectType> elementType;
    int32_t elementStruct = -1;
};

struct SFakeVariable {
    std::string name;
    CObjectType type;
    bool hasName = true;
    bool hasType = true;
};

struct SFakeFunction {
    std::string name;
    std::vector<SFakeVariable> locals;
    bool hasName = true;
    // A function without a record answers -1 for its local count.
    bool hasRecord = true;
};

struct SFakeStruct {
    std::string name;
    std::vector<SFakeVariable> members;
    bool hasName = true;
};

class CFakeVM final : public IVM,
                      public IVMDebug,
                      public IVMDebugPage,
                      public IVMDebugAinFile,
                      public IVMSetTraceCallback {
public:
    CFakeVM() = default;
    CFakeVM(const CFakeVM&) = delete;
    CFakeVM& operator=(const CFakeVM&) = delete;
    ~CFakeVM() = default;

    // ---- the tables
    std::vector<SFakePage> pages;
    int32_t globalPage = -1;
    // Local pages of the calls, the innermost first; the views add the
    // bottom -1 the machine's stack keeps.
    std::vector<int32_t> frames;
    // Struct-page stack, the top first.
    std::vector<int32_t> structStack;
    // Return addresses, the oldest first.
    std::vector<int32_t> returns;
    std::vector<SFakeFunction> functions;
    std::vector<SFakeStruct> structs;
    std::vector<SFakeVariable> globals;
    int32_t codeOffset = 0;
    bool going = true;
    IVMTraceCallback* traceCallback = nullptr;
    // Which of the debug views QueryInterface gives out.
    bool offerViews = true;

    // ---- building pages; each answers its page number
    int32_t AddPage(int32_t kind, const std::vector<int32_t>& words);
    int32_t AddStringPage(const std::string& text);
    int32_t AddStructPage(int32_t structNumber, const std::vector<int32_t>& words);
    int32_t AddArrayPage(const CObjectType& elementType, const std::vector<int32_t>& words);
    int32_t AddDelegatePage(const std::vector<int32_t>& words);
    int32_t AddFunctionPage(int32_t function, const std::vector<int32_t>& words, int32_t objectPage = -1);
    // A page number that answers nothing, as a freed page does.
    int32_t AddMissingPage();
    void SetWord(int32_t page, int32_t slot, int32_t value);
    // The bytes of every page that exists, as a view's budget counts them.
    int64_t HeapBytes() const;
    int32_t Word(int32_t page, int32_t slot) const;
    zelkanalysis::SEvaluationContext Context() { return {this, this}; }

    // ---- IVM
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    bool Init(IMainSystem*, IInitMainSystem*) override { return true; }
    bool Run() override { return true; }
    bool RunUntil() override { return true; }
    void* QueryInterface(const GUID& id) override;

    // ---- IVMDebug
    int32_t GetCodeOffset() override { return codeOffset; }
    void Break() override { going = false; }
    void Continue() override { going = true; }
    void Step() override { going = true; }
    bool IsGoing() override { return going; }
    void LeaveDebugLoop() override {}
    void EnterDebugLoop() override {}

    // ---- IVMDebugPage
    int32_t GetPageCount() override { return static_cast<int32_t>(pages.size()); }
    IMemory* GetPageMemory(int32_t page) override;
    int32_t GetCurrentLocalPage() override { return GetLocalPageAt(0); }
    int32_t GetCurrentStructPage() override { return GetStructPageAt(0); }
    int32_t GetPageKind(int32_t page) override;
    int32_t GetFuncPageFunction(int32_t page) override;
    int32_t GetStructPageStruct(int32_t page) override;
    int32_t GetGlobalPage() override { return globalPage; }
    int32_t GetArrayRank(int32_t page) override;
    const IDebugFileObjType* GetArrayType(int32_t page) override;
    int32_t GetLocalPageDepth() override { return static_cast<int32_t>(frames.size()) + 1; }
    int32_t GetLocalPageAt(int32_t n) override;
    int32_t GetArrayElementIndex(int32_t page) override;
    int32_t GetPageRefCount(int32_t page) override;
    const std::vector<vant3vm::SVariable>* GetFuncPageVariables(int32_t) override { return nullptr; }
    int32_t GetObjectPage(int32_t page) override;
    int32_t GetStructPageDepth() override { return static_cast<int32_t>(structStack.size()); }
    int32_t GetStructPageAt(int32_t n) override;
    int32_t GetReturnDepth() override { return static_cast<int32_t>(returns.size()); }
    int32_t GetReturnAt(int32_t n) override;

    // ---- IVMDebugAinFile
    const char* GetFunctionName(int32_t function) override;
    const char* GetStructName(int32_t structNumber) override;
    int32_t GetFunctionVariableCount(int32_t function) override;
    const IDebugFileObjType* GetFunctionVariableType(int32_t function, int32_t variable) override;
    const char* GetFunctionVariableName(int32_t function, int32_t variable) override;
    int32_t GetGlobalCount() override { return static_cast<int32_t>(globals.size()); }
    const IDebugFileObjType* GetGlobalType(int32_t global) override;
    const char* GetGlobalName(int32_t global) override;
    int32_t GetStructMemberCount(int32_t structNumber) override;
    const IDebugFileObjType* GetStructMemberType(int32_t structNumber, int32_t member) override;
    const char* GetStructMemberName(int32_t structNumber, int32_t member) override;

    // ---- IVMSetTraceCallback
    void SetTraceCallback(IVMTraceCallback* callback) override { traceCallback = callback; }

private:
    SFakePage* Find(int32_t page);
    const SFakeFunction* FindFunction(int32_t function) const;
    const SFakeStruct* FindStruct(int32_t structNumber) const;
};

// Words of a page as its bytes.
std::vector<uint8_t> WordBytes(const std::vector<int32_t>& words);
int32_t FloatBits(float value);

}  // namespace debuggertest
