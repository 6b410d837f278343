// A shader archive for game folders that draw 3D scenes with our GLSL
// programs: the programs are chosen by key, so every key a scene's draw can
// ask for is listed, each with a stand-in blob.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace slktools {

// Every key of the renderer's meshes, the shadow map's casters and the
// filter passes.
std::vector<uint32_t> EverySceneShaderKey();

// Writes the archive of those keys to the native path.
bool WriteSceneShaderArchive(const std::string& nativePath);

}  // namespace slktools
