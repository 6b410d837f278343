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
    Count,
};

const std::string& DrawText(EDrawText id);

}  // namespace varrowengine
