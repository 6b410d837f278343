#include "scene3d/data/resource_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/imemory.h"
#include "platform/text/codepage.h"
#include "scene3d/data/definition_store.h"
#include "scene3d/data/resource_fixture.h"
#include "scene3d/scene/light_param_list.h"
#include "tools/scene3d/bon_writer.h"
#include "tools/scene3d/litp_writer.h"
#include "tools/scene3d/zlb_writer.h"

namespace {

namespace managertest {

using scene3dtest::Cp;
using varrowengine::CResourceData;
using varrowengine::CResourceManager;

std::string DataOf(const CResourceData& data) {
    return data.GetSize() ? std::string(reinterpret_cast<const char*>(data.GetData()), data.GetSize()) : "";
}

// The native (UTF-8) form of a code-page name, for writing fixtures.
std::string Native(const std::string& codePage) {
    std::string out;
    EXPECT_TRUE(platform::text::CodePageToUtf8(codePage, out));
    return out;
}

TEST(ResourceNames, ModelFilesAreNamedAfterTheLastComponent) {
    // "\x81\x5C" is one two-byte character whose second byte is a backslash.
    const struct {
        std::string got;
        std::string expected;
    } cases[] = {
        {CResourceManager::MakePolFileName("chara\\hero"), "chara\\hero\\hero.pol"},
        {CResourceManager::MakePolFileName("hero"), "hero\\hero.pol"},
        {CResourceManager::MakeTxtexFileName("a\\b\\c"), "a\\b\\c\\c.txtex"},
        {CResourceManager::MakePngFileName("chara\\hero"), "chara\\hero\\hero.png"},
        {CResourceManager::MakePolFileName("chara\\x\x81\x5C"), "chara\\x\x81\x5C\\x\x81\x5C.pol"},
        {CResourceManager::MakeMotionFileName("chara\\hero", "walk"), "chara\\hero\\walk.mot"},
        {CResourceManager::MakeMotionFileName("chara\\hero\\", "walk"), "chara\\hero\\walk.mot"},
        {CResourceManager::MakeMotionFileName("x\x81\x5C", "walk"), "x\x81\x5C\\walk.mot"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

class ResourceManager : public scene3dtest::ResourceFixture {};

TEST_F(ResourceManager, LooseFilesCountInDebugModeOnlyAndMatchIgnoringAsciiCase) {
    AddPacked("chara\\hero\\hero.pol", "archived model");
    WriteArchive();
    WriteLoose("Chara/Hero/Hero.POL", "loose model");
    WriteLoose("only/loose.pol", "loose only");
    // A two-byte name whose second byte is the letter A: never lowered.
    WriteLoose(Native("\x81\x41.pol"), "two-byte name");
    const struct {
        const char* name;
        bool loose;
        bool exists;
        std::string data;
    } debugCases[] = {
        {"chara\\hero\\hero.pol", true, true, "loose model"},
        {"CHARA\\HERO\\hero.pol", true, true, "loose model"},
        // Slashes never reach a loose file; the archive takes them as '\'.
        {"chara/hero/hero.pol", false, true, "archived model"},
        {"only\\LOOSE.pol", true, true, "loose only"},
        {"\x81\x41.POL", true, true, "two-byte name"},
        {"\x81\x61.pol", false, false, ""},
        {"nothing\\here.pol", false, false, ""},
    };
    {
        const auto manager = OpenManager(true);
        for (const auto& c : debugCases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(manager->LooseFileExists(c.name), c.loose);
            EXPECT_EQ(manager->FileExists(c.name), c.exists);
            CResourceData data;
            EXPECT_TRUE(manager->ReadResourceData(c.name, data));
            EXPECT_EQ(DataOf(data), c.data);
            EXPECT_EQ(data.IsPresent(), c.exists);
        }
    }
    // Outside debug mode every byte comes from the archive.
    const auto manager = OpenManager(false);
    for (const char* name : {"chara\\hero\\hero.pol", "CHARA\\HERO\\HERO.POL", "chara/hero/hero.pol"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(manager->LooseFileExists(name));
        EXPECT_TRUE(manager->FileExists(name));
        CResourceData data;
        EXPECT_TRUE(manager->ReadResourceData(name, data));
        EXPECT_EQ(DataOf(data), "archived model");
    }
    EXPECT_FALSE(manager->FileExists("only\\loose.pol"));
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(ResourceManager, ArchiveEntriesOtherThanContainersAreNoResourceFiles) {
    AddEntry("chara\\hero\\hero.pol", "a plain entry, no container");
    AddEntry("tex.png.qnt", scene3dtest::QntPicture(scene3dtest::Solid(2, 2, 1, 2, 3, 4)));
    AddPacked("empty.pol", "");
    WriteArchive();
    const auto manager = OpenManager(false);
    // A plain entry of the name itself does not count.
    EXPECT_FALSE(manager->FileExists("chara\\hero\\hero.pol"));
    CResourceData data;
    EXPECT_TRUE(manager->ReadResourceData("chara\\hero\\hero.pol", data));
    EXPECT_FALSE(data.IsPresent());
    // A picture stored as P.qnt answers to P + ".zlb" in the archive's listed
    // form, and then fails as a container, silently.
    EXPECT_TRUE(manager->FileExists("tex.png"));
    EXPECT_FALSE(manager->ReadResourceData("tex.png", data));
    // An empty container is present data of size 0.
    CResourceData empty;
    EXPECT_TRUE(manager->ReadResourceData("empty.pol", empty));
    EXPECT_TRUE(empty.IsPresent());
    EXPECT_EQ(empty.GetSize(), 0u);
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(ResourceManager, AnEntryThatCannotBeReadIsReported) {
    archive.Add("chara\\hero\\hero.pol.zlb", scene3dtools::WrapZlb("model")).sizeOverride = 0x7FFFFF00u;
    WriteArchive();
    const auto manager = OpenManager(false);
    CResourceData data;
    EXPECT_FALSE(manager->ReadResourceData("chara\\hero\\hero.pol", data));
    EXPECT_FALSE(data.IsPresent());
    EXPECT_EQ(TakeNotices(), std::vector<std::string>{Cp("QPK数据【 chara\\hero\\hero.pol.zlb 】の获取に失敗しました")});
    // Without an archive nothing is read and nothing fails.
    CResourceManager bare(nullptr, nullptr, nullptr, nullptr, false);
    ASSERT_TRUE(bare.Open(varrowengine::GetDebugResourceFolder()));
    common::CInterfacePtr<IMemory> block;
    EXPECT_TRUE(bare.ReadCompressedEntry("chara\\hero\\hero.pol", block));
    EXPECT_FALSE(block.IsValid());
    EXPECT_FALSE(bare.FileExists("chara\\hero\\hero.pol"));
    ASSERT_NE(bare.GetDefinitionStore(), nullptr);
}

// A container stating more unpacked bytes than its packed stream or the cap
// allow is refused before it is inflated, naming the entry, the size and the
// bound; one at the bound reads.
TEST_F(ResourceManager, AContainerPastItsUnpackedBoundIsReportedWithTheEntry) {
    const auto stated = [](int32_t unpacked, size_t packed = 2048) {
        scene3dtools::SZlbOptions o;
        o.rawStream = std::string(packed, 'p');
        o.unpackedSize = unpacked;
        return scene3dtools::WrapZlb("", o);
    };
    AddEntry("fx\\big\\big.wav.zlb", stated(1032 * 2048 + 1025));
    AddEntry("fx\\cap\\cap.wav.zlb", stated((32 << 20) + 1, 33 * 1024));
    AddEntry("fx\\fit\\fit.wav.zlb", stated(1032 * 2048 + 1024));
    WriteArchive();
    const auto manager = OpenManager(false);
    common::CInterfacePtr<IMemory> block;
    EXPECT_FALSE(manager->ReadCompressedEntry("fx\\big\\big.wav", block));
    EXPECT_FALSE(manager->ReadCompressedEntry("fx\\cap\\cap.wav", block));
    EXPECT_EQ(TakeNotices(),
              (std::vector<std::string>{Cp("ZLB数据【 fx\\big\\big.wav.zlb 】の展開後の尺寸が大きすぎるため"
                                           "（2114561 バイト、上限 2114560 バイト）、読み込みません"),
                                        Cp("ZLB数据【 fx\\cap\\cap.wav.zlb 】の展開後の尺寸が大きすぎるため"
                                           "（33554433 バイト、上限 33554432 バイト）、読み込みません")}));
    // Within the bound the stream is inflated, and a stream that does not
    // give the size stated fails as before, silently.
    EXPECT_FALSE(manager->ReadCompressedEntry("fx\\fit\\fit.wav", block));
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(ResourceManager, TheLooseIndexIsTakenAtOpenAndKeptByLaterOpens) {
    WriteLoose("a/a.pol", "a");
    const auto manager = OpenManager(true);
    WriteLoose("b/b.pol", "b");
    EXPECT_TRUE(manager->LooseFileExists("a\\a.pol"));
    EXPECT_FALSE(manager->LooseFileExists("b\\b.pol"));
    ASSERT_TRUE(dir.Exists("DebugData/01_First/3D/a/a.pol"));
    std::filesystem::remove(dir.Native("DebugData/01_First/3D/a/a.pol"));
    ASSERT_TRUE(manager->Open(varrowengine::GetDebugResourceFolder()));
    EXPECT_TRUE(manager->LooseFileExists("b\\b.pol"));
    EXPECT_TRUE(manager->LooseFileExists("a\\a.pol"));
    // Indexed but gone: the read fails.
    CResourceData data;
    EXPECT_FALSE(manager->ReadResourceData("a\\a.pol", data));
    EXPECT_EQ(manager->GetRootFolder(), varrowengine::GetDebugResourceFolder() + "\\");
}

// A saved scene names its files as it likes, and the archive finds an entry
// whatever the case of its letters and with '/' for a backslash, a loose file
// whatever the case: every spelling of a file shares what its first read
// made, until the caches are cleared.
TEST_F(ResourceManager, AFileIsReadOnceHoweverItsNameIsSpelled) {
    scene3dtools::SLitpBlock light;
    light.values[0] = 0.75f;
    const std::vector<uint8_t> litp = scene3dtools::WriteLitpBlock(light);
    AddPacked("fx\\spark\\spark.wav", "RIFF wave bytes");
    AddPacked("light\\day.litp", std::string(litp.begin(), litp.end()));
    AddPacked("chara\\hero\\hero.bon", scene3dtools::WriteBon(scene3dtools::TouchingSpheres(2, 2)));
    AddPacked("fx\\board\\board.png", "not read: counted only");
    WriteArchive();
    WriteLoose("fx/loose/loose.wav", "loose wave");
    const auto manager = OpenManager(true);
    const struct {
        const char* what;
        bool archived;
        std::vector<std::string> spellings;  // the first as the archive or the folder lists it
        std::function<const void*(const std::string&)> read;
    } cases[] = {
        {"archived wave", true,
         {"fx\\spark\\spark.wav", "FX\\Spark\\SPARK.WAV", "fx/spark/spark.wav"},
         [&](const std::string& name) -> const void* { return manager->GetWaveData(name).Get(); }},
        {"loose wave", false,
         {"fx\\loose\\loose.wav", "FX\\LOOSE\\Loose.Wav"},
         [&](const std::string& name) -> const void* { return manager->GetWaveData(name).Get(); }},
        {"light file", true,
         {"light\\day.litp", "LIGHT\\Day.LITP", "light/day.litp"},
         [&](const std::string& name) -> const void* {
             const auto lights = manager->ReadLightParams(name);
             return lights && lights->Get(0) == 0.75f ? manager.get() : nullptr;
         }},
        {"bone file", true,
         {"chara\\hero\\hero.bon", "Chara/Hero/HERO.bon"},
         [&](const std::string& name) -> const void* {
             bool refused = false;
             return manager->ReadBoneFile(name, refused).get();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const void* first = c.read(c.spellings[0]);
        ASSERT_NE(first, nullptr);
        for (const std::string& name : c.spellings) EXPECT_EQ(c.read(name), first) << name;
        int loads = 0;
        for (const std::string& name : c.spellings) loads += counted->Loads(name + ".zlb");
        EXPECT_EQ(loads, c.archived ? 1 : 0);
    }
    // A billboard's frames are counted once, however its name is spelled.
    EXPECT_EQ(manager->CountBillboardFrames("fx\\board\\board"), 1);
    const int tests = counted->Tests("fx\\board\\board.png.zlb");
    EXPECT_EQ(manager->CountBillboardFrames("FX/Board/BOARD"), 1);
    EXPECT_EQ(counted->Tests("FX/Board/BOARD.png.zlb") + counted->Tests("fx\\board\\board.png.zlb"), tests);
    EXPECT_TRUE(TakeNotices().empty());
}

// Missing light files, bone files and billboards are remembered, the
// latest of them: a saved scene naming a million distinct ones kept a record
// for each until the caches were cleared. One pushed out by later names is
// looked for once more, and then remembered again.
TEST_F(ResourceManager, MissingNamesAreRememberedUpToTheLatest) {
    WriteArchive();
    const auto manager = OpenManager(false);
    const struct {
        const char* what;
        std::string tested;  // the entry asked of the archive
        std::function<bool()> read;
    } cases[] = {
        {"light file", "light\\none.litp.zlb", [&] { return manager->ReadLightParams("light\\none.litp") != nullptr; }},
        {"bone file", "chara\\none\\none.bon.zlb",
         [&] {
             bool refused = true;
             const bool read = manager->ReadBoneFile("chara\\none\\none.bon", refused) != nullptr;
             return read || refused;
         }},
        {"billboard", "fx\\none\\none.png.zlb", [&] { return manager->CountBillboardFrames("fx\\none\\none") != 0; }},
    };
    int filler = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int ask = 0; ask < 3; ++ask) EXPECT_FALSE(c.read());
        EXPECT_EQ(counted->Tests(c.tested), 1);
        for (int i = 0; i < 4096; ++i) manager->ReadLightParams("light\\gone" + std::to_string(filler++) + ".litp");
        for (int ask = 0; ask < 3; ++ask) EXPECT_FALSE(c.read());
        EXPECT_EQ(counted->Tests(c.tested), 2);
    }
}

TEST_F(ResourceManager, WaveDataIsCachedByNameAndAnAbsentOneIsReadEveryTime) {
    AddPacked("fx\\spark\\spark.wav", "RIFF wave bytes");
    archive.Add("fx\\bad\\bad.wav.zlb", scene3dtools::WrapZlb("RIFF", {.version = 3}));
    WriteArchive();
    WriteLoose("fx/loose/loose.wav", "loose wave");
    const auto manager = OpenManager(true);
    const common::CInterfacePtr<IMemory> first = manager->GetWaveData("fx\\spark\\spark.wav");
    ASSERT_TRUE(first.IsValid());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first->GetBuffer()), size_t(first->GetSize())),
              "RIFF wave bytes");
    EXPECT_EQ(manager->GetWaveData("fx\\spark\\spark.wav").Get(), first.Get());
    EXPECT_EQ(counted->Loads("fx\\spark\\spark.wav.zlb"), 1);
    const common::CInterfacePtr<IMemory> loose = manager->GetWaveData("fx\\loose\\loose.wav");
    ASSERT_TRUE(loose.IsValid());
    EXPECT_EQ(loose->GetSize(), 10);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_FALSE(manager->GetWaveData("fx\\none\\none.wav").IsValid());
        EXPECT_EQ(counted->Tests("fx\\none\\none.wav.zlb"), i);
        EXPECT_FALSE(manager->GetWaveData("fx\\bad\\bad.wav").IsValid());
        EXPECT_EQ(counted->Loads("fx\\bad\\bad.wav.zlb"), i);
    }
    // Clearing forgets the cached data.
    manager->ClearCaches();
    EXPECT_NE(manager->GetWaveData("fx\\spark\\spark.wav").Get(), first.Get());
    EXPECT_EQ(counted->Loads("fx\\spark\\spark.wav.zlb"), 2);
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(ResourceManager, OpenBuildsTheDefinitionStoreFromTheLooseFolderInDebugModeOnly) {
    AddEntry("chara01\\def.txtex.ex", scene3dtest::CompiledInts({{"Answer", 100}}));
    WriteArchive();
    WriteLoose("Chara01/def.txtex", "Answer = 1\n");
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        const auto manager = OpenManager(debug);
        varrowengine::CDefinitionStore* store = manager->GetDefinitionStore();
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->GetReaderList()->GetInt("chara01.Answer", -1), debug ? 1 : 100);
        manager->Close();
        EXPECT_EQ(manager->GetDefinitionStore(), nullptr);
    }
}

}  // namespace managertest

}  // namespace
