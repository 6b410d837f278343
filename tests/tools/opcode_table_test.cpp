/*
 * Pins the instruction set down as literal numbers, so that a change to the opcode table shows up
 * as a failing count, name or operand. The tests walk GetOpcodeTable for what the table holds as a
 * whole, then compare its entries with what the lookups by number and by name return. The last two
 * tests probe numbers that have no entry and the operand kinds of a few chosen opcodes.
 */
#include "vm/opcodes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using vant3vm::GetOpcodeInfo;
using vant3vm::GetOpcodeTable;

std::set<int> WithOperandCount(int count) {
    std::set<int> numbers;
    for (const auto& info : GetOpcodeTable()) {
        if (info.operandCount == count) numbers.insert(info.number);
    }
    return numbers;
}

TEST(OpcodeTable, DefinesTheInstructionSetWithItsOperandCounts) {
    EXPECT_EQ(GetOpcodeTable().size(), 110u);
    EXPECT_EQ(WithOperandCount(3), (std::set<int>{90}));
    EXPECT_EQ(WithOperandCount(2), (std::set<int>{118, 244, 267}));
    EXPECT_EQ(WithOperandCount(1), (std::set<int>{0, 44, 45, 46, 48, 65, 89, 92, 95, 96, 97, 126, 148, 150, 255,
                                                  257, 261, 262, 266, 268, 269, 270, 272}));
    // 1 + 3 + 23 + 83 = 110, the size checked first, so no entry is left over with some other
    // operand count.
    EXPECT_EQ(WithOperandCount(0).size(), 83u);
}

TEST(OpcodeTable, LooksUpByNumberAndByExactName) {
    std::set<std::string> names;
    // Starting below 0 lets opcode 0 pass the strict comparison, which also rules out a repeated
    // number.
    int previous = -1;
    for (const auto& info : GetOpcodeTable()) {
        EXPECT_GT(info.number, previous) << "ascending order";
        previous = info.number;
        EXPECT_TRUE(names.insert(info.mnemonic).second) << info.mnemonic;
        // Addresses are compared, not contents: both lookups have to return the table's own entry,
        // not a copy of it.
        EXPECT_EQ(GetOpcodeInfo(info.number), &info);
        EXPECT_EQ(vant3vm::FindOpcode(info.mnemonic), &info);
        EXPECT_TRUE(vant3vm::IsDefinedOpcode(info.number));
    }
    struct Case {
        const char* name;
        int number;
        int operands;
    };
    const Case cases[] = {{"Push", 0, 1},         {"F_PLUSA", 37, 0},      {"CallHll", 90, 3},
                          {"FunctionEntry", 97, 1}, {"FunctionEnd", 126, 1}, {"StackRotate", 267, 2},
                          {"ToString", 272, 1},   {"ArrayNumof", 271, 0},  {"EndOfFile", 98, 0}};
    for (const Case& c : cases) {
        const auto* info = vant3vm::FindOpcode(c.name);
        ASSERT_NE(info, nullptr) << c.name;
        EXPECT_EQ(info->number, c.number);
        EXPECT_EQ(info->operandCount, c.operands);
    }
    // Lookup by name minds the case: "Push" is found above, "push" is not.
    EXPECT_EQ(vant3vm::FindOpcode("push"), nullptr);
    EXPECT_EQ(vant3vm::FindOpcode(""), nullptr);
}

TEST(OpcodeTable, GapsAndOutOfRangeNumbersAreUndefined) {
    for (int n : {-1, 2, 3, 25, 36, 41, 43, 64, 66, 79, 86, 93, 99, 110, 120, 163, 243, 252, 258, 263, 273, 65535}) {
        EXPECT_FALSE(vant3vm::IsDefinedOpcode(n)) << n;
        EXPECT_EQ(GetOpcodeInfo(n), nullptr) << n;
    }
    int undefined = 0;
    // With all 110 entries below the limit, 163 gaps put the limit at 273, one past ToString at
    // 272.
    for (int n = 0; n < vant3vm::kOpcodeLimit; ++n) undefined += vant3vm::IsDefinedOpcode(n) ? 0 : 1;
    EXPECT_EQ(undefined, 163);
}

TEST(OpcodeTable, OperandKindsNameWhatTheWordsMean) {
    using K = vant3vm::EOperandKind;
    const auto* callHll = GetOpcodeInfo(90);
    EXPECT_EQ(callHll->operands[0], K::Library);
    EXPECT_EQ(callHll->operands[1], K::LibraryFunction);
    EXPECT_EQ(callHll->operands[2], K::TypeTrait);
    EXPECT_EQ(GetOpcodeInfo(244)->operands[1], K::CodeAddress);
    EXPECT_EQ(GetOpcodeInfo(118)->operands[1], K::Function);
    EXPECT_EQ(GetOpcodeInfo(65)->operands[0], K::String);
    EXPECT_EQ(GetOpcodeInfo(89)->operands[0], K::Message);
    EXPECT_EQ(GetOpcodeInfo(96)->operands[0], K::SwitchTable);
    EXPECT_EQ(vant3vm::InstructionSize(*callHll), 14);
}

}  // namespace
