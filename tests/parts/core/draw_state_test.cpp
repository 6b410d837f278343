// Draw states composed from parent to child.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "foundation/values.h"
#include "parts/core/draw_state.h"
#include "parts/core/projection.h"
#include "parts_test_host.h"

namespace partstest {
namespace {

using partsengine::ComposeDrawState;
using partsengine::SComposeValues;
using partsengine::SDrawState;

// Checks how a draw state takes in one component's values after another, from the outermost
// ancestor down. Most tests fill an SComposeValues, pass it with an SDrawState to ComposeDrawState
// once per level, and read the state's fields back; others intersect clips, swap the cached
// projection or merge two finished states. Order matters: the state holds what the ancestors left,
// and the values belong to the next level down. Each test keeps a CPartsTestHost alive for its
// whole body.
SComposeValues Plain() { return SComposeValues{}; }

TEST(PartsDrawState, Defaults) {
    const CPartsTestHost host(1280, 720);
    const SDrawState s;
    // Half of the 1280 the host was made with, so the host has to exist before the state.
    EXPECT_EQ(s.Transform.CenterX, 640.0f);
    EXPECT_EQ(s.OriginType, 1);
    EXPECT_EQ(s.MulColorR, 255);
    EXPECT_EQ(s.AddColorG, 0);
    EXPECT_TRUE(s.TextureFilter);
    EXPECT_EQ(s.Alpha, 255);
    EXPECT_TRUE(s.Visible);
    EXPECT_TRUE(s.MessageWindowShow);
    EXPECT_EQ(s.MessageWindowColorRate, 1.0f);
    EXPECT_FALSE(s.ClipValid);
    EXPECT_EQ(s.Projection, nullptr);
}

TEST(PartsDrawState, ProductsOf255) {
    const CPartsTestHost host;
    struct SCase {
        int32_t parent, child, result;
    };
    // The product is parent * child / 255 with the fraction dropped: 128 * 128 = 16384 gives 64.25
    // and so 64, 200 * 100 = 20000 gives 78.4 and so 78. The pair 1 and 254 gives 0.996 and must
    // end at 0, which rounding to nearest would turn into 1.
    for (const SCase c : {SCase{128, 128, 64}, SCase{255, 255, 255}, SCase{1, 254, 0}, SCase{255, 0, 0},
                          SCase{200, 100, 78}}) {
        // A new state for each case, since composing changes it in place and the next product
        // would start from the last result.
        SDrawState s;
        s.Alpha = c.parent;
        s.MulColorG = c.parent;
        SComposeValues v = Plain();
        v.alpha = c.child;
        v.mulColorG = c.child;
        ComposeDrawState(s, v);
        EXPECT_EQ(s.Alpha, c.result) << c.parent << " x " << c.child;
        EXPECT_EQ(s.MulColorG, c.result) << c.parent << " x " << c.child;
        EXPECT_EQ(partsengine::MultiplyOf255(c.parent, c.child), c.result);
    }
}

TEST(PartsDrawState, InheritedValues) {
    const CPartsTestHost host;
    SDrawState s;
    SComposeValues v = Plain();
    // A hidden ancestor hides everything below it.
    v.visible = false;
    // The hidden level comes first on purpose: if the second, visible level simply overwrote the
    // flag, the state would end up visible again.
    ComposeDrawState(s, v);
    v.visible = true;
    ComposeDrawState(s, v);
    EXPECT_FALSE(s.Visible);

    // Two left-right flips cancel.
    SDrawState flips;
    v.reverseLR = true;
    ComposeDrawState(flips, v);
    EXPECT_TRUE(flips.Transform.ReverseLR);
    ComposeDrawState(flips, v);
    EXPECT_FALSE(flips.Transform.ReverseLR);
    // The mirroring has to cancel in the matrix as well as in the flag, or the sprite would be
    // drawn flipped while the state says it is not.
    EXPECT_EQ(flips.Transform.Matrix.m[0][0], 1.0f);

    // A draw filter of 0 inherits; a non-zero one replaces.
    SDrawState filters;
    v = Plain();
    v.drawFilterType = 3;
    ComposeDrawState(filters, v);
    v.drawFilterType = 0;
    ComposeDrawState(filters, v);
    EXPECT_EQ(filters.DrawFilterType, 3);
    v.drawFilterType = 5;
    ComposeDrawState(filters, v);
    EXPECT_EQ(filters.DrawFilterType, 5);

    // Texture filtering goes off for good; address type 1 sticks.
    SDrawState textures;
    // Starting over from Plain() drops the flip and the draw filter that the earlier steps left in
    // v.
    v = Plain();
    v.textureFilterType = 0;
    v.textureAddressType = 1;
    ComposeDrawState(textures, v);
    v.textureFilterType = 1;
    // Both values now ask for a change, filtering back on and address type 2, and neither may win
    // over what the parent set.
    v.textureAddressType = 2;
    ComposeDrawState(textures, v);
    EXPECT_FALSE(textures.TextureFilter);
    EXPECT_EQ(textures.TextureAddressType, 1);

    // The area and origin are the component's own.
    v = Plain();
    v.areaX = 1;
    v.areaHeight = 9;
    v.originType = 5;
    // This is the third compose on the same state. Unlike the filter and address settings above,
    // these fields are replaced by the latest level's values.
    ComposeDrawState(textures, v);
    EXPECT_EQ(textures.AreaX, 1);
    EXPECT_EQ(textures.AreaHeight, 9);
    EXPECT_EQ(textures.OriginType, 5);
}

TEST(PartsDrawState, AddColoursAreSummedWithoutClamping) {
    const CPartsTestHost host;
    SDrawState s;
    SComposeValues v = Plain();
    v.addColorR = 200;
    ComposeDrawState(s, v);
    // Copying the parent lets both branches below start from the same red of 200.
    SDrawState child = s;
    v.addColorR = 100;
    ComposeDrawState(child, v);
    // 200 + 100 stays 300, above the 255 of a colour channel; the sum is not cut back here.
    EXPECT_EQ(child.AddColorR, 300);
    // In subtract mode the child's update hands the colour in negated.
    SDrawState subtracted = s;
    // 200 + (-100) = 100: subtraction needs no path of its own in the composing code.
    v.addColorR = -100;
    ComposeDrawState(subtracted, v);
    EXPECT_EQ(subtracted.AddColorR, 100);
}

TEST(PartsDrawState, ClipIntersection) {
    const CPartsTestHost host;
    SDrawState s;
    // The first rectangle is taken as it is. Intersecting it with the zero-sized default would
    // leave nothing of it.
    s.IntersectClip(common::CRect(10, 10, 100, 50));
    EXPECT_TRUE(s.ClipValid);
    EXPECT_EQ(s.ClipX, 10);
    EXPECT_EQ(s.ClipWidth, 100);
    // Left is max(10, 50) = 50 and right is min(110, 150) = 110, so the width is 60. Top is
    // max(10, 0) = 10 and bottom is min(60, 30) = 30, so the height is 20.
    s.IntersectClip(common::CRect(50, 0, 100, 30));
    EXPECT_EQ(s.ClipX, 50);
    EXPECT_EQ(s.ClipY, 10);
    EXPECT_EQ(s.ClipWidth, 60);
    EXPECT_EQ(s.ClipHeight, 20);
    // Disjoint rectangles leave a negative size.
    s.IntersectClip(common::CRect(200, 100, 10, 10));
    // The left edge moves to 200 while the right one stays at 110, hence 110 - 200 = -90; likewise
    // 30 - 100 = -70 for the height. The size is not raised to 0, so code reading the clip has to
    // expect negative values.
    EXPECT_EQ(s.ClipX, 200);
    EXPECT_EQ(s.ClipY, 100);
    EXPECT_EQ(s.ClipWidth, -90);
    EXPECT_EQ(s.ClipHeight, -70);
    // The reset clears the size along with the flag, so the -90 from above does not linger.
    s.ResetClip();
    EXPECT_FALSE(s.ClipValid);
    EXPECT_EQ(s.ClipWidth, 0);
}

TEST(PartsDrawState, ClipEdgesStayInTheIntRange) {
    // The sprite takes x + width as an int: each clip rectangle, first or
    // intersected, keeps its far edges inside the int range.
    const CPartsTestHost host;
    // The rows put positions and sizes at the limits of int, where plain sums leave the range:
    // INT32_MAX + INT32_MAX is 4294967294 and INT32_MIN + INT32_MIN is -4294967296.
    const struct {
        common::CRect first;
        common::CRect second;
    } rows[] = {
        {{INT32_MIN, 0, INT32_MIN, 100}, {0, 0, 10, 10}},
        {{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}, {0, 0, 10, 10}},
        {{0, 0, 10, 10}, {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN}},
        {{INT32_MAX, INT32_MAX, 1, 1}, {INT32_MIN, INT32_MIN, 1, 1}},
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {INT32_MAX - 5, INT32_MAX - 5, 100, 100}},
    };
    for (const auto& r : rows) {
        SDrawState s;
        // The edges are checked after each call, so a first rectangle taken whole has to be
        // brought into range just like an intersected one.
        for (const common::CRect& rect : {r.first, r.second}) {
            s.IntersectClip(rect);
            // The sum is made in 64 bits. In 32 bits the overflow under test would be undefined
            // behaviour and could not be seen in the result.
            const int64_t right = int64_t(s.ClipX) + s.ClipWidth;
            const int64_t bottom = int64_t(s.ClipY) + s.ClipHeight;
            EXPECT_TRUE(right >= INT32_MIN && right <= INT32_MAX) << rect.pos.x << " " << rect.size.width;
            EXPECT_TRUE(bottom >= INT32_MIN && bottom <= INT32_MAX) << rect.pos.y << " " << rect.size.height;
        }
    }
}

TEST(PartsDrawState, ProjectionCache) {
    const CPartsTestHost host;
    partsengine::CProjection layer;
    layer.Setup(1280, 720, 0, 30.0f);
    SDrawState s;
    s.UpdateProjectionCache(layer);
    // Holding the old projection also keeps its address in use, so a replacement cannot land on
    // the same address and pass for the old object.
    const std::shared_ptr<partsengine::CProjection> first = s.Projection;
    ASSERT_NE(first, nullptr);
    // The state keeps an object of its own, not a pointer to the layer's projection.
    EXPECT_NE(first.get(), &layer);
    s.UpdateProjectionCache(layer);
    // Equal settings keep the same object; the comparison is of addresses, so an equal copy would
    // fail.
    EXPECT_EQ(s.Projection, first);

    partsengine::CProjection wider;
    // One pixel of width is enough to replace the cached object.
    wider.Setup(1281, 720, 0, 30.0f);
    s.UpdateProjectionCache(wider);
    EXPECT_NE(s.Projection, first);
    EXPECT_EQ(s.Projection->Width, 1281);

    const std::shared_ptr<partsengine::CProjection> second = s.Projection;
    partsengine::CProjection turned;
    // The angle differs by a thousandth and still counts as another projection, so the comparison
    // must not use a tolerance that wide.
    turned.Setup(1281, 720, 0, 30.001f);
    s.UpdateProjectionCache(turned);
    EXPECT_NE(s.Projection, second);
    EXPECT_EQ(s.Projection->Angle, 30.001f);
}

TEST(PartsDrawState, WithoutALayerProjectionTheGlobalOneIsUsed) {
    const CPartsTestHost host(1280, 720);
    SComposeValues v = Plain();
    v.x = 100.0f;
    v.y = 40.0f;
    v.angleY = 30.0f;
    SDrawState global;
    ComposeDrawState(global, v);
    SDrawState cached;
    // Caching the global projection explicitly must give the same matrix as having no cache. The
    // entries are compared exactly, so both ways have to go through the same arithmetic.
    cached.UpdateProjectionCache(partsengine::GetGlobalProjection());
    ComposeDrawState(cached, v);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(global.Transform.Matrix.m[i][j], cached.Transform.Matrix.m[i][j]);
    // A different layer projection gives another placement.
    partsengine::CProjection small;
    small.Setup(640, 360, 0, 30.0f);
    SDrawState other;
    other.UpdateProjectionCache(small);
    ComposeDrawState(other, v);
    // m[3][0] is the x entry of the translation row, where the change of projection has to show.
    EXPECT_NE(other.Transform.Matrix.m[3][0], global.Transform.Matrix.m[3][0]);
}

TEST(PartsDrawState, ComposeIsTheSameFormulaAsTheTransform) {
    const CPartsTestHost host;
    SDrawState outer;
    SComposeValues v = Plain();
    v.x = 10.0f;
    v.scaleX = 2.0f;
    v.reverseTB = true;
    v.alpha = 128;
    v.addColorB = 7;
    ComposeDrawState(outer, v);
    SDrawState inner;
    v = Plain();
    v.y = 20.0f;
    v.angleZ = 45.0f;
    v.alpha = 128;
    v.addColorB = 3;
    v.drawFilterType = 2;
    v.originType = 9;
    ComposeDrawState(inner, v);

    // Outer and inner were each composed onto a default state. Merging them must give what a
    // parent followed by its child gives: 128 and 128 make an alpha of 64, and 7 + 3 make a blue
    // of 10.
    SDrawState composed = outer;
    composed.Compose(inner);
    EXPECT_EQ(composed.Alpha, 64);
    EXPECT_EQ(composed.AddColorB, 10);
    EXPECT_EQ(composed.DrawFilterType, 2);
    // The child's origin type replaces the parent's, while the flip and the scale of 2 come
    // through from the parent.
    EXPECT_EQ(composed.OriginType, 9);
    EXPECT_TRUE(composed.Transform.ReverseTB);
    EXPECT_TRUE(composed.Transform.HasRotation);
    EXPECT_EQ(composed.Transform.ScaleX, 2.0f);
    partsengine::SDrawTransform expected = outer.Transform;
    expected.Compose(inner.Transform);
    Matrix4 product;
    // The child's matrix stands on the left. With the translation in row 3, points are row
    // vectors, so they pass through the child's transform first and then the parent's.
    product.Multiply(inner.Transform.Matrix, outer.Transform.Matrix);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(composed.Transform.Matrix.m[i][j], expected.Matrix.m[i][j]);
            EXPECT_EQ(composed.Transform.Matrix.m[i][j], product.m[i][j]);
        }
}

TEST(PartsDrawState, ChildResetsAndTakes) {
    const CPartsTestHost host;
    SDrawState s;
    s.Alpha = 10;
    s.AddColorR = 5;
    s.MulColorB = 6;
    s.DrawFilterType = 4;
    partsengine::SDrawTransform moved;
    moved.Translate(3.0f, 4.0f, nullptr);
    SDrawState reset = s;
    // A true flag keeps the inherited value and a false one puts the neutral value back: alpha 10
    // and blue 6 stay, the add colour and the draw filter go to 0. The transform is replaced by
    // the one passed in.
    reset.ResetForChild(moved, true, false, true, false);
    EXPECT_EQ(reset.Alpha, 10);
    EXPECT_EQ(reset.AddColorR, 0);
    EXPECT_EQ(reset.MulColorB, 6);
    EXPECT_EQ(reset.DrawFilterType, 0);
    EXPECT_EQ(reset.Transform.Matrix.m[3][0], moved.Matrix.m[3][0]);
    SDrawState taken;
    // The opposite pattern on a fresh state: a true flag copies the value from s, a false one
    // leaves the default, so alpha and blue stay at 255.
    taken.TakeFrom(s, moved, false, true, false, true);
    EXPECT_EQ(taken.Alpha, 255);
    EXPECT_EQ(taken.AddColorR, 5);
    EXPECT_EQ(taken.MulColorB, 255);
    EXPECT_EQ(taken.DrawFilterType, 4);
}

}  // namespace
}  // namespace partstest
