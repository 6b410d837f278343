// The drawables' messages, in the game's code page: converted once from the
// UTF-8 sources.
#pragma once

#include <string>

namespace varrowengine {

enum class EDrawText {
    // %s: the model of a static object that could not be built.
    PolyObjectBuildFailed,
    // %s: the model of a skinned object.
    MotionObjectBuildFailed,
    // %s: the picture of a billboard.
    BillboardBuildFailed,
    ParticleViewBuildFailed,
    // %d x %d: the picture's size.
    TextureCreateFailed,
    // A skinned object's frame could not be prepared.
    MotionObjectPrepareFailed,
    // %s: the particle effect whose view could not be built.
    ParticleEffectBuildFailed,
    ParticleCameraBuildFailed,
    // %s, %lld, %lld: the first instance of a scene left out of a frame's
    // drawing, its model's name (those after it are left out too), the work
    // the frame's instances asked and the scene's limit.
    SceneDrawWork,
    Count,
};

const std::string& DrawText(EDrawText id);

}  // namespace varrowengine
