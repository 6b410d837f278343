// The fast loop's view of the code: for every byte offset, the form in which
// the instruction starting there runs. A form is either one instruction of
// the fast path or a fused run of the idioms compiled scripts are made of
// (a variable's page, slot and Ref; a compound assignment and its Pop; a
// comparison with a constant and the IfZero after it, ...), which the loop
// runs with one dispatch instead of one per instruction.
//
// The form of an offset depends only on the bytes from that offset on, so
// the code keeps its meaning at every offset: a jump into the middle of an
// idiom finds the form of the instruction there, and code addresses stay
// byte offsets for errors, the debugger, tracing and saves. A form is given
// only when every instruction it covers lies whole inside the code and its
// jump target inside the code; anything else gets kChecked, the checked
// path of one instruction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vm/ain_file.h"

namespace vant3vm {

// The single instructions of the fast path.
#define TOVAR_FAST_INSTRUCTIONS(X)                                                                                    \
    X(Push) X(Pop) X(PushGlobalPage) X(PushLocalPage) X(PushStructPage) X(Duplicate) X(StackRotate) X(Ref) X(Assign)  \
    X(VariableInc) X(VariableDec) X(IntNegate) X(IntLogicalNot) X(IntBitNot) X(IntPlus) X(IntMinus) X(IntMultiplies) \
    X(IntDivides) X(IntModulus) X(IntBitAnd) X(IntBitOr) X(IntBitXor) X(IntLeftShift) X(IntRightShift) X(IntLess)    \
    X(IntGreater) X(IntLessEqual) X(IntGreaterEqual) X(IntNotEqual) X(IntEqual) X(IntPlusAssign) X(IntMinusAssign)   \
    X(IntMultipliesAssign) X(IntDividesAssign) X(IntModulusAssign) X(IntBitAndAssign) X(IntBitOrAssign)              \
    X(IntBitXorAssign) X(IntLeftShiftAssign) X(IntRightShiftAssign) X(IntToBool) X(F_NEGATE) X(F_PLUS) X(F_MINUS)    \
    X(F_MUL) X(F_DIV) X(F_LESS) X(F_GREATER) X(F_LESSEQUAL) X(F_GREATEREQUAL) X(F_NOTEQUAL) X(F_EQUAL) X(F_PLUSA)    \
    X(F_MINUSA) X(F_MULA) X(F_DIVA) X(FloatToInt) X(IntToFloat) X(Jump) X(IfZero) X(IfNotZero) X(CallFunc) X(Return)

// The int comparisons that fuse with a following IfZero: M(X, opcode, operator).
#define TOVAR_FUSED_COMPARISONS(M, X)                                                                              \
    M(X, IntLess, kLess) M(X, IntGreater, kGreater) M(X, IntLessEqual, kLessEqual)                                \
    M(X, IntGreaterEqual, kGreaterEqual) M(X, IntNotEqual, kNotEqual) M(X, IntEqual, kEqual)

// The compound assignments that fuse with a following Pop and, between two
// local variables, into one register-form operation.
#define TOVAR_FUSED_COMPOUNDS(M, X)                                                                                \
    M(X, IntPlusAssign, kPlus) M(X, IntMinusAssign, kMinus) M(X, IntMultipliesAssign, kMultiplies)                \
    M(X, IntDividesAssign, kDivides) M(X, IntModulusAssign, kModulus) M(X, IntBitAndAssign, kBitAnd)              \
    M(X, IntBitOrAssign, kBitOr) M(X, IntBitXorAssign, kBitXor) M(X, IntLeftShiftAssign, kLeftShift)              \
    M(X, IntRightShiftAssign, kRightShift) M(X, F_PLUSA, kFloatPlus) M(X, F_MINUSA, kFloatMinus)                  \
    M(X, F_MULA, kFloatMul) M(X, F_DIVA, kFloatDiv)

// The two-operand operators that fuse with a Push of their right operand.
#define TOVAR_FUSED_BINARIES(M, X)                                                                                 \
    M(X, IntPlus, kPlus) M(X, IntMinus, kMinus) M(X, IntMultiplies, kMultiplies) M(X, IntDivides, kDivides)       \
    M(X, IntModulus, kModulus) M(X, IntBitAnd, kBitAnd) M(X, IntBitOr, kBitOr) M(X, IntBitXor, kBitXor)           \
    M(X, IntLeftShift, kLeftShift) M(X, IntRightShift, kRightShift) M(X, IntLess, kLess)                          \
    M(X, IntGreater, kGreater) M(X, IntLessEqual, kLessEqual) M(X, IntGreaterEqual, kGreaterEqual)                \
    M(X, IntNotEqual, kNotEqual) M(X, IntEqual, kEqual) M(X, F_PLUS, kFloatPlus) M(X, F_MINUS, kFloatMinus)       \
    M(X, F_MUL, kFloatMul) M(X, F_DIV, kFloatDiv) M(X, F_LESS, kFloatLess) M(X, F_GREATER, kFloatGreater)         \
    M(X, F_LESSEQUAL, kFloatLessEqual) M(X, F_GREATEREQUAL, kFloatGreaterEqual) M(X, F_NOTEQUAL, kFloatNotEqual)  \
    M(X, F_EQUAL, kFloatEqual)

// The fused forms of one comparison: "c; IfZero t", "Push K; c; IfZero t"
// and the local's or global's "page; Push i; Ref 1; Push K; c; IfZero t".
#define TOVAR_COMPARISON_FORM_NAMES(X, name, op) \
    X(IfNot_##name) X(IfNotConst_##name) X(IfNotLocalConst_##name) X(IfNotGlobalConst_##name)
// "op; Pop" and "PushLocalPage; Push a; PushLocalPage; Push b; Ref 1; op; Pop".
#define TOVAR_COMPOUND_FORM_NAMES(X, name, op) X(Popped_##name) X(LocalLocal_##name)
// "Push K; op", the local's or global's "page; Push i; Ref 1; Push K; op",
// and "op; Assign 1; Pop" (a variable set to the result).
#define TOVAR_BINARY_FORM_NAMES(X, name, op) \
    X(Const_##name) X(LocalConst_##name) X(GlobalConst_##name) X(Assigned_##name)

// Every form but kChecked, in the order of the fast loop's handler table.
// Local*/Global* stand for a PushLocalPage/PushGlobalPage and a Push of the
// slot: *Slot alone, *Ref with Ref 1, *RefToFloat with "Ref 1; IntToFloat",
// *SetConst with "Push v; Assign 1; Pop",
// *Inc and *Dec with VariableInc or VariableDec, *IncJump and *DecJump with a
// Jump after those; AssignPop is "Assign 1; Pop".
#define TOVAR_FAST_FORMS(X)                                                                                        \
    TOVAR_FAST_INSTRUCTIONS(X)                                                                                     \
    X(LocalSlot) X(GlobalSlot) X(LocalRef) X(GlobalRef) X(LocalRefToFloat) X(GlobalRefToFloat) X(LocalSetConst)   \
    X(GlobalSetConst) X(AssignPop)                                                                                 \
    X(LocalInc) X(LocalDec) X(GlobalInc) X(GlobalDec) X(LocalIncJump) X(LocalDecJump) X(GlobalIncJump)             \
    X(GlobalDecJump) TOVAR_FUSED_COMPARISONS(TOVAR_COMPARISON_FORM_NAMES, X)                                       \
    TOVAR_FUSED_COMPOUNDS(TOVAR_COMPOUND_FORM_NAMES, X) TOVAR_FUSED_BINARIES(TOVAR_BINARY_FORM_NAMES, X)

#define TOVAR_FAST_FORM_ENUMERATOR(name) name,
// Unclassified: an offset not run yet. Offsets are classified the first time
// the fast loop reaches them, so that loading costs one byte per offset and
// no time for code that never runs.
enum class EFastForm : uint8_t { Checked, TOVAR_FAST_FORMS(TOVAR_FAST_FORM_ENUMERATOR) Unclassified };
#undef TOVAR_FAST_FORM_ENUMERATOR

static_assert(static_cast<int>(EFastForm::Unclassified) < 256, "a form is one byte");

class CFastForms {
public:
    // Prepares the table of the code [begin, end), every offset unclassified;
    // an empty code (null pointers) has only the end's entry.
    void Build(const uint8_t* begin, const uint8_t* end);
    // Whether Build last ran for this code.
    bool IsBuiltFor(const uint8_t* begin, const uint8_t* end) const {
        return m_begin == begin && m_forms.size() == static_cast<size_t>(end - begin) + 1;
    }
    // One entry per byte offset and one for the end of the code, so that an
    // ip anywhere from the first byte to the end has its form.
    uint8_t* Data() { return m_forms.data(); }

    // The form of the instruction at `offset` of the code [code, code + size).
    static EFastForm Classify(const uint8_t* code, size_t size, size_t offset);

    // What the fast call of a plain function needs, decided once per
    // function: not a closure, every variable an int, float or bool (so
    // that its page holds no page and its arguments are plain words), no
    // more argument words than variables, and its address inside the code.
    struct SPlainCall {
        const SFunction* function = nullptr;  // null: not plain
        int32_t address = 0;
        int32_t parameterCount = 0;
        uint32_t variableCount = 0;
    };

    // The form of the instruction at `offset` as the fast loop runs it: the
    // form Classify gives, except that a CallFunc keeps its form only when
    // the function it calls is plain. That function's record is then at its
    // number in PlainCalls() for as long as this table is built for the code.
    EFastForm ClassifyRun(const std::vector<SFunction>& functions, size_t offset);
    const SPlainCall* PlainCalls() const { return m_plainCalls.data(); }
    // The record of function `number` when it is plain; null when it is
    // not, and while no table is built.
    const SPlainCall* FindPlainCall(const std::vector<SFunction>& functions, int32_t number);

private:
    // Fills m_plainCalls when it was made for other functions.
    void ClassifyFunctions(const std::vector<SFunction>& functions);

    const uint8_t* m_begin = nullptr;
    std::vector<uint8_t> m_forms;
    // Per function number, filled when the code's functions are first seen.
    std::vector<SPlainCall> m_plainCalls;
};

}  // namespace vant3vm
