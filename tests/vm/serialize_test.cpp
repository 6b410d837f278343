#include "vm/serialize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "vm/ain_file.h"
#include "vm/compressed_store.h"
#include "vm/heap/array_page.h"
#include "vm/heap/page_table.h"
#include "vm/heap/string_page.h"
#include "vm/heap/struct_page.h"
#include "support/log_capture.h"
#include "support/vm_fixture.h"

namespace {

using vant3vm::CArrayPage;
using vant3vm::CPageTable;
using vmtest::CVMFixture;

const char* const kMain = R"(
function int main()
    Push 0
    Return
end
)";

// One machine on its own code; files move between machines as the raw
// bytes of their save folders.
class CMachine {
public:
    explicit CMachine(const std::string& declarations) { f.Start(declarations + kMain); }

    CPageTable& Table() { return f.Vm().GetPageTable(); }
    int32_t GlobalPage() { return Table().GetGlobalPageNumber(); }
    int32_t Get(int32_t slot) { return f.Global(slot); }
    void Set(int32_t slot, int32_t value) { ASSERT_TRUE(Table().SetVariable(GlobalPage(), slot, value)); }
    float GetFloat(int32_t slot) {
        const int32_t word = Get(slot);
        float value = 0;
        std::memcpy(&value, &word, 4);
        return value;
    }
    void SetFloat(int32_t slot, float value) {
        int32_t word = 0;
        std::memcpy(&word, &value, 4);
        Set(slot, word);
    }
    // The global's string page, made when missing.
    void SetString(int32_t slot, const std::string& text) {
        const int32_t page = Table().CreateStringPage(text);
        ASSERT_GE(page, 0);
        if (Get(slot) >= 0) Table().Release(Get(slot));
        Set(slot, page);
    }
    std::string String(int32_t slot) {
        const vant3vm::CStringPage* page = Table().GetStringPage(Get(slot));
        return page && page->Get() ? page->Get() : "<none>";
    }
    // A new struct page in the global's slot.
    int32_t MakeStruct(int32_t slot, const std::string& name) {
        const int32_t page = Table().CreateStructPageByName(name);
        EXPECT_GE(page, 0);
        Set(slot, page);
        return page;
    }
    int32_t Member(int32_t page, int32_t i) {
        int32_t value = 0;
        EXPECT_TRUE(Table().GetVariable(page, i, value));
        return value;
    }
    void SetMember(int32_t page, int32_t i, int32_t value) { ASSERT_TRUE(Table().SetVariable(page, i, value)); }
    // A new allocated array of the global's type in its slot.
    CArrayPage* MakeArray(int32_t slot, int32_t count) {
        const vant3vm::CObjType& type = f.Vm().GetAinFile().globals[static_cast<size_t>(slot)].type;
        const int32_t page = Table().CreateArrayPage(type.FrontSubType());
        EXPECT_GE(page, 0);
        Set(slot, page);
        CArrayPage* array = Table().GetArrayPage(page);
        EXPECT_TRUE(array->Alloc(count));
        return array;
    }
    CArrayPage* Array(int32_t page) { return Table().GetArrayPage(page); }

    std::vector<uint8_t> RawFile(const std::string& name) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(f.Vm().GetSaveStore().GetStore()->Read(name, bytes)) << name;
        return bytes;
    }
    void PutRawFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(f.Vm().GetSaveStore().GetStore()->Write(name, bytes));
    }
    // The unpacked data of a file, and back.
    std::vector<uint8_t> Data(const std::string& name) {
        std::vector<uint8_t> data;
        EXPECT_TRUE(f.Vm().GetSaveStore().Read(name, data));
        return data;
    }
    void PutData(const std::string& name, const std::vector<uint8_t>& data) {
        ASSERT_TRUE(f.Vm().GetSaveStore().Write(name, data));
    }

    bool Save(const std::string& group, int32_t& count, const std::string& file = "s.dat") {
        return vant3vm::SerializeSave(f.Vm(), "key", file, group, count);
    }
    bool Load(const std::string& group, int32_t& count, const std::string& file = "s.dat") {
        return vant3vm::SerializeLoad(f.Vm(), "key", file, group, count);
    }

    CVMFixture f;
};

// Files move between machines as raw bytes; the fixture's folders are the
// process's, so a machine's store is read before the next machine starts.
void Carry(const std::vector<uint8_t>& file, CMachine& to, const std::string& name = "s.dat") {
    to.PutRawFile(name, file);
}

// ---- the little-endian data of hand-built files

class CData {
public:
    CData& I32(int32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return *this;
    }
    CData& Str(const std::string& s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
        return *this;
    }
    int32_t Pos() const { return static_cast<int32_t>(bytes.size()); }
    void Put(int32_t at, int32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<size_t>(at + i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
    }
    std::vector<uint8_t> bytes;
};

// The key, a header of the version's size holding magic, version, size and
// root count (the offsets are the caller's), and the group name; gives the
// header's position.
int32_t BeginSerializeData(CData& d, int32_t version, int32_t roots, const std::string& key = "key",
                           const std::string& group = "A") {
    d.Str(key);
    const int32_t header = d.Pos();
    const int32_t headerSize = version < 8 ? 56 : 64;
    for (int32_t i = 0; i < headerSize / 4; ++i) d.I32(0);
    d.Str(group);
    d.Put(header, 1000);
    d.Put(header + 4, version);
    d.Put(header + 8, headerSize);
    d.Put(header + 12, roots);
    return header;
}

// A file holding nothing: object 0 with no roots listed, one empty root, no
// struct types.
std::vector<uint8_t> EmptyFile(int32_t version, const std::string& key = "key", const std::string& group = "A") {
    CData d;
    const int32_t header = BeginSerializeData(d, version, 0, key, group);
    d.Put(header + 16, d.Pos());
    d.Put(header + 20, 1);
    d.I32(-1).I32(0);
    d.Put(header + 24, d.Pos());
    d.Put(header + 28, 1);
    d.I32(0).I32(0).I32(0).I32(0).Str("");
    for (int32_t at : {32, 40, 48}) d.Put(header + at, d.Pos());
    d.I32(0);  // struct types
    if (version >= 8) d.Put(header + 56, d.Pos());
    return d.bytes;
}

// ---- globals of a group

TEST(SerializeGlobals, AGroupLoadsOnlyUnderItsOwnNameOrNone) {
    const std::string code = "global int hp key \"hp\" group A\nglobal int other key \"other\" group B\n";
    CMachine saver(code);
    saver.Set(0, 7);
    saver.Set(1, 9);
    int32_t count = -1;
    ASSERT_TRUE(saver.Save("A", count));
    const std::vector<uint8_t> file = saver.RawFile("s.dat");
    EXPECT_EQ(count, 1);

    struct SCase {
        const char* group;
        int32_t count;
        int32_t hp;
    };
    for (const SCase& c : {SCase{"B", 0, 0}, SCase{"", 1, 7}, SCase{"A", 1, 7}}) {
        SCOPED_TRACE(c.group);
        CMachine loader(code);
        Carry(file, loader);
        count = -1;
        EXPECT_TRUE(loader.Load(c.group, count));
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(loader.Get(0), c.hp);
        EXPECT_EQ(loader.Get(1), 0);  // group B is never in the file
    }
}

TEST(SerializeGlobals, SavingNeedsAGroupNameAndAnUnknownGroupStoresNothing) {
    CMachine m("global int hp key \"hp\" group A\n");
    int32_t count = -1;
    EXPECT_FALSE(m.Save("", count));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(m.Save("Nobody", count));
    EXPECT_EQ(count, 0);
}

TEST(SerializeGlobals, GlobalsMatchByKeyAndTypeAndTheRestKeepTheirValues) {
    CMachine saver(
        "global int hp key \"hp\" group A\n"
        "global int gone key \"gone\" group A\n"
        "global int mp key \"mp\" group A\n");
    saver.Set(0, 7);
    saver.Set(1, 8);
    saver.Set(2, 9);
    int32_t count = 0;
    ASSERT_TRUE(saver.Save("A", count));
    const std::vector<uint8_t> file = saver.RawFile("s.dat");
    ASSERT_EQ(count, 3);

    // hp became a float, gone disappeared, mp moved, fresh is new.
    CMachine loader(
        "global int fresh key \"fresh\" group A\n"
        "global int mp key \"mp\" group A\n"
        "global float hp key \"hp\" group A\n");
    Carry(file, loader);
    loader.Set(0, 5);
    loader.SetFloat(2, 1.5f);
    ASSERT_TRUE(loader.Load("A", count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(loader.Get(0), 5);
    EXPECT_EQ(loader.Get(1), 9);
    EXPECT_EQ(loader.GetFloat(2), 1.5f);
}

TEST(SerializeGlobals, EmptyTextIsStoredAsItsOwnMarkAndComesBackAsAPage) {
    const std::string code =
        "global string empty key \"e\" group A\n"
        "global string text key \"t\" group A\n"
        "global string none key \"n\" group A\n";
    CMachine saver(code);
    saver.SetString(0, "");
    saver.SetString(1, "hello");
    ASSERT_EQ(saver.Get(2), -1);
    int32_t count = 0;
    ASSERT_TRUE(saver.Save("A", count));
    const std::vector<uint8_t> file = saver.RawFile("s.dat");
    ASSERT_EQ(count, 3);

    // Root 0's stored value is the mark; root 1 names string 0.
    const std::vector<uint8_t> data = saver.Data("s.dat");
    int32_t rootOffset = 0;
    std::memcpy(&rootOffset, data.data() + 4 + 24, 4);
    int32_t stored[2] = {};
    std::memcpy(&stored[0], data.data() + rootOffset + 8, 4);
    std::memcpy(&stored[1], data.data() + rootOffset + 16 + 2 + 8, 4);
    EXPECT_EQ(stored[0], 0x7FFFFFFF);
    EXPECT_EQ(stored[1], 0);

    CMachine loader(code);
    Carry(file, loader);
    loader.SetString(2, "goes");
    const int32_t before = loader.Get(2);
    ASSERT_EQ(loader.Get(0), -1);
    ASSERT_TRUE(loader.Load("A", count));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(loader.String(0), "");
    EXPECT_EQ(loader.String(1), "hello");
    EXPECT_EQ(loader.Get(2), -1);
    EXPECT_FALSE(loader.Table().Exists(before));
}

TEST(SerializeGlobals, StructMembersMatchByKeyNotPosition) {
    CMachine saver(
        "struct S\n member int a key \"a\"\n member int b key \"b\"\n member string s key \"s\"\nend\n"
        "global S s key \"s\" group A\n");
    const int32_t page = saver.MakeStruct(0, "S");
    saver.SetMember(page, 0, 1);
    saver.SetMember(page, 1, 2);
    int32_t count = 0;
    ASSERT_TRUE(saver.Save("A", count));
    const std::vector<uint8_t> file = saver.RawFile("s.dat");

    // b moved first, a was renamed to c, s became an int.
    CMachine loader(
        "struct S\n member int b key \"b\"\n member int c key \"c\"\n member int s key \"s\"\nend\n"
        "global S s key \"s\" group A\n");
    Carry(file, loader);
    ASSERT_EQ(loader.Get(0), -1);
    ASSERT_TRUE(loader.Load("A", count));
    EXPECT_EQ(count, 1);
    const int32_t made = loader.Get(0);
    ASSERT_NE(loader.Table().GetStructPage(made), nullptr);
    EXPECT_EQ(loader.Member(made, 0), 2);
    EXPECT_EQ(loader.Member(made, 1), 0);
    EXPECT_EQ(loader.Member(made, 2), 0);
}

// A struct of many members finds them through an index of its keys: a
// stored member goes to the first member bearing its key, as a scan of the
// list finds it, whatever the order, with keys repeated, empty or unknown.
TEST(SerializeGlobals, ALongStructMatchesMembersByTheirFirstKeyAsAScanDoes) {
    const auto structOf = [](const std::vector<std::string>& keys) {
        std::string code = "struct S\n";
        for (size_t j = 0; j < keys.size(); ++j) {
            code += " member int m" + std::to_string(j);
            if (!keys[j].empty()) code += " key \"" + keys[j] + "\"";
            code += "\n";
        }
        return code + "end\nglobal S s key \"s\" group A\n";
    };
    std::vector<std::string> saved;
    for (int k = 0; k < 40; ++k) saved.push_back("k" + std::to_string(k));
    std::vector<std::string> loaded;
    for (int k = 39; k >= 32; --k) loaded.push_back("k" + std::to_string(k));
    for (const char* key : {"k5", "k5", "", "unknown", "k33"}) loaded.push_back(key);
    for (int k = 0; k < 35; ++k) loaded.push_back("k" + std::to_string(k));

    CMachine saver(structOf(saved));
    const int32_t page = saver.MakeStruct(0, "S");
    for (int32_t k = 0; k < 40; ++k) saver.SetMember(page, k, 100 + k);
    int32_t count = 0;
    ASSERT_TRUE(saver.Save("A", count));
    const std::vector<uint8_t> file = saver.RawFile("s.dat");

    CMachine loader(structOf(loaded));
    Carry(file, loader);
    ASSERT_TRUE(loader.Load("A", count));
    const int32_t made = loader.Get(0);
    ASSERT_NE(loader.Table().GetStructPage(made), nullptr);
    for (size_t j = 0; j < loaded.size(); ++j) {
        const auto first = std::find(loaded.begin(), loaded.end(), loaded[j]) - loaded.begin();
        const auto k = std::find(saved.begin(), saved.end(), loaded[j]) - saved.begin();
        const bool gets = !loaded[j].empty() && size_t(first) == j && size_t(k) < saved.size();
        EXPECT_EQ(loader.Member(made, int32_t(j)), gets ? 100 + int32_t(k) : 0) << "member " << j << " " << loaded[j];
    }
}

TEST(SerializeGlobals, OptionalsKeepTheirPresenceWord) {
    const std::string code =
        "struct S\n member int? m key \"m\"\n member void m_flag\n member int after key \"after\"\nend\n"
        "global int? o key \"o\" group A\n"
        "global void o_flag group A\n"
        "global S s key \"s\" group A\n";
    CMachine saver(code);
    const vant3vm::CAinFile& ain = saver.f.Vm().GetAinFile();
    ASSERT_EQ(ain.globals[0].type.GetSlotCount(), 2);
    const int32_t structSlot = vant3vm::CAinFile::FindVariableIndex(ain.globals, "s");
    ASSERT_GT(structSlot, 1);
    saver.Set(0, 41);
    saver.Set(1, 0);  // holds a value
    const int32_t page = saver.MakeStruct(structSlot, "S");
    saver.SetMember(page, 0, 42);
    saver.SetMember(page, 1, 0);
    const int32_t after = vant3vm::CAinFile::FindVariableIndex(ain.FindStruct("S")->members, "after");
    saver.SetMember(page, after, 43);
    int32_t count = 0;
    ASSERT_TRUE(saver.Save("A", count));
    const std::vector<uint8_t> file = saver.RawFile("s.dat");

    CMachine loader(code);
    Carry(file, loader);
    loader.Set(1, 1);  // empty
    ASSERT_TRUE(loader.Load("A", count));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(loader.Get(0), 41);
    EXPECT_EQ(loader.Get(1), 0);
    const int32_t made = loader.Get(structSlot);
    EXPECT_EQ(loader.Member(made, 0), 42);
    EXPECT_EQ(loader.Member(made, 1), 0);
    EXPECT_EQ(loader.Member(made, after), 43);
}

TEST(SerializeGlobals, ArraysLoadRectangularWithTheLastInnerSize) {
    const std::string code = "global array<array<int>> a key \"a\" group A\n";
    struct SCase {
        std::vector<std::vector<int32_t>> inner;
        bool loads;
    };
    for (const SCase& c : {SCase{{{1, 2}, {3, 4, 5}}, true}, SCase{{{1, 2, 3}, {4, 5}}, false}}) {
        SCOPED_TRACE(c.loads);
        CMachine saver(code);
        CArrayPage* outer = saver.MakeArray(0, 2);
        for (int32_t i = 0; i < 2; ++i) {
            CArrayPage* inner = saver.Array(outer->GetPageAt(i));
            const std::vector<int32_t>& values = c.inner[static_cast<size_t>(i)];
            ASSERT_TRUE(inner->Alloc(static_cast<int32_t>(values.size())));
            for (size_t j = 0; j < values.size(); ++j) inner->SetInt(static_cast<int32_t>(j), values[j]);
        }
        int32_t count = 0;
        ASSERT_TRUE(saver.Save("A", count));
        const std::vector<uint8_t> file = saver.RawFile("s.dat");

        CMachine loader(code);
        Carry(file, loader);
        loader.MakeArray(0, 0);
        EXPECT_EQ(loader.Load("A", count), c.loads);
        if (!c.loads) continue;
        CArrayPage* loaded = loader.Array(loader.Get(0));
        ASSERT_EQ(loaded->GetCount(), 2);
        const std::vector<std::vector<int32_t>> want{{1, 2, 0}, {3, 4, 5}};
        for (int32_t i = 0; i < 2; ++i) {
            CArrayPage* inner = loader.Array(loaded->GetPageAt(i));
            ASSERT_EQ(inner->GetCount(), 3);
            for (int32_t j = 0; j < 3; ++j)
                EXPECT_EQ(*inner->GetIntPointer(j), want[static_cast<size_t>(i)][static_cast<size_t>(j)]);
        }
    }
}

// What the writer saves loads back whatever it packs to: the arrays that
// make the most pages or cells for each byte they take (empty texts, one
// page in four bytes; one-element arrays of one element; zeros, one cell in
// four bytes), each in a file of its own, well past the floors.
TEST(SerializeGlobals, TheDensestArraysTheWriterSavesLoadBack) {
    const std::string code =
        "global array<string> t key \"t\" group A\n"
        "global array<array<array<int>>> o key \"o\" group A\n"
        "global array<array<int>> z key \"z\" group A\n";
    constexpr int32_t kTexts = 70000;
    constexpr int32_t kOnes = 20000;
    constexpr int32_t kSide = 300;
    for (int32_t slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE(slot);
        CMachine saver(code);
        for (int32_t other = 0; other < 3; ++other) saver.MakeArray(other, 0);
        if (slot == 0) saver.MakeArray(0, kTexts);
        if (slot == 1) {
            CArrayPage* ones = saver.MakeArray(1, kOnes);
            for (int32_t i = 0; i < kOnes; ++i) {
                CArrayPage* middle = saver.Array(ones->GetPageAt(i));
                ASSERT_TRUE(middle->Alloc(1));
                ASSERT_TRUE(saver.Array(middle->GetPageAt(0))->Alloc(1));
            }
        }
        if (slot == 2) {
            CArrayPage* zeros = saver.MakeArray(2, kSide);
            for (int32_t i = 0; i < kSide; ++i) ASSERT_TRUE(saver.Array(zeros->GetPageAt(i))->Alloc(kSide));
        }
        int32_t count = 0;
        ASSERT_TRUE(saver.Save("A", count));
        const std::vector<uint8_t> file = saver.RawFile("s.dat");

        CMachine loader(code);
        Carry(file, loader);
        for (int32_t other = 0; other < 3; ++other) loader.MakeArray(other, 1);
        ASSERT_TRUE(loader.Load("A", count));
        EXPECT_EQ(count, 3);
        CArrayPage* loaded = loader.Array(loader.Get(slot));
        ASSERT_EQ(loaded->GetCount(), slot == 0 ? kTexts : slot == 1 ? kOnes : kSide);
        if (slot == 1) {
            EXPECT_EQ(loader.Array(loader.Array(loaded->GetPageAt(kOnes - 1))->GetPageAt(0))->GetCount(), 1);
        }
        if (slot == 2) {
            EXPECT_EQ(loader.Array(loaded->GetPageAt(kSide - 1))->GetCount(), kSide);
        }
    }
}

// A global or member whose array changed its element type or its levels
// since the save is passed over like one whose type changed: it keeps its
// value, and the rest of the file still loads.
TEST(SerializeGlobals, ArraysOfAnotherShapeKeepTheirValuesAndTheLoadGoesOn) {
    struct SCase {
        const char* what;
        const char* saved;   // the declaration of "a", global and member
        const char* loaded;  // the same now
    };
    const SCase cases[] = {
        {"int elements became float", "array<int>", "array<float>"},
        {"string elements became int", "array<string>", "array<int>"},
        {"a level was added", "array<int>", "array<array<int>>"},
        {"a level was dropped", "array<array<int>>", "array<int>"},
    };
    const auto code = [](const std::string& type) {
        return "struct S\n member " + type + " a key \"a\"\n member int n key \"n\"\nend\n" +
               "global " + type + " a key \"a\" group A\n" +
               "global int n key \"n\" group A\n" +
               "global S s key \"s\" group A\n";
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CMachine saver(code(c.saved));
        CArrayPage* saved = saver.MakeArray(0, 2);
        for (int32_t i = 0; saved->GetElementType()->code == vant3vm::kTypeArray && i < 2; ++i)
            ASSERT_TRUE(saver.Array(saved->GetPageAt(i))->Alloc(1));
        saver.Set(1, 7);
        const int32_t savedStruct = saver.MakeStruct(2, "S");
        saver.SetMember(savedStruct, 0, saver.Table().ClonePage(saver.Get(0)));
        saver.SetMember(savedStruct, 1, 8);
        int32_t count = 0;
        ASSERT_TRUE(saver.Save("A", count));
        ASSERT_EQ(count, 3);
        const std::vector<uint8_t> file = saver.RawFile("s.dat");

        CMachine loader(code(c.loaded));
        Carry(file, loader);
        CArrayPage* kept = loader.MakeArray(0, 3);
        const int32_t keptPage = kept->GetNumber();
        const int32_t loadedStruct = loader.MakeStruct(2, "S");
        const int32_t keptMember = loader.Table().ClonePage(keptPage);
        if (loader.Member(loadedStruct, 0) >= 0) loader.Table().Release(loader.Member(loadedStruct, 0));
        loader.SetMember(loadedStruct, 0, keptMember);
        ASSERT_TRUE(loader.Load("A", count));
        EXPECT_EQ(count, 2);
        EXPECT_EQ(loader.Get(0), keptPage);
        EXPECT_EQ(loader.Array(keptPage)->GetCount(), 3);
        EXPECT_EQ(loader.Get(1), 7);
        EXPECT_EQ(loader.Get(2), loadedStruct);
        EXPECT_EQ(loader.Member(loadedStruct, 0), keptMember);
        EXPECT_EQ(loader.Array(keptMember)->GetCount(), 3);
        EXPECT_EQ(loader.Member(loadedStruct, 1), 8);
        EXPECT_TRUE(loader.f.dialogs.Texts().empty());
    }
}

// A stored array goes into an array only when every one of its inner arrays
// is of the array's element type: one whose inner arrays mix types (the first
// or the last or one between of another) fits no array, and is passed over
// by each global and member naming it, however often, the rest still loading.
TEST(SerializeGlobals, AnArrayOfMixedElementTypesFitsNoArray) {
    const std::string code =
        "struct S\n member array<array<int>> a key \"a\"\n member int n key \"n\"\nend\n"
        "global array<array<int>> g key \"g\" group A\n"
        "global array<array<float>> f key \"f\" group A\n"
        "global S s key \"s\" group A\n";
    constexpr int32_t kInt = 10;
    constexpr int32_t kFloat = 11;
    // Three entries of the same inner arrays, for g, f and s.a; s names its
    // entry by `named` members.
    auto build = [](const std::vector<int32_t>& types, int32_t named) {
        CData d;
        const int32_t h = BeginSerializeData(d, 9, 3);
        d.Put(h + 16, d.Pos());
        d.Put(h + 20, 2);
        d.I32(-1).I32(3).I32(0).I32(1).I32(2);  // object 0: roots g, f, s
        d.I32(0).I32(named + 1);                 // object 1: S, its entry named, then n
        for (int32_t k = 0; k < named; ++k) d.I32(0);
        d.I32(1);
        d.Put(h + 24, d.Pos());
        d.Put(h + 28, 4);
        d.I32(79).I32(79).I32(0).I32(0).Str("g");
        d.I32(79).I32(79).I32(1).I32(0).Str("f");
        d.I32(13).I32(13).I32(1).I32(0).Str("s");
        d.I32(0).I32(0).I32(0).I32(0).Str("");
        d.Put(h + 32, d.Pos());
        d.Put(h + 40, d.Pos());
        d.Put(h + 44, 3);
        for (int32_t entry = 0; entry < 3; ++entry) {
            const auto n = static_cast<int32_t>(types.size());
            d.I32(2).I32(n == 0 ? 0 : 1).I32(n).I32(n);  // sizes, inner first, then the leaves
            for (const int32_t type : types) d.I32(1).I32(type).I32(40 + entry);
        }
        d.Put(h + 48, d.Pos());
        d.Put(h + 52, 2);
        d.I32(2).I32(7);  // s's entry, n
        d.I32(1).Str("S").I32(named + 1);
        for (int32_t k = 0; k < named; ++k) d.I32(79).I32(79).Str("a");
        d.I32(10).I32(10).Str("n");
        d.Put(h + 56, d.Pos());
        return d.bytes;
    };
    const std::vector<std::vector<int32_t>> cases = {
        {},
        {kInt, kInt, kInt},
        {kFloat, kFloat, kFloat},
        {kInt, kInt, kFloat},
        {kFloat, kInt, kInt},
        {kInt, kFloat, kInt},
        {kFloat, kInt, kFloat},
    };
    for (const std::vector<int32_t>& types : cases) {
        const auto all = [&](int32_t type) {
            return std::all_of(types.begin(), types.end(), [type](int32_t t) { return t == type; });
        };
        const bool intsFit = all(kInt);
        const bool floatsFit = all(kFloat);
        SCOPED_TRACE(::testing::Message() << types.size() << " inner arrays, ints fit " << intsFit
                                          << ", floats fit " << floatsFit);
        CMachine m(code);
        const int32_t keptInts = m.MakeArray(0, 5)->GetNumber();
        const int32_t keptFloats = m.MakeArray(1, 5)->GetNumber();
        const int32_t structPage = m.MakeStruct(2, "S");
        const int32_t keptMember = m.Member(structPage, 0);
        ASSERT_TRUE(m.Array(keptMember)->Alloc(5));
        // An entry that fits is taken by the first member naming it.
        m.PutData("m.dat", build(types, intsFit ? 1 : 64));
        int32_t count = -1;
        ASSERT_TRUE(m.Load("A", count, "m.dat"));
        EXPECT_EQ(count, 1 + (intsFit ? 1 : 0) + (floatsFit ? 1 : 0));
        EXPECT_EQ(m.Get(2), structPage);
        EXPECT_EQ(m.Member(structPage, 1), 7);
        const int32_t expected = static_cast<int32_t>(intsFit ? types.size() : 5);
        EXPECT_EQ(m.Array(m.Get(0))->GetCount(), intsFit ? expected : 5);
        EXPECT_EQ(m.Array(m.Get(1))->GetCount(), floatsFit ? static_cast<int32_t>(types.size()) : 5);
        EXPECT_EQ(m.Array(m.Member(structPage, 0))->GetCount(), expected);
        if (!intsFit) {
            EXPECT_EQ(m.Get(0), keptInts);
            EXPECT_EQ(m.Member(structPage, 0), keptMember);
        }
        if (!floatsFit) EXPECT_EQ(m.Get(1), keptFloats);
        if (intsFit && !types.empty()) {
            EXPECT_EQ(*m.Array(m.Array(m.Get(0))->GetPageAt(0))->GetIntPointer(0), 40);
            EXPECT_EQ(*m.Array(m.Array(m.Member(structPage, 0))->GetPageAt(2))->GetIntPointer(0), 42);
        }
        EXPECT_TRUE(m.f.dialogs.Texts().empty());
    }
}

TEST(SerializeGlobals, MoreThanFourArrayLevelsAreRefusedWhenSaving) {
    CMachine m(
        "global array<array<array<array<int>>>> four key \"f\" group A\n"
        "global array<array<array<array<array<int>>>>> five key \"v\" group B\n");
    m.MakeArray(0, 0);
    m.MakeArray(1, 0);
    int32_t count = 0;
    EXPECT_TRUE(m.Save("A", count));
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(m.Save("B", count, "five.dat"));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(m.f.Vm().GetSaveStore().GetStore()->Exists("five.dat"));
}

TEST(SerializeGlobals, AWrongKeyNamesTheFile) {
    CMachine m("global int hp key \"hp\" group A\n");
    int32_t count = 0;
    ASSERT_TRUE(m.Save("A", count));
    EXPECT_FALSE(vant3vm::SerializeLoad(m.f.Vm(), "other", "s.dat", "A", count));
    EXPECT_EQ(m.f.dialogs.Texts(), std::vector<std::string>{"シリアライズ文件【 s.dat 】读取失败\nキーが違います"});
}

// A file whose load failed (another key, bytes that are no image) is kept
// aside as name.broken at the next save under its name, never replaced by
// the values the game went on with; a file that loaded, or no file, is
// written over as ever.
TEST(SerializeGlobals, AFileWhoseLoadFailedIsKeptAsideAtTheNextSave) {
    const struct {
        const char* what;
        const char* loadKey;
        const char* damage;  // the file's bytes instead of the save, if any
        bool remove;
        bool keptAside;
    } cases[] = {
        {"loaded", "key", nullptr, false, false},
        {"another key", "other", nullptr, false, true},
        {"no image", "key", "not a save", false, true},
        {"no file", "key", nullptr, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CMachine m("global int hp key \"hp\" group A\n");
        m.Set(0, 7);
        int32_t count = 0;
        ASSERT_TRUE(m.Save("A", count));
        if (c.damage) m.f.dir.WriteFile("SaveData/s.dat", c.damage);
        if (c.remove) ASSERT_TRUE(m.f.Vm().GetSaveStore().GetStore()->Delete("s.dat"));
        const std::string before = c.remove ? "" : m.f.dir.ReadFile("SaveData/s.dat");
        EXPECT_EQ(vant3vm::SerializeLoad(m.f.Vm(), c.loadKey, "s.dat", "A", count), !c.keptAside && !c.remove);
        ASSERT_TRUE(m.Save("A", count));
        EXPECT_EQ(m.f.dir.Exists("SaveData/s.dat.broken"), c.keptAside);
        if (c.keptAside) EXPECT_EQ(m.f.dir.ReadFile("SaveData/s.dat.broken"), before);
        m.Set(0, 0);
        EXPECT_TRUE(m.Load("A", count));
        EXPECT_EQ(m.Get(0), 7);
    }
}

TEST(SerializeGlobals, NamesOutsideTheSaveFolderAreRefused) {
    CMachine m("global int hp key \"hp\" group A\n");
    int32_t count = 0;
    for (const char* name : {"../s.dat", "/tmp/s.dat", "c:s.dat"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(m.Save("A", count, name));
        EXPECT_FALSE(m.Load("A", count, name));
    }
    EXPECT_TRUE(m.Save("A", count, "s2.dat"));
    EXPECT_TRUE(m.Load("A", count, "s2.dat"));
    EXPECT_EQ(count, 1);
}

// ---- struct arrays

TEST(SerializeStructArray, ElementsRestoreIntoTheirOwnPages) {
    const std::string code =
        "struct S\n member int a key \"a\"\n member string t key \"t\"\nend\n"
        "global array<S> list key \"l\"\n";
    CMachine m(code);
    CArrayPage* list = m.MakeArray(0, 2);
    const int32_t pages[2] = {list->GetPageAt(0), list->GetPageAt(1)};
    m.SetMember(pages[0], 0, 10);
    m.SetMember(pages[1], 0, 20);
    ASSERT_TRUE(vant3vm::SerializeSaveStructArray(m.f.Vm(), "list.dat", m.Get(0), true));
    m.SetMember(pages[0], 0, 0);
    m.SetMember(pages[1], 0, 0);
    ASSERT_TRUE(vant3vm::SerializeLoadStructArray(m.f.Vm(), "list.dat", m.Get(0), true));
    EXPECT_EQ(list->GetPageAt(0), pages[0]);
    EXPECT_EQ(m.Member(pages[0], 0), 10);
    EXPECT_EQ(m.Member(pages[1], 0), 20);
    EXPECT_EQ(m.String(0), "<none>");  // the array global itself is no string

    // A root that is no struct never lands in an element.
    std::vector<uint8_t> data = m.Data("list.dat");
    const size_t header = std::strlen(vant3vm::kSerializeStructArrayKey) + 1;
    int32_t rootOffset = 0;
    std::memcpy(&rootOffset, data.data() + header + 24, 4);
    const int32_t forged[3] = {10, 10, 12345};
    std::memcpy(data.data() + rootOffset, forged, sizeof forged);
    m.PutData("forged.dat", data);
    EXPECT_FALSE(vant3vm::SerializeLoadStructArray(m.f.Vm(), "forged.dat", m.Get(0), true));
    EXPECT_EQ(list->GetPageAt(0), pages[0]);

    // A longer array than the file's stops and fails.
    ASSERT_TRUE(list->Resize(3));
    EXPECT_FALSE(vant3vm::SerializeLoadStructArray(m.f.Vm(), "list.dat", m.Get(0), true));
    // An empty array neither saves nor loads.
    CArrayPage* empty = m.MakeArray(0, 0);
    EXPECT_FALSE(vant3vm::SerializeSaveStructArray(m.f.Vm(), "e.dat", empty->GetNumber(), true));
    EXPECT_FALSE(vant3vm::SerializeLoadStructArray(m.f.Vm(), "list.dat", empty->GetNumber(), true));
}

// ---- records

TEST(SerializeRecords, VersionsDecideWhatARecordCanDo) {
    struct SCase {
        int32_t version;
        bool writes;
        bool reads;
        const char* message;  // after the write
    };
    const SCase cases[] = {
        {7, false, false, "このシリアライズ文件のバージョン【 7 】は记录書き込み未対応です"},
        {8, true, false, nullptr},
        {9, true, true, nullptr},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.version);
        CMachine m("global int hp key \"hp\" group A\n");
        m.PutData("r.dat", EmptyFile(c.version));
        int32_t count = -1;
        EXPECT_TRUE(m.Load("A", count, "r.dat"));  // every version loads
        EXPECT_EQ(count, 0);
        EXPECT_EQ(vant3vm::SerializeWriteRecord(m.f.Vm(), "key", "r.dat", "first"), c.writes);
        if (c.message)
            EXPECT_EQ(m.f.dialogs.Texts(), std::vector<std::string>{c.message});
        else
            EXPECT_TRUE(m.f.dialogs.Texts().empty());
        std::string text = "untouched";
        EXPECT_EQ(vant3vm::SerializeReadRecord(m.f.Vm(), "key", "r.dat", text), c.reads);
        EXPECT_EQ(text, c.reads ? "first" : "untouched");
        EXPECT_TRUE(m.Load("A", count, "r.dat"));  // the record does not disturb loading
    }
}

TEST(SerializeRecords, ASecondRecordReplacesTheFirstAndNoRecordLeavesTheText) {
    CMachine m("global int hp key \"hp\" group A\n");
    int32_t count = 0;
    ASSERT_TRUE(m.Save("A", count));
    std::string text = "untouched";
    EXPECT_TRUE(vant3vm::SerializeReadRecord(m.f.Vm(), "key", "s.dat", text));
    EXPECT_EQ(text, "untouched");
    ASSERT_TRUE(vant3vm::SerializeWriteRecord(m.f.Vm(), "key", "s.dat", "a much longer first record"));
    ASSERT_TRUE(vant3vm::SerializeWriteRecord(m.f.Vm(), "key", "s.dat", "second"));
    EXPECT_TRUE(vant3vm::SerializeReadRecord(m.f.Vm(), "key", "s.dat", text));
    EXPECT_EQ(text, "second");
    EXPECT_TRUE(m.f.dialogs.Texts().empty());

    EXPECT_FALSE(vant3vm::SerializeWriteRecord(m.f.Vm(), "key", "s.dat", ""));
    EXPECT_FALSE(vant3vm::SerializeReadRecord(m.f.Vm(), "key", "missing.dat", text));
    EXPECT_EQ(m.f.dialogs.Texts(),
              (std::vector<std::string>{"シリアライズ文件【 s.dat 】に書き込む记录か空です",
                                        "シリアライズ文件【 missing.dat 】读取失败\n文件が存在不か解析に失敗しました"}));
}

TEST(SerializeRecords, RecordOffsetsOutsideTheDataAreRefused) {
    CMachine m("global int hp key \"hp\" group A\n");
    for (const int32_t offset : {-1, 0, 10, 0x7FFFFFF0}) {
        SCOPED_TRACE(offset);
        std::vector<uint8_t> data = EmptyFile(9);
        std::memcpy(data.data() + 4 + 56, &offset, 4);
        const int32_t present = 1;
        std::memcpy(data.data() + 4 + 60, &present, 4);
        m.PutData("r.dat", data);
        std::string text = "untouched";
        EXPECT_FALSE(vant3vm::SerializeReadRecord(m.f.Vm(), "key", "r.dat", text));
        EXPECT_EQ(text, "untouched");
        EXPECT_FALSE(vant3vm::SerializeWriteRecord(m.f.Vm(), "key", "r.dat", "text"));
    }
    EXPECT_TRUE(m.f.dialogs.Texts().empty());
}

TEST(SerializeRecords, StructRecordsUseTheChosenStore) {
    CMachine m("struct S\n member int a key \"a\"\nend\nglobal array<S> list\n");
    m.MakeArray(0, 1);
    ASSERT_TRUE(vant3vm::SerializeSaveStructArray(m.f.Vm(), "l.dat", m.Get(0), true));
    ASSERT_TRUE(vant3vm::SerializeWriteStructRecord(m.f.Vm(), "l.dat", "note", true));
    std::string text;
    ASSERT_TRUE(vant3vm::SerializeReadStructRecord(m.f.Vm(), "l.dat", text, true));
    EXPECT_EQ(text, "note");
    EXPECT_TRUE(vant3vm::SerializeLoadStructArray(m.f.Vm(), "l.dat", m.Get(0), true));
}

// ---- hostile files

// One struct S { int a; S-typed member s } file whose object 1 names itself
// through its member, or a chain of objects, or array sizes far beyond the
// leaves.
TEST(SerializeHostile, DamagedFilesFailWithoutHarm) {
    const std::string code =
        "struct T\n member int a key \"a\"\nend\n"
        "struct S\n member int a key \"a\"\n member T s key \"s\"\nend\n"
        "global S s key \"s\" group A\n"
        "global array<array<int>> a key \"a\" group A\n";

    auto build = [](int32_t structValue, int32_t arrayValue, int32_t outerSize, int32_t innerSize) {
        CData d;
        const int32_t h = BeginSerializeData(d, 9, 2);
        d.Put(h + 16, d.Pos());
        d.Put(h + 20, 2);
        d.I32(-1).I32(2).I32(0).I32(1);  // object 0: roots 0 and 1
        d.I32(0).I32(2).I32(0).I32(1);   // object 1: S, a = scalar 0, s = scalar 1
        d.Put(h + 24, d.Pos());
        d.Put(h + 28, 3);
        d.I32(13).I32(13).I32(structValue).I32(0).Str("s");
        d.I32(79).I32(79).I32(arrayValue).I32(0).Str("a");
        d.I32(0).I32(0).I32(0).I32(0).Str("");
        d.Put(h + 32, d.Pos());
        d.Put(h + 40, d.Pos());
        d.Put(h + 44, 1);
        d.I32(2).I32(innerSize).I32(outerSize).I32(1).I32(1).I32(10).I32(5);  // one leaf {5}
        d.Put(h + 48, d.Pos());
        d.Put(h + 52, 2);
        d.I32(3).I32(1);  // a = 3, s = object 1 (itself)
        d.I32(1).Str("S").I32(2).I32(10).I32(10).Str("a").I32(13).I32(13).Str("s");
        d.Put(h + 56, d.Pos());
        return d.bytes;
    };

    struct SCase {
        const char* what;
        int32_t structValue;
        int32_t arrayValue;
        int32_t outer;
        int32_t inner;
        bool loads;
    };
    const SCase cases[] = {
        {"sound", -1, 0, 1, 1, true},
        {"object naming itself", 1, -1, 1, 1, false},
        {"object 0 as a struct", 0, -1, 1, 1, false},
        {"object past the table", 7, -1, 1, 1, false},
        {"outer size beyond the leaves", -1, 0, 0x7FFFFFFF, 1, false},
        {"inner size beyond the leaves", -1, 0, 1, 0x7FFFFFFF, false},
        {"negative size", -1, 0, -1, 1, false},
        {"array past the table", -1, 5, 1, 1, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CMachine m(code);
        m.MakeArray(1, 0);
        m.PutData("h.dat", build(c.structValue, c.arrayValue, c.outer, c.inner));
        int32_t count = -1;
        EXPECT_EQ(m.Load("A", count, "h.dat"), c.loads);
        if (c.loads) {
            EXPECT_EQ(count, 2);
            EXPECT_EQ(*m.Array(m.Array(m.Get(1))->GetPageAt(0))->GetIntPointer(0), 5);
        }
    }
}

// A file of one array global of ints under the name: sizes innermost first.
std::vector<uint8_t> ArrayFile(const std::string& name, const std::vector<int32_t>& sizes,
                               const std::vector<std::vector<int32_t>>& leaves, int32_t leafType = 10) {
    CData d;
    const int32_t h = BeginSerializeData(d, 9, 1);
    d.Put(h + 16, d.Pos());
    d.Put(h + 20, 1);
    d.I32(-1).I32(1).I32(0);  // object 0: root 0
    d.Put(h + 24, d.Pos());
    d.Put(h + 28, 2);
    d.I32(79).I32(79).I32(0).I32(0).Str(name);
    d.I32(0).I32(0).I32(0).I32(0).Str("");
    d.Put(h + 32, d.Pos());
    d.Put(h + 40, d.Pos());
    d.Put(h + 44, 1);
    d.I32(static_cast<int32_t>(sizes.size()));
    for (int32_t size : sizes) d.I32(size);
    d.I32(static_cast<int32_t>(leaves.size()));
    for (const std::vector<int32_t>& leaf : leaves) {
        d.I32(static_cast<int32_t>(leaf.size())).I32(leafType);
        for (int32_t v : leaf) d.I32(v);
    }
    d.Put(h + 48, d.Pos());
    d.I32(0);  // struct types
    d.Put(h + 56, d.Pos());
    return d.bytes;
}

// Sizes are stored once per level and allocated rectangular; an empty
// middle level once hid billions of arrays from the check against the
// leaves. Whatever the sizes, a load creates a bounded number of arrays and
// elements, and a refused array is left as it was.
TEST(SerializeHostile, NestedArraySizesCannotMakeTheLoadAllocateWithoutBound) {
    const std::string code =
        "global array<array<array<int>>> c key \"c\" group A\n"
        "global array<array<array<array<int>>>> d key \"d\" group A\n";
    // 4096 innermost arrays, each as long as the one long leaf: 16.8 million
    // elements from 50 KB.
    std::vector<std::vector<int32_t>> oneWide(4096);
    oneWide.back().assign(4097, 1);
    struct SCase {
        const char* what;
        const char* global;
        std::vector<int32_t> sizes;
        std::vector<std::vector<int32_t>> leaves;
        bool loads;
    };
    const SCase cases[] = {
        {"4 levels, empty third: 65535 x 65535 arrays", "d", {0, 0, 65535, 65535}, {}, false},
        {"3 levels, empty middle: 2^31 - 1 arrays", "c", {0, 0, 0x7FFFFFFF}, {}, false},
        {"4 levels, empty third: just past the budget", "d", {0, 0, 1025, 1024}, {}, false},
        {"innermost elements past the budget", "c", {4097, 64, 64}, oneWide, false},
        {"sound, empty third level", "d", {0, 0, 3, 2}, {}, true},
        {"sound, one value", "c", {1, 1, 1}, {{5}}, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CMachine m(code);
        m.MakeArray(0, 1);
        m.MakeArray(1, 1);
        const int32_t slot = std::string(c.global) == "c" ? 0 : 1;
        const int32_t before = m.Table().GetEntryCount();
        m.PutData("n.dat", ArrayFile(c.global, c.sizes, c.leaves));
        int32_t count = -1;
        EXPECT_EQ(m.Load("A", count, "n.dat"), c.loads);
        CArrayPage* array = m.Array(m.Get(slot));
        ASSERT_NE(array, nullptr);
        if (!c.loads) {
            EXPECT_LT(m.Table().GetEntryCount() - before, 16);
            EXPECT_EQ(array->GetCount(), 1);
            continue;
        }
        EXPECT_EQ(count, 1);
        ASSERT_EQ(array->GetCount(), c.sizes.back());
        CArrayPage* inner = m.Array(array->GetPageAt(0));
        ASSERT_EQ(inner->GetCount(), c.sizes[c.sizes.size() - 2]);
        CArrayPage* innermost = m.Array(inner->GetPageAt(0));
        ASSERT_NE(innermost, nullptr);
        if (slot == 1) {
            EXPECT_EQ(innermost->GetCount(), 0);
        } else {
            EXPECT_EQ(*innermost->GetIntPointer(0), 5);
        }
    }
}

// What a load makes follows the file's size: one page and one cell for each
// byte of the unpacked file, at least 4,096 pages and 65,536 cells. Files
// padded with zeros after their end to a chosen size, at each bound and one
// past it; past it a line names the file, and the array stays as it was.
TEST(SerializeHostile, WhatALoadMakesFollowsTheFilesSize) {
    const std::string code =
        "global array<array<array<int>>> c key \"c\" group A\n"
        "global array<array<array<array<int>>>> d key \"d\" group A\n";
    // k innermost arrays as long as the last, of `length` values.
    auto lastLong = [](size_t k, size_t length) {
        std::vector<std::vector<int32_t>> leaves(k);
        leaves.back().assign(length, 1);
        return leaves;
    };
    struct SCase {
        const char* what;
        const char* global;
        std::vector<int32_t> sizes;
        std::vector<std::vector<int32_t>> leaves;
        size_t padTo;  // 0: the file as it is
        uint64_t pages;
        uint64_t cells;
        bool loads;
    };
    const SCase cases[] = {
        {"4,096 pages from a small file", "d", {0, 0, 4095, 1}, {}, 0, 4096, 0, true},
        {"4,097 pages from a small file", "d", {0, 0, 4096, 1}, {}, 0, 4097, 0, false},
        {"65,536 pages from as many bytes", "d", {0, 0, 4095, 16}, {}, 65536, 65536, 0, true},
        {"65,552 pages from 65,536 bytes", "d", {0, 0, 4096, 16}, {}, 65536, 65552, 0, false},
        {"65,536 cells from a small file", "c", {256, 256, 1}, lastLong(256, 256), 0, 257, 65536, true},
        {"65,792 cells from a small file", "c", {257, 256, 1}, lastLong(256, 257), 0, 257, 65792, false},
        {"262,144 cells from as many bytes", "c", {256, 1024, 1}, lastLong(1024, 256), 262144, 1025, 262144, true},
        {"263,168 cells from 262,144 bytes", "c", {257, 1024, 1}, lastLong(1024, 257), 262144, 1025, 263168,
         false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CMachine m(code);
        testsupport::CFakeOutputLog log;
        m.f.system.Register(kIID_IOutputLog, static_cast<IOutputLog*>(&log));
        IMainSystem* const oldSystem = mainsystem::GetMainSystem();
        mainsystem::SetMainSystem(&m.f.system);
        ResetOutputLog();
        m.MakeArray(0, 1);
        m.MakeArray(1, 1);
        const int32_t slot = std::string(c.global) == "c" ? 0 : 1;
        std::vector<uint8_t> file = ArrayFile(c.global, c.sizes, c.leaves);
        ASSERT_LE(file.size(), c.padTo == 0 ? size_t(4096) : c.padTo);
        if (c.padTo != 0) file.resize(c.padTo, 0);
        m.PutData("n.dat", file);
        int32_t count = -1;
        EXPECT_EQ(m.Load("A", count, "n.dat"), c.loads);
        CArrayPage* array = m.Array(m.Get(slot));
        ASSERT_NE(array, nullptr);
        const uint64_t pagesLimit = c.padTo == 0 ? 4096 : c.padTo;
        const uint64_t cellsLimit = c.padTo == 0 ? 65536 : c.padTo;
        if (c.loads) {
            EXPECT_EQ(count, 1);
            EXPECT_EQ(array->GetCount(), c.sizes.back());
            EXPECT_TRUE(log.texts.empty());
            EXPECT_TRUE(c.pages == pagesLimit || c.cells == cellsLimit);
        } else {
            EXPECT_EQ(array->GetCount(), 1);
            EXPECT_EQ(log.texts, std::vector<std::string>{common::Format(
                                     messages::Text(messages::Id::SerializeLoadCostExceeded), std::string("n.dat"),
                                     int32_t(c.pages), int32_t(c.cells), int32_t(pagesLimit), int32_t(cellsLimit)) +
                                 "\n"});
        }
        ResetOutputLog();
        mainsystem::SetMainSystem(oldSystem);
    }
}

// The declaration of struct S of n int members m0, m1, ... keyed by their names.
std::string StructOfIntMembers(int n) {
    std::string code = "struct S\n";
    for (int i = 0; i < n; ++i) code += " member int m" + std::to_string(i) + " key \"m" + std::to_string(i) + "\"\n";
    return code + "end\n";
}

// A struct element is made with a slot for each member: an array of them
// counts its members as cells, so a leaf of a few bytes for each element
// cannot make a struct of many members for each, and what the writer saves
// of such an array still loads back.
TEST(SerializeHostile, StructElementsCountTheirMembers) {
    const std::string code = StructOfIntMembers(64) + "global array<S> s key \"s\" group A\n";
    struct SCase {
        int32_t elements;
        bool loads;
    };
    // A small file's budget is 65,536 cells: 1,024 elements of 64 members.
    for (const SCase& c : {SCase{1024, true}, SCase{1025, false}}) {
        SCOPED_TRACE(c.elements);
        CMachine m(code);
        m.MakeArray(0, 1);
        m.PutData("n.dat", ArrayFile("s", {c.elements}, {std::vector<int32_t>(size_t(c.elements), -1)}, 13));
        int32_t count = -1;
        EXPECT_EQ(m.Load("A", count, "n.dat"), c.loads);
        EXPECT_EQ(m.Array(m.Get(0))->GetCount(), c.loads ? c.elements : 1);
    }

    CMachine saver(code);
    saver.MakeArray(0, 3000);
    int32_t count = 0;
    ASSERT_TRUE(saver.Save("A", count));
    const std::vector<uint8_t> file = saver.RawFile("s.dat");
    CMachine loader(code);
    Carry(file, loader);
    loader.MakeArray(0, 1);
    ASSERT_TRUE(loader.Load("A", count));
    EXPECT_EQ(loader.Array(loader.Get(0))->GetCount(), 3000);
}

// A struct value is made with every page it holds by value before the
// file's values are read into it: an array element or a global of a struct
// holding others counts all their pages, so a few bytes an element or a
// global cannot make thousands of pages each, and what the writer saves of
// such values still loads back.
TEST(SerializeHostile, StructValuesCountThePagesTheyHold) {
    // T makes 17 pages, S 137.
    std::string code = "struct T\n";
    for (int i = 0; i < 16; ++i) code += " member string t" + std::to_string(i) + " key \"t" + std::to_string(i) + "\"\n";
    code += "end\nstruct S\n";
    for (int i = 0; i < 8; ++i) code += " member T m" + std::to_string(i) + " key \"m" + std::to_string(i) + "\"\n";
    code += "end\nglobal array<S> s key \"s\" group A\n";
    for (int i = 0; i < 30; ++i) code += "global S g" + std::to_string(i) + " key \"g" + std::to_string(i) + "\" group A\n";

    // Globals g0 up to `globals`, each an object of S whose members are all
    // empty, in a file far smaller than the pages they make.
    auto globalsFile = [](int32_t globals) {
        CData d;
        const int32_t h = BeginSerializeData(d, 9, globals);
        d.Put(h + 16, d.Pos());
        d.Put(h + 20, globals + 1);
        d.I32(-1).I32(globals);  // object 0: every root
        for (int32_t i = 0; i < globals; ++i) d.I32(i);
        for (int32_t i = 0; i < globals; ++i) {
            d.I32(0).I32(8);  // an S, every member scalar 0
            for (int m = 0; m < 8; ++m) d.I32(0);
        }
        d.Put(h + 24, d.Pos());
        d.Put(h + 28, globals + 1);
        for (int32_t i = 0; i < globals; ++i) d.I32(13).I32(13).I32(i + 1).I32(0).Str("g" + std::to_string(i));
        d.I32(0).I32(0).I32(0).I32(0).Str("");
        d.Put(h + 32, d.Pos());
        d.Put(h + 40, d.Pos());
        d.Put(h + 48, d.Pos());
        d.Put(h + 52, 1);
        d.I32(-1);
        d.I32(1).Str("S").I32(8);
        for (int m = 0; m < 8; ++m) d.I32(13).I32(13).Str("m" + std::to_string(m));
        d.Put(h + 56, d.Pos());
        return d.bytes;
    };

    struct SCase {
        const char* what;
        int32_t count;
        bool loads;
    };
    // A small file's budget is 4,096 pages: 29 values of S.
    const SCase cases[] = {
        {"elements", 29, true},
        {"elements", 30, false},
        {"globals", 29, true},
        {"globals", 30, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.count));
        testsupport::CLogCapture log;
        CMachine m(code);
        m.MakeArray(0, 1);
        const bool elements = std::string(c.what) == "elements";
        m.PutData("n.dat", elements ? ArrayFile("s", {c.count}, {std::vector<int32_t>(size_t(c.count), -1)}, 13)
                                    : globalsFile(c.count));
        const int32_t pagesBefore = m.Table().CountPages();
        int32_t count = -1;
        EXPECT_EQ(m.Load("A", count, "n.dat"), c.loads);
        if (elements) {
            EXPECT_EQ(m.Array(m.Get(0))->GetCount(), c.loads ? c.count : 1);
        } else if (c.loads) {
            EXPECT_GE(m.Get(c.count), 0);
            EXPECT_EQ(m.Member(m.Get(c.count), 0), -1);
        }
        if (!c.loads) {
            EXPECT_NE(log.All().find(common::Format(messages::Text(messages::Id::SerializeLoadCostExceeded), "n.dat",
                                                    c.count * 137, elements ? c.count * 8 : 0, 4096, 65536)),
                      std::string::npos);
            if (elements) EXPECT_EQ(m.Table().CountPages(), pagesBefore);
        }
    }

    CMachine saver(code);
    saver.MakeArray(0, 300);
    for (int i = 0; i < 30; ++i) saver.MakeStruct(1 + i, "S");
    int32_t count = 0;
    ASSERT_TRUE(saver.Save("A", count));
    const std::vector<uint8_t> file = saver.RawFile("s.dat");
    CMachine loader(code);
    Carry(file, loader);
    loader.MakeArray(0, 1);
    ASSERT_TRUE(loader.Load("A", count));
    EXPECT_EQ(loader.Array(loader.Get(0))->GetCount(), 300);
    EXPECT_GE(loader.Get(30), 0);
}

// A save stores the values held inside its roots as a tree. A heap read
// from an image can hold one page in many places, and the walk stored it
// anew in each: a chain of n pages each held twice by the one before stored
// 2^n. The walk stops past the table's entries and a margin, and the save is
// refused with a line naming the file, the file saved before kept.
TEST(SerializeHostile, ASaveOfAPageHeldInManyPlacesIsRefused) {
    testsupport::CLogCapture log;
    CMachine m("struct S\n member array<S> c key \"c\"\nend\nglobal S g key \"g\" group A\n");
    m.MakeStruct(0, "S");
    int32_t count = 0;
    ASSERT_TRUE(m.Save("A", count));
    const std::vector<uint8_t> kept = m.RawFile("s.dat");

    std::vector<int32_t> nodes{m.Get(0)};
    for (int k = 1; k < 20; ++k) nodes.push_back(m.Table().CreateStructPageByName("S"));
    for (int k = 0; k + 1 < 20; ++k) {
        CArrayPage* array = m.Array(m.Member(nodes[k], 0));
        ASSERT_TRUE(static_cast<vant3vm::IVMArray*>(array)->Alloc(2));
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(m.Table().Release(*array->ElementAt(i)));
            *array->ElementAt(i) = nodes[k + 1];
            ASSERT_TRUE(m.Table().AddRef(nodes[k + 1]));
        }
    }
    for (int k = 1; k < 20; ++k) m.Table().Release(nodes[k]);
    const int32_t entries = m.Table().GetEntryCount();
    EXPECT_FALSE(m.Save("A", count));
    EXPECT_EQ(log.All(), common::Format(messages::Text(messages::Id::SerializeSaveTooLarge), "s.dat",
                                        entries + 65536, 256 << 10) +
                             "\n");
    EXPECT_EQ(m.RawFile("s.dat"), kept);
}

// A text is copied into the page of each global, member or element naming
// it. The writer names each of its texts once, and those copies load as
// before; a file naming one long text again and again is charged for each
// copy past the first, and refused with a line naming the file once they
// pass what it may make: 200 copies of 1 MiB load, each holding the text,
// and 300 do not, whether array elements or struct members of one key make
// them.
TEST(SerializeHostile, ATextNamedAgainIsChargedForEachCopy) {
    const std::string code =
        "struct S\n member string t key \"t\"\nend\n"
        "global array<string> a key \"a\" group A\n"
        "global S s key \"s\" group A\n";
    const std::string text(size_t{1} << 20, 'x');
    // The array a of `elements` and the struct s of `members`, all naming
    // the one text.
    auto build = [&](int32_t elements, int32_t members) {
        CData d;
        const int32_t h = BeginSerializeData(d, 9, 2);
        d.Put(h + 16, d.Pos());
        d.Put(h + 20, 2);
        d.I32(-1).I32(2).I32(0).I32(1);  // object 0: roots a, s
        d.I32(0).I32(members);           // object 1: S, every member scalar 0
        for (int32_t k = 0; k < members; ++k) d.I32(0);
        d.Put(h + 24, d.Pos());
        d.Put(h + 28, 3);
        d.I32(79).I32(79).I32(0).I32(0).Str("a");
        d.I32(13).I32(13).I32(1).I32(0).Str("s");
        d.I32(0).I32(0).I32(0).I32(0).Str("");
        d.Put(h + 32, d.Pos());
        d.Put(h + 36, 1);
        d.Str(text);
        d.Put(h + 40, d.Pos());
        d.Put(h + 44, 1);
        d.I32(1).I32(elements).I32(1).I32(elements).I32(12);
        for (int32_t k = 0; k < elements; ++k) d.I32(0);
        d.Put(h + 48, d.Pos());
        d.Put(h + 52, 1);
        d.I32(0);  // the text
        d.I32(1).Str("S").I32(members);
        for (int32_t k = 0; k < members; ++k) d.I32(12).I32(12).Str("t");
        d.Put(h + 56, d.Pos());
        return d.bytes;
    };
    struct SCase {
        int32_t elements;
        int32_t members;
        bool loads;
    };
    const SCase cases[] = {{1, 1, true}, {200, 1, true}, {1, 200, true}, {300, 1, false}, {1, 300, false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.elements << " elements, " << c.members << " members");
        CMachine m(code);
        testsupport::CLogCapture capture;
        m.MakeArray(0, 1);
        const int32_t structPage = m.MakeStruct(1, "S");
        m.PutData("t.dat", build(c.elements, c.members));
        int32_t count = -1;
        EXPECT_EQ(m.Load("A", count, "t.dat"), c.loads);
        if (c.loads) {
            EXPECT_EQ(count, 2);
            CArrayPage* array = m.Array(m.Get(0));
            ASSERT_NE(array, nullptr);
            ASSERT_EQ(array->GetCount(), c.elements);
            for (int32_t i = 0; i < c.elements; ++i) {
                const vant3vm::CStringPage* element = m.Table().GetStringPage(array->GetPageAt(i));
                ASSERT_NE(element, nullptr);
                EXPECT_EQ(element->GetDataSize(), int32_t(text.size() + 1)) << i;
            }
            EXPECT_EQ(m.Get(1), structPage);
            EXPECT_EQ(m.Table().GetStringPage(m.Member(structPage, 0))->Get(), text);
            EXPECT_EQ(capture.All(), "");
        } else {
            EXPECT_EQ(capture.All(),
                      common::Format(messages::Text(messages::Id::StoreLoadTooCostly), std::string("t.dat"),
                                     int32_t(CCompressedStore::LoadCostLimit(m.RawFile("t.dat").size() - 8) >> 10)) +
                          "\n");
        }
    }
}

// Every element of the array global in `slot`, `names` of them, made to name
// `page`, as a heap read from an image may.
void NameFromEveryElement(CMachine& m, int32_t slot, int32_t names, int32_t page) {
    CArrayPage* array = m.MakeArray(slot, names);
    for (int32_t i = 0; i < names; ++i) {
        int32_t* element = array->ElementAt(i);
        ASSERT_TRUE(m.Table().Release(*element));
        *element = page;
        ASSERT_TRUE(m.Table().AddRef(page));
    }
    ASSERT_TRUE(m.Table().Release(page));
}

// A heap read from an image may name one text's page from many slots; the
// save stored the text anew for each, so 256 KiB named 128 times made a
// file of 28 MB. The text is stored once, and its load copies it into each
// slot as before: the writer pads the file for those copies, so 256 names
// of 1 MiB (the most text a save stores), which the load charges past its
// 256 MiB, load back too.
TEST(SerializeHostile, ATextHeldInManyPlacesIsStoredOnceAndLoadsIntoEach) {
    const std::string text(size_t{1} << 20, 'x');
    for (const int32_t names : {1, 200, 256}) {
        SCOPED_TRACE(::testing::Message() << names << " names");
        CMachine m("global array<string> a key \"a\" group A\n");
        testsupport::CLogCapture log;
        NameFromEveryElement(m, 0, names, m.Table().CreateStringPage(text));
        int32_t count = 0;
        ASSERT_TRUE(m.Save("A", count));
        EXPECT_LT(m.Data("s.dat").size(), text.size() + (size_t{1} << 20));
        m.MakeArray(0, 1);
        ASSERT_TRUE(m.Load("A", count));
        CArrayPage* array = m.Array(m.Get(0));
        ASSERT_EQ(array->GetCount(), names);
        std::vector<int32_t> pages;
        for (int32_t i = 0; i < names; ++i) {
            const vant3vm::CStringPage* element = m.Table().GetStringPage(array->GetPageAt(i));
            ASSERT_NE(element, nullptr);
            EXPECT_EQ(element->GetDataSize(), int32_t(text.size() + 1)) << i;
            pages.push_back(array->GetPageAt(i));
        }
        std::sort(pages.begin(), pages.end());
        EXPECT_EQ(std::unique(pages.begin(), pages.end()), pages.end());
        EXPECT_EQ(log.All(), "");
    }
}

// An array or a struct whose page many slots name is stored again for each,
// its values counted: 1,048,576 values stored again save (and load back,
// each slot its own page) and one more refuses the save with a line naming
// the file, the file saved before kept. Before, one array of 65,536 ints
// named 128 times made 33 MB of file in memory, and 65,536 names of one
// array of a million ints would have made 256 GB.
TEST(SerializeHostile, ValuesOfAPageHeldInManyPlacesAreStoredAgainUpToTheirBound) {
    const std::string code =
        StructOfIntMembers(32) + "global array<array<int>> a key \"a\" group A\nglobal array<S> s key \"s\" group A\n";
    struct SCase {
        bool structs;
        int32_t values;  // the ints of the array, or the struct's members
        int32_t names;
        bool saves;
    };
    const SCase cases[] = {
        {false, 16384, 65, true},
        {false, 16385, 65, false},
        {false, 1048576, 2, true},
        {false, 1048577, 2, false},
        {true, 32, 32769, true},
        {true, 32, 32770, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.structs ? "structs " : "arrays ") << c.values << " x " << c.names);
        CMachine m(code);
        testsupport::CLogCapture log;
        m.MakeArray(0, 0);
        m.MakeArray(1, 0);
        int32_t count = 0;
        ASSERT_TRUE(m.Save("A", count));
        const std::vector<uint8_t> kept = m.RawFile("s.dat");
        int32_t page = -1;
        if (c.structs) {
            page = m.Table().CreateStructPageByName("S");
            for (int32_t k = 0; k < c.values; ++k) m.SetMember(page, k, k + 1);
        } else {
            page = m.Table().CreateArrayPage(m.f.Vm().GetAinFile().globals[0].type.FrontSubType().FrontSubType());
            ASSERT_TRUE(m.Array(page)->Alloc(c.values));
            ASSERT_TRUE(m.Array(page)->SetSlot(c.values - 1, 7));
        }
        ASSERT_GE(page, 0);
        NameFromEveryElement(m, c.structs ? 1 : 0, c.names, page);
        EXPECT_EQ(m.Save("A", count), c.saves);
        if (!c.saves) {
            EXPECT_EQ(log.All(), common::Format(messages::Text(messages::Id::SerializeSaveValuesAgainTooMany), "s.dat",
                                                1 << 20) +
                                     "\n");
            EXPECT_EQ(m.RawFile("s.dat"), kept);
            continue;
        }
        m.MakeArray(0, 0);
        m.MakeArray(1, 0);
        ASSERT_TRUE(m.Load("A", count));
        CArrayPage* array = m.Array(m.Get(c.structs ? 1 : 0));
        ASSERT_EQ(array->GetCount(), c.names);
        for (const int32_t i : {0, c.names - 1}) {
            const int32_t element = array->GetPageAt(i);
            if (c.structs) {
                EXPECT_EQ(m.Member(element, c.values - 1), c.values) << i;
            } else {
                ASSERT_EQ(m.Array(element)->GetCount(), c.values) << i;
                EXPECT_EQ(*m.Array(element)->ElementAt(c.values - 1), 7) << i;
            }
        }
        EXPECT_NE(array->GetPageAt(0), array->GetPageAt(c.names - 1));
        EXPECT_EQ(log.All(), "");
    }
}

// A file whose text table lists `count` empty texts that nothing uses.
std::vector<uint8_t> TextsFile(int32_t count) {
    CData d;
    const int32_t header = BeginSerializeData(d, 9, 0);
    d.Put(header + 16, d.Pos());
    d.Put(header + 20, 1);
    d.I32(-1).I32(0);
    d.Put(header + 24, d.Pos());
    d.Put(header + 28, 1);
    d.I32(0).I32(0).I32(0).I32(0).Str("");
    d.Put(header + 32, d.Pos());
    d.Put(header + 36, count);
    for (int32_t i = 0; i < count; ++i) d.Str("");
    for (int32_t at : {40, 48}) d.Put(header + at, d.Pos());
    d.I32(0);  // struct types
    d.Put(header + 56, d.Pos());
    return d.bytes;
}

// What reading a file makes (its bytes, and the lists and texts read out of
// them) stays within 256 MiB, or the share of its stored size above it: an
// empty text is a byte of the file and 32 in memory, and zeros pack
// tightly, so nine million of them in 40 KB are refused with a line naming
// the file. Below the floor a file loads whatever its share: four million
// zeros in an array, whose leaf is as large as the file and which pack
// beyond 256 to 1, as older writers left them. Above it the writer pads: a
// text of 130 MiB, copied out of the file as it is read, loads back, and
// with a byte of padding less it is refused too.
TEST(SerializeHostile, WhatReadingAFileMakesStaysWithinItsStoredShare) {
    CMachine m("global array<int> z key \"z\" group A\nglobal string t key \"t\" group A\n");
    testsupport::CFakeOutputLog log;
    m.f.system.Register(kIID_IOutputLog, static_cast<IOutputLog*>(&log));
    IMainSystem* const oldSystem = mainsystem::GetMainSystem();
    mainsystem::SetMainSystem(&m.f.system);
    ResetOutputLog();
    auto refusal = [](const std::string& name, uint64_t stream) {
        return common::Format(messages::Text(messages::Id::StoreLoadTooCostly), name,
                              int32_t(CCompressedStore::LoadCostLimit(stream) >> 10)) +
               "\n";
    };
    int32_t count = -1;
    m.PutData("x.dat", TextsFile(9 << 20));
    EXPECT_FALSE(m.Load("A", count, "x.dat"));
    EXPECT_EQ(log.texts, std::vector<std::string>{refusal("x.dat", m.RawFile("x.dat").size() - 8)});
    log.texts.clear();

    constexpr int32_t kZeros = 4 << 20;
    m.MakeArray(0, kZeros);
    m.SetString(1, "");
    ASSERT_TRUE(m.Save("A", count, "z.dat"));
    const uint64_t zerosStream = m.RawFile("z.dat").size() - 8;
    EXPECT_LT(zerosStream * CCompressedStore::kUnpackedPerPackedByte, uint64_t(kZeros) * 4 * 2);
    m.MakeArray(0, 1);
    ASSERT_TRUE(m.Load("A", count, "z.dat"));
    EXPECT_EQ(m.Array(m.Get(0))->GetCount(), kZeros);
    EXPECT_TRUE(log.texts.empty());

    m.MakeArray(0, 0);
    constexpr size_t kLength = size_t(130) << 20;
    m.SetString(1, std::string(kLength, 'a'));
    ASSERT_TRUE(m.Save("A", count));
    const std::vector<uint8_t> written = m.RawFile("s.dat");
    m.SetString(1, "");
    ASSERT_TRUE(m.Load("A", count));
    EXPECT_EQ(m.Table().GetStringPage(m.Get(1))->GetDataSize(), int32_t(kLength + 1));
    EXPECT_TRUE(log.texts.empty());

    m.SetString(1, "kept");
    m.PutRawFile("s.dat", std::vector<uint8_t>(written.begin(), written.end() - 1));
    EXPECT_FALSE(m.Load("A", count));
    EXPECT_EQ(m.String(1), "kept");
    EXPECT_EQ(log.texts, std::vector<std::string>{refusal("s.dat", written.size() - 9)});
    ResetOutputLog();
    mainsystem::SetMainSystem(oldSystem);
}

TEST(SerializeHostile, EveryTruncationAndByteFlipOfASoundFileIsSafe) {
    const std::string code =
        "struct S\n member int a key \"a\"\n member string t key \"t\"\nend\n"
        "global S s key \"s\" group A\n"
        "global string t key \"t\" group A\n"
        "global array<array<int>> a key \"a\" group A\n";
    CMachine saver(code);
    const int32_t page = saver.MakeStruct(0, "S");
    saver.SetMember(page, 0, 4);
    saver.SetString(1, "text");
    CArrayPage* outer = saver.MakeArray(2, 2);
    for (int32_t i = 0; i < 2; ++i) saver.Array(outer->GetPageAt(i))->Alloc(2);
    int32_t count = 0;
    ASSERT_TRUE(saver.Save("A", count));
    const std::vector<uint8_t> file = saver.RawFile("s.dat");
    const std::vector<uint8_t> data = saver.Data("s.dat");

    CMachine m(code);
    m.MakeArray(2, 0);
    const vant3vm::CAinFile& ain = m.f.Vm().GetAinFile();
    int succeeded = 0;
    for (size_t n = 0; n < data.size(); ++n) {
        const std::vector<uint8_t> cut(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
        if (vant3vm::SerializeLoadGlobalsFromData(m.Table(), ain, cut, "key", "A", count)) ++succeeded;
        std::vector<uint8_t> flipped = data;
        flipped[n] ^= 0xFF;
        vant3vm::SerializeLoadGlobalsFromData(m.Table(), ain, flipped, "key", "A", count);
    }
    m.PutData("c.dat", data);
    EXPECT_TRUE(m.Load("A", count, "c.dat"));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(m.String(1), "text");
    EXPECT_LT(succeeded, static_cast<int>(data.size()));
}

}  // namespace
