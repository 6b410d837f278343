/*
 * Checks that scenario functions compiled from text can be written as binary images and read back
 * alike, and that damaged images and unstorable sources are refused. Text goes through the
 * compiler into a CFunctionSyntax, the image writer turns that into bytes, and ReadImage fills
 * another CFunctionSyntax from them for comparison. The writer's options override single header
 * fields or cut the output, so that each damaged case differs from a good image in one respect.
 * Index lists are also checked at bit level against a second encoder written out here, and the
 * compiler's refusals are compared as whole messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adv/function_syntax.h"
#include "foundation/fileimage.h"
#include "foundation/shift_rand.h"
#include "tools/adv/scenario_image_writer.h"

namespace {

using advengine::CFunctionSyntax;
using advtools::SScenarioImageOptions;

// Four statements, numbered from 0 as the tests index them: a message, a call, a lower-case if and
// an upper-case one. The call has six arguments, the second of them empty. Both double-byte
// characters sit next to plain text, and the second byte of \x95\x5C is the code of an ASCII
// backslash, so text handled byte by byte would show up as a difference.
const char* const kScenario =
    "void Scene() [\"bgm\", \"town\"] [\"title\", \"\x88\xA1 a\"]\n"
    "{\n"
    "  '\x95\x5C text'\n"
    "  Show(1, , \"s\", -x, 2.5, true);\n"
    "  if (Check(\"q\") == 3) { Go; }\n"
    "  IF (Other() == 0) { }\n"
    "}\n";

// A failing ASSERT_TRUE leaves only this helper, not the test that called it, which goes on with
// whatever function then holds.
void Compile(CFunctionSyntax& function, const std::string& text = kScenario) {
    std::string error;
    ASSERT_TRUE(advtools::CompileScenarioFunction(text, "Scene", function, error)) << error;
}

// The size is passed along because an image is binary: zero bytes may stand anywhere in the string
// and do not end it.
bool Read(CFunctionSyntax& function, const std::string& image) {
    return function.ReadImage(reinterpret_cast<const uint8_t*>(image.data()), image.size());
}

TEST(ScenarioImage, RoundTripGivesTheSameStatements) {
    CFunctionSyntax source;
    Compile(source);
    CFunctionSyntax read;
    ASSERT_TRUE(Read(read, advtools::BuildScenarioImage(source)));
    EXPECT_TRUE(read.IsBuilt());
    // Only the statements come back from an image; the tokens they were built from do not, so code
    // working on a read function cannot rely on them.
    EXPECT_TRUE(read.GetBodyTokens().empty());
    ASSERT_EQ(read.GetStatementCount(), source.GetStatementCount());
    for (int i = 0; i < source.GetStatementCount(); ++i) {
        EXPECT_EQ(read.GetStatementKind(i), source.GetStatementKind(i)) << i;
        EXPECT_EQ(read.GetStatementText(i), source.GetStatementText(i)) << i;
        EXPECT_EQ(read.GetMessageText(i), source.GetMessageText(i)) << i;
        EXPECT_EQ(read.GetCallName(i), source.GetCallName(i)) << i;
        EXPECT_EQ(read.GetIfFunctionName(i), source.GetIfFunctionName(i)) << i;
        EXPECT_EQ(read.GetIfArgument(i), source.GetIfArgument(i)) << i;
        EXPECT_EQ(read.GetIfValue(i), source.GetIfValue(i)) << i;
        EXPECT_EQ(read.IsLowerCaseIf(i), source.IsLowerCaseIf(i)) << i;
        // Images keep no places.
        EXPECT_EQ(read.GetStatementLine(i), 0) << i;
        // Show has six arguments, at 0 to 5, so index 6 also compares what both sides answer past
        // the last one. Statements without arguments go through the same loop, where both sides
        // must agree on null.
        for (int k = 0; k < 7; ++k) {
            const advengine::CValueSyntax* a = source.GetArgument(i, k);
            const advengine::CValueSyntax* b = read.GetArgument(i, k);
            ASSERT_EQ(a == nullptr, b == nullptr) << i << "/" << k;
            if (!a) continue;
            EXPECT_EQ(a->negative, b->negative);
            EXPECT_EQ(a->valueKind, b->valueKind);
            // Each text is decoded through the map of the function it belongs to, so the
            // characters are compared and not the codes, which have a meaning only together with
            // their own map.
            EXPECT_EQ(source.GetCharMap().Decode(a->text), read.GetCharMap().Decode(b->text));
        }
    }
    // Fixed expectations from here on: the loop above would also pass if both sides were wrong in
    // the same way. The string argument "s" appears in the statement text without its quotes.
    EXPECT_EQ(read.GetMessageText(0), "\x95\x5C text");
    EXPECT_EQ(read.GetStatementText(1), "Show(1, , s, -x, 2.5, true);");
    EXPECT_EQ(read.GetAttribute("bgm"), "town");
    EXPECT_EQ(read.GetAttribute("title"), "\x88\xA1 a");
    EXPECT_TRUE(read.HasLowerCaseIf());
    // A second read replaces the first.
    CFunctionSyntax other;
    Compile(other, "void Scene() { 'only' }");
    ASSERT_TRUE(Read(read, advtools::BuildScenarioImage(other)));
    EXPECT_EQ(read.GetStatementCount(), 1);
    // An attribute of the earlier scene must be gone after the second read, and a name that is not
    // there gives an empty string.
    EXPECT_EQ(read.GetAttribute("bgm"), "");
}

TEST(ScenarioImage, RefusesDamagedContainersAndBodies) {
    CFunctionSyntax source;
    Compile(source);
    // Size of the unpacked body, from which the cases one byte too large and one too small are
    // made, and the bound for the cuts below.
    const size_t bodySize = advtools::BuildScenarioBody(source).size();
    // Each row sets one option and leaves the others at their defaults. The tag with zeros needs
    // its explicit length 4, since a string made from the bare literal would end after "SF". The
    // row for missing statements claims 5 where the body holds 4.
    const struct {
        const char* what;
        SScenarioImageOptions options;
    } cases[] = {
        {"tag SF with zeros", {.tag = std::string("SF\0\0", 4)}},
        {"tag SFX", {.tag = "SFX "}},
        {"version 2", {.version = 2}},
        {"version 0", {.version = 0}},
        {"kind 0", {.kindOverride = 0}},
        {"kind 6", {.kindOverride = 6}},
        {"kind 31", {.kindOverride = 31}},
        {"unpacked size 0", {.unpackedSizeOverride = 0}},
        {"unpacked size negative", {.unpackedSizeOverride = -4}},
        {"unpacked size above the cap", {.unpackedSizeOverride = 64 * 1024 * 1024 + 1}},
        {"unpacked size larger than the stream", {.unpackedSizeOverride = static_cast<int32_t>(bodySize + 1)}},
        {"unpacked size smaller than the stream", {.unpackedSizeOverride = static_cast<int32_t>(bodySize - 1)}},
        {"packed size past the file", {.packedSizeOverride = 1 << 30}},
        {"packed size negative", {.packedSizeOverride = -1}},
        {"statement count past the body", {.statementCountOverride = 0x7FFFFFFF}},
        {"statements missing", {.statementCountOverride = source.GetStatementCount() + 1}},
    };
    for (const auto& c : cases) {
        CFunctionSyntax read;
        EXPECT_FALSE(Read(read, advtools::BuildScenarioImage(source, c.options))) << c.what;
    }
    // Every shorter body and every shorter file fails.
    for (size_t cut = 0; cut < bodySize; ++cut) {
        CFunctionSyntax read;
        EXPECT_FALSE(Read(read, advtools::BuildScenarioImage(source, {.bodyLimit = cut}))) << "body " << cut;
    }
    const size_t fileSize = advtools::BuildScenarioImage(source).size();
    for (size_t cut = 0; cut < fileSize; ++cut) {
        CFunctionSyntax read;
        EXPECT_FALSE(Read(read, advtools::BuildScenarioImage(source, {.fileLimit = cut}))) << "file " << cut;
    }
}

// The filler widths and contents of a list of n values, as the format
// defines them: two words a value from a generator seeded with n.
std::vector<uint8_t> ExpectedListBytes(const std::vector<int32_t>& values) {
    // For n = 4 this writes the 32-bit count, then per value a filler of 1 to 4 bits and 16 bits
    // of value, which makes 100 to 112 bits in all.
    fileimage::CFileImageBitMaker maker;
    const auto n = static_cast<int32_t>(values.size());
    maker.WriteInt32(n);
    math::CShiftRand generator;
    generator.Seed(n);
    for (const int32_t value : values) {
        // The order of the two draws is part of the format: the first word gives the filler's
        // width, the second its bits. Swapping them would change both, and the width of every
        // later filler with them.
        const uint32_t w1 = generator.Next();
        const uint32_t w2 = generator.Next();
        maker.WriteBits(static_cast<uint8_t>(w2), static_cast<int>(w1 & 3) + 1);
        maker.WriteUInt16(static_cast<uint16_t>(value));
    }
    return maker.GetVector();
}

TEST(ScenarioImage, IndexListsFollowTheirCountsFillers) {
    const std::vector<int32_t> a = {1, 2, 3, 300};
    const std::vector<int32_t> b = {9, 8, 7, 6};
    fileimage::CFileImageBitMaker both;
    advengine::WriteIndexList(both, a);
    // The size counts a partly filled last byte as whole, so its unused bits are taken off: 13
    // bytes with 5 bits used in the last are 104 - 3 = 101 bits.
    const size_t firstBits = both.GetSize() * 8 - (both.GetBitCount() ? 8 - both.GetBitCount() : 0);
    advengine::WriteIndexList(both, b);
    fileimage::CFileImageBitMaker alone;
    advengine::WriteIndexList(alone, a);
    EXPECT_EQ(alone.GetVector(), ExpectedListBytes(a));
    // The second list of the same count uses the same fillers: it takes as
    // many bits as the first and reads back.
    const size_t allBits = both.GetSize() * 8 - (both.GetBitCount() ? 8 - both.GetBitCount() : 0);
    EXPECT_EQ(allBits, 2 * firstBits);
    // One reader takes both lists in turn. The second begins at the bit where the first ended,
    // with no padding between them, so a filler misread in the first would shift the second.
    fileimage::CFileImageBitAnalyser reader(both.GetData(), both.GetSize());
    advengine::CIndexList readA;
    advengine::CIndexList readB;
    ASSERT_TRUE(advengine::ReadIndexList(reader, readA));
    ASSERT_TRUE(advengine::ReadIndexList(reader, readB));
    EXPECT_EQ(readA, a);
    EXPECT_EQ(readB, b);
    // A list of count 0 is its count alone.
    fileimage::CFileImageBitMaker empty;
    advengine::WriteIndexList(empty, {});
    EXPECT_EQ(empty.GetSize(), 4u);
    EXPECT_EQ(empty.GetBitCount(), 0);
    // Lists of other counts start with other fillers.
    std::vector<int> widthsA;
    std::vector<int> widthsB;
    math::CShiftRand generator;
    generator.Seed(4);
    // The body draws the width word and the loop's step draws and drops the filler word, keeping
    // to two words a value. Both counts are sampled for four values, so the vectors can differ
    // only in their widths and not in length.
    for (int i = 0; i < 4; ++i, generator.Next()) widthsA.push_back(static_cast<int>(generator.Next() & 3) + 1);
    generator.Seed(5);
    for (int i = 0; i < 4; ++i, generator.Next()) widthsB.push_back(static_cast<int>(generator.Next() & 3) + 1);
    EXPECT_NE(widthsA, widthsB);
}

std::string WithAttributes(int count) {
    std::string text = "// a scene\nvoid Scene()";
    for (int i = 0; i < count; ++i) text += " [\"k" + std::to_string(i) + "\", \"v\"]";
    return text + " { 'x' }\n";
}

TEST(ScenarioImage, MoreThanThirtyOneAttributesCannotBeStored) {
    const std::string text = WithAttributes(33);
    // The compiler refuses them.
    CFunctionSyntax refused;
    std::string error;
    EXPECT_FALSE(advtools::CompileScenarioFunction(text, "Scene", refused, error));
    EXPECT_EQ(error, "function 'Scene' line 2 column 6: 33 attributes, more than the 31 an image holds");
    // A fixture writer that asks for them all gets the first 31.
    CFunctionSyntax source;
    // Parse and Build called directly accept all 33 attributes; the limit is checked by the
    // compiler around them. Parse gets the text with a closing zero byte appended.
    ASSERT_TRUE(source.Parse(text + '\0', "Scene"));
    advengine::CToken failing;
    ASSERT_TRUE(source.Build(failing, error)) << error;
    CFunctionSyntax read;
    ASSERT_TRUE(Read(read, advtools::BuildScenarioImage(source)));
    int kept = 0;
    for (int i = 0; i < 33; ++i) kept += read.GetAttribute("k" + std::to_string(i)) == "v" ? 1 : 0;
    EXPECT_EQ(kept, 31);
    EXPECT_EQ(read.GetStatementCount(), 1);
}

// What the scenario compiler refuses, with the file, line and column, in
// UTF-8; nothing is compiled then.
TEST(ScenarioCompiler, RefusesWhatAnArchiveCannotHold) {
    struct SCase {
        const char* what;
        std::vector<advtools::SScenarioSource> sources;
        // Empty: compiles.
        std::string error;
    };
    // Columns count from 1 and, for a repeated function, point at its name: two spaces and "void "
    // put the third A at column 8. A statement that does not build is placed at its own start,
    // column 3, not at the argument that spoils it.
    const SCase cases[] = {
        {"31 attributes", {{"a.txt", WithAttributes(31)}}, ""},
        {"32 attributes",
         {{"a.txt", WithAttributes(32)}},
         "a.txt: function 'Scene' line 2 column 6: 32 attributes, more than the 31 an image holds"},
        {"two functions of one name in a file",
         {{"a.txt", "void A() { 'x' }\nvoid B() { 'y' }\n  void A() { 'z' }\n"}},
         "a.txt: function 'A' line 3 column 8: a second function of this name (the first: a.txt line 1 column 6)"},
        {"two functions of one name in two files",
         {{"a.txt", "void A() { 'x' }\n"}, {"b.txt", "void B() { }\nvoid A() { }\n"}},
         "b.txt: function 'A' line 2 column 6: a second function of this name (the first: a.txt line 1 column 6)"},
        {"distinct names in two files", {{"a.txt", "void A() { }\n"}, {"b.txt", "void B() { }\n"}}, ""},
        {"a statement that does not build, its message in UTF-8",
         {{"a.txt", "void A()\n{\n  f(1 2);\n}\n"}},
         "a.txt: function 'A' line 3 column 3: 函数呼び出しの引数の后がカンマでも)でも有ませんでした。"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<advtools::SCompiledFunction> functions;
        std::string error;
        // The expected error also decides the expected result: an empty one asks for success, and
        // the next check then requires that no message was left behind.
        EXPECT_EQ(advtools::CompileScenarioSources(c.sources, functions, error), c.error.empty());
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
