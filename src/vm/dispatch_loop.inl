// The interpreter's fast loop, part of execution.cpp (included there only).
//
// The instructions that run in every loop and expression of a script (pushes
// and pops, variable reads and writes, int and float arithmetic and
// comparisons, jumps) run here with ip, the value stack's top and the
// current local and global pages' slots held in locals. The loop dispatches
// on the form of the instruction at ip (fast_forms.h): one instruction, or a
// fused idiom run as one operation. Each form checks first that it can
// finish: enough words on the stack, room for what its instructions push,
// the variables' pages and slots. Only then does it change anything. When a
// check fails, and for every other instruction, the loop writes ip and the
// stack's count back and executes one instruction on the checked path
// (ExecuteNext), which reports the failure with the usual text and leaves the
// usual stack shape, or calls out, raises, re-enters the interpreter. A fused
// form whose check fails thus runs only its first instruction on the checked
// path and the loop goes on from the next, so that messages and stack shapes
// are those of one instruction at a time. The fast path never reports
// anything itself, and behaves as the checked path does on every input it
// accepts.
//
// Nothing on the fast path can change the flags the checked loop looks at
// between two instructions (running, run state, the debugger's go and step
// flags, the trace hook, profiling), the pages' slot buffers or the call
// stacks: only calls out can, so the loop looks at them again after each
// checked instruction only.
//
// The handlers are labels reached through a table of their addresses (a
// GNU extension that GCC and Clang share) rather than cases of a switch:
// each handler goes on to the next without the switch's range check, and
// the compiler can give handlers jumps of their own, which the processor
// predicts better than one jump shared by all of them.

namespace vant3vm {

namespace {

// Ref, Assign and Duplicate of values up to this many words take the fast
// path; longer ones (and a count of 0) the checked one.
constexpr int32_t kFastValueWords = 4;

[[gnu::always_inline]] inline int32_t OperandAt(const uint8_t* at) {
    int32_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

// A value count the fast path takes: 1 to kFastValueWords.
[[gnu::always_inline]] inline bool IsFastValueCount(int32_t n) {
    return static_cast<uint32_t>(n) - 1u < static_cast<uint32_t>(kFastValueWords);
}

// The slots of the page a number names, looked up once per entry into the
// loop: a page that is not a variables page has none.
struct SCachedPage {
    SCachedPage(const CPageTable& pages, int32_t page) : SCachedPage(page, pages.GetVariablePage(page)) {}
    // An empty page's slots are never reached: its count is 0.
    SCachedPage(int32_t page, CVarListPage* variables) : number(page) {
        if (variables) {
            slots = reinterpret_cast<int32_t*>(variables->GetBuffer().GetData());
            count = static_cast<uint32_t>(variables->GetSlotCount());
        }
    }
    // Slot i when the page has it, else null. A page with slots has a
    // buffer: said here, so that the compiler need not test the slot's
    // pointer again.
    [[gnu::always_inline]] int32_t* Slot(int32_t i) const {
        if (static_cast<uint32_t>(i) >= count) return nullptr;
        if (!slots) __builtin_unreachable();
        return slots + i;
    }
    int32_t number;
    int32_t* slots = nullptr;
    uint32_t count = 0;
};

// GetFuncPage, inline: the fast call and return look up two or three pages.
[[gnu::always_inline]] inline CFuncPage* FastFuncPage(const CPageTable& pages, int32_t number) {
    CPage* page = pages.GetPage(number);
    return page && page->GetKind() == kPageFunction ? static_cast<CFuncPage*>(page) : nullptr;
}

// The variables the fast loop reaches: the current local and global pages
// through their caches, every other page through the page table and the
// last one looked up there through a cache of its own.
struct SFastVariables {
    // The n slots of a variables page from `slot` on; null when the number
    // names no variables page or the slots do not all lie inside it.
    [[gnu::always_inline]] int32_t* Find(int32_t page, int32_t slot, int32_t n) {
        if (page == local.number) return InRange(local, slot, n);
        if (page == global.number) return InRange(global, slot, n);
        if (page != other.number) {
            CVarListPage* variables = pages.GetVariablePage(page);
            if (!variables) return nullptr;
            other = SCachedPage(page, variables);
        }
        return InRange(other, slot, n);
    }
    [[gnu::always_inline]] static int32_t* InRange(const SCachedPage& cached, int32_t slot, int32_t n) {
        if (slot < 0 || int64_t{slot} + n > int64_t{cached.count}) return nullptr;
        return cached.slots + slot;
    }
    const CPageTable& pages;
    // Replaced by the fast call and return.
    SCachedPage local;
    const SCachedPage global;
    // Until the loop next runs a checked instruction, no page's slots move
    // and no page goes but a function page the fast return releases, which
    // forgets this one (number -1 names no page).
    SCachedPage other{-1, nullptr};
};

// The three stack shapes of the arithmetic instructions, as their checked
// handlers have them; false (nothing changed) when the checked path must run.

// a → op(a)
template <typename Op>
[[gnu::always_inline]] inline bool FastUnary(const int32_t* base, int32_t* sp, Op op) {
    if (sp - base < 1) return false;
    sp[-1] = op(sp[-1]);
    return true;
}

// a b → op(a, b)
template <typename Op>
[[gnu::always_inline]] inline bool FastBinary(const int32_t* base, int32_t*& sp, Op op) {
    if (sp - base < 2) return false;
    sp[-2] = op(sp[-2], sp[-1]);
    --sp;
    return true;
}

// page slot b → the slot's new value op(slot, b); with `popped` (the Pop
// after it fused) nothing is left.
template <typename Op>
[[gnu::always_inline]] inline bool FastCompoundAssign(SFastVariables& variables, const int32_t* base,
                                                      int32_t*& sp, Op op, bool popped = false) {
    if (sp - base < 3) return false;
    int32_t* target = variables.Find(sp[-3], sp[-2], 1);
    if (!target) return false;
    *target = op(*target, sp[-1]);
    if (popped) {
        sp -= 3;
    } else {
        sp[-3] = *target;
        sp -= 2;
    }
    return true;
}

// page slot → (the slot's value + step, wrapping)
[[gnu::always_inline]] inline bool FastStepVariable(SFastVariables& variables, const int32_t* base,
                                                    int32_t*& sp, uint32_t step) {
    if (sp - base < 2) return false;
    int32_t* target = variables.Find(sp[-2], sp[-1], 1);
    if (!target) return false;
    *target = ops::Word(ops::Bits(*target) + step);
    sp -= 2;
    return true;
}

}  // namespace

bool CStrellVM::CanRunFast(bool nested) const {
    const bool runs = nested ? m_runState != kStop : m_runState == kRun;
    return m_running && runs && m_goFlag && !m_stepFlag && !m_traceCallback && !m_profiler.IsProfiling();
}

// Labels as values are not ISO C++; GCC and Clang warn of them under
// -Wpedantic.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"

void CStrellVM::RunFast(bool nested) {
    using namespace ops;
#define TOVAR_FAST_HANDLER(name) &&form##name,
    static const void* const kHandlers[] = {&&checked, TOVAR_FAST_FORMS(TOVAR_FAST_HANDLER) && classify};
#undef TOVAR_FAST_HANDLER
    static_assert(std::size(kHandlers) == static_cast<size_t>(EFastForm::Unclassified) + 1);

    for (;;) {
        // (Re)loaded after every instruction of the checked path, which may
        // have moved any of them.
        const uint8_t* const codeBase = m_codeBase;
        const uint8_t* const codeEnd = m_codeEnd;
        if (!m_fastForms.IsBuiltFor(codeBase, codeEnd)) m_fastForms.Build(codeBase, codeEnd);
        uint8_t* const forms = m_fastForms.Data();
        const uint8_t* ip = m_ip;
        int32_t* const base = m_intStack.GetData();
        int32_t* sp = base + m_intStack.GetCount();
        int32_t* const limit = base + m_intStack.GetCapacity();
        SFastVariables variables{m_pageTable, SCachedPage(m_pageTable, m_localPageStack.Top(-1)),
                                 SCachedPage(m_pageTable, m_pageTable.GetGlobalPageNumber())};
        const SCachedPage& local = variables.local;
        const SCachedPage& global = variables.global;
        m_fastFrameCount = 0;

// Ends every handler: on to the next form's. The handlers only move ip over
// the instructions their form covers, which lie inside the code, or to a
// jump target the form has found inside it.
#define TOVAR_NEXT() goto* kHandlers[forms[ip - codeBase]]

        if (reinterpret_cast<uintptr_t>(ip) < reinterpret_cast<uintptr_t>(codeBase) ||
            reinterpret_cast<uintptr_t>(ip) > reinterpret_cast<uintptr_t>(codeEnd)) [[unlikely]]
            goto checked;
        TOVAR_NEXT();

    classify: {
        const size_t offset = static_cast<size_t>(ip - codeBase);
        forms[offset] = static_cast<uint8_t>(m_fastForms.ClassifyRun(m_ainFile.functions, offset));
        TOVAR_NEXT();
    }

        // ---- stack, variables
    formPush:
        if (sp == limit) goto checked;
        *sp++ = OperandAt(ip + 2);
        ip += 6;
        TOVAR_NEXT();
    formPop:
        if (sp == base) goto checked;
        --sp;
        ip += 2;
        TOVAR_NEXT();
    formPushGlobalPage:
        if (sp == limit) goto checked;
        *sp++ = global.number;
        ip += 2;
        TOVAR_NEXT();
    formPushLocalPage:
        if (sp == limit) goto checked;
        *sp++ = local.number;
        ip += 2;
        TOVAR_NEXT();
    formPushStructPage:
        if (sp == limit) goto checked;
        *sp++ = m_structPageStack.Top(-1);
        ip += 2;
        TOVAR_NEXT();
    formDuplicate: {
        const int32_t n = OperandAt(ip + 2);
        if (!IsFastValueCount(n) || sp - base < n || limit - sp < n) goto checked;
        for (int32_t i = 0; i < n; ++i) sp[i] = sp[i - n];
        sp += n;
        ip += 6;
        TOVAR_NEXT();
    }
    formStackRotate: {
        const int32_t n = OperandAt(ip + 2);
        const int32_t k = OperandAt(ip + 6);
        if (n < 0 || k < 0 || k > n || sp - base < n) goto checked;
        std::rotate(sp - n, sp - k, sp);
        ip += 10;
        TOVAR_NEXT();
    }
    formRef: {
        const int32_t n = OperandAt(ip + 2);
        if (!IsFastValueCount(n) || sp - base < 2 || limit - (sp - 2) < n) goto checked;
        const int32_t* from = variables.Find(sp[-2], sp[-1], n);
        if (!from) goto checked;
        sp -= 2;
        for (int32_t i = 0; i < n; ++i) *sp++ = from[i];
        ip += 6;
        TOVAR_NEXT();
    }
    formAssign: {
        // The value words move down over the page and slot and stay as the
        // expression's value.
        const int32_t n = OperandAt(ip + 2);
        if (!IsFastValueCount(n) || sp - base < n + 2) goto checked;
        int32_t* value = sp - n - 2;
        int32_t* to = variables.Find(value[0], value[1], n);
        if (!to) goto checked;
        for (int32_t i = 0; i < n; ++i) to[i] = value[i] = value[i + 2];
        sp -= 2;
        ip += 6;
        TOVAR_NEXT();
    }
    formVariableInc:
        if (!FastStepVariable(variables, base, sp, 1u)) goto checked;
        ip += 2;
        TOVAR_NEXT();
    formVariableDec:
        if (!FastStepVariable(variables, base, sp, ~0u)) goto checked;
        ip += 2;
        TOVAR_NEXT();

// The handlers of the operators: one of the three stack shapes.
#define TOVAR_OPERATOR(name, shape, ...)          \
    form##name:                                   \
        if (!shape(__VA_ARGS__)) goto checked;    \
        ip += 2;                                  \
        TOVAR_NEXT();

        // ---- int
        TOVAR_OPERATOR(IntNegate, FastUnary, base, sp, kNegate)
        TOVAR_OPERATOR(IntLogicalNot, FastUnary, base, sp, kLogicalNot)
        TOVAR_OPERATOR(IntBitNot, FastUnary, base, sp, kBitNot)
        TOVAR_OPERATOR(IntToBool, FastUnary, base, sp, kIntToBool)
        TOVAR_OPERATOR(IntPlus, FastBinary, base, sp, kPlus)
        TOVAR_OPERATOR(IntMinus, FastBinary, base, sp, kMinus)
        TOVAR_OPERATOR(IntMultiplies, FastBinary, base, sp, kMultiplies)
        TOVAR_OPERATOR(IntDivides, FastBinary, base, sp, kDivides)
        TOVAR_OPERATOR(IntModulus, FastBinary, base, sp, kModulus)
        TOVAR_OPERATOR(IntBitAnd, FastBinary, base, sp, kBitAnd)
        TOVAR_OPERATOR(IntBitOr, FastBinary, base, sp, kBitOr)
        TOVAR_OPERATOR(IntBitXor, FastBinary, base, sp, kBitXor)
        TOVAR_OPERATOR(IntLeftShift, FastBinary, base, sp, kLeftShift)
        TOVAR_OPERATOR(IntRightShift, FastBinary, base, sp, kRightShift)
        TOVAR_OPERATOR(IntLess, FastBinary, base, sp, kLess)
        TOVAR_OPERATOR(IntGreater, FastBinary, base, sp, kGreater)
        TOVAR_OPERATOR(IntLessEqual, FastBinary, base, sp, kLessEqual)
        TOVAR_OPERATOR(IntGreaterEqual, FastBinary, base, sp, kGreaterEqual)
        TOVAR_OPERATOR(IntNotEqual, FastBinary, base, sp, kNotEqual)
        TOVAR_OPERATOR(IntEqual, FastBinary, base, sp, kEqual)
        TOVAR_OPERATOR(IntPlusAssign, FastCompoundAssign, variables, base, sp, kPlus)
        TOVAR_OPERATOR(IntMinusAssign, FastCompoundAssign, variables, base, sp, kMinus)
        TOVAR_OPERATOR(IntMultipliesAssign, FastCompoundAssign, variables, base, sp, kMultiplies)
        TOVAR_OPERATOR(IntDividesAssign, FastCompoundAssign, variables, base, sp, kDivides)
        TOVAR_OPERATOR(IntModulusAssign, FastCompoundAssign, variables, base, sp, kModulus)
        TOVAR_OPERATOR(IntBitAndAssign, FastCompoundAssign, variables, base, sp, kBitAnd)
        TOVAR_OPERATOR(IntBitOrAssign, FastCompoundAssign, variables, base, sp, kBitOr)
        TOVAR_OPERATOR(IntBitXorAssign, FastCompoundAssign, variables, base, sp, kBitXor)
        TOVAR_OPERATOR(IntLeftShiftAssign, FastCompoundAssign, variables, base, sp, kLeftShift)
        TOVAR_OPERATOR(IntRightShiftAssign, FastCompoundAssign, variables, base, sp, kRightShift)

        // ---- float
        TOVAR_OPERATOR(F_NEGATE, FastUnary, base, sp, kFloatNegate)
        TOVAR_OPERATOR(FloatToInt, FastUnary, base, sp, kFloatToInt)
        TOVAR_OPERATOR(IntToFloat, FastUnary, base, sp, kIntToFloat)
        TOVAR_OPERATOR(F_PLUS, FastBinary, base, sp, kFloatPlus)
        TOVAR_OPERATOR(F_MINUS, FastBinary, base, sp, kFloatMinus)
        TOVAR_OPERATOR(F_MUL, FastBinary, base, sp, kFloatMul)
        TOVAR_OPERATOR(F_DIV, FastBinary, base, sp, kFloatDiv)
        TOVAR_OPERATOR(F_LESS, FastBinary, base, sp, kFloatLess)
        TOVAR_OPERATOR(F_GREATER, FastBinary, base, sp, kFloatGreater)
        TOVAR_OPERATOR(F_LESSEQUAL, FastBinary, base, sp, kFloatLessEqual)
        TOVAR_OPERATOR(F_GREATEREQUAL, FastBinary, base, sp, kFloatGreaterEqual)
        TOVAR_OPERATOR(F_NOTEQUAL, FastBinary, base, sp, kFloatNotEqual)
        TOVAR_OPERATOR(F_EQUAL, FastBinary, base, sp, kFloatEqual)
        TOVAR_OPERATOR(F_PLUSA, FastCompoundAssign, variables, base, sp, kFloatPlus)
        TOVAR_OPERATOR(F_MINUSA, FastCompoundAssign, variables, base, sp, kFloatMinus)
        TOVAR_OPERATOR(F_MULA, FastCompoundAssign, variables, base, sp, kFloatMul)
        TOVAR_OPERATOR(F_DIVA, FastCompoundAssign, variables, base, sp, kFloatDiv)
#undef TOVAR_OPERATOR

        // ---- jumps (their forms have found the targets inside the code)
    formJump:
        ip = codeBase + OperandAt(ip + 2);
        TOVAR_NEXT();
    formIfZero:
        if (sp == base) goto checked;
        ip = *--sp == 0 ? codeBase + OperandAt(ip + 2) : ip + 6;
        TOVAR_NEXT();
    formIfNotZero:
        if (sp == base) goto checked;
        ip = *--sp != 0 ? codeBase + OperandAt(ip + 2) : ip + 6;
        TOVAR_NEXT();

        // ---- calls of plain functions and returns from them: the steps of
        // CallFunc and Return without leaving the loop, taken only where
        // none of their failures can happen, nothing they release can run
        // script code, and there is no profiler to tell.
    formCallFunc: {
        // The form is given only to calls of plain functions, whose address
        // lies inside the code (CFastForms::ClassifyRun).
        const CFastForms::SPlainCall& call = m_fastForms.PlainCalls()[static_cast<uint32_t>(OperandAt(ip + 2))];
        const int32_t count = call.parameterCount;
        // The three call stacks' room in one check: no depth passes the
        // capacity, a power of two, so their bits together stay below it
        // only when every one of them does.
        // The fast frames are never more than the local pages.
        static_assert((CFixedIntStack::kCapacity & (CFixedIntStack::kCapacity - 1)) == 0);
        const auto depths = static_cast<uint32_t>(m_localPageStack.GetDepth() | m_callKindStack.GetDepth() |
                                                  m_returnStack.GetDepth() | m_fastFrameCount);
        // A call with no local page below it is left to the checked path,
        // whose return reports the empty stack.
        if (sp - base < count || depths >= CFixedIntStack::kCapacity || m_localPageStack.IsEmpty()) goto checked;
        // A page not made has changed nothing. The arguments go in the
        // first slots, the first argument's word first.
        // The caller's page: the one the last fast call made, else looked up
        // as the return would.
        CFuncPage* const callerPage = m_fastFrameCount > 0 ? m_localPage : FastFuncPage(m_pageTable, local.number);
        CFuncPage* page = m_pageTable.MakeNumbersFuncPage(call.function, call.variableCount, sp - count,
                                                          static_cast<uint32_t>(count));
        if (!page) goto checked;
        const int32_t number = page->GetNumber();
        sp -= count;
        m_fastFrames[m_fastFrameCount++] = {ip + 6, callerPage, local.number};
        // EnterLocalPage's and PushCall's steps, no profiler on and no
        // parent page recorded for a function that is not a closure.
        m_localPageStack.PushNotFull(number);
        m_localPage = page;
        m_callKindStack.PushNotFull(kCallKindFunction);
        m_returnStack.PushNotFull(static_cast<int32_t>(ip + 6 - codeBase));
        ip = codeBase + call.address;
        variables.local = SCachedPage(number, page);
        TOVAR_NEXT();
    }
    formReturn: {
        if (m_fastFrameCount > 0) {
            // From a call made since the loop last ran a checked
            // instruction: only the loop's forms have run since, so the
            // call stacks hold what the call pushed, the page it made is
            // the current one and the caller's page is still in place.
            const SFastFrame& frame = m_fastFrames[m_fastFrameCount - 1];
            if (frame.returnIp >= codeEnd || (!frame.callerPage && frame.callerNumber != -1)) goto checked;
            --m_fastFrameCount;
            m_callKindStack.DropTop();
            m_localPageStack.DropTop();
            m_returnStack.DropTop();
            CFuncPage* const page = m_localPage;
            m_localPage = frame.callerPage;
            m_pageTable.ReleaseWithNothingToClear(local.number, *page);
            variables.other = SCachedPage(-1, nullptr);
            ip = frame.returnIp;
            variables.local = SCachedPage(frame.callerNumber, frame.callerPage);
            TOVAR_NEXT();
        }
        // What the return pops, in one check as above: a function's call
        // kind and return offset, its page and the caller's below it. The
        // return of a call native code made (a sort's test) ends the run
        // here as well: it pops the same, and its struct page, if any, is
        // the caller's to release.
        const int32_t depth = m_localPageStack.GetDepth();
        if ((static_cast<uint32_t>(depth - 2) | static_cast<uint32_t>(m_callKindStack.GetDepth() - 1) |
             static_cast<uint32_t>(m_returnStack.GetDepth() - 1)) >= CFixedIntStack::kCapacity)
            goto checked;
        const int32_t kind = m_callKindStack.TopNotEmpty();
        if (kind != kCallKindFunction && kind != kCallKindNative) goto checked;
        const int32_t offset = m_returnStack.TopNotEmpty();
        if (static_cast<uint32_t>(offset) >= static_cast<uint32_t>(codeEnd - codeBase)) goto checked;
        const int32_t number = m_localPageStack.TopNotEmpty();
        CPage* page = m_pageTable.GetPage(number);
        if (!page || !page->IsNumbersFuncPage()) goto checked;
        // Native code may run a closure on a page of numbers; the parent
        // page it holds is left to the checked return to release.
        if (kind == kCallKindNative && static_cast<CFuncPage*>(page)->GetParentPage() >= 0) goto checked;
        const int32_t callerNumber = m_localPageStack.At(depth - 2);
        CFuncPage* caller = FastFuncPage(m_pageTable, callerNumber);
        if (!caller && callerNumber != -1) goto checked;
        m_callKindStack.DropTop();
        m_localPageStack.DropTop();
        m_localPage = caller;
        // A plain function's page holds numbers only: clearing it would
        // release nothing.
        m_pageTable.ReleaseWithNothingToClear(number, *page);
        variables.other = SCachedPage(-1, nullptr);
        m_returnStack.DropTop();
        ip = codeBase + offset;
        if (kind == kCallKindNative) {
            m_ip = ip;
            (void)m_intStack.Resize(static_cast<uint32_t>(sp - base));
            m_running = false;
            return;
        }
        variables.local = SCachedPage(callerNumber, caller);
        TOVAR_NEXT();
    }

        // ---- fused forms. Offsets into a form: a page instruction is 2
        // bytes, a Push, Ref, Assign or jump 6 (its operand 2 bytes in), any
        // other instruction 2. The room checked is the deepest the form's
        // instructions push.

// page; Push i  →  page i
#define TOVAR_PAGE_FORMS(Kind, cached)                                                                 \
    form##Kind##Slot:                                                                                  \
        if (limit - sp < 2) goto checked;                                                              \
        sp[0] = cached.number;                                                                         \
        sp[1] = OperandAt(ip + 4);                                                                     \
        sp += 2;                                                                                       \
        ip += 8;                                                                                       \
        TOVAR_NEXT();                                                                                  \
    /* page; Push i; Ref 1  →  V[i] */                                                                 \
    form##Kind##Ref: {                                                                                 \
        const int32_t* from = cached.Slot(OperandAt(ip + 4));                                          \
        if (!from || limit - sp < 2) goto checked;                                                     \
        *sp++ = *from;                                                                                 \
        ip += 14;                                                                                      \
        TOVAR_NEXT();                                                                                  \
    }                                                                                                  \
    /* page; Push i; Ref 1; IntToFloat  →  float(V[i]) */                                              \
    form##Kind##RefToFloat: {                                                                          \
        const int32_t* from = cached.Slot(OperandAt(ip + 4));                                          \
        if (!from || limit - sp < 2) goto checked;                                                     \
        *sp++ = kIntToFloat(*from);                                                                    \
        ip += 16;                                                                                      \
        TOVAR_NEXT();                                                                                  \
    }                                                                                                  \
    /* page; Push i; Push v; Assign 1; Pop  →  V[i] = v */                                             \
    form##Kind##SetConst: {                                                                            \
        int32_t* to = cached.Slot(OperandAt(ip + 4));                                                  \
        if (!to || limit - sp < 3) goto checked;                                                       \
        *to = OperandAt(ip + 10);                                                                      \
        ip += 22;                                                                                      \
        TOVAR_NEXT();                                                                                  \
    }                                                                                                  \
    /* page; Push i; VariableInc or VariableDec [; Jump t] */                                          \
    TOVAR_STEP_FORM(form##Kind##Inc, cached, 1u, false)                                                \
    TOVAR_STEP_FORM(form##Kind##Dec, cached, ~0u, false)                                               \
    TOVAR_STEP_FORM(form##Kind##IncJump, cached, 1u, true)                                             \
    TOVAR_STEP_FORM(form##Kind##DecJump, cached, ~0u, true)
#define TOVAR_STEP_FORM(label, cached, step, jumps)                                                    \
    label: {                                                                                           \
        int32_t* to = cached.Slot(OperandAt(ip + 4));                                                  \
        if (!to || limit - sp < 2) goto checked;                                                       \
        *to = Word(Bits(*to) + (step));                                                                \
        ip = (jumps) ? codeBase + OperandAt(ip + 12) : ip + 10;                                        \
        TOVAR_NEXT();                                                                                  \
    }
        TOVAR_PAGE_FORMS(Local, local)
        TOVAR_PAGE_FORMS(Global, global)
#undef TOVAR_STEP_FORM
#undef TOVAR_PAGE_FORMS

    // Assign 1; Pop
    formAssignPop: {
        if (sp - base < 3) goto checked;
        int32_t* to = variables.Find(sp[-3], sp[-2], 1);
        if (!to) goto checked;
        *to = sp[-1];
        sp -= 3;
        ip += 8;
        TOVAR_NEXT();
    }

// The fused forms of one comparison.
#define TOVAR_COMPARISON_FORMS(X, name, op)                                                           \
    /* c; IfZero t */                                                                                 \
    formIfNot_##name:                                                                                 \
        if (sp - base < 2) goto checked;                                                              \
        sp -= 2;                                                                                      \
        ip = op(sp[0], sp[1]) ? ip + 8 : codeBase + OperandAt(ip + 4);                                \
        TOVAR_NEXT();                                                                                 \
    /* Push K; c; IfZero t */                                                                         \
    formIfNotConst_##name:                                                                            \
        if (sp == base || sp == limit) goto checked;                                                  \
        --sp;                                                                                         \
        ip = op(*sp, OperandAt(ip + 2)) ? ip + 14 : codeBase + OperandAt(ip + 10);                    \
        TOVAR_NEXT();                                                                                 \
    /* page; Push i; Ref 1; Push K; c; IfZero t */                                                    \
    formIfNotLocalConst_##name:                                                                       \
        X(local, op)                                                                                  \
    formIfNotGlobalConst_##name:                                                                      \
        X(global, op)
#define TOVAR_VARIABLE_COMPARISON(cached, op)                                                          \
    {                                                                                                 \
        const int32_t* from = cached.Slot(OperandAt(ip + 4));                                         \
        if (!from || limit - sp < 2) goto checked;                                                    \
        ip = op(*from, OperandAt(ip + 16)) ? ip + 28 : codeBase + OperandAt(ip + 24);                \
        TOVAR_NEXT();                                                                                 \
    }
        TOVAR_FUSED_COMPARISONS(TOVAR_COMPARISON_FORMS, TOVAR_VARIABLE_COMPARISON)
#undef TOVAR_VARIABLE_COMPARISON
#undef TOVAR_COMPARISON_FORMS

// The fused forms of one compound assignment.
#define TOVAR_COMPOUND_FORMS(X, name, op)                                                             \
    /* op; Pop */                                                                                     \
    formPopped_##name:                                                                                \
        if (!FastCompoundAssign(variables, base, sp, op, true)) goto checked;                         \
        ip += 4;                                                                                      \
        TOVAR_NEXT();                                                                                 \
    /* PushLocalPage; Push a; PushLocalPage; Push b; Ref 1; op; Pop  →  L[a] = op(L[a], L[b]) */      \
    formLocalLocal_##name: {                                                                          \
        const int32_t* from = local.Slot(OperandAt(ip + 12));                                         \
        int32_t* to = local.Slot(OperandAt(ip + 4));                                                  \
        if (!from || !to || limit - sp < 4) goto checked;                                             \
        *to = op(*to, *from);                                                                         \
        ip += 26;                                                                                     \
        TOVAR_NEXT();                                                                                 \
    }
        TOVAR_FUSED_COMPOUNDS(TOVAR_COMPOUND_FORMS, _)
#undef TOVAR_COMPOUND_FORMS

// Push K; op  →  op(top, K)
#define TOVAR_BINARY_FORMS(X, name, op)                                                               \
    formConst_##name:                                                                                 \
        if (sp == base || sp == limit) goto checked;                                                  \
        sp[-1] = op(sp[-1], OperandAt(ip + 2));                                                       \
        ip += 8;                                                                                      \
        TOVAR_NEXT();                                                                                 \
    /* page; Push i; Ref 1; Push K; op  →  op(V[i], K) */                                             \
    formLocalConst_##name:                                                                            \
        X(local, op)                                                                                  \
    formGlobalConst_##name:                                                                           \
        X(global, op)                                                                                 \
    /* op; Assign 1; Pop  →  V = op(a, b) from "page slot a b" */                                     \
    formAssigned_##name: {                                                                            \
        if (sp - base < 4) goto checked;                                                              \
        int32_t* to = variables.Find(sp[-4], sp[-3], 1);                                              \
        if (!to) goto checked;                                                                        \
        *to = op(sp[-2], sp[-1]);                                                                     \
        sp -= 4;                                                                                      \
        ip += 10;                                                                                     \
        TOVAR_NEXT();                                                                                 \
    }
#define TOVAR_VARIABLE_BINARY(cached, op)                                                             \
    {                                                                                                 \
        const int32_t* from = cached.Slot(OperandAt(ip + 4));                                         \
        if (!from || limit - sp < 2) goto checked;                                                    \
        *sp++ = op(*from, OperandAt(ip + 16));                                                        \
        ip += 22;                                                                                     \
        TOVAR_NEXT();                                                                                 \
    }
        TOVAR_FUSED_BINARIES(TOVAR_BINARY_FORMS, TOVAR_VARIABLE_BINARY)
#undef TOVAR_VARIABLE_BINARY
#undef TOVAR_BINARY_FORMS
#undef TOVAR_NEXT

    checked:
        // One instruction on the checked path, with the state written back.
        m_ip = ip;
        (void)m_intStack.Resize(static_cast<uint32_t>(sp - base));
        ExecuteNext();
        if (!CanRunFast(nested)) return;
    }
}

#pragma GCC diagnostic pop

}  // namespace vant3vm
