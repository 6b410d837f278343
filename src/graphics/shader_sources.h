// Our GLSL programs for the 2D shaders, one source per family with the key's
// switches set as compile-time constants, and the program's built-in
// resources that name them: shader archives "SLK" 131 (sprite shaders: pixel
// keys 0 to 511, vertex keys 0x200 and 0x201) and "SLK" 132 (screen shaders:
// pixel keys 0 to 31, vertex key 32), and the filter pair "VSO" 120 (filter
// vertex key 1) and "PSO" 111 (bicubic pixel key 0x15). Their blobs only
// name the program; the device never runs them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gpu/gpu_types.h"

namespace graphengine {
class CShaderArchive;
}

namespace graphengined3d11 {

inline constexpr uint32_t kSpriteVertexKey = 0x200;
inline constexpr uint32_t kSpriteVertexKeyW = 0x201;
inline constexpr uint32_t kSpritePixelKeys = 512;
inline constexpr uint32_t kScreenVertexKey = 32;
inline constexpr uint32_t kScreenPixelKeys = 32;
inline constexpr uint32_t kFilterVertexKey = 1;
inline constexpr uint32_t kBicubicPixelKey = 0x15;
inline constexpr uint32_t kSpriteShaderResource = 131;
inline constexpr uint32_t kScreenShaderResource = 132;
inline constexpr uint32_t kFilterVertexResource = 120;
inline constexpr uint32_t kBicubicPixelResource = 111;

// The GLSL body of one of our programs; empty for a stage, family and key
// that is not ours.
std::string BuiltInShaderSource(platform::gpu::EShaderStage stage, platform::gpu::EShaderFamily family, uint32_t key);

// Registers the program with the device's shader library unless something is
// registered there already; false when it is not one of ours.
bool EnsureBuiltInShaderSource(platform::gpu::EShaderStage stage, platform::gpu::EShaderFamily family, uint32_t key);

// Registers the four resources above once per process.
void RegisterBuiltInShaderResources();

// Loads the archive from the program's "SLK" resource of the id; false when
// the resource is missing or empty or the archive does not load.
bool LoadBuiltInShaderArchive(graphengine::CShaderArchive& archive, void* moduleInstance, uint32_t resourceId);

}  // namespace graphengined3d11
