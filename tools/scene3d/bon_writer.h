// Writes BON bone files (the simulation parameters of a model's bones and
// its collision spheres) for tests, fuzz seeds and benchmarks, from a plain
// description of the file's fields. It knows the layout only, not the
// reader: the tag, version and counts can be overridden and the image cut,
// so that tests can make every file a reader must refuse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace scene3dtools {

struct SBonBone {
    int32_t dynamic = 0;
    float minimum[3] = {-180.0f, -180.0f, -180.0f};
    float maximum[3] = {180.0f, 180.0f, 180.0f};
    float damping = 0.5f;
    float mass = 1.0f;
    float collisionFactor = 0.2f;
};

struct SBonCollider {
    int32_t type = 0;
    float offset[3] = {0.0f, 0.0f, 0.0f};
    float second[3] = {0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    int32_t bone = -1;
    // Written as given: unsorted, repeated.
    std::vector<int32_t> ids;
    std::optional<int32_t> idCount;
};

struct SBonFile {
    std::string tag = "BON";  // written with its 0 byte
    int32_t version = 0;
    std::vector<SBonBone> bones;
    std::vector<SBonCollider> colliders;
    // Written in place of the true counts.
    std::optional<int32_t> boneCount, colliderCount;
    std::string trailingBytes;
    std::optional<size_t> truncateTo;
};

std::string WriteBon(const SBonFile& file);

// A chain of that many bones, every one dynamic, with that many touching
// spheres on the last (one unit across, every other one half a unit along
// x): each step solves the chain for every pair, the costliest a bone file
// of few bones may be.
SBonFile TouchingSpheres(size_t bones, size_t colliders);

}  // namespace scene3dtools
