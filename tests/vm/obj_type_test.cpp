/*
 * Checks CObjType, a tree that describes a script type by a numeric code, an index into the code
 * file's struct, function type or enum table, and a list of sub-types. Hand-built trees go through
 * the naming, slot and reference queries, then through two binary forms: the index-based
 * descriptor that Read takes and the name-based record that Save writes and Load reads. Names and
 * indexes are resolved against the current CAinFile, which is global state that constructing a
 * CAinFile replaces. The order in which these objects are declared and SetCurrent is called
 * therefore decides what a test sees.
 */
#include "vm/obj_type.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/fileimage.h"
#include "vm/ain_file.h"

namespace {

using vant3vm::CAinFile;
using vant3vm::CObjType;

// An index of -1 means that the type refers to no table entry.
CObjType ObjType(int32_t code, int32_t index = -1) {
    CObjType type(code);
    type.index = index;
    return type;
}

// Calls nest to build a tree from the outside in: ObjType(79, ObjType(10)) is an array whose
// element is an int.
CObjType ObjType(int32_t code, CObjType sub) {
    CObjType type(code);
    type.subTypes.push_back(std::move(sub));
    return type;
}

// A code file with struct S (0), function type D (0) and enum E (0), filled
// in place: the type queries only read these tables.
class ObjTypeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each table gets its single entry at index 0, so index 0 resolves to a name and 5 or 7 in
        // the tests lies outside the tables.
        m_ain.structs.resize(1);
        m_ain.structs[0].name = "S";
        m_ain.structsByName["S"] = 0;
        m_ain.functionTypes.resize(1);
        m_ain.functionTypes[0].name = "D";
        m_ain.enumNames = {"E"};
    }

    // Constructing it also makes it the current code file, which is why SetUp needs no call to
    // SetCurrent.
    CAinFile m_ain;
};

// Wrapper codes build their name around the sub-type's name, level by level: 82 over 79 over 79
// over 10 gives "array<array<int>>&". A struct, delegate or enum whose index is outside its table
// falls back to the generic word, and a code without a name gives "unknown_type".
TEST_F(ObjTypeTest, NamesFollowTheCodeTable) {
    struct SCase {
        CObjType type;
        const char* name;
    };
    const SCase cases[] = {
        {ObjType(10), "int"},
        {ObjType(11), "float"},
        {ObjType(12), "string"},
        {ObjType(13, 0), "S"},
        {ObjType(18), "ref int"},
        {ObjType(19), "ref float"},
        {ObjType(20), "ref string"},
        {ObjType(21, 0), "ref S"},
        {ObjType(47), "bool"},
        {ObjType(51), "ref bool"},
        {ObjType(63, 0), "D"},
        {ObjType(67, 0), "ref D"},
        {ObjType(79, ObjType(10)), "array<int>"},
        {ObjType(80, ObjType(12)), "ref array<string>"},
        {ObjType(89, 0), "ref S"},
        {ObjType(92, 0), "E"},
        {ObjType(93, 0), "ref E"},
        {ObjType(79, ObjType(79, ObjType(10))), "array<array<int>>"},
        {ObjType(82, ObjType(79, ObjType(79, ObjType(10)))), "array<array<int>>&"},
        {ObjType(86, ObjType(47)), "bool?"},
        {ObjType(86, ObjType(86, ObjType(10))), "int??"},
        {ObjType(87, ObjType(10)), "ref int?"},
        {ObjType(82, ObjType(13, 0)), "S&"},
        {ObjType(13, 5), "struct"},
        {ObjType(63, 5), "delegate"},
        {ObjType(92, -1), "enum"},
        {ObjType(0), "unknown_type"},
        {ObjType(5), "unknown_type"},
        {ObjType(74), "unknown_type"},
        {ObjType(95), "unknown_type"},
        {ObjType(100, 0), "unknown_type"},
        {CObjType(), "unknown_type"},
        // A type built without its sub-type names a missing one.
        {ObjType(79), "array<unknown_type>"},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(c.type.GetTypeName(), c.name);
    }
}

// With no current file a struct or enum name becomes empty, not the generic word that a bad index
// gives, while prefixes such as "ref " and the built-in names stay. A file passed as the argument
// is used even when none is current.
TEST_F(ObjTypeTest, NamesAreEmptyWithoutACodeFile) {
    CAinFile::SetCurrent(nullptr);
    EXPECT_EQ(ObjType(13, 0).GetTypeName(), "");
    EXPECT_EQ(ObjType(21, 0).GetTypeName(), "ref ");
    EXPECT_EQ(ObjType(79, ObjType(92, 0)).GetTypeName(), "array<>");
    EXPECT_EQ(ObjType(10).GetTypeName(), "int");
    EXPECT_STREQ(ObjType(63, 0).GetTypeNameRef(), "");
    EXPECT_EQ(ObjType(13, 0).GetTypeName(&m_ain), "S");
    CAinFile::SetCurrent(&m_ain);
}

TEST_F(ObjTypeTest, SlotCountsFollowTheCodeTable) {
    struct SCase {
        const char* what;
        CObjType type;
        int32_t slots;
    };
    const SCase cases[] = {
        {"int", ObjType(10), 1},
        {"string", ObjType(12), 1},
        {"struct", ObjType(13, 0), 1},
        {"array", ObjType(79, ObjType(10)), 1},
        {"enum", ObjType(92, 0), 1},
        {"ref int", ObjType(18), 2},
        {"ref string", ObjType(20), 1},
        {"ref struct", ObjType(21, 0), 1},
        {"ref enum", ObjType(93, 0), 2},
        {"ref struct slot", ObjType(89, 0), 2},
        {"int&", ObjType(82, ObjType(10)), 2},
        {"string&", ObjType(82, ObjType(12)), 1},
        {"int&&", ObjType(82, ObjType(82, ObjType(10))), 2},
        {"int?&", ObjType(82, ObjType(86, ObjType(10))), 2},
        {"ref int&", ObjType(82, ObjType(18)), -1},
        {"int?", ObjType(86, ObjType(10)), 2},
        {"int??", ObjType(86, ObjType(86, ObjType(10))), 2},
        {"ref int?", ObjType(87, ObjType(10)), 2},
        {"string?", ObjType(86, ObjType(12)), 2},
        {"int&?", ObjType(86, ObjType(82, ObjType(10))), 3},
        {"void", ObjType(0), 0},
        {"struct by slot", ObjType(100, 0), 0},
        {"method", ObjType(95), 0},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(c.type.GetSlotCount(), c.slots) << c.what;
    }
}

// GetRefTypeCode looks one level down, while ResolveRefCode follows references to references. For
// bool&& the first gives 82, the second 51, and the slot count 2 belongs to the resolved code. A
// reference to code 18, itself a reference, has no code and gives -1, as does a type that is no
// reference.
TEST_F(ObjTypeTest, ReferenceAndNestingQueries) {
    struct SCase {
        const char* what;
        CObjType type;
        int32_t refCode;
        int32_t resolved;
        int32_t refSlots;
    };
    const SCase cases[] = {
        {"bool&", ObjType(82, ObjType(47)), 51, 51, 2},
        {"int?&", ObjType(82, ObjType(86, ObjType(10))), 87, 87, 2},
        {"bool&&", ObjType(82, ObjType(82, ObjType(47))), 82, 51, 2},
        {"array<float>&", ObjType(82, ObjType(79, ObjType(11))), 80, 80, 1},
        {"S&", ObjType(82, ObjType(13, 0)), 21, 21, 1},
        {"struct by slot&", ObjType(82, ObjType(100, 0)), 89, 89, 2},
        {"D&", ObjType(82, ObjType(63, 0)), 67, 67, 1},
        {"E&", ObjType(82, ObjType(92, 0)), 93, 93, 2},
        {"ref int&", ObjType(82, ObjType(18)), -1, -1, -1},
        {"int", ObjType(10), -1, -1, -1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.type.GetRefTypeCode(), c.refCode);
        EXPECT_EQ(c.type.ResolveRefCode(), c.resolved);
        EXPECT_EQ(c.type.GetRefSlotCount(), c.refSlots);
    }

    // Nesting counts from zero, so -1 means no array at all, and 1 an array within an array. A
    // reference code such as 80 or 87 counts as a level just like its plain form.
    EXPECT_EQ(ObjType(10).GetArrayNesting(), -1);
    EXPECT_EQ(ObjType(79, ObjType(10)).GetArrayNesting(), 0);
    EXPECT_EQ(ObjType(79, ObjType(80, ObjType(10))).GetArrayNesting(), 1);
    EXPECT_EQ(ObjType(47).GetOptionalNesting(), -1);
    EXPECT_EQ(ObjType(86, ObjType(47)).GetOptionalNesting(), 0);
    EXPECT_EQ(ObjType(87, ObjType(86, ObjType(47))).GetOptionalNesting(), 1);

    // GetEffectiveType strips optionals and then resolves a reference, so int&? comes out as 18.
    // It does not look inside arrays.
    EXPECT_EQ(ObjType(86, ObjType(86, ObjType(11))).GetEffectiveType(), 11);
    EXPECT_EQ(ObjType(86, ObjType(82, ObjType(10))).GetEffectiveType(), 18);
    EXPECT_EQ(ObjType(79, ObjType(10)).GetEffectiveType(), 79);
    // The walk goes through arrays alone. A reference element is reported by its resolved code, 20
    // for string&, and an optional that is no array gives its own code 86.
    EXPECT_EQ(ObjType(79, ObjType(80, ObjType(92, 0))).GetInnermostElementCode(), 92);
    EXPECT_EQ(ObjType(79, ObjType(82, ObjType(12))).GetInnermostElementCode(), 20);
    EXPECT_EQ(ObjType(86, ObjType(10)).GetInnermostElementCode(), 86);

    EXPECT_TRUE(vant3vm::IsEnumCode(92));
    EXPECT_TRUE(vant3vm::IsEnumCode(93));
    EXPECT_FALSE(vant3vm::IsEnumCode(10));
}

// Seen through the interface, a name is the bare table entry: no "ref " prefix, and an empty
// string for an array, whose full name GetTypeName has to compose. Sub-type positions outside the
// list give null on both sides.
TEST_F(ObjTypeTest, TheDebuggerSeesCodeNameAndSubTypes) {
    const CObjType array = ObjType(79, ObjType(13, 0));
    const IDebugFileObjType& view = array;
    EXPECT_EQ(view.GetTypeCode(), 79);
    EXPECT_STREQ(view.GetTypeNameRef(), "");
    ASSERT_EQ(view.GetSubTypeCount(), 1);
    ASSERT_NE(view.GetSubType(0), nullptr);
    EXPECT_STREQ(view.GetSubType(0)->GetTypeNameRef(), "S");
    EXPECT_EQ(view.GetSubType(1), nullptr);
    EXPECT_EQ(view.GetSubType(-1), nullptr);
    EXPECT_STREQ(ObjType(67, 0).GetTypeNameRef(), "D");
    EXPECT_STREQ(ObjType(93, 0).GetTypeNameRef(), "E");
    EXPECT_STREQ(ObjType(89, 7).GetTypeNameRef(), "struct");
}

TEST_F(ObjTypeTest, CopiesAndEqualityCoverTheWholeTree) {
    // MakeReference copies the target's index to the reference itself, besides keeping the target
    // as its sub-type.
    const CObjType reference = CObjType::MakeReference(ObjType(13, 0));
    EXPECT_EQ(reference.code, 82);
    EXPECT_EQ(reference.index, 0);
    ASSERT_EQ(reference.subTypes.size(), 1u);
    EXPECT_TRUE(reference.subTypes[0].Equals(ObjType(13, 0)));

    // The change is made two levels down, so a copy that shared its sub-types with the original
    // would show up here.
    CObjType copy = ObjType(79, ObjType(79, ObjType(10)));
    const CObjType original = copy;
    copy.subTypes[0].subTypes[0].code = 11;
    EXPECT_EQ(original.GetTypeName(), "array<array<int>>");
    EXPECT_FALSE(copy.Equals(original));

    // Compared in both directions, because a comparison that walks the sub-types of just one side
    // would miss the extra one when that side is the shorter.
    CObjType longer = ObjType(79, ObjType(10));
    longer.subTypes.push_back(ObjType(10));
    EXPECT_FALSE(ObjType(79, ObjType(10)).Equals(longer));
    EXPECT_FALSE(longer.Equals(ObjType(79, ObjType(10))));
    EXPECT_FALSE(ObjType(13, 0).Equals(ObjType(13, 1)));
    EXPECT_TRUE(ObjType(79, ObjType(10)).Equals(ObjType(79, ObjType(10))));
}

// Packs 32-bit words the way the image writer stores them, as raw input for both Read and Load.
std::vector<uint8_t> WordImage(std::initializer_list<int32_t> words) {
    fileimage::CFileImageMaker image;
    for (int32_t w : words) image.WriteInt32(w);
    return image.GetVector();
}

// A descriptor is code, index and sub-type count, followed by each sub-type in the same layout.
// The count must suit the code: one for an array or optional, none for int. The huge and negative
// counts check that the number is not believed before the data is there.
TEST_F(ObjTypeTest, ReadRefusesMalformedDescriptorsAndKeepsTheOldOne) {
    struct SCase {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
    };
    std::vector<SCase> cases = {
        {"array of int", WordImage({79, -1, 1, 10, -1, 0}), true},
        {"short", WordImage({79, -1, 1, 10, -1}), false},
        {"array without element", WordImage({79, -1, 0}), false},
        {"int with a sub-type", WordImage({10, -1, 1, 10, -1, 0}), false},
        {"optional with two", WordImage({86, -1, 2, 10, -1, 0, 10, -1, 0}), false},
        {"huge count", WordImage({79, -1, 0x7FFFFFFF}), false},
        {"negative count", WordImage({79, -1, -1}), false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as a string, so that a failed Read which had already changed something would show
        // in the name.
        CObjType type = ObjType(12);
        vant3vm::CAinReader reader(c.bytes.data(), c.bytes.data() + c.bytes.size());
        EXPECT_EQ(type.Read(reader), c.ok);
        EXPECT_EQ(type.GetTypeName(), c.ok ? "array<int>" : "string");
    }
}

TEST_F(ObjTypeTest, SavedRecordsCarryNamesNotNumbers) {
    // array<S>: code, count, then the element's code, count and struct name.
    fileimage::CFileImageMaker image;
    ASSERT_TRUE(ObjType(79, ObjType(13, 0)).Save(image));
    // The index is not written. The record is four words and the zero-terminated name, 18 bytes in
    // total.
    std::vector<uint8_t> expected = WordImage({79, 1, 13, 0});
    expected.push_back('S');
    expected.push_back(0);
    EXPECT_EQ(image.GetVector(), expected);

    // Loaded under a code file without S the element's index is -1.
    {
        // Its construction makes it the current file, so Load finds no S in its tables.
        CAinFile without;
        fileimage::CFileImageAnalyser reader(image.GetData(), image.GetSize());
        CObjType loaded;
        ASSERT_TRUE(loaded.Load(reader));
        EXPECT_EQ(loaded.code, 79);
        ASSERT_EQ(loaded.subTypes.size(), 1u);
        EXPECT_EQ(loaded.subTypes[0].code, 13);
        EXPECT_EQ(loaded.subTypes[0].index, -1);
        // An unknown name is still consumed, otherwise the next record in a stream would start in
        // the wrong place.
        EXPECT_EQ(reader.GetRemaining(), 0u);
    }

    // A file whose numbers differ maps the names to its own numbers.
    CAinFile::SetCurrent(&m_ain);
    fileimage::CFileImageMaker all;
    // The records are written back to back with no separator, so they must be loaded in this same
    // order.
    const CObjType types[] = {ObjType(21, 0), ObjType(89, 0), ObjType(100, 0), ObjType(63, 0), ObjType(67, 0), ObjType(92, 0), ObjType(93, 0),
                              CObjType::MakeReference(ObjType(13, 0)), CObjType::MakeReference(ObjType(92, 0)),
                              ObjType(86, ObjType(10))};
    for (const CObjType& type : types) ASSERT_TRUE(type.Save(all));
    // Declared after the saving loop, because it becomes the current file and the indexes in types
    // are numbers of m_ain.
    CAinFile other;
    other.structs.resize(3);
    other.structs[2].name = "S";
    other.structsByName["S"] = 2;
    other.functionTypes.resize(2);
    other.functionTypes[1].name = "D";
    other.enumNames = {"X", "E"};
    fileimage::CFileImageAnalyser reader(all.GetData(), all.GetSize());
    // Matches types position by position: S is number 2 in the other file, D and E are number 1,
    // and the optional int has no name and so gets -1.
    const int32_t expectedIndexes[] = {2, 2, 2, 1, 1, 1, 1, 2, 1, -1};
    for (size_t i = 0; i < std::size(types); ++i) {
        SCOPED_TRACE(i);
        CObjType loaded;
        ASSERT_TRUE(loaded.Load(reader));
        EXPECT_EQ(loaded.code, types[i].code);
        EXPECT_EQ(loaded.index, expectedIndexes[i]);
        // The left name comes from the other file, now current, and the right one from m_ain. They
        // agree although the indexes differ.
        EXPECT_EQ(loaded.GetTypeName(), types[i].GetTypeName(&m_ain));
    }
    EXPECT_EQ(reader.GetRemaining(), 0u);
}

TEST_F(ObjTypeTest, LoadFailsWithoutACodeFileOrOnBadRecords) {
    fileimage::CFileImageMaker image;
    ASSERT_TRUE(ObjType(13, 0).Save(image));

    // Without a current file even an int, whose record holds no name, can be neither saved nor
    // loaded.
    CAinFile::SetCurrent(nullptr);
    fileimage::CFileImageMaker unused;
    EXPECT_FALSE(ObjType(10).Save(unused));
    fileimage::CFileImageAnalyser noFile(image.GetData(), image.GetSize());
    CObjType type = ObjType(10);
    EXPECT_FALSE(type.Load(noFile));
    CAinFile::SetCurrent(&m_ain);

    struct SCase {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The code and a valid count of 0 are there, but the bytes end where the struct's name should
    // start.
    std::vector<uint8_t> noName = WordImage({13, 0});
    std::vector<SCase> cases = {
        {"short", WordImage({79, 1, 10})},
        {"struct without its name", noName},
        {"array without element", WordImage({79, 0})},
        {"int with a sub-type", WordImage({10, 1, 10, 0})},
    };
    std::vector<uint8_t> deep;
    // Each of the 33 levels is an optional with one sub-type, and the int leaf closes the tree.
    // The record is well formed, so its depth is the one reason to refuse it.
    for (int i = 0; i < 33; ++i) {
        const auto words = WordImage({86, 1});
        deep.insert(deep.end(), words.begin(), words.end());
    }
    const auto leaf = WordImage({10, 0});
    deep.insert(deep.end(), leaf.begin(), leaf.end());
    cases.push_back({"nested 33 deep", deep});
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CObjType loaded = ObjType(12);
        fileimage::CFileImageAnalyser reader(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(loaded.Load(reader));
        // A refused record must leave the whole tree as it was, even when the failure comes deep
        // inside the new one.
        EXPECT_TRUE(loaded.Equals(ObjType(12)));
    }

    // A code without a name keeps the index it had.
    const auto intRecord = WordImage({10, 0});
    fileimage::CFileImageAnalyser reader(intRecord.data(), intRecord.size());
    CObjType kept = ObjType(12, 7);
    ASSERT_TRUE(kept.Load(reader));
    EXPECT_EQ(kept.code, 10);
    EXPECT_EQ(kept.index, 7);
}

}  // namespace
