// The flat's own camera: a part whose camera equals the flat's keeps its
// transform, another camera rebuilds it from the part's chain; and the
// transform chain a particle keeps of its emitter, captured and refreshed
// by the inherit flags.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "flat_playback_fixture.h"
#include "parts/core/gui_component.h"
#include "parts/core/noting_observer.h"
#include "parts/core/parts_list.h"
#include "parts/core/projection.h"
#include "parts/flat/flat_player.h"
#include "parts/flat/flat_transform_chain.h"

namespace flattest {
namespace {

using partsengine::CFlatPlayer;
using partsengine::CFlatTransformChain;
using partsengine::STransformEntry;

// Stands in for the part that owns the flat and hands the player whichever component the test has
// set, or null before that. The pointer is not owned, so the component must outlive its use by the
// player.
class CComponentHost final : public CQuietFlatHost {
public:
    const partsengine::CGUIComponent* GetPartComponent() const override { return component; }
    const partsengine::CGUIComponent* component = nullptr;
};

// Compares exactly, without a tolerance. Expected matrices therefore have to be built by the same
// calculations as the tested ones, hence MakeWorldMatrix and Multiply in the tests.
bool SameMatrix(const Matrix4& a, const Matrix4& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (a.m[r][c] != b.m[r][c]) return false;
    return true;
}

// Fixture that pairs a flat of a chosen view size with a parts map, so that a player's camera can
// be set against a real chain of components.
class FlatDrawing : public FlatPlayback {
protected:
    // The view size is the caller's; the distance of 10 and the width of 4 metres are fixed, and
    // the camera angle expected below is worked out from them.
    std::shared_ptr<partsengine::CFlatData> FlatOfView(int32_t width, int32_t height) {
        flattools::CFlatWriter w(15, true);
        w.Header().viewWidth = width;
        w.Header().viewHeight = height;
        w.Header().cameraDistance = 10.0f;
        w.Header().viewWidthMetres = 4.0f;
        w.AddHeader();
        w.AddTimeLine({{PictureLayer("pic", "hero", 0, 3)}});
        w.AddLibrary({CGEntry("hero")});
        return ReadNew(w.Build());
    }

    // Declared before the map, which is built with its address. Members are destroyed in reverse
    // order, so the observer outlives the map.
    partstest::CNotingObserver messages;
    std::unique_ptr<partsengine::CPartsListMap> map =
        std::make_unique<partsengine::CPartsListMap>(&messages, nullptr);
    CComponentHost componentHost;
};

TEST_F(FlatDrawing, TheFlatsCameraIsBuiltFromItsViewAndKeepsAnEqualPartCamera) {
    const auto component = map->GetOrCreateComponent(1);
    component->SetPos(40.0f, 30.0f);
    component->GetModel().ScaleX = 2.0f;
    component->GetModel().ScaleY = 2.0f;
    componentHost.component = component.get();
    CFlatPlayer player(&componentHost, nullptr, &pairs);
    ASSERT_TRUE(player.SetData(FlatOfView(800, 600)));
    const partsengine::CProjection& camera = player.GetProjection();
    EXPECT_EQ(camera.Width, 800);
    EXPECT_EQ(camera.Height, 600);
    // Half the view is 2 metres wide at a distance of 10, which is about 11.31 degrees; the
    // camera's angle is twice that, about 22.62.
    const float half = std::atan2(2.0f, 10.0f);
    EXPECT_EQ(camera.Angle, half * 57.295776f + half * 57.295776f);

    // The part's camera is the flat's: its transform is used as it is, and
    // the record's area becomes the surface area.
    partsengine::SDrawState record;
    // A copy of the camera, not the same object, so the match has to be made by value.
    record.Projection = std::make_shared<partsengine::CProjection>(camera);
    // The component stands at (40, 30) with scale 2, so a transform moved by (7, 9) can only
    // survive if the chain is not applied again.
    record.Transform.Translate(7.0f, 9.0f, record.Projection.get());
    const Matrix4 kept = record.Transform.Matrix;
    player.PrepareDrawState(record, 1, 2, 3, 4);
    EXPECT_EQ(record.AreaX, 1);
    EXPECT_EQ(record.AreaHeight, 4);
    EXPECT_TRUE(SameMatrix(player.GetDrawState().Transform.Matrix, kept));
    EXPECT_EQ(player.GetDrawState().AreaWidth, 3);

    // The global camera (the host's 1280 x 720) differs: the part's chain is
    // applied again under the flat's camera.
    partsengine::SDrawState global;
    // This record carries no projection of its own. Its (7, 9) has to vanish from the result,
    // since the rebuilt transform comes from the component's position and scale alone.
    global.Transform.Translate(7.0f, 9.0f, nullptr);
    player.PrepareDrawState(global, 0, 0, 0, 0);
    const Matrix4 byHand = partsengine::MakeWorldMatrix(camera, 40.0f, 30.0f, 2.0f, 2.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(SameMatrix(player.GetDrawState().Transform.Matrix, byHand));
    ASSERT_NE(player.GetDrawState().Projection, nullptr);
    EXPECT_EQ(player.GetDrawState().Projection->Width, 800);

    // A parent's entry applies outside the child's.
    const auto parent = map->GetOrCreateComponent(2);
    parent->SetPos(10.0f, 5.0f);
    component->GetModel().ParentNumber = 2;
    // The same record is prepared a second time. The result holds just the child and its parent,
    // so each call starts afresh and does not build on the last one.
    player.PrepareDrawState(global, 0, 0, 0, 0);
    Matrix4 chained;
    // The child's matrix goes first and the parent's second. The child scales by 2, so the two
    // orders would not give the same matrix.
    chained.Multiply(byHand, partsengine::MakeWorldMatrix(camera, 10.0f, 5.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(SameMatrix(player.GetDrawState().Transform.Matrix, chained));
}

// Sets every flag one way. Modes 0 and 1 are the two ends for position and origin; the default
// mode 2 is covered separately, with an untouched CFlatEmitterData.
partsengine::CFlatEmitterData Inherit(bool all) {
    partsengine::CFlatEmitterData e;
    e.PositionMode = all ? 1 : 0;
    e.InheritOrigin = all ? 1 : 0;
    e.InheritAlpha = e.InheritRotation = e.InheritScale = e.InheritAddColor = e.InheritMulColor = all;
    e.InheritFilter = e.InheritFlipHorizontal = e.InheritFlipVertical = all;
    return e;
}

TEST_F(FlatDrawing, ATransformChainCapturesAndRefreshesOnlyWhatItInherits) {
    flattools::SLayerSpec layer = PictureLayer("pic", "hero", 0, 1);
    layer.frames[0][0] = SampleKey(0);
    const auto flat = MakeFlat({layer}, {CGEntry("hero")});
    partsengine::CFlatTimeLineInstance root(nullptr, nullptr, nullptr, &pairs);
    ASSERT_TRUE(root.SetData(flat, flat->TimeLine));
    // One step puts frame 0's key on the layer. Capture reads the layer's current values, so it
    // has to come after this.
    root.Advance(true, state, true);
    const partsengine::CFlatLayerInstance& emitterLayer = *root.GetLayers()[0];

    // These values differ from what an uninherited draw state holds (255, 255, 0 and 0 below), so
    // each one shows whether it was taken over.
    partsengine::SDrawState parent;
    parent.Alpha = 100;
    parent.MulColorR = 50;
    parent.AddColorG = 7;
    parent.DrawFilterType = 2;

    CFlatTransformChain none;
    // Even with nothing to inherit, the layer gets its entry, holding identity values. The number
    // of entries thus follows the depth of the chain and not the flags.
    none.Capture(emitterLayer, parent, Inherit(false));
    ASSERT_EQ(none.entries.size(), 1u);
    const STransformEntry& e = none.entries[0];
    EXPECT_EQ(e.x, 0.0f);
    EXPECT_EQ(e.scaleX, 1.0f);
    EXPECT_EQ(e.rotateY, 0.0f);
    EXPECT_EQ(e.originX, 0);
    EXPECT_FALSE(e.flipVertical);
    EXPECT_EQ(none.drawState.Alpha, 255);
    EXPECT_EQ(none.drawState.MulColorR, 255);
    EXPECT_EQ(none.drawState.AddColorG, 0);
    EXPECT_EQ(none.drawState.DrawFilterType, 0);

    CFlatTransformChain all;
    all.Capture(emitterLayer, parent, Inherit(true));
    ASSERT_EQ(all.entries.size(), 1u);
    EXPECT_EQ(all.entries[0].x, 10.0f);
    EXPECT_EQ(all.entries[0].scaleX, 1.5f);
    EXPECT_EQ(all.entries[0].rotateY, 45.0f);
    EXPECT_EQ(all.entries[0].originX, 11);
    EXPECT_TRUE(all.entries[0].flipVertical);
    EXPECT_EQ(all.drawState.Alpha, 100);
    EXPECT_EQ(all.drawState.MulColorR, 50);
    // The captured draw state already holds the transform worked out from the entries, so the two
    // must agree after Capture.
    EXPECT_TRUE(SameMatrix(all.drawState.Transform.Matrix, all.ComputeTransform().Matrix));

    // The emitter's chain two entries longer, moved: the particle gets two
    // identity entries in front and follows only inherited properties.
    CFlatTransformChain emitter;
    // Entries are matched from the end. The particle's single entry moves to index 2 and is
    // refreshed from the emitter's index 2, while the 5 placed in entry 0 must not reach the
    // inserted entry.
    emitter.entries.resize(3);
    emitter.entries[2].x = 99.0f;
    emitter.entries[2].scaleX = 3.0f;
    emitter.entries[0].x = 5.0f;
    emitter.drawState.Alpha = 33;
    CFlatTransformChain follows = all;
    follows.Refresh(emitter, Inherit(true));
    ASSERT_EQ(follows.entries.size(), 3u);
    EXPECT_EQ(follows.entries[0].x, 0.0f) << "an inserted entry stays the identity";
    EXPECT_EQ(follows.entries[2].x, 99.0f);
    EXPECT_EQ(follows.entries[2].scaleX, 3.0f);
    EXPECT_EQ(follows.drawState.Alpha, 33);
    // Starts from the chain that inherited nothing. It still grows to three entries, but the
    // emitter's 99, its scale of 3 and its alpha of 33 are not taken over.
    CFlatTransformChain stays = none;
    partsengine::CFlatEmitterData defaults;  // position and origin mode 2: kept, not refreshed
    stays.Refresh(emitter, defaults);
    ASSERT_EQ(stays.entries.size(), 3u);
    EXPECT_EQ(stays.entries[2].x, 0.0f);
    EXPECT_EQ(stays.entries[2].scaleX, 1.0f);
    EXPECT_EQ(stays.drawState.Alpha, 255);

    // Two empty chains: nothing at all.
    CFlatTransformChain empty;
    // Every flag is set, yet the 9 stays: with no entries on either side, Refresh leaves the draw
    // state alone too.
    empty.drawState.Alpha = 9;
    empty.Refresh(CFlatTransformChain(), Inherit(true));
    EXPECT_TRUE(empty.entries.empty());
    EXPECT_EQ(empty.drawState.Alpha, 9);
}

}  // namespace
}  // namespace flattest
