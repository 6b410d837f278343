#include "scene3d/draw/bone_nodes.h"

#include <numeric>
#include <utility>

namespace varrowengine {

namespace {

// Entry and exit stamps of a depth-first walk of the bone forest: a is a
// proper ancestor of b exactly when b's interval lies inside a's. The walk
// also proves the parent table a forest: a bone it never reaches hangs on a
// cycle.
class CBoneAncestry {
public:
    bool Build(std::span<const int32_t> parents) {
        const size_t count = parents.size();
        // Children by parent, in index order (a counting sort).
        std::vector<int32_t> firstChild(count + 1, 0);
        for (const int32_t p : parents) {
            if (p == -1) continue;
            if (p < 0 || static_cast<size_t>(p) >= count) return false;
            ++firstChild[static_cast<size_t>(p) + 1];
        }
        std::partial_sum(firstChild.begin(), firstChild.end(), firstChild.begin());
        std::vector<int32_t> children(firstChild.back());
        std::vector<int32_t> fill(firstChild.begin(), firstChild.end() - 1);
        for (size_t i = 0; i < count; ++i)
            if (parents[i] != -1) children[static_cast<size_t>(fill[static_cast<size_t>(parents[i])]++)] = int32_t(i);

        m_enter.assign(count, -1);
        m_exit.assign(count, -1);
        int32_t clock = 0;
        // An explicit stack: a hostile chain of bones would overflow recursion.
        std::vector<std::pair<int32_t, int32_t>> stack;  // (bone, next child slot)
        for (size_t root = 0; root < count; ++root) {
            if (parents[root] != -1) continue;
            m_enter[root] = clock++;
            stack.emplace_back(int32_t(root), firstChild[root]);
            while (!stack.empty()) {
                auto& [bone, slot] = stack.back();
                if (slot < firstChild[static_cast<size_t>(bone) + 1]) {
                    const int32_t child = children[static_cast<size_t>(slot++)];
                    m_enter[static_cast<size_t>(child)] = clock++;
                    stack.emplace_back(child, firstChild[static_cast<size_t>(child)]);
                } else {
                    m_exit[static_cast<size_t>(bone)] = clock++;
                    stack.pop_back();
                }
            }
        }
        for (const int32_t stamp : m_enter)
            if (stamp < 0) return false;
        return true;
    }

    bool IsAncestor(int32_t a, int32_t b) const {
        const auto ia = static_cast<size_t>(a), ib = static_cast<size_t>(b);
        return m_enter[ia] < m_enter[ib] && m_exit[ib] < m_exit[ia];
    }

private:
    std::vector<int32_t> m_enter;
    std::vector<int32_t> m_exit;
};

}  // namespace

bool OrderBoneNodes(std::span<const int32_t> parentIndices, std::vector<CBone>& bones, std::vector<CBone*>& order) {
    bones.clear();
    order.clear();
    CBoneAncestry ancestry;
    if (!ancestry.Build(parentIndices)) return false;

    // Bone order, then every ancestor found later than a node is swapped in
    // front of it, and the scan goes on with the ancestor in its place.
    const size_t count = parentIndices.size();
    std::vector<int32_t> nodes(count);
    std::iota(nodes.begin(), nodes.end(), 0);
    for (size_t k = 0; k + 1 < count; ++k)
        for (size_t i = k + 1; i < count; ++i)
            if (ancestry.IsAncestor(nodes[i], nodes[k])) std::swap(nodes[k], nodes[i]);

    bones.reserve(count);
    for (size_t i = 0; i < count; ++i) bones.emplace_back(int32_t(i), parentIndices[i]);
    order.reserve(count);
    for (const int32_t node : nodes) order.push_back(&bones[static_cast<size_t>(node)]);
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
