// The int and float arithmetic, bitwise, comparison and conversion
// instructions. Each opcode is one operator on one of three stack shapes (one
// word, two words, a variable and a word); the shapes work on raw words and
// the operators say how the words are read.
//
// These run in every expression of a script: they work in place on the top
// of the value stack and call nothing on the way that succeeds. Every result
// is defined for every input: ints wrap as 32-bit two's complement, division
// by zero and the one quotient that does not fit give fixed values instead of
// trapping, shift counts are taken modulo 32, and float-to-int goes through
// the runtime's one conversion.
#include <bit>
#include <cstdint>

#include "foundation/float_to_int.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "vm/heap/page.h"
#include "vm/heap/page_table.h"
#include "vm/vm.h"

namespace vant3vm {

namespace {

using messages::Id;
using messages::Text;

// ---- the stack shapes

// A stack too short for the instruction: reported, and the result left as 0
// on top of what was there.
[[gnu::noinline, gnu::cold]] void ReportUnderflow(CStrellVM& vm, const char* name) {
    vm.RaiseInstructionError(name, Text(Id::VMStackUnderflow));
    (void)vm.GetValueStack().PushBack(0);
}

// a → op(a)
template <typename Op>
[[gnu::always_inline]] inline void Unary(CStrellVM& vm, const char* name, Op op) {
    memory::CFastIntVector& stack = vm.GetValueStack();
    const uint32_t count = stack.GetCount();
    if (count < 1) [[unlikely]] {
        ReportUnderflow(vm, name);
        return;
    }
    int32_t& top = stack[count - 1];
    top = op(top);
}

// a b → op(a, b); a is the deeper word.
template <typename Op>
[[gnu::always_inline]] inline void Binary(CStrellVM& vm, const char* name, Op op) {
    memory::CFastIntVector& stack = vm.GetValueStack();
    const uint32_t count = stack.GetCount();
    if (count < 2) [[unlikely]] {
        ReportUnderflow(vm, name);
        return;
    }
    int32_t* words = stack.GetData() + (count - 2);
    words[0] = op(words[0], words[1]);
    (void)stack.Resize(count - 1);
}

// page slot b → the slot's new value op(slot, b). When the variable cannot
// be reached the slots stay as they were and b stands in for the result.
// Array pages are reported in the same words as the other pages here.
template <typename Op>
[[gnu::always_inline]] inline void CompoundAssign(CStrellVM& vm, const char* name, Op op) {
    memory::CFastIntVector& stack = vm.GetValueStack();
    const uint32_t count = stack.GetCount();
    if (count < 3) [[unlikely]] {
        ReportUnderflow(vm, name);
        return;
    }
    int32_t* words = stack.GetData() + (count - 3);
    const int32_t page = words[0];
    const int32_t slot = words[1];
    const int32_t right = words[2];
    (void)stack.Resize(count - 2);
    CVarListPage* variables = vm.GetPageTable().GetVariablePage(page);
    if (!variables) [[unlikely]] {
        words[0] = right;
        vm.RaiseInstructionError(name, common::Format(Text(Id::VMPageGetFailed), page));
        return;
    }
    const int32_t slotCount = variables->GetSlotCount();
    // Negative indexes are out of range too.
    if (static_cast<uint32_t>(slot) >= static_cast<uint32_t>(slotCount)) [[unlikely]] {
        words[0] = right;
        vm.RaiseInstructionError(name, common::Format(Text(Id::VMRangeError), page, slot, slotCount));
        return;
    }
    int32_t& target = variables->GetSlots()[slot];
    target = op(target, right);
    words[0] = target;
}

// ---- how the words are read

int32_t Word(uint32_t value) { return static_cast<int32_t>(value); }
uint32_t Bits(int32_t word) { return static_cast<uint32_t>(word); }
float AsFloat(int32_t word) { return std::bit_cast<float>(word); }
int32_t FloatWord(float value) { return std::bit_cast<int32_t>(value); }

// A float operator on two words giving a float word.
template <typename Op>
constexpr auto FloatArithmetic(Op op) {
    return [op](int32_t a, int32_t b) { return FloatWord(op(AsFloat(a), AsFloat(b))); };
}

// A float comparison on two words giving 1 or 0. Every comparison but
// "not equal" is false when either side is NaN.
template <typename Op>
constexpr auto FloatComparison(Op op) {
    return [op](int32_t a, int32_t b) -> int32_t { return op(AsFloat(a), AsFloat(b)) ? 1 : 0; };
}

// ---- the operators shared by the plain and the compound forms

constexpr auto kPlus = [](int32_t a, int32_t b) { return Word(Bits(a) + Bits(b)); };
constexpr auto kMinus = [](int32_t a, int32_t b) { return Word(Bits(a) - Bits(b)); };
constexpr auto kMultiplies = [](int32_t a, int32_t b) { return Word(Bits(a) * Bits(b)); };
// Truncated toward zero; 0 for a zero divisor. The processor traps on the
// quotient of -2147483648 by -1, which wraps to itself here.
constexpr auto kDivides = [](int32_t a, int32_t b) {
    if (b == 0) return 0;
    if (b == -1) return Word(0u - Bits(a));
    return a / b;
};
// The remainder takes the sign of a; 0 for a zero divisor, and by -1 always.
constexpr auto kModulus = [](int32_t a, int32_t b) {
    if (b == 0 || b == -1) return 0;
    return a % b;
};
constexpr auto kBitAnd = [](int32_t a, int32_t b) { return a & b; };
constexpr auto kBitOr = [](int32_t a, int32_t b) { return a | b; };
constexpr auto kBitXor = [](int32_t a, int32_t b) { return a ^ b; };
// Counts are taken modulo 32 (a shift by 33 shifts by 1), as the x86 shift
// instructions do.
constexpr auto kLeftShift = [](int32_t a, int32_t b) { return Word(Bits(a) << (Bits(b) & 31u)); };
// Sign-filling.
constexpr auto kRightShift = [](int32_t a, int32_t b) { return a >> (Bits(b) & 31u); };

constexpr auto kFloatPlus = FloatArithmetic([](float a, float b) { return a + b; });
constexpr auto kFloatMinus = FloatArithmetic([](float a, float b) { return a - b; });
constexpr auto kFloatMul = FloatArithmetic([](float a, float b) { return a * b; });
// A divisor equal to zero (-0.0 too) gives 0.0; a NaN divisor divides.
constexpr auto kFloatDiv = FloatArithmetic([](float a, float b) { return b == 0.0f ? 0.0f : a / b; });

}  // namespace

// ---- int, one operand

void CStrellVM::OpIntNegate() {
    Unary(*this, "IntNegate", [](int32_t a) { return Word(0u - Bits(a)); });
}
void CStrellVM::OpIntLogicalNot() {
    Unary(*this, "IntLogicalNot", [](int32_t a) { return a == 0 ? 1 : 0; });
}
void CStrellVM::OpIntBitNot() {
    Unary(*this, "IntBitNot", [](int32_t a) { return ~a; });
}

// ---- int, two operands

void CStrellVM::OpIntPlus() { Binary(*this, "IntPlus", kPlus); }
void CStrellVM::OpIntMinus() { Binary(*this, "IntMinus", kMinus); }
void CStrellVM::OpIntMultiplies() { Binary(*this, "IntMultiplies", kMultiplies); }
void CStrellVM::OpIntDivides() { Binary(*this, "IntDivides", kDivides); }
void CStrellVM::OpIntModulus() { Binary(*this, "IntModulus", kModulus); }
void CStrellVM::OpIntBitAnd() { Binary(*this, "IntBitAnd", kBitAnd); }
void CStrellVM::OpIntBitOr() { Binary(*this, "IntBitOr", kBitOr); }
void CStrellVM::OpIntBitXor() { Binary(*this, "IntBitXor", kBitXor); }
void CStrellVM::OpIntLeftShift() { Binary(*this, "IntLeftShift", kLeftShift); }
void CStrellVM::OpIntRightShift() { Binary(*this, "IntRightShift", kRightShift); }

void CStrellVM::OpIntLess() {
    Binary(*this, "IntLess", [](int32_t a, int32_t b) { return a < b ? 1 : 0; });
}
void CStrellVM::OpIntGreater() {
    Binary(*this, "IntGreater", [](int32_t a, int32_t b) { return a > b ? 1 : 0; });
}
void CStrellVM::OpIntLessEqual() {
    Binary(*this, "IntLessEqual", [](int32_t a, int32_t b) { return a <= b ? 1 : 0; });
}
void CStrellVM::OpIntGreaterEqual() {
    Binary(*this, "IntGreaterEqual", [](int32_t a, int32_t b) { return a >= b ? 1 : 0; });
}
void CStrellVM::OpIntNotEqual() {
    Binary(*this, "IntNotEqual", [](int32_t a, int32_t b) { return a != b ? 1 : 0; });
}
void CStrellVM::OpIntEqual() {
    Binary(*this, "IntEqual", [](int32_t a, int32_t b) { return a == b ? 1 : 0; });
}

// ---- int, compound assignment

void CStrellVM::OpIntPlusAssign() { CompoundAssign(*this, "IntPlusAssign", kPlus); }
void CStrellVM::OpIntMinusAssign() { CompoundAssign(*this, "IntMinusAssign", kMinus); }
void CStrellVM::OpIntMultipliesAssign() { CompoundAssign(*this, "IntMultipliesAssign", kMultiplies); }
void CStrellVM::OpIntDividesAssign() { CompoundAssign(*this, "IntDividesAssign", kDivides); }
void CStrellVM::OpIntModulusAssign() { CompoundAssign(*this, "IntModulusAssign", kModulus); }
void CStrellVM::OpIntBitAndAssign() { CompoundAssign(*this, "IntBitAndAssign", kBitAnd); }
void CStrellVM::OpIntBitOrAssign() { CompoundAssign(*this, "IntBitOrAssign", kBitOr); }
void CStrellVM::OpIntBitXorAssign() { CompoundAssign(*this, "IntBitXorAssign", kBitXor); }
void CStrellVM::OpIntLeftShiftAssign() { CompoundAssign(*this, "IntLeftShiftAssign", kLeftShift); }
void CStrellVM::OpIntRightShiftAssign() { CompoundAssign(*this, "IntRightShiftAssign", kRightShift); }

// ---- float

// The sign bit alone flips: NaNs keep their payload, 0.0 becomes -0.0.
void CStrellVM::OpF_NEGATE() {
    Unary(*this, "F_NEGATE", [](int32_t a) { return Word(Bits(a) ^ 0x80000000u); });
}

void CStrellVM::OpF_PLUS() { Binary(*this, "F_PLUS", kFloatPlus); }
void CStrellVM::OpF_MINUS() { Binary(*this, "F_MINUS", kFloatMinus); }
void CStrellVM::OpF_MUL() { Binary(*this, "F_MUL", kFloatMul); }
void CStrellVM::OpF_DIV() { Binary(*this, "F_DIV", kFloatDiv); }

void CStrellVM::OpF_LESS() {
    Binary(*this, "F_LESS", FloatComparison([](float a, float b) { return a < b; }));
}
void CStrellVM::OpF_GREATER() {
    Binary(*this, "F_GREATER", FloatComparison([](float a, float b) { return a > b; }));
}
void CStrellVM::OpF_LESSEQUAL() {
    Binary(*this, "F_LESSEQUAL", FloatComparison([](float a, float b) { return a <= b; }));
}
void CStrellVM::OpF_GREATEREQUAL() {
    Binary(*this, "F_GREATEREQUAL", FloatComparison([](float a, float b) { return a >= b; }));
}
void CStrellVM::OpF_NOTEQUAL() {
    Binary(*this, "F_NOTEQUAL", FloatComparison([](float a, float b) { return a != b; }));
}
void CStrellVM::OpF_EQUAL() {
    Binary(*this, "F_EQUAL", FloatComparison([](float a, float b) { return a == b; }));
}

void CStrellVM::OpF_PLUSA() { CompoundAssign(*this, "F_PLUSA", kFloatPlus); }
void CStrellVM::OpF_MINUSA() { CompoundAssign(*this, "F_MINUSA", kFloatMinus); }
void CStrellVM::OpF_MULA() { CompoundAssign(*this, "F_MULA", kFloatMul); }
void CStrellVM::OpF_DIVA() { CompoundAssign(*this, "F_DIVA", kFloatDiv); }

// ---- conversions

// Truncated toward zero; NaN and values outside the int range give
// -2147483648.
void CStrellVM::OpFloatToInt() {
    Unary(*this, "FloatToInt", [](int32_t a) { return common::FloatToInt(AsFloat(a)); });
}
// The nearest float: ints beyond 2^24 lose their low bits.
void CStrellVM::OpIntToFloat() {
    Unary(*this, "IntToFloat", [](int32_t a) { return FloatWord(static_cast<float>(a)); });
}
void CStrellVM::OpIntToBool() {
    Unary(*this, "IntToBool", [](int32_t a) { return a != 0 ? 1 : 0; });
}

}  // namespace vant3vm
