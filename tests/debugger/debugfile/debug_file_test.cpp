#include <gtest/gtest.h>

#include <cstdint>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "debugger/debugfile/debug_file.h"
#include "foundation/fileimage.h"
#include "foundation/main_system.h"
#include "support/temp_dir.h"
#include "tools/debuginfo/debug_info_writer.h"

namespace {

using debugfile::CDebugFile;
using debugfile::CObjectType;
using debugfile::SDebugFileLimits;
using debuginfotools::SDebugFunction;
using debuginfotools::SDebugInfo;
using debuginfotools::SDebugInfoWriteOptions;
using debuginfotools::SDebugSource;
using debuginfotools::SDebugType;
using debuginfotools::SDebugVariable;
using Bytes = std::vector<uint8_t>;

bool LoadDebugBytes(CDebugFile& file, const Bytes& bytes, const SDebugFileLimits& limits = {}) {
    return file.LoadFromMemory(bytes.data(), bytes.size(), limits);
}

SDebugType IntType() { return {10, "", 0, {}}; }

// An array of S, stored both ways: by depth for old versions, by element
// for new ones.
SDebugType ArrayOfS() { return {79, "S", 1, {{13, "S", 0, {}}}}; }

SDebugFunction FunctionRecord(const std::string& name, const std::string& declaration, int32_t number) {
    SDebugFunction f;
    f.name = name;
    f.declaration = declaration;
    f.detailText = "detail of " + name;
    f.detailNumber = number;
    return f;
}

// Two source files, functions with a repeated name, a struct, constants and
// variables: every part of the payload, readable in every version.
SDebugInfo SampleInfo(int32_t version) {
    SDebugInfo info;
    info.version = version;

    SDebugSource main;
    main.name = "main.jaf";
    main.text = "int g;\nvoid main() {}\n";
    main.lines = {-1, 10, -1, 20, 30};
    SDebugVariable global;
    global.kind = 0;
    global.name = "g";
    global.rangeA = 1;
    global.rangeB = 2;
    global.rangeC = 3;
    global.rangeD = 4;
    global.index = 5;
    global.type = IntType();
    SDebugVariable constant;
    constant.kind = 2;
    constant.name = "MAX";
    constant.type = IntType();
    constant.intValue = 99;
    constant.floatValue = 1.5f;
    constant.stringValue = "text";
    main.variables = {global, constant};

    SDebugSource empty;
    empty.name = "empty.jaf";
    empty.lineCountOverride = -3;  // an empty table; only the count is stored
    SDebugVariable local;
    local.kind = 1;
    local.name = "grid";
    local.type = {79, "", 2, {{79, "", 0, {IntType()}}}};
    local.function = 1;
    empty.variables = {local};
    info.files = {main, empty};

    SDebugFunction move = FunctionRecord("Move", "Move(int x, array<S> list)", 1);
    move.returnType = {0, "", 0, {}};
    move.parameters = {{IntType(), "x", false}, {ArrayOfS(), "list", true}};
    info.functions = {FunctionRecord("main", "main()", 0), move, FunctionRecord("Helper", "Helper()", 2),
                      FunctionRecord("Helper", "Helper(int)", 3)};
    info.structs = {{"S", "struct S", 4, {FunctionRecord("a", "int a", 0), FunctionRecord("b", "string b", 1)}}};
    info.intConstants = {{"A", 1}, {"A", 2}, {"NEG", -5}};
    info.floatConstants = {{"F", 2.5f}};
    info.stringConstants = {{"T", "constant text"}};
    info.boolConstants = {{"YES", 5}, {"NO", 0}};
    return info;
}

// ---- every version reads back what was written

TEST(DebugFileLoad, EveryVersionReadsItsRecords) {
    for (int32_t version : {3, 4, 5, 6, 7, 8}) {
        SCOPED_TRACE(version);
        CDebugFile file;
        ASSERT_TRUE(LoadDebugBytes(file, debuginfotools::MakeDebugInfoFile(SampleInfo(version))));
        EXPECT_TRUE(file.IsDebugMode());

        ASSERT_EQ(file.GetFileCount(), 2);
        EXPECT_STREQ(file.GetFileName(0), "main.jaf");
        EXPECT_STREQ(file.GetFileName(1), "empty.jaf");
        IMemory* text = file.GetFileText(0);
        ASSERT_NE(text, nullptr);
        const std::string expectedText = "int g;\nvoid main() {}\n";
        ASSERT_EQ(text->GetSize(), static_cast<int>(expectedText.size() + 1));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(text->GetBuffer())), expectedText);
        EXPECT_EQ(text->GetBuffer()[expectedText.size()], 0);
        EXPECT_EQ(file.GetFileText(1), nullptr);  // length 0: no buffer, the name still kept
        int32_t address = 0;
        EXPECT_FALSE(file.GetCodeAddress(1, 0, &address));  // the negative count gave an empty table

        ASSERT_EQ(file.GetFunctionCount(), 4);
        EXPECT_STREQ(file.GetFunction(1)->GetName(), "Move");
        // Old versions write the declaration out from the stored types.
        EXPECT_STREQ(file.GetFunction(1)->GetDeclaration(), "Move(int x, array<S> list)");
        EXPECT_STREQ(file.GetFunction(1)->GetDetailText(), "detail of Move");
        EXPECT_EQ(file.GetFunction(1)->GetDetailNumber(), 1);
        EXPECT_STREQ(file.GetFunction(0)->GetDeclaration(), "main()");
        EXPECT_EQ(file.FindFunction("Helper"), file.GetFunction(3));

        ASSERT_EQ(file.GetStructCount(), 1);
        const IDebugFileStruct* record = file.GetStruct(0);
        EXPECT_STREQ(record->GetName(), "S");
        EXPECT_STREQ(record->GetText(), "struct S");
        EXPECT_EQ(record->GetNumber(), 4);
        ASSERT_EQ(record->GetMemberCount(), 2);
        EXPECT_STREQ(record->GetMember(1)->GetName(), "b");

        ASSERT_EQ(file.GetVarSourceCount(0), 2);
        const IDebugFileVarSource* g = file.GetVarSource(0, 0);
        EXPECT_EQ(g->GetKind(), IDebugFileVarSource::kGlobal);
        EXPECT_STREQ(g->GetName(), "g");
        EXPECT_EQ(g->GetPosition1(), 1);
        EXPECT_EQ(g->GetPosition2(), 1);  // stored counting from 1
        EXPECT_EQ(g->GetPosition3(), 3);
        EXPECT_EQ(g->GetPosition4(), 3);
        EXPECT_EQ(g->GetIndex(), 5);
        EXPECT_EQ(g->GetFunction(), -1);
        EXPECT_EQ(g->GetType()->GetTypeCode(), 10);
        const IDebugFileVarSource* max = file.GetVarSource(0, 1);
        EXPECT_EQ(max->GetIntValue(), 99);
        EXPECT_EQ(max->GetFloatValue(), 1.5f);
        EXPECT_STREQ(max->GetStringValue(), "text");

        ASSERT_EQ(file.GetVarSourceCount(1), 1);
        const IDebugFileVarSource* grid = file.GetVarSource(1, 0);
        EXPECT_EQ(grid->GetFunction(), 1);
        const auto* gridType = static_cast<const CObjectType*>(grid->GetType());
        if (version <= 5) {
            // Two levels by depth, each of the array's own code, the last empty.
            EXPECT_EQ(gridType->GetTypeText(), "array<array<?>>");
            ASSERT_EQ(gridType->GetSubTypeCount(), 1);
            EXPECT_EQ(gridType->GetSubType(0)->GetTypeCode(), 79);
            ASSERT_EQ(gridType->GetSubType(0)->GetSubTypeCount(), 1);
            EXPECT_EQ(gridType->GetSubType(0)->GetSubType(0)->GetSubTypeCount(), 0);
        } else {
            EXPECT_EQ(gridType->GetTypeText(), "array<array<int>>");
        }

        const bool constants = version >= 7;
        EXPECT_EQ(file.HasIntConstant("A"), constants);
        EXPECT_EQ(file.GetIntConstant("A"), constants ? 1 : 0);  // the first of a name stands
        EXPECT_EQ(file.GetIntConstant("NEG"), constants ? -5 : 0);
        EXPECT_EQ(file.GetFloatConstant("F"), constants ? 2.5f : 0.0f);
        EXPECT_STREQ(file.GetStringConstant("T"), constants ? "constant text" : nullptr);
        EXPECT_EQ(file.HasBoolConstant("YES"), constants);
        EXPECT_EQ(file.GetBoolConstant("YES"), constants);
        EXPECT_EQ(file.HasBoolConstant("NO"), constants);
        EXPECT_FALSE(file.GetBoolConstant("NO"));
    }
}

TEST(DebugFileLoad, ConstantsOfOneKindAreNotFoundAsAnother) {
    CDebugFile file;
    ASSERT_TRUE(LoadDebugBytes(file, debuginfotools::MakeDebugInfoFile(SampleInfo(7))));
    EXPECT_FALSE(file.HasFloatConstant("A"));
    EXPECT_FALSE(file.HasStringConstant("F"));
    EXPECT_FALSE(file.HasIntConstant("T"));
    EXPECT_FALSE(file.HasIntConstant("a"));  // names compare as exact bytes
    EXPECT_FALSE(file.HasIntConstant(nullptr));
    EXPECT_EQ(file.FindFunction(nullptr), nullptr);
    EXPECT_EQ(file.FindFunction("Missing"), nullptr);
}

// ---- the layouts, written here byte by byte rather than by the writer

void WriteTag4(fileimage::CFileImageMaker& out, const char* tag) { out.WriteBytes(tag, 4); }

TEST(DebugFileLoad, VersionFourLayoutByHand) {
    fileimage::CFileImageMaker p;
    p.WriteInt32(1);  // one file
    p.WriteInt32(2);  // its line table
    p.WriteInt32(0);
    p.WriteInt32(8);
    p.WriteInt32(1);  // the file count again
    p.WriteString("a.jaf");
    p.WriteInt32(2);
    p.WriteStringBytes("hi");
    p.WriteInt32(1);  // one function
    p.WriteInt32(0x11111111);  // skipped
    p.WriteString("F");
    p.WriteInt32(10);  // return type int, depth 0, no name
    p.WriteInt32(0);
    p.WriteString("");
    p.WriteInt32(1);   // one parameter
    p.WriteInt32(80);  // ref array, depth 1
    p.WriteInt32(1);
    p.WriteString("");
    p.WriteString("values");
    p.WriteInt32(1);  // with a default: 8 bytes and three strings skipped
    p.WriteInt32(0);
    p.WriteInt32(0);
    p.WriteString("x");
    p.WriteString("y");
    p.WriteString("z");
    p.WriteString("detail");
    p.WriteInt32(9);
    p.WriteInt32(0);  // no structs; no constant lists before version 7
    WriteTag4(p, "JDG2");
    p.WriteInt32(0);  // as many bytes as the version
    p.WriteInt32(1);  // the file count again
    p.WriteInt32(1);  // one variable
    p.WriteInt32(1);
    p.WriteString("v");
    for (int32_t n : {1, 2, 3, 4, 6}) p.WriteInt32(n);
    p.WriteInt32(12);  // string, depth 0, no name
    p.WriteInt32(0);
    p.WriteString("");
    p.WriteInt32(0);           // function
    p.WriteInt32(0x22222222);  // skipped
    p.WriteInt32(7);
    p.WriteInt32(0);
    p.WriteString("value");

    CDebugFile file;
    ASSERT_TRUE(LoadDebugBytes(file, debuginfotools::WrapDebugInfoPayload(p.GetVector(), 4)));
    EXPECT_STREQ(file.GetFunction(0)->GetDeclaration(), "F(ref array<?> values)");
    EXPECT_STREQ(file.GetFunction(0)->GetDetailText(), "detail");
    EXPECT_EQ(file.GetVarSource(0, 0)->GetIntValue(), 7);
    EXPECT_STREQ(file.GetVarSource(0, 0)->GetStringValue(), "value");
    int32_t address = -1;
    EXPECT_TRUE(file.GetCodeAddress(0, 1, &address));
    EXPECT_EQ(address, 8);
}

TEST(DebugFileLoad, VersionSevenLayoutByHand) {
    fileimage::CFileImageMaker p;
    p.WriteInt32(0);  // no files
    p.WriteInt32(0);  // no functions
    p.WriteInt32(1);  // one struct
    p.WriteString("S");
    p.WriteString("");
    p.WriteInt32(3);
    p.WriteInt32(1);
    p.WriteString("m");  // a member, laid out as a function record
    p.WriteString("int m");
    p.WriteString("");
    p.WriteInt32(0);
    p.WriteInt32(1);  // integers
    p.WriteString("I");
    p.WriteInt32(-2);
    p.WriteInt32(-4);  // floats: a negative count is an empty list
    p.WriteInt32(1);   // strings
    p.WriteString("S");
    p.WriteString("s");
    p.WriteInt32(1);  // bools
    p.WriteString("B");
    p.WriteInt32(2);

    CDebugFile file;
    ASSERT_TRUE(LoadDebugBytes(file, debuginfotools::WrapDebugInfoPayload(p.GetVector(), 7)));
    EXPECT_STREQ(file.GetStruct(0)->GetMember(0)->GetDeclaration(), "int m");
    EXPECT_EQ(file.GetIntConstant("I"), -2);
    EXPECT_STREQ(file.GetStringConstant("S"), "s");
    EXPECT_TRUE(file.GetBoolConstant("B"));
}

// ---- files that must be refused

// Payload bytes spelled out word by word and string by string.
class CPayloadBytes {
public:
    CPayloadBytes& I(int32_t value) {
        m_out.WriteInt32(value);
        return *this;
    }
    CPayloadBytes& S(const char* text) {
        m_out.WriteString(text);
        return *this;
    }
    Bytes Get() const { return m_out.GetVector(); }

private:
    fileimage::CFileImageMaker m_out;
};

// A payload of one file whose only variable has the given type bytes.
Bytes VariableWithType(const Bytes& typeBytes, int32_t version) {
    fileimage::CFileImageMaker p;
    p.WriteInt32(1);  // one file
    p.WriteInt32(0);  // empty line table
    p.WriteString("a.jaf");
    p.WriteInt32(0);
    p.WriteInt32(0);  // functions
    p.WriteInt32(0);  // structs
    if (version >= 7) {
        for (int k = 0; k < 4; ++k) p.WriteInt32(0);  // constant lists
    }
    p.WriteInt32(1);
    p.WriteInt32(0);
    p.WriteString("v");
    for (int k = 0; k < 5; ++k) p.WriteInt32(0);
    p.WriteBytes(typeBytes.data(), static_cast<int64_t>(typeBytes.size()));
    p.WriteInt32(0);
    p.WriteInt32(0);
    p.WriteInt32(0);
    p.WriteString("");
    return p.GetVector();
}

// A version-6 type nested through single elements, levels deep in all.
Bytes NestedType(int levels) {
    fileimage::CFileImageMaker t;
    for (int i = 0; i < levels; ++i) {
        t.WriteInt32(79);
        t.WriteString("");
        t.WriteInt32(i + 1 < levels ? 1 : 0);
    }
    return t.GetVector();
}

Bytes DepthType(int32_t depth) {
    fileimage::CFileImageMaker t;
    t.WriteInt32(79);
    t.WriteInt32(depth);
    t.WriteString("");
    return t.GetVector();
}

TEST(DebugFileLoad, BrokenFilesAreRefused) {
    const Bytes sample7 = debuginfotools::MakeDebugInfoPayload(SampleInfo(7));
    const auto with = [&](SDebugInfoWriteOptions options, int32_t version = 7) {
        return debuginfotools::WrapDebugInfoPayload(
            version == 7 ? sample7 : debuginfotools::MakeDebugInfoPayload(SampleInfo(version), options), version,
            options);
    };
    SDebugInfoWriteOptions noKey;
    noKey.keyTag = std::nullopt;
    SDebugInfoWriteOptions wrongKey;
    wrongKey.keyTag = "KEYD";
    SDebugInfoWriteOptions wrongTag;
    wrongTag.tag = "JDBH";
    SDebugInfoWriteOptions zeroPacked;
    zeroPacked.packedSize = 0;
    SDebugInfoWriteOptions zeroUnpacked;
    zeroUnpacked.unpackedSize = 0;
    SDebugInfoWriteOptions negativeUnpacked;
    negativeUnpacked.unpackedSize = -1;
    SDebugInfoWriteOptions beyondRatio;
    beyondRatio.unpackedSize = 2000 * 1032;
    SDebugInfoWriteOptions beyondLimit;
    // Within the deflate ratio of the stated packed size, whose bytes are there.
    beyondLimit.unpackedSize = debugfile::kMaxPayloadSize + 1;
    beyondLimit.packedSize = debugfile::kMaxPayloadSize / 1032 + 64;
    beyondLimit.trailing = std::string(static_cast<size_t>(*beyondLimit.packedSize), '\0');
    SDebugInfoWriteOptions cut;
    cut.cutStream = 1;
    SDebugInfoWriteOptions tooSmall;  // the stream does not fit the stated size
    tooSmall.unpackedSize = static_cast<int32_t>(sample7.size()) - 1;
    SDebugInfoWriteOptions badCount;
    badCount.repeatedFileCount = 3;
    SDebugInfoWriteOptions badBlock;
    badBlock.variableBlockTag = "JDG3";

    Bytes corrupt = with({});
    corrupt[corrupt.size() - 3] ^= 0x55;  // the stream's checksum

    const auto wrap7 = [](const Bytes& payload) { return debuginfotools::WrapDebugInfoPayload(payload, 7); };

    struct SCase {
        const char* name;
        Bytes bytes;
    };
    const std::vector<SCase> cases = {
        {"empty", {}},
        {"another tag", with(wrongTag)},
        {"version 2", debuginfotools::WrapDebugInfoPayload(sample7, 2)},
        {"negative version", debuginfotools::WrapDebugInfoPayload(sample7, -7)},
        {"version 3 without the key block", with(noKey, 3)},
        {"version 4 without the key block", with(noKey, 4)},
        {"version 4 with another key tag", with(wrongKey, 4)},
        {"packed size 0", with(zeroPacked)},
        {"unpacked size 0", with(zeroUnpacked)},
        {"unpacked size negative", with(negativeUnpacked)},
        {"unpacked size beyond what the stream can give", with(beyondRatio)},
        {"unpacked size beyond the limit", with(beyondLimit)},
        {"cut stream", with(cut)},
        {"stream larger than stated", with(tooSmall)},
        {"corrupt stream", corrupt},
        {"version 4 repeats another file count", with(badCount, 4)},
        {"version 3 variable block with another tag", with(badBlock, 3)},
        {"negative file count", wrap7(CPayloadBytes().I(-1).Get())},
        {"file count past the end", wrap7(CPayloadBytes().I(0x7FFFFFFF).Get())},
        {"line count past the end", wrap7(CPayloadBytes().I(1).I(0x40000000).Get())},
        {"negative text length", wrap7(CPayloadBytes().I(1).I(0).S("a.jaf").I(-1).Get())},
        {"text past the end", wrap7(CPayloadBytes().I(1).I(0).S("a.jaf").I(1000).S("short").Get())},
        {"negative function count", wrap7(CPayloadBytes().I(0).I(-1).Get())},
        {"function count past the end", wrap7(CPayloadBytes().I(0).I(100000000).I(0).Get())},
        {"negative struct count", wrap7(CPayloadBytes().I(0).I(0).I(-1).Get())},
        {"negative member count", wrap7(CPayloadBytes().I(0).I(0).I(1).S("S").S("").I(0).I(-1).I(0).I(0).I(0).I(0).Get())},
        {"negative variable count",
         wrap7(CPayloadBytes().I(1).I(0).S("a.jaf").I(0).I(0).I(0).I(0).I(0).I(0).I(0).I(-1).Get())},
        {"element count past the end", wrap7(VariableWithType(CPayloadBytes().I(79).S("").I(0x7FFFFFFF).Get(), 7))},
        {"types nested too deep", wrap7(VariableWithType(NestedType(debugfile::kMaxTypeNesting + 2), 7))},
        {"types nested far too deep", wrap7(VariableWithType(NestedType(200000), 7))},
        {"array depth too deep", debuginfotools::WrapDebugInfoPayload(
                                     VariableWithType(DepthType(debugfile::kMaxTypeNesting + 1), 5), 5)},
        {"array depth far too deep",
         debuginfotools::WrapDebugInfoPayload(VariableWithType(DepthType(0x7FFFFFFF), 5), 5)},
    };
    for (const SCase& c : cases) {
        CDebugFile file;
        EXPECT_FALSE(LoadDebugBytes(file, c.bytes)) << c.name;
        EXPECT_FALSE(file.IsDebugMode()) << c.name;
    }
}

TEST(DebugFileLoad, EveryCutOfThePayloadIsRefused) {
    for (int32_t version : {4, 5, 7}) {
        const Bytes payload = debuginfotools::MakeDebugInfoPayload(SampleInfo(version));
        for (size_t size = 0; size < payload.size(); ++size) {
            CDebugFile file;
            const Bytes cut(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(size));
            EXPECT_FALSE(LoadDebugBytes(file, debuginfotools::WrapDebugInfoPayload(cut, version)))
                << "version " << version << ", " << size << " of " << payload.size() << " bytes";
        }
    }
}

TEST(DebugFileLoad, AcceptedOddities) {
    SDebugInfoWriteOptions trailing;
    trailing.trailing = "bytes after the body";
    SDebugInfoWriteOptions shortStream;  // a whole stream shorter than stated: the rest reads as zeros
    shortStream.unpackedSize = 4096;
    SDebugInfoWriteOptions forcedKey;  // version 5 has no key block: "KEYC" there is a packed size
    forcedKey.forceKeyBlock = true;

    const Bytes deepest =
        debuginfotools::WrapDebugInfoPayload(VariableWithType(NestedType(debugfile::kMaxTypeNesting + 1), 7), 7);
    const Bytes deepestByDepth =
        debuginfotools::WrapDebugInfoPayload(VariableWithType(DepthType(debugfile::kMaxTypeNesting), 5), 5);
    std::string deepestText = "?";
    for (int i = 0; i < debugfile::kMaxTypeNesting; ++i) deepestText = "array<" + deepestText + ">";

    CDebugFile file;
    EXPECT_TRUE(LoadDebugBytes(file, debuginfotools::MakeDebugInfoFile(SampleInfo(7), trailing)));
    EXPECT_TRUE(LoadDebugBytes(file, debuginfotools::MakeDebugInfoFile(SampleInfo(7), shortStream)));
    EXPECT_EQ(file.GetFunctionCount(), 4);
    EXPECT_FALSE(LoadDebugBytes(file, debuginfotools::MakeDebugInfoFile(SampleInfo(5), forcedKey)));
    for (const Bytes* bytes : {&deepest, &deepestByDepth}) {
        ASSERT_TRUE(LoadDebugBytes(file, *bytes));
        const auto* type = static_cast<const CObjectType*>(file.GetVarSource(0, 0)->GetType());
        EXPECT_EQ(type->GetTypeText(), deepestText);
    }
}

// Each kind of record is charged to the load's budget: a file loads with a
// budget of exactly its records and is refused with one less.
TEST(DebugFileLoad, EveryRecordKindCountsAgainstTheBudget) {
    const auto constants = [] {
        SDebugInfo info;
        for (int i = 0; i < 10; ++i) {
            info.intConstants.push_back({"I" + std::to_string(i), i});
            info.floatConstants.push_back({"F", 1.0f});
            info.stringConstants.push_back({"S", ""});
            info.boolConstants.push_back({"B", 1});
        }
        return info;
    }();
    const auto functions = [] {
        SDebugInfo info;
        for (int i = 0; i < 25; ++i) info.functions.push_back(FunctionRecord("f", "f()", i));
        return info;
    }();
    const auto members = [] {
        SDebugInfo info;
        info.structs.push_back({"S", "", 0, {}});
        for (int i = 0; i < 25; ++i) info.structs[0].members.push_back(FunctionRecord("m", "int m", i));
        return info;
    }();
    const auto variables = [] {
        SDebugInfo info;
        info.files.resize(2);
        SDebugVariable v;
        v.type = {79, "", 0, {IntType()}};  // two types each
        info.files[1].variables.assign(10, v);
        return info;
    }();
    const auto depthChain = [] {
        SDebugInfo info;
        info.version = 5;
        info.files.resize(1);
        SDebugVariable v;
        v.type = {79, "", 20, {}};
        info.files[0].variables.push_back(v);
        return info;
    }();
    struct SCase {
        const char* name;
        SDebugInfo info;
        int64_t records;
    };
    const std::vector<SCase> cases = {
        {"constants", constants, 40},
        {"functions", functions, 25},
        {"struct members", members, 26},
        {"files, variables and their types", variables, 2 + 10 * 3},
        {"array levels of old files", depthChain, 1 + 1 + 1 + 20},
    };
    for (const SCase& c : cases) {
        const Bytes bytes = debuginfotools::MakeDebugInfoFile(c.info);
        CDebugFile file;
        EXPECT_TRUE(LoadDebugBytes(file, bytes, {debugfile::kMaxPayloadSize, c.records})) << c.name;
        EXPECT_FALSE(LoadDebugBytes(file, bytes, {debugfile::kMaxPayloadSize, c.records - 1})) << c.name;
    }
}

TEST(DebugFileLoad, PayloadLimitApplies) {
    const Bytes payload = debuginfotools::MakeDebugInfoPayload(SampleInfo(7));
    const Bytes bytes = debuginfotools::WrapDebugInfoPayload(payload, 7);
    const auto size = static_cast<int32_t>(payload.size());
    CDebugFile file;
    EXPECT_TRUE(LoadDebugBytes(file, bytes, {size, debugfile::kMaxRecordCount}));
    EXPECT_FALSE(LoadDebugBytes(file, bytes, {size - 1, debugfile::kMaxRecordCount}));
}

// ---- the file beside the code file

class DebugFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        m_oldGameFolder = mainsystem::GetGameFolder();
        mainsystem::SetGameFolder(dir.InternalPath());
    }
    void TearDown() override { mainsystem::SetGameFolder(m_oldGameFolder); }

    testsupport::CTempDir dir;

private:
    std::string m_oldGameFolder;
};

TEST_F(DebugFileOnDisk, MissingFileIsNoFailureAndLeavesDebugModeOff) {
    CDebugFile file;
    EXPECT_TRUE(file.Load("code.DebugA"));
    EXPECT_FALSE(file.IsDebugMode());
    EXPECT_EQ(file.GetFunctionCount(), 0);
}

TEST_F(DebugFileOnDisk, PresentFileLoadsOrFails) {
    const Bytes valid = debuginfotools::MakeDebugInfoFile(SampleInfo(7));
    dir.WriteFile("code.DebugA", std::string(valid.begin(), valid.end()));
    dir.WriteFile("empty.DebugA", "");
    dir.WriteFile("text.DebugA", "not debug information");
    CDebugFile file;
    EXPECT_TRUE(file.Load("code.DebugA"));
    EXPECT_TRUE(file.IsDebugMode());
    EXPECT_EQ(file.GetFunctionCount(), 4);
    for (const char* name : {"empty.DebugA", "text.DebugA"}) {
        EXPECT_FALSE(file.Load(name)) << name;
        EXPECT_FALSE(file.IsDebugMode()) << name;
    }
}

// ---- queries

SDebugInfo TwoLineTables() {
    SDebugInfo info;
    info.files.resize(3);
    info.files[0].lines = {-1, 10, -1, 20, 30};
    info.files[1].lines = {100, 200};
    // Compared as unsigned numbers: these lie above every positive address.
    info.files[2].lines = {0x7FFFFFF0, static_cast<int32_t>(0x80000010u), static_cast<int32_t>(0x80000020u)};
    return info;
}

TEST(DebugFileQueries, SourcePositionOfAnAddress) {
    CDebugFile file;
    ASSERT_TRUE(LoadDebugBytes(file, debuginfotools::MakeDebugInfoFile(TwoLineTables())));
    struct SCase {
        int32_t address;
        int32_t file;
        int32_t line;
    };
    const SCase cases[] = {
        {9, -1, -1},   {10, 0, 1},   {19, 0, 1},    {20, 0, 3},  {29, 0, 3},
        {30, -1, -1},  // the last line with code only ends the one before
        {99, -1, -1},  {100, 1, 0},  {199, 1, 0},   {200, -1, -1},
        {static_cast<int32_t>(0x80000000u), 2, 0},  {static_cast<int32_t>(0x80000015u), 2, 1},
        {-1, -1, -1},
    };
    for (const SCase& c : cases) {
        int32_t fileIndex = 7;
        int32_t line = 7;
        file.GetSourcePosition(c.address, &fileIndex, &line);
        EXPECT_EQ(fileIndex, c.file) << c.address;
        EXPECT_EQ(line, c.line) << c.address;
    }
}

TEST(DebugFileQueries, CodeAddressOfALine) {
    CDebugFile file;
    ASSERT_TRUE(LoadDebugBytes(file, debuginfotools::MakeDebugInfoFile(TwoLineTables())));
    struct SCase {
        int32_t file;
        int32_t line;
        bool found;
        int32_t address;
    };
    const SCase cases[] = {
        {0, 0, false, 0}, {0, 1, true, 10},  {0, 2, true, 10},  {0, 3, true, 20}, {0, 4, true, 30},
        {0, 5, false, 0}, {0, -1, false, 0}, {1, 1, true, 200}, {3, 0, false, 0}, {-1, 0, false, 0},
    };
    for (const SCase& c : cases) {
        int32_t address = 0;
        EXPECT_EQ(file.GetCodeAddress(c.file, c.line, &address), c.found) << c.file << ":" << c.line;
        EXPECT_EQ(address, c.address) << c.file << ":" << c.line;
    }
}

// Lines far below the nearest line with code, across the blocks that the
// lookup keeps the last line with code before: every line answers as a walk
// up to the line above with code would.
TEST(DebugFileQueries, ALineFarBelowItsCodeFindsTheNearestCodeAbove) {
    std::vector<int32_t> entries(300, debugfile::CLineTable::kNoCode);
    entries[5] = 50;
    entries[64] = 640;
    entries[130] = 1300;
    entries[299] = 2990;
    const debugfile::CLineTable table(entries);
    for (int32_t line = 0; line < static_cast<int32_t>(entries.size()); ++line) {
        int32_t expected = debugfile::CLineTable::kNoCode;
        for (int32_t i = line; i >= 0 && expected == debugfile::CLineTable::kNoCode; --i) expected = entries[size_t(i)];
        int32_t address = debugfile::CLineTable::kNoCode;
        EXPECT_EQ(table.FindAddress(line, address), expected != debugfile::CLineTable::kNoCode) << line;
        EXPECT_EQ(address, expected) << line;
    }
}

TEST(DebugFileQueries, IndexesOutOfRangeFindNothing) {
    CDebugFile file;
    ASSERT_TRUE(LoadDebugBytes(file, debuginfotools::MakeDebugInfoFile(SampleInfo(7))));
    for (int32_t bad : {-1, 2, INT32_MIN}) {
        EXPECT_EQ(file.GetFileName(bad), nullptr) << bad;
        EXPECT_EQ(file.GetFileText(bad), nullptr) << bad;
        EXPECT_EQ(file.GetVarSourceCount(bad), 0) << bad;
        EXPECT_EQ(file.GetVarSource(bad, 0), nullptr) << bad;
        EXPECT_EQ(file.GetVarSource(0, bad), nullptr) << bad;
    }
    for (int32_t bad : {-1, 4}) EXPECT_EQ(file.GetFunction(bad), nullptr) << bad;
    for (int32_t bad : {-1, 1}) EXPECT_EQ(file.GetStruct(bad), nullptr) << bad;
    for (int32_t bad : {-1, 2}) EXPECT_EQ(file.GetStruct(0)->GetMember(bad), nullptr) << bad;
    const IDebugFileObjType* type = file.GetVarSource(1, 0)->GetType();
    for (int32_t bad : {-1, 1}) EXPECT_EQ(type->GetSubType(bad), nullptr) << bad;
}

TEST(DebugFileQueries, PositionsCountedFromOneWrapInsteadOfOverflowing) {
    SDebugInfo info;
    info.files.resize(1);
    SDebugVariable v;
    v.rangeB = 0;
    v.rangeD = INT32_MIN;
    info.files[0].variables.push_back(v);
    CDebugFile file;
    ASSERT_TRUE(LoadDebugBytes(file, debuginfotools::MakeDebugInfoFile(info)));
    EXPECT_EQ(file.GetVarSource(0, 0)->GetPosition2(), -1);
    EXPECT_EQ(file.GetVarSource(0, 0)->GetPosition4(), INT32_MAX);
}

TEST(DebugFileQueries, AFailedLoadEndsDebugModeButAPartReadStays) {
    SDebugInfoWriteOptions badBlock;
    badBlock.variableBlockTag = "XXXX";
    CDebugFile file;
    ASSERT_TRUE(LoadDebugBytes(file, debuginfotools::MakeDebugInfoFile(SampleInfo(7))));
    EXPECT_FALSE(LoadDebugBytes(file, debuginfotools::MakeDebugInfoFile(SampleInfo(4), badBlock)));
    EXPECT_FALSE(file.IsDebugMode());
    EXPECT_EQ(file.GetFunctionCount(), 4);  // read before the variable block
    EXPECT_FALSE(file.HasIntConstant("A"));  // version 4 has none: the earlier load's are gone
}

TEST(DebugFileTypes, TypeText) {
    struct SCase {
        CObjectType type;
        const char* text;
    };
    const CObjectType intType(10, "");
    const std::vector<SCase> cases = {
        {CObjectType(0, ""), "void"},
        {CObjectType(2, ""), "int"},
        {CObjectType(10, ""), "int"},
        {CObjectType(3, ""), "float"},
        {CObjectType(11, ""), "float"},
        {CObjectType(4, ""), "string"},
        {CObjectType(12, ""), "string"},
        {CObjectType(47, ""), "bool"},
        {CObjectType(48, ""), "bool"},
        {CObjectType(5, "S"), "S"},
        {CObjectType(13, "S"), "S"},
        {CObjectType(63, "D"), "D"},
        {CObjectType(64, "D"), "D"},
        {CObjectType(18, ""), "ref int"},
        {CObjectType(19, ""), "ref float"},
        {CObjectType(20, ""), "ref string"},
        {CObjectType(51, ""), "ref bool"},
        {CObjectType(21, "S"), "ref S"},
        {CObjectType(67, "D"), "ref D"},
        {CObjectType(89, "I"), "ref I"},
        {CObjectType(78, "", {intType}), "array<int>"},
        {CObjectType(79, "", {CObjectType(79, "", {CObjectType(13, "S")})}), "array<array<S>>"},
        {CObjectType(80, "", {intType, CObjectType(12, "")}), "ref array<int>"},
        {CObjectType(79, "", {}), "?"},
        {CObjectType(79, "S", {CObjectType(79, "S")}), "array<S>"},
        {CObjectType(7, ""), "???"},
        {CObjectType(81, "", {intType}), "???"},
        {CObjectType(), "???"},
    };
    for (const SCase& c : cases) EXPECT_EQ(c.type.GetTypeText(), c.text) << c.type.GetTypeCode();
    EXPECT_EQ(CObjectType().GetTypeCode(), -1);
}

}  // namespace
