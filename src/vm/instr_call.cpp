// The call instructions: script functions, script methods, the script's
// message function and native-library functions. A failed call is reported
// under the instruction's name and pushes no frame; CallHll still leaves a
// placeholder of its return type, so that the words after it keep their
// places.
#include "vm/instr_call.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "vm/ain_file.h"
#include "vm/dll_call.h"
#include "vm/heap/function_page.h"
#include "vm/hll_values.h"
#include "vm/native_calls.h"
#include "vm/obj_type.h"
#include "vm/opcodes.h"
#include "vm/vm.h"

namespace vant3vm {

namespace {

using messages::Id;
using messages::Text;

const char* const kCallFuncName = "CallFunc";
const char* const kCallMethodName = "CallMethod";
const char* const kCallHllName = "CallHll";
const char* const kResumeSaveName = "system.ResumeSave";
const char* const kResumeLoadName = "system.ResumeLoad";

// A generic argument that the instruction's type trait turns into a slot
// reference (or an optional value).
constexpr int32_t kTypeHLLParamRef = 75;

ResumeCall g_resumeSave = nullptr;
ResumeCall g_resumeLoad = nullptr;

// The argument words of one call, the former top first (as CallFunction
// takes them). The few words most calls have need no allocation.
class CArgumentWords {
public:
    // Copies the top `count` words of the stack (which holds at least that
    // many) and pops them.
    CArgumentWords(memory::CFastIntVector& stack, uint32_t count) : m_count(count) {
        if (m_count > kInlineWords) m_heap.resize(m_count);
        int32_t* out = Data();
        const uint32_t top = stack.GetCount();
        const int32_t* words = stack.GetData();
        for (uint32_t i = 0; i < m_count; ++i) out[i] = words[top - 1 - i];
        (void)stack.Resize(top - m_count);
    }
    CArgumentWords(const CArgumentWords&) = delete;
    CArgumentWords& operator=(const CArgumentWords&) = delete;

    int32_t* Data() { return m_count > kInlineWords ? m_heap.data() : m_inline; }
    int32_t Count() const { return static_cast<int32_t>(m_count); }

private:
    static constexpr uint32_t kInlineWords = 16;
    uint32_t m_count;
    int32_t m_inline[kInlineWords];
    std::vector<int32_t> m_heap;
};

// The arguments of one native-library call, in declaration order, in the
// machine's frame of the call's nesting level: a call allocates nothing for
// them. Leaving drops every page reference the arguments hold and empties
// the frame for the next call at that level.
class CHLLArguments {
public:
    CHLLArguments(std::vector<std::unique_ptr<SHLLCallFrame>>& frames, size_t& depth) : m_depth(depth) {
        if (frames.size() <= depth) frames.push_back(std::make_unique<SHLLCallFrame>());
        m_frame = frames[depth].get();
        ++depth;
    }
    CHLLArguments(const CHLLArguments&) = delete;
    CHLLArguments& operator=(const CHLLArguments&) = delete;
    ~CHLLArguments() {
        // Releasing a page can run a destructor that calls a library again:
        // it gets the next frame, since this level is still taken.
        for (uint32_t i = 0; i < m_count; ++i) {
            m_frame->pointers[i] = nullptr;
            m_frame->args[i].Clear();
        }
        --m_depth;
    }

    // Pops one argument per declared type, the last one first. False, with
    // nothing popped, when the stack holds fewer words than they take.
    bool Pop(const SHLLFunction& function, int32_t trait, memory::CFastIntVector& stack) {
        static const CObjType kGeneric(kTypeHLLParam);
        const uint32_t count = static_cast<uint32_t>(function.argumentTypes.size());
        std::vector<SHLLArgShape>& known = function.argumentShapes;
        if (known.size() != count) {
            known.clear();
            for (const CObjType& declared : function.argumentTypes) known.push_back(SHLLArgShape::Of(declared, 0));
        }
        const CObjType* types[kMaxHLLArguments];
        int32_t flags[kMaxHLLArguments];
        SHLLArgShape* shapes = m_frame->shapes;
        int64_t words = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const CObjType& declared = function.argumentTypes[i];
            types[i] = &declared;
            flags[i] = 0;
            shapes[i] = known[i];
            // A generic argument's shape is the call's to decide.
            if (declared.code == kTypeHLLParam) {
                flags[i] = trait;
                shapes[i] = SHLLArgShape::Of(declared, trait);
            } else if (declared.code == kTypeHLLParamRef) {
                types[i] = &kGeneric;
                flags[i] =
                    (trait & kHLLArgOptionalBit) != 0 ? (kHLLArgReferenceBit | 1) : (trait | kHLLArgReferenceBit);
                shapes[i] = SHLLArgShape::Of(kGeneric, flags[i]);
            }
            // A type that cannot be popped takes no words and becomes invalid.
            words += std::max(shapes[i].words, 0);
        }
        if (words > stack.GetCount()) return false;
        for (uint32_t i = 0; i < count; ++i) m_frame->pointers[i] = &m_frame->args[i];
        m_count = count;
        for (uint32_t i = count; i-- > 0;)
            (void)m_frame->args[i].PopFromStack(*types[i], flags[i], shapes[i], stack);
        return true;
    }

    // The dispatcher's argument array; null when there are no arguments.
    SHLLArg** Pointers() { return m_count > 0 ? m_frame->pointers : nullptr; }

private:
    SHLLCallFrame* m_frame = nullptr;
    size_t& m_depth;
    uint32_t m_count = 0;
};

// What a value of the type occupies when none could be made: -1 for a
// page, 0 for any other word, and an optional marked empty.
void PushPlaceholder(memory::CFastIntVector& stack, const CObjType& type) {
    if (type.code == kTypeVoid) return;
    const int32_t count = type.GetSlotCount();
    for (int32_t i = 0; i < count; ++i) {
        int32_t word = 0;
        if (type.code == kTypeOptional) {
            word = i + 1 == count ? 1 : -1;
        } else if (i == 0 && HoldsPage(type.code)) {
            word = -1;
        }
        (void)stack.PushBack(word);
    }
}

}  // namespace

void SetResumeCalls(ResumeCall save, ResumeCall load) {
    g_resumeSave = save;
    g_resumeLoad = load;
}

// ---- script functions and methods

void CStrellVM::OpCallFunc() {
    const int32_t number = ReadOperand();
    const SFunction* function = m_ainFile.GetFunction(number);
    if (!function) {
        RaiseInstructionError(kCallFuncName, common::Format(Text(Id::VMFunctionInfoFailed), number));
        return;
    }
    const uint32_t count = static_cast<uint32_t>(std::max(function->parameterCount, 0));
    if (count > m_intStack.GetCount()) {
        RaiseInstructionError(kCallFuncName, Text(Id::VMStackUnderflow));
        return;
    }
    CArgumentWords words(m_intStack, count);
    if (!CallFunction(*function, words.Data(), words.Count(), m_localPageStack.Top(-1)))
        RaiseInstructionError(kCallFuncName, common::Format(Text(Id::VMCallFuncFailed), function->signature));
}

void CStrellVM::OpCallMethod() {
    const int32_t n = ReadOperand();
    // The argument words and the function number beneath them.
    if (n < 0 || static_cast<uint32_t>(n) >= m_intStack.GetCount()) {
        RaiseInstructionError(kCallMethodName, n < 0 ? common::Format(Text(Id::VMInvalidOperand), n)
                                                 : Text(Id::VMStackUnderflow));
        return;
    }
    CArgumentWords words(m_intStack, static_cast<uint32_t>(n));
    int32_t number = 0;
    (void)PopInt(number, kCallMethodName);
    const SFunction* function = m_ainFile.GetFunction(number);
    if (!function) {
        RaiseInstructionError(kCallMethodName, common::Format(Text(Id::VMFunctionInfoFailed), number));
        return;
    }
    int32_t thisPage = -1;
    if (!PopInt(thisPage, kCallMethodName)) return;
    if (thisPage == -1) {
        RaiseInstructionError(kCallMethodName, common::Format(Text(Id::VMCallMethodNullObject), function->signature));
        return;
    }
    if (!CallMethodOn(*function, thisPage, words.Data(), words.Count(), m_localPageStack.Top(-1)))
        RaiseInstructionError(kCallMethodName, common::Format(Text(Id::VMCallMethodFailed), function->signature));
}

// The message runs as a nested call of the script's message function; its
// result is dropped.
void CStrellVM::OpMessage() {
    const int32_t number = ReadOperand();
    const int32_t count = static_cast<int32_t>(m_ainFile.messages.size());
    (void)CallMessageFunction(*this, number, count, m_ainFile.GetMessage(number));
}

// ---- native libraries

void CStrellVM::OpCallHll() {
    const int32_t libraryNumber = ReadOperand();
    const int32_t functionNumber = ReadOperand();
    const int32_t trait = ReadOperand();

    SProfileEntry* profile =
        m_profiler.IsProfiling() ? m_profiler.EnterLibrary(libraryNumber, functionNumber) : nullptr;
    const auto stopProfile = [this, profile] {
        if (!profile || !m_profiler.IsProfiling()) return;
        const SFunction* caller = m_localPage ? m_localPage->GetFunction() : nullptr;
        m_profiler.Leave(profile, caller ? caller->number : -1);
    };

    if (libraryNumber == 0 && (functionNumber == 0 || functionNumber == 1)) {
        const ResumeCall call = functionNumber == 0 ? g_resumeSave : g_resumeLoad;
        if (call) {
            call(*this);
        } else {
            RaiseInstructionError(functionNumber == 0 ? kResumeSaveName : kResumeLoadName,
                                  common::Format(Text(Id::VMInstructionNotImplemented),
                                                 static_cast<int>(EOpcode::CallHll)));
        }
        stopProfile();
        return;
    }

    if (libraryNumber < 0 || static_cast<size_t>(libraryNumber) >= m_ainFile.libraries.size()) {
        RaiseInstructionError(kCallHllName, common::Format(Text(Id::VMHLLInfoFailed), libraryNumber));
        return;
    }
    const SHLLLibrary& library = m_ainFile.libraries[static_cast<size_t>(libraryNumber)];
    const SHLLFunction* function = m_ainFile.GetHLLFunction(libraryNumber, functionNumber);
    if (!function || function->argumentTypes.size() > kMaxHLLArguments) {
        RaiseInstructionError(kCallHllName,
                              common::Format(Text(Id::VMHLLFunctionInfoFailed), library.name, functionNumber));
        return;
    }

    CHLLArguments args(m_hllFrames, m_hllDepth);
    if (!args.Pop(*function, trait, m_intStack)) {
        RaiseInstructionError(kCallHllName, Text(Id::VMStackUnderflow));
        return;
    }

    // Fresh (invalid) until the dispatcher writes it.
    SVMValue result;
    if (library.dispatcher) {
        library.dispatcher(&result, static_cast<unsigned>(functionNumber), args.Pointers());
    } else {
        int32_t unsupported = -1;
        const EDLLCallStatus status = CallDLLFunction(*function, args.Pointers(), result, unsupported);
        if (status == EDLLCallStatus::MissingAddress) {
            RaiseInstructionError(
                kCallHllName, common::Format(Text(Id::VMHLLFunctionPointerFailed), library.name, function->name));
            // Only the returned word of these types would have been pushed.
            const int32_t code = function->returnType.code;
            if (code == kTypeInt || code == kTypeFloat || code == kTypeBool || code == kTypeString)
                PushPlaceholder(m_intStack, function->returnType);
            return;
        }
        // The call was skipped; the result still has the returned word's
        // place filled.
        if (status == EDLLCallStatus::UnsupportedArgument) {
            const CObjType& type = function->argumentTypes[static_cast<size_t>(unsupported)];
            RaiseInstructionError(kCallHllName,
                                  common::Format(Text(Id::VMHLLArgumentTypeUnsupported), type.GetTypeName(&m_ainFile)));
        }
    }
    if (!result.PushToStack(m_intStack)) {
        RaiseInstructionError(kCallHllName, common::Format(Text(Id::VMHLLCallFailed), library.name, function->name));
        PushPlaceholder(m_intStack, function->returnType);
        return;
    }
    stopProfile();
}

}  // namespace vant3vm
