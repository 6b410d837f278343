// Particles on the screen end to end: a flat with an emitter layer (200
// particles over the layer, 30 frames each, falling against air resistance,
// flying along curves to opaque pixels of an atlas picture) in a flat
// archive, read by the flat file manager, played by a flat sprite and drawn
// by the sprite engine on the headless graphics engine. Frame 40 reached by
// stepping and frame 40 shown directly after a seek back from frame 90 must
// be the same pixels, and show the particles.
//
// With TOVAR_SCREENSHOT_DIR set, the flat (flat_emitter_scene.flat) and the
// expected frame (flat_emitter_frame_40.png) are kept there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "flat_playback_fixture.h"
#include "parts/flat/flat_file_manager.h"
#include "parts/flat/flat_sprite.h"
#include "parts/sprites/parts_frame_fixture.h"
#include "tools/flat/flat_scenes.h"
#include "tools/qpk/qpk_writer.h"

namespace flattest {
namespace {

class FlatEmitterFrames : public spritestest::CPartsFrameTest {
protected:
    void SetUp() override {
        CPartsFrameTest::SetUp();
        if (HasFatalFailure()) return;
        system.Register(kIID_IVant0Ini2, static_cast<IVant0Ini2*>(&ini));
        system.Register(kIID_IDebugMode, static_cast<IDebugMode*>(&debugMode));
        flat = flattools::EmitterSceneFlat();
        qpktools::CQPKWriter writer;
        writer.Add("sparks", flat);
        ASSERT_TRUE(writer.WriteFile(dir.Native("codeFlat.qpk")));
        manager = std::make_unique<partsengine::CFlatFileManager>();
        ASSERT_TRUE(manager->Open());
    }
    void TearDown() override {
        manager.reset();
        CPartsFrameTest::TearDown();
    }

    // Only the frames compared are drawn and read back.
    std::vector<uint8_t> Show(partsengine::CFlatSprite& sprite, int32_t elapsed, bool draw = true) {
        sprite.Advance(elapsed);
        partsengine::SDrawState record;
        sprite.Draw(record);
        sprite.Update();
        if (draw) return DrawFrame();
        Sprites().ClearDrawList();
        return {};
    }

    CBeforeAnyLayerUpdate beforeAnyLayerUpdate;
    testsupport::CFakeDebugMode debugMode;
    std::unique_ptr<partsengine::CFlatFileManager> manager;
    std::string flat;
};

TEST_F(FlatEmitterFrames, FrameFortySteppedAndSoughtAreTheSamePixels) {
    std::vector<uint8_t> stepped;
    {
        auto* sprite = new partsengine::CFlatSprite(nullptr, nullptr, manager.get());
        ASSERT_TRUE(sprite->LoadFlat("sparks"));
        for (int update = 0; update < 200 && sprite->GetFrame() < 39; ++update) Show(*sprite, 16, false);
        ASSERT_EQ(sprite->GetFrame(), 39);
        // The next step, by the clock, is frame 40.
        stepped = Show(*sprite, 34);
        ASSERT_EQ(sprite->GetFrame(), 40);
        sprite->Release();
    }
    std::vector<uint8_t> sought;
    {
        auto* sprite = new partsengine::CFlatSprite(nullptr, nullptr, manager.get());
        ASSERT_TRUE(sprite->LoadFlat("sparks"));
        Show(*sprite, 0, false);
        ASSERT_TRUE(sprite->SeekFrame(90));
        Show(*sprite, 0, false);
        // Backwards: frame 40 is shown at once, with no step before it.
        ASSERT_TRUE(sprite->SeekFrame(40));
        sought = Show(*sprite, 0);
        ASSERT_EQ(sprite->GetFrame(), 40);
        sprite->Release();
    }
    ASSERT_EQ(stepped.size(), sought.size());
    EXPECT_TRUE(stepped == sought);

    // The particles are there, and nothing but particles.
    int sparks = 0, other = 0;
    for (int32_t y = 0; y < kFrameHeight; ++y) {
        for (int32_t x = 0; x < kFrameWidth; ++x) {
            const spritestest::FrameRgba p = FramePixel(stepped, x, y);
            // Faded particles are darker sparks: red over green over blue.
            if (p[0] > 100) ++sparks;
            if (p[0] + p[1] + p[2] > 12 && !(p[0] + 2 >= p[1] && p[1] + 2 >= p[2])) ++other;
        }
    }
    EXPECT_GT(sparks, 2000);
    EXPECT_EQ(other, 0);
    KeepFrame("flat_emitter_frame_40", stepped);
    if (const char* folder = std::getenv("TOVAR_SCREENSHOT_DIR"); folder && *folder)
        std::ofstream(std::string(folder) + "/flat_emitter_scene.flat", std::ios::binary) << flat;
}

}  // namespace
}  // namespace flattest
