// The int and float arithmetic, bitwise, comparison and conversion
// instructions. Each opcode is one operator on one of three stack shapes (one
// word, two words, a variable and a word); the shapes work on raw words and
// the operators say how the words are read.
//
// These run in every expression of a script: they work in place on the top
// of the value stack and call nothing on the way that succeeds. The
// operators themselves, and what each gives for every input, are in
// instr_ops.h.
#include <cstdint>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "vm/heap/page.h"
#include "vm/heap/page_table.h"
#include "vm/instr_ops.h"
#include "vm/vm.h"

namespace vant3vm {

namespace {

using messages::Id;
using messages::Text;
using namespace ops;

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

}  // namespace

// ---- int, one operand

void CStrellVM::OpIntNegate() { Unary(*this, "IntNegate", kNegate); }
void CStrellVM::OpIntLogicalNot() { Unary(*this, "IntLogicalNot", kLogicalNot); }
void CStrellVM::OpIntBitNot() { Unary(*this, "IntBitNot", kBitNot); }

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

void CStrellVM::OpIntLess() { Binary(*this, "IntLess", kLess); }
void CStrellVM::OpIntGreater() { Binary(*this, "IntGreater", kGreater); }
void CStrellVM::OpIntLessEqual() { Binary(*this, "IntLessEqual", kLessEqual); }
void CStrellVM::OpIntGreaterEqual() { Binary(*this, "IntGreaterEqual", kGreaterEqual); }
void CStrellVM::OpIntNotEqual() { Binary(*this, "IntNotEqual", kNotEqual); }
void CStrellVM::OpIntEqual() { Binary(*this, "IntEqual", kEqual); }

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

void CStrellVM::OpF_NEGATE() { Unary(*this, "F_NEGATE", kFloatNegate); }

void CStrellVM::OpF_PLUS() { Binary(*this, "F_PLUS", kFloatPlus); }
void CStrellVM::OpF_MINUS() { Binary(*this, "F_MINUS", kFloatMinus); }
void CStrellVM::OpF_MUL() { Binary(*this, "F_MUL", kFloatMul); }
void CStrellVM::OpF_DIV() { Binary(*this, "F_DIV", kFloatDiv); }

void CStrellVM::OpF_LESS() { Binary(*this, "F_LESS", kFloatLess); }
void CStrellVM::OpF_GREATER() { Binary(*this, "F_GREATER", kFloatGreater); }
void CStrellVM::OpF_LESSEQUAL() { Binary(*this, "F_LESSEQUAL", kFloatLessEqual); }
void CStrellVM::OpF_GREATEREQUAL() { Binary(*this, "F_GREATEREQUAL", kFloatGreaterEqual); }
void CStrellVM::OpF_NOTEQUAL() { Binary(*this, "F_NOTEQUAL", kFloatNotEqual); }
void CStrellVM::OpF_EQUAL() { Binary(*this, "F_EQUAL", kFloatEqual); }

void CStrellVM::OpF_PLUSA() { CompoundAssign(*this, "F_PLUSA", kFloatPlus); }
void CStrellVM::OpF_MINUSA() { CompoundAssign(*this, "F_MINUSA", kFloatMinus); }
void CStrellVM::OpF_MULA() { CompoundAssign(*this, "F_MULA", kFloatMul); }
void CStrellVM::OpF_DIVA() { CompoundAssign(*this, "F_DIVA", kFloatDiv); }

// ---- conversions

void CStrellVM::OpFloatToInt() { Unary(*this, "FloatToInt", kFloatToInt); }
void CStrellVM::OpIntToFloat() { Unary(*this, "IntToFloat", kIntToFloat); }
void CStrellVM::OpIntToBool() { Unary(*this, "IntToBool", kIntToBool); }

}  // namespace vant3vm
