// The per-node steps of the bone dynamics, each over all bones of one
// hierarchy: the evaluation order, the world matrices and the forces. The
// bone hierarchy runs them every frame for every skinned instance.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "scene3d/render/bone.h"

namespace varrowengine {

// Makes one bone per parent index (bone i with parentIndices[i], everything
// else at its defaults) and the evaluation order: pointers into bones in
// which every bone comes after all of its ancestors. The bones must not move
// while the order is used.
//
// A parent index other than -1 that is not a bone, or a parent chain that
// comes back to a bone already walked, fails with both vectors empty: the
// order could not put the bone after its ancestors.
bool OrderBoneNodes(std::span<const int32_t> parentIndices, std::vector<CBone>& bones, std::vector<CBone*>& order);
// The same order as bone indexes, false for the same tables. A chain listed
// leaf first costs the square of its length (about 0.5 s at a model's most
// bones), so a model keeps its order for every instance of it.
bool OrderBoneIndexes(std::span<const int32_t> parentIndices, std::vector<int32_t>& nodes);
// The bones and the order from indexes OrderBoneIndexes gave for that table.
void MakeBoneNodes(std::span<const int32_t> parentIndices, std::span<const int32_t> nodes, std::vector<CBone>& bones,
                   std::vector<CBone*>& order);
// The ancestors OrderBoneIndexes has stepped over in all (for tests).
uint64_t BoneOrderSteps();

// Every bone's world matrix (CBone::UpdateMatrix) in the evaluation order, so
// that each parent is current before its children. A parent index that names
// no bone counts as none.
void UpdateNodeMatrices(std::span<CBone* const> order, std::span<const CBone> bones);

// force = 0.
void ClearForces(std::span<CBone> bones);
// force += mass × (0, -9.8, 0).
void AddGravity(std::span<CBone> bones);
// force -= damping × velocity.
void AddDrag(std::span<CBone> bones);
// acceleration = force / mass; a bone without mass does not accelerate.
void ComputeAccelerations(std::span<CBone> bones);

}  // namespace varrowengine
