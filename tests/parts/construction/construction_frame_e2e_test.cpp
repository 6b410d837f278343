// Constructed pictures end to end: a step list written as step lines, turned
// into the EX text of a construction sprite's steps by the step-list writer
// and read back step by step, is built by the parts engine's own
// construction service, at once and on its worker, and shown on parts of the
// engine through their state-1 sprites; the sprite engine draws the frame on
// a headless graphics engine and the frame read back must show the built
// surfaces pixel for pixel: first installed in the parts' CG sprites, then
// built by the parts' own construction sprites through the parts view's
// accessors, at once, on the worker and cut by a surface area.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/await.h"

#include "cg/sprites/sprite.h"
#include "cg/text/text_surface_cache.h"
#include "exdata/ex_create.h"
#include "exdata/ex_shells.h"
#include "parts/construction/construction_cache.h"
#include "parts/core/construction_service.h"
#include "parts/core/game_texts.h"
#include "parts/core/gui_engine.h"
#include "parts/core/main_ex_scope.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/cg_sprite.h"
#include "parts/sprites/construction_process.h"
#include "parts/sprites/construction_sprite.h"
#include "parts/sprites/parts_frame_fixture.h"
#include "parts/sprites/parts_view.h"
#include "tools/construction/step_list_writer.h"

namespace constructiontest {
namespace {

using partsengine::CConstructionProcess;
using partsengine::CConstructionProcessList;

// A gradation, a half-transparent panel, tiles, text with a dash run and a
// blurred strip: every colour stays opaque, so the frame shows the surface
// as it is.
std::string SceneLines(int32_t red, int32_t blue) {
    return "CreateSurface W=96 H=64\n"
           "Gradation X=0 Y=0 W=96 H=64 R=" + std::to_string(red) + " G=40 B=" + std::to_string(blue) +
           " R2=" + std::to_string(blue) + " G2=200 B2=" + std::to_string(red) + "\n"
           "BlendFill X=8 Y=6 W=40 H=20 R=255 G=255 B=255 A=128\n"
           "CGTileBlend CGName=tile X=56 Y=6 W=32 H=24\n"
           "TextBlend X=6 Y=34 Text=\"Ab" + partsengine::ToGameText("―――") + "\" TextProperty=0,16,255,255,0,0,1,0,0,0 "
           "CharSpacing=1\n"
           "HorizontalBlur X=0 Y=54 W=96 H=10 Blur=3\n";
}

// Through the writer's EX text and the step reader, as a construction
// sprite's record will give them.
CConstructionProcessList StepsFromEX(const std::string& lines) {
    CConstructionProcessList written;
    std::string error;
    EXPECT_TRUE(constructiontools::ParseStepList(lines, written, error)) << error;
    const std::string text = "scene\r\n" + constructiontools::WriteStepListEXText(written, 1);
    const common::CInterfacePtr<IEXReader> source = exfile::CreateTextEXReader(text.data(), text.size());
    CConstructionProcessList read;
    if (!source.IsValid()) return read;
    const common::CEXTreeReader root(common::FindEXData(source, "scene"));
    const common::CEXTreeReader steps(root.Find(partsengine::ToGameText("手順列表").c_str()));
    for (int i = 0; steps.Get() && !steps.GetTreeName(i).empty(); ++i) {
        CConstructionProcess step;
        step.ReadEX(48, common::CEXTreeReader(steps.Find(steps.GetTreeName(i).c_str())));
        read.Add(step);
    }
    EXPECT_TRUE(read.Equals(written));
    return read;
}

class ConstructionFrameEndToEnd : public spritestest::CPartsFrameTest {
protected:
    partstest::CMainEXFileScope mainEX;
    void SetUp() override {
        CPartsFrameTest::SetUp();
        if (HasFatalFailure()) return;
        system.Register(kIID_IVant0Ini2, static_cast<IVant0Ini2*>(&ini));
        ASSERT_TRUE(textsurface::CreateTextSurfaceManager());
        ASSERT_TRUE(textsurface::LoadFontPack());
        StartCGs({{"tile.png", cgtools::WritePNG(spritestest::MakePixels(12, 12, [](int32_t x, int32_t y) {
                       return std::array<uint8_t, 4>{uint8_t(x * 20), 60, uint8_t(y * 20), uint8_t(x < 6 ? 255 : 96)};
                   }))}});
        partsengine::RegisterPartsView();
        partsengine::RegisterConstructionService();
        parts = std::make_unique<partsengine::CGUIEngine>();
        ASSERT_TRUE(parts->Init());
    }
    void TearDown() override {
        parts.reset();
        partsengine::SetConstructionServiceMaker(nullptr);
        partsengine::ResetViewTypes();
        textsurface::DestroyTextSurfaceManager();
        CPartsFrameTest::TearDown();
    }

    // The part's state-1 sprite shows the surface at (x, y).
    partsengine::CCGSprite* Show(int32_t number, ISurface* surface, float x, float y) {
        auto* view = static_cast<partsengine::CGUIPartsView*>(parts->GetPartsViewByNumber(number));
        EXPECT_NE(view, nullptr);
        if (!view) return nullptr;
        partsengine::CCGSprite* sprite = view->GetCGSprite(1);
        sprite->Surface().SetSurface(surface);
        partsengine::CGUIModel& model = parts->FindComponent(number)->GetModel();
        model.PosX = x;
        model.PosY = y;
        return sprite;
    }

    // The part's view, the part placed at (x, y).
    partsengine::CGUIPartsView* Place(int32_t number, float x, float y) {
        auto* view = static_cast<partsengine::CGUIPartsView*>(parts->GetPartsViewByNumber(number));
        EXPECT_NE(view, nullptr);
        if (!view) return nullptr;
        partsengine::CGUIModel& model = parts->FindComponent(number)->GetModel();
        model.PosX = x;
        model.PosY = y;
        return view;
    }
    // The surface the part's state-1 construction sprite shows.
    static ISurface* Built(partsengine::CGUIPartsView& view) {
        auto* sprite = static_cast<partsengine::CConstructionSprite*>(view.GetParts().GetSprite(1));
        return sprite->GetKind() == partsengine::kConstructionSpriteKind ? sprite->Surface().GetSurface().Get()
                                                                          : nullptr;
    }
    // Frames until the worker's builds are in place (a surface that grew
    // from 0 x 0 may reach its texture one frame late) and the point shows
    // the colour; the last frame.
    std::vector<uint8_t> FrameShowing(int32_t x, int32_t y, const spritestest::FrameRgba& colour) {
        testsupport::AwaitUntil([&] { return !parts->IsAnyLoadPending(); }, std::chrono::milliseconds(1));
        EXPECT_FALSE(parts->GetConstruction().IsBusy());
        std::vector<uint8_t> frame;
        for (int attempt = 0; attempt < 2; ++attempt) {
            parts->UpdateFrame(16, 16, true, 1.0f, 1.0f);
            frame = DrawFrame();
            if (spritestest::ColourNear(FramePixel(frame, x, y), colour)) break;
        }
        return frame;
    }

    // Every pixel of the surface at (x, y) of the frame, within 2 levels.
    static void ExpectShown(const std::vector<uint8_t>& frame, ISurface* surface, int32_t x, int32_t y,
                            const char* what) {
        int mismatches = 0;
        for (int32_t j = 0; j < surface->GetHeight(); ++j)
            for (int32_t i = 0; i < surface->GetWidth(); ++i) {
                const std::array<uint8_t, 4> built = spritestest::PixelOf(surface, i, j);
                const ::testing::AssertionResult near =
                    spritestest::ColourNear(FramePixel(frame, x + i, y + j), {built[0], built[1], built[2], 255});
                if (!near && ++mismatches <= 5) ADD_FAILURE() << what << " at " << i << ", " << j << ": " << near.message();
            }
        EXPECT_EQ(mismatches, 0) << what;
    }

    std::unique_ptr<partsengine::CGUIEngine> parts;
};

TEST_F(ConstructionFrameEndToEnd, BuiltSurfacesShowAsBuiltAndEqualListsShareOne) {
    partsengine::IConstructionService& service = parts->GetConstruction();
    const CConstructionProcessList steps = StepsFromEX(SceneLines(0, 120));
    ASSERT_EQ(steps.GetCount(), 6);
    TakeLog();
    bool failed = true;
    const common::CInterfacePtr<ISurface> built = service.ExecuteConstruction(steps, failed);
    ASSERT_TRUE(built.IsValid());
    EXPECT_FALSE(failed);
    EXPECT_EQ(TakeLog(), "");
    ASSERT_EQ(built->GetWidth(), 96);
    ASSERT_EQ(built->GetHeight(), 64);

    // A second part's equal list, read on its own, shares the surface.
    const CConstructionProcessList same = StepsFromEX(SceneLines(0, 120));
    const common::CInterfacePtr<ISurface> shared = service.ExecuteConstruction(same, failed);
    EXPECT_EQ(shared.Get(), built.Get());
    EXPECT_FALSE(failed);

    // A third list goes to the worker; its placeholder is shown at once.
    const CConstructionProcessList other = StepsFromEX(SceneLines(220, 30));
    const common::CInterfacePtr<ISurface> pending = service.CreateConstructionThreadSurface(other);
    ASSERT_TRUE(pending.IsValid());

    Show(5, built.Get(), 40, 40);
    Show(6, shared.Get(), 200, 40);
    partsengine::CCGSprite* late = Show(7, pending.Get(), 360, 40);
    testsupport::AwaitUntil([&] { return !parts->IsAnyLoadPending(); }, std::chrono::milliseconds(1));
    ASSERT_FALSE(service.IsBusy());
    ASSERT_EQ(pending->GetWidth(), 96);
    EXPECT_EQ(late->GetWidth(), 96);
    // The worker's build is in the cache: the same list at once finds it.
    const common::CInterfacePtr<ISurface> again = service.ExecuteConstruction(other, failed);
    ASSERT_TRUE(again.IsValid());

    parts->UpdateFrame(16, 16, true, 1.0f, 1.0f);
    std::vector<uint8_t> frame = DrawFrame();
    // A surface that grew from 0 x 0 may reach the texture one frame late.
    if (!spritestest::ColourNear(FramePixel(frame, 360, 40), {220, 40, 30, 255})) {
        parts->UpdateFrame(32, 32, true, 1.0f, 1.0f);
        frame = DrawFrame();
    }
    KeepFrame("construction_parts", frame);
    ExpectShown(frame, built.Get(), 40, 40, "built at once");
    ExpectShown(frame, built.Get(), 200, 40, "shared");
    ExpectShown(frame, again.Get(), 360, 40, "built on the worker");
    EXPECT_TRUE(spritestest::ColourNear(FramePixel(frame, 40, 40), {0, 40, 120, 255}));
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(ConstructionFrameEndToEnd, PartsBuiltThroughTheViewShowTheirSurfacesAndAreas) {
    // A panel through the control views' state-1 builders: an opaque fill,
    // the tile's opaque columns (the builder copies to the surface's origin
    // whatever place it is given) and a frame line over them.
    partsengine::CGUIPartsView* panel = Place(11, 40, 200);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->AddConstructionCreateSurface(40, 30));
    ASSERT_TRUE(panel->AddConstructionFillWithAlpha(0, 0, 40, 30, 30, 90, 200, 255));
    ASSERT_TRUE(panel->AddConstructionCGPartialCopy("tile", 24, 14, 6, 12, 0, 0, 6, 12));
    ASSERT_TRUE(panel->AddConstructionDrawRect(2, 2, 20, 12, 250, 250, 0));
    ASSERT_TRUE(panel->BuildConstruction(1));
    ASSERT_EQ(panel->GetWidth(1), 40);

    // The same steps on a second part whose area starts at x 10 and reaches
    // past the 40-wide surface: 30 columns show.
    partsengine::CGUIPartsView* cut = Place(12, 200, 200);
    ASSERT_NE(cut, nullptr);
    for (int32_t i = 0; i < panel->GetConstructionProcessCount(1); ++i) {
        CConstructionProcess step;
        ASSERT_TRUE(panel->GetConstructionStep(i, step, 1));
        ASSERT_TRUE(cut->AddConstructionStep(step, 1));
    }
    ASSERT_TRUE(cut->SetConstructionSurfaceArea(10, 0, 50, 50, 1));
    ASSERT_TRUE(cut->BuildConstruction(1));
    EXPECT_EQ(cut->GetWidth(1), 30);
    EXPECT_EQ(cut->GetHeight(1), 30);

    // The scene's steps, read from EX text, built on the worker.
    partsengine::CGUIPartsView* late = Place(13, 360, 200);
    ASSERT_NE(late, nullptr);
    const CConstructionProcessList scene = StepsFromEX(SceneLines(220, 30));
    for (int32_t i = 0; i < scene.GetCount(); ++i) ASSERT_TRUE(late->AddConstructionStep(scene.Get(i), 1));
    ASSERT_TRUE(late->BuildConstructionAsync(1));

    const std::vector<uint8_t> frame = FrameShowing(360, 200, {220, 40, 30, 255});
    KeepFrame("construction_view_parts", frame);
    ISurface* built = Built(*panel);
    ASSERT_NE(built, nullptr);
    ExpectShown(frame, built, 40, 200, "built at once");
    EXPECT_TRUE(spritestest::ColourNear(FramePixel(frame, 40 + 35, 200 + 5), {30, 90, 200, 255}));
    EXPECT_TRUE(spritestest::ColourNear(FramePixel(frame, 40 + 24, 200 + 20), {30, 90, 200, 255}));
    EXPECT_TRUE(spritestest::ColourNear(FramePixel(frame, 40 + 2, 200 + 2), {250, 250, 0, 255}));
    EXPECT_TRUE(spritestest::ColourNear(FramePixel(frame, 40 + 1, 200 + 1), {20, 60, 20, 255}));
    EXPECT_TRUE(spritestest::ColourNear(FramePixel(frame, 40 + 5, 200 + 11), {100, 60, 220, 255}));

    // The cut part shows columns 10 to 39 where it stands, then the clear
    // colour.
    ISurface* cutSurface = Built(*cut);
    ASSERT_NE(cutSurface, nullptr);
    for (int32_t j = 0; j < 30; j += 3) {
        for (int32_t i = 0; i < 30; ++i) {
            const std::array<uint8_t, 4> source = spritestest::PixelOf(cutSurface, 10 + i, j);
            ASSERT_TRUE(spritestest::ColourNear(FramePixel(frame, 200 + i, 200 + j), {source[0], source[1], source[2], 255}))
                << "cut at " << i << ", " << j;
        }
        ASSERT_TRUE(spritestest::ColourNear(FramePixel(frame, 230, 200 + j), {0, 0, 0, 255})) << "past the cut at " << j;
    }

    ISurface* lateSurface = Built(*late);
    ASSERT_NE(lateSurface, nullptr);
    ASSERT_EQ(lateSurface->GetWidth(), 96);
    ExpectShown(frame, lateSurface, 360, 200, "built on the worker");
    EXPECT_EQ(TakeLog(), "");
}

}  // namespace
}  // namespace constructiontest
