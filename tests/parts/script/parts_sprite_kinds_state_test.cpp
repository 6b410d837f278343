// The GUI state image with a part of every sprite kind, 19 to 30, in the
// real parts engine: each part's text dump and kinds come back after a
// plain and a compressed save, into the same engine and into a new one.
// Loading into a scene that holds a bound 3D layer lets the old plug-in go
// before the image's own is made, so the 3D engine's slot is used again.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/draw_plugins.h"
#include "foundation/fileimage.h"
#include "graphics/graph_interfaces.h"
#include "parts/construction/construction_cache.h"
#include "parts/core/construction_service.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_model.h"
#include "parts/core/gui_scene.h"
#include "parts/flat/flat_file_manager.h"
#include "parts/flat/flat_sprite.h"
#include "parts/flat/flat_sprite_fixture.h"
#include "parts/core/gui_state_charge.h"
#include "parts/sprites/movie_sprite.h"
#include "parts/sprites/sprite_kinds.h"
#include "parts_script_fixture.h"
#include "sound/sound_data_ogg.h"
#include "sound/sound_engine.h"
#include "sound/sound_engine_fixtures.h"
#include "sound/sound_test_support.h"
#include "support/fake_int_array.h"
#include "tools/qpk/qpk_writer.h"
#include "tools/sound/dense_books_ogg.h"
#include "video/riri_player.h"
#include "parts/grey_movie.h"

namespace partsscripttest {
namespace {

class CPlainPlugin final : public common::SuicideRefCounter<IGraphPlugin> {
public:
    bool Prepare() override { return true; }
    bool Draw() override { return true; }
    bool Detach() override { return true; }
    bool RequiresDrawing() override { return true; }
};

// A 3D engine of numbered slots, reused from the first free one, that hands
// its plug-ins to the parts engine as the real one does and counts what it
// makes and lets go.
class CFake3DEngine final : public I3DPluginHost {
public:
    int32_t CreatePlugin() override {
        ++created;
        for (size_t i = 0; i < slots.size(); ++i)
            if (!slots[i].plugin.IsValid()) {
                slots[i] = SSlot{common::CInterfacePtr<IGraphPlugin>(new CPlainPlugin), 0};
                return int32_t(i);
            }
        slots.push_back(SSlot{common::CInterfacePtr<IGraphPlugin>(new CPlainPlugin), 0});
        return int32_t(slots.size() - 1);
    }
    bool ReleasePlugin(int32_t plugin) override {
        if (!Valid(plugin)) return false;
        if (IDrawD3DPluginManager* manager = Manager()) manager->UnbindDrawPlugin(slots[size_t(plugin)].number);
        slots[size_t(plugin)] = SSlot{};
        ++released;
        return true;
    }
    bool BindPlugin(int32_t plugin, int32_t number) override {
        if (!Valid(plugin)) return false;
        slots[size_t(plugin)].number = number;
        if (IDrawD3DPluginManager* manager = Manager()) manager->BindDrawPlugin(number, slots[size_t(plugin)].plugin.Get());
        return true;
    }
    bool UnbindPlugin(int32_t plugin) override {
        if (!Valid(plugin)) return false;
        if (IDrawD3DPluginManager* manager = Manager()) manager->UnbindDrawPlugin(slots[size_t(plugin)].number);
        return true;
    }
    bool SavePluginState(int32_t plugin, fileimage::CFileImageMaker& image) override {
        if (!Valid(plugin)) return false;
        image.WriteInt32(1000 + plugin);
        return true;
    }
    bool LoadPluginState(int32_t plugin, fileimage::CFileImageAnalyser& image, int64_t) override {
        int32_t value = 0;
        if (!Valid(plugin) || !image.ReadInt32(value)) return false;
        loaded.push_back(value);
        return true;
    }
    int64_t PluginStateBytes(int32_t) override { return 0; }
    size_t Live() const {
        size_t n = 0;
        for (const SSlot& s : slots) n += s.plugin.IsValid() ? 1 : 0;
        return n;
    }

    struct SSlot {
        common::CInterfacePtr<IGraphPlugin> plugin;
        int32_t number = 0;
    };
    std::vector<SSlot> slots;
    std::vector<int32_t> loaded;
    int created = 0;
    int released = 0;

private:
    // None while the engine goes: its parts let their plug-ins go after it
    // has left the process-wide pointer.
    static IDrawD3DPluginManager* Manager() {
        return static_cast<IDrawD3DPluginManager*>(partsengine::GetPartsEngineObject(kIID_IDrawD3DPluginManager));
    }
    bool Valid(int32_t plugin) const {
        return plugin >= 0 && size_t(plugin) < slots.size() && slots[size_t(plugin)].plugin.IsValid();
    }
};

constexpr int32_t kFirst = 101;
constexpr int32_t k3DPart = kFirst + 10;

class PartsSpriteKindsState : public CPartsScriptTest {
protected:
    void SetUp() override {
        CPartsScriptTest::SetUp();
        if (HasFatalFailure()) return;
        system.Register(kIID_ITimer, static_cast<ITimer*>(&timer));
        const std::vector<uint8_t> movie = partstest::GreyMovie();
        dir.WriteFile("grey.riri", std::string_view(reinterpret_cast<const char*>(movie.data()), movie.size()));
        drawplugins::Set3DPluginHost(&fake);
        // The flat archive, and kind 28 served by the flat module.
        system.Register(kIID_IVant0Ini2, static_cast<IVant0Ini2*>(&ini));
        system.Register(kIID_IDebugMode, static_cast<IDebugMode*>(&debugMode));
        qpktools::CQPKWriter writer;
        writer.Add("walk", flattest::FlatSpriteFixture::FlatFile(40));
        ASSERT_TRUE(writer.WriteFile(dir.Native("codeFlat.qpk")));
        partsengine::RegisterFlatFileService();
        partsengine::RegisterFlatSprite();
        partsengine::RegisterConstructionService();
        RestartEngine();
    }
    void TearDown() override {
        partsengine::DestroyPartsEngine();
        partsengine::SetConstructionServiceMaker(nullptr);
        partsengine::SetFlatSpriteFactory(nullptr);
        partsengine::SetFlatFileServiceMaker(nullptr);
        drawplugins::Set3DPluginHost(nullptr);
        CPartsScriptTest::TearDown();
    }

    // Parts 101 to 112, one sprite kind each in state 1, in kind order.
    void Populate() {
        const auto view = [](int32_t kind) -> partsengine::CGUIPartsView& { return PartsViewOf(kFirst + kind - 19); };
        ASSERT_TRUE(view(19).SetCG("red", 0, 1));
        ASSERT_TRUE(view(20).SetLoopCG("loop%d", 0, 2, 100, 1));
        ASSERT_TRUE(view(21).SetText("kinds", 1));
        ASSERT_TRUE(view(22).SetHGaugeCG("green", 1));
        ASSERT_TRUE(view(22).SetHGaugeValue(1.0f, 4.0f, 1));
        ASSERT_TRUE(view(23).SetVGaugeCG("blue", 1));
        ASSERT_TRUE(view(23).SetVGaugeValue(1.0f, 2.0f, 1));
        ASSERT_TRUE(view(24).SetNumeralCG("loop%d", 1));
        ASSERT_TRUE(view(24).SetNumeralValue(10, 1));
        ASSERT_TRUE(view(25).SetRectangleDetection(30, 20, 1));
        ASSERT_TRUE(view(26).AddConstructionCreatePixelOnlySurface(20, 10, 1));
        ASSERT_TRUE(view(26).BuildConstruction(1));
        ASSERT_TRUE(view(27).SetCGDetection("blue", 1));
        partsengine::IFlatSpriteControl* flat = view(28).GetFlatSprite(1);
        ASSERT_NE(flat, nullptr);
        ASSERT_TRUE(flat->LoadFlat("walk"));
        flat->SetRate(2.0f);
        ASSERT_TRUE(view(29).Bind3DLayer(1));
        ASSERT_TRUE(view(30).SetMovie("grey.riri", 0, 0, 10, 20, 30, 1));
        for (int32_t kind = 19; kind <= 30; ++kind) {
            Engine().GetComponent(kFirst + kind - 19)->GetModel().PosX = float(40 * (kind - 19));
            Engine().GetMainScene().SetUserValues(kFirst + kind - 19, kind, -kind);
        }
    }
    // Each part's kinds, user values and text dump.
    static std::string Describe() {
        std::string text;
        partsengine::SDumpContext context;
        context.NumberToName = [](int32_t) { return std::string(); };
        for (int32_t number = kFirst; number < kFirst + 12; ++number) {
            const auto c = Engine().FindComponent(number);
            if (!c) {
                text += std::to_string(number) + " missing\n";
                continue;
            }
            text += std::to_string(number) + " kinds " + std::to_string(c->GetViewType(1)) + "/" +
                    std::to_string(c->GetViewType(2)) + "/" + std::to_string(c->GetViewType(3)) + " user " +
                    std::to_string(c->GetModel().ReservedA) + "," + std::to_string(c->GetModel().ReservedB) + "\n";
            EXPECT_TRUE(c->DumpText("", text, context)) << number;
        }
        return text;
    }

    CFake3DEngine fake;
    testsupport::CFakeDebugMode debugMode;
};

TEST_F(PartsSpriteKindsState, EveryKindComesBackAndTheOld3DPluginGoesFirst) {
    Populate();
    for (int32_t kind = 19; kind <= 30; ++kind) ASSERT_EQ(Engine().FindComponent(kFirst + kind - 19)->GetViewType(1), kind);
    ASSERT_EQ(fake.Live(), 1u);
    for (const bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "compressed" : "plain");
        // Taken again each time: the movie's clock moves with the frames.
        const std::string before = Describe();
        testsupport::CFakeIntArray array;
        ASSERT_TRUE(Engine().SaveGUIState(&array, compress));
        const int created = fake.created, released = fake.released;
        // Into the same engine: its 3D layer lets its plug-in go before the
        // image's is made in the same slot.
        ASSERT_TRUE(Engine().LoadGUIState(&array));
        EXPECT_EQ(fake.released, released + 1);
        EXPECT_EQ(fake.created, created + 1);
        EXPECT_EQ(fake.Live(), 1u);
        EXPECT_EQ(PartsViewOf(k3DPart).Get3DLayerPluginNumber(1), 0);
        EXPECT_EQ(fake.loaded.back(), 1000);
        EXPECT_EQ(Describe(), before);
        Engine().UpdateFrame(16, 16, true, 1.0f, 1.0f);
        (void)DrawFrame();
    }

    // A new engine: the old one's plug-in goes with it.
    const std::string before = Describe();
    testsupport::CFakeIntArray array;
    ASSERT_TRUE(Engine().SaveGUIState(&array, true));
    RestartEngine();
    EXPECT_EQ(fake.Live(), 0u);
    ASSERT_TRUE(Engine().LoadGUIState(&array));
    EXPECT_EQ(fake.Live(), 1u);
    EXPECT_EQ(Describe(), before);
    Engine().UpdateFrame(16, 16, true, 1.0f, 1.0f);
    (void)DrawFrame();
}

// Movies with their sound on numbered channels of the real sound engine:
// the scene cleared before a load lets a movie's channel go, and the
// image's movie takes its own.
class PartsMovieSoundState : public CPartsScriptTest {
protected:
    void SetUp() override {
        CPartsScriptTest::SetUp();
        if (HasFatalFailure()) return;
        clock = std::make_unique<soundtest::CVirtualClockSound>();
        oldSaveFolder = mainsystem::GetSaveFolder();
        mainsystem::SetSaveFolder(dir.Internal("SaveData") + "\\");
        ASSERT_TRUE(murrin::CreateSoundEngine());
        ASSERT_TRUE(murrin::GetSoundEngine()->InitWith(
            soundenginetest::EXText(soundenginetest::kGroupTableText),
            common::CInterfacePtr<murrin::ISoundBufferFactory>(clock->Factory(), common::kAddRef), &clock->timer,
            dir.InternalPath(), "code.ain", false));
        const std::vector<uint8_t> movie = partstest::GreyMovie(soundenginetest::ToneWav(300));
        dir.WriteFile("tone.riri", std::string_view(reinterpret_cast<const char*>(movie.data()), movie.size()));
        RestartEngine();
    }
    void TearDown() override {
        partsengine::DestroyPartsEngine();
        murrin::DestroySoundEngine();
        mainsystem::SetSaveFolder(oldSaveFolder);
        clock.reset();
        CPartsScriptTest::TearDown();
    }
    static bool ChannelExists(int32_t number) { return murrin::GetSoundEngine()->Player()->ChannelExists(number); }

    std::unique_ptr<soundtest::CVirtualClockSound> clock;
    std::string oldSaveFolder;
};

TEST_F(PartsMovieSoundState, ALoadLetsTheSceneMoviesChannelGoAndTheImagesMovieTakesItsOwn) {
    ASSERT_TRUE(PartsViewOf(5).SetMovie("tone.riri", 5, 0, 0, 0, 0, 1));
    ASSERT_TRUE(PartsViewOf(5).PlayMovie(0, 1));
    testsupport::CFakeIntArray array;
    ASSERT_TRUE(Engine().SaveGUIState(&array, true));
    // Made after the save: the image knows nothing of it.
    ASSERT_TRUE(PartsViewOf(6).SetMovie("tone.riri", 4, 0, 0, 0, 0, 1));
    ASSERT_TRUE(PartsViewOf(6).PlayMovie(0, 1));
    ASSERT_TRUE(ChannelExists(4));
    ASSERT_TRUE(ChannelExists(5));

    ASSERT_TRUE(Engine().LoadGUIState(&array));
    EXPECT_EQ(Engine().FindComponent(6), nullptr);
    EXPECT_FALSE(ChannelExists(4)) << "the cleared scene's movie let its channel go";
    EXPECT_TRUE(ChannelExists(5)) << "the image's movie has its channel";
    EXPECT_GT(PartsViewOf(5).GetMovieLength(1), 0);
}

// A movie's sound plays on a channel whose decoder makes the codebooks its
// headers state, 64 MiB from an Ogg of a few hundred bytes, and each movie
// record of a saved state opens a player of its own on the channel it
// names: a load charges each player those books besides its frames and
// copies, before the sound plays, so the state's share holds three such
// players and refuses the fourth with a line naming the movie.
TEST_F(PartsMovieSoundState, ALoadChargesEachPlayerWhatItsSoundsDecoderMakes) {
    const std::vector<uint8_t> ogg = soundtools::MakeOggOfDenseBooks(murrin::kVorbisCodebookBytes);
    const uint64_t books = murrin::VorbisCodebookCost(ogg.data(), ogg.size()).bytes;
    ASSERT_GT(books, uint64_t{60} << 20);
    ASSERT_LT(ogg.size(), 1024u);
    const std::vector<uint8_t> movie = partstest::GreyMovie(ogg);
    dir.WriteFile("dense.riri", std::string_view(reinterpret_cast<const char*>(movie.data()), movie.size()));
    const common::CInterfacePtr<partsengine::CMovieSprite> first(new partsengine::CMovieSprite);
    ASSERT_TRUE(first->Open("dense.riri", 9, 0, 0, 0, 0));
    ASSERT_TRUE(first->GetPlayer()->Play(0));
    fileimage::CFileImageMaker maker;
    int64_t charge = 0;
    {
        partsengine::CStateChargeScope counting;
        ASSERT_TRUE(first->Save(maker));
        charge = counting.Total();
    }
    EXPECT_GT(charge, int64_t(books));
    first->ReleaseMovie();
    const std::vector<uint8_t> record = maker.GetVector();
    constexpr int64_t kShare = int64_t{256} << 20;
    ASSERT_EQ(kShare / charge, 3);
    std::vector<common::CInterfacePtr<partsengine::CMovieSprite>> parts;
    partsengine::CStateChargeScope scope(kShare);
    const auto load = [&] {
        parts.emplace_back(new partsengine::CMovieSprite);
        fileimage::CFileImageAnalyser reader(record.data(), record.size());
        return parts.back()->Load(48, reader, false);
    };
    TakeLog();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(load()) << i;
    EXPECT_EQ(scope.Total(), 3 * charge);
    EXPECT_FALSE(load());
    EXPECT_TRUE(scope.Exceeded());
    EXPECT_EQ(parts.back()->GetPlayer(), nullptr);
    EXPECT_NE(TakeLog().find("dense.riri"), std::string::npos);
}

}  // namespace
}  // namespace partsscripttest
