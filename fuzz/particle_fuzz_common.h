// What the particle targets do with an effect they loaded, as a view does:
// builds every emitter with its copies and sub-emitters and runs the
// simulation forwards, backwards and across a loop (the population limits,
// the guard against references up the creation chain and hostile numbers
// must keep every step bounded); then the draw items of every live billboard
// (each given a frame), their sort and mesh vertices, the camera and the
// gizmos of every emitter.
#pragma once

#include "scene3d/particles/particle_effect.h"

namespace particlefuzz {

void PlayEffect(varrowengine::CParticleEffect& effect);

}  // namespace particlefuzz
