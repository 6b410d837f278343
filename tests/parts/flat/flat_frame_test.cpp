// A flat sprite on the screen end to end: a version-15 flat with scrambled
// names in a generated flat archive, read by the flat file manager, played
// by the flat sprite on a virtual 16 ms clock and drawn by the sprite engine
// on the headless graphics engine. Two overlapping picture layers (the first
// on top), a stop motion, an atlas picture and a nested timeline that loops
// through a jump key; each frame read back must show them where and as the
// flat's frame says.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "flat_playback_fixture.h"
#include "parts/flat/flat_file_manager.h"
#include "parts/flat/flat_sprite.h"
#include "parts/sprites/parts_frame_fixture.h"
#include "tools/qpk/qpk_writer.h"

namespace flattest {
namespace {

using spritestest::ColourNear;

const spritestest::FrameRgba kRed{220, 20, 20, 255}, kBlue{20, 20, 220, 255}, kCyan{20, 220, 220, 255};
const spritestest::FrameRgba kMotion[] = {{20, 200, 20, 255}, {230, 230, 20, 255}, {230, 120, 20, 255}};
const spritestest::FrameRgba kAtlasPart{200, 20, 200, 255};

std::string SolidPNG(int32_t w, int32_t h, const spritestest::FrameRgba& c) {
    return ToString(cgtools::WritePNG(spritestest::Solid(w, h, c)));
}

flattools::SLayerSpec At(flattools::SLayerSpec layer, float x, float y, float stepX = 0.0f) {
    for (size_t f = 0; f < layer.frames.size(); ++f) layer.frames[f] = {KeyAt(x + stepX * float(f), y)};
    return layer;
}

std::string SceneFlat() {
    flattools::CFlatWriter w(15, true);
    w.Header().fps = 30;
    w.Header().viewWidth = 1280;
    w.Header().viewHeight = 720;
    w.Header().cameraDistance = 10.0f;
    w.Header().viewWidthMetres = 4.0f;
    w.AddHeader();
    flattools::STimeLineSpec main;
    main.layers = {At(PictureLayer("top", "red", 0, 100), 100, 100), At(PictureLayer("under", "blue", 0, 100), 120, 120),
                   At(PictureLayer("motion", "walk", 0, 100), 300, 100),
                   At(PictureLayer("atlas", "sheet/b", 0, 100), 500, 100),
                   At(PictureLayer("nested", "inner", 0, 100), 0, 300)};
    w.AddTimeLine(main);
    const std::vector<flattools::SLayerSpec> inner = {At(PictureLayer("cyan", "cyan", 0, 4), 600, 0, 40.0f),
                                                      ScriptLayer("loop", {{3, 0}})};
    flattools::STimeLineSpec innerSpec;
    innerSpec.layers = inner;
    w.AddLibrary({{"red", flattools::kEntryCG, w.CGPayload(SolidPNG(40, 40, kRed)), {}, {}},
                  {"blue", flattools::kEntryCG, w.CGPayload(SolidPNG(40, 40, kBlue)), {}, {}},
                  {"cyan", flattools::kEntryCG, w.CGPayload(SolidPNG(30, 30, kCyan)), {}, {}},
                  {"walk.png", flattools::kEntryCG, w.CGPayload(SolidPNG(40, 40, kMotion[0])), {}, {}},
                  {"walk_01.png", flattools::kEntryCG, w.CGPayload(SolidPNG(40, 40, kMotion[1])), {}, {}},
                  {"walk_02.png", flattools::kEntryCG, w.CGPayload(SolidPNG(40, 40, kMotion[2])), {}, {}},
                  {"walk", flattools::kEntryStopMotion, flattools::CFlatWriter::StopMotionPayload("walk.png", 2, 1),
                   {}, {}},
                  {"inner", flattools::kEntryTimeLine, w.TimeLinePayload(innerSpec), {}, {}}});
    // The atlas: region "sheet/b" is the magenta right half.
    const cgtools::SPixels sheet = spritestest::MakePixels(80, 40, [](int32_t x, int32_t) {
        return x < 40 ? std::array<uint8_t, 4>{20, 20, 20, 255} : kAtlasPart;
    });
    w.AddAtlases({{ToString(cgtools::WritePNG(sheet)), {{"sheet\\a", 0, 0, 40, 40}, {"sheet\\b", 40, 0, 40, 40}}}});
    EXPECT_TRUE(w.NamesScrambled());
    return w.Build();
}

class FlatFrames : public spritestest::CPartsFrameTest {
protected:
    void SetUp() override {
        CPartsFrameTest::SetUp();
        if (HasFatalFailure()) return;
        system.Register(kIID_IVant0Ini2, static_cast<IVant0Ini2*>(&ini));
        system.Register(kIID_IDebugMode, static_cast<IDebugMode*>(&debugMode));
        qpktools::CQPKWriter writer;
        writer.Add("scene", SceneFlat());
        ASSERT_TRUE(writer.WriteFile(dir.Native("codeFlat.qpk")));
        manager = std::make_unique<partsengine::CFlatFileManager>();
        ASSERT_TRUE(manager->Open());
    }
    void TearDown() override {
        manager.reset();
        CPartsFrameTest::TearDown();
    }

    testsupport::CFakeDebugMode debugMode;
    std::unique_ptr<partsengine::CFlatFileManager> manager;
};

TEST_F(FlatFrames, AFlatPlaysItsLayersOnTheScreen) {
    auto* sprite = new partsengine::CFlatSprite(nullptr, nullptr, manager.get());
    ASSERT_TRUE(sprite->LoadFlat("scene"));
    int checked = 0;
    for (int update = 0; update < 40; ++update) {
        sprite->Advance(16);
        partsengine::SDrawState record;
        sprite->Draw(record);
        sprite->Update();
        const std::vector<uint8_t> frame = DrawFrame();
        const int32_t f = sprite->GetFrame();
        if (update == 0) {
            EXPECT_EQ(f, 0);
        }
        if (update == 0 || update == 7 || update == 21) KeepFrame("flat_frame_" + std::to_string(update), frame);
        // The first layer lies over the second where they overlap.
        EXPECT_TRUE(ColourNear(FramePixel(frame, 130, 130), kRed)) << "update " << update;
        EXPECT_TRUE(ColourNear(FramePixel(frame, 150, 150), kBlue));
        EXPECT_TRUE(ColourNear(FramePixel(frame, 110, 110), kRed));
        // Two frames a picture, looping over three.
        EXPECT_TRUE(ColourNear(FramePixel(frame, 320, 120), kMotion[(f / 2) % 3])) << "frame " << f;
        // The atlas region, not the whole sheet.
        EXPECT_TRUE(ColourNear(FramePixel(frame, 520, 120), kAtlasPart));
        EXPECT_TRUE(ColourNear(FramePixel(frame, 545, 120), {0, 0, 0, 255}));
        // The nested timeline loops 0, 1, 2 through its jump key at 3.
        const int n = f % 3;
        for (int k = 0; k < 4; ++k) {
            const spritestest::FrameRgba expected = k == n ? kCyan : spritestest::FrameRgba{0, 0, 0, 255};
            EXPECT_TRUE(ColourNear(FramePixel(frame, 615 + 40 * k, 315), expected)) << "frame " << f << " slot " << k;
        }
        ++checked;
    }
    EXPECT_EQ(checked, 40);
    EXPECT_GE(sprite->GetFrame(), 18);
    sprite->Release();
}

}  // namespace
}  // namespace flattest
