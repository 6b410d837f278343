// The bone node steps: the evaluation order (and the parent tables it
// refuses), world matrices in that order, and the force steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "scene3d/draw/bone_nodes.h"

namespace {

using varrowengine::CBone;

std::vector<int32_t> NodeOrderIndexes(const std::vector<CBone*>& order) {
    std::vector<int32_t> indexes;
    for (const CBone* b : order) indexes.push_back(b->index);
    return indexes;
}

// Every bone once, each after all of its ancestors.
void ExpectAncestorsFirst(const std::vector<int32_t>& parents, const std::vector<CBone*>& order) {
    std::vector<int32_t> position(parents.size(), -1);
    for (size_t k = 0; k < order.size(); ++k) position[size_t(order[k]->index)] = int32_t(k);
    ASSERT_EQ(std::set<int32_t>(position.begin(), position.end()).size(), parents.size());
    for (size_t i = 0; i < parents.size(); ++i)
        for (int32_t a = parents[i]; a != -1; a = parents[size_t(a)])
            EXPECT_LT(position[size_t(a)], position[i]) << "bone " << i << " before its ancestor " << a;
}

TEST(BoneNodesTest, OrderPutsEveryBoneAfterItsAncestors) {
    struct Case {
        std::vector<int32_t> parents;
        std::vector<int32_t> order;
    };
    const Case cases[] = {
        {{}, {}},
        {{-1}, {0}},
        // A chain listed leaf first.
        {{1, 2, -1}, {2, 1, 0}},
        // A child listed before its grandparent's child.
        {{-1, 3, -1, 0}, {0, 3, 2, 1}},
        // A shuffled tree with two roots.
        {{4, 6, -1, 0, 2, 6, -1, 1}, {2, 6, 4, 0, 3, 5, 1, 7}},
    };
    for (const Case& c : cases) {
        std::vector<CBone> bones;
        std::vector<CBone*> order;
        ASSERT_TRUE(varrowengine::OrderBoneNodes(c.parents, bones, order));
        ASSERT_EQ(bones.size(), c.parents.size());
        for (size_t i = 0; i < bones.size(); ++i) {
            EXPECT_EQ(bones[i].index, int32_t(i));
            EXPECT_EQ(bones[i].parentIndex, c.parents[i]);
        }
        EXPECT_EQ(NodeOrderIndexes(order), c.order);
        ExpectAncestorsFirst(c.parents, order);
    }
}

// The order as the rule states it: bone order, then for each position k every
// later ancestor of the node at k swapped in front of it, scanning on.
std::vector<int32_t> OrderBySwapping(const std::vector<int32_t>& parents) {
    const auto isAncestor = [&parents](int32_t a, int32_t b) {
        for (int32_t p = parents[size_t(b)]; p != -1; p = parents[size_t(p)])
            if (p == a) return true;
        return false;
    };
    std::vector<int32_t> nodes(parents.size());
    for (size_t i = 0; i < nodes.size(); ++i) nodes[i] = int32_t(i);
    for (size_t k = 0; k + 1 < nodes.size(); ++k)
        for (size_t i = k + 1; i < nodes.size(); ++i)
            if (isAncestor(nodes[i], nodes[k])) std::swap(nodes[k], nodes[i]);
    return nodes;
}

TEST(BoneNodesTest, OrderIsTheSwappingRulesOnAnyParentTable) {
    std::vector<std::vector<int32_t>> tables = {
        {2, 2, -1},
        {3, 3, 3, -1, 3},
        {-1, 0, 0, 1, 1, 2, 2},
        {1, 2, 3, 4, 5, 6, -1},
        {1, -1, 1, 0, 2, 0, 3, 2},
        {-1, -1, -1},
    };
    // Shuffled trees and forests of up to 60 bones, deep and wide.
    uint32_t seed = 99;
    const auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    for (int t = 0; t < 300; ++t) {
        const size_t count = 1 + next(60);
        std::vector<int32_t> shuffle(count);
        for (size_t i = 0; i < count; ++i) shuffle[i] = int32_t(i);
        for (size_t i = count; i-- > 1;) std::swap(shuffle[i], shuffle[next(uint32_t(i) + 1)]);
        std::vector<int32_t> parents(count, -1);
        const uint32_t reach = t % 3 == 0 ? 2 : 1000;  // deep chains or any earlier bone
        for (size_t j = 1; j < count; ++j)
            if (next(10) != 0) parents[size_t(shuffle[j])] = shuffle[j - 1 - next(std::min<uint32_t>(uint32_t(j), reach))];
        tables.push_back(parents);
    }
    for (const auto& parents : tables) {
        std::vector<CBone> bones;
        std::vector<CBone*> order;
        ASSERT_TRUE(varrowengine::OrderBoneNodes(parents, bones, order)) << ::testing::PrintToString(parents);
        ASSERT_EQ(NodeOrderIndexes(order), OrderBySwapping(parents)) << ::testing::PrintToString(parents);
    }
}

TEST(BoneNodesTest, OrderRefusesParentsOutsideAndCycles) {
    const std::vector<int32_t> tables[] = {
        {5},              // no such bone
        {-1, 2},          // one past the end
        {-2, -1},         // negative but not -1
        {0},              // its own parent
        {1, 0},           // two bones around
        {-1, 2, 3, 1},    // a cycle below nothing
        {-1, 0, 3, 4, 2}, // a cycle beside a good tree
    };
    for (const auto& parents : tables) {
        std::vector<CBone> bones(3, CBone(7, 7));
        std::vector<CBone*> order(2, nullptr);
        EXPECT_FALSE(varrowengine::OrderBoneNodes(parents, bones, order)) << parents.size() << " bones";
        EXPECT_TRUE(bones.empty());
        EXPECT_TRUE(order.empty());
    }
}

TEST(BoneNodesTest, OrderOfALongChainListedLeafFirstIsTheChainReversed) {
    // Every bone's ancestors all come after it in bone order: the most
    // swapping a table can ask for.
    std::vector<int32_t> parents(3000);
    for (size_t i = 0; i + 1 < parents.size(); ++i) parents[i] = int32_t(i + 1);
    parents.back() = -1;
    std::vector<CBone> bones;
    std::vector<CBone*> order;
    ASSERT_TRUE(varrowengine::OrderBoneNodes(parents, bones, order));
    for (size_t k = 0; k < order.size(); ++k) ASSERT_EQ(order[k]->index, int32_t(parents.size() - 1 - k));
}

void ExpectBoneMatrix(const Matrix4& actual, const Matrix4& expected) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual.m[r][c], expected.m[r][c], 1e-5f) << "m" << r << c;
}

TEST(BoneNodesTest, MatricesFollowTheEvaluationOrder) {
    // Grandchild 0, root 1, child 2.
    std::vector<CBone> bones;
    std::vector<CBone*> order;
    ASSERT_TRUE(varrowengine::OrderBoneNodes(std::vector<int32_t>{2, -1, 1}, bones, order));
    bones[1].local.rotation = EulerDegreesToQuaternion(Vector3{0.0f, 90.0f, 0.0f});
    bones[1].local.position = Vector3{10.0f, 0.0f, 0.0f};
    bones[2].local.position = Vector3{0.0f, 0.0f, 2.0f};
    bones[2].scale = Vector3{3.0f, 3.0f, 3.0f};
    bones[0].local.position = Vector3{1.0f, 0.0f, 0.0f};
    bones[0].offset = Vector3{0.0f, 5.0f, 0.0f};
    varrowengine::UpdateNodeMatrices(order, bones);

    Matrix4 expected[3];
    const auto local = [&](const CBone& b) {
        Matrix4 s, t, m;
        s.MakeScaling(b.scale);
        t.MakeTranslation(b.offset);
        m.Multiply(s, b.local.GetMatrix());
        m.Multiply(m, t);
        return m;
    };
    expected[1] = local(bones[1]);
    expected[2].Multiply(local(bones[2]), expected[1]);
    expected[0].Multiply(local(bones[0]), expected[2]);
    for (int i = 0; i < 3; ++i) ExpectBoneMatrix(bones[size_t(i)].world, expected[i]);

    // The grandchild's origin: offset and position, then the child's scale
    // 3 and position (0, 0, 2), then the root's 90 degrees about Y and its
    // position (10, 0, 0).
    Vector3 origin;
    Vector3{}.TransformCoord(bones[0].world, origin);
    EXPECT_NEAR(origin.x, 12.0f, 1e-5f);
    EXPECT_NEAR(origin.y, 15.0f, 1e-5f);
    EXPECT_NEAR(origin.z, -3.0f, 1e-5f);
}

TEST(BoneNodesTest, ForceSteps) {
    struct Case {
        float mass, damping;
        Vector3 velocity, acceleration;
    };
    const Case cases[] = {
        {1.0f, 0.5f, {0, 0, 0}, {0.0f, -9.8f, 0.0f}},
        {2.0f, 0.5f, {1, 2, 3}, {-0.25f, -10.3f, -0.75f}},
        {4.0f, 0.0f, {9, 9, 9}, {0.0f, -9.8f, 0.0f}},
        // No mass: no acceleration, whatever the force.
        {0.0f, 0.5f, {1, 2, 3}, {0.0f, 0.0f, 0.0f}},
    };
    std::vector<CBone> bones;
    for (const Case& c : cases) {
        CBone& b = bones.emplace_back(int32_t(bones.size()), -1);
        b.mass = c.mass;
        b.damping = c.damping;
        b.velocity = c.velocity;
        b.force = Vector3{100.0f, 100.0f, 100.0f};  // last frame's
        b.acceleration = Vector3{7.0f, 7.0f, 7.0f};
    }
    varrowengine::ClearForces(bones);
    varrowengine::AddGravity(bones);
    varrowengine::AddDrag(bones);
    varrowengine::ComputeAccelerations(bones);
    for (size_t i = 0; i < bones.size(); ++i) {
        EXPECT_NEAR(bones[i].acceleration.x, cases[i].acceleration.x, 1e-5f) << "bone " << i;
        EXPECT_NEAR(bones[i].acceleration.y, cases[i].acceleration.y, 1e-5f) << "bone " << i;
        EXPECT_NEAR(bones[i].acceleration.z, cases[i].acceleration.z, 1e-5f) << "bone " << i;
    }
    EXPECT_NEAR(bones[1].force.y, -20.6f, 1e-5f);
    EXPECT_NEAR(bones[3].force.x, -0.5f, 1e-6f);
}

}  // namespace
