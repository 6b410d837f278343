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
#include "tools/flat/flat_scenes.h"
#include "tools/qpk/qpk_writer.h"

namespace flattest {
namespace {

class FlatFrames : public spritestest::CPartsFrameTest {
protected:
    void SetUp() override {
        CPartsFrameTest::SetUp();
        if (HasFatalFailure()) return;
        system.Register(kIID_IVant0Ini2, static_cast<IVant0Ini2*>(&ini));
        system.Register(kIID_IDebugMode, static_cast<IDebugMode*>(&debugMode));
        qpktools::CQPKWriter writer;
        writer.Add("scene", flattools::PlaybackSceneFlat());
        ASSERT_TRUE(writer.WriteFile(dir.Native("codeFlat.qpk")));
        manager = std::make_unique<partsengine::CFlatFileManager>();
        ASSERT_TRUE(manager->Open());
    }
    void TearDown() override {
        manager.reset();
        CPartsFrameTest::TearDown();
    }

    CBeforeAnyLayerUpdate beforeAnyLayerUpdate;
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
        for (const std::string& problem : flattools::PlaybackSceneProblems(frame, kFrameWidth, f))
            ADD_FAILURE() << problem;
        ++checked;
    }
    EXPECT_EQ(checked, 40);
    EXPECT_GE(sprite->GetFrame(), 18);
    sprite->Release();
}

}  // namespace
}  // namespace flattest
