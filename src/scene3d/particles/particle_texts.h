// The particle effects' messages, in the game's code page.
#pragma once

#include <cstdint>
#include <string>

namespace varrowengine::texts {

// The effect's name and the texture's base name.
std::string BillboardTextureLoadFailed(const std::string& effect, const std::string& texture);
// The effect, the emitter's name and the particle limit that was reached.
std::string ParticleLimitReached(const std::string& effect, const std::string& emitter, int32_t limit);
// The effect, the emitter's name, its model's file and the limit of model
// bones and meshes that was reached.
std::string ParticleModelLimitReached(const std::string& effect, const std::string& emitter, const std::string& model,
                                      int32_t limit);

}  // namespace varrowengine::texts
