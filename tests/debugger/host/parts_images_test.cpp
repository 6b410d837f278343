// The parts viewer's image requests answered by the running parts engine:
// the tool asks, the plug-in has the engine write the GUI state's image or
// a part's pictures, and what reaches the tool reads back as the engine's
// scene and the part's surfaces. Nothing is sent for a part that does not
// exist or when no engine runs.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "cg/sprites/sprite.h"
#include "debugger/host/plugin_fixture.h"
#include "debugger/host/zelk_parts.h"
#include "exdata/main_ex_file.h"
#include "foundation/fileimage.h"
#include "graphics/surface_factory.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_engine.h"
#include "parts/core/gui_scene.h"
#include "parts/core/parts_test_host.h"
#include "parts/core/view_factory.h"
#include "tools/parts/test_views.h"

namespace {

using partstools::CTestView;
using platform::ipc::SToolFrame;

class PartsViewerImages : public debuggertest::CPluginFixture {
protected:
    void SetUp() override {
        CPluginFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(surfacefactory::CreateSurfaceFactory());
        ASSERT_TRUE(mainexfile::CreateMainEXFile());
        partstools::RegisterTestViewsForAllTypes();
        ASSERT_TRUE(partsengine::CreatePartsEngine());
        ASSERT_TRUE(partsengine::InitPartsEngine());
        zelkparts::SetPartsDebugHooks(zelkparts::EngineHooks());
        ASSERT_TRUE(LoadHost());
    }
    void TearDown() override {
        host.UnloadAll();
        if (partsengine::CGUIEngine* engine = partsengine::GetPartsEngine()) {
            engine->GetMainScene().ForEachComponent([](const std::shared_ptr<partsengine::CGUIComponent>& c) {
                if (CTestView* view = c->ViewAs<CTestView>())
                    for (auto& sprites : view->sprites) sprites.clear();
            });
        }
        partsengine::DestroyPartsEngine();
        partsengine::ResetViewTypes();
        mainexfile::DestroyMainEXFile();
        surfacefactory::DestroySurfaceFactory();
        CPluginFixture::TearDown();
    }
    static partsengine::CGUIEngine& Engine() { return *partsengine::GetPartsEngine(); }

    // The engine's host record: view size and the callback set its start needs.
    partstest::CPartsTestHost partsHost;

    // Part 10 under a layer with the value 42 and user values (3, 4); part 20
    // shows one 3 x 2 surface twice in state 1.
    void Populate() {
        partsengine::CGUIScene& scene = Engine().GetMainScene();
        scene.GetStack().GetTopController();
        const auto part = scene.GetComponent(10);
        part->ViewAs<CTestView>()->value = 42;
        part->ViewAs<CTestView>()->label = "menu";
        scene.SetUserValues(10, 3, 4);
        Engine().GetScriptIds().ReserveID(6);
        common::CInterfacePtr<ISurface> surface(surfacefactory::GetSurfaceFactory()->CreateSurface(3, 2, 32));
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x) std::memset(surface->GetPixelAddress(x, y), 10 * y + x + 1, 4);
        CTestView& pictured = *scene.GetComponent(20)->ViewAs<CTestView>();
        for (int i = 0; i < 2; ++i) {
            pictured.sprites[1].push_back(std::make_shared<dalvet::CSprite>());
            pictured.sprites[1].back()->SetSurface(surface.Get());
        }
    }
};

TEST_F(PartsViewerImages, TheToolReadsBackTheSceneAndAPartsPictures) {
    Populate();
    ASSERT_TRUE(Attach(0x500));
    ASSERT_TRUE(client.Send(0x501));
    ASSERT_TRUE(client.Send(0x502, 0, 20));
    ASSERT_TRUE(client.Send(0x502, 0, 999));
    const std::vector<SToolFrame> frames = client.Drain();
    ASSERT_EQ(frames.size(), 2u) << "nothing for a part that does not exist";
    EXPECT_FALSE(Engine().GetMainScene().IsNumberInUse(999));

    // The scene image: version, view size, then the scene and the script
    // numbers as a fresh engine reads them.
    ASSERT_EQ(frames[0].message, 0x501u);
    fileimage::CFileImageAnalyser scene(frames[0].image.data(), frames[0].image.size());
    int32_t version = 0, width = 0, height = 0;
    ASSERT_TRUE(scene.ReadInt32(version) && scene.ReadInt32(width) && scene.ReadInt32(height));
    EXPECT_EQ(version, partsengine::kGUIDataVersion);
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    partsengine::CGUIEngine reader;
    ASSERT_TRUE(reader.GetMainScene().Load(version, scene));
    ASSERT_TRUE(reader.GetScriptIds().Load(version, scene));
    EXPECT_EQ(scene.GetRemaining(), 0u);
    const auto part = reader.GetMainScene().FindComponent(10);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->ViewAs<CTestView>()->value, 42);
    EXPECT_EQ(part->ViewAs<CTestView>()->label, "menu");
    EXPECT_EQ(part->GetModel().ReservedA, 3);
    EXPECT_EQ(part->GetModel().ReservedB, 4);
    EXPECT_NE(part->GetLayerRoot(), nullptr);
    EXPECT_TRUE(reader.GetMainScene().IsNumberInUse(20));
    std::vector<int32_t> created;
    for (int i = 0; i < 3; ++i) created.push_back(reader.CreateScriptId());
    EXPECT_EQ(created, (std::vector<int32_t>{1, 2, 3})) << "the reader's own numbers";
    std::vector<int32_t> loaded;
    for (int i = 0; i < 6; ++i) loaded.push_back(Engine().CreateScriptId());
    EXPECT_EQ(loaded, (std::vector<int32_t>{1, 2, 3, 4, 5, 7})) << "6 was reserved";

    // The part's pictures: state 1 holds the surface once, with its pixels;
    // states 2 and 3 hold none.
    ASSERT_EQ(frames[1].message, 0x502u);
    fileimage::CFileImageAnalyser picture(frames[1].image.data(), frames[1].image.size());
    int32_t count = 0;
    uint8_t present = 0;
    ASSERT_TRUE(picture.ReadInt32(version) && picture.ReadInt32(count) && picture.ReadUInt8(present) &&
                picture.ReadInt32(width) && picture.ReadInt32(height));
    EXPECT_EQ(version, partsengine::kGUIDataVersion);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(present, 1);
    ASSERT_EQ(width, 3);
    ASSERT_EQ(height, 2);
    std::vector<uint8_t> pixels(3 * 2 * 4);
    ASSERT_TRUE(picture.ReadBytes(pixels.data(), pixels.size()));
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(pixels[size_t((y * 3 + x) * 4)], 10 * y + x + 1) << x << "," << y;
    for (int state = 2; state <= 3; ++state) {
        ASSERT_TRUE(picture.ReadInt32(count));
        EXPECT_EQ(count, 0) << state;
    }
    EXPECT_EQ(picture.GetRemaining(), 0u);
}

TEST_F(PartsViewerImages, WithoutAnEngineNothingIsSent) {
    ASSERT_TRUE(Attach(0x500));
    partsengine::DestroyPartsEngine();
    ASSERT_TRUE(client.Send(0x501));
    ASSERT_TRUE(client.Send(0x502, 0, 10));
    EXPECT_TRUE(client.Drain().empty());
}

}  // namespace
