/*
 * The tests drive CAinBuilder and compare the bytes it produces with expected bytes laid out by
 * hand. Words, Text and Concat spell out those expectations, while WordAt and Inflate read a built
 * file back. Most checks look at a single chunk through BuildChunkContent; others take the
 * uncompressed body from BuildBody or the whole file, header included, from Build. Every test
 * makes its own builder, but calls within a test add up on it, so the order of the steps matters
 * there.
 */
#include "tools/ain/ain_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ain_test_helpers.h"
#include "vm/opcodes.h"

namespace {

using aintest::Inflate;
using aintest::WordAt;
using aintools::CAinBuilder;
using aintools::MakeType;
using aintools::SType;

// Low byte first: 14 becomes 0E 00 00 00 and -1 becomes four FF bytes. The cast to unsigned makes
// the shift of a negative word well defined.
std::vector<uint8_t> Words(std::initializer_list<int32_t> words) {
    std::vector<uint8_t> out;
    for (int32_t w : words) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * i)));
    }
    return out;
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// No terminator is added. Callers that expect one build the string with an explicit length, as in
// std::string("g\0k\0", 4), because a plain literal would stop at its first zero.
std::vector<uint8_t> Text(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

// The tags of a body the builder wrote, stepping over each chunk's content.
std::vector<std::string> TagsIn(const std::vector<uint8_t>& body, const CAinBuilder& builder) {
    std::vector<std::string> tags;
    size_t pos = 0;
    while (pos + 4 <= body.size()) {
        const std::string tag(body.begin() + static_cast<long>(pos), body.begin() + static_cast<long>(pos + 4));
        tags.push_back(tag);
        // The body holds no chunk lengths, so the builder is asked for each content again to learn
        // how far to step: after VERS with one word the next tag is 4 + 4 = 8 bytes on. A body
        // whose content differs from BuildChunkContent would put every later tag out of step.
        pos += 4 + builder.BuildChunkContent(tag).size();
    }
    return tags;
}

TEST(AinBuilder, HeaderDescribesTheCompressedBody) {
    CAinBuilder builder;
    builder.Emit(vant3vm::EOpcode::Return);
    const std::vector<uint8_t> file = builder.Build();
    // An assertion rather than an expectation, because WordAt and the iterators below do not check
    // bounds.
    ASSERT_GE(file.size(), 16u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 3), "AI2");
    EXPECT_EQ(WordAt(file, 4), 0);
    const std::vector<uint8_t> body = builder.BuildBody();
    EXPECT_EQ(WordAt(file, 8), static_cast<int32_t>(body.size()));
    EXPECT_EQ(WordAt(file, 12), static_cast<int32_t>(file.size() - 16));
    // Inflate gives an empty vector when the data does not unpack to the stated size, so this also
    // checks that both sizes in the header fit the data.
    EXPECT_EQ(Inflate(file), body);
}

TEST(AinBuilder, WritesEveryChunkInOrderAndMainOnlyWhenSet) {
    CAinBuilder builder;
    std::vector<std::string> expected = aintools::StandardChunkOrder();
    std::erase(expected, "MAIN");
    EXPECT_EQ(TagsIn(builder.BuildBody(), builder), expected);
    // Index 0 counts as set, even with no function added.
    builder.SetMainFunction(0);
    EXPECT_EQ(TagsIn(builder.BuildBody(), builder), aintools::StandardChunkOrder());
    EXPECT_EQ(builder.BuildChunkContent("VERS"), Words({14}));
    EXPECT_EQ(builder.BuildChunkContent("GVER"), Words({100}));
}

TEST(AinBuilder, MessagesAreScrambledByPosition) {
    CAinBuilder builder;
    builder.AddMessage("abc");
    builder.AddMessage(std::string("\xF0\xA0", 2));
    // Each byte grows by 96 plus its position, modulo 256, and the position starts over with every
    // message. In the second one 0xF0 + 96 = 336 wraps to 80 and 0xA0 + 97 = 257 wraps to 1; the
    // mask also keeps the constants within a byte, as the braces demand.
    const std::vector<uint8_t> expected = Concat({Words({2, 0, 3}),
                                                  {0x61 + 96, 0x62 + 97, 0x63 + 98},
                                                  Words({2}),
                                                  {(0xF0 + 96) & 0xFF, (0xA0 + 97) & 0xFF}});
    EXPECT_EQ(builder.BuildChunkContent("MSG1"), expected);
}

TEST(AinBuilder, TypeDescriptorsNestAsCodeIndexCountSubs) {
    CAinBuilder builder;
    aintools::SGlobalRecord global;
    global.name = "g";
    global.secondName = "k";
    global.type = MakeType(79, -1, MakeType(79, -1, MakeType(13, 2)));
    global.objectGroup = 1;
    builder.AddGlobal(global);
    // Each descriptor is its code, its index and the number of descriptors nested in it, which
    // follow at once. The two outer ones say 1 and the innermost 0; the final word is the object
    // group.
    const std::vector<uint8_t> expected = Concat({Words({1}), Text(std::string("g\0k\0", 4)),
                                                  Words({79, -1, 1, 79, -1, 1, 13, 2, 0}), Words({1})});
    EXPECT_EQ(builder.BuildChunkContent("GLOB"), expected);
}

TEST(AinBuilder, MultiWordParameterIsFollowedByPlaceholders) {
    aintools::SFunctionRecord f;
    f.name = "f";
    f.returnType = MakeType(0);
    aintools::SVariableRecord refInt;
    refInt.name = "r";
    refInt.type = MakeType(18);
    // The parameter of type 18 takes two words, so the call adds a second, nameless variable after
    // it. Two appended parameters thus give three variables and a parameterCount of 3.
    aintools::AppendParameter(f.variables, f.parameterCount, refInt);
    aintools::SVariableRecord flag;
    flag.name = "b";
    flag.type = MakeType(47);
    flag.hasInitialValue = true;
    flag.initialInt = 1;
    aintools::AppendParameter(f.variables, f.parameterCount, flag);
    // Stops the test before variables[1] is read if the placeholder was not added.
    ASSERT_EQ(f.variables.size(), 3u);
    EXPECT_TRUE(aintools::IsPlaceholderVariable(f.variables[1]));
    EXPECT_EQ(f.parameterCount, 3);
    f.address = 0;
    f.checksum = 77;

    CAinBuilder builder;
    builder.AddFunction(f);
    const std::vector<uint8_t> expected = Concat({
        Words({1, 0}), Text(std::string("f\0", 2)), Words({0, -1, 0}),  // address, name, return type
        Words({3, 3, 0, 77}),                                              // words, variables, closure, checksum
        Text(std::string("r\0\0", 3)), Words({18, -1, 0, 0}),              // ref int, no initial value
        Text(std::string("\0\0", 2)), Words({0, -1, 0, 0}),                // its placeholder
        Text(std::string("b\0\0", 3)), Words({47, -1, 0, 1, 1}),           // bool = 1
    });
    EXPECT_EQ(builder.BuildChunkContent("FUNC"), expected);
}

TEST(AinBuilder, InitialValueFollowsTheTypeCode) {
    struct Case {
        SType type;
        std::vector<uint8_t> value;
    };
    const Case cases[] = {
        {MakeType(10), Words({-5})},
        {MakeType(92, 0), Words({-5})},
        {MakeType(11), Words({0x3FC00000})},
        {MakeType(12), Text(std::string("hi\0", 3))},
        {MakeType(79, -1, MakeType(10)), {}},
    };
    // Every case fills in all three initial values, so the bytes show which one the type code
    // picks: the integer for 10 and 92, 1.5 as 0x3FC00000 for 11, the string for 12. Type 79
    // writes the flag but no value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.code);
        aintools::SStructRecord s;
        s.name = "S";
        aintools::SVariableRecord m;
        m.type = c.type;
        m.hasInitialValue = true;
        m.initialInt = -5;
        m.initialFloat = 1.5f;
        m.initialString = "hi";
        s.members.push_back(m);
        CAinBuilder builder;
        builder.AddStruct(s);
        const std::vector<uint8_t> content = builder.BuildChunkContent("STRT");
        // count, "S", no interfaces, -1, -1, one member: "", "", type, flag, value, no vtable
        std::vector<uint8_t> typeBytes;
        CAinBuilder probe;
        aintools::SGlobalRecord g;
        g.type = c.type;
        probe.AddGlobal(g);
        const std::vector<uint8_t> glob = probe.BuildChunkContent("GLOB");
        // The type's bytes are borrowed from a global with empty names: ahead of them stand the
        // count and two terminators, 4 + 2 = 6 bytes, and behind them the object group's 4.
        typeBytes.assign(glob.begin() + 6, glob.end() - 4);
        const std::vector<uint8_t> expected =
            Concat({Words({1}), Text(std::string("S\0", 2)), Words({0, -1, -1, 1}), Text(std::string("\0\0", 2)),
                    typeBytes, Words({1}), c.value, Words({0})});
        EXPECT_EQ(content, expected);
    }
}

TEST(AinBuilder, EmitRefusesUndefinedOpcodesAndWrongCounts) {
    CAinBuilder builder;
    const int32_t one[] = {1};
    EXPECT_FALSE(builder.Emit(25, {}));
    EXPECT_FALSE(builder.Emit(0, {}));
    EXPECT_FALSE(builder.Emit(1, one));
    // A refused Emit must leave nothing behind, not even the opcode.
    EXPECT_EQ(builder.GetCodeSize(), 0);
    EXPECT_TRUE(builder.Emit(vant3vm::EOpcode::CallHll, {0, 2, 3}));
    builder.EmitRaw(25, one);
    // EmitRaw writes the opcode that Emit refused. The code is now (2 + 12) + (2 + 4) = 20 bytes
    // long.
    EXPECT_EQ(builder.GetCode(), Concat({{90, 0}, Words({0, 2, 3}), {25, 0}, Words({1})}));
    EXPECT_TRUE(builder.PatchInt32(2, 9));
    // Four bytes from offset 17 would end at 21, past the 20 there are; 16 is the last offset that
    // fits. Offset 2 above is the first operand, right after the two-byte opcode.
    EXPECT_FALSE(builder.PatchInt32(17, 0));
    EXPECT_EQ(WordAt(builder.GetCode(), 2), 9);
}

TEST(AinBuilder, ChecksumCoversTheFunctionUpToTheNextOne) {
    auto build = [](uint16_t lastOpcode) {
        CAinBuilder builder;
        aintools::SFunctionRecord f;
        f.address = 0;
        builder.AddFunction(f);
        builder.Emit(vant3vm::EOpcode::Pop);
        builder.EmitRaw(lastOpcode);
        // The second function starts where the first one's code ends, at byte 4 after two opcodes
        // without operands. Both builds put it at the same address with the same code, so only the
        // first checksum may differ.
        f.address = builder.GetCodeSize();
        builder.AddFunction(f);
        builder.Emit(vant3vm::EOpcode::Return);
        const std::vector<uint8_t> func = builder.BuildChunkContent("FUNC");
        // Each record: address, "\0", type(12), words, count, closure, checksum.
        return std::make_pair(WordAt(func, 4 + 29), WordAt(func, 4 + 33 + 29));
    };
    const auto [a1, b1] = build(47);
    const auto [a2, b2] = build(1);
    EXPECT_NE(a1, a2) << "editing a body changes its checksum";
    EXPECT_EQ(b1, b2) << "the next function's checksum stays";
}

TEST(AinBuilder, LayoutHooksShapeTheBody) {
    CAinBuilder builder;
    builder.SetChunkOrder({"VERS", "STR0"});
    builder.DuplicateChunk("STR0");
    builder.ReplaceChunkContent("VERS", Words({13}));
    builder.AppendChunk("XXXX", Words({5}));
    builder.AppendRawBytes(Text("CO"));
    // Extra chunks come after the ordered ones and raw bytes last of all, whatever stands in the
    // chunk order.
    const std::vector<uint8_t> expected =
        Concat({Text("VERS"), Words({13}), Text("STR0"), Words({0}), Text("STR0"), Words({0}), Text("XXXX"),
                Words({5}), Text("CO")});
    EXPECT_EQ(builder.BuildBody(), expected);

    builder.OmitChunk("STR0");
    // The limit counts tags too: six bytes are the VERS tag and the first two of its word 13,
    // whose replaced content still applies.
    builder.TruncateBody(6);
    EXPECT_EQ(builder.BuildBody(), Concat({Text("VERS"), {13, 0}}));
}

TEST(AinBuilder, HeaderOverridesAndCutFiles) {
    CAinBuilder builder;
    builder.Header().tag = std::array<uint8_t, 4>{'A', 'I', '3', 7};
    builder.Header().word4 = 1;
    builder.Header().bodySize = 5;
    // Zero is a value to write here, not a sign to work the size out.
    builder.Header().compressedSize = 0;
    std::vector<uint8_t> file = builder.Build();
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 4), Text("AI3\x07"));
    EXPECT_EQ(WordAt(file, 4), 1);
    EXPECT_EQ(WordAt(file, 8), 5);
    EXPECT_EQ(WordAt(file, 12), 0);

    // The file size applies to the finished file: 16 leaves just the header, and a size beyond the
    // data is filled up, with a zero as the last byte.
    builder.Header().fileSize = 16;
    EXPECT_EQ(builder.Build().size(), 16u);
    builder.Header().fileSize = 40000;
    file = builder.Build();
    EXPECT_EQ(file.size(), 40000u);
    EXPECT_EQ(file.back(), 0);
}

}  // namespace
