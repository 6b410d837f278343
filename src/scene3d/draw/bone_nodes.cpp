#include "scene3d/draw/bone_nodes.h"

#include <atomic>
#include <cstdint>
#include <numeric>
#include <utility>

namespace varrowengine {

namespace {

std::atomic<uint64_t> g_orderSteps{0};

// Whether the parent table is a forest: every parent a bone or -1, and every
// bone reached by a depth-first walk from the roots (a bone the walk never
// reaches hangs on a cycle).
bool IsBoneForest(std::span<const int32_t> parents) {
    const size_t count = parents.size();
    // Children by parent, in index order (a counting sort).
    std::vector<int32_t> firstChild(count + 1, 0);
    for (const int32_t p : parents) {
        if (p == -1) continue;
        if (p < 0 || static_cast<size_t>(p) >= count) return false;
        ++firstChild[static_cast<size_t>(p) + 1];
    }
    std::partial_sum(firstChild.begin(), firstChild.end(), firstChild.begin());
    std::vector<int32_t> children(static_cast<size_t>(firstChild.back()));
    std::vector<int32_t> fill(firstChild.begin(), firstChild.end() - 1);
    for (size_t i = 0; i < count; ++i)
        if (parents[i] != -1) children[static_cast<size_t>(fill[static_cast<size_t>(parents[i])]++)] = int32_t(i);

    size_t reached = 0;
    // An explicit stack: a hostile chain of bones would overflow recursion.
    std::vector<int32_t> stack;
    for (size_t root = 0; root < count; ++root) {
        if (parents[root] != -1) continue;
        stack.push_back(int32_t(root));
        while (!stack.empty()) {
            const auto bone = static_cast<size_t>(stack.back());
            stack.pop_back();
            ++reached;
            for (int32_t slot = firstChild[bone]; slot < firstChild[bone + 1]; ++slot)
                stack.push_back(children[static_cast<size_t>(slot)]);
        }
    }
    return reached == count;
}

}  // namespace

uint64_t BoneOrderSteps() { return g_orderSteps.load(std::memory_order_relaxed); }

bool OrderBoneIndexes(std::span<const int32_t> parentIndices, std::vector<int32_t>& nodes) {
    nodes.clear();
    if (!IsBoneForest(parentIndices)) return false;

    // Bone order, then for each position from the first: every ancestor
    // found later than the node there is swapped in front of it, and the
    // scan goes on with the ancestor in its place. That scan is quadratic in
    // the bones; the same swaps are found by walking up from the node
    // instead. The positions before k hold every ancestor of what they hold,
    // so the ancestors later than k are those up to the first one placed,
    // and the ones the scan swaps are those it meets first from that end:
    // each nearer the root than all met before, that is, walking down from
    // the root, each at a position before all above it. Each takes the place
    // of the next one up, the highest taking position k.
    const size_t count = parentIndices.size();
    std::vector<int32_t> positions(count);
    nodes.resize(count);
    std::iota(nodes.begin(), nodes.end(), 0);
    uint64_t steps = 0;
    std::iota(positions.begin(), positions.end(), 0);
    std::vector<int32_t> path, swapped;
    for (size_t k = 0; k < count; ++k) {
        const auto placed = static_cast<int32_t>(k);
        path.clear();
        for (int32_t a = nodes[k]; a != -1 && positions[static_cast<size_t>(a)] >= placed;
             a = parentIndices[static_cast<size_t>(a)])
            path.push_back(a);
        steps += path.size();
        swapped.clear();
        int32_t least = INT32_MAX;
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            if (positions[static_cast<size_t>(*it)] >= least) continue;
            least = positions[static_cast<size_t>(*it)];
            swapped.push_back(*it);
        }
        for (size_t j = swapped.size(); j-- > 1;)
            positions[static_cast<size_t>(swapped[j])] = positions[static_cast<size_t>(swapped[j - 1])];
        positions[static_cast<size_t>(swapped[0])] = placed;
        for (const int32_t node : swapped) nodes[static_cast<size_t>(positions[static_cast<size_t>(node)])] = node;
    }
    g_orderSteps.fetch_add(steps, std::memory_order_relaxed);
    return true;
}

void MakeBoneNodes(std::span<const int32_t> parentIndices, std::span<const int32_t> nodes, std::vector<CBone>& bones,
                   std::vector<CBone*>& order) {
    bones.clear();
    order.clear();
    bones.reserve(parentIndices.size());
    for (size_t i = 0; i < parentIndices.size(); ++i) bones.emplace_back(int32_t(i), parentIndices[i]);
    order.reserve(nodes.size());
    for (const int32_t node : nodes) order.push_back(&bones[static_cast<size_t>(node)]);
}

bool OrderBoneNodes(std::span<const int32_t> parentIndices, std::vector<CBone>& bones, std::vector<CBone*>& order) {
    bones.clear();
    order.clear();
    std::vector<int32_t> nodes;
    if (!OrderBoneIndexes(parentIndices, nodes)) return false;
    MakeBoneNodes(parentIndices, nodes, bones, order);
    return true;
}

void UpdateNodeMatrices(std::span<CBone* const> order, std::span<const CBone> bones) {
    for (CBone* bone : order) {
        const int32_t p = bone->parentIndex;
        const CBone* parent = p >= 0 && static_cast<size_t>(p) < bones.size() ? &bones[static_cast<size_t>(p)] : nullptr;
        bone->UpdateMatrix(parent);
    }
}

void ClearForces(std::span<CBone> bones) {
    for (CBone& bone : bones) bone.force = Vector3{};
}

void AddGravity(std::span<CBone> bones) {
    for (CBone& bone : bones) bone.force.y += bone.mass * -9.8f;
}

void AddDrag(std::span<CBone> bones) {
    for (CBone& bone : bones) {
        bone.force.x -= bone.damping * bone.velocity.x;
        bone.force.y -= bone.damping * bone.velocity.y;
        bone.force.z -= bone.damping * bone.velocity.z;
    }
}

void ComputeAccelerations(std::span<CBone> bones) {
    for (CBone& bone : bones) {
        if (bone.mass == 0.0f) {
            bone.acceleration = Vector3{};
        } else {
            bone.acceleration = Vector3{bone.force.x / bone.mass, bone.force.y / bone.mass, bone.force.z / bone.mass};
        }
    }
}

}  // namespace varrowengine
