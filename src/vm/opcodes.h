// The instruction set: opcode numbers, the names under which instructions
// report their failures, and the operands each one carries. Shared by the
// interpreter and the code-file tools, so that both agree on the encoding.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vant3vm {

// Every defined opcode. The stream stores the number as a 16-bit value.
enum class EOpcode : uint16_t {
    Push = 0,
    Pop = 1,
    PushGlobalPage = 4,
    PushLocalPage = 5,
    IntNegate = 6,
    IntLogicalNot = 7,
    IntBitNot = 8,
    IntPlus = 9,
    IntMinus = 10,
    IntMultiplies = 11,
    IntDivides = 12,
    IntModulus = 13,
    IntBitAnd = 14,
    IntBitOr = 15,
    IntBitXor = 16,
    IntLeftShift = 17,
    IntRightShift = 18,
    IntLess = 19,
    IntGreater = 20,
    IntLessEqual = 21,
    IntGreaterEqual = 22,
    IntNotEqual = 23,
    IntEqual = 24,
    IntPlusAssign = 26,
    IntMinusAssign = 27,
    IntMultipliesAssign = 28,
    IntDividesAssign = 29,
    IntModulusAssign = 30,
    IntBitAndAssign = 31,
    IntBitOrAssign = 32,
    IntBitXorAssign = 33,
    IntLeftShiftAssign = 34,
    IntRightShiftAssign = 35,
    F_PLUSA = 37,
    F_MINUSA = 38,
    F_MULA = 39,
    F_DIVA = 40,
    Jump = 44,
    IfZero = 45,
    IfNotZero = 46,
    Return = 47,
    CallFunc = 48,
    VariableInc = 49,
    VariableDec = 50,
    FloatToInt = 51,
    IntToFloat = 52,
    F_NEGATE = 53,
    F_PLUS = 54,
    F_MINUS = 55,
    F_MUL = 56,
    F_DIV = 57,
    F_LESS = 58,
    F_GREATER = 59,
    F_LESSEQUAL = 60,
    F_GREATEREQUAL = 61,
    F_NOTEQUAL = 62,
    F_EQUAL = 63,
    NewString = 65,
    StringPlus = 67,
    StringAssign = 68,
    StringNotEqual = 72,
    StringEqual = 73,
    StructAssign = 78,
    CharRef = 87,
    CharAssign = 88,
    Message = 89,
    CallHll = 90,
    PushStructPage = 91,
    CallMethod = 92,
    Switch = 95,
    StringSwitch = 96,
    FunctionEntry = 97,
    EndOfFile = 98,
    Assert = 111,
    StringLess = 112,
    StringGreater = 113,
    StringLessEqual = 114,
    StringGreaterEqual = 115,
    NewStruct = 118,
    PageDec = 119,
    PageCopy = 121,
    PageInc = 124,
    FunctionEnd = 126,
    RefEqual = 127,
    RefNotEqual = 128,
    IntToBool = 141,
    StringModulus = 148,
    StringPlusAssign = 149,
    VariableSwap = 150,
    CallDelegate = 244,
    DelegateAssign = 250,
    DelegatePlusAssign = 251,
    NewDelegateFromMethod = 253,
    DelegateMinusAssign = 254,
    PrepareCallDelegate = 255,
    NewDelegate = 256,
    StringToMethod = 257,
    PushParentPage = 259,
    ArrayAssign = 260,
    As = 261,
    OptionalAssign = 262,
    DelegatePlus = 264,
    DelegateMinus = 265,
    Duplicate = 266,
    StackRotate = 267,
    Ref = 268,
    Assign = 269,
    ArrayAlloc = 270,
    ArrayNumof = 271,
    ToString = 272,
};

// One past the highest opcode number; everything from here on is undefined.
inline constexpr int kOpcodeLimit = 273;
inline constexpr int kMaxOperands = 3;

// What an operand word means, so that tools can print and resolve it.
enum class EOperandKind : uint8_t {
    Value,            // a word pushed unchanged (int, float bits, page number)
    CodeAddress,      // byte offset from the start of the code
    Function,         // function table index (-1 where "none" is allowed)
    Struct,           // struct table index
    DelegateType,     // function-type table index
    String,           // string table index
    Message,          // message table index
    SwitchTable,      // switch table index
    Library,          // native library index
    LibraryFunction,  // function index inside the preceding library
    TypeTrait,        // small code saying how a value is passed or stored
    TypeCode,         // a type code of the type descriptors
    ArgumentKind,     // what a formatting instruction inserts
    WordCount,        // a number of stack words
    Count,            // a plain count
    Flag,             // zero or nonzero
};

struct SOpcodeInfo {
    uint16_t number;
    const char* mnemonic;
    int operandCount;
    EOperandKind operands[kMaxOperands];
};

// Encoded size of an instruction: the opcode and its operand words.
inline constexpr int InstructionSize(const SOpcodeInfo& info) { return 2 + 4 * info.operandCount; }

bool IsDefinedOpcode(int opcode);
// Null for an undefined opcode.
const SOpcodeInfo* GetOpcodeInfo(int opcode);
// Exact, case-sensitive match; null when no opcode has that name.
const SOpcodeInfo* FindOpcode(std::string_view mnemonic);
// The defined opcodes in ascending number order.
std::span<const SOpcodeInfo> GetOpcodeTable();

}  // namespace vant3vm
