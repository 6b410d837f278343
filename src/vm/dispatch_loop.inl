// The interpreter's fast loop, part of execution.cpp (included there only).
//
// The instructions that run in every loop and expression of a script (pushes
// and pops, variable reads and writes, int and float arithmetic and
// comparisons, jumps) run here with ip and the value stack's top held in
// locals. Each checks first that it can finish: enough words on the stack,
// room for what it pushes, the variable's page and slots, the jump target.
// Only then does it change anything. When a check fails, and for every other
// instruction, the loop writes ip and the stack's count back and executes
// that one instruction on the checked path (ExecuteNext), which reports the
// failure with the usual text and leaves the usual stack shape, or calls
// out, raises, re-enters the interpreter. The fast path therefore never
// reports anything itself, and behaves as the checked path does on every
// input it accepts.
//
// Nothing on the fast path can change the flags the checked loop looks at
// between two instructions (running, run state, the debugger's go and step
// flags, the trace hook): only calls out can, so the loop looks at them
// again after each checked instruction only.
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

// An opcode and three operands. An instruction that starts closer to the
// end of the code takes the checked path, so that the fast handlers never
// need to check their operands against the end.
constexpr ptrdiff_t kLongestInstruction = 2 + 3 * 4;

// The instructions of the fast path, in the order of its handler table.
#define TOVAR_FAST_INSTRUCTIONS(X)                                                                                    \
    X(Push) X(Pop) X(PushGlobalPage) X(PushLocalPage) X(PushStructPage) X(Duplicate) X(StackRotate) X(Ref) X(Assign)  \
    X(VariableInc) X(VariableDec) X(IntNegate) X(IntLogicalNot) X(IntBitNot) X(IntPlus) X(IntMinus) X(IntMultiplies) \
    X(IntDivides) X(IntModulus) X(IntBitAnd) X(IntBitOr) X(IntBitXor) X(IntLeftShift) X(IntRightShift) X(IntLess)    \
    X(IntGreater) X(IntLessEqual) X(IntGreaterEqual) X(IntNotEqual) X(IntEqual) X(IntPlusAssign) X(IntMinusAssign)   \
    X(IntMultipliesAssign) X(IntDividesAssign) X(IntModulusAssign) X(IntBitAndAssign) X(IntBitOrAssign)              \
    X(IntBitXorAssign) X(IntLeftShiftAssign) X(IntRightShiftAssign) X(IntToBool) X(F_NEGATE) X(F_PLUS) X(F_MINUS)    \
    X(F_MUL) X(F_DIV) X(F_LESS) X(F_GREATER) X(F_LESSEQUAL) X(F_GREATEREQUAL) X(F_NOTEQUAL) X(F_EQUAL) X(F_PLUSA)    \
    X(F_MINUSA) X(F_MULA) X(F_DIVA) X(FloatToInt) X(IntToFloat) X(Jump) X(IfZero) X(IfNotZero)

#define TOVAR_FAST_OPCODE(name) EOpcode::name,
constexpr EOpcode kFastOpcodes[] = {TOVAR_FAST_INSTRUCTIONS(TOVAR_FAST_OPCODE)};
#undef TOVAR_FAST_OPCODE

// The handler of each opcode as an index into the handler table: 0 (the
// checked path) for the instructions not in kFastOpcodes, i + 1 for the
// i-th of them.
constexpr std::array<uint8_t, kOpcodeLimit> BuildFastHandlerIndexes() {
    std::array<uint8_t, kOpcodeLimit> indexes{};
    for (size_t i = 0; i < std::size(kFastOpcodes); ++i)
        indexes[static_cast<size_t>(kFastOpcodes[i])] = static_cast<uint8_t>(i + 1);
    return indexes;
}

constexpr std::array<uint8_t, kOpcodeLimit> kFastHandlerIndexes = BuildFastHandlerIndexes();

[[gnu::always_inline]] inline int32_t OperandAt(const uint8_t* at) {
    int32_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

// A value count the fast path takes: 1 to kFastValueWords.
[[gnu::always_inline]] inline bool IsFastValueCount(int32_t n) {
    return static_cast<uint32_t>(n) - 1u < static_cast<uint32_t>(kFastValueWords);
}

// The n slots of a variables page from `slot` on; null when the number names
// no variables page or the slots do not all lie inside it.
[[gnu::always_inline]] inline int32_t* VariableSlots(const CPageTable& pages, int32_t page, int32_t slot, int32_t n) {
    CVarListPage* variables = pages.GetVariablePage(page);
    if (!variables || slot < 0 || int64_t{slot} + n > variables->GetSlotCount()) return nullptr;
    return variables->GetSlots() + slot;
}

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

// page slot b → the slot's new value op(slot, b)
template <typename Op>
[[gnu::always_inline]] inline bool FastCompoundAssign(const CPageTable& pages, const int32_t* base, int32_t*& sp,
                                                      Op op) {
    if (sp - base < 3) return false;
    int32_t* target = VariableSlots(pages, sp[-3], sp[-2], 1);
    if (!target) return false;
    *target = op(*target, sp[-1]);
    sp[-3] = *target;
    sp -= 2;
    return true;
}

// page slot → (the slot's value + step, wrapping)
[[gnu::always_inline]] inline bool FastStepVariable(const CPageTable& pages, const int32_t* base, int32_t*& sp,
                                                    uint32_t step) {
    if (sp - base < 2) return false;
    int32_t* target = VariableSlots(pages, sp[-2], sp[-1], 1);
    if (!target) return false;
    *target = ops::Word(ops::Bits(*target) + step);
    sp -= 2;
    return true;
}

// A conditional jump whose operand and condition word are there: the word
// is popped and ip moves on or to the target; false (nothing changed) for a
// jump outside the code.
[[gnu::always_inline]] inline bool FastBranch(bool jumps, const uint8_t* codeBase, ptrdiff_t codeSize,
                                              const uint8_t*& ip, int32_t*& sp) {
    if (!jumps) {
        --sp;
        ip += 6;
        return true;
    }
    const int32_t target = OperandAt(ip + 2);
    if (target < 0 || target >= codeSize) return false;
    --sp;
    ip = codeBase + target;
    return true;
}

}  // namespace

bool CStrellVM::CanRunFast(bool nested) const {
    const bool runs = nested ? m_runState != kStop : m_runState == kRun;
    return m_running && runs && m_goFlag && !m_stepFlag && !m_traceCallback;
}

// Labels as values are not ISO C++; GCC and Clang warn of them under
// -Wpedantic.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"

void CStrellVM::RunFast(bool nested) {
    using namespace ops;
#define TOVAR_FAST_HANDLER(name) &&op##name,
    static const void* const kHandlers[] = {&&checked, TOVAR_FAST_INSTRUCTIONS(TOVAR_FAST_HANDLER)};
#undef TOVAR_FAST_HANDLER
    static_assert(std::size(kHandlers) == std::size(kFastOpcodes) + 1);

    for (;;) {
        // (Re)loaded after every instruction of the checked path, which may
        // have moved any of them.
        const uint8_t* const codeBase = m_codeBase;
        const uint8_t* const codeEnd = m_codeEnd;
        const ptrdiff_t codeSize = codeEnd - codeBase;
        // The last address at which a whole instruction fits; 0 when the code
        // holds none.
        const uintptr_t lastFullInstruction =
            codeSize >= kLongestInstruction ? reinterpret_cast<uintptr_t>(codeEnd - kLongestInstruction) : 0;
        const uint8_t* ip = m_ip;
        int32_t* const base = m_intStack.GetData();
        int32_t* sp = base + m_intStack.GetCount();
        int32_t* const limit = base + m_intStack.GetCapacity();
        const CPageTable& pages = m_pageTable;

// Ends every handler: on to the next instruction's.
#define TOVAR_NEXT()                                                                        \
    do {                                                                                    \
        if (reinterpret_cast<uintptr_t>(ip) > lastFullInstruction) [[unlikely]]             \
            goto checked;                                                                   \
        const unsigned opcode = ip[0] | ip[1] << 8;                                         \
        if (opcode >= static_cast<unsigned>(kOpcodeLimit)) [[unlikely]]                    \
            goto checked;                                                                   \
        goto* kHandlers[kFastHandlerIndexes[opcode]];                                       \
    } while (false)

        TOVAR_NEXT();

        // ---- stack, variables
    opPush:
        if (sp == limit) goto checked;
        *sp++ = OperandAt(ip + 2);
        ip += 6;
        TOVAR_NEXT();
    opPop:
        if (sp == base) goto checked;
        --sp;
        ip += 2;
        TOVAR_NEXT();
    opPushGlobalPage:
        if (sp == limit) goto checked;
        *sp++ = pages.GetGlobalPageNumber();
        ip += 2;
        TOVAR_NEXT();
    opPushLocalPage:
        if (sp == limit) goto checked;
        *sp++ = m_localPageStack.Top(-1);
        ip += 2;
        TOVAR_NEXT();
    opPushStructPage:
        if (sp == limit) goto checked;
        *sp++ = m_structPageStack.Top(-1);
        ip += 2;
        TOVAR_NEXT();
    opDuplicate: {
        const int32_t n = OperandAt(ip + 2);
        if (!IsFastValueCount(n) || sp - base < n || limit - sp < n) goto checked;
        for (int32_t i = 0; i < n; ++i) sp[i] = sp[i - n];
        sp += n;
        ip += 6;
        TOVAR_NEXT();
    }
    opStackRotate: {
        const int32_t n = OperandAt(ip + 2);
        const int32_t k = OperandAt(ip + 6);
        if (n < 0 || k < 0 || k > n || sp - base < n) goto checked;
        std::rotate(sp - n, sp - k, sp);
        ip += 10;
        TOVAR_NEXT();
    }
    opRef: {
        const int32_t n = OperandAt(ip + 2);
        if (!IsFastValueCount(n) || sp - base < 2 || limit - (sp - 2) < n) goto checked;
        const int32_t* from = VariableSlots(pages, sp[-2], sp[-1], n);
        if (!from) goto checked;
        sp -= 2;
        for (int32_t i = 0; i < n; ++i) *sp++ = from[i];
        ip += 6;
        TOVAR_NEXT();
    }
    opAssign: {
        // The value words move down over the page and slot and stay as the
        // expression's value.
        const int32_t n = OperandAt(ip + 2);
        if (!IsFastValueCount(n) || sp - base < n + 2) goto checked;
        int32_t* value = sp - n - 2;
        int32_t* to = VariableSlots(pages, value[0], value[1], n);
        if (!to) goto checked;
        for (int32_t i = 0; i < n; ++i) to[i] = value[i] = value[i + 2];
        sp -= 2;
        ip += 6;
        TOVAR_NEXT();
    }
    opVariableInc:
        if (!FastStepVariable(pages, base, sp, 1u)) goto checked;
        ip += 2;
        TOVAR_NEXT();
    opVariableDec:
        if (!FastStepVariable(pages, base, sp, ~0u)) goto checked;
        ip += 2;
        TOVAR_NEXT();

// The handlers of the operators: one of the three stack shapes.
#define TOVAR_OPERATOR(name, shape, ...)          \
    op##name:                                     \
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
        TOVAR_OPERATOR(IntPlusAssign, FastCompoundAssign, pages, base, sp, kPlus)
        TOVAR_OPERATOR(IntMinusAssign, FastCompoundAssign, pages, base, sp, kMinus)
        TOVAR_OPERATOR(IntMultipliesAssign, FastCompoundAssign, pages, base, sp, kMultiplies)
        TOVAR_OPERATOR(IntDividesAssign, FastCompoundAssign, pages, base, sp, kDivides)
        TOVAR_OPERATOR(IntModulusAssign, FastCompoundAssign, pages, base, sp, kModulus)
        TOVAR_OPERATOR(IntBitAndAssign, FastCompoundAssign, pages, base, sp, kBitAnd)
        TOVAR_OPERATOR(IntBitOrAssign, FastCompoundAssign, pages, base, sp, kBitOr)
        TOVAR_OPERATOR(IntBitXorAssign, FastCompoundAssign, pages, base, sp, kBitXor)
        TOVAR_OPERATOR(IntLeftShiftAssign, FastCompoundAssign, pages, base, sp, kLeftShift)
        TOVAR_OPERATOR(IntRightShiftAssign, FastCompoundAssign, pages, base, sp, kRightShift)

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
        TOVAR_OPERATOR(F_PLUSA, FastCompoundAssign, pages, base, sp, kFloatPlus)
        TOVAR_OPERATOR(F_MINUSA, FastCompoundAssign, pages, base, sp, kFloatMinus)
        TOVAR_OPERATOR(F_MULA, FastCompoundAssign, pages, base, sp, kFloatMul)
        TOVAR_OPERATOR(F_DIVA, FastCompoundAssign, pages, base, sp, kFloatDiv)
#undef TOVAR_OPERATOR

        // ---- jumps
    opJump: {
        const int32_t target = OperandAt(ip + 2);
        if (target < 0 || target >= codeSize) goto checked;
        ip = codeBase + target;
        TOVAR_NEXT();
    }
    opIfZero:
        if (sp == base || !FastBranch(sp[-1] == 0, codeBase, codeSize, ip, sp)) goto checked;
        TOVAR_NEXT();
    opIfNotZero:
        if (sp == base || !FastBranch(sp[-1] != 0, codeBase, codeSize, ip, sp)) goto checked;
        TOVAR_NEXT();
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

#undef TOVAR_FAST_INSTRUCTIONS

}  // namespace vant3vm
