/*
 * Builds small code files in memory with a chunk writer and checks what the loader makes of them.
 * The helper functions write bodies that are valid except for the number under test, MakeFile
 * wraps a body into a file, and Load hands it to CAinFile under a fixed name. The fixture puts a
 * scripted dialog backend in place, so a refusal can be checked by the exact text shown as well as
 * by the tables left empty. One long table of refused files is matched by a short one of files
 * just inside the same limits. The remaining tests read the tables of a shared sample body, its
 * lookups by name, signature, number and address, the current-file pointer and the function
 * checksums.
 */
#include "vm/ain_file.h"
#include "vm/library_binding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/few_lines.h"
#include "foundation/format.h"
#include "foundation/keyed_hash.h"
#include "foundation/messages.h"
#include "platform/text/codepage.h"
#include "platform/window/dialog.h"
#include "support/temp_dir.h"
#include "vm/ain_fixture.h"
#include "vm/checksum.h"

namespace {

using ainfixture::CBodyWriter;
using ainfixture::MakeFile;
using ainfixture::SHeader;
using ainfixture::Sub;
using ainfixture::Type;
using messages::Id;
using vant3vm::CAinFile;
using Bytes = std::vector<uint8_t>;

// The name goes both into the loader and into the expected texts, so a message naming another file
// would fail the comparison.
const std::string kName = "game\\code.ain";

// Expected texts are formatted from the same message table the loader uses, so rewording a message
// does not break these tests. The call inside must stay qualified as messages::Text, since the
// plain name means this template.
template <class... Args>
std::string Text(Id id, const Args&... args) {
    return common::Format(messages::Text(id), args...);
}

// This text names the file but not the chunk or the reason. Many different refusals share it, so a
// case expecting it proves that the file was refused, not which check did it.
std::string ChunkParseText() { return Text(Id::AinChunkParseFailed, kName); }

// Every text the loader shows ends up here, back in the runtime's code page.
class AinFileTest : public ::testing::Test {
protected:
    // The backend is a process-wide pointer to a member of the fixture. TearDown clears it before
    // the member is destroyed, or the next dialog would go to a dead object.
    void SetUp() override { platform::SetDialogBackend(&m_dialogs); }
    void TearDown() override { platform::SetDialogBackend(nullptr); }

    // Boxes pile up for the whole test, so a caller notes ShownCount() first and passes it here to
    // get just the later ones. The requests hold UTF-8, while the expected texts are in the code
    // page, hence the conversion back.
    std::vector<std::string> ShownSince(size_t first) const {
        std::vector<std::string> texts;
        const auto& shown = m_dialogs.ShownMessageBoxes();
        for (size_t i = first; i < shown.size(); ++i) {
            std::string text;
            EXPECT_TRUE(platform::text::Utf8ToCodePage(shown[i].request.text, text));
            texts.push_back(text);
        }
        return texts;
    }
    size_t ShownCount() const { return m_dialogs.ShownMessageBoxes().size(); }

    platform::CScriptedDialogBackend m_dialogs;
};

bool Load(CAinFile& ain, const Bytes& file) { return ain.LoadFromMemory(file.data(), file.size(), kName); }

// Besides the tables, the two plain numbers must be back at their defaults. The sample sets them
// to 0 and 123, so a value left over from an earlier load shows up here as something other than -1
// and 100.
void ExpectEmpty(const CAinFile& ain) {
    EXPECT_EQ(ain.code.GetSize(), 0u);
    EXPECT_TRUE(ain.messages.empty());
    EXPECT_TRUE(ain.stringOffsets.empty());
    EXPECT_TRUE(ain.stringPool.empty());
    EXPECT_TRUE(ain.functions.empty());
    EXPECT_TRUE(ain.functionTypes.empty());
    EXPECT_TRUE(ain.structs.empty());
    EXPECT_TRUE(ain.enumNames.empty());
    EXPECT_TRUE(ain.libraries.empty());
    EXPECT_TRUE(ain.globals.empty());
    EXPECT_TRUE(ain.switchTables.empty());
    EXPECT_TRUE(ain.objectGroups.empty());
    EXPECT_TRUE(ain.functionsByName.empty());
    EXPECT_TRUE(ain.functionsBySignature.empty());
    EXPECT_TRUE(ain.structsByName.empty());
    EXPECT_TRUE(ain.functionsByAddress.empty());
    EXPECT_EQ(ain.mainFunction, -1);
    EXPECT_EQ(ain.gameVersion, 100);
}

// ---- bodies for the cases

CBodyWriter WithCode(int32_t size = 16) {
    // With the default size the offsets 0 to 15 lie inside the code, and 16 is the first one
    // outside, which is the value the refusal cases use.
    CBodyWriter w;
    w.Tag("CODE").Int(size).Raw(std::string(static_cast<size_t>(size), '\0'));
    return w;
}

// Code of 16 bytes and one function "f" at offset 4.
CBodyWriter OneFunction() {
    // With a single function, 0 is the one valid function number. The cases therefore use 1 as the
    // first number past the end and -1 or -2 as those below the start.
    CBodyWriter w = WithCode();
    w.Tag("FUNC").Int(1).Function({4, "f", Type(0)});
    return w;
}

// A global of the given type, to carry a type descriptor into the file.
CBodyWriter GlobalOfType(const ainfixture::SType& type) {
    // A global is stored as name, second name, type and object group. The group is -1 for none, so
    // no group table is needed and the type alone decides whether the file loads.
    CBodyWriter w;
    w.Tag("GLOB").Int(1).Str("g").Str("").Type(type).Int(-1);
    return w;
}

// Starts from a plain int and wraps it in one array type for each level, so Nested(2) is an array
// of arrays of int. The tests use 32, which loads, and 33, which is refused.
ainfixture::SType Nested(int levels) {
    ainfixture::SType type = Type(10);
    for (int i = 0; i < levels; ++i) type = Sub(79, type);
    return type;
}

// A library "Math" (a built-in name, so that it binds) with one function of n int arguments.
CBodyWriter LibraryWithArguments(int n, int functions = 1) {
    // The chunk holds the library count, then the library's name and its function count. Each
    // function follows with its name, return type and argument count, and each argument with a
    // name and a type. The functions share the name "F", so each one refused gives the same report
    // line.
    CBodyWriter w;
    w.Tag("HLL0").Int(1).Str("Math").Int(functions);
    for (int f = 0; f < functions; ++f) {
        w.Str("F").Type(Type(0)).Int(n);
        for (int i = 0; i < n; ++i) w.Str("a").Type(Type(10));
    }
    return w;
}

// The report of `functions` functions "F" of 27 arguments: a few of them,
// then one line counting the rest.
std::string OverArgumentsReport(size_t functions) {
    // The report is one text with a line for each function up to kTold, and the counting line
    // appears only beyond that. For 500 functions it holds kTold equal lines and one line stating
    // 500 - kTold; for exactly kTold functions there is no counting line.
    const size_t told = std::min(functions, common::CFewLines::kTold);
    std::string report;
    for (size_t i = 0; i < told; ++i) report += "hll [Math] Function [F] Over NumofParameter [27]\n";
    if (functions > told) report += Text(Id::LinesLeftUntold, kName, uint64_t(functions - told)) + "\n";
    return report;
}

// A struct "S" with the given constructor, destructor, interface and method.
CBodyWriter StructRefs(int32_t constructor, int32_t destructor, int32_t interfaceStruct, int32_t method) {
    // The file order differs from the parameter order: the interface count and its pair of numbers
    // come first, then constructor, destructor, a member count of 0, and one method. In a refusal
    // case one argument is out of range while the others stay valid: interface 0 is "S" itself,
    // method 0 is "f", and -1 means no constructor or destructor.
    CBodyWriter w = OneFunction();
    w.Tag("STRT").Int(1).Str("S").Int(1).Int(interfaceStruct).Int(0).Int(constructor).Int(destructor);
    w.Int(0).Int(1).Int(method);
    return w;
}

// Takes the file by value, so the caller's sample stays whole for the cases that follow. The
// header's stated sizes are left as they were, which is what makes a cut of one byte at the end a
// contradiction.
Bytes Truncated(Bytes file, size_t size) {
    file.resize(size);
    return file;
}

// The first 18 bytes stay intact, so the header still reads correctly and the refusal has to come
// from inflating the stream. XOR with a value other than zero changes each byte it touches,
// whatever the byte was.
Bytes Corrupted(Bytes file) {
    for (size_t i = 18; i < file.size(); ++i) file[i] ^= 0x5A;
    return file;
}

// The text is the complete content of the one dialog the refusal may show, not a part to search
// for.
struct SFailCase {
    const char* what;
    Bytes file;
    std::string text;
};

// Cases mostly come from a valid body with one thing wrong, often by the smallest step: one byte
// missing at the end, a stated size one too long or too short, nesting of 33 where 32 loads. Keep
// new cases that narrow, because the shared parse text would hide a refusal caused by something
// else.
std::vector<SFailCase> FailCases() {
    const Bytes sample = MakeFile(ainfixture::SampleBody());
    const std::string parse = ChunkParseText();
    // Some cases fail late on purpose. The unknown chunk "XY" follows a whole sample body, so the
    // tables have been read by the time the file is refused, and they must still end up empty.
    std::vector<SFailCase> cases = {
        // The header.
        {"15 bytes", Truncated(sample, 15), Text(Id::AinReadFailed, kName)},
        {"16 bytes with compressed size 0", Truncated(MakeFile({}, SHeader{.compressedSize = 0}), 16),
         Text(Id::AinInflateFailed, kName)},
        {"tag AI3", MakeFile({}, SHeader{.tag = "AI3"}), Text(Id::AinOldVersion, kName)},
        {"word at 4 not 0", MakeFile({}, SHeader{.word = 1}), Text(Id::AinOldVersion, kName)},
        {"compressed size past the end", Truncated(sample, sample.size() - 1), Text(Id::AinInflateFailed, kName)},
        {"stated body one byte longer",
         MakeFile(ainfixture::SampleBody(),
                  SHeader{.bodySize = static_cast<uint32_t>(ainfixture::SampleBody().size() + 1)}),
         Text(Id::AinInflateFailed, kName)},
        {"stated body one byte shorter",
         MakeFile(ainfixture::SampleBody(),
                  SHeader{.bodySize = static_cast<uint32_t>(ainfixture::SampleBody().size() - 1)}),
         Text(Id::AinInflateFailed, kName)},
        {"stated body above the cap", MakeFile(Bytes(1 << 16, 0), SHeader{.bodySize = (256u << 20) + 1}),
         Text(Id::AinInflateFailed, kName)},
        {"stated body beyond what the stream can hold", MakeFile({}, SHeader{.bodySize = 100000}),
         Text(Id::AinInflateFailed, kName)},
        {"corrupt stream", Corrupted(sample), Text(Id::AinInflateFailed, kName)},

        // Chunk framing.
        {"unknown chunk", MakeFile(CBodyWriter().Tag("VERS").Int(14).Tag("ABCD").Int(0).Bytes()),
         Text(Id::AinUnknownChunk, kName, std::string("ABCD"))},
        {"unknown chunk after every table", MakeFile(CBodyWriter().Append(ainfixture::SampleBody()).Tag("XY").Int(0).Bytes()),
         Text(Id::AinUnknownChunk, kName, std::string("XY"))},
        {"version 13", MakeFile(CBodyWriter().Tag("VERS").Int(13).Bytes()), Text(Id::AinVersionUnsupported, 13)},
        {"body ends inside a tag", MakeFile(CBodyWriter().Tag("VERS").Int(14).Raw("FU").Bytes()), parse},
        {"repeated chunk", MakeFile(CBodyWriter().Tag("ENUM").Int(0).Tag("ENUM").Int(0).Bytes()), parse},
        {"repeated version", MakeFile(CBodyWriter().Tag("VERS").Int(14).Tag("VERS").Int(14).Bytes()), parse},
        {"string without its zero byte", MakeFile(CBodyWriter().Tag("FUNC").Int(1).Int(4).Raw(std::string(40, 'x')).Bytes()),
         parse},
        {"message word not 0", MakeFile(CBodyWriter().Tag("MSG1").Int(0).Int(1).Bytes()), parse},

        // Native libraries and string switches.
        {"27 library arguments", MakeFile(LibraryWithArguments(27).Bytes()),
         "hll [Math] Function [F] Over NumofParameter [27]\n"},
        {"as many functions of 27 arguments as are told",
         MakeFile(LibraryWithArguments(27, int(common::CFewLines::kTold)).Bytes()),
         OverArgumentsReport(common::CFewLines::kTold)},
        {"one more", MakeFile(LibraryWithArguments(27, int(common::CFewLines::kTold) + 1).Bytes()),
         OverArgumentsReport(common::CFewLines::kTold + 1)},
        {"500 functions of 27 arguments", MakeFile(LibraryWithArguments(27, 500).Bytes()),
         OverArgumentsReport(500)},
        {"string switch number = string count",
         MakeFile(WithCode().Tag("STR0").Int(1).Str("a").Tag("SWI0").Int(1).Int(4).Int(-1).Int(1).Int(1).Int(0).Bytes()),
         Text(Id::AinSwitchTableFailed)},
        {"string switch without strings",
         MakeFile(WithCode().Tag("SWI0").Int(1).Int(4).Int(-1).Int(1).Int(0).Int(0).Bytes()),
         Text(Id::AinSwitchTableFailed)},

        // Types.
        {"type nested 33 deep", MakeFile(GlobalOfType(Nested(33)).Bytes()), parse},
        {"array without element type", MakeFile(GlobalOfType(Type(79)).Bytes()), parse},
        {"optional without inner type", MakeFile(GlobalOfType(Type(86)).Bytes()), parse},
        {"int with a sub-type", MakeFile(GlobalOfType(Sub(10, Type(10))).Bytes()), parse},
        {"reference with two sub-types",
         MakeFile(GlobalOfType(ainfixture::SType{82, -1, {Type(10), Type(10)}}).Bytes()), parse},

        // Function records.
        {"more parameter words than variables",
         MakeFile(WithCode().Tag("FUNC").Int(1).Function({4, "f", Type(0), 1, {}}).Bytes()), parse},
        {"negative parameter words",
         MakeFile(WithCode().Tag("FUNC").Int(1).Function({4, "f", Type(0), -1, {}}).Bytes()), parse},

        // Numbers the machine follows.
        {"function at the end of the code",
         MakeFile(WithCode().Tag("FUNC").Int(1).Function({16, "f", Type(0)}).Bytes()), parse},
        {"function before the code", MakeFile(WithCode().Tag("FUNC").Int(1).Function({-1, "f", Type(0)}).Bytes()),
         parse},
        {"function without code", MakeFile(CBodyWriter().Tag("FUNC").Int(1).Function({0, "f", Type(0)}).Bytes()),
         parse},
        {"main beyond the functions", MakeFile(OneFunction().Tag("MAIN").Int(1).Bytes()), parse},
        {"main below -1", MakeFile(OneFunction().Tag("MAIN").Int(-2).Bytes()), parse},
        {"constructor beyond the functions", MakeFile(StructRefs(1, -1, 0, 0).Bytes()), parse},
        {"destructor below -1", MakeFile(StructRefs(-1, -2, 0, 0).Bytes()), parse},
        {"interface beyond the structs", MakeFile(StructRefs(-1, -1, 1, 0).Bytes()), parse},
        {"method beyond the functions", MakeFile(StructRefs(-1, -1, 0, 1).Bytes()), parse},
        {"method -1", MakeFile(StructRefs(-1, -1, 0, -1).Bytes()), parse},
        {"object group beyond the groups",
         MakeFile(CBodyWriter().Tag("OBJG").Int(1).Str("grp").Tag("GLOB").Int(1).Str("g").Str("k").Type(Type(10)).Int(1).Bytes()),
         parse},
        {"switch default at the end of the code",
         MakeFile(WithCode().Tag("SWI0").Int(1).Int(2).Int(16).Int(0).Bytes()), parse},
        {"switch case before the code",
         MakeFile(WithCode().Tag("SWI0").Int(1).Int(2).Int(-1).Int(1).Int(7).Int(-1).Bytes()), parse},
    };

    // Negative counts and counts the remaining bytes cannot hold, chunk by chunk.
    struct SCountCase {
        const char* what;
        CBodyWriter body;
    };
    // Each body is well formed up to the count of -1. For counts inside a record the outer count
    // is 1 and the fields before it are valid, so reading reaches the inner count instead of
    // stopping earlier. A negative count taken as unsigned would become a huge one.
    const std::vector<SCountCase> counts = {
        {"CODE", CBodyWriter().Tag("CODE").Int(-1)},
        {"MSG1", CBodyWriter().Tag("MSG1").Int(-1).Int(0)},
        {"message length", CBodyWriter().Tag("MSG1").Int(1).Int(0).Int(-1)},
        {"FUNC", CBodyWriter().Tag("FUNC").Int(-1)},
        {"function variables", WithCode().Tag("FUNC").Int(1).Int(4).Str("f").Type(Type(0)).Int(0).Int(-1).Int(0).Int(0)},
        {"DELG", CBodyWriter().Tag("DELG").Int(0).Int(-1)},
        {"STRT", CBodyWriter().Tag("STRT").Int(-1)},
        {"struct interfaces", CBodyWriter().Tag("STRT").Int(1).Str("S").Int(-1).Int(-1).Int(-1).Int(0).Int(0)},
        {"struct members", CBodyWriter().Tag("STRT").Int(1).Str("S").Int(0).Int(-1).Int(-1).Int(-1).Int(0)},
        {"struct methods", CBodyWriter().Tag("STRT").Int(1).Str("S").Int(0).Int(-1).Int(-1).Int(0).Int(-1)},
        {"GLOB", CBodyWriter().Tag("GLOB").Int(-1)},
        {"HLL0", CBodyWriter().Tag("HLL0").Int(-1)},
        {"library functions", CBodyWriter().Tag("HLL0").Int(1).Str("L").Int(-1)},
        {"library arguments", CBodyWriter().Tag("HLL0").Int(1).Str("L").Int(1).Str("F").Type(Type(0)).Int(-1)},
        {"SWI0", CBodyWriter().Tag("SWI0").Int(-1)},
        {"switch cases", CBodyWriter().Tag("SWI0").Int(1).Int(2).Int(-1).Int(-1)},
        {"STR0", CBodyWriter().Tag("STR0").Int(-1)},
        {"ENUM", CBodyWriter().Tag("ENUM").Int(-1)},
        {"OBJG", CBodyWriter().Tag("OBJG").Int(-1)},
    };
    // These bodies are wrapped here because they all expect the same parse text; the chunk's name
    // only serves to tell the cases apart in a failure trace.
    for (const SCountCase& c : counts) {
        cases.push_back({c.what, MakeFile(c.body.Bytes()), parse});
    }
    // Positive counts that the body cannot back: 17 bytes of code with 16 present, four strings
    // with three present, a message of 1000 bytes with three present. The large ones guard the
    // arithmetic too: 0x10000000 times a record size of 16 is 2^32, which wraps to 0 in 32 bits
    // and would pass a careless comparison with the bytes left.
    const std::vector<SCountCase> tooMany = {
        {"CODE", CBodyWriter().Tag("CODE").Int(17).Raw(std::string(16, '\0'))},
        {"STR0", CBodyWriter().Tag("STR0").Int(4).Str("a").Str("b").Str("c")},
        {"FUNC", CBodyWriter().Tag("FUNC").Int(0x7FFFFFFF)},
        {"GLOB", CBodyWriter().Tag("GLOB").Int(0x10000000).Raw(std::string(64, '\0'))},
        {"MSG1", CBodyWriter().Tag("MSG1").Int(1).Int(0).Int(1000).Raw("abc")},
    };
    for (const SCountCase& c : tooMany) {
        cases.push_back({c.what, MakeFile(c.body.Bytes()), parse});
    }
    return cases;
}

// The object is filled from the sample before the bad file is loaded into it. On a fresh object
// the tables would be empty anyway, and a loader that forgot to clear them would pass.
TEST_F(AinFileTest, EveryRefusalShowsItsTextOnceAndLeavesTheTablesEmpty) {
    const Bytes sample = MakeFile(ainfixture::SampleBody());
    for (const SFailCase& c : FailCases()) {
        SCOPED_TRACE(c.what);
        CAinFile ain;
        // A refused file must not leave anything of an earlier load behind.
        ASSERT_TRUE(Load(ain, sample));
        // Counted after the sample has loaded, so the comparison below sees just the dialogs of
        // the refused load. Comparing with a list of one text also catches a refusal that is
        // reported twice.
        const size_t before = ShownCount();
        EXPECT_FALSE(Load(ain, c.file));
        EXPECT_EQ(ShownSince(before), std::vector<std::string>{c.text});
        ExpectEmpty(ain);
    }
}

// The accepting side of the limits in FailCases: nesting of 32 against 33, 26 library arguments
// against 27, a main function of -1 against -2. Change both tables together when a limit moves.
// The empty body shows that no chunk is required, the version included.
TEST_F(AinFileTest, AcceptsWhatTheLimitsAllow) {
    struct SCase {
        const char* what;
        Bytes body;
    };
    const std::vector<SCase> cases = {
        {"empty body", {}},
        {"no version chunk", WithCode().Bytes()},
        {"body ends right after a chunk", CBodyWriter().Tag("VERS").Int(14).Bytes()},
        {"type nested 32 deep", GlobalOfType(Nested(32)).Bytes()},
        {"26 library arguments", LibraryWithArguments(26).Bytes()},
        {"main -1", OneFunction().Tag("MAIN").Int(-1).Bytes()},
        {"empty tables", CBodyWriter().Tag("FUNC").Int(0).Tag("STR0").Int(0).Tag("MSG1").Int(0).Int(0).Bytes()},
        {"code of size 0", CBodyWriter().Tag("CODE").Int(0).Bytes()},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CAinFile ain;
        EXPECT_TRUE(Load(ain, MakeFile(c.body)));
    }
    // Checked once after the loop, since the count covers all cases: a load that succeeds must not
    // show a dialog either.
    EXPECT_EQ(ShownCount(), 0u);
}

TEST_F(AinFileTest, EveryTableOfTheSampleIsLoaded) {
    CAinFile ain;
    ASSERT_TRUE(Load(ain, MakeFile(ainfixture::SampleBody())));
    EXPECT_EQ(ShownCount(), 0u);

    ASSERT_EQ(ain.code.GetSize(), 40u);
    // The sample's code bytes equal their own offsets, so a block that was shifted or read from
    // the wrong place differs at its first byte.
    for (uint32_t i = 0; i < 40; ++i) EXPECT_EQ(ain.code.GetData()[i], i);
    EXPECT_EQ(ain.mainFunction, 0);
    EXPECT_EQ(ain.gameVersion, 123);

    ASSERT_EQ(ain.functions.size(), 5u);
    const vant3vm::SFunction& mainFunction = ain.functions[0];
    EXPECT_EQ(mainFunction.address, 2);
    EXPECT_EQ(mainFunction.name, "main");
    EXPECT_EQ(mainFunction.returnType.code, 10);
    EXPECT_EQ(mainFunction.checksum, 0x1234);
    EXPECT_EQ(mainFunction.number, 0);
    EXPECT_FALSE(mainFunction.isClosure);

    const vant3vm::SFunction& f = ain.functions[2];
    EXPECT_EQ(f.number, 2);
    // Parameters are counted in words, not in written arguments. The ref int takes two, its own
    // variable of type 18 and a filler of type 0, and the struct takes the third. Variable 3 is
    // thus a local, and the signature below lists two parameters.
    EXPECT_EQ(f.parameterCount, 3);
    EXPECT_EQ(f.variableCount, 4);
    EXPECT_EQ(f.checksum, -7);
    ASSERT_EQ(f.variables.size(), 4u);
    EXPECT_EQ(f.variables[0].type.code, 18);
    EXPECT_EQ(f.variables[1].type.code, 0);
    EXPECT_EQ(f.variables[2].type.index, 0);
    EXPECT_EQ(f.variables[2].objectGroup, -1);
    EXPECT_TRUE(f.variables[3].hasInitialValue);
    EXPECT_EQ(f.variables[3].initialFloat, 1.5f);
    EXPECT_EQ(f.signature, "f(ref int, S)");
    EXPECT_EQ(ain.functions[3].variables[0].type.GetTypeName(), "array<int>");

    // Its four variables cover the ways an initial value is kept. The enum value of type "E" is
    // held as an integer like the int before it, while the string goes to a field of its own.
    const vant3vm::SFunction& constructor = ain.functions[4];
    EXPECT_TRUE(constructor.isClosure);
    ASSERT_EQ(constructor.variables.size(), 4u);
    EXPECT_EQ(constructor.variables[0].initialInt, 7);
    EXPECT_EQ(constructor.variables[1].initialInt, 1);
    EXPECT_EQ(constructor.variables[2].initialInt, 2);
    EXPECT_EQ(constructor.variables[2].type.GetTypeName(), "E");
    EXPECT_EQ(constructor.variables[3].initialString, "hi");

    ASSERT_EQ(ain.functionTypes.size(), 1u);
    EXPECT_EQ(ain.functionTypes[0].name, "D");
    // Delegate types use the same record type as functions but have no code, and their chunk
    // stores no address, so the field stays 0. Do not take that 0 for a real code offset.
    EXPECT_EQ(ain.functionTypes[0].address, 0);
    EXPECT_FALSE(ain.functionTypes[0].isClosure);
    EXPECT_EQ(ain.functionTypes[0].parameterCount, 1);
    ASSERT_EQ(ain.functionTypes[0].variables.size(), 1u);
    EXPECT_EQ(ain.functionTypes[0].variables[0].name, "p");

    ASSERT_EQ(ain.structs.size(), 2u);
    const vant3vm::SStruct& s = ain.structs[0];
    EXPECT_EQ(s.name, "S");
    // The first number of the pair is a struct number, here 1 for "I". The vtable further down
    // holds function numbers, here the two functions named "f".
    EXPECT_EQ(s.interfaces, (std::vector<std::pair<int32_t, int32_t>>{{1, 4}}));
    EXPECT_EQ(s.constructor, 4);
    EXPECT_EQ(s.destructor, -1);
    ASSERT_EQ(s.members.size(), 2u);
    EXPECT_EQ(s.members[1].name, "n");
    EXPECT_EQ(s.members[1].type.code, 12);
    EXPECT_EQ(s.vtable, (std::vector<int32_t>{2, 3}));
    // The result points into the table itself, so it stays valid only as long as the structs are
    // not reloaded.
    EXPECT_EQ(ain.FindStruct("I"), &ain.structs[1]);
    EXPECT_EQ(ain.FindStruct("J"), nullptr);

    ASSERT_EQ(ain.globals.size(), 2u);
    EXPECT_EQ(ain.globals[0].secondName, "key1");
    EXPECT_EQ(ain.globals[0].objectGroup, 0);
    EXPECT_EQ(ain.globals[1].type.GetTypeName(), "D");
    EXPECT_EQ(ain.globals[1].objectGroup, -1);
    EXPECT_FALSE(ain.globals[0].hasInitialValue);

    ASSERT_EQ(ain.libraries.size(), 2u);
    EXPECT_EQ(ain.libraries[0].name, "system");
    // A built-in name that no module serves yet answers every call with the invalid value.
    EXPECT_EQ(ain.libraries[0].dispatcher, &hllbinder::UnservedLibraryDispatcher);
    // The arguments are the library number and then the function number within it. Either one out
    // of range gives null, as the calls below show for function 2 of library 0, for library 2 and
    // for library -1.
    const vant3vm::SHLLFunction* max = ain.GetHLLFunction(1, 0);
    ASSERT_NE(max, nullptr);
    EXPECT_EQ(max->name, "Max");
    EXPECT_EQ(max->number, 0);
    EXPECT_EQ(max->returnType.code, 10);
    EXPECT_EQ(max->argumentTypes.size(), 2u);
    EXPECT_EQ(max->address, nullptr);
    EXPECT_EQ(ain.GetHLLFunction(0, 1)->name, "Peek");
    EXPECT_EQ(ain.GetHLLFunction(0, 2), nullptr);
    EXPECT_EQ(ain.GetHLLFunction(2, 0), nullptr);
    EXPECT_EQ(ain.GetHLLFunction(-1, 0), nullptr);

    ASSERT_EQ(ain.switchTables.size(), 2u);
    // The case kind decides which map is filled: 2 for integers, 4 for strings. In a string table
    // the file stores string numbers, and loading turns them into the texts, so the strings must
    // be there first.
    const vant3vm::SSwitchTable& ints = ain.switchTables[0];
    EXPECT_EQ(ints.caseKind, 2);
    EXPECT_EQ(ints.defaultAddress, 12);
    EXPECT_EQ(ints.intCases, (common::NumberMap<int32_t, int32_t>{{1, 18}, {5, 16}}));  // a repeat keeps the last
    EXPECT_TRUE(ints.stringCases.empty());
    const vant3vm::SSwitchTable& strings = ain.switchTables[1];
    EXPECT_EQ(strings.stringCases, (common::NameMap<int32_t>{{"alpha", 22}, {"beta", 24}}));

    // GetString answers a number out of range with an empty text and not null, so the real empty
    // string 2 and the missing string 3 look the same to a caller. The offsets count the zero
    // bytes: "alpha" takes 6 and "beta" 5, which gives 0, 6 and 11.
    EXPECT_EQ(ain.GetStringCount(), 3);
    EXPECT_STREQ(ain.GetString(1), "beta");
    EXPECT_STREQ(ain.GetString(2), "");
    EXPECT_STREQ(ain.GetString(3), "");
    EXPECT_STREQ(ain.GetString(-1), "");
    EXPECT_EQ(ain.stringOffsets, (std::vector<int32_t>{0, 6, 11}));

    EXPECT_EQ(ain.GetMessage(0), "abc");
    EXPECT_EQ(ain.GetMessage(1), "");
    EXPECT_EQ(ain.GetMessage(2), "");
    // The table keeps the bytes as stored, and GetMessage decodes them on each call. The byte at
    // position i was raised by 96 + i, so 'a' (97) is stored as 193, 'b' as 195 and 'c' as 197.
    EXPECT_EQ(ain.messages[0], (std::vector<uint8_t>{0x61 + 96, 0x62 + 97, 0x63 + 98}));

    EXPECT_EQ(ain.enumNames, std::vector<std::string>{"E"});
    EXPECT_EQ(ain.FindEnumType("E"), 0);
    EXPECT_EQ(ain.FindEnumType("F"), -1);
    EXPECT_EQ(ain.FindDelegateType("D"), 0);
    EXPECT_EQ(ain.FindDelegateType("d"), -1);
    EXPECT_EQ(ain.FindObjectGroup("grp"), 0);
    EXPECT_EQ(ain.FindObjectGroup(""), -1);
    EXPECT_EQ(ain.FindObjectGroup("GRP"), -1);
}

// Delegate types and enums are found through indexes made as they are
// read: each name gives the first bearing it, as a scan of the table does.
TEST_F(AinFileTest, DelegateTypesAndEnumsAreFoundByTheirFirstName) {
    // "D" and "F" each occur at 0 and again at 2, so an index that let the later entry overwrite
    // the first would answer 2. The last enum has an empty name, which is a name like any other
    // here and is found at 3.
    CBodyWriter body;
    body.Tag("VERS").Int(14).Tag("DELG").Int(0).Int(4);
    for (const char* name : {"D", "A", "D", "B"}) body.Str(name).Type(Type(10)).Int(0).Int(0);
    body.Tag("ENUM").Int(4).Str("F").Str("E").Str("F").Str("");
    CAinFile ain;
    ASSERT_TRUE(Load(ain, MakeFile(body.Bytes())));
    ASSERT_EQ(ain.functionTypes.size(), 4u);
    // A plain linear search serves as the reference for the indexes. The expected numbers are
    // written out as well, so a mistake in the scan cannot hide the same mistake in the lookup.
    const auto scan = [](const auto& table, const auto& nameOf, const std::string& name) {
        for (size_t i = 0; i < table.size(); ++i)
            if (nameOf(table[i]) == name) return static_cast<int32_t>(i);
        return -1;
    };
    const struct {
        std::string name;
        int32_t delegate;
        int32_t enumType;
    } cases[] = {{"D", 0, -1}, {"A", 1, -1}, {"B", 3, -1}, {"F", -1, 0}, {"E", -1, 1},
                 {"", -1, 3},  {"d", -1, -1}, {"e", -1, -1}, {"X", -1, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(ain.FindDelegateType(c.name), c.delegate) << c.name;
        EXPECT_EQ(ain.FindDelegateType(c.name),
                  scan(ain.functionTypes, [](const vant3vm::SFunction& type) { return type.name; }, c.name))
            << c.name;
        EXPECT_EQ(ain.FindEnumType(c.name), c.enumType) << c.name;
        EXPECT_EQ(ain.FindEnumType(c.name), scan(ain.enumNames, [](const std::string& name) { return name; }, c.name))
            << c.name;
    }
}

TEST_F(AinFileTest, FunctionsAreFoundByNameSignatureNumberAndAddress) {
    CAinFile ain;
    ASSERT_TRUE(Load(ain, MakeFile(ainfixture::SampleBody())));

    // "f" is borne by two functions: only their signatures tell them apart.
    EXPECT_EQ(ain.FindFunction("f"), nullptr);
    // The output is written only when the signature is found. The failed search for "f()" below
    // leaves the 3 from the search before it, so callers have to test the result and not the
    // number.
    int32_t number = -1;
    EXPECT_TRUE(ain.FindFunctionIndex("f(ref int, S)", number));
    EXPECT_EQ(number, 2);
    EXPECT_TRUE(ain.FindFunctionIndex("f(array<int>)", number));
    EXPECT_EQ(number, 3);
    EXPECT_FALSE(ain.FindFunctionIndex("f()", number));
    EXPECT_EQ(number, 3);

    ASSERT_NE(ain.FindFunction("main"), nullptr);
    EXPECT_EQ(ain.FindFunction("main")->number, 0);
    EXPECT_EQ(ain.functions[1].signature, "0()");
    EXPECT_TRUE(ain.FindFunctionIndex("0()", number));
    EXPECT_EQ(number, 1);
    EXPECT_EQ(ain.functions[4].signature, "S@0()");

    EXPECT_EQ(ain.GetFunction(4), &ain.functions[4]);
    EXPECT_EQ(ain.GetFunction(5), nullptr);
    EXPECT_EQ(ain.GetFunction(-1), nullptr);

    // The function found is the last one starting at or before the offset. Function 0 starts at 2
    // and function 1 at 10, so 9 gives 0 and 10 gives 1. Offsets before the first function give
    // null, but there is no upper check: 1000 lies past the 40 bytes of code and still gives
    // function 4.
    struct SAddressCase {
        int32_t offset;
        int32_t function;  // -1: none
    };
    const SAddressCase addresses[] = {{0, -1}, {1, -1}, {2, 0}, {9, 0}, {10, 1}, {25, 2}, {34, 3}, {35, 4}, {1000, 4}};
    for (const SAddressCase& c : addresses) {
        SCOPED_TRACE(c.offset);
        const vant3vm::SFunction* found = ain.FindFunctionByAddress(c.offset);
        if (c.function < 0) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->number, c.function);
        }
    }
}

TEST_F(AinFileTest, SignaturesSkipFillerWordsAndNameTypesFromTheFile) {
    CAinFile ain;
    ASSERT_TRUE(Load(ain, MakeFile(ainfixture::SampleBody())));
    // The codes stand for words as in a function's variables: 10 is int, 12 string, 18 ref int.
    // The second word of a reference is a filler of code 0 and is left out, so six words in the
    // next case make three parameters.
    EXPECT_EQ(ain.FormatSignatureFromCodes("message", {10, 10, 12}), "message(int, int, string)");
    EXPECT_EQ(ain.FormatSignatureFromCodes("message::detail::GetReadMessageTextColor", {18, 0, 18, 0, 18, 0}),
              "message::detail::GetReadMessageTextColor(ref int, ref int, ref int)");
    EXPECT_EQ(ain.FormatSignatureFromCodes("g", {}), "g()");
    // Type names come from the file the signature is built for, even when
    // another file is the current one.
    CAinFile other;
    EXPECT_EQ(ain.FormatSignature(ain.functions[2]), "f(ref int, S)");
}

TEST_F(AinFileTest, SwitchTablesFindStringsOnlyInStringTables) {
    // Set up by hand without a file. Until a default address is set, a string that is not found
    // returns false and leaves the offset alone; with a default of 20 the same search succeeds and
    // gives 20.
    vant3vm::SSwitchTable table;
    table.caseKind = 4;
    table.stringCases = {{"a", 10}};
    int32_t offset = -5;
    EXPECT_TRUE(table.FindString("a", offset));
    EXPECT_EQ(offset, 10);
    offset = -5;
    EXPECT_FALSE(table.FindString("b", offset));
    EXPECT_EQ(offset, -5);
    table.defaultAddress = 20;
    EXPECT_TRUE(table.FindString("b", offset));
    EXPECT_EQ(offset, 20);
    // The kind is checked before anything else counts: "a" is still in the map and the default is
    // still 20, yet an integer table answers false.
    table.caseKind = 2;
    EXPECT_FALSE(table.FindString("a", offset));
}

// The first of two equal second names wins. An empty name finds nothing, although variable 1 has
// an empty second name, because empty means that there is none. Enum names differ in this: there
// an empty one can be found.
TEST_F(AinFileTest, VariablesAreFoundBySecondName) {
    std::vector<vant3vm::SVariable> variables(3);
    variables[0].secondName = "x";
    variables[1].secondName = "";
    variables[2].secondName = "x";
    EXPECT_EQ(CAinFile::FindVariableIndex(variables, "x"), 0);
    EXPECT_EQ(CAinFile::FindVariableIndex(variables, ""), -1);
    EXPECT_EQ(CAinFile::FindVariableIndex(variables, "y"), -1);
}

TEST_F(AinFileTest, LoadsFromAFileAndNamesAMissingOne) {
    testsupport::CTempDir dir;
    const Bytes file = MakeFile(ainfixture::SampleBody());
    dir.WriteFile("code.ain", std::string(file.begin(), file.end()));
    CAinFile ain;
    EXPECT_TRUE(ain.Load(dir.Internal("code.ain")));
    EXPECT_EQ(ain.functions.size(), 5u);
    EXPECT_EQ(ShownCount(), 0u);

    // The object still holds the sample when the missing file is asked for, so this also shows
    // that a failure to read clears the tables, just as a failure to parse does. The message
    // carries the path as it was passed in.
    const std::string missing = dir.Internal("none.ain");
    EXPECT_FALSE(ain.Load(missing));
    EXPECT_EQ(ShownSince(0), std::vector<std::string>{Text(Id::AinReadFailed, missing)});
    ExpectEmpty(ain);
}

// Constructing a file makes it current, but there is no stack behind that: when the second one is
// destroyed the pointer becomes null and does not go back to the first. Code that makes a
// temporary file must call SetCurrent afterwards to restore the earlier one.
TEST_F(AinFileTest, TheLastConstructedFileIsCurrentUntilItGoes) {
    CAinFile first;
    EXPECT_EQ(CAinFile::GetCurrent(), &first);
    {
        CAinFile second;
        EXPECT_EQ(CAinFile::GetCurrent(), &second);
    }
    EXPECT_EQ(CAinFile::GetCurrent(), nullptr);
    CAinFile::SetCurrent(&first);
    EXPECT_EQ(CAinFile::GetCurrent(), &first);
}

TEST(FunctionChecksum, IsTheCrcOfTheBytesUpToTheNextFunction) {
    // The standard check value of CRC-32 over "123456789".
    const std::string digits = "123456789";
    // With one function at 0 the range is the whole buffer, which makes the standard check value
    // usable. The checksum is a signed number and 0xCBF43926 does not fit one as a value, hence
    // the comparison by bits.
    const auto* bytes = reinterpret_cast<const uint8_t*>(digits.data());
    EXPECT_EQ(vant3vm::ComputeFunctionChecksum(bytes, digits.size(), {0}, 0), std::bit_cast<int32_t>(0xCBF43926u));

    // Function 1 starts first and ends where function 0 starts.
    std::vector<uint8_t> code(32, 0x11);
    // The addresses are out of order and one occurs twice. A function ends at the next higher
    // address, not at the next entry: function 1 covers 4 to 19, 16 bytes. Functions 0 and 2 both
    // start at 20 and cover the 12 bytes to the end, since an equal address must not cut the range
    // to nothing.
    const std::vector<int32_t> addresses = {20, 4, 20};
    const int32_t first = vant3vm::ComputeFunctionChecksum(code.data(), code.size(), addresses, 1);
    const int32_t second = vant3vm::ComputeFunctionChecksum(code.data(), code.size(), addresses, 0);
    EXPECT_EQ(first, vant3vm::ComputeFunctionChecksum(code.data() + 4, 16, {0}, 0));
    EXPECT_EQ(second, vant3vm::ComputeFunctionChecksum(code.data() + 20, 12, {0}, 0));
    EXPECT_EQ(vant3vm::ComputeFunctionChecksum(code.data(), code.size(), addresses, 2), second);

    code[25] = 0x12;  // inside the later function only
    EXPECT_EQ(vant3vm::ComputeFunctionChecksum(code.data(), code.size(), addresses, 1), first);
    EXPECT_NE(vant3vm::ComputeFunctionChecksum(code.data(), code.size(), addresses, 0), second);

    // Zero is the answer when there is no range to read: a function number past the list, an
    // address equal to the code size of 32, and a negative address.
    EXPECT_EQ(vant3vm::ComputeFunctionChecksum(code.data(), code.size(), addresses, 3), 0);
    EXPECT_EQ(vant3vm::ComputeFunctionChecksum(code.data(), code.size(), {32}, 0), 0);
    EXPECT_EQ(vant3vm::ComputeFunctionChecksum(code.data(), code.size(), {-1}, 0), 0);
}

TEST_F(AinFileTest, ChecksumOfALoadedFunctionCoversItsOwnBytes) {
    CAinFile ain;
    ASSERT_TRUE(Load(ain, MakeFile(ainfixture::SampleBody())));
    // Function 3 runs from 30 up to function 4 at 35.
    EXPECT_EQ(vant3vm::ComputeFunctionChecksum(ain, 3),
              vant3vm::ComputeFunctionChecksum(ain.code.GetData() + 30, 5, {0}, 0));
    // The sample has functions 0 to 4, so 5 is the first number past the end. Both bad numbers
    // give 0 here too, without touching the code.
    EXPECT_EQ(vant3vm::ComputeFunctionChecksum(ain, 5), 0);
    EXPECT_EQ(vant3vm::ComputeFunctionChecksum(ain, -1), 0);
}

}  // namespace
