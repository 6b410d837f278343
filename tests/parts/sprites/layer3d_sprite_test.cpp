// The 3D layer sprite (kind 29) with a fake 3D engine whose draw plug-ins
// are graphics plug-ins that count their calls: binding creates and binds a
// plug-in, whose handle the fake hands to the part through the parts view's
// registered hand-off, and the sprite engine then calls it while drawing the
// frame; unbinding releases it; indexes are reused; every failure leaves its
// log line and keeps the index; the save record with and without a plug-in;
// 3D layers of other states bind without showing anything.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "first_picture_scene.h"
#include "foundation/draw_plugins.h"
#include "foundation/fileimage.h"
#include "graphics/graph_interfaces.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/noting_observer.h"
#include "parts/core/parts_list.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/layer3d_sprite.h"
#include "parts/sprites/parts_view.h"
#include "parts_frame_fixture.h"

namespace spritestest {
namespace {

using partsengine::C3DLayerSprite;

class CCountingPlugin final : public common::SuicideRefCounter<IGraphPlugin> {
public:
    bool Prepare() override {
        ++prepared;
        return true;
    }
    bool Draw() override {
        ++drawn;
        return true;
    }
    bool Detach() override { return true; }
    bool RequiresDrawing() override { return true; }
    int prepared = 0;
    int drawn = 0;
};

// Numbered plug-ins in slots reused from the first free one; binding hands
// the plug-in to the component's state-1 3D layer part, as the 3D engine
// does through the parts engine's manager.
class CFake3DEngine final : public I3DPluginHost {
public:
    explicit CFake3DEngine(partsengine::CPartsListMap& map) : m_map(map) {}

    int32_t CreatePlugin() override {
        if (failCreate) return -1;
        for (size_t i = 0; i < plugins.size(); ++i)
            if (!plugins[i].IsValid()) {
                plugins[i] = common::CInterfacePtr<CCountingPlugin>(new CCountingPlugin);
                return int32_t(i);
            }
        plugins.emplace_back(new CCountingPlugin);
        return int32_t(plugins.size() - 1);
    }
    bool ReleasePlugin(int32_t plugin) override {
        if (failRelease || !Valid(plugin)) return false;
        plugins[size_t(plugin)].Reset();
        return true;
    }
    bool BindPlugin(int32_t plugin, int32_t number) override {
        if (failBind || !Valid(plugin)) return false;
        bound[plugin] = number;
        const auto component = m_map.GetOrCreateComponent(number);
        return component->GetViewType(1) != partsengine::k3DLayerSpriteKind ||
               component->SetDrawPlugin(plugins[size_t(plugin)].Get());
    }
    bool UnbindPlugin(int32_t plugin) override {
        if (failUnbind || !Valid(plugin)) return false;
        const auto component = m_map.GetOrCreateComponent(bound[plugin]);
        return component->GetViewType(1) != partsengine::k3DLayerSpriteKind || component->ClearDrawPlugin();
    }
    bool SavePluginState(int32_t plugin, fileimage::CFileImageMaker& image) override {
        if (!Valid(plugin)) return false;
        image.WriteInt32(1000 + plugin);
        return true;
    }
    // A state makes stateBytes, and is refused past what the load gives.
    bool LoadPluginState(int32_t plugin, fileimage::CFileImageAnalyser& image, int64_t mostBytes) override {
        int32_t value = 0;
        if (!Valid(plugin) || !image.ReadInt32(value)) return false;
        given.push_back(mostBytes);
        if (stateBytes > mostBytes) return false;
        loaded.push_back(value);
        return true;
    }
    int64_t PluginStateBytes(int32_t plugin) override { return Valid(plugin) ? stateBytes : 0; }

    bool Valid(int32_t plugin) const {
        return plugin >= 0 && size_t(plugin) < plugins.size() && plugins[size_t(plugin)].IsValid();
    }
    size_t Live() const {
        size_t n = 0;
        for (const auto& p : plugins) n += p.IsValid() ? 1 : 0;
        return n;
    }

    std::vector<common::CInterfacePtr<CCountingPlugin>> plugins;
    std::map<int32_t, int32_t> bound;
    std::vector<int32_t> loaded;
    std::vector<int64_t> given;
    int64_t stateBytes = 0;
    bool failCreate = false, failBind = false, failUnbind = false, failRelease = false;

private:
    partsengine::CPartsListMap& m_map;
};

class Layer3DTest : public CPartsFrameTest {
protected:
    void SetUp() override {
        CPartsFrameTest::SetUp();
        if (HasFatalFailure()) return;
        partsengine::RegisterPartsView();
        drawplugins::Set3DPluginHost(&fake);
    }
    void TearDown() override {
        map.reset();
        drawplugins::Set3DPluginHost(nullptr);
        partsengine::ResetViewTypes();
        CPartsFrameTest::TearDown();
    }
    std::shared_ptr<partsengine::CGUIComponent> Part(int32_t number) {
        auto c = map->GetOrCreateComponent(number);
        c->GetModel().PosX = 10;
        c->GetModel().PosY = 10;
        return c;
    }
    static partsengine::CGUIPartsView& View(const std::shared_ptr<partsengine::CGUIComponent>& c) {
        return CFirstPictureScene::View(c);
    }
    C3DLayerSprite& Layer(const std::shared_ptr<partsengine::CGUIComponent>& c, int32_t state) {
        return *static_cast<C3DLayerSprite*>(View(c).GetParts().GetSprite(state));
    }
    void DrawOnce(const std::shared_ptr<partsengine::CGUIComponent>& c) {
        CFirstPictureScene::Compose(*c);
        c->GetView()->Update(16, c->GetDrawState(), 0, 0);
        std::vector<partsengine::CLLParts*> none;
        c->GetView()->CollectParts(none, false);
        (void)DrawFrame();
    }

    partstest::CNotingObserver messages;
    std::unique_ptr<partsengine::CPartsListMap> map = std::make_unique<partsengine::CPartsListMap>(&messages, nullptr);
    CFake3DEngine fake{*map};
};

TEST_F(Layer3DTest, ABoundPluginIsDrawnWithTheFrameAndUnbindingReleasesIt) {
    const auto c = Part(1);
    partsengine::CGUIPartsView& v = View(c);
    EXPECT_EQ(v.Get3DLayerPluginNumber(1), -1);
    EXPECT_EQ(v.GetType(1), 29);
    EXPECT_EQ(v.GetWidth(1), 0);
    ASSERT_TRUE(v.Bind3DLayer(1));
    EXPECT_EQ(v.Get3DLayerPluginNumber(1), 0);
    ASSERT_EQ(fake.Live(), 1u);
    CCountingPlugin* plugin = fake.plugins[0].Get();
    ASSERT_TRUE(Layer(c, 1).HasSprite());
    EXPECT_EQ(Layer(c, 1).Surface().sprite->Plugin().Get(), plugin);
    EXPECT_FALSE(v.HitTestState(10, 10, 1, false));
    DrawOnce(c);
    EXPECT_GE(plugin->prepared, 1);
    EXPECT_EQ(plugin->drawn, 1);
    DrawOnce(c);
    EXPECT_EQ(plugin->drawn, 2);

    // Binding again releases the first plug-in and reuses its index.
    ASSERT_TRUE(v.Bind3DLayer(1));
    EXPECT_EQ(v.Get3DLayerPluginNumber(1), 0);
    EXPECT_EQ(fake.Live(), 1u);
    EXPECT_NE(fake.plugins[0].Get(), plugin);

    // The hand-off answers only for the plug-in shown.
    CCountingPlugin* second = fake.plugins[0].Get();
    EXPECT_FALSE(v.DetachSpritePlugin(plugin));
    EXPECT_TRUE(v.DetachSpritePlugin(second));
    EXPECT_EQ(Layer(c, 1).Surface().sprite->Plugin().Get(), nullptr);
    EXPECT_TRUE(v.SetSpritePlugin(second));

    ASSERT_TRUE(v.Unbind3DLayer(1));
    EXPECT_EQ(v.Get3DLayerPluginNumber(1), -1);
    EXPECT_EQ(fake.Live(), 0u);
    EXPECT_FALSE(Layer(c, 1).HasSprite());
    EXPECT_TRUE(v.Unbind3DLayer(1));
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(Layer3DTest, FailuresLeaveTheirLinesAndKeepTheIndex) {
    const auto c = Part(1);
    partsengine::CGUIPartsView& v = View(c);
    fake.failCreate = true;
    EXPECT_FALSE(v.Bind3DLayer(1));
    EXPECT_EQ(TakeLog(), "【３Ｄレイヤ组件】プラグインの作成に失敗しました。");
    fake.failCreate = false;
    fake.failBind = true;
    EXPECT_FALSE(v.Bind3DLayer(1));
    EXPECT_EQ(TakeLog(), "【３Ｄレイヤ组件】プラグインのバインドに失敗しました。");
    EXPECT_EQ(v.Get3DLayerPluginNumber(1), -1);
    // The plug-in that could not be bound went back to the engine.
    EXPECT_EQ(fake.Live(), 0u);
    fake.failBind = false;
    ASSERT_TRUE(v.Bind3DLayer(1));
    const int32_t index = v.Get3DLayerPluginNumber(1);

    fake.failUnbind = true;
    EXPECT_FALSE(v.Unbind3DLayer(1));
    EXPECT_EQ(TakeLog(), "【３Ｄレイヤ组件】プラグインのアンバインドに失敗しました\n");
    EXPECT_EQ(v.Get3DLayerPluginNumber(1), index);
    fake.failUnbind = false;
    fake.failRelease = true;
    EXPECT_FALSE(v.Unbind3DLayer(1));
    EXPECT_EQ(TakeLog(), "【３Ｄレイヤ组件】プラグインの解放に失敗しました\n");
    EXPECT_EQ(v.Get3DLayerPluginNumber(1), index);
    fake.failRelease = false;
    // The later call tries again.
    EXPECT_TRUE(v.Unbind3DLayer(1));
    EXPECT_EQ(v.Get3DLayerPluginNumber(1), -1);

    // Without a 3D engine nothing can be made.
    drawplugins::Set3DPluginHost(nullptr);
    EXPECT_FALSE(v.Bind3DLayer(1));
    EXPECT_EQ(TakeLog(), "【３Ｄレイヤ组件】プラグインの作成に失敗しました。");
}

TEST_F(Layer3DTest, RecordsCarryThePluginStateAndOtherStatesShowNothing) {
    const auto c = Part(1);
    partsengine::CGUIPartsView& v = View(c);
    v.PrepareSprite(29, 1);
    fileimage::CFileImageMaker unbound;
    ASSERT_TRUE(Layer(c, 1).Save(unbound));
    EXPECT_EQ(unbound.GetVector(), std::vector<uint8_t>{0});

    ASSERT_TRUE(v.Bind3DLayer(1));
    fileimage::CFileImageMaker bound;
    ASSERT_TRUE(Layer(c, 1).Save(bound));
    EXPECT_EQ(bound.GetVector(), (std::vector<uint8_t>{1, 0xE8, 0x03, 0, 0}));

    // Loading a bound record binds a plug-in of its own and gives it the
    // state; a record of 0 lets a bound plug-in go.
    const auto d = Part(2);
    View(d).PrepareSprite(29, 1);
    const std::vector<uint8_t> bytes = bound.GetVector();
    fileimage::CFileImageAnalyser reader(bytes.data(), bytes.size());
    ASSERT_TRUE(Layer(d, 1).Load(48, reader, false));
    EXPECT_EQ(View(d).Get3DLayerPluginNumber(1), 1);
    EXPECT_EQ(fake.loaded, std::vector<int32_t>{1000});
    EXPECT_TRUE(Layer(d, 1).IsDirty());
    const std::vector<uint8_t> zero{0};
    fileimage::CFileImageAnalyser zeroReader(zero.data(), zero.size());
    ASSERT_TRUE(Layer(d, 1).Load(48, zeroReader, false));
    EXPECT_EQ(View(d).Get3DLayerPluginNumber(1), -1);
    EXPECT_EQ(fake.Live(), 1u);
    // A bound record cut before the plug-in's state fails.
    const std::vector<uint8_t> cut{1, 0xE8};
    fileimage::CFileImageAnalyser cutReader(cut.data(), cut.size());
    EXPECT_FALSE(Layer(d, 1).Load(48, cutReader, false));
    const std::vector<uint8_t> empty;
    fileimage::CFileImageAnalyser emptyReader(empty.data(), empty.size());
    EXPECT_FALSE(Layer(d, 1).Load(48, emptyReader, false));

    // A state-2 3D layer binds, but no handle reaches a sprite while state 1
    // is of another kind.
    const auto e = Part(3);
    View(e).PrepareSprite(19, 1);
    ASSERT_TRUE(View(e).Bind3DLayer(2));
    EXPECT_NE(View(e).Get3DLayerPluginNumber(2), -1);
    EXPECT_EQ(Layer(e, 2).Surface().sprite->Plugin().Get(), nullptr);
    EXPECT_FALSE(View(e).SetSpritePlugin(fake.plugins[0].Get()));
    std::string dump;
    EXPECT_TRUE(Layer(e, 2).DumpText("", dump));
    EXPECT_EQ(dump, "");
    TakeLog();
}

// Each layer loads a scene of its own, whose state alone stays within the
// scene's bound: a saved state of many layers gives each scene what its load
// has left, is charged what the scene made, and the writer counts the same.
TEST_F(Layer3DTest, EachScenesStateIsMadeWithinWhatTheLoadHasLeftAndCharged) {
    constexpr int64_t kScene = int64_t{40} << 20;
    fake.stateBytes = kScene;
    const auto c = Part(1);
    View(c).PrepareSprite(29, 1);
    ASSERT_TRUE(View(c).Bind3DLayer(1));
    fileimage::CFileImageMaker record;
    {
        partsengine::CStateChargeScope counting;
        ASSERT_TRUE(Layer(c, 1).Save(record));
        EXPECT_EQ(counting.Total(), kScene);
    }
    const std::vector<uint8_t> bytes = record.GetVector();
    {
        partsengine::CStateChargeScope scope(3 * kScene + kScene / 2);
        for (int32_t n = 2; n <= 5; ++n) {
            const auto part = Part(n);
            View(part).PrepareSprite(29, 1);
            fileimage::CFileImageAnalyser reader(bytes.data(), bytes.size());
            EXPECT_EQ(Layer(part, 1).Load(48, reader, false), n <= 4) << n;
        }
        EXPECT_EQ(scope.Total(), 3 * kScene);
    }
    EXPECT_EQ(fake.given, (std::vector<int64_t>{3 * kScene + kScene / 2, 2 * kScene + kScene / 2,
                                                 kScene + kScene / 2, kScene / 2}));
    EXPECT_EQ(fake.loaded.size(), 3u);
    // Outside a load nothing bounds the scene but its own bound.
    const auto d = Part(6);
    View(d).PrepareSprite(29, 1);
    fileimage::CFileImageAnalyser reader(bytes.data(), bytes.size());
    EXPECT_TRUE(Layer(d, 1).Load(48, reader, false));
    EXPECT_EQ(fake.given.back(), INT64_MAX);
    TakeLog();
}

}  // namespace
}  // namespace spritestest
