/*
 * Holds the instruction set as one constant table and answers lookups by opcode number and by
 * mnemonic. A lookup by number goes through an index array built from the table on first use,
 * which maps a number to its row, while a lookup by name scans the rows. Both hand out pointers
 * into the table itself, so results stay valid for the whole run and must not be freed. The table
 * and the index are constant once built, so no order of calls is needed.
 */
#include "vm/opcodes.h"

#include <array>

namespace vant3vm {

namespace {

using K = EOperandKind;

// Rows are kept in ascending number order, which GetOpcodeTable promises to its callers. The
// operand count must agree with the kinds listed, since InstructionSize works from the count
// alone: CallHll with 3 operands takes 2 + 4 * 3 = 14 bytes. Kinds left out of a row are
// zero-initialised and so read as Value; only the first operandCount entries mean anything.
const SOpcodeInfo kOpcodes[] = {
    {0, "Push", 1, {K::Value}},
    {1, "Pop", 0, {}},
    {4, "PushGlobalPage", 0, {}},
    {5, "PushLocalPage", 0, {}},
    {6, "IntNegate", 0, {}},
    {7, "IntLogicalNot", 0, {}},
    {8, "IntBitNot", 0, {}},
    {9, "IntPlus", 0, {}},
    {10, "IntMinus", 0, {}},
    {11, "IntMultiplies", 0, {}},
    {12, "IntDivides", 0, {}},
    {13, "IntModulus", 0, {}},
    {14, "IntBitAnd", 0, {}},
    {15, "IntBitOr", 0, {}},
    {16, "IntBitXor", 0, {}},
    {17, "IntLeftShift", 0, {}},
    {18, "IntRightShift", 0, {}},
    {19, "IntLess", 0, {}},
    {20, "IntGreater", 0, {}},
    {21, "IntLessEqual", 0, {}},
    {22, "IntGreaterEqual", 0, {}},
    {23, "IntNotEqual", 0, {}},
    {24, "IntEqual", 0, {}},
    {26, "IntPlusAssign", 0, {}},
    {27, "IntMinusAssign", 0, {}},
    {28, "IntMultipliesAssign", 0, {}},
    {29, "IntDividesAssign", 0, {}},
    {30, "IntModulusAssign", 0, {}},
    {31, "IntBitAndAssign", 0, {}},
    {32, "IntBitOrAssign", 0, {}},
    {33, "IntBitXorAssign", 0, {}},
    {34, "IntLeftShiftAssign", 0, {}},
    {35, "IntRightShiftAssign", 0, {}},
    {37, "F_PLUSA", 0, {}},
    {38, "F_MINUSA", 0, {}},
    {39, "F_MULA", 0, {}},
    {40, "F_DIVA", 0, {}},
    {44, "Jump", 1, {K::CodeAddress}},
    {45, "IfZero", 1, {K::CodeAddress}},
    {46, "IfNotZero", 1, {K::CodeAddress}},
    {47, "Return", 0, {}},
    {48, "CallFunc", 1, {K::Function}},
    {49, "VariableInc", 0, {}},
    {50, "VariableDec", 0, {}},
    {51, "FloatToInt", 0, {}},
    {52, "IntToFloat", 0, {}},
    {53, "F_NEGATE", 0, {}},
    {54, "F_PLUS", 0, {}},
    {55, "F_MINUS", 0, {}},
    {56, "F_MUL", 0, {}},
    {57, "F_DIV", 0, {}},
    {58, "F_LESS", 0, {}},
    {59, "F_GREATER", 0, {}},
    {60, "F_LESSEQUAL", 0, {}},
    {61, "F_GREATEREQUAL", 0, {}},
    {62, "F_NOTEQUAL", 0, {}},
    {63, "F_EQUAL", 0, {}},
    {65, "NewString", 1, {K::String}},
    {67, "StringPlus", 0, {}},
    {68, "StringAssign", 0, {}},
    {72, "StringNotEqual", 0, {}},
    {73, "StringEqual", 0, {}},
    {78, "StructAssign", 0, {}},
    {87, "CharRef", 0, {}},
    {88, "CharAssign", 0, {}},
    {89, "Message", 1, {K::Message}},
    {90, "CallHll", 3, {K::Library, K::LibraryFunction, K::TypeTrait}},
    {91, "PushStructPage", 0, {}},
    {92, "CallMethod", 1, {K::WordCount}},
    {95, "Switch", 1, {K::SwitchTable}},
    {96, "StringSwitch", 1, {K::SwitchTable}},
    {97, "FunctionEntry", 1, {K::Function}},
    {98, "EndOfFile", 0, {}},
    {111, "Assert", 0, {}},
    {112, "StringLess", 0, {}},
    {113, "StringGreater", 0, {}},
    {114, "StringLessEqual", 0, {}},
    {115, "StringGreaterEqual", 0, {}},
    {118, "NewStruct", 2, {K::Struct, K::Function}},
    {119, "PageDec", 0, {}},
    {121, "PageCopy", 0, {}},
    {124, "PageInc", 0, {}},
    {126, "FunctionEnd", 1, {K::Function}},
    {127, "RefEqual", 0, {}},
    {128, "RefNotEqual", 0, {}},
    {141, "IntToBool", 0, {}},
    {148, "StringModulus", 1, {K::ArgumentKind}},
    {149, "StringPlusAssign", 0, {}},
    {150, "VariableSwap", 1, {K::TypeCode}},
    {244, "CallDelegate", 2, {K::DelegateType, K::CodeAddress}},
    {250, "DelegateAssign", 0, {}},
    {251, "DelegatePlusAssign", 0, {}},
    {253, "NewDelegateFromMethod", 0, {}},
    {254, "DelegateMinusAssign", 0, {}},
    {255, "PrepareCallDelegate", 1, {K::DelegateType}},
    {256, "NewDelegate", 0, {}},
    {257, "StringToMethod", 1, {K::DelegateType}},
    {259, "PushParentPage", 0, {}},
    {260, "ArrayAssign", 0, {}},
    {261, "As", 1, {K::Struct}},
    {262, "OptionalAssign", 1, {K::TypeTrait}},
    {264, "DelegatePlus", 0, {}},
    {265, "DelegateMinus", 0, {}},
    {266, "Duplicate", 1, {K::WordCount}},
    {267, "StackRotate", 2, {K::WordCount, K::Count}},
    {268, "Ref", 1, {K::WordCount}},
    {269, "Assign", 1, {K::WordCount}},
    {270, "ArrayAlloc", 1, {K::Flag}},
    {271, "ArrayNumof", 0, {}},
    {272, "ToString", 1, {K::TypeCode}},
};

// Opcode number to its row, -1 for an undefined number.
std::array<int16_t, kOpcodeLimit> BuildIndex() {
    std::array<int16_t, kOpcodeLimit> index{};
    // The braces above leave zeros, and 0 is the row of Push; without this fill the gaps in the
    // numbering would all resolve to Push.
    index.fill(-1);
    // Numbers and rows drift apart at the gaps: opcode 4 sits in row 2, because 2 and 3 are
    // undefined. A new row needs a number below kOpcodeLimit, as the write is not bounds-checked.
    for (size_t i = 0; i < std::size(kOpcodes); ++i) index[kOpcodes[i].number] = static_cast<int16_t>(i);
    return index;
}

// Built on the first call rather than at program start, so a lookup made from another file's
// static initialiser still finds it filled. The language makes this initialisation safe when
// several threads arrive together.
const std::array<int16_t, kOpcodeLimit>& Index() {
    static const std::array<int16_t, kOpcodeLimit> index = BuildIndex();
    return index;
}

}  // namespace

bool IsDefinedOpcode(int opcode) {
    return GetOpcodeInfo(opcode) != nullptr;
}

const SOpcodeInfo* GetOpcodeInfo(int opcode) {
    // Must come before the cast to size_t, which would turn a negative opcode into a huge index.
    // Numbers inside the range can still be undefined: 25 passes here and gets -1 from the index.
    if (opcode < 0 || opcode >= kOpcodeLimit) return nullptr;
    const int16_t row = Index()[static_cast<size_t>(opcode)];
    return row < 0 ? nullptr : &kOpcodes[row];
}

// A linear scan over the rows, comparing whole names; an empty mnemonic matches none.
const SOpcodeInfo* FindOpcode(std::string_view mnemonic) {
    for (const SOpcodeInfo& info : kOpcodes) {
        if (mnemonic == info.mnemonic) return &info;
    }
    return nullptr;
}

std::span<const SOpcodeInfo> GetOpcodeTable() {
    return kOpcodes;
}

}  // namespace vant3vm
