// The motion the bone benchmarks share: a chain of bones along z, each
// 3 m under its parent, still over two frames.
#pragma once

#include <cstdint>
#include <string>

#include "tools/scene3d/mot_writer.h"

namespace benchscene3d {

inline std::string ChainMotionImage(int32_t length) {
    scene3dtools::SMotMotion m;
    m.frames = 2;
    for (int32_t t = 0; t < length; ++t) {
        scene3dtools::SMotTrack track{"b", t + 1, t == 0 ? -1 : t, {}};
        track.keys.assign(2, scene3dtools::SMotKey{0.0f, 0.0f, t == 0 ? 0.0f : 3.0f / 0.0254f});
        m.tracks.push_back(track);
    }
    return scene3dtools::WriteMot(m);
}

}  // namespace benchscene3d
