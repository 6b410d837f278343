// The screen thumbnail: the scene handed to the sprite engine, captured on
// the headless graphics engine, stretched to the width asked for with the
// picture's aspect and written as a QNT file that decodes back to the
// capture stretched the same way; and the ways it fails, each with its log
// line and no file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "cg/codecs/cg_decoder.h"
#include "cg/graph/graph.h"
#include "cg/sprites/sprite.h"
#include "foundation/usernotice.h"
#include "parts/core/draw_state.h"
#include "parts/core/parts_host.h"
#include "parts/sprites/screen_thumbnail.h"
#include "parts/sprites/sprite_surface.h"
#include "parts_frame_fixture.h"
#include "support/fake_main_system.h"

namespace spritestest {
namespace {

using partsengine::CSpriteSurface;

class ScreenThumbnail : public CPartsFrameTest {
protected:
    // A full-view picture of colour bands and a gradient, handed to the
    // sprite engine's list, and a small opaque square over it.
    void HandOverScene() {
        // Made now: a sprite surface takes the modules when it is made.
        backdropOwned = std::make_unique<CSpriteSurface>();
        squareOwned = std::make_unique<CSpriteSurface>();
        CSpriteSurface& backdrop = *backdropOwned;
        CSpriteSurface& square = *squareOwned;
        ASSERT_TRUE(backdrop.CreateSurface(kFrameWidth, kFrameHeight, 0, 0, 0, 255));
        const common::CInterfacePtr<ISurface> pixels = backdrop.GetWritableSurface();
        for (int32_t y = 0; y < kFrameHeight; ++y)
            for (int32_t x = 0; x < kFrameWidth; ++x) {
                uint8_t* p = pixels->GetPixelAddress(x, y);
                p[0] = uint8_t(x * 255 / kFrameWidth);
                p[1] = uint8_t((y / 90) % 2 ? 200 : 40);
                p[2] = uint8_t(y * 255 / kFrameHeight);
            }
        backdrop.Draw(partsengine::SDrawState{});
        backdrop.AddToDrawList();
        ASSERT_TRUE(square.CreateSurface(100, 100, 250, 250, 250, 255));
        partsengine::SDrawState at;
        partsengine::SComposeValues v;
        v.x = 600;
        v.y = 300;
        partsengine::ComposeDrawState(at, v);
        square.Draw(at);
        square.AddToDrawList();
    }

    std::string ReadQNT(const std::string& name) { return dir.ReadFile(name); }

    void TearDown() override {
        backdropOwned.reset();
        squareOwned.reset();
        CPartsFrameTest::TearDown();
    }

    std::unique_ptr<CSpriteSurface> backdropOwned;
    std::unique_ptr<CSpriteSurface> squareOwned;
};

TEST_F(ScreenThumbnail, TheCaptureStretchedKeepsThePicturesAspect) {
    HandOverScene();
    ASSERT_TRUE(partsengine::SaveScreenThumbnail("thumb.qnt", 320));
    // What it must hold: the same capture, stretched by the same operation.
    CSpriteSurface capture;
    ASSERT_TRUE(capture.CaptureScreen());
    CSpriteSurface expected;
    ASSERT_TRUE(expected.CreatePixelOnlySurface(320, 180));
    const common::CInterfacePtr<ISurface> source = capture.GetSurface();
    const common::CInterfacePtr<ISurface> target = expected.GetWritableSurface();
    graph::GetGraph()->BilinearStretchPixel(target.Get(), 0.0f, 0.0f, 320.0f, 180.0f, source.Get(), 0.0f, 0.0f,
                                            1280.0f, 720.0f);

    std::string bytes = ReadQNT("thumb.qnt");
    ASSERT_FALSE(bytes.empty());
    const common::CInterfacePtr<ICGSurface> decoded(
        decodecg::GetDecodeCG()->Decode(reinterpret_cast<uint8_t*>(bytes.data()), int32_t(bytes.size())));
    ASSERT_TRUE(decoded.IsValid());
    ASSERT_EQ(decoded->GetWidth(), 320);
    ASSERT_EQ(decoded->GetHeight(), 180);
    int32_t off = 0;
    for (int32_t y = 0; y < 180; ++y)
        for (int32_t x = 0; x < 320; ++x) {
            const auto got = PixelOf(decoded.Get(), x, y);
            const auto want = PixelOf(target.Get(), x, y);
            if (!ColourNear({got[0], got[1], got[2], 0}, {want[0], want[1], want[2], 0})) ++off;
        }
    EXPECT_EQ(off, 0);
    // The capture is the scene: the square's middle and the bands beside it.
    EXPECT_TRUE(ColourNear(PixelOf(source.Get(), 650, 350), {250, 250, 250, 0}));
    EXPECT_TRUE(ColourNear(PixelOf(source.Get(), 100, 100), {19, 200, 35, 0}, 3));
    const auto thumbSquare = PixelOf(decoded.Get(), 162, 87);
    EXPECT_TRUE(ColourNear({thumbSquare[0], thumbSquare[1], thumbSquare[2], 0}, {250, 250, 250, 0}));
    // The sprite surfaces' own sprites were shown again after the capture.
    EXPECT_EQ(capture.sprite->Shown(), 1);
}

TEST_F(ScreenThumbnail, AWidthBelowOneIsOnePixel) {
    HandOverScene();
    ASSERT_TRUE(partsengine::SaveScreenThumbnail("one.qnt", 0));
    std::string bytes = ReadQNT("one.qnt");
    const common::CInterfacePtr<ICGSurface> decoded(
        decodecg::GetDecodeCG()->Decode(reinterpret_cast<uint8_t*>(bytes.data()), int32_t(bytes.size())));
    ASSERT_TRUE(decoded.IsValid());
    EXPECT_EQ(decoded->GetWidth(), 1);
    EXPECT_EQ(decoded->GetHeight(), 1);
}

TEST_F(ScreenThumbnail, FailuresAnswerFalseWithTheirLogLineAndWriteNothing) {
    HandOverScene();
    TakeLog();
    for (const char* path : {"..\\up.qnt", "missing\\folder\\x.qnt"}) {
        EXPECT_FALSE(partsengine::SaveScreenThumbnail(path, 320)) << path;
        const std::string logged = TakeLog();
        const std::string line = "サムネイル【" + std::string(path) + "】の保存に失敗しました\n";
        EXPECT_EQ(logged.substr(logged.size() - std::min(logged.size(), line.size())), line) << logged;
    }
    for (const std::string& name : dir.Names()) EXPECT_EQ(name.find(".qnt"), std::string::npos) << name;

    // A picture without a size.
    partsengine::SPartsEngineHost flat;
    flat.viewSize = [] { return common::CSize(0, 720); };
    partsengine::SetPartsEngineHost(flat);
    EXPECT_FALSE(partsengine::SaveScreenThumbnail("flat.qnt", 320));
    EXPECT_EQ(TakeLog(), "サムネイル【flat.qnt】の保存に失敗しました\n");
    EXPECT_FALSE(dir.Exists("flat.qnt"));
    partsengine::ClearPartsEngineHost();
    partsengine::SPartsEngineHost view;
    view.viewSize = [] { return common::CSize(kFrameWidth, kFrameHeight); };
    partsengine::SetPartsEngineHost(view);

    // Without the pixel operations the user is told.
    testsupport::CFakeMainWindow mainWindow;
    system.Register(kIID_IMainWindow, &mainWindow);
    usernotice::SetInWindowMode(true);
    graph::DestroyGraph();
    EXPECT_FALSE(partsengine::SaveScreenThumbnail("nograph.qnt", 320));
    usernotice::SetInWindowMode(false);
    ASSERT_EQ(mainWindow.shownErrors.size(), 1u);
    EXPECT_NE(mainWindow.shownErrors[0].find(testsupport::Cp("グラフィックライブラリの初始化に失敗しました")),
              std::string::npos);
    EXPECT_FALSE(dir.Exists("nograph.qnt"));
    ASSERT_TRUE(graph::CreateGraph());

    // No sprite engine to capture with.
    dalvet::DestroySpriteEngine();
    EXPECT_FALSE(partsengine::SaveScreenThumbnail("none.qnt", 320));
    EXPECT_EQ(TakeLog(), "サムネイル【none.qnt】の保存に失敗しました\n");
    EXPECT_FALSE(dir.Exists("none.qnt"));
}

}  // namespace
}  // namespace spritestest
