#include "scene3d/data/definition_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "exdata/define_tree.h"
#include "exdata/main_ex_file.h"
#include "foundation/qpk/qpk_factory.h"
#include "foundation/strings.h"
#include "scene3d/data/resource_fixture.h"
#include "support/fake_string_array.h"
#include "tools/ex/ex_binary_writer.h"

namespace {

namespace definitiontest {

using scene3dtest::CompiledInts;
using scene3dtest::Cp;
using varrowengine::CDefinitionStore;

// A definition file: a tree, a plain value and the motion data tree.
std::string DefinitionText(int32_t answer) {
    return Cp("Mesh\n* scale = 3\n* Arm\n** length = 7\nモーション添加数据\n* walk = 5\nAnswer = " +
              std::to_string(answer) + "\n");
}

std::string Text(IEXTreeReader* tree, const char* name) {
    common::CStringWrapper out;
    tree->GetString(&out, name, "<none>");
    return out.GetString();
}

class DefinitionStore : public scene3dtest::ResourceFixture {
protected:
    // The store over the written archive and, when asked, the loose folder.
    std::unique_ptr<CDefinitionStore> Build(bool withFolder) {
        WriteArchive();
        m_archive = qpkfactory::OpenArchive(qpkfactory::kSlot3D, qpkfactory::kSuffix3D);
        return std::make_unique<CDefinitionStore>(m_archive.Get(),
                                                  withFolder ? varrowengine::GetDebugResourceFolder() : "");
    }
    IQPKFile* Archive() { return m_archive.Get(); }

private:
    common::CInterfacePtr<IQPKFile> m_archive;
};

TEST_F(DefinitionStore, KeysAreModelFoldersInAnyCaseAndAKeyAloneIsItsWholeFile) {
    WriteLoose("Chara01/def.txtex", DefinitionText(1));
    WriteLoose("props/Box/box.txt", DefinitionText(2));
    const auto store = Build(true);
    IEXReader* main = store->GetMainReader();
    for (const char* key : {"Chara01", "chara01", "CHARA01"}) {
        SCOPED_TRACE(key);
        const std::string k = key;
        EXPECT_EQ(main->GetInt((k + ".Answer").c_str(), -1), 1);
        EXPECT_EQ(main->GetType(key), 6);
        EXPECT_TRUE(main->Exists(key));
        IEXTreeReader* whole = main->Find(key);
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(whole->GetInt("Mesh.scale", -1), 3);
    }
    const struct {
        const char* name;
        int type;
        bool exists;
        int value;
    } cases[] = {
        {"chara01.Answer", 1, true, 1},
        // A tree inside a file reports 7, its file 6.
        {"chara01.Mesh", 7, true, -1},
        {"chara01.Mesh.Arm.length", 1, true, 7},
        {"chara01.Missing", 0, false, -1},
        {"props\\box.Answer", 1, true, 2},
        {"PROPS\\BOX.Mesh.scale", 1, true, 3},
        {"nobody.Answer", 0, false, -1},
        {"nobody", 0, false, -1},
        {"", 0, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(main->GetType(c.name), c.type);
        EXPECT_EQ(main->Exists(c.name), c.exists);
        EXPECT_EQ(main->GetInt(c.name, -1), c.value);
    }
    EXPECT_EQ(main->GetFloat("chara01.Mesh.scale", 0.5f), 3.0f);
    EXPECT_EQ(main->GetFloat("nobody.x", 0.5f), 0.5f);
    EXPECT_EQ(main->GetInt(("chara01." + Cp("モーション添加数据") + ".walk").c_str(), -1), 5);
    EXPECT_EQ(Text(main, "nobody.x"), "<none>");
    EXPECT_EQ(main->Find("chara01.Mesh.Arm")->GetInt("length", -1), 7);
    EXPECT_EQ(main->Find("nobody"), nullptr);
    EXPECT_EQ(main->GetTable("nobody.t"), nullptr);
    EXPECT_EQ(main->GetArray("nobody.a"), nullptr);

    // The files are the sub-trees, named by their keys.
    EXPECT_EQ(main->GetTreeCount(), 2);
    EXPECT_EQ(main->GetValueCount(), 0);
    std::vector<std::string> names;
    for (int n = 0; n < 3; ++n) {
        common::CStringWrapper name;
        if (main->GetTreeName(&name, n)) names.push_back(name.GetString());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"chara01", "props\\box"}));
    common::CStringWrapper name;
    EXPECT_FALSE(main->GetTreeName(&name, -1));
    EXPECT_FALSE(main->GetValueName(&name, 0));
}

TEST_F(DefinitionStore, NameListsOfAFileAndOfATreeInsideIt) {
    WriteLoose("chara01/def.txtex", DefinitionText(1));
    const auto store = Build(true);
    IEXReader* main = store->GetMainReader();
    testsupport::CFakeStringArray array;
    array.items = {"old"};
    // A key alone: its file's top-level trees in place of what was there.
    ASSERT_TRUE(main->GetTreeNames(&array, "Chara01"));
    EXPECT_EQ(array.items, (std::vector<std::string>{"Mesh", Cp("モーション添加数据")}));
    // Inside the file: appended, as the file's own list does.
    ASSERT_TRUE(main->GetTreeNames(&array, "chara01.Mesh"));
    EXPECT_EQ(array.items.back(), "Arm");
    EXPECT_FALSE(main->GetTreeNames(&array, "nobody"));
    EXPECT_FALSE(main->GetValueNames(&array, "chara01"));
    array.items.clear();
    ASSERT_TRUE(main->GetValueNames(&array, "chara01.Mesh"));
    EXPECT_EQ(array.items, std::vector<std::string>{"scale"});
}

TEST_F(DefinitionStore, LooseFilesComeBeforeTheArchivesCompiledMembers) {
    // Listed as chara01\def.txtex (the ".ex" is the listed form's extension).
    AddEntry("chara01\\def.txtex.ex", CompiledInts({{"Answer", 100}}));
    AddEntry("Chara02\\Def.TXTEX.ex", CompiledInts({{"Answer", 200}}));
    AddEntry("chara03\\c.txt.ex", CompiledInts({{"Answer", 300}}));
    // Entries that are no definitions.
    AddEntry("chara04\\d.pol.ex", CompiledInts({{"Answer", 400}}));
    AddEntry("chara05\\e.txtex.zlb.ex", CompiledInts({{"Answer", 500}}));
    WriteLoose("chara01/def.txtex", DefinitionText(1));
    for (const bool debug : {true, false}) {
        SCOPED_TRACE(debug);
        const auto store = Build(debug);
        IEXReaderList* list = store->GetReaderList();
        EXPECT_EQ(list->GetInt("chara01.Answer", -1), debug ? 1 : 100);
        EXPECT_EQ(list->GetInt("CHARA02.Answer", -1), 200);
        EXPECT_EQ(list->GetInt("chara03.Answer", -1), 300);
        EXPECT_EQ(list->GetInt("chara04.Answer", -1), -1);
        EXPECT_EQ(list->GetInt("chara05.Answer", -1), -1);
        // The store is reader id 1 of the MainEXFile library.
        EXPECT_EQ(mainexfile::FindEXReader(varrowengine::kDefinitionReaderId), static_cast<IEXReader*>(list));
        EXPECT_EQ(store->GetOverlayReader() != nullptr, debug);
        EXPECT_EQ(store->GetMainReader()->GetFolder().empty(), !debug);
    }
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(DefinitionStore, FilesThatDoNotParseAreLeftOutAndTheNextFileOfTheFolderWins) {
    // "a.txtex" is listed first and does not parse; "b.txt" does.
    WriteLoose("chara01/a.txtex", "Answer = = \"\n");
    WriteLoose("chara01/b.txt", DefinitionText(2));
    WriteLoose("chara01/c.txt", DefinitionText(3));
    WriteLoose("chara02/broken.txtex", "{{{");
    AddEntry("chara02\\def.txtex.ex", CompiledInts({{"Answer", 20}}));
    // A compiled member that does not load is dropped silently.
    AddEntry("chara03\\def.txtex.ex", "not a compiled image at all");
    const auto store = Build(true);
    IEXReaderList* list = store->GetReaderList();
    EXPECT_EQ(list->GetInt("chara01.Answer", -1), 2);
    EXPECT_EQ(list->GetInt("chara02.Answer", -1), 20);
    EXPECT_FALSE(list->Exists("chara03"));
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(DefinitionStore, AMemberThatCannotBeReadIsReportedAndTheRestLoad) {
    archive.Add("chara01\\def.txtex.ex", CompiledInts({{"Answer", 1}})).sizeOverride = 0x7FFFFFF0u;
    AddEntry("chara02\\def.txtex.ex", CompiledInts({{"Answer", 2}}));
    const auto store = Build(false);
    EXPECT_EQ(TakeNotices(), std::vector<std::string>{Cp("EX数据【 chara01\\def.txtex.ex 】の获取に失敗しました")});
    EXPECT_FALSE(store->GetReaderList()->Exists("chara01"));
    EXPECT_EQ(store->GetReaderList()->GetInt("chara02.Answer", -1), 2);
}

// A compiled member of a hundred bytes may make a million rows, and the store
// keeps every member it reads: what they make together stays within what the
// archive's size allows (unknown here: one image at its most), and the member
// that would pass it ends the load, told once, the members after it left.
TEST_F(DefinitionStore, CompiledMembersPastWhatTheArchivesSizeAllowsAreLeftAndToldOnce) {
    extools::SEXValue table = extools::SEXValue::Table({extools::SEXColumn::Plain(1, "a")}, {});
    table.rowCountOverride = 600000;  // rows that hold no cells take no bytes
    table.cellCountOverride = 0;
    extools::CEXBinaryWriter writer;
    writer.Add("Rows", std::move(table));
    const std::string emptyRows = writer.Build();
    ASSERT_LT(emptyRows.size(), 200u);
    AddEntry("chara01\\def.txtex.ex", CompiledInts({{"Answer", 1}}));
    AddEntry("chara02\\def.txtex.ex", emptyRows);
    AddEntry("chara03\\def.txtex.ex", emptyRows);
    AddEntry("chara04\\def.txtex.ex", CompiledInts({{"Answer", 4}}));
    auto store = Build(false);
    IEXReaderList* list = store->GetReaderList();
    EXPECT_EQ(list->GetInt("chara01.Answer", -1), 1);
    EXPECT_TRUE(list->Exists("chara02"));
    EXPECT_FALSE(list->Exists("chara03"));
    EXPECT_FALSE(list->Exists("chara04"));
    const std::vector<std::string> told = {
        Cp("EX数据【 chara03\\def.txtex.ex 】で、３Ｄアーカイブの外部定義の合計がアーカイブの大きさ（0 "
           "バイト）に見合う上限を超えるため、これ以降の外部定義を読み込みません")};
    EXPECT_EQ(TakeNotices(), told);
    // The script's call to load every definition stops at the same member,
    // untold.
    store->LoadArchiveDefinitions(Archive());
    EXPECT_FALSE(list->Exists("chara04"));
    EXPECT_TRUE(TakeNotices().empty());

    // An archive of 4 MiB allows four images at their most.
    store.reset();
    store = std::make_unique<CDefinitionStore>(Archive(), std::string(), uint64_t{4} << 20);
    EXPECT_TRUE(store->GetReaderList()->Exists("chara03"));
    EXPECT_EQ(store->GetReaderList()->GetInt("chara04.Answer", -1), 4);
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(DefinitionStore, TheOverlayReplacesAKeyForEveryLookupThroughTheList) {
    AddEntry("chara01\\def.txtex.ex", CompiledInts({{"Answer", 100}, {"Kept", 9}}));
    dir.MakeFolder("DebugData/01_First/3D");
    const auto store = Build(true);
    IEXReaderList* list = store->GetReaderList();
    IEXReader* idOne = mainexfile::FindEXReader(varrowengine::kDefinitionReaderId);
    ASSERT_NE(idOne, nullptr);
    // Nothing replaced yet: the overlay changes nothing.
    EXPECT_EQ(idOne->GetInt("chara01.Answer", -1), 100);
    EXPECT_EQ(list->GetTreeCount(), 1);

    // A key the archive has: the new text answers from now on.
    IEXTreeReader* replaced = store->AddDefinitionText("Chara01", "Answer = 5\nExtra = 6\n");
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->GetInt("Answer", -1), 5);
    EXPECT_EQ(store->FindTree("chara01"), replaced);
    EXPECT_EQ(idOne->GetInt("chara01.Answer", -1), 5);
    EXPECT_EQ(idOne->GetInt("chara01.Extra", -1), 6);
    // The archive's file itself is still there behind it.
    EXPECT_EQ(store->GetMainReader()->GetInt("chara01.Answer", -1), 100);

    // A new key, then a second replacement of it.
    IEXTreeReader* fresh = store->AddDefinitionText("chara09", "Answer = 7\n");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetInt("Answer", -1), 7);
    ASSERT_NE(store->AddDefinitionText("chara09", "Answer = 8\n"), nullptr);
    EXPECT_EQ(idOne->GetInt("chara09.Answer", -1), 8);

    // Text that does not parse changes nothing.
    EXPECT_EQ(store->AddDefinitionText("chara09", "Answer = = \""), nullptr);
    EXPECT_EQ(idOne->GetInt("chara09.Answer", -1), 8);
}

TEST_F(DefinitionStore, WithoutAFolderThereIsNoOverlay) {
    AddEntry("chara01\\def.txtex.ex", CompiledInts({{"Answer", 100}}));
    const auto store = Build(false);
    EXPECT_EQ(store->AddDefinitionText("chara01", "Answer = 5\n"), nullptr);
    EXPECT_EQ(store->GetReaderList()->GetInt("chara01.Answer", -1), 100);
    // Reloading a reader without a folder does nothing.
    EXPECT_TRUE(store->GetMainReader()->Reload());
}

TEST_F(DefinitionStore, ReloadReportsEachBrokenFileAndPicksUpNewOnes) {
    WriteLoose("chara01/def.txtex", DefinitionText(1));
    WriteLoose("chara02/def.txtex", DefinitionText(2));
    AddEntry("chara05\\def.txtex.ex", CompiledInts({{"Answer", 50}}));
    const auto store = Build(true);
    ASSERT_NE(store->AddDefinitionText("chara06", "Answer = 60\n"), nullptr);
    varrowengine::CVarrowEXReader* main = store->GetMainReader();
    WriteLoose("chara01/def.txtex", "Answer = = \"\n");
    WriteLoose("chara02/def.txtex", DefinitionText(22));
    WriteLoose("chara03/def.txtex", DefinitionText(3));
    EXPECT_FALSE(main->Reload());
    EXPECT_EQ(TakeNotices(), std::vector<std::string>{Cp("３Ｄ外部定義文件（chara01）の解析に失敗しました。")});
    EXPECT_EQ(main->GetInt("chara02.Answer", -1), 22);
    EXPECT_EQ(main->GetInt("chara03.Answer", -1), 3);
    // The broken file answers nothing; the archive's member and the added
    // text have no file to read again and keep their values.
    EXPECT_FALSE(main->Exists("chara01"));
    EXPECT_EQ(main->GetInt("chara05.Answer", -1), 50);
    EXPECT_TRUE(store->GetOverlayReader()->Reload());
    EXPECT_EQ(store->GetReaderList()->GetInt("chara06.Answer", -1), 60);
    WriteLoose("chara01/def.txtex", DefinitionText(11));
    EXPECT_TRUE(main->Reload());
    EXPECT_EQ(main->GetInt("chara01.Answer", -1), 11);
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(DefinitionStore, MembersAreAddedOnlyUnderKeysNotPresent) {
    const auto store = Build(false);
    varrowengine::CVarrowEXReader* main = store->GetMainReader();
    const std::string image = CompiledInts({{"Answer", 1}});
    EXPECT_TRUE(main->AddFromMemory("Chara01", image.data(), image.size()));
    EXPECT_FALSE(main->AddFromMemory("chara01", image.data(), image.size()));
    EXPECT_FALSE(main->AddFromMemory("chara02", "junk", 4));
    EXPECT_TRUE(main->AddFromText("chara01", "Answer = 2\n"));
    EXPECT_EQ(main->GetInt("CHARA01.Answer", -1), 2);
    EXPECT_EQ(main->GetTreeCount(), 1);
}

// Names by position: a walk of every key visits the keys once, and a name
// asked after a key came or went follows the change.
TEST_F(DefinitionStore, AWalkByPositionVisitsEachKeyOnceAndFollowsChanges) {
    constexpr int kKeys = 2000;
    const auto store = Build(false);
    varrowengine::CVarrowEXReader* main = store->GetMainReader();
    const std::string image = CompiledInts({{"Answer", 1}});
    for (int i = 0; i < kKeys; ++i)
        ASSERT_TRUE(main->AddFromMemory("k" + std::to_string(100000 + i), image.data(), image.size()));
    const uint64_t before = exfile::OrdinalVisits();
    common::CStringWrapper name;
    int walked = 0;
    for (int n = 0; n < main->GetTreeCount(); ++n) walked += main->GetTreeName(&name, n) ? 1 : 0;
    EXPECT_EQ(walked, kKeys);
    EXPECT_STREQ(name.GetString(), ("k" + std::to_string(100000 + kKeys - 1)).c_str());
    EXPECT_LE(exfile::OrdinalVisits() - before, uint64_t(kKeys));

    ASSERT_TRUE(main->AddFromText("a", "Answer = 2\n"));
    ASSERT_TRUE(main->GetTreeName(&name, 0));
    EXPECT_STREQ(name.GetString(), "a");
    ASSERT_TRUE(main->GetTreeName(&name, kKeys));
    EXPECT_STREQ(name.GetString(), ("k" + std::to_string(100000 + kKeys - 1)).c_str());
    EXPECT_FALSE(main->GetTreeName(&name, kKeys + 1));
}

}  // namespace definitiontest

}  // namespace
