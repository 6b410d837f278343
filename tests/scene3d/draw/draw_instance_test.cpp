// The draw order of drawables, merged bounding spheres, the empty sphere and
// the bone matrix palette.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "scene3d/draw/draw_instance.h"

namespace {

using varrowengine::CMatrixList;
using varrowengine::CSphereVolume;
using varrowengine::IDrawInstance;

// Supplies fixed answers to the questions DrawOrderLess asks (translucent or not, depth, two sort
// keys) while its draws do nothing, so the order can be tested without a device. The comparator is
// asked about pairs in both directions and then drives a whole sort. The sphere tests work on
// plain values, and the palette tests look at one CMatrixList through both of its interfaces, so
// that a change made through the list must show in each.
class FakeDrawable final : public IDrawInstance {
public:
    FakeDrawable(const char* drawableName, bool translucent, float depth, uint32_t key0, uint32_t key1)
        : name(drawableName), m_translucent(translucent), m_depth(depth), m_keys{key0, key1} {}

    bool Draw(int32_t, varrowengine::CRenderContext&, IGraphEngine*) override { return true; }
    bool DrawShadow(varrowengine::CShadowMap&, IGraphEngine*) override { return true; }
    bool IsTranslucent() const override { return m_translucent; }
    float GetDepth() const override { return m_depth; }
    // Key 0 is the light map and key 1 the diffuse texture; the index is not checked, so another
    // value would read past the array.
    uint32_t GetSortKey(int32_t key) const override { return m_keys[key]; }
    bool HasBoundingSphere() const override { return false; }
    const CSphereVolume* GetBoundingSphere() const override { return varrowengine::EmptySphereVolume(); }

    // Keeps the pointer and not a copy, so the text must outlive the drawable; the tests pass
    // literals.
    const char* name;

private:
    bool m_translucent;
    float m_depth;
    uint32_t m_keys[2];
};

TEST(DrawOrderTest, Cases) {
    struct Case {
        const char* what;
        FakeDrawable a, b;
        bool aFirst, bFirst;
    };
    // Light maps decide when both are nonzero and differ; otherwise the diffuse textures do. So
    // keys (0, 3) against (7, 2) compare 3 with 2, and b goes first. The values with the top bit
    // set would be negative as signed numbers and would reverse their cases.
    const Case cases[] = {
        {"translucent: farther first", {"a", true, 9, 0, 0}, {"b", true, 5, 0, 0}, true, false},
        {"translucent: equal depths unordered", {"a", true, 5, 1, 1}, {"b", true, 5, 2, 2}, false, false},
        {"opaque before translucent", {"a", false, 0, 9, 9}, {"b", true, 100, 1, 1}, true, false},
        {"light maps differ", {"a", false, 0, 3, 9}, {"b", false, 0, 5, 1}, true, false},
        {"light maps compare unsigned", {"a", false, 0, 1, 9}, {"b", false, 0, 0x80000000u, 1}, true, false},
        {"a light map of 0: diffuse textures", {"a", false, 0, 0, 3}, {"b", false, 0, 7, 2}, false, true},
        {"same light map: diffuse textures", {"a", false, 0, 4, 1}, {"b", false, 0, 4, 2}, true, false},
        {"diffuse textures compare unsigned", {"a", false, 0, 0, 0xFFFFFFFFu}, {"b", false, 0, 0, 1}, false, true},
        {"all keys equal", {"a", false, 0, 4, 4}, {"b", false, 0, 4, 4}, false, false},
    };
    for (const Case& c : cases) {
        // Asking both ways tells a tie, where both answers are false, from a wrong order.
        EXPECT_EQ(varrowengine::DrawOrderLess(&c.a, &c.b), c.aFirst) << c.what;
        EXPECT_EQ(varrowengine::DrawOrderLess(&c.b, &c.a), c.bFirst) << c.what;
    }
}

TEST(DrawOrderTest, SortedListDrawsOpaqueByTextureThenTranslucentFarToNear) {
    FakeDrawable near{"near", true, 5, 0, 0}, far{"far", true, 9, 0, 0}, middle{"middle", true, 7, 0, 0};
    FakeDrawable tex2{"tex2", false, 0, 0, 2}, tex1{"tex1", false, 0, 0, 1}, tex1b{"tex1b", false, 0, 0, 1};
    std::vector<const IDrawInstance*> list{&near, &tex2, &far, &tex1, &middle, &tex1b};
    // tex1 and tex1b compare equal, so the expected list relies on a stable sort keeping them in
    // their input order.
    std::stable_sort(list.begin(), list.end(), varrowengine::DrawOrderLess);
    std::vector<std::string> names;
    for (const IDrawInstance* d : list) names.push_back(static_cast<const FakeDrawable*>(d)->name);
    EXPECT_EQ(names, (std::vector<std::string>{"tex1", "tex1b", "tex2", "far", "middle", "near"}));
}

TEST(BoundingSphereTest, MergeEnclosesEverySphere) {
    struct Case {
        const char* what;
        std::vector<CSphereVolume> spheres;
        Vector3 centre;
        float radius;
    };
    // The centre is the middle of the box round all the spheres, and the radius reaches the
    // farthest point of any of them. Two apart: the box runs from x = -1 to 11, so the centre is 5
    // and the radius 5 + 1 = 6. Three: x and y run from -1 to 5, so the centre is (2, 2, 0), and a
    // corner sphere lies √8 away plus its radius of 1.
    const Case cases[] = {
        {"none", {}, {0, 0, 0}, 0.0f},
        {"one", {CSphereVolume({1.5f, -2.0f, 3.25f}, 0.75f)}, {1.5f, -2.0f, 3.25f}, 0.75f},
        {"two apart", {CSphereVolume({0, 0, 0}, 1), CSphereVolume({10, 0, 0}, 1)}, {5, 0, 0}, 6.0f},
        {"one inside the other", {CSphereVolume({0, 0, 0}, 10), CSphereVolume({1, 0, 0}, 1)}, {0, 0, 0}, 10.0f},
        // The box's middle, not the smallest sphere: the corner spheres reach
        // farther than half the box's side.
        {"three",
         {CSphereVolume({0, 0, 0}, 1), CSphereVolume({4, 0, 0}, 1), CSphereVolume({0, 4, 0}, 1)},
         {2, 2, 0},
         1.0f + 2.828427f},
    };
    for (const Case& c : cases) {
        const CSphereVolume merged = varrowengine::MergeBoundingSpheres(c.spheres);
        EXPECT_NEAR(merged.centre.x, c.centre.x, 1e-6f) << c.what;
        EXPECT_NEAR(merged.centre.y, c.centre.y, 1e-6f) << c.what;
        EXPECT_NEAR(merged.centre.z, c.centre.z, 1e-6f) << c.what;
        EXPECT_NEAR(merged.radius, c.radius, 1e-5f) << c.what;
    }
}

TEST(BoundingSphereTest, DrawablesWithoutASphereShareOneEmptySphere) {
    const CSphereVolume* empty = varrowengine::EmptySphereVolume();
    // Stops the test here on null, before the fields are read below.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty, varrowengine::EmptySphereVolume());
    EXPECT_EQ(empty->radius, 0.0f);
    EXPECT_EQ(empty->centre.x, 0.0f);
    EXPECT_EQ(empty->centre.y, 0.0f);
    EXPECT_EQ(empty->centre.z, 0.0f);
}

// Exact comparison suits matrices that were set to the identity; one that was computed back to it
// could fail by rounding.
bool IsIdentityMatrix(const Matrix4& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m.m[r][c] != (r == c ? 1.0f : 0.0f)) return false;
    return true;
}

TEST(MatrixListTest, PaletteByPointerAndByValue) {
    CMatrixList list;
    // Two interfaces of the same object: out of range, this one answers with a null pointer and
    // the bone interface with an identity matrix.
    const varrowengine::IMatrixList& palette = list;
    IBoneMatrixList& bones = list;
    EXPECT_EQ(palette.GetCount(), 0);
    EXPECT_EQ(palette.GetMatrix(0), nullptr);

    list.Resize(3);
    ASSERT_EQ(palette.GetCount(), 3);
    EXPECT_EQ(bones.GetCount(), 3);
    for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(IsIdentityMatrix(*palette.GetMatrix(i))) << i;
    EXPECT_EQ(palette.GetMatrix(-1), nullptr);
    EXPECT_EQ(palette.GetMatrix(3), nullptr);

    // Written in place, the translation shows through both interfaces at once. It sits in row 3,
    // so (1, 2, 3) puts 2 in m[3][1] and 3 in m[3][2].
    list.GetMatrices()[1].MakeTranslationMatrix(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(palette.GetMatrix(1)->m[3][1], 2.0f);
    EXPECT_EQ(palette.GetMatrix(1), &list.GetMatrices()[1]);
    EXPECT_EQ(bones.GetMatrix(1).m[3][2], 3.0f);
    EXPECT_TRUE(IsIdentityMatrix(bones.GetMatrix(3)));

    // Shrinking and growing again: the new entries are identities, not the
    // old values.
    list.Resize(1);
    // Entry 0 gets a value of its own to show that growing keeps the entries that were there,
    // while entry 1, which held a translation before the shrink, comes back as an identity.
    list.GetMatrices()[0].MakeTranslationMatrix(5.0f, 5.0f, 5.0f);
    list.Resize(2);
    EXPECT_TRUE(IsIdentityMatrix(*palette.GetMatrix(1)));
    EXPECT_FALSE(IsIdentityMatrix(*palette.GetMatrix(0)));
    // Reset restores the values and leaves the count at 2.
    list.Reset();
    EXPECT_TRUE(IsIdentityMatrix(*palette.GetMatrix(0)));
    EXPECT_EQ(palette.GetCount(), 2);
    // A negative count empties the list.
    list.Resize(-4);
    EXPECT_EQ(palette.GetCount(), 0);
}

TEST(MatrixListTest, ObjectDrawStateDefaults) {
    const varrowengine::SObjectDrawState state;
    EXPECT_FALSE(state.receivesShadow);
    EXPECT_FALSE(state.castsShadow);
    EXPECT_FALSE(state.drawsEdge);
    EXPECT_FALSE(state.translucentDepth);
    EXPECT_TRUE(IsIdentityMatrix(state.world));
    // Null is the ordinary starting value here, so code that reads a state has to expect an object
    // without a palette.
    EXPECT_EQ(state.matrixList, nullptr);
}

}  // namespace
