// The resource manager's typed getters over archives and loose folders of
// our writers: where each reads from and what it caches under, the motion
// queries, models of script triangles, light blocks, particle effects, the
// definition replacements, purges, and the getters racing on two threads.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/qpk/qpk_factory.h"
#include "foundation/strings.h"
#include "scene3d/data/bone_hierarchy.h"
#include "scene3d/data/definition_store.h"
#include "scene3d/data/const_mesh_list.h"
#include "scene3d/data/mesh_binding_double.h"
#include "scene3d/data/motion_data.h"
#include "scene3d/data/poly_fixture.h"
#include "scene3d/scene/light_param_list.h"
#include "tools/qpk/memory_archive.h"
#include "tools/qpk/qpk_writer.h"
#include "tools/scene3d/bon_writer.h"
#include "tools/scene3d/litp_writer.h"
#include "tools/scene3d/mot_writer.h"
#include "tools/scene3d/pol_writer.h"
#include "tools/scene3d/zlb_writer.h"

namespace scene3dtest {
namespace {

using varrowengine::CMotionData;
using MotionPtr = common::CInterfacePtr<CMotionData>;

std::string Litp(float first) {
    scene3dtools::SLitpBlock block;
    block.values[0] = first;
    const std::vector<uint8_t> bytes = scene3dtools::WriteLitpBlock(block);
    return std::string(bytes.begin(), bytes.end());
}

class CEffectDouble final : public varrowengine::IParticleEffect {
public:
    explicit CEffectDouble(std::string effectName) : name(std::move(effectName)) {}
    bool LoadFromTree(IEXTreeReader& tree) override {
        loadedFromTree = true;
        return tree.GetInt("Good", 0) != 0;
    }
    void SetSoundData(common::CInterfacePtr<IMemory> data) override { sound = std::move(data); }
    std::string name;
    bool loadedFromTree = false;
    common::CInterfacePtr<IMemory> sound;
};

class ResourceLoaders : public PolyFixture {
protected:
    void AddModel(const std::string& folder, const std::string& file) {
        AddPacked(folder + "\\" + file + ".pol", scene3dtools::WritePol(PlainModel(1, {StripObject("body", 0, 2)})));
    }
    void OpenWithFactory(bool debugMode = false) {
        OpenStore(debugMode);
        manager->SetMeshBindingFactory(&factory);
    }
    std::vector<std::string> Motions(const std::string& model) { return manager->ListMotions(model); }

    CBindingFactoryDouble factory;
};

TEST_F(ResourceLoaders, ModelsAndMotionsAreReadAndCachedUnderTheirKeys) {
    AddModel("chara\\hero", "hero");
    AddModel("hero", "hero");
    AddPacked("chara\\hero\\walk.mot", scene3dtools::WriteMot(scene3dtools::MakeSampleMotMotion(10, 2)));
    OpenWithFactory();
    const auto hero = manager->GetPolyData("chara\\hero", false, *textures);
    ASSERT_TRUE(hero.IsValid());
    EXPECT_EQ(hero->GetCacheName(), "chara\\hero");
    EXPECT_EQ(hero->GetFilePath(), "chara\\hero\\hero.pol");
    EXPECT_EQ(counted->Loads("chara\\hero\\hero.pol.zlb"), 1);
    EXPECT_TRUE(manager->GetPolyData("hero", false, *textures).IsValid());
    EXPECT_EQ(counted->Loads("hero\\hero.pol.zlb"), 1);
    // Cached: the same object, nothing read again, whatever the options.
    EXPECT_EQ(manager->GetPolyData("chara\\hero", true, *textures).Get(), hero.Get());
    EXPECT_EQ(counted->Loads("chara\\hero\\hero.pol.zlb"), 1);
    EXPECT_FALSE(manager->GetPolyData("chara\\nobody", false, *textures).IsValid());
    EXPECT_EQ(manager->GetPolyDataCache().GetCount(), 2u);

    const MotionPtr walk = manager->GetMotion("chara\\hero", "walk");
    ASSERT_TRUE(walk.IsValid());
    EXPECT_EQ(walk->GetCacheName(), "chara\\hero/walk");
    EXPECT_EQ(walk->GetFrameCount(), 10);
    EXPECT_EQ(manager->GetMotionCache().Find(manager->MotionCacheKey("chara\\hero", "walk")).Get(), walk.Get());
    EXPECT_FALSE(manager->GetMotion("chara\\hero", "run").IsValid());

    // One list per poly data name, its first options holding.
    const auto list = manager->GetConstMeshList(*hero.Get(), true, 3);
    ASSERT_TRUE(list.IsValid());
    EXPECT_TRUE(list->IsSkinned());
    EXPECT_EQ(manager->GetConstMeshList(*hero.Get(), false, 0).Get(), list.Get());
    EXPECT_EQ(list->GetCacheName(), "chara\\hero");
}

// A model's weight limit follows the size of its container in the archive,
// not of the image unpacked from it, and the notice states the limit that
// applied: 126,000 triangles on three vertices (weight 1,260,003) unpack to
// about 10 MB from a few KB, and the same container made up to 1,100,000
// bytes has the limit 1,258,850.
TEST_F(ResourceLoaders, AModelPastTheWeightLimitOfItsStoredSizeIsRefusedNamingIt) {
    const std::string image = ManyTrianglesImage(126000);
    const std::string packed = scene3dtools::WrapZlb(image);
    ASSERT_LT(packed.size(), size_t{1} << 20);
    scene3dtools::SZlbOptions padding;
    padding.trailing.assign(1100000 - packed.size(), '\0');
    AddEntry("chara\\small\\small.pol.zlb", packed);
    AddEntry("chara\\large\\large.pol.zlb", scene3dtools::WrapZlb(image, padding));
    OpenWithFactory();
    TakeNotices();
    EXPECT_FALSE(manager->GetPolyData("chara\\small", false, *textures).IsValid());
    EXPECT_FALSE(manager->GetPolyData("chara\\large", false, *textures).IsValid());
    const auto notice = [](const std::string& path, int limit) {
        return Cp("POL数据【 " + path + " 】の頂点とポリゴンが多すぎるため（頂点換算 1260003 個、上限 " +
                  std::to_string(limit) + " 個、ポリゴン１個は頂点 10 個分）、読み込みません");
    };
    EXPECT_EQ(TakeNotices(), (std::vector<std::string>{notice("chara\\small\\small.pol", 1200000),
                                                       notice("chara\\large\\large.pol", 1258850)}));
}

// A track drives a bone, and a model has at most 16,384: a motion of more
// is refused naming its file. Empty tracks take 9 bytes each, so 3.7 million
// of them (a ZLB of a few tens of KB) made 558 MB and 4.9 s for 30 frames.
TEST_F(ResourceLoaders, AMotionOfMoreTracksThanAModelHasBonesIsRefusedNamingIt) {
    const auto motion = [](size_t tracks) {
        scene3dtools::SMotMotion m;
        m.tracks.resize(tracks);
        for (size_t t = 0; t < tracks; ++t) m.tracks[t].id = static_cast<int32_t>(t);
        return scene3dtools::WrapZlb(scene3dtools::WriteMot(m));
    };
    constexpr size_t kLimit = varrowengine::CMotionData::kMaxTracks;
    AddEntry("chara\\hero\\full.mot.zlb", motion(kLimit));
    AddEntry("chara\\hero\\past.mot.zlb", motion(kLimit + 1));
    OpenWithFactory();
    TakeNotices();
    const MotionPtr full = manager->GetMotion("chara\\hero", "full");
    ASSERT_TRUE(full.IsValid());
    EXPECT_EQ(full->GetTracks().size(), kLimit);
    EXPECT_TRUE(TakeNotices().empty());
    EXPECT_FALSE(manager->GetMotion("chara\\hero", "past").IsValid());
    EXPECT_EQ(TakeNotices(), std::vector<std::string>{Cp("MOT数据【 chara\\hero\\past.mot 】のボーンが多すぎるため"
                                                         "（16385 個、上限 16384 個）、読み込みません")});
}

TEST_F(ResourceLoaders, DebugModeListsLooseMotionsFirst) {
    AddPacked("chara\\hero\\walk.mot", scene3dtools::WriteMot(scene3dtools::MakeSampleMotMotion(2, 1)));
    AddPacked("chara\\hero\\run.mot", scene3dtools::WriteMot(scene3dtools::MakeSampleMotMotion(2, 1)));
    AddPacked("chara\\hero\\extra\\jump.mot", scene3dtools::WriteMot(scene3dtools::MakeSampleMotMotion(2, 1)));
    AddPacked("chara\\hero\\hero.pol", "x");
    AddPacked("chara\\heroine\\sit.mot", "x");
    WriteLoose("chara/hero/Walk.MOT", "x");
    WriteLoose("chara/hero/idle.mot", "x");
    WriteLoose("chara/hero/notes.txt", "x");
    WriteLoose("chara/villain/a.Mot", "x");
    OpenStore(true);
    // Loose names sorted, then the archive's in its listed form; walk twice.
    EXPECT_EQ(Motions("chara\\hero"), (std::vector<std::string>{"Walk", "idle", "walk", "run"}));
    EXPECT_EQ(Motions("chara\\nobody"), std::vector<std::string>{});
    EXPECT_TRUE(manager->HasMotion("chara\\villain"));
    EXPECT_TRUE(manager->HasMotion("chara\\hero"));
    EXPECT_FALSE(manager->HasMotion("chara\\heroine"));
}

TEST_F(ResourceLoaders, ReleaseModeCountsOnlyTheMarkerAndTheArchive) {
    AddPacked("chara\\hero\\walk.mot", scene3dtools::WriteMot(scene3dtools::MakeSampleMotMotion(2, 1)));
    AddEntry("chara\\villain\\HasMotion", "");
    WriteLoose("chara/hero/idle.mot", "x");
    OpenStore(false);
    // Release mode: only the marker counts, and loose files are not listed.
    EXPECT_FALSE(manager->HasMotion("chara\\hero"));
    EXPECT_TRUE(manager->HasMotion("chara\\villain"));
    EXPECT_EQ(Motions("chara\\hero"), std::vector<std::string>{"walk"});
}

// A script may ask a model's motions every frame, and each ask walked every
// name of the archive: a model's archive motions are looked for once until
// another archive file changes the entries, whatever the model's spelling.
TEST_F(ResourceLoaders, AModelsArchiveMotionsAreLookedForOnceUntilTheEntriesChange) {
    AddPacked("chara\\hero\\walk.mot", "x");
    AddPacked("chara\\hero\\run.mot", "x");
    AddPacked("chara\\villain\\sit.mot", "x");
    OpenStore(false);
    qpktools::CQPKWriter more;
    more.Add("chara\\hero\\jump.mot.zlb", "x");
    ASSERT_TRUE(more.WriteFile(dir.Native("more.qpk")));

    const std::vector<std::string> twoOfHero = {"walk", "run"};
    const std::vector<std::string> threeOfHero = {"walk", "run", "jump"};
    struct SAsk {
        const char* model;
        bool openMoreFirst;
        std::vector<std::string> motions;
        int searches;
    };
    const std::vector<SAsk> asks = {
        {"chara\\hero", false, twoOfHero, 1},
        {"chara\\hero", false, twoOfHero, 1},
        {"CHARA/Hero", false, twoOfHero, 1},
        {"chara\\villain", false, {"sit"}, 2},
        {"chara\\hero", false, twoOfHero, 2},
        {"chara\\hero", true, threeOfHero, 3},
        {"Chara\\hero", false, threeOfHero, 3},
    };
    for (const SAsk& ask : asks) {
        SCOPED_TRACE(ask.model);
        if (ask.openMoreFirst) ASSERT_TRUE(qpkfactory::GetQPKFactory()->Open(qpkfactory::kSlot3D, "more"));
        EXPECT_EQ(Motions(ask.model), ask.motions);
        EXPECT_EQ(counted->PrefixSearches(), ask.searches);
    }
}

// The 3D archive's slot is the script's too: listing a model's motions
// leaves the script's last search of the slot as it found it.
TEST_F(ResourceLoaders, ListingMotionsLeavesTheScriptsSearchOfTheSlot) {
    AddPacked("chara\\hero\\walk.mot", "x");
    AddPacked("chara\\villain\\sit.mot", "x");
    AddPacked("chara\\villain\\stand.mot", "x");
    OpenStore(false);
    IQPKFile* slot = qpkfactory::GetQPKFactory()->GetArchive(qpkfactory::kSlot3D);
    ASSERT_EQ(slot->SearchPrefix("chara\\villain\\"), 2);
    for (const char* model : {"chara\\hero", "chara\\villain", "chara\\nobody"}) {
        SCOPED_TRACE(model);
        (void)Motions(model);
        EXPECT_EQ(slot->GetResultCount(), 2);
        common::CStringWrapper name;
        slot->GetResultName(&name, 1);
        EXPECT_STREQ(name.GetString(), "chara\\villain\\stand.mot");
    }
    EXPECT_EQ(Motions("chara\\villain"), (std::vector<std::string>{"sit", "stand"}));
}

TEST_F(ResourceLoaders, ScriptTrianglesMakeUncachedModelsWithListsBuiltAnew) {
    OpenWithFactory();
    const std::vector<Vector3> six = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {1, 0, 2}};
    EXPECT_FALSE(manager->CreatePolyDataFromTriangles(six, std::vector<Vector4>(5), false, *textures).IsValid());
    const std::vector<Vector3> four(six.begin(), six.begin() + 4);
    const auto model =
        manager->CreatePolyDataFromTriangles(four, std::vector<Vector4>(4, Vector4{1, 0, 0, 1}), true, *textures);
    ASSERT_TRUE(model.IsValid());
    EXPECT_EQ(model->GetCacheName(), "");
    EXPECT_EQ(model->FindMeshes("mainmesh", false).size(), 1u);
    EXPECT_EQ(model->FindMeshes("mainmesh", false)[0]->faces.size(), 1u);
    EXPECT_EQ(manager->GetPolyDataCache().GetCount(), 0u);
    const auto first = manager->GetConstMeshList(*model.Get(), false, 0);
    const auto second = manager->GetConstMeshList(*model.Get(), false, 0);
    ASSERT_TRUE(first.IsValid() && second.IsValid());
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_EQ(manager->GetConstMeshCache().GetCount(), 0u);
}

// A saved scene may name one light file in thousands of records: the file is
// read once, until the caches are cleared.
TEST_F(ResourceLoaders, ALightFileIsReadOnceUntilTheCachesAreCleared) {
    WriteLoose("light/sun.litp", Litp(0.25f));
    WriteLoose("light/bad.litp", "LITX");
    OpenStore(true);
    for (const char* name : {"light\\sun.litp", "light\\bad.litp"})
        for (int i = 0; i < 2; ++i) EXPECT_EQ(manager->ReadLightParams(name) != nullptr, name[6] == 's');
    WriteLoose("light/sun.litp", Litp(0.5f));
    WriteLoose("light/bad.litp", Litp(0.5f));
    for (const float expected : {0.25f, 0.5f}) {
        const auto sun = manager->ReadLightParams("light\\sun.litp");
        ASSERT_NE(sun, nullptr);
        EXPECT_EQ(sun->Get(0), expected);
        EXPECT_EQ(manager->ReadLightParams("light\\bad.litp") != nullptr, expected == 0.5f);
        manager->ClearCaches();
    }
}

// A billboard's frames: its picture, then "[1]" and on up to the first
// missing, counted once until the caches are cleared (each count asked
// the archive for every frame, and a saved scene may name one billboard
// in thousands of records).
TEST(BillboardFrames, AreCountedUpToTheFirstMissingOnceUntilTheCachesAreCleared) {
    class CCountingArchive final : public qpktools::CArchiveStandIn {
    public:
        IMemory* LoadEx(const char*, uint32_t) override { return nullptr; }
        IMemory* Load(const char*) override { return nullptr; }
        bool Exists(const char* name) override {
            ++asked;
            return names.count(name) != 0;
        }
        std::set<std::string> names;
        int asked = 0;
    };
    struct SCase {
        std::vector<std::string> pictures;
        int32_t frames;
    };
    const SCase cases[] = {
        {{"fx\\spark\\spark.png.zlb", "fx\\spark\\spark[1].png.zlb", "fx\\spark\\spark[3].png.zlb"}, 2},
        {{"fx\\spark\\spark.png.zlb"}, 1},
        {{"fx\\spark\\spark[1].png.zlb", "fx\\spark\\spark[2].png.zlb"}, 0},
        {{}, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.frames);
        common::CInterfacePtr<CCountingArchive> archive(new CCountingArchive());
        archive->names.insert(c.pictures.begin(), c.pictures.end());
        varrowengine::CResourceManager manager(archive.Get(), nullptr, nullptr, nullptr, false);
        const int askedOnce = c.frames + 1;
        for (int round = 0; round < 2; ++round) {
            archive->asked = 0;
            for (int i = 0; i < 3; ++i) EXPECT_EQ(manager.CountBillboardFrames("fx\\spark\\spark"), c.frames);
            EXPECT_EQ(archive->asked, askedOnce);
            manager.ClearCaches();
        }
    }
}

TEST_F(ResourceLoaders, LightBlocksAndParticleEffects) {
    AddPacked("light\\day.litp", Litp(0.75f));
    AddPacked("light\\bad.litp", "LITX");
    AddPacked("fx\\spark\\spark.wav", "RIFF....");
    AddPacked("fx\\smoke\\smoke.txtex", "");
    OpenStore(true);
    // No extension is added to the light file's name.
    const auto lights = manager->ReadLightParams("light\\day.litp");
    ASSERT_NE(lights, nullptr);
    EXPECT_EQ(lights->Get(0), 0.75f);
    EXPECT_EQ(manager->ReadLightParams("light\\day"), nullptr);
    EXPECT_EQ(manager->ReadLightParams("light\\bad.litp"), nullptr);

    EXPECT_EQ(manager->LoadParticleEffect("fx\\spark"), nullptr);
    manager->SetParticleEffectMaker([](const std::string& name) { return std::make_shared<CEffectDouble>(name); });
    // Neither tree nor sound: the effect with its defaults.
    const auto plain = std::dynamic_pointer_cast<CEffectDouble>(manager->LoadParticleEffect("fx\\plain"));
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->loadedFromTree);
    EXPECT_FALSE(plain->sound.IsValid());
    const auto spark = std::dynamic_pointer_cast<CEffectDouble>(manager->LoadParticleEffect("fx\\spark"));
    ASSERT_NE(spark, nullptr);
    ASSERT_TRUE(spark->sound.IsValid());
    EXPECT_EQ(spark->sound->GetSize(), 8u);
    // A new effect per call; the sound bytes are shared.
    const auto again = std::dynamic_pointer_cast<CEffectDouble>(manager->LoadParticleEffect("fx\\spark"));
    EXPECT_NE(again.get(), spark.get());
    EXPECT_EQ(again->sound.Get(), spark->sound.Get());
    // A tree the effect refuses fails the load.
    ASSERT_TRUE(manager->GetDefinitionStore()->AddDefinitionText("fx\\smoke", "Good = 0\n"));
    EXPECT_EQ(manager->LoadParticleEffect("fx\\smoke"), nullptr);
    ASSERT_TRUE(manager->GetDefinitionStore()->AddDefinitionText("fx\\smoke", "Good = 1\n"));
    EXPECT_NE(manager->LoadParticleEffect("fx\\smoke"), nullptr);
}

// The archive's table may point any number of names at one model or one
// effect sound, and a model of vertices alone packs a hundred thousand
// vertices into a few KB: what the archive's models and sounds hold is
// charged, with its pictures, against 256 bytes a byte of the archive file
// and at least 256 MiB. A model is charged 192 bytes a unit of its weight,
// bounded by the room before any of it is made; a sound its bytes. Past it
// the next is refused with a notice naming it and the archive, and what only
// the caches hold gives way first.
// A model read whole and then failing for what it names (a colour texture
// the archive does not hold) is read once, however many asks and names over
// its entry want it (every instance of a saved scene naming it read it
// again), and told once, until the caches are cleared. One whose texture was
// refused for the room is read again, and loads once room is made.
TEST_F(ResourceLoaders, AModelThatFailsFromItsBytesIsReadOnceUntilTheCachesAreCleared) {
    const auto withTexture = [](const std::string& texture) {
        scene3dtools::SPolModel model = PlainModel(1, {StripObject("body", 0, 2)});
        model.materials[0].textures.push_back({texture, 1});
        return scene3dtools::WrapZlb(scene3dtools::WritePol(model));
    };
    const std::string missing = withTexture("skin.png");
    AddEntry("m\\m.pol.zlb", missing);
    qpktools::SQPKEntrySpec& alias = archive.Add("n\\n.pol.zlb", "");
    alias.offsetOverride = 0;
    alias.sizeOverride = uint32_t(missing.size());
    // The densest picture (64 MiB), named by the last model and by three
    // others, which with one of half its size leave the archive's room too
    // small for it but not for the model's lists.
    cgtools::SPNGOptions grey;
    grey.colourType = 0;
    const std::vector<uint8_t> png = cgtools::WritePNG(std::vector<uint8_t>(size_t(4096) * 4096, 0x80), 4096, 4096, grey);
    const std::vector<uint8_t> half = cgtools::WritePNG(std::vector<uint8_t>(size_t(4096) * 2048, 0x80), 4096, 2048, grey);
    const uint32_t pngAt = uint32_t(missing.size());
    AddEntry("r\\dense.png.qnt", std::string(png.begin(), png.end()));
    AddEntry("tex\\half.png.qnt", std::string(half.begin(), half.end()));
    for (int i = 0; i < 3; ++i) {
        qpktools::SQPKEntrySpec& entry = archive.Add("tex\\bomb" + std::to_string(i) + ".png.qnt", "");
        entry.offsetOverride = pngAt;
        entry.sizeOverride = uint32_t(png.size());
    }
    AddEntry("r\\r.pol.zlb", withTexture("dense.png"));
    OpenWithFactory();
    TakeNotices();
    for (int round = 1; round <= 2; ++round) {
        for (int i = 0; i < 10; ++i) {
            EXPECT_FALSE(manager->GetPolyData("m", false, *textures).IsValid());
            EXPECT_FALSE(manager->GetPolyData("n", false, *textures).IsValid());
        }
        EXPECT_EQ(TakeNotices().size(), 1u) << round;
        EXPECT_EQ(counted->Loads("m\\m.pol.zlb"), round) << round;
        manager->ClearCaches();
    }

    std::vector<common::CInterfacePtr<varrowengine::CResourceSurface>> held{manager->GetSurface("tex\\half.png")};
    for (int i = 0; i < 3; ++i) held.push_back(manager->GetSurface("tex\\bomb" + std::to_string(i) + ".png"));
    TakeNotices();
    for (int i = 1; i <= 2; ++i) {
        EXPECT_FALSE(manager->GetPolyData("r", false, *textures).IsValid());
        EXPECT_EQ(counted->Loads("r\\r.pol.zlb"), i);
        const std::vector<std::string> notices = TakeNotices();
        ASSERT_FALSE(notices.empty());
        EXPECT_NE(notices[0].find(Cp("画像【 r\\dense.png.qnt 】")), std::string::npos) << notices[0];
    }
    held.resize(1);
    EXPECT_TRUE(manager->GetPolyData("r", false, *textures).IsValid());
}

TEST_F(ResourceLoaders, ModelsAndSoundsOfOneArchiveHoldAtMostItsBudgetAndWhatOnlyTheCachesKeepGivesWay) {
    // Two models leave room for one sound and not two.
    constexpr size_t kVertices = 640000;
    constexpr size_t kSoundBytes = size_t{16} << 20;
    std::string model;
    {
        scene3dtools::SPolModel heavy;
        heavy.objects.resize(1);
        heavy.objects[0].vertices.resize(kVertices);
        model = scene3dtools::WrapZlb(scene3dtools::WritePol(heavy));
    }
    for (int i = 0; i < 3; ++i) AddEntry("m" + std::to_string(i) + "\\m" + std::to_string(i) + ".pol.zlb", model);
    const std::string sound = scene3dtools::WrapZlb(std::string(kSoundBytes, '\0'));
    AddEntry("fx\\a\\a.wav.zlb", sound);
    AddEntry("fx\\b\\b.wav.zlb", sound);
    OpenWithFactory();
    manager->SetParticleEffectMaker([](const std::string& name) { return std::make_shared<CEffectDouble>(name); });
    TakeNotices();
    const std::string file = counted->GetEntryFile("m2\\m2.pol.zlb");
    const auto notice = [&](const std::string& entry, uint64_t bytes) {
        return Cp("データ【 " + entry + " 】は読み込むと３Ｄアーカイブ【 " + file + " 】から読み込んだデータが合わせて" +
                  std::to_string(bytes / 1024) + "KBになり上限262144KBを超えるため、読み込みません");
    };
    constexpr uint64_t kModelCharge = uint64_t{kVertices} * 192;

    auto first = manager->GetPolyData("m0", false, *textures);
    const auto second = manager->GetPolyData("m1", false, *textures);
    ASSERT_TRUE(first.IsValid());
    ASSERT_TRUE(second.IsValid());
    EXPECT_TRUE(TakeNotices().empty());
    EXPECT_FALSE(manager->GetPolyData("m2", false, *textures).IsValid());
    EXPECT_EQ(TakeNotices(), std::vector<std::string>{notice("m2\\m2.pol.zlb", 3 * kModelCharge)});
    // Asked again, it is refused from its container's bytes alone, not
    // unpacked, as long as the room has not grown.
    const uint64_t unpacked = manager->UnpackedContainers();
    EXPECT_FALSE(manager->GetPolyData("m2", false, *textures).IsValid());
    EXPECT_EQ(TakeNotices(), std::vector<std::string>{notice("m2\\m2.pol.zlb", 3 * kModelCharge)});
    EXPECT_EQ(manager->UnpackedContainers(), unpacked);
    // Let go by its holder, the first is only cached: it gives way.
    first.Reset();
    const auto third = manager->GetPolyData("m2", false, *textures);
    EXPECT_TRUE(third.IsValid());
    EXPECT_TRUE(TakeNotices().empty());
    EXPECT_FALSE(manager->GetPolyDataCache().Find("m0").IsValid());

    // One sound, and not a second while an effect holds the first.
    auto a = std::dynamic_pointer_cast<CEffectDouble>(manager->LoadParticleEffect("fx\\a"));
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->sound.IsValid());
    EXPECT_EQ(a->sound->GetSize(), int(kSoundBytes));
    auto b = std::dynamic_pointer_cast<CEffectDouble>(manager->LoadParticleEffect("fx\\b"));
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->sound.IsValid());
    EXPECT_EQ(TakeNotices(),
              std::vector<std::string>{notice("fx\\b\\b.wav.zlb", 2 * kModelCharge + 2 * kSoundBytes)});
    a.reset();
    b = std::dynamic_pointer_cast<CEffectDouble>(manager->LoadParticleEffect("fx\\b"));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->sound.IsValid());
    EXPECT_TRUE(TakeNotices().empty());
}

// A motion's header tells what its tracks will hold before its container is
// unpacked: one asking more than its archive may hold is refused with the
// notice from its first bytes (here a header of 16,384 tracks of 1,000
// frames over a few bytes, which a whole read would find broken and refuse
// without a word).
TEST_F(ResourceLoaders, AMotionAskingMoreThanItsArchiveHoldsIsRefusedFromItsHeader) {
    scene3dtools::SMotMotion heavy;
    heavy.frameCount = 1000;
    heavy.trackCount = int32_t(CMotionData::kMaxTracks);
    AddPacked("chara\\hero\\huge.mot", scene3dtools::WriteMot(heavy));
    OpenWithFactory();
    TakeNotices();
    const uint64_t unpacked = manager->UnpackedContainers();
    EXPECT_FALSE(manager->GetMotion("chara\\hero", "huge").IsValid());
    // Refused from the first bytes of its stream, before it is unpacked.
    EXPECT_EQ(manager->UnpackedContainers(), unpacked);
    const uint64_t charge = CMotionData::TracksCharge(1000, CMotionData::kMaxTracks);
    ASSERT_GT(charge, uint64_t{256} << 20);
    const std::string entry = "chara\\hero\\huge.mot.zlb";
    EXPECT_EQ(TakeNotices(), std::vector<std::string>{Cp("データ【 " + entry + " 】は読み込むと３Ｄアーカイブ【 " +
                                                         counted->GetEntryFile(entry.c_str()) +
                                                         " 】から読み込んだデータが合わせて" +
                                                         std::to_string(charge / 1024) +
                                                         "KBになり上限262144KBを超えるため、読み込みません")});
}

TEST_F(ResourceLoaders, ReplacedDefinitionsReachCachedObjectsOrTheNextLoad) {
    AddModel("chara\\hero", "hero");
    AddModel("chara\\heroine", "heroine");
    AddPacked("chara\\hero\\walk.mot", scene3dtools::WriteMot(scene3dtools::MakeSampleMotMotion(2, 1)));
    OpenWithFactory(true);
    const std::string alpha = Cp("モーション添加数据\n* walk\n** \"4\"\n*** オブジェクトアルファ乗算カラー = 0.5\n");
    // Not loaded yet: false, and the next load reads the new text.
    EXPECT_FALSE(manager->ReplaceMotionDefinition("chara\\hero", "walk", alpha));
    const MotionPtr walk = manager->GetMotion("chara\\hero", "walk");
    ASSERT_TRUE(walk.IsValid());
    ASSERT_EQ(walk->GetObjectAlphaKeys().size(), 1u);
    EXPECT_EQ(walk->GetObjectAlphaKeys()[0].frame, 4);
    // Cached: re-applied in place.
    EXPECT_TRUE(manager->ReplaceMotionDefinition("chara\\hero", "walk", Cp("モーション添加数据\n* walk\n")));
    EXPECT_TRUE(walk->GetObjectAlphaKeys().empty());
    EXPECT_FALSE(manager->ReplaceMotionDefinition("chara\\hero", "walk", "= broken ="));

    const auto hero = manager->GetPolyData("chara\\hero", false, *textures);
    ASSERT_TRUE(hero.IsValid());
    EXPECT_EQ(hero->GetFaceCount(), 2);
    EXPECT_TRUE(manager->ReplacePolyDefinition("chara\\hero", Cp("メッシュ添加数据\n* body\n** 両面レンダリング = 1\n")));
    EXPECT_EQ(hero->GetFaceCount(), 4);
    EXPECT_FALSE(manager->ReplacePolyDefinition("chara\\other", Cp("スケール = 2\n")));
    // A model its name loaded while no text defined it takes the first one.
    const auto heroine = manager->GetPolyData("chara\\heroine", false, *textures);
    ASSERT_TRUE(heroine.IsValid());
    EXPECT_EQ(heroine->GetFaceCount(), 2);
    EXPECT_TRUE(
        manager->ReplacePolyDefinition("chara\\heroine", Cp("メッシュ添加数据\n* body\n** 両面レンダリング = 1\n")));
    EXPECT_EQ(heroine->GetFaceCount(), 4);
    EXPECT_EQ(manager->GetPolyData("chara\\heroine", false, *textures)->GetFaceCount(), 4);
    TearDown();

    // Release mode has no overlay to put a text in.
    SetUp();
    AddModel("chara\\hero", "hero");
    OpenWithFactory(false);
    ASSERT_TRUE(manager->GetPolyData("chara\\hero", false, *textures).IsValid());
    EXPECT_FALSE(manager->ReplacePolyDefinition("chara\\hero", Cp("スケール = 2\n")));
}

// A saved scene names its files as it likes, and the archive finds an entry
// whatever the case of its letters and with '/' for a backslash (a model's
// name gives its file's name after its last backslash, so only its case
// varies): every
// spelling shares what the first built, a notice names the file as that one
// named it, and once nothing holds them the purge still drops them.
TEST_F(ResourceLoaders, AFileIsBuiltOnceHoweverItsNameIsSpelled) {
    AddModel("chara\\hero", "hero");
    AddPacked("chara\\hero\\walk.mot", scene3dtools::WriteMot(scene3dtools::MakeSampleMotMotion(10, 2)));
    AddEntry("bg\\tex.png.qnt", QntPicture(Solid(4, 4, 1, 2, 3, 4)));
    AddEntry("bg\\mask.png.qnt", QntPicture(Solid(4, 4, 9, 9, 9, 9), false));
    OpenWithFactory();
    std::vector<common::CInterfacePtr<IInterface>> unused;
    std::vector<std::shared_ptr<varrowengine::CGameTexture>> held;
    const struct {
        const char* what;
        int loads;  // of the archive, for every spelling together
        std::vector<std::string> spellings;
        std::function<const void*(const std::string&)> read;
    } cases[] = {
        {"model", 1, {"chara\\hero", "CHARA\\Hero", "Chara\\HERO"},
         [&](const std::string& name) -> const void* { return manager->GetPolyData(name, false, *textures).Get(); }},
        {"mesh list", 0, {"chara\\hero", "CHARA\\HERO"},
         [&](const std::string& name) -> const void* {
             const auto model = manager->GetPolyData(name, false, *textures);
             return model.IsValid() ? manager->GetConstMeshList(*model.Get(), true, 0).Get() : nullptr;
         }},
        {"motion", 1, {"chara\\hero", "Chara\\Hero", "chara/HERO"},
         [&](const std::string& name) -> const void* { return manager->GetMotion(name, "walk").Get(); }},
        {"motion named otherwise", 0, {"walk", "WALK", "Walk"},
         [&](const std::string& name) -> const void* { return manager->GetMotion("chara\\hero", name).Get(); }},
        {"picture", 1, {"bg\\tex.png", "BG\\TEX.PNG", "bg/Tex.png"},
         [&](const std::string& name) -> const void* { return manager->GetSurface(name).Get(); }},
        {"alpha surface", 1, {"bg\\tex.png", "Bg/tex.PNG"},
         [&](const std::string& name) -> const void* { return manager->GetAlphaSurface(name).Get(); }},
        {"combination", 2, {"bg\\tex.png", "BG/TEX.png"},
         [&](const std::string& name) -> const void* {
             return manager->GetCombinedSurface(name, name == "bg\\tex.png" ? "bg\\mask.png" : "BG/Mask.PNG", false).Get();
         }},
        {"game texture", 0, {"bg\\tex.png", "bg/TEX.png"},
         [&](const std::string& name) -> const void* {
             held.push_back(textures->GetOrLoad(name, ""));
             return held.back().get();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = counted->AllLoads();
        const void* first = c.read(c.spellings[0]);
        ASSERT_NE(first, nullptr);
        for (const std::string& name : c.spellings) EXPECT_EQ(c.read(name), first) << name;
        EXPECT_EQ(counted->AllLoads() - before, c.loads);
    }
    EXPECT_EQ(manager->GetPolyData("CHARA\\HERO", false, *textures)->GetCacheName(), "chara\\hero");
    EXPECT_EQ(manager->GetMotion("chara/HERO", "WALK")->GetCacheName(), "chara\\hero/walk");
    EXPECT_EQ(manager->GetSurface("BG/TEX.PNG")->GetCacheName(), "bg\\tex.png");
    EXPECT_EQ(manager->GetPolyDataCache().GetCount(), 1u);
    EXPECT_EQ(manager->GetMotionCache().GetCount(), 1u);
    EXPECT_EQ(manager->GetConstMeshCache().GetCount(), 1u);
    EXPECT_EQ(textures->GetCount(), 1u);
    held.clear();
    ExpectEveryCacheEmptyOncePurged();
    EXPECT_TRUE(TakeNotices().empty());
}

// Names that find different entries, or the same one with another
// definition tree, keep their own: the definitions are found by the name's
// letters lowered but not with '/' for a backslash, which the archive takes.
TEST_F(ResourceLoaders, NamesThatFindDifferentFilesOrDefinitionsAreNotMerged) {
    AddModel("chara\\hero", "hero");
    AddPacked("chara\\hero\\walk.mot", scene3dtools::WriteMot(scene3dtools::MakeSampleMotMotion(10, 2)));
    AddEntry("bg\\tex.png.qnt", QntPicture(Solid(4, 4, 1, 2, 3, 4)));
    AddEntry("bg\\tex.bmp.qnt", QntPicture(Solid(4, 4, 5, 6, 7, 8)));
    OpenWithFactory(true);
    EXPECT_FALSE(manager->ReplacePolyDefinition(
        "chara\\hero", Cp("メッシュ添加数据\n* body\n** 両面レンダリング = 1\n"
                          "モーション添加数据\n* walk\n** \"4\"\n*** オブジェクトアルファ乗算カラー = 0.5\n")));
    const auto hero = manager->GetPolyData("chara\\hero", false, *textures);
    ASSERT_TRUE(hero.IsValid());
    EXPECT_EQ(hero->GetFaceCount(), 4);
    EXPECT_EQ(manager->GetPolyData("CHARA\\Hero", false, *textures).Get(), hero.Get());

    const MotionPtr defined = manager->GetMotion("chara\\hero", "walk");
    const MotionPtr plain = manager->GetMotion("chara/hero", "walk");
    ASSERT_TRUE(defined.IsValid() && plain.IsValid());
    EXPECT_EQ(defined->GetObjectAlphaKeys().size(), 1u);
    EXPECT_TRUE(plain->GetObjectAlphaKeys().empty());
    EXPECT_EQ(manager->GetMotion("CHARA\\Hero", "WALK").Get(), defined.Get());
    EXPECT_EQ(manager->GetMotion("Chara/HERO", "walk").Get(), plain.Get());
    // A replacement reaches the motion its tree was read into only.
    EXPECT_TRUE(manager->ReplaceMotionDefinition("Chara\\Hero", "walk", Cp("モーション添加数据\n* walk\n")));
    EXPECT_TRUE(defined->GetObjectAlphaKeys().empty());
    EXPECT_EQ(manager->GetMotion("chara\\hero", "walk").Get(), defined.Get());

    const auto png = manager->GetSurface("bg\\tex.png");
    const auto bmp = manager->GetSurface("BG\\TEX.BMP");
    ASSERT_TRUE(png.IsValid() && bmp.IsValid());
    EXPECT_EQ(PixelByte(png.Get(), 0, 0, 0), 1);
    EXPECT_EQ(PixelByte(bmp.Get(), 0, 0, 0), 5);
}

TEST_F(ResourceLoaders, APurgeAfterTheHoldersReleaseEmptiesEveryCache) {
    AddModel("chara\\hero", "hero");
    AddPacked("chara\\hero\\walk.mot", scene3dtools::WriteMot(scene3dtools::MakeSampleMotMotion(2, 1)));
    OpenWithFactory();
    {
        auto hero = manager->GetPolyData("chara\\hero", false, *textures);
        ASSERT_TRUE(hero.IsValid());
        auto list = manager->GetConstMeshList(*hero.Get(), false, 0);
        auto walk = manager->GetMotion("chara\\hero", "walk");
        ASSERT_TRUE(list.IsValid() && walk.IsValid());
        manager->PurgeUnused();
        EXPECT_EQ(manager->GetPolyDataCache().GetCount(), 1u);
        EXPECT_EQ(manager->GetMotionCache().GetCount(), 1u);
        EXPECT_EQ(manager->GetConstMeshCache().GetCount(), 1u);
    }
    manager->PurgeUnused();
    EXPECT_EQ(manager->GetPolyDataCache().GetCount(), 0u);
    EXPECT_EQ(manager->GetMotionCache().GetCount(), 0u);
    EXPECT_EQ(manager->GetConstMeshCache().GetCount(), 0u);
    // A purged key loads again with the options of its new first request.
    auto hero = manager->GetPolyData("chara\\hero", false, *textures);
    auto list = manager->GetConstMeshList(*hero.Get(), true, 0);
    ASSERT_TRUE(list.IsValid());
    EXPECT_TRUE(list->IsSkinned());
}

TEST_F(ResourceLoaders, TwoThreadsGetReleasePurgeAndReplace) {
    AddModel("chara\\hero", "hero");
    AddPacked("chara\\hero\\walk.mot", scene3dtools::WriteMot(scene3dtools::MakeSampleMotMotion(4, 3)));
    OpenWithFactory(true);
    std::atomic<int> failures{0};
    const auto work = [&] {
        for (int i = 0; i < 40; ++i) {
            auto hero = manager->GetPolyData("chara\\hero", false, *textures);
            auto walk = manager->GetMotion("chara\\hero", "walk");
            if (!hero.IsValid() || !walk.IsValid()) {
                ++failures;
                continue;
            }
            auto list = manager->GetConstMeshList(*hero.Get(), (i & 1) != 0, 0);
            if (!list.IsValid() || list->GetParts().size() != 1) ++failures;
            {
                std::shared_lock lock(walk->GetLock());
                if (walk->GetObjectAlphaKeys().size() > 1) ++failures;
            }
            if (walk->SamplePose(1.5f).size() != 3) ++failures;
        }
    };
    std::thread worker(work);
    for (int i = 0; i < 20; ++i) {
        work();
        manager->PurgeUnused();
        manager->ReplaceMotionDefinition(
            "chara\\hero", "walk",
            Cp("モーション添加数据\n* walk\n** \"" + std::to_string(i) + "\"\n*** オブジェクトアルファ乗算カラー = 1\n"));
        manager->ReplacePolyDefinition("chara\\hero", Cp("メッシュ添加数据\n* body\n** 両面レンダリング = " +
                                                         std::to_string(i & 1) + "\n"));
    }
    worker.join();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace scene3dtest
