// The messages of scenes, instances, plug-ins and the engine object, in the
// game's code page: converted once from the UTF-8 sources. A name goes into
// a text as it is (it is already in the code page).
#pragma once

#include <cstdint>
#include <string>

namespace varrowengine::texts {

std::string PolyDataLoadFailed(const std::string& name);
std::string SkeletonFailed(const std::string& name);
std::string CollisionMapFailed(const std::string& name);
std::string LightParamsLoadFailed(const std::string& name);
std::string ParticleEffectLoadFailed(const std::string& name);
std::string MotionLoadFailed(const std::string& model, const std::string& motion);
std::string NextMotionLoadFailed(const std::string& model, const std::string& motion);
std::string MotionWithoutModel(const std::string& motion);
std::string NextMotionWithoutModel(const std::string& motion);
const std::string& CollisionUpdateFailed();
const std::string& ModelBuildFailed();
const std::string& ViewBuildFailed();
const std::string& ViewDrawFailed();
const std::string& SuspendWhileLoading();
const std::string& ResumeWhileLoading();
const std::string& ResumeDeviceFailed();
const std::string& DrawModeSwitchFailed();
const std::string& ArchiveOpenFailed();
// The model whose bones and meshes took a scene state's models past the
// limit, what they came to with it, and the limit.
std::string StateModelsTooLarge(const std::string& model, int64_t units, int64_t limit);
// The model and texture that took a scene state's models and their textures
// past what its load may make, what they came to with it, and that limit.
std::string StateTexturesTooLarge(const std::string& model, const std::string& texture, int64_t bytes, int64_t limit);
// The first instance left unposed for a frame past the bones the scenes
// pose together, and the limit.
std::string ScenePoseWork(const std::string& model, int64_t limit);

}  // namespace varrowengine::texts
