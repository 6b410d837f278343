// The models of the model-particle tests: a chain of three bones with its
// walk and motion list, and a bone file that makes its tail's steps as
// costly as a bone file may.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "scene3d/data/bone_hierarchy.h"
#include "scene3d/data/poly_fixture.h"
#include "support/fake_main_system.h"
#include "tools/ex/ex_binary_writer.h"
#include "tools/scene3d/bon_writer.h"
#include "tools/scene3d/mot_writer.h"
#include "tools/scene3d/pol_writer.h"

namespace scene3dtest {

inline constexpr float kParticleFileUnit = 1.0f / 0.0254f;

// Three bones in a chain; one triangle weighted to the middle one.
inline scene3dtools::SPolModel ChainModel() {
    scene3dtools::SPolObject body = MeshObject("body", 0, {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}}, {{0, 1, 2}});
    for (auto& v : body.vertices) v.weights = {{2, 1.0f}};
    scene3dtools::SPolModel m = PlainModel(1, {body});
    m.bones = {{"root", 1, -1, 0, 0, 0, 1, 0, 0, 0},
               {"spine", 2, 1, 0, 0, 0, 1, 0, 0, 0},
               {"tail", 3, 2, 0, 0, 0, 1, 0, 0, 0}};
    return m;
}

// Ten frames; the root walks along x by one unit a frame, the tail sits one
// unit above the spine.
inline std::string ChainWalkMotion() {
    scene3dtools::SMotMotion motion;
    motion.frames = 10;
    const char* names[3] = {"root", "spine", "tail"};
    for (int32_t t = 0; t < 3; ++t) {
        scene3dtools::SMotTrack track{names[t], t + 1, t == 0 ? -1 : t, {}};
        for (int32_t f = 0; f < 10; ++f)
            track.keys.push_back({t == 0 ? kParticleFileUnit * static_cast<float>(f) : 0.0f, t == 2 ? kParticleFileUnit : 0.0f, 0});
        motion.tracks.push_back(track);
    }
    return scene3dtools::WriteMot(motion);
}

// The model's motion list: entry name, motion file, first and last frame.
inline std::string MotionList(const std::vector<std::tuple<std::string, std::string, int32_t>>& entries) {
    extools::SEXNode motions;
    for (const auto& [name, file, first] : entries)
        motions.Add(name, extools::SEXNode()
                              .AddValue(testsupport::Cp("モーション名"), extools::SEXValue::String(file))
                              .AddValue(testsupport::Cp("フレーム"), extools::SEXValue::Array({extools::SEXValue::Int(first),
                                                                                  extools::SEXValue::Int(9)})));
    extools::CEXBinaryWriter writer;
    writer.Add(testsupport::Cp("モーション"), extools::SEXValue::Tree(motions));
    return writer.Build();
}

// Touching spheres on the tail up to the colliders' limit: a step of one
// skeleton takes about half a scene's budget of work.
inline std::string TouchingTailBones() {
    return scene3dtools::WriteBon(scene3dtools::TouchingSpheres(3, varrowengine::CBoneHierarchy::kMaxColliders));
}

}  // namespace scene3dtest
