/*
 * Brings the script machine up, runs it, and moves values between its stack and the page table.
 * Init finds the host's interfaces, loads the code file, starts the modules, builds the global
 * page, runs the global constructor and lastly enters main; Run then continues from the
 * instruction pointer main's call left behind. The run state chooses between the plain loop and
 * the debug loop, and both loops end by changing it. The word helpers below keep two opposite
 * orders, one for argument lists and one for the words of a single value, and the copy and release
 * helpers decide from a variable's type whether a word owns a page.
 */
#include "vm/vm.h"

#include <algorithm>

#include "foundation/clock.h"
#include "foundation/debug_info.h"
#include "foundation/filesystem.h"
#include "foundation/format.h"
#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "foundation/savedata.h"
#include "foundation/strings.h"
#include "foundation/usernotice.h"
#include "vm/heap/function_page.h"
#include "vm/heap/global_page.h"
#include "vm/heap/page.h"
#include "vm/hll_values.h"
#include "vm/instr_call.h"
#include "vm/obj_type.h"
#include "vm/opcodes.h"
#include "vm/resume.h"

namespace vant3vm {

namespace {

using messages::Id;
using messages::Text;

const char* const kGlobalConstructorSignature = "0()";
const char* const kSuspendFile = "SystemSuspend.asd";
const char* const kBreakFile = "Break.Inf";

// The wait used until SetIdleWait installs another. Zero and negative times return at once, which
// also keeps a negative number from becoming a huge unsigned one in the cast.
void SleepFor(int milliseconds) {
    if (milliseconds > 0) thread::Sleep(static_cast<uint32_t>(milliseconds));
}

// Codes whose words hold no page of their own: void, numbers, and the
// references, which share their page with the variable they name.
bool HoldsNoOwnPage(int32_t code) {
    // ReleaseValueWords takes true as "nothing to release, and that is success". A reference has
    // to be listed here: releasing its page would take it from the variable it names.
    return code == kTypeVoid || IsScalarType(code) || IsReferenceType(code);
}

// Whether the parameter variable holds its page by value: a page value, or
// an optional of one whose empty flag (the word after it) is 0.
bool ParameterHoldsPage(const CObjType& type, int32_t emptyFlag) {
    // The flag counts for optionals only. An optional string with words (7, 0) holds page 7; with
    // (7, 1) it is empty and the 7 must not be cloned or released.
    if (IsPageValueType(type.code)) return true;
    return type.code == kTypeOptional && IsPageValueType(type.FrontSubType().code) && emptyFlag == 0;
}

}  // namespace

// Null is shown as an empty text, so that ReportError is never handed a null pointer.
void CErrorMsgBox::Show(const char* text) { m_vm.ReportError(text ? text : ""); }

// ---- construction and teardown

CStrellVM::CStrellVM()
    : m_errorMsgBox(*this),
      m_saveStore(CreateSaveData()),
      m_debugStore(common::CInterfacePtr<ISaveData>(new CSerializer())),
      m_pageTable(this),
      m_traceView(*this),
      m_gameMsgView(m_ainFile),
      m_debugPageView(*this),
      m_debugView(*this),
      m_debugAinFileView(m_ainFile),
      m_memoryStorage(m_saveStore),
      m_idleWait(SleepFor) {
    // The stack has to start with a count of 0, so it is cut back right after the first growth. A
    // failed growth is not an error here; PushWords reports its own failures later.
    if (m_intStack.Resize(kInitialStackWords)) (void)m_intStack.Resize(0);
    m_saveStore.SetKeepAside(&MoveSaveFileAside);
    SetHLLPageTable(&m_pageTable);
    // The bottom entry stands for "no call". GetCallStackFunctionName counts on it and treats a
    // depth of n as n - 1 calls.
    m_localPageStack.Push(-1);
    // Once per process, so that a replacement installed later is kept.
    static const bool resumeCallsInstalled = (InstallResumeCalls(), true);
    (void)resumeCallsInstalled;
}

CStrellVM::~CStrellVM() {
    // The table is withdrawn only while it is still this machine's. When SetRunningVM replaces a
    // machine, the new one was built first and has already installed its own table, which the old
    // one's destructor must leave alone.
    if (GetHLLPageTable() == &m_pageTable) SetHLLPageTable(nullptr);
}

// Null brings back the default, so IdleWait can call the pointer without a test.
void CStrellVM::SetIdleWait(IdleWaitFunction wait) { m_idleWait = wait ? wait : SleepFor; }

// ---- Init

void* CStrellVM::LookUp(const GUID& id) const { return m_mainSystem ? m_mainSystem->QueryInterface(id) : nullptr; }

// LookUp goes through m_mainSystem, so that is stored before anything else. The interfaces are
// fetched before LoadCode because its debug check asks m_debugMode.
bool CStrellVM::Init(IMainSystem* system, IInitMainSystem* initModules) {
    m_mainSystem = system;
    if (!initModules) return RaiseError(Text(Id::VMInterfaceMissing));

    m_winMsg = static_cast<IWinMsg*>(LookUp(kIID_IWinMsg));
    if (!m_winMsg) return RaiseError(Text(Id::VMInterfaceMissing));
    m_shutdown = static_cast<IShutdown*>(LookUp(kIID_IShutdown));
    if (!m_shutdown) return RaiseError(Text(Id::VMInterfaceMissing));
    m_path = static_cast<IDodudPath*>(LookUp(kIID_IDodudPath));
    if (!m_path) return RaiseError(Text(Id::VMInterfaceMissing));
    m_ini = static_cast<IVant0Ini*>(LookUp(kIID_IVant0Ini));
    if (!m_ini) return RaiseError(Text(Id::VMInterfaceMissing));
    m_debugMode = static_cast<IDebugMode*>(LookUp(kIID_IDebugMode));
    if (!m_debugMode) return RaiseError(Text(Id::VMInterfaceMissing));

    if (!m_saveStore.Init() || !m_debugStore.Init()) return usernotice::Error(Text(Id::VMCompressionInitFailed));

    if (!LoadCode()) return usernotice::Error(Text(Id::VMInitFailed));

    // Modules start between two stages: the code file is loaded and current, but the global page
    // is not made yet, so script globals cannot be reached from there. A failure is passed on
    // without a further notice.
    if (!initModules->InitModules()) return false;

    (void)m_saveStore.GetStore()->Delete(kSuspendFile);

    // The order matters. The constructor may touch globals, so their page comes first; main is
    // entered last because CreateCall overwrites m_ip, and Run must find it at main's first
    // instruction. The && stops at the first step that fails.
    if (!CreateGlobalPage() || !RunGlobalConstructor() ||
        !CreateCall(m_ainFile.mainFunction, -1, "CreateMainFunc", true)) {
        return false;
    }

    // With the break file present the go flag is cleared in any mode, but only debug mode begins
    // in the debug loop. A run state other than kRun, such as a stop during start-up, is kept.
    if (filesystem::FileExists(kBreakFile)) {
        m_goFlag = false;
        if (IsDebugMode() && m_runState == kRun) m_runState = kDebugLoop;
    }
    return true;
}

// The instruction pointer and m_running are set at the very end, so a failed load leaves them as
// they were. The code file has become the current one by then if its parsing succeeded.
bool CStrellVM::LoadCode() {
    auto* ini2 = static_cast<IVant0Ini2*>(LookUp(kIID_IVant0Ini2));
    if (!ini2) return false;
    const char* codeName = ini2->GetCodeName();
    const std::string name = codeName ? codeName : "";
    if (!m_ainFile.Load(name)) return usernotice::Error(common::Format(Text(Id::VMAinParseFailed), name));
    // The machine's code file is the one type names and saves refer to.
    CAinFile::SetCurrent(&m_ainFile);
    if (!RegisterRequiredFunctions()) return false;

    auto* debugFile = static_cast<IDebugFile*>(LookUp(kIID_IDebugFile));
    if (!debugFile) return false;
    // Debug information written for another build of the script would point
    // the debugger at the wrong code; the player is told which file it is.
    if (IsDebugMode() && static_cast<int64_t>(m_ainFile.functions.size()) != debugFile->GetFunctionCount())
        return usernotice::Error(common::Format(Text(Id::DebugInfoOfAnotherCodeFile),
                                                common::RemoveExtension(name) + kDebugInfoExtension, name));

    auto* gameVersion = static_cast<IGameVersion*>(LookUp(kIID_IGameVersion));
    if (!gameVersion) return false;
    gameVersion->SetVersion(m_ainFile.gameVersion);

    // Scripts may start the profiler in any mode.
    m_profiler.Build(m_ainFile);

    // A file without code gives null for both ends. Their distance is then 0, which the fetch
    // check in RunUntil treats like any other position with fewer than two bytes left.
    m_codeBase = m_ainFile.code.GetSize() > 0 ? m_ainFile.code.GetData() : nullptr;
    m_codeEnd = m_codeBase ? m_codeBase + m_ainFile.code.GetSize() : nullptr;
    m_fastForms.Build(m_codeBase, m_codeEnd);
    m_ip = m_codeBase;
    m_running = true;
    return true;
}

bool CStrellVM::RegisterRequiredFunctions() {
    // The list is rebuilt in the order below, as each successful check appends one entry:
    // "message" is entry 0, the speed rate 1, the text colour 2. The first failure ends it and
    // leaves the list short.
    m_requiredFunctions.clear();
    return AddRequiredFunction("message", kTypeVoid, {kTypeInt, kTypeInt, kTypeString}) &&
           AddRequiredFunction("message::detail::GetMessageSpeedRate", kTypeFloat, {}) &&
           AddRequiredFunction("message::detail::GetReadMessageTextColor", kTypeVoid,
                               {kTypeRefInt, kTypeRefInt, kTypeRefInt});
}

// The page needs its variable list before use: ReleaseGlobals reads the list back from the page to
// know what each slot holds. The entry pushed here lies below those CreateCall pushes for the
// constructor and main.
bool CStrellVM::CreateGlobalPage() {
    const int32_t number = m_pageTable.CreateGlobalPage();
    CGlobalPage* page = m_pageTable.GetGlobalPage(number);
    if (!page) return false;
    page->SetVariableList(&m_ainFile.globals);
    if (!InitPageVariables(page->GetBuffer(), m_ainFile.globals, m_pageTable)) return false;
    return m_callKindStack.Push(4);
}

bool CStrellVM::RunGlobalConstructor() {
    int32_t function = -1;
    // A code file without this function is not an error; main then simply starts with the globals
    // as InitPageVariables left them.
    if (!m_ainFile.FindFunctionIndex(kGlobalConstructorSignature, function)) return true;
    if (!CreateCall(function, -2, "CreateGlobalConstructor", false)) return false;
    RunInstructions(true);
    // Its Return cleared the flag; an error inside it keeps the machine
    // halted, with the error shown.
    if (!m_halted) m_running = true;
    return true;
}

// Enters a function from outside the script, for the constructor and for main. All checks come
// before the page is made, so a refused call leaves the stacks and the page table as they were.
// The return offset tells the two callers' entries apart: -2 for the constructor, -1 for main.
bool CStrellVM::CreateCall(int32_t number, int32_t returnOffset, const char* name, bool isMain) {
    const SFunction* function = m_ainFile.GetFunction(number);
    if (!function) return RaiseInstructionError(name, common::Format(Text(Id::VMFunctionMissing), number));
    // Nothing was pushed for main to take: a main that expects arguments
    // cannot be started.
    if (isMain && function->parameterCount > 0)
        return RaiseInstructionError(name, common::Format(Text(Id::VMMainHasParameters), function->parameterCount));
    if (!IsCodeOffset(function->address)) return JumpTo(function->address, name);
    const int32_t page = m_pageTable.CreateFuncPage(function);
    if (page < 0) return RaiseInstructionError(name, Text(Id::VMFuncPageCreateFailed));
    // The new page has not become the current local page when this fails, so it is given back
    // here.
    if (!EnterLocalPage(page)) {
        m_pageTable.Release(page);
        return false;
    }
    // The call kind and the return offset are pushed as a pair, and only once the local page is
    // entered, so the stacks stay in step. The jump comes last.
    m_callKindStack.Push(0);
    m_returnStack.Push(returnOffset);
    m_ip = m_codeBase + function->address;
    return true;
}

// ---- run loops

bool CStrellVM::Run() {
    // The state is looked at afresh whenever a loop returns, so a machine can go from the plain
    // loop to the debug loop within one Run. Any state other than these two ends it.
    for (;;) {
        if (m_runState == kRun) {
            RunState0();
        } else if (m_runState == kDebugLoop) {
            DebugLoop();
        } else {
            break;
        }
    }
    m_running = false;
    m_runState = kStop;
    return true;
}

// If the state stayed at kRun after RunInstructions came back, Run would call this again at once,
// without end.
void CStrellVM::RunState0() {
    RunInstructions(false);
    // A halted machine executes nothing; it waits in the debug loop.
    if (m_runState == kRun) m_runState = kDebugLoop;
}

// The window is pumped once in kPumpInterval passes, since doing so for each instruction would
// slow the script. A stopped machine still counts passes, so it sleeps once per interval. A
// missing window or a refused pump stops the machine.
void CStrellVM::DebugLoop() {
    uint32_t pass = 0;
    while (m_runState == kDebugLoop) {
        if (++pass % kPumpInterval == 0) {
            if (!m_winMsg || !m_winMsg->Pump(true)) {
                m_runState = kStop;
                return;
            }
            // Nothing to execute: wait for the window instead of spinning.
            if (!m_running) IdleWait();
        }
        if (m_running) ExecuteNext();
    }
}

void CStrellVM::IdleWait() { m_idleWait(kIdleWaitMilliseconds); }

// Runs instructions until the next one is a library call with library 0 and function 2. That call
// is not executed but is stepped over: m_ip ends behind its 10 bytes, 2 of opcode and 8 of
// operands. The result is true whatever ended the loop, so a caller must look at the run state to
// learn more.
bool CStrellVM::RunUntil() {
    constexpr int kCallHll = static_cast<int>(EOpcode::CallHll);
    while (m_runState == kRun) {
        if (m_codeEnd - m_ip < 2) {
            ExecuteNext();  // reports the fetch outside the code
            break;
        }
        // Opcodes are stored low byte first: the bytes 34 12 (hexadecimal) give 0x1234.
        const int opcode = m_ip[0] | m_ip[1] << 8;
        m_ip += 2;
        // The operands are read ahead only if both lie within the code; a call cut short goes to
        // ExecuteInstruction unread.
        if (opcode == kCallHll && m_codeEnd - m_ip >= 8) {
            const int32_t library = ReadOperand();
            const int32_t function = ReadOperand();
            if (library == 0 && function == 2) break;
            // Any other library call gets its operands back, because ExecuteInstruction reads them
            // itself.
            m_ip -= 8;
        }
        ExecuteInstruction(opcode);
    }
    return true;
}

// A refused pump ends the machine through the run state, which the loops test. Profiling is looked
// at only in debug mode.
void CStrellVM::Yield(bool returnOnInput) {
    if (!m_winMsg || !m_winMsg->Pump(returnOnInput)) {
        m_runState = kStop;
        return;
    }
    if (!IsDebugMode()) return;
    const bool hotKey = IsProfilingHotKeyDown();
    if (!m_profiler.IsProfiling()) {
        if (hotKey) StartProfiling(true);
        return;
    }
    // A profile begun by the script passes false to StartProfiling, so it is not ended here and
    // runs until the script stops it.
    if (m_profiler.IsProfilingByHotKey() && !hotKey) StopProfiling();
}

bool CStrellVM::IsProfilingHotKeyDown() const {
    auto* active = static_cast<IWindowActiveState*>(LookUp(kIID_IWindowActive));
    if (!active || !active->IsActive()) return false;
    // The keys are read through the input engine; without one no key is
    // ever down.
    return false;
}

bool CStrellVM::StartProfiling(bool byHotKey) { return m_profiler.Start(byHotKey); }

bool CStrellVM::StopProfiling() { return m_profiler.Stop(); }

// False until Init has found the debug mode interface.
bool CStrellVM::IsDebugMode() const { return m_debugMode && m_debugMode->IsDebugMode(); }

// ---- required functions and parameter look-ups

bool CStrellVM::AddRequiredFunction(const std::string& name, int32_t returnCode, const std::vector<int32_t>& codes) {
    int32_t number = -1;
    if (!m_ainFile.FindFunctionIndex(m_ainFile.FormatSignatureFromCodes(name, codes), number))
        return RaiseError(common::Format(Text(Id::VMRequiredInfoFailed), name));
    const SFunction* function = m_ainFile.GetFunction(number);
    if (!function) return RaiseError(common::Format(Text(Id::VMRequiredInfoFailedNumber), name, number));
    if (function->returnType.code != returnCode) {
        return RaiseError(
            common::Format(Text(Id::VMRequiredReturnMismatch), name, returnCode, function->returnType.code));
    }

    // The file lists variables by word, not by parameter, so the wanted codes are widened to
    // match: a slot reference is followed by a void word. An int and one slot reference thus
    // become three words, and parameterCount must be 3.
    std::vector<int32_t> words;
    for (int32_t code : codes) {
        if (code == kTypeOptional) return RaiseError(common::Format(Text(Id::VMRequiredOptionalRefused), name));
        words.push_back(code);
        if (IsSlotReferenceType(code)) words.push_back(kTypeVoid);
    }
    const int32_t required = static_cast<int32_t>(words.size());
    if (required != function->parameterCount) {
        return RaiseError(
            common::Format(Text(Id::VMRequiredArgCountMismatch), name, required, function->parameterCount));
    }
    for (int32_t i = 0; i < required; ++i) {
        const size_t index = static_cast<size_t>(i);
        // A variable table shorter than parameterCount reads as -1 and is reported as a mismatch
        // instead of being read past its end.
        const int32_t actual = index < function->variables.size() ? function->variables[index].type.code : -1;
        if (words[index] != actual) {
            return RaiseError(
                common::Format(Text(Id::VMRequiredArgTypeMismatch), name, i + 1, words[index], actual));
        }
    }
    // The pointer refers to the code file's own function record, so that table must stay in place
    // while the list is in use.
    m_requiredFunctions.push_back(function);
    return true;
}

// The list is cleared first, so an unknown name leaves it empty. With five parameters and last = 2
// the loop starts at 5 - 2 = 3 and gives the final two; the default SIZE_MAX is cut to 5 and gives
// them all. A generic reference is reported by the code of the reference it stands for.
bool CStrellVM::GetParameterTypes(const std::string& name, std::vector<int32_t>& codes, size_t last) const {
    codes.clear();
    const SFunction* function = m_ainFile.FindFunction(name);
    const std::vector<int32_t>* words = function ? m_ainFile.ParameterWords(*function) : nullptr;
    if (!words) return false;
    for (size_t i = words->size() - std::min(last, words->size()); i < words->size(); ++i) {
        const CObjType& type = function->variables[static_cast<size_t>((*words)[i])].type;
        codes.push_back(type.code == kTypeGenericRef ? type.GetRefTypeCode() : type.code);
    }
    return true;
}

// ParameterWords turns a parameter number into a variable number, which differ once a parameter
// takes two words: after a slot reference at variable 0, parameter 1 is variable 2. Null for an
// unknown name or an n out of range; the record belongs to the code file.
const SVariable* CStrellVM::GetArgumentVariable(const std::string& name, int32_t n) const {
    const SFunction* function = m_ainFile.FindFunction(name);
    const std::vector<int32_t>* words = function ? m_ainFile.ParameterWords(*function) : nullptr;
    if (!words || n < 0 || static_cast<size_t>(n) >= words->size()) return nullptr;
    return &function->variables[static_cast<size_t>((*words)[static_cast<size_t>(n)])];
}

std::string CStrellVM::GetSaveFolderPath() const {
    if (!m_path || !m_ini) return {};
    const char* root = m_path->GetUserDataFolder();
    const char* folder = m_ini->GetSaveFolder();
    // The two parts are joined as they are, with no separator put between them.
    return std::string(root ? root : "") + (folder ? folder : "");
}

std::string CStrellVM::GetGameName() const {
    const char* name = m_ini ? m_ini->GetGameName() : nullptr;
    return name ? name : "";
}

std::string CStrellVM::GetCallStackFunctionName(int32_t level) const {
    // Level 0 is the top entry; the bottom -1 is no call.
    const int32_t depth = m_localPageStack.GetDepth();
    // With the entries -1, A, B the depth is 3: level 0 reads entry 2 (B), level 1 entry 1 (A),
    // and level 2 is refused because it would reach the -1.
    if (level < 0 || level >= depth - 1) return {};
    const CFuncPage* page = m_pageTable.GetFuncPage(m_localPageStack.At(depth - 1 - level));
    const SFunction* function = page ? page->GetFunction() : nullptr;
    return function ? function->name : std::string();
}

// ---- value stack

bool CStrellVM::PushWords(const int32_t* words, int32_t count) {
    // The first word ends up on top: {a, b, c} is stored as c, b, a from the bottom. PopWords
    // gives back the same array. The data pointer is fetched after Resize, which may move the
    // storage.
    if (count < 0 || (count > 0 && !words)) return false;
    const uint32_t base = m_intStack.GetCount();
    if (!m_intStack.Resize(base + static_cast<uint32_t>(count))) return false;
    int32_t* data = m_intStack.GetData();
    for (int32_t i = 0; i < count; ++i) data[base + static_cast<uint32_t>(i)] = words[count - 1 - i];
    return true;
}

bool CStrellVM::PopWords(int32_t* words, int32_t count) {
    // The count is checked before anything is read, so asking for more words than there are leaves
    // both the stack and the array untouched.
    const uint32_t have = m_intStack.GetCount();
    if (count < 0 || static_cast<uint32_t>(count) > have || (count > 0 && !words)) return false;
    const int32_t* data = m_intStack.GetData();
    for (int32_t i = 0; i < count; ++i) words[i] = data[have - 1 - static_cast<uint32_t>(i)];
    return m_intStack.Resize(have - static_cast<uint32_t>(count));
}

// Unlike PushWords, this keeps the first word deepest, so a value's second word (an optional's
// empty flag, for example) lies above its first. PopValueWords reads in the same order; mixing the
// two pairs would swap the words.
bool CStrellVM::PushValueWords(const CObjType& type, const int32_t* words) {
    if (type.code == kTypeVoid) return true;
    const int32_t count = type.GetSlotCount();
    if (count < 1 || count > 3 || !words) return false;
    for (int32_t i = 0; i < count; ++i) Push(words[i]);
    return true;
}

bool CStrellVM::PopValueWords(const CObjType& type, int32_t* words) {
    if (type.code == kTypeVoid) return true;
    const int32_t count = type.GetSlotCount();
    const uint32_t have = m_intStack.GetCount();
    if (count < 1 || count > 3 || !words || static_cast<uint32_t>(count) > have) return false;
    const int32_t* data = m_intStack.GetData();
    // With 7 words on the stack and a count of 2, this reads positions 5 and 6 into words 0 and 1.
    for (int32_t i = 0; i < count; ++i) words[i] = data[have - static_cast<uint32_t>(count - i)];
    return m_intStack.Resize(have - static_cast<uint32_t>(count));
}

// -1 means no page and counts as success, as does an empty optional, whose first word is not
// looked at. A type that is neither a page value nor known to hold no page gives false, so that it
// does not pass as released.
bool CStrellVM::ReleaseValueWords(const CObjType& type, const int32_t* words) {
    if (!words) return false;
    const int32_t code = type.code;
    if (IsPageValueType(code)) return words[0] == -1 || m_pageTable.Release(words[0]);
    if (code == kTypeOptional) {
        const int32_t inner = type.FrontSubType().code;
        if (IsPageValueType(inner)) return words[1] != 0 || words[0] == -1 || m_pageTable.Release(words[0]);
        return HoldsNoOwnPage(inner);
    }
    return HoldsNoOwnPage(code);
}

// Gives each page argument a page of its own, so that the copy can be released without touching
// the caller's. The words come top of stack first, as PopWords delivers them: with three words,
// word 2 is variable 0 and word 0 is variable 2.
bool CStrellVM::CopyArguments(std::vector<int32_t>& values, const int32_t* words, const SFunction& function) {
    const int32_t count = std::max(function.parameterCount, 0);
    values.assign(words, words + count);
    if (static_cast<size_t>(count) > function.variables.size()) return false;
    // Word k belongs to variable count - 1 - k; an optional's empty flag is
    // the word of the variable after it, k - 1.
    for (int32_t k = count - 1; k >= 0; --k) {
        const CObjType& type = function.variables[static_cast<size_t>(count - 1 - k)].type;
        // Word 0 has no word after it, so an optional there counts as empty.
        const int32_t emptyFlag = k > 0 ? words[k - 1] : 1;
        if (!ParameterHoldsPage(type, emptyFlag) || words[k] < 0) continue;
        const int32_t copy = m_pageTable.ClonePage(words[k]);
        if (copy < 0) {
            // Undo the copies of the words after this one.
            for (int32_t j = count - 1; j > k; --j) {
                const CObjType& done = function.variables[static_cast<size_t>(count - 1 - j)].type;
                if (ParameterHoldsPage(done, j > 0 ? words[j - 1] : 1) && values[j] >= 0)
                    m_pageTable.Release(values[j]);
            }
            // After a failure the list holds the caller's original page numbers again. It must not
            // be given to ReleaseArguments then, since that would release pages which were never
            // copied.
            values.assign(words, words + count);
            return false;
        }
        values[k] = copy;
    }
    return true;
}

bool CStrellVM::ReleaseArguments(const std::vector<int32_t>& values, const SFunction& function) {
    const int32_t count = std::min(std::max(function.parameterCount, 0), static_cast<int32_t>(values.size()));
    if (static_cast<size_t>(count) > function.variables.size()) return false;
    // One failed release does not end the loop: Release stands before the && and so runs for the
    // remaining pages too, and the failure is kept in the result.
    bool ok = true;
    for (int32_t k = count - 1; k >= 0; --k) {
        const CObjType& type = function.variables[static_cast<size_t>(count - 1 - k)].type;
        if (ParameterHoldsPage(type, k > 0 ? values[k - 1] : 1) && values[k] >= 0)
            ok = m_pageTable.Release(values[k]) && ok;
    }
    return ok;
}

// ---- QueryInterface

void* CStrellVM::QueryInterface(const GUID& id) {
    if (IsEqualGUID(id, kIID_IVMGlobal)) {
        // The page is looked up at each query, as it exists only from CreateGlobalPage until
        // ReleaseGlobals; outside that time the answer is null. Callers cast the void pointer
        // straight to the interface, so it must be converted to that interface type before it is
        // returned.
        CGlobalPage* page = m_pageTable.GetGlobalPage(m_pageTable.GetGlobalPageNumber());
        return page ? static_cast<IVMGlobal*>(page) : nullptr;
    }
    if (IsEqualGUID(id, kIID_IErrorMsgBox)) return static_cast<IErrorMsgBox*>(&m_errorMsgBox);
    if (IsEqualGUID(id, kIID_IVMSetTraceCallback)) return static_cast<IVMSetTraceCallback*>(&m_traceView);
    if (IsEqualGUID(id, kIID_IVMGameMsg)) return static_cast<IVMGameMsg*>(&m_gameMsgView);
    // The debugger's other views stay hidden outside debug mode.
    if (!IsDebugMode()) return nullptr;
    // The three ids share one view, so each is answered with the same pointer.
    if (IsEqualGUID(id, kIID_IVMDebugPage) || IsEqualGUID(id, kIID_IVMDebugPage2) ||
        IsEqualGUID(id, kIID_IVMDebugPage3)) {
        return static_cast<IVMDebugPage*>(&m_debugPageView);
    }
    if (IsEqualGUID(id, kIID_IVMDebug)) return static_cast<IVMDebug*>(&m_debugView);
    if (IsEqualGUID(id, kIID_IVMDebugAinFile)) return static_cast<IVMDebugAinFile*>(&m_debugAinFileView);
    return nullptr;
}

// ---- releasing the globals at the end of main

bool CStrellVM::ReleaseGlobals() {
    // A second call finds -1 and succeeds without doing anything. The number is cleared only after
    // the variables are released, so a failure leaves the page registered; once cleared,
    // QueryInterface no longer hands out the globals.
    const int32_t number = m_pageTable.GetGlobalPageNumber();
    if (number == -1) return true;
    CGlobalPage* page = m_pageTable.GetGlobalPage(number);
    if (!page || !page->GetVariableList()) return false;
    if (!ReleasePageVariables(page->GetBuffer(), *page->GetVariableList(), m_pageTable)) return false;
    m_pageTable.SetGlobalPageNumber(-1);
    return true;
}

}  // namespace vant3vm
