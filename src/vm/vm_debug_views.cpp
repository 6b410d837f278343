/*
 * Lets debugger plug-ins control a live script machine and look into its pages, its stacks and the
 * code file it runs. Run control works on three pieces of machine state: the go flag, the step
 * flag and the run state. The page calls go to the machine's page table and integer stacks afresh,
 * with nothing cached here, so an answer describes the machine at that moment. The code file calls
 * index the file's lists with a bounds check. A lookup by number that finds nothing yields -1 or
 * null, or 0 for a struct's member count.
 */
#include "vm/vm_debug_views.h"

#include "vm/ain_file.h"
#include "vm/heap/array_page.h"
#include "vm/heap/function_page.h"
#include "vm/heap/page_table.h"
#include "vm/heap/struct_page.h"
#include "vm/vm.h"

namespace vant3vm {

namespace {

// A running machine in debug mode stops in its debug loop; outside debug
// mode the run state is left alone, so only the go flag can hold it.
void EnterDebugLoopInDebugMode(CStrellVM& vm) {
    // Just kRun is replaced, so a machine in another run state keeps that state.
    if (vm.IsDebugMode() && vm.GetRunState() == CStrellVM::kRun) vm.SetRunState(CStrellVM::kDebugLoop);
}

// Entry n counted from the top; -1 outside the used entries.
int32_t FromTop(const CFixedIntStack& stack, int32_t n) {
    // An empty stack needs no test of its own: with depth 0 even n = 0 is refused.
    if (n < 0 || n >= stack.GetDepth()) return -1;
    // At counts from the bottom. With depth 5, n = 0 reads entry 4 and n = 4 reads entry 0.
    return stack.At(stack.GetDepth() - 1 - n);
}

// Gives a pointer into the list itself, or null for a negative or too large number. The pointer is
// good only while the vector stays unchanged. NameOf and TypeOf pass a null on, so the file
// lookups can chain the calls without further tests.
template <class T>
const T* Element(const std::vector<T>& list, int32_t i) {
    return i >= 0 && static_cast<size_t>(i) < list.size() ? &list[static_cast<size_t>(i)] : nullptr;
}

// The text belongs to the variable, so the caller must not free it.
const char* NameOf(const SVariable* variable) { return variable ? variable->name.c_str() : nullptr; }

// Hands out the address of the type inside the variable, not a copy.
const IDebugFileObjType* TypeOf(const SVariable* variable) { return variable ? &variable->type : nullptr; }

}  // namespace

// ---- execution control

int32_t CVMDebug::GetCodeOffset() { return m_vm.GetCodeOffset(); }

// The go flag drops in either mode. LeaveDebugLoop later restores the run state but not this flag;
// Continue or Step raises it again.
void CVMDebug::Break() {
    m_vm.SetGoFlag(false);
    EnterDebugLoopInDebugMode(m_vm);
}

// Clears the step flag because an earlier Step has set it. The run state is not touched here or in
// Step; that is the work of LeaveDebugLoop.
void CVMDebug::Continue() {
    m_vm.SetGoFlag(true);
    m_vm.SetStepFlag(false);
}

void CVMDebug::Step() {
    m_vm.SetGoFlag(true);
    m_vm.SetStepFlag(true);
}

bool CVMDebug::IsGoing() { return m_vm.GetGoFlag(); }

// The test keeps a call made at another moment from overwriting a run state other than the debug
// loop.
void CVMDebug::LeaveDebugLoop() {
    if (m_vm.GetRunState() == CStrellVM::kDebugLoop) m_vm.SetRunState(CStrellVM::kRun);
}

// Unlike Break, this leaves the go flag as it is.
void CVMDebug::EnterDebugLoop() { EnterDebugLoopInDebugMode(m_vm); }

// ---- pages and call stacks

int32_t CVMDebugPage::GetPageCount() { return m_vm.GetPageTable().GetEntryCount(); }

IMemory* CVMDebugPage::GetPageMemory(int32_t page) {
    CPage* found = m_vm.GetPageTable().GetPage(page);
    return found ? found->GetMemory() : nullptr;
}

int32_t CVMDebugPage::GetCurrentLocalPage() { return m_vm.GetLocalPageStack().Top(-1); }

int32_t CVMDebugPage::GetCurrentStructPage() { return m_vm.GetStructPageStack().Top(-1); }

int32_t CVMDebugPage::GetPageKind(int32_t page) {
    const CPage* found = m_vm.GetPageTable().GetPage(page);
    return found ? found->GetKind() : -1;
}

// Two things can be absent, the function page and the function on it; both give -1.
int32_t CVMDebugPage::GetFuncPageFunction(int32_t page) {
    const CFuncPage* found = m_vm.GetPageTable().GetFuncPage(page);
    const SFunction* function = found ? found->GetFunction() : nullptr;
    return function ? function->number : -1;
}

int32_t CVMDebugPage::GetStructPageStruct(int32_t page) {
    const CStructPage* found = m_vm.GetPageTable().GetStructPage(page);
    return found ? found->GetStructIndex() : -1;
}

int32_t CVMDebugPage::GetGlobalPage() { return m_vm.GetPageTable().GetGlobalPageNumber(); }

int32_t CVMDebugPage::GetArrayRank(int32_t page) {
    // The page keeps its element type: the array itself is one level more.
    const CArrayPage* found = m_vm.GetPageTable().GetArrayPage(page);
    // An element type of rank 0 thus gives 1, and -1 is left to mean that there is no array page.
    return found ? found->GetRank() + 1 : -1;
}

// This is the type of an element, while GetArrayRank counts the array's own level on top of it.
const IDebugFileObjType* CVMDebugPage::GetArrayType(int32_t page) {
    CArrayPage* found = m_vm.GetPageTable().GetArrayPage(page);
    return found ? found->GetElementType() : nullptr;
}

int32_t CVMDebugPage::GetLocalPageDepth() { return m_vm.GetLocalPageStack().GetDepth(); }

int32_t CVMDebugPage::GetLocalPageAt(int32_t n) { return FromTop(m_vm.GetLocalPageStack(), n); }

int32_t CVMDebugPage::GetArrayElementIndex(int32_t page) {
    const CArrayPage* found = m_vm.GetPageTable().GetArrayPage(page);
    return found ? found->GetElementIndex() : -1;
}

int32_t CVMDebugPage::GetPageRefCount(int32_t page) {
    const CPage* found = m_vm.GetPageTable().GetPage(page);
    return found ? found->GetRefCount() : -1;
}

// The list is part of the function's record, not of the page, and is handed out by address.
const std::vector<SVariable>* CVMDebugPage::GetFuncPageVariables(int32_t page) {
    const CFuncPage* found = m_vm.GetPageTable().GetFuncPage(page);
    const SFunction* function = found ? found->GetFunction() : nullptr;
    return function ? &function->variables : nullptr;
}

int32_t CVMDebugPage::GetObjectPage(int32_t page) {
    const CFuncPage* found = m_vm.GetPageTable().GetFuncPage(page);
    return found ? found->GetThisPage() : -1;
}

int32_t CVMDebugPage::GetStructPageDepth() { return m_vm.GetStructPageStack().GetDepth(); }

int32_t CVMDebugPage::GetStructPageAt(int32_t n) { return FromTop(m_vm.GetStructPageStack(), n); }

int32_t CVMDebugPage::GetReturnDepth() { return m_vm.GetReturnStack().GetDepth(); }

// Here n goes to the stack as it is, not through FromTop: 0 is the bottom entry, while
// GetLocalPageAt(0) is the top one.
int32_t CVMDebugPage::GetReturnAt(int32_t n) { return m_vm.GetReturnStack().At(n, -1); }

// ---- the code file

const char* CVMDebugAinFile::GetFunctionName(int32_t function) {
    const SFunction* found = Element(m_file.functions, function);
    return found ? found->name.c_str() : nullptr;
}

const char* CVMDebugAinFile::GetStructName(int32_t structNumber) {
    const SStruct* found = Element(m_file.structs, structNumber);
    return found ? found->name.c_str() : nullptr;
}

int32_t CVMDebugAinFile::GetFunctionVariableCount(int32_t function) {
    const SFunction* found = Element(m_file.functions, function);
    // A function with address 0 counts as absent, so 0 variables still means a real function that
    // has none. The name and type lookups do not make this test.
    if (!found || found->address == 0) return -1;
    return static_cast<int32_t>(found->variables.size());
}

const IDebugFileObjType* CVMDebugAinFile::GetFunctionVariableType(int32_t function, int32_t variable) {
    const SFunction* found = Element(m_file.functions, function);
    return found ? TypeOf(Element(found->variables, variable)) : nullptr;
}

const char* CVMDebugAinFile::GetFunctionVariableName(int32_t function, int32_t variable) {
    const SFunction* found = Element(m_file.functions, function);
    return found ? NameOf(Element(found->variables, variable)) : nullptr;
}

int32_t CVMDebugAinFile::GetGlobalCount() { return static_cast<int32_t>(m_file.globals.size()); }

const IDebugFileObjType* CVMDebugAinFile::GetGlobalType(int32_t global) {
    return TypeOf(Element(m_file.globals, global));
}

const char* CVMDebugAinFile::GetGlobalName(int32_t global) { return NameOf(Element(m_file.globals, global)); }

int32_t CVMDebugAinFile::GetStructMemberCount(int32_t structNumber) {
    const SStruct* found = Element(m_file.structs, structNumber);
    // An unknown struct looks like one without members here; GetStructName tells them apart by its
    // null.
    return found ? static_cast<int32_t>(found->members.size()) : 0;
}

const IDebugFileObjType* CVMDebugAinFile::GetStructMemberType(int32_t structNumber, int32_t member) {
    const SStruct* found = Element(m_file.structs, structNumber);
    return found ? TypeOf(Element(found->members, member)) : nullptr;
}

const char* CVMDebugAinFile::GetStructMemberName(int32_t structNumber, int32_t member) {
    const SStruct* found = Element(m_file.structs, structNumber);
    return found ? NameOf(Element(found->members, member)) : nullptr;
}

int32_t CVMGameMsg::GetMessageCount() { return static_cast<int32_t>(m_file.messages.size()); }

// ---- the trace callback

void CVMSetTraceCallBack::SetTraceCallback(IVMTraceCallback* callback) {
    m_vm.SetTraceCallback(callback);
    // Null takes the callback away without stopping the machine. A new callback is already stored
    // when the debug loop is entered.
    if (callback) EnterDebugLoopInDebugMode(m_vm);
}

}  // namespace vant3vm
