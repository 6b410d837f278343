// The script machine: one reference-counted object that owns the loaded code
// file, the page heap, the value stack and the call stacks, the persistent
// stores, and runs the script on the main thread.
//
// The main system creates it, calls Init once and then Run, which returns
// when the application quits. The end of main does not end Run: like every
// fatal script error it shows the error dialog and halts the interpreter,
// and Run goes on pumping messages until the window closes. Native code
// calls back into the script only through RunMethod and RunFunction, which
// run a nested instruction loop inside the calling instruction.
//
// Everything here runs on the main thread.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/fast_buffers.h"
#include "foundation/interface.h"
#include "platform/window/handle.h"
#include "vm/ain_file.h"
#include "vm/compressed_store.h"
#include "vm/fast_forms.h"
#include "vm/fixed_int_stack.h"
#include "vm/heap/page_table.h"
#include "vm/heap/script_hook.h"
#include "vm/heap/type_class.h"
#include "vm/memory_storage.h"
#include "vm/profiler.h"
#include "vm/vm_debug_views.h"

class IMainSystem;
class IInitMainSystem;
class IWinMsg;
class IShutdown;
class IDodudPath;
class IVant0Ini;
class IDebugMode;
class IVMTraceCallback;

// The script machine as the main system sees it.
class IVM : public IInterface {
public:
    virtual bool Init(IMainSystem* system, IInitMainSystem* initModules) = 0;
    // Always true.
    virtual bool Run() = 0;
    // Always true.
    virtual bool RunUntil() = 0;
    // The machine's view of that GUID, without an added reference; null for
    // an unknown GUID.
    virtual void* QueryInterface(const GUID& id) = 0;

protected:
    ~IVM() = default;
};

// Passes a text on as a continuable script error.
class IErrorMsgBox {
public:
    virtual void Show(const char* text) = 0;

protected:
    ~IErrorMsgBox() = default;
};

inline constexpr GUID kIID_IVM = common::GuidFromString("{F40C5955-DB84-4024-8A98-DFC301D75C89}");
inline constexpr GUID kIID_IVMGlobal = common::GuidFromString("{10829C73-33E3-423B-BFBB-1592D483D9F4}");
inline constexpr GUID kIID_IErrorMsgBox = common::GuidFromString("{1B78EBFF-C05F-4298-BB76-8C3517E9C91B}");
// The debugger's views (debug_views.h). The trace registration and the
// message count are always given out; the other three only in debug mode.
inline constexpr GUID kIID_IVMSetTraceCallback = common::GuidFromString("{C9EB442C-0BBD-4431-BCAE-9C5423A66D61}");
inline constexpr GUID kIID_IVMGameMsg = common::GuidFromString("{87BCFA9C-1BD0-4D1C-B07A-F0F2954CAB81}");
// The page view answers to three GUIDs.
inline constexpr GUID kIID_IVMDebugPage = common::GuidFromString("{4CD9EBA2-DE24-462C-AA48-8D73EA5E55ED}");
inline constexpr GUID kIID_IVMDebugPage2 = common::GuidFromString("{C32436B0-82EA-481E-B434-E06B59D6432F}");
inline constexpr GUID kIID_IVMDebugPage3 = common::GuidFromString("{C7890BD2-C402-42A9-8F97-A4EFEAD0477B}");
inline constexpr GUID kIID_IVMDebug = common::GuidFromString("{C005D7FC-F815-4D2B-9B6A-575EFABE1C9F}");
inline constexpr GUID kIID_IVMDebugAinFile = common::GuidFromString("{EF95E861-D06A-4BA5-88B2-B00E73A8131E}");

namespace vant3vm {

class CObjType;
class CFuncPage;
class CStructPage;
class CVarListPage;
class CStrellVM;
struct SFunction;
struct SVariable;
struct SVMValue;
struct SHLLArg;
struct SHLLCallFrame;

class CErrorMsgBox final : public IErrorMsgBox {
public:
    explicit CErrorMsgBox(CStrellVM& vm) : m_vm(vm) {}
    ~CErrorMsgBox() = default;
    // Null counts as the empty text.
    void Show(const char* text) override;

private:
    CStrellVM& m_vm;
};

// A compiled function name as the call stack shows it: "S@0" becomes
// "S::S", "S@1" "S::~S", "S@2" "S::!S" and "S@name" "S::name"; "::" inside
// parentheses or angle brackets does not start a name component.
std::string FormatFunctionDisplayName(const std::string& name);

// How a halted machine waits between two message pumps, so that an idle
// game does not keep a core busy; milliseconds is the longest wait.
using IdleWaitFunction = void (*)(int milliseconds);

class CStrellVM final : public common::SuicideRefCounter<IVM>, public IScriptHook {
public:
    // Run states.
    static constexpr int32_t kRun = 0;
    static constexpr int32_t kDebugLoop = 1;
    static constexpr int32_t kStop = 2;
    // Words the value stack has room for from the start.
    static constexpr uint32_t kInitialStackWords = 16384;
    // How long a halted machine waits for input between two pumps.
    static constexpr int kIdleWaitMilliseconds = 10;
    // Passes of the debug loop between two message pumps.
    static constexpr uint32_t kPumpInterval = 32;

    CStrellVM();
    ~CStrellVM() override;
    CStrellVM(const CStrellVM&) = delete;
    CStrellVM& operator=(const CStrellVM&) = delete;

    // ---- IVM
    bool Init(IMainSystem* system, IInitMainSystem* initModules) override;
    bool Run() override;
    // Runs until the instruction that calls function 2 of library 0, which is
    // left unexecuted with ip on its third operand, or until the run state
    // leaves 0.
    bool RunUntil() override;
    void* QueryInterface(const GUID& id) override;

    // ---- IScriptHook: struct constructors and destructors, closures
    bool RunMethod(int32_t function, int32_t thisPage) override;
    int32_t GetCurrentLocalPage() override { return m_localPageStack.Top(-1); }

    // ---- services for the native libraries and the main system

    // The message-pump step of the script: false from the pump stops the
    // machine. In debug mode it also drives profiling by hot key.
    void Yield(bool returnOnInput);
    // Checks that the code file has the function name(codes...) returning
    // returnCode and appends it to the required functions; false after
    // reporting the mismatch.
    bool AddRequiredFunction(const std::string& name, int32_t returnCode, const std::vector<int32_t>& codes);
    // The type code of each parameter of the function of that name (a
    // generic reference as its reference code), of the last `last` only when
    // it has more; false for an unknown name.
    bool GetParameterTypes(const std::string& name, std::vector<int32_t>& codes, size_t last = SIZE_MAX) const;
    // The variable record of the n-th parameter; null when there is none.
    const SVariable* GetArgumentVariable(const std::string& name, int32_t n) const;
    // User-data root + SaveFolder; "" before Init.
    std::string GetSaveFolderPath() const;
    std::string GetGameName() const;
    // The name of the function running at a call-stack level (0: the
    // innermost call); "" outside the active calls.
    std::string GetCallStackFunctionName(int32_t level) const;

    bool StartProfiling(bool byHotKey);
    bool StopProfiling();

    // Calls into the script from native code, in a nested run. The result
    // is popped by the function's return type; its type is invalid (-1)
    // when the call failed, after the failure was reported. A failure inside
    // the run unwinds the calls it made, restores the value stack and leaves
    // the machine halted.
    SHLLArg RunMethod(int32_t function, int32_t thisPage, std::span<const SVMValue> args);
    SHLLArg RunFunction(int32_t id, std::span<const SVMValue> args);
    SHLLArg RunSubroutine(const SFunction& function, int32_t thisPage, std::span<const SVMValue> args);

    // What every call of one script function from native code shares, found
    // once: a sort's comparator is called for every comparison. The function
    // record lives as long as the code file.
    struct SNestedSite {
        const SFunction* function = nullptr;
        int32_t thisPage = -1;
        // Set (function not null) for a plain function called as a function:
        // its page is made with the argument words stored.
        CFastForms::SPlainCall plain;
        // The result is one scalar word (int, float bits, bool, enum).
        bool scalarResult = false;

        // Whether RunNestedWords takes `count` argument words.
        bool TakesWords(uint32_t count) const {
            return plain.function != nullptr && scalarResult && count <= plain.variableCount &&
                   count <= static_cast<uint32_t>(CFixedIntStack::kCapacity);
        }
    };
    // The site of function (a method on thisPage unless that is -1); false,
    // after reporting as RunMethod does, when the code file has no such
    // function.
    bool PrepareNested(int32_t function, int32_t thisPage, SNestedSite& site);
    // RunMethod with the site's look-ups already made.
    SHLLArg RunNested(const SNestedSite& site, std::span<const SVMValue> args);
    // The site's function on plain words (words[0] the first argument's),
    // where TakesWords(count): its one result word. False, after the failure
    // was reported and unwound as RunNested does, when the call failed.
    bool RunNestedWords(const SNestedSite& site, const int32_t* words, uint32_t count, int32_t& result);

    // ---- execution

    // Executes the instruction whose opcode has just been read (ip already
    // points past it).
    void ExecuteInstruction(int opcode);

    // Fatal script error: shows the error dialog, writes the error dump and
    // halts. Always false. Silent once the run state is kStop.
    bool RaiseError(const std::string& text);
    // RaiseError of "【 name 】命令\ntext".
    bool RaiseInstructionError(const char* name, const std::string& text);
    // An access to slot `index` of `page` outside its slots.
    void RaiseRangeError(const char* name, int32_t page, int32_t index);
    // Continuable script error: true when the user goes on. False without a
    // dialog when not running or when this text was ignored at this code
    // position; false after halting when the user stops.
    bool ReportError(const std::string& text);

    // The text of the string page on top of the stack, which is popped and
    // released (it is a temporary).
    std::string PopString(const char* name);
    // Releases one reference; false after reporting.
    bool PageDec(int32_t page);

    // ---- call frames
    bool EnterLocalPage(int32_t page);
    bool LeaveLocalPage();
    bool EnterStructPage(int32_t page);
    bool RefreshLocalPage();
    bool RefreshStructPage();
    // Sets up a call whose argument words (words[0] the last argument's
    // last word, as PopWords gives them) were popped by the calling
    // instruction. False after reporting; nothing stays pushed then.
    bool CallFunction(const SFunction& function, const int32_t* words, int32_t count, int32_t callerLocalPage);
    bool CallMethodOn(const SFunction& function, int32_t thisPage, const int32_t* words, int32_t count,
                      int32_t callerLocalPage);
    // Pushes the call kind and the return offset and jumps to the function.
    void PushCall(int32_t kind, const SFunction& function);

    // ---- value stack
    // words[count - 1] is pushed first, words[0] ends on top.
    bool PushWords(const int32_t* words, int32_t count);
    // The former top goes to words[0]; false (nothing popped) when the stack
    // holds fewer words.
    bool PopWords(int32_t* words, int32_t count);
    // A value's words by its type's slot count (1 to 3, none for void),
    // words[0] deepest.
    bool PushValueWords(const CObjType& type, const int32_t* words);
    bool PopValueWords(const CObjType& type, int32_t* words);
    // Drops the page a value's words hold; false for a type it does not know.
    bool ReleaseValueWords(const CObjType& type, const int32_t* words);
    // The argument words of a call (as PopWords gives them) with every page
    // held by value replaced by a deep copy of it; on failure the copies made
    // so far are released.
    bool CopyArguments(std::vector<int32_t>& values, const int32_t* words, const SFunction& function);
    bool ReleaseArguments(const std::vector<int32_t>& values, const SFunction& function);

    // ---- state
    CAinFile& GetAinFile() { return m_ainFile; }
    CPageTable& GetPageTable() { return m_pageTable; }
    CMemoryStorage& GetMemoryStorage() { return m_memoryStorage; }
    CCompressedStore& GetSaveStore() { return m_saveStore; }
    CCompressedStore& GetDebugStore() { return m_debugStore; }
    memory::CFastIntVector& GetValueStack() { return m_intStack; }
    const CFixedIntStack& GetReturnStack() const { return m_returnStack; }
    const CFixedIntStack& GetLocalPageStack() const { return m_localPageStack; }
    const CFixedIntStack& GetCallKindStack() const { return m_callKindStack; }
    const CFixedIntStack& GetStructPageStack() const { return m_structPageStack; }
    const std::vector<const SFunction*>& GetRequiredFunctions() const { return m_requiredFunctions; }
    // ip - codeBase.
    int32_t GetCodeOffset() const { return static_cast<int32_t>(m_ip - m_codeBase); }
    bool IsRunning() const { return m_running; }
    // Cleared when the script exits: no further instruction runs, and the
    // paused loop pumps until the window closes.
    void SetRunning(bool running) { m_running = running; }
    // Set by a fatal error, a refused continuable error or assertion and the
    // end of main; only a new machine runs script code again.
    bool IsHalted() const { return m_halted; }
    int32_t GetRunState() const { return m_runState; }
    void SetRunState(int32_t state) { m_runState = state; }
    bool IsDebugMode() const;
    bool GetGoFlag() const { return m_goFlag; }
    void SetGoFlag(bool go) { m_goFlag = go; }
    bool GetStepFlag() const { return m_stepFlag; }
    void SetStepFlag(bool step) { m_stepFlag = step; }
    IVMTraceCallback* GetTraceCallback() const { return m_traceCallback; }
    void SetTraceCallback(IVMTraceCallback* callback) { m_traceCallback = callback; }
    // The debugger's control and page views whatever the debug mode, which
    // only decides whether QueryInterface gives them out.
    IVMDebug& GetDebugView() { return m_debugView; }
    IVMDebugPage& GetDebugPageView() { return m_debugPageView; }
    void SetIdleWait(IdleWaitFunction wait);

private:
    // What a nested run restores when it fails.
    struct SNestedState {
        int32_t returnDepth;
        int32_t localDepth;
        int32_t kindDepth;
        int32_t structDepth;
        uint32_t stackCount;
        const uint8_t* ip;
    };

    // ---- run loops and Init steps (vm.cpp)
    void RunState0();
    void DebugLoop();
    void IdleWait();
    void* LookUp(const GUID& id) const;
    bool LoadCode();
    bool RegisterRequiredFunctions();
    bool CreateGlobalPage();
    bool RunGlobalConstructor();
    // The first frame of main (-1) or of the global constructor (-2).
    bool CreateCall(int32_t function, int32_t returnOffset, const char* name, bool isMain);
    bool ReleaseGlobals();
    bool IsProfilingHotKeyDown() const;

    // ---- execution core (execution.cpp)
    // Reads the next opcode and executes it; a fetch outside the code is a
    // fatal error.
    void ExecuteNext();
    void Step();
    void Dispatch(int opcode);
    // Executes instructions while running: at the top level while the run
    // state is kRun, nested until the pump reports quitting.
    void RunInstructions(bool nested);
    // Whether RunFast may run: running in a state RunInstructions runs in,
    // with no debugger hold, single step or trace hook to serve.
    bool CanRunFast(bool nested) const;
    // RunInstructions while CanRunFast holds: the common instructions
    // inline, every other one (and every failure) through ExecuteNext.
    void RunFast(bool nested);
    // The debugger's hold before an instruction: false when the pump
    // reported quitting.
    bool HoldForDebugger();
    // Stops the script for good: running cleared, the halt flag set, run
    // state 0 becomes 1. Every fatal error and every refusal to go on ends
    // here.
    void Halt();
    void Unwind(const SNestedState& state);
    // Whether a nested run may start: a halted or stopped machine runs no
    // script code, not even a destructor.
    bool CanRunNested() const { return !m_halted && m_running && m_runState != kStop; }
    SNestedState SaveNested() const {
        return {m_returnStack.GetDepth(),    m_localPageStack.GetDepth(), m_callKindStack.GetDepth(),
                m_structPageStack.GetDepth(), m_intStack.GetCount(),       m_ip};
    }
    // Runs the frame a nested call entered and checks that it returned
    // normally; false after halting and unwinding to `saved` when it did not.
    bool RunNestedFrame(const SNestedState& saved, bool isMethod);
    // EnterLocalPage of a page already looked up.
    bool EnterLocalPage(int32_t number, CFuncPage* page);
    void EndOfMain();
    void WriteErrorDump();
    std::vector<std::string> FormatCallStack() const;
    platform::WindowHandle GetOwnerWindow() const;

public:
    bool IsCodeOffset(int32_t offset) const { return offset >= 0 && offset < m_codeEnd - m_codeBase; }
    // Sets ip to the code offset; a target outside the code is a fatal error
    // under the instruction's name and leaves ip as it is.
    bool JumpTo(int32_t offset, const char* name);

private:
    // ---- helpers of the instruction handlers
    // The next operand word (little-endian, like the host); ExecuteInstruction
    // has checked that the instruction's operands lie within the code.
    int32_t ReadOperand() {
        int32_t value;
        std::memcpy(&value, m_ip, sizeof(value));
        m_ip += sizeof(value);
        return value;
    }
    void Push(int32_t word) { (void)m_intStack.PushBack(word); }
    void PushFloat(float value);
    // Takes n words off the stack and returns where they were (valid until
    // the next push), deepest first. With fewer words on the stack the
    // failure is raised under the name, the stack is left as it was and null
    // is returned.
    const int32_t* Pop(uint32_t n, const char* name);
    // One word; 0 (and false) when the stack is empty.
    bool PopInt(int32_t& value, const char* name);
    bool PopFloat(float& value, const char* name);

private:
    // ---- instruction handlers, by family (one per defined opcode)

    // Stack, variables, references, pages (instr_stack.cpp)
    void OpPush();
    void OpPop();
    void OpPushGlobalPage();
    void OpPushLocalPage();
    void OpPushStructPage();
    void OpDuplicate();
    void OpStackRotate();
    void OpPushParentPage();
    void OpRef();
    void OpAssign();
    void OpVariableInc();
    void OpVariableDec();
    void OpVariableSwap();
    void OpOptionalAssign();
    void OpRefEqual();
    void OpRefNotEqual();
    void OpPageInc();
    void OpPageDec();
    void OpPageCopy();
    // Return and the end of main (execution.cpp)
    void OpReturn();

    // Integer and float arithmetic
    void OpIntNegate();
    void OpIntLogicalNot();
    void OpIntBitNot();
    void OpIntPlus();
    void OpIntMinus();
    void OpIntMultiplies();
    void OpIntDivides();
    void OpIntModulus();
    void OpIntBitAnd();
    void OpIntBitOr();
    void OpIntBitXor();
    void OpIntLeftShift();
    void OpIntRightShift();
    void OpIntLess();
    void OpIntGreater();
    void OpIntLessEqual();
    void OpIntGreaterEqual();
    void OpIntNotEqual();
    void OpIntEqual();
    void OpIntPlusAssign();
    void OpIntMinusAssign();
    void OpIntMultipliesAssign();
    void OpIntDividesAssign();
    void OpIntModulusAssign();
    void OpIntBitAndAssign();
    void OpIntBitOrAssign();
    void OpIntBitXorAssign();
    void OpIntLeftShiftAssign();
    void OpIntRightShiftAssign();
    void OpF_PLUSA();
    void OpF_MINUSA();
    void OpF_MULA();
    void OpF_DIVA();
    void OpFloatToInt();
    void OpIntToFloat();
    void OpF_NEGATE();
    void OpF_PLUS();
    void OpF_MINUS();
    void OpF_MUL();
    void OpF_DIV();
    void OpF_LESS();
    void OpF_GREATER();
    void OpF_LESSEQUAL();
    void OpF_GREATEREQUAL();
    void OpF_NOTEQUAL();
    void OpF_EQUAL();
    void OpIntToBool();

    // Strings
    void OpNewString();
    void OpStringPlus();
    void OpStringAssign();
    void OpStringNotEqual();
    void OpStringEqual();
    void OpCharRef();
    void OpCharAssign();
    void OpStringLess();
    void OpStringGreater();
    void OpStringLessEqual();
    void OpStringGreaterEqual();
    void OpStringModulus();
    void OpStringPlusAssign();
    void OpToString();

    // Structs, arrays, delegates
    void OpStructAssign();
    void OpNewStruct();
    void OpCallDelegate();
    void OpDelegateAssign();
    void OpDelegatePlusAssign();
    void OpNewDelegateFromMethod();
    void OpDelegateMinusAssign();
    void OpPrepareCallDelegate();
    void OpNewDelegate();
    void OpStringToMethod();
    void OpArrayAssign();
    void OpAs();
    void OpDelegatePlus();
    void CombineDelegates(const char* name, bool add);
    void AssignMergedDelegates(const char* name, bool add);
    bool MergeDelegates(const char* name, int32_t source, int32_t target, bool add);
    void OpDelegateMinus();
    void OpArrayAlloc();
    void OpArrayNumof();

    // Control flow, switches, assertions, markers
    void OpJump();
    void OpIfZero();
    void OpIfNotZero();
    void OpSwitch();
    void OpStringSwitch();
    void OpFunctionEntry();
    void OpEndOfFile();
    void OpAssert();
    void OpFunctionEnd();

    // Calls
    void OpCallFunc();
    void OpCallMethod();
    void OpMessage();
    void OpCallHll();

    // Helpers of the variable instructions
    // The variables page (global, local, array or struct) of the number;
    // null after reporting "页の获取に失敗しました" under the name.
    CVarListPage* GetVariablePageFor(int32_t page, const char* name);
    // A deep copy of a page; -1 without a message for a negative number,
    // -1 after reporting under the name when the copy fails.
    int32_t CopyPage(int32_t page, const char* name);

    // ---- members, in construction order
    CErrorMsgBox m_errorMsgBox;
    IMainSystem* m_mainSystem = nullptr;
    IWinMsg* m_winMsg = nullptr;
    IShutdown* m_shutdown = nullptr;
    IDodudPath* m_path = nullptr;
    IVant0Ini* m_ini = nullptr;
    IDebugMode* m_debugMode = nullptr;
    CCompressedStore m_saveStore;
    CCompressedStore m_debugStore;
    CAinFile m_ainFile;
    CPageTable m_pageTable;
    IVMTraceCallback* m_traceCallback = nullptr;
    CVMSetTraceCallBack m_traceView;
    CVMGameMsg m_gameMsgView;
    CVMDebugPage m_debugPageView;
    CVMDebug m_debugView;
    CVMDebugAinFile m_debugAinFileView;
    CMemoryStorage m_memoryStorage;
    const uint8_t* m_ip = nullptr;
    const uint8_t* m_codeBase = nullptr;
    const uint8_t* m_codeEnd = nullptr;
    // The fast loop's forms of the code's instructions.
    CFastForms m_fastForms;
    std::vector<const SFunction*> m_requiredFunctions;
    bool m_running = false;
    bool m_halted = false;
    int32_t m_runState = kRun;
    bool m_goFlag = true;
    bool m_stepFlag = false;
    memory::CFastIntVector m_intStack;
    CFixedIntStack m_returnStack;
    CFixedIntStack m_localPageStack;
    CFixedIntStack m_callKindStack;
    CFixedIntStack m_structPageStack;
    CFuncPage* m_localPage = nullptr;
    CStructPage* m_structPage = nullptr;
    // The calls the fast loop has made since it last ran an instruction on
    // the checked path, innermost last: what their returns restore without
    // looking anything up again (dispatch_loop.inl). Never more than the
    // local page stack holds.
    struct SFastFrame {
        const uint8_t* returnIp;
        CFuncPage* callerPage;
        int32_t callerNumber;
    };
    SFastFrame m_fastFrames[CFixedIntStack::kCapacity];
    int32_t m_fastFrameCount = 0;
    // Continuable errors the user chose to ignore: code offset to texts.
    std::unordered_map<int32_t, std::unordered_set<std::string>> m_ignoredErrors;
    CProfiler m_profiler;
    IdleWaitFunction m_idleWait;
    // The native-library calls in progress, innermost last, over frames
    // made once and kept (instr_call.h).
    std::vector<std::unique_ptr<SHLLCallFrame>> m_hllFrames;
    size_t m_hllDepth = 0;
};

}  // namespace vant3vm
