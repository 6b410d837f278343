// The interpreter core: instruction dispatch, call frames, returns, the
// native-to-script calls and the reporting of script errors.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>
#include <vector>

#include "foundation/format.h"
#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "foundation/usernotice.h"
#include "vm/heap/function_page.h"
#include "vm/heap/string_page.h"
#include "vm/heap/struct_page.h"
#include "vm/hll_values.h"
#include "vm/instr_ops.h"
#include "vm/opcodes.h"
#include "vm/vm.h"

// A loop fetches a two-byte opcode at m_ip and hands it to its handler, and script calls are built
// from stacks that move in step: call kinds, return offsets, local pages and struct pages. A call
// makes a page, enters it and records where to go back, and OpReturn undoes this by the kind on
// top. Native code enters through RunMethod, RunFunction, RunSubroutine or RunNestedWords, which
// save the stack depths, run a nested loop and take the result off the value stack. An error halts
// the machine, and a failed nested run is then cut back to the saved depths.
static_assert(std::endian::native == std::endian::little, "operands are read as little-endian words");

namespace vant3vm {
namespace {

// Call kinds of the call-kind stack (0 is main's and the global
// constructor's).
constexpr int32_t kCallKindFunction = 1;
// OpReturn releases the struct page on top of its stack for this kind, so a call pushed with it
// must have gone through EnterStructPage first.
constexpr int32_t kCallKindMethod = 2;
// Its return ends the nested instruction loop. The kind does not tell whether the function was a
// method, so OpReturn leaves the struct page alone and RunNestedFrame, which is told, releases it.
constexpr int32_t kCallKindNative = 3;
// OpReturn goes back at once when it finds this kind and leaves the stacks as they are.
constexpr int32_t kCallKindGlobals = 4;

}  // namespace
}  // namespace vant3vm

// The fast loop over the common instructions, which RunInstructions enters.
#include "vm/dispatch_loop.inl"

namespace vant3vm {

using messages::Id;
using messages::Text;

namespace {

// ---- the dispatch tables: the operand bytes of each opcode here (0 for
// the undefined ones), the handlers in the switch of Dispatch, which the
// compiler turns into a jump table over all opcode values.

std::array<uint8_t, kOpcodeLimit> BuildOperandBytes() {
    // The braces zero the array, so a number the opcode table lacks needs 0 operand bytes, passes
    // the length check in Dispatch and is reported by the default case of its switch. An operand
    // is one 4-byte word, and the byte-sized entry can hold at most 63 of them (252 bytes).
    std::array<uint8_t, kOpcodeLimit> bytes{};
    for (const SOpcodeInfo& info : GetOpcodeTable()) bytes[info.number] = static_cast<uint8_t>(4 * info.operandCount);
    return bytes;
}

const std::array<uint8_t, kOpcodeLimit> kOperandBytes = BuildOperandBytes();

const char* const kReturn = "Return";
const char* const kRunMethod = "RunMethod";
const char* const kRunFunction = "RunFunction";
const char* const kRunSubroutine = "RunSubroutine";
const char* const kPageDec = "PageDec";

// Tells the first byte of a two-byte character. The byte after it can have the value of a plain
// character such as '@' (0x40), so the name scanners step over both together; going byte by byte
// could cut a name in the middle of a character.
bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Index just past the bracket that closes the one at `open`, nesting
// counted; the end of the text when it is never closed.
size_t SkipGroup(const std::string& text, size_t open, char opening, char closing) {
    // The character at `open` must be the opening bracket, which takes the depth to 1. In
    // "f(a(b)c)@0" with open 1 the depth goes 1, 2, 1, 0 and the result is 8, the index of '@'.
    int depth = 0;
    size_t i = open;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A lead byte that is the last byte of the text has no partner and is passed over as a
        // single byte, which keeps the index within the text.
        if (IsLeadByte(c) && i + 1 < text.size()) {
            i += 2;
            continue;
        }
        if (c == static_cast<unsigned char>(opening)) ++depth;
        if (c == static_cast<unsigned char>(closing) && --depth == 0) return i + 1;
        ++i;
    }
    return text.size();
}

// The argument words of a nested call, reversed as SetArguments takes them
// (words[0] the last argument's last word). The words of the few arguments
// most calls have need no allocation.
class CNestedArgumentWords {
public:
    // Up to 8 values use the array inside the object; 9 values make the vector hold 9 * kMaxWords
    // words. The vector gets its full size here and must not grow later, because m_words points
    // into it.
    explicit CNestedArgumentWords(size_t values) {
        if (values > kInlineValues) m_heap.resize(values * SVMValue::kMaxWords);
        m_words = values > kInlineValues ? m_heap.data() : m_inline;
    }
    // A copy's m_words would still point into the buffer of the object it was copied from, so
    // copying is ruled out.
    CNestedArgumentWords(const CNestedArgumentWords&) = delete;
    CNestedArgumentWords& operator=(const CNestedArgumentWords&) = delete;

    // False when a value has no words.
    bool Collect(std::span<const SVMValue> args) {
        // Words are gathered in declaration order and then turned round as a whole: values with
        // the words {1} and {2, 3} give 1, 2, 3 and end as 3, 2, 1. Call this once per object,
        // since a second call would append and then reverse the first words again. After a false
        // return the words are incomplete and not yet reversed.
        for (const SVMValue& value : args) {
            int32_t words[SVMValue::kMaxWords];
            const int32_t count = value.GetWords(words);
            if (count < 0) return false;
            for (int32_t i = 0; i < count; ++i) m_words[m_count++] = words[i];
        }
        std::reverse(m_words, m_words + m_count);
        return true;
    }
    const int32_t* Data() const { return m_words; }
    int32_t Count() const { return m_count; }

private:
    // Counts values, not words: the inline array has room for 8 values of the largest size.
    static constexpr size_t kInlineValues = 8;
    int32_t m_inline[kInlineValues * SVMValue::kMaxWords];
    std::vector<int32_t> m_heap;
    int32_t* m_words = nullptr;
    int32_t m_count = 0;
};

}  // namespace

// The compiler's names of constructors ("S@0"), destructors ("S@1"), the
// "!" method ("S@2") and other members ("S@name") as the call stack shows
// them.
std::string FormatFunctionDisplayName(const std::string& name) {
    // Start of the last name after a "::", which constructors and destructors repeat. "ns::Foo@0"
    // has it at 4, so the result is "ns::Foo::Foo"; "Foo@1" becomes "Foo::~Foo" and "Foo@Run"
    // becomes "Foo::Run". A name without '@' outside brackets comes back unchanged.
    size_t componentStart = 0;
    size_t i = 0;
    while (i < name.size()) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (IsLeadByte(c)) {
            i += 2;
            continue;
        }
        if (c == '(') {
            // Whatever stands in parentheses or angle brackets is skipped whole, so a "::" or '@'
            // inside a template argument neither moves componentStart nor ends the scan.
            // "Box<a::b>@1" therefore gives "Box<a::b>::~Box<a::b>".
            i = SkipGroup(name, i, '(', ')');
            continue;
        }
        if (c == '<') {
            i = SkipGroup(name, i, '<', '>');
            continue;
        }
        if (c == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            i += 2;
            componentStart = i;
            continue;
        }
        if (c == '@') {
            const std::string prefix = name.substr(0, i);
            const std::string last = name.substr(componentStart, i - componentStart);
            const std::string rest = name.substr(i + 1);
            // Only the first character after '@' picks the form, and for '0', '1' and '2' the text
            // behind it is dropped. With nothing after '@' the kind is a zero character and the
            // result ends in "::".
            const char kind = rest.empty() ? '\0' : rest[0];
            if (kind == '0') return prefix + "::" + last;
            if (kind == '1') return prefix + "::~" + last;
            if (kind == '2') return prefix + "::!" + last;
            return prefix + "::" + rest;
        }
        ++i;
    }
    return name;
}

// ---- running instructions

// The checked path of one instruction: the fetch, the checks and the
// dispatch, kept in one piece so that the loops below compile it in. The
// fast loop (dispatch_loop.inl) hands every instruction it does not run
// itself to this path.
[[gnu::always_inline]] inline void CStrellVM::Dispatch(int opcode) {
    // With the go flag down the instruction waits here until the debugger lets it run. If the pump
    // quits meanwhile, the instruction is dropped, although m_ip already stands behind its opcode.
    if (!m_goFlag && !HoldForDebugger()) return;
    // The cast turns a negative opcode into a large number, so one comparison covers both ends
    // before the opcode is used as an index below.
    if (static_cast<unsigned>(opcode) >= static_cast<unsigned>(kOpcodeLimit)) {
        RaiseError(common::Format(Text(Id::VMUndefinedOpcode), opcode));
        return;
    }
    // m_ip is already past the opcode, so what remains must hold the operands alone: an opcode
    // with two operands needs 8 more bytes. Checking this before the switch means the handler's
    // own operands lie inside the code.
    if (static_cast<uint64_t>(m_codeEnd - m_ip) < kOperandBytes[static_cast<size_t>(opcode)]) {
        RaiseError(common::Format(Text(Id::VMCodeOutOfRange), static_cast<int32_t>(m_ip - m_codeBase)));
        return;
    }
    switch (static_cast<EOpcode>(opcode)) {
    case EOpcode::Push: OpPush(); break;
    case EOpcode::Pop: OpPop(); break;
    case EOpcode::PushGlobalPage: OpPushGlobalPage(); break;
    case EOpcode::PushLocalPage: OpPushLocalPage(); break;
    case EOpcode::IntNegate: OpIntNegate(); break;
    case EOpcode::IntLogicalNot: OpIntLogicalNot(); break;
    case EOpcode::IntBitNot: OpIntBitNot(); break;
    case EOpcode::IntPlus: OpIntPlus(); break;
    case EOpcode::IntMinus: OpIntMinus(); break;
    case EOpcode::IntMultiplies: OpIntMultiplies(); break;
    case EOpcode::IntDivides: OpIntDivides(); break;
    case EOpcode::IntModulus: OpIntModulus(); break;
    case EOpcode::IntBitAnd: OpIntBitAnd(); break;
    case EOpcode::IntBitOr: OpIntBitOr(); break;
    case EOpcode::IntBitXor: OpIntBitXor(); break;
    case EOpcode::IntLeftShift: OpIntLeftShift(); break;
    case EOpcode::IntRightShift: OpIntRightShift(); break;
    case EOpcode::IntLess: OpIntLess(); break;
    case EOpcode::IntGreater: OpIntGreater(); break;
    case EOpcode::IntLessEqual: OpIntLessEqual(); break;
    case EOpcode::IntGreaterEqual: OpIntGreaterEqual(); break;
    case EOpcode::IntNotEqual: OpIntNotEqual(); break;
    case EOpcode::IntEqual: OpIntEqual(); break;
    case EOpcode::IntPlusAssign: OpIntPlusAssign(); break;
    case EOpcode::IntMinusAssign: OpIntMinusAssign(); break;
    case EOpcode::IntMultipliesAssign: OpIntMultipliesAssign(); break;
    case EOpcode::IntDividesAssign: OpIntDividesAssign(); break;
    case EOpcode::IntModulusAssign: OpIntModulusAssign(); break;
    case EOpcode::IntBitAndAssign: OpIntBitAndAssign(); break;
    case EOpcode::IntBitOrAssign: OpIntBitOrAssign(); break;
    case EOpcode::IntBitXorAssign: OpIntBitXorAssign(); break;
    case EOpcode::IntLeftShiftAssign: OpIntLeftShiftAssign(); break;
    case EOpcode::IntRightShiftAssign: OpIntRightShiftAssign(); break;
    case EOpcode::F_PLUSA: OpF_PLUSA(); break;
    case EOpcode::F_MINUSA: OpF_MINUSA(); break;
    case EOpcode::F_MULA: OpF_MULA(); break;
    case EOpcode::F_DIVA: OpF_DIVA(); break;
    case EOpcode::Jump: OpJump(); break;
    case EOpcode::IfZero: OpIfZero(); break;
    case EOpcode::IfNotZero: OpIfNotZero(); break;
    case EOpcode::Return: OpReturn(); break;
    case EOpcode::CallFunc: OpCallFunc(); break;
    case EOpcode::VariableInc: OpVariableInc(); break;
    case EOpcode::VariableDec: OpVariableDec(); break;
    case EOpcode::FloatToInt: OpFloatToInt(); break;
    case EOpcode::IntToFloat: OpIntToFloat(); break;
    case EOpcode::F_NEGATE: OpF_NEGATE(); break;
    case EOpcode::F_PLUS: OpF_PLUS(); break;
    case EOpcode::F_MINUS: OpF_MINUS(); break;
    case EOpcode::F_MUL: OpF_MUL(); break;
    case EOpcode::F_DIV: OpF_DIV(); break;
    case EOpcode::F_LESS: OpF_LESS(); break;
    case EOpcode::F_GREATER: OpF_GREATER(); break;
    case EOpcode::F_LESSEQUAL: OpF_LESSEQUAL(); break;
    case EOpcode::F_GREATEREQUAL: OpF_GREATEREQUAL(); break;
    case EOpcode::F_NOTEQUAL: OpF_NOTEQUAL(); break;
    case EOpcode::F_EQUAL: OpF_EQUAL(); break;
    case EOpcode::NewString: OpNewString(); break;
    case EOpcode::StringPlus: OpStringPlus(); break;
    case EOpcode::StringAssign: OpStringAssign(); break;
    case EOpcode::StringNotEqual: OpStringNotEqual(); break;
    case EOpcode::StringEqual: OpStringEqual(); break;
    case EOpcode::StructAssign: OpStructAssign(); break;
    case EOpcode::CharRef: OpCharRef(); break;
    case EOpcode::CharAssign: OpCharAssign(); break;
    case EOpcode::Message: OpMessage(); break;
    case EOpcode::CallHll: OpCallHll(); break;
    case EOpcode::PushStructPage: OpPushStructPage(); break;
    case EOpcode::CallMethod: OpCallMethod(); break;
    case EOpcode::Switch: OpSwitch(); break;
    case EOpcode::StringSwitch: OpStringSwitch(); break;
    case EOpcode::FunctionEntry: OpFunctionEntry(); break;
    case EOpcode::EndOfFile: OpEndOfFile(); break;
    case EOpcode::Assert: OpAssert(); break;
    case EOpcode::StringLess: OpStringLess(); break;
    case EOpcode::StringGreater: OpStringGreater(); break;
    case EOpcode::StringLessEqual: OpStringLessEqual(); break;
    case EOpcode::StringGreaterEqual: OpStringGreaterEqual(); break;
    case EOpcode::NewStruct: OpNewStruct(); break;
    case EOpcode::PageDec: OpPageDec(); break;
    case EOpcode::PageCopy: OpPageCopy(); break;
    case EOpcode::PageInc: OpPageInc(); break;
    case EOpcode::FunctionEnd: OpFunctionEnd(); break;
    case EOpcode::RefEqual: OpRefEqual(); break;
    case EOpcode::RefNotEqual: OpRefNotEqual(); break;
    case EOpcode::IntToBool: OpIntToBool(); break;
    case EOpcode::StringModulus: OpStringModulus(); break;
    case EOpcode::StringPlusAssign: OpStringPlusAssign(); break;
    case EOpcode::VariableSwap: OpVariableSwap(); break;
    case EOpcode::CallDelegate: OpCallDelegate(); break;
    case EOpcode::DelegateAssign: OpDelegateAssign(); break;
    case EOpcode::DelegatePlusAssign: OpDelegatePlusAssign(); break;
    case EOpcode::NewDelegateFromMethod: OpNewDelegateFromMethod(); break;
    case EOpcode::DelegateMinusAssign: OpDelegateMinusAssign(); break;
    case EOpcode::PrepareCallDelegate: OpPrepareCallDelegate(); break;
    case EOpcode::NewDelegate: OpNewDelegate(); break;
    case EOpcode::StringToMethod: OpStringToMethod(); break;
    case EOpcode::PushParentPage: OpPushParentPage(); break;
    case EOpcode::ArrayAssign: OpArrayAssign(); break;
    case EOpcode::As: OpAs(); break;
    case EOpcode::OptionalAssign: OpOptionalAssign(); break;
    case EOpcode::DelegatePlus: OpDelegatePlus(); break;
    case EOpcode::DelegateMinus: OpDelegateMinus(); break;
    case EOpcode::Duplicate: OpDuplicate(); break;
    case EOpcode::StackRotate: OpStackRotate(); break;
    case EOpcode::Ref: OpRef(); break;
    case EOpcode::Assign: OpAssign(); break;
    case EOpcode::ArrayAlloc: OpArrayAlloc(); break;
    case EOpcode::ArrayNumof: OpArrayNumof(); break;
    case EOpcode::ToString: OpToString(); break;
    default: RaiseError(common::Format(Text(Id::VMUndefinedOpcode), opcode)); return;
    }
    // The handler has moved m_ip by now, so the callback gets the offset of the instruction that
    // comes next, or the target after a jump or call.
    if (m_traceCallback) (void)m_traceCallback->OnTrace(GetCodeOffset());
    // In step mode the flag falls after each instruction run here, so the next one stops in
    // HoldForDebugger before it has any effect.
    if (m_stepFlag) m_goFlag = false;
}

// Fetches one opcode and runs it. Fewer than 2 bytes left is an error reported with the offset
// where the fetch was tried, and m_ip then stays where it was.
[[gnu::always_inline]] inline void CStrellVM::Step() {
    const uint8_t* ip = m_ip;
    if (m_codeEnd - ip < 2) {
        RaiseError(common::Format(Text(Id::VMCodeOutOfRange), static_cast<int32_t>(ip - m_codeBase)));
        return;
    }
    // m_ip must move past the opcode before the dispatch, because the operand check there and the
    // handlers count from the first operand. The low byte comes first: 0x2C, 0x01 is opcode
    // 0x012C, or 300.
    m_ip = ip + 2;
    Dispatch(ip[0] | ip[1] << 8);
}

void CStrellVM::ExecuteInstruction(int opcode) { Dispatch(opcode); }

void CStrellVM::ExecuteNext() { Step(); }

// The outer run ends as soon as the state is no longer kRun, while a nested run goes on in the
// debug loop's state too, so that a script function called from there can finish. Either ends when
// m_running falls, which is how a return to native code and Halt stop it.
void CStrellVM::RunInstructions(bool nested) {
    // The pump's quitting (kStop) ends a nested run too: a run held by the
    // debugger would otherwise ask the pump again for ever.
    while (m_running && (nested ? m_runState != kStop : m_runState == kRun)) {
        // Asked again on each round, so the loop can change between the fast and the checked path
        // whenever the fast one gives control back.
        if (CanRunFast(nested)) {
            RunFast(nested);
        } else {
            Step();
        }
    }
}

// Pumps window messages until the go flag rises. A missing or quitting pump sets kStop and gives
// false, which ends nested and outer runs alike and silences RaiseError.
bool CStrellVM::HoldForDebugger() {
    while (!m_goFlag) {
        if (!m_winMsg || !m_winMsg->Pump(true)) {
            m_runState = kStop;
            return false;
        }
        // The pump may have just raised the flag, so it is looked at again; waiting regardless
        // would delay the instruction that was let go.
        if (!m_goFlag) IdleWait();
    }
    return true;
}

// On a bad offset m_ip is left alone, the error names the instruction given in `name`, and the
// result is false. OpReturn has to sort out its marks -1 and -2 before it comes here, as they are
// not places in the code.
bool CStrellVM::JumpTo(int32_t offset, const char* name) {
    if (!IsCodeOffset(offset)) return RaiseInstructionError(name, common::Format(Text(Id::VMJumpOutOfRange), offset));
    m_ip = m_codeBase + offset;
    return true;
}

void CStrellVM::PushFloat(float value) { Push(std::bit_cast<int32_t>(value)); }

// Takes n words at once and returns a pointer to the deepest of them. With 5 words on the stack
// and n = 2 the count becomes 3 and the pointer is to word 3, with the former top at [1]. The
// words now lie above the top, so read them before anything else is pushed.
const int32_t* CStrellVM::Pop(uint32_t n, const char* name) {
    const uint32_t count = m_intStack.GetCount();
    if (n > count) {
        RaiseInstructionError(name, Text(Id::VMStackUnderflow));
        return nullptr;
    }
    (void)m_intStack.Resize(count - n);
    return m_intStack.GetData() + (count - n);
}

bool CStrellVM::PopInt(int32_t& value, const char* name) {
    const int32_t* word = Pop(1, name);
    // The value is set to 0 on underflow, so a caller that goes on after the error does not work
    // with an unset variable.
    value = word ? *word : 0;
    return word != nullptr;
}

bool CStrellVM::PopFloat(float& value, const char* name) {
    int32_t word = 0;
    const bool ok = PopInt(word, name);
    // Floats lie on the stack as their bit pattern, not as a converted number: the word 0x3F800000
    // is 1.0f.
    value = std::bit_cast<float>(word);
    return ok;
}

// ---- call frames

bool CStrellVM::EnterLocalPage(int32_t number) {
    return EnterLocalPage(number, m_pageTable.GetFuncPage(number));
}

// Makes `page` the current frame. Both refusals, a full stack and a null page, come before
// anything is counted or pushed, so after false the caller still owns the page and has just that
// to drop. A null page is not reported here.
bool CStrellVM::EnterLocalPage(int32_t number, CFuncPage* page) {
    if (m_localPageStack.IsFull()) return RaiseError(Text(Id::VMCallDepthLimit));
    if (!page) return false;
    const int32_t parent = page->GetParentPage();
    // A closure's frame keeps its parent page alive while it runs; LeaveLocalPage and Unwind give
    // this reference back.
    if (parent >= 0) m_pageTable.AddRef(parent);
    if (m_profiler.IsProfiling() && page->GetFunction()) m_profiler.Enter(page->GetFunction()->number);
    m_localPageStack.Push(number);
    m_localPage = page;
    return true;
}

// Sets the cached m_localPage from the top of the stack and must follow a pop, or the cache would
// point at the page that was left. An empty stack is no error and gives a null page.
bool CStrellVM::RefreshLocalPage() {
    const int32_t top = m_localPageStack.Top(-1);
    if (top == -1) {
        m_localPage = nullptr;
        return true;
    }
    m_localPage = m_pageTable.GetFuncPage(top);
    if (m_localPage) return true;
    return RaiseError(common::Format(Text(Id::VMLocalPageGetFailedNumber), top));
}

bool CStrellVM::LeaveLocalPage() {
    int32_t number = -1;
    if (!m_localPageStack.Pop(number)) return false;
    // The caller's frame becomes current before the old page is released, so m_localPage does not
    // point at a page that is gone. It also lets the profiler below name the caller.
    if (!RefreshLocalPage()) return false;
    CFuncPage* page = m_pageTable.GetFuncPage(number);
    if (!page) return false;
    const int32_t parent = page->GetParentPage();
    if (parent >= 0) m_pageTable.Release(parent);
    if (m_profiler.IsProfiling() && page->GetFunction()) {
        const SFunction* caller = m_localPage ? m_localPage->GetFunction() : nullptr;
        // Without a caller's function the time is booked with -1 as the caller.
        m_profiler.Leave(m_profiler.FunctionEntry(page->GetFunction()->number), caller ? caller->number : -1);
    }
    // A page of numbers only releases nothing when it goes.
    if (!page->IsNumbersFuncPage()) return m_pageTable.Release(number);
    m_pageTable.ReleaseWithNothingToClear(number, *page);
    return true;
}

bool CStrellVM::EnterStructPage(int32_t number) {
    // The number goes on the stack before the page is looked up and stays there on failure,
    // without a reference counted for it. The caller has to take it off again, as CallMethodOn
    // does with a bare Pop and no Release.
    m_structPageStack.Push(number);
    CStructPage* page = m_pageTable.GetStructPage(number);
    if (!page) {
        m_structPage = nullptr;
        return RaiseError(common::Format(Text(Id::VMStructPageGetFailed), number));
    }
    // The reference keeps the object alive while its method runs, even if the script drops its
    // last own reference meanwhile.
    m_pageTable.AddRef(number);
    m_structPage = page;
    return true;
}

// The counterpart of RefreshLocalPage for the object a method runs on: it follows each pop and
// counts no reference, since EnterStructPage already did so for the entry now on top.
bool CStrellVM::RefreshStructPage() {
    if (m_structPageStack.IsEmpty()) {
        m_structPage = nullptr;
        return true;
    }
    const int32_t top = m_structPageStack.Top();
    m_structPage = m_pageTable.GetStructPage(top);
    if (m_structPage) return true;
    return RaiseError(common::Format(Text(Id::VMStructPageGetFailed), top));
}

void CStrellVM::PushCall(int32_t kind, const SFunction& function) {
    m_callKindStack.Push(kind);
    // The offset has to be read before m_ip moves to the callee, since OpReturn jumps back to it.
    // Kind and offset are pushed together here and must be popped together.
    m_returnStack.Push(GetCodeOffset());
    m_ip = m_codeBase + function.address;
}

bool CStrellVM::CallFunction(const SFunction& function, const int32_t* words, int32_t count,
                             int32_t callerLocalPage) {
    // The page -1 marks a call without an object, so no struct page is entered and the kind is
    // that of a plain function.
    return CallMethodOn(function, -1, words, count, callerLocalPage);
}

// Sets up a call from script to script; the loop then runs the callee, as nothing is executed
// here. `words` come in the order SetArguments takes, last argument first. PushCall is the last
// step, so each failure before it has just the pages to undo and m_ip still stands in the caller.
bool CStrellVM::CallMethodOn(const SFunction& function, int32_t thisPage, const int32_t* words, int32_t count,
                             int32_t callerLocalPage) {
    const bool isMethod = thisPage != -1;
    // A bad address is found before anything is made.
    if (!IsCodeOffset(function.address))
        return RaiseError(common::Format(Text(Id::VMJumpOutOfRange), function.address));
    const int32_t number = m_pageTable.CreateFuncPage(&function);
    CFuncPage* page = m_pageTable.GetFuncPage(number);
    if (!page) return false;
    if (isMethod) page->SetThisPage(thisPage);
    // Must come before EnterLocalPage, which reads the parent from the page to count a reference
    // for it.
    if (function.isClosure) page->SetParentPage(callerLocalPage);
    if (!EnterLocalPage(number)) {
        // The page holds no references yet beyond the parent recorded, which
        // EnterLocalPage did not count.
        page->SetParentPage(-1);
        m_pageTable.Release(number);
        return false;
    }
    if (isMethod && !EnterStructPage(thisPage)) {
        // Only popped, not released: EnterStructPage fails before it counts a reference.
        m_structPageStack.Pop();
        RefreshStructPage();
        LeaveLocalPage();
        return false;
    }
    if (count > 0 && !page->SetArguments(words, count)) {
        if (isMethod) {
            if (m_pageTable.Release(m_structPageStack.Top())) m_structPageStack.Pop();
            RefreshStructPage();
        }
        LeaveLocalPage();
        return false;
    }
    PushCall(isMethod ? kCallKindMethod : kCallKindFunction, function);
    return true;
}

// ---- Return and the end of main

void CStrellVM::OpReturn() {
    if (m_callKindStack.IsEmpty()) {
        RaiseInstructionError(kReturn, Text(Id::VMReturnStateExhausted));
        return;
    }
    const int32_t kind = m_callKindStack.Top();
    // Nothing is popped for the global constructor, so whoever started it finds the frame as it
    // was.
    if (kind == kCallKindGlobals) return;
    if (kind == kCallKindMethod && m_pageTable.Release(m_structPageStack.Top(-1))) {
        m_structPageStack.Pop();
        RefreshStructPage();
    }
    m_callKindStack.Pop();
    if (!LeaveLocalPage()) RaiseInstructionError(kReturn, Text(Id::VMReturnLeaveLocalFailed));
    // A page must remain under the frame that was left. The bottom page thus does not belong to a
    // call that can return, and FormatCallStack leaves it out of the list for its part.
    if (m_localPageStack.IsEmpty()) {
        RaiseInstructionError(kReturn, Text(Id::VMReturnNoLocalPage));
        return;
    }
    int32_t offset = 0;
    if (!m_returnStack.Pop(offset)) {
        RaiseInstructionError(kReturn, Text(Id::VMReturnNoReturnOffset));
        return;
    }
    // The offsets -2 and -1 are marks, not places in the code: -2 just stops the loop, -1 ends
    // main. Both are handled before JumpTo, which would report them as out of range.
    if (offset == -2) {
        m_running = false;
        return;
    }
    if (offset == -1) {
        EndOfMain();
        return;
    }
    // For a nested call this puts m_ip back to where it stood when native code made the call, so
    // the interrupted script can go on from there after the loop ends.
    if (!JumpTo(offset, kReturn)) return;
    if (kind == kCallKindNative) m_running = false;
}

void CStrellVM::EndOfMain() {
    // Main's result; a main without one leaves nothing to drop.
    if (m_intStack.GetCount() > 0) (void)m_intStack.Resize(m_intStack.GetCount() - 1);
    ReleaseGlobals();
    // Goes through RaiseError for its effect as well as its message: it halts the machine, so no
    // instruction runs after the globals are released.
    RaiseError(Text(Id::VMEndOfMain));
}

// ---- native-to-script calls

bool CStrellVM::RunMethod(int32_t function, int32_t thisPage) {
    // The result is dropped and only its type looked at: RunNested gives an invalid one on
    // failure, while a function without a return value still gives a valid type.
    SHLLArg result = RunMethod(function, thisPage, {});
    return result.type.code != kTypeInvalid;
}

SHLLArg CStrellVM::RunMethod(int32_t function, int32_t thisPage, std::span<const SVMValue> args) {
    SNestedSite site;
    if (!PrepareNested(function, thisPage, site)) return SHLLArg();
    return RunNested(site, args);
}

SHLLArg CStrellVM::RunFunction(int32_t id, std::span<const SVMValue> args) {
    // `id` is an index into the list of required functions, not a function number of the code
    // file. An entry may be null, which is reported in the same way as an index outside the list.
    const SFunction* record =
        id >= 0 && static_cast<size_t>(id) < m_requiredFunctions.size() ? m_requiredFunctions[id] : nullptr;
    if (!record) {
        RaiseInstructionError(kRunFunction, common::Format(Text(Id::VMFunctionIdInfoFailed), id));
        return SHLLArg();
    }
    return RunSubroutine(*record, -1, args);
}

SHLLArg CStrellVM::RunSubroutine(const SFunction& function, int32_t thisPage, std::span<const SVMValue> args) {
    SNestedSite site;
    // The site's plain-call data stays unset, so RunNested makes an ordinary function page here
    // even for plain arguments. Callers that repeat a call gain from PrepareNested instead.
    site.function = &function;
    site.thisPage = thisPage;
    return RunNested(site, args);
}

// Looks up once what a repeated call needs. The site keeps pointers into the loaded code file, so
// it must not be used after another one is bound. False means the function number is unknown and
// has been reported.
bool CStrellVM::PrepareNested(int32_t function, int32_t thisPage, SNestedSite& site) {
    site = SNestedSite();
    const SFunction* record = m_ainFile.GetFunction(function);
    if (!record) {
        RaiseInstructionError(kRunMethod, common::Format(Text(Id::VMFunctionInfoFailed), function));
        return false;
    }
    site.function = record;
    site.thisPage = thisPage;
    site.scalarResult = IsScalarType(record->returnType.code);
    // A plain function called with plain words (a sort's comparator) gets
    // its page the way the interpreter's fast call makes it, arguments
    // stored; its return then has nothing to clear.
    if (thisPage == -1) {
        // The table of fast forms belongs to one range of code and is built on first use or after
        // the code has changed; otherwise the existing one serves.
        if (!m_fastForms.IsBuiltFor(m_codeBase, m_codeEnd)) m_fastForms.Build(m_codeBase, m_codeEnd);
        const CFastForms::SPlainCall* plain = m_fastForms.FindPlainCall(m_ainFile.functions, record->number);
        // Taken over only if the entry is for this very record. If not, site.plain keeps its
        // defaults and RunNested uses the general path.
        if (plain && plain->function == record) site.plain = *plain;
    }
    return true;
}

// Runs a script function to its end and returns its value, or an invalid one on failure. The page
// is made and entered first, then the object, then the call is pushed and the arguments stored,
// and RunNestedFrame runs it. Failures before the page is entered release it by hand; later ones
// leave the clearing to Unwind.
SHLLArg CStrellVM::RunNested(const SNestedSite& site, std::span<const SVMValue> args) {
    if (!CanRunNested() || !site.function) return SHLLArg();
    const SFunction& function = *site.function;
    const int32_t thisPage = site.thisPage;
    // Taken before anything is pushed: Unwind cuts the stacks back to these depths and
    // RunNestedFrame compares the local depth with them.
    const SNestedState saved = SaveNested();
    const bool isMethod = thisPage != -1;
    const std::string& signature = function.signature;

    if (!IsCodeOffset(function.address)) {
        // Called for its error report; the offset is known to be bad, so it does not jump.
        JumpTo(function.address, kRunSubroutine);
        return SHLLArg();
    }
    bool stored = false;
    int32_t number = -1;
    // The direct path needs a site prepared for this function, no more arguments than the function
    // has variables, and no more than the local array holds.
    if (site.plain.function == &function && args.size() <= site.plain.variableCount &&
        args.size() <= static_cast<size_t>(CFixedIntStack::kCapacity)) {
        int32_t words[CFixedIntStack::kCapacity];
        bool scalars = true;
        for (size_t i = 0; i < args.size() && scalars; ++i) {
            // A value with a `next` spans more than one word and does not fit one slot. The first
            // unsuitable argument ends the loop, and all of them then go the general way. Unlike
            // CNestedArgumentWords, the words here stay in declaration order.
            scalars = IsScalarType(args[i].type) && !args[i].next;
            words[i] = args[i].payload;
        }
        if (scalars) {
            number = m_pageTable.CreateNumbersFuncPage(&function, site.plain.variableCount, words,
                                                       static_cast<uint32_t>(args.size()));
            // If no such page could be made, `stored` stays false and an ordinary page is tried
            // next.
            stored = number >= 0;
        }
    }
    if (!stored) number = m_pageTable.CreateFuncPage(&function);
    CFuncPage* page = m_pageTable.GetFuncPage(number);
    if (!page) {
        if (number >= 0) m_pageTable.Release(number);
        RaiseInstructionError(kRunSubroutine,
                              common::Format(Text(isMethod ? Id::VMRunMethodPageFailed : Id::VMRunFuncPageFailed),
                                             signature));
        return SHLLArg();
    }
    if (isMethod) page->SetThisPage(thisPage);
    // The parent is the frame that is current when native code calls, so it has to be read before
    // EnterLocalPage puts the new page on top.
    if (function.isClosure) page->SetParentPage(m_localPageStack.Top(-1));
    if (!EnterLocalPage(number, page)) {
        page->SetParentPage(-1);
        m_pageTable.Release(number);
        RaiseInstructionError(kRunSubroutine, common::Format(Text(Id::VMRunPushLocalFailed), signature));
        return SHLLArg();
    }
    if (isMethod && !EnterStructPage(thisPage)) {
        RaiseInstructionError(kRunSubroutine, Text(Id::VMRunPushStructFailed));
        Unwind(saved);
        return SHLLArg();
    }
    // Pushed before the arguments are stored, unlike in CallMethodOn. A failure below is still
    // undone in full, because Unwind also cuts the kind and return stacks.
    PushCall(kCallKindNative, function);

    // Stored words are plain: they hold no page and need no second pass.
    if (!stored) {
        CNestedArgumentWords words(args.size());
        // Done before references are added, so a value without words fails while there are none to
        // give back.
        if (!words.Collect(args)) {
            RaiseInstructionError(kRunSubroutine, common::Format(Text(Id::VMRunArgumentsFailed), signature));
            Unwind(saved);
            return SHLLArg();
        }
        // The function page takes a page held by value over from the words;
        // the caller's value keeps its own reference and drops it later.
        for (const SVMValue& value : args) {
            if (IsPageValueType(value.type) && value.page >= 0) {
                m_pageTable.AddRef(value.page);
            } else if (value.type == kTypeOptional && value.payload == 0 && value.next &&
                       IsPageValueType(value.next->type) && value.next->page >= 0) {
                m_pageTable.AddRef(value.next->page);
            }
        }
        // A function without arguments is not handed an empty list.
        if (words.Count() > 0 && !page->SetArguments(words.Data(), words.Count())) {
            RaiseInstructionError(kRunSubroutine, common::Format(Text(Id::VMRunArgumentsFailed), signature));
            Unwind(saved);
            return SHLLArg();
        }
    }

    if (!RunNestedFrame(saved, isMethod)) return SHLLArg();
    SHLLArg result;
    // Takes off as many words as the return type needs. It runs after RunNestedFrame, so the
    // callee's frame is gone and the result is on top of the value stack.
    if (!result.PopFromStack(function.returnType, m_intStack) || result.type.code == kTypeInvalid) {
        RaiseInstructionError(kRunSubroutine, common::Format(Text(Id::VMRunResultFailed), signature));
        return SHLLArg();
    }
    return result;
}

// The short form of RunNested for plain words and a one-word result, with no SHLLArg or SVMValue
// made. A site that does not take `count` words gives false without a report, so the caller can
// fall back on RunNested. `result` is written on success only.
bool CStrellVM::RunNestedWords(const SNestedSite& site, const int32_t* words, uint32_t count, int32_t& result) {
    if (!CanRunNested() || !site.TakesWords(count)) return false;
    const SFunction& function = *site.function;
    const SNestedState saved = SaveNested();
    if (!IsCodeOffset(function.address)) {
        JumpTo(function.address, kRunSubroutine);
        return false;
    }
    CFuncPage* page = m_pageTable.MakeNumbersFuncPage(&function, site.plain.variableCount, words, count);
    if (!page) {
        RaiseInstructionError(kRunSubroutine, common::Format(Text(Id::VMRunFuncPageFailed), function.signature));
        return false;
    }
    const int32_t number = page->GetNumber();
    if (!EnterLocalPage(number, page)) {
        m_pageTable.Release(number);
        RaiseInstructionError(kRunSubroutine, common::Format(Text(Id::VMRunPushLocalFailed), function.signature));
        return false;
    }
    PushCall(kCallKindNative, function);
    if (!RunNestedFrame(saved, false)) return false;
    // A scalar result is one word; fewer on the stack is the failure
    // PopFromStack reports.
    const uint32_t top = m_intStack.GetCount();
    if (top == 0) {
        RaiseInstructionError(kRunSubroutine, common::Format(Text(Id::VMRunResultFailed), function.signature));
        return false;
    }
    result = m_intStack.GetData()[top - 1];
    (void)m_intStack.Resize(top - 1);
    return true;
}

// Runs the frame the caller has pushed and checks how it ended. After a proper return the local
// stack is back at its saved depth; any other depth counts as a failure, like a halt or a stop. On
// false the stacks are already unwound, so callers just return.
bool CStrellVM::RunNestedFrame(const SNestedState& saved, bool isMethod) {
    RunInstructions(true);

    if (m_halted || m_runState == kStop || m_localPageStack.GetDepth() != saved.localDepth) {
        // Needed when the loop ended by kStop or at a wrong depth, where m_halted may not be set
        // yet: the script that made the call must not run on without its result.
        Halt();
        Unwind(saved);
        return false;
    }
    // OpReturn cleared the flag to end the nested loop; the outer loop still needs it set.
    m_running = true;
    if (isMethod && m_pageTable.Release(m_structPageStack.Top(-1))) {
        m_structPageStack.Pop();
        RefreshStructPage();
    }
    return true;
}

// Brings the machine back to a saved state after a failed nested call. It clears no halt, so the
// script does not resume by itself. Entries below the saved depths are left alone.
void CStrellVM::Unwind(const SNestedState& state) {
    // Frames the nested run left behind, innermost first; their pages go.
    while (m_structPageStack.GetDepth() > state.structDepth) {
        m_pageTable.Release(m_structPageStack.Top());
        m_structPageStack.Pop();
    }
    while (m_localPageStack.GetDepth() > state.localDepth) {
        int32_t number = -1;
        m_localPageStack.Pop(number);
        if (CFuncPage* page = m_pageTable.GetFuncPage(number)) {
            const int32_t parent = page->GetParentPage();
            // Gives back the reference EnterLocalPage counted for the parent, separately from the
            // frame's own page.
            if (parent >= 0) m_pageTable.Release(parent);
            m_pageTable.Release(number);
        }
    }
    while (m_callKindStack.GetDepth() > state.kindDepth) m_callKindStack.Pop();
    while (m_returnStack.GetDepth() > state.returnDepth) m_returnStack.Pop();
    // The stacks were popped directly, so both cached page pointers may be stale until they are
    // set anew here.
    RefreshLocalPage();
    RefreshStructPage();
    // The value stack is only ever shortened: if the callee took more than it left, the missing
    // words are not made up.
    if (m_intStack.GetCount() > state.stackCount) (void)m_intStack.Resize(state.stackCount);
    m_ip = state.ip;
}

// ---- errors

void CStrellVM::Halt() {
    m_running = false;
    m_halted = true;
    // kStop must survive, or an error during shutdown would put the machine back into the debug
    // loop.
    if (m_runState == kRun) m_runState = kDebugLoop;
}

// Shows the error, writes the dump and halts. The result is false in each case, so a caller can
// write `return RaiseError(...)`.
bool CStrellVM::RaiseError(const std::string& text) {
    // While the machine is stopping, errors caused by the stop itself open no dialog.
    if (m_runState == kStop) return false;
    usernotice::CVMErrorDialog dialog;
    dialog.SetMessage(text);
    // The call stack is put into text here, while the failing frames are still on it; Unwind
    // removes them later.
    dialog.Open(GetOwnerWindow(), FormatCallStack());
    WriteErrorDump();
    Halt();
    return false;
}

bool CStrellVM::RaiseInstructionError(const char* name, const std::string& text) {
    return RaiseError(common::Format(Text(Id::VMInstructionError), name, text));
}

void CStrellVM::RaiseRangeError(const char* name, int32_t page, int32_t index) {
    // Read before the dialog opens, so that the message can set the index against the page's real
    // size. Array pages get a wording of their own.
    const int32_t count = m_pageTable.GetVariableCount(page);
    const Id id = m_pageTable.IsArrayPage(page) ? Id::VMArrayRangeError : Id::VMRangeError;
    RaiseInstructionError(name, common::Format(Text(id), page, index, count));
}

// For errors the user may pass over. True means the dialog was shown and answered with going on.
// False does not prove a halt: it also comes back for an error ignored earlier, where the script
// runs on.
bool CStrellVM::ReportError(const std::string& text) {
    if (!m_running) return false;
    const int32_t offset = GetCodeOffset();
    const auto ignored = m_ignoredErrors.find(offset);
    // Matched by code offset and exact text, so the same instruction with another number in its
    // message is shown again.
    if (ignored != m_ignoredErrors.end() && ignored->second.count(text)) return false;

    usernotice::CVMErrorDialog dialog;
    dialog.SetMessage(text);
    const int result = dialog.Open(GetOwnerWindow(), FormatCallStack());
    WriteErrorDump();
    if (result == 0) {
        Halt();
        return false;
    }
    if (dialog.IsIgnoreFromNowOn()) m_ignoredErrors[offset].insert(text);
    return true;
}

std::vector<std::string> CStrellVM::FormatCallStack() const {
    std::vector<std::string> lines;
    if (!IsDebugMode()) return lines;
    // Level 0 is the innermost frame and the bottom page is not listed: a depth of 3 gives levels
    // 0 and 1. An empty stack makes the limit -1 and the list stays empty.
    for (int32_t level = 0; level < m_localPageStack.GetDepth() - 1; ++level)
        lines.push_back(FormatFunctionDisplayName(GetCallStackFunctionName(level)));
    return lines;
}

platform::WindowHandle CStrellVM::GetOwnerWindow() const {
    // Asks the machine's own main system if it has one, otherwise the process-wide service.
    // Without a window the dialogs get a null owner.
    auto* window = static_cast<IMainWindow*>(m_mainSystem ? m_mainSystem->QueryInterface(kIID_IMainWindow)
                                                          : mainsystem::QueryService<IMainWindow>(kIID_IMainWindow));
    return window ? window->GetHWND() : nullptr;
}

void CStrellVM::WriteErrorDump() {
    const std::string& entry = Text(Id::VMDumpMemoryName);
    // The script decides whether there is a dump by having stored this entry; without it nothing
    // is written and no notice appears.
    if (!m_memoryStorage.Exists(entry)) return;
    if (m_memoryStorage.Copy(Text(Id::VMDumpFileName), entry)) usernotice::ShowMessage(Text(Id::VMDumpNotice));
}

// ---- values shared by the instructions

std::string CStrellVM::PopString(const char* name) {
    int32_t number = -1;
    if (!PopInt(number, name)) return {};
    CStringPage* page = m_pageTable.GetStringPage(number);
    if (!page) {
        RaiseInstructionError(name, common::Format(Text(Id::VMStringPageGetFailed), number));
        return {};
    }
    const char* text = page->Get();
    // Copied before the release, because the page and its text may be gone once the reference is
    // dropped.
    std::string copy = text ? text : "";
    if (!m_pageTable.Release(number))
        RaiseInstructionError(name, common::Format(Text(Id::VMStringPageReleaseFailed), number));
    return copy;
}

// Releases one reference for an instruction and reports a failure under the name PageDec,
// whichever instruction asked for it.
bool CStrellVM::PageDec(int32_t page) {
    if (m_pageTable.Release(page)) return true;
    return RaiseInstructionError(kPageDec, common::Format(Text(Id::VMPageDecFailed), page));
}

}  // namespace vant3vm
