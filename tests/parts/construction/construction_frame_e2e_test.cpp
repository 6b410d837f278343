// Constructed pictures end to end: a step list written as step lines, turned
// into the EX text of a construction sprite's steps by the step-list writer
// and read back step by step, is built by the parts engine's own
// construction service, at once and on its worker, and shown on parts of the
// engine through their state-1 sprites; the sprite engine draws the frame on
// a headless graphics engine and the frame read back must show the built
// surfaces pixel for pixel. There is no construction sprite yet, so the
// built surfaces are installed in the parts' CG sprites; the step lines and
// the places below are the scene that an assembled script will show once
// scripts can build constructions.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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
    for (int i = 0; i < 10000 && parts->IsAnyLoadPending(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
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

}  // namespace
}  // namespace constructiontest
