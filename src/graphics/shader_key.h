// Shader keys: the 32-bit name of one permutation of the 3D, shadow-map and
// post-effect shaders. One key finds a shader in the manager's caches and in
// the shader archive, and picks the switches of our GLSL programs.
//
//   bits 0-1  family: 1 post-effect filter, 2 shadow map, 3 3D renderer
//   bit  2    pixel shader (else vertex shader)
//   bit  3 nZ, 4 nTexture, 5-6 TextureLapping, 7 nLighting, 8 nEnvMapping,
//   9-11 nDebug, 12 nLightMap, 13 nFog, 14 nVertexOperation, 15 SkyDome,
//   16 nSoftFogEdge, 17-18 nBumpMode, 19 ZOffset, 20 nShadowMode,
//   21 Grayscale, 22 nSpecularMode, 23 Edge, 24 ALPHATEST, 25 DRAWINSTANCING
//
// A filter pixel key carries the filter's id in bits 4-7 over 0101.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IShaderParam;

namespace graphengined3d11 {

inline constexpr uint32_t kKeyFamilyMask = 0x3;
inline constexpr uint32_t kKeyFamilyFilter = 1;
inline constexpr uint32_t kKeyFamilyShadowMap = 2;
inline constexpr uint32_t kKeyFamilyRenderer = 3;
inline constexpr uint32_t kKeyPixel = 1u << 2;
inline constexpr uint32_t kKeyZ = 1u << 3;
inline constexpr uint32_t kKeyTexture = 1u << 4;
inline constexpr uint32_t kKeyLappingShift = 5;
inline constexpr uint32_t kKeyLighting = 1u << 7;
inline constexpr uint32_t kKeyEnvMapping = 1u << 8;
inline constexpr uint32_t kKeyDebugShift = 9;
inline constexpr uint32_t kKeyLightMap = 1u << 12;
inline constexpr uint32_t kKeyFog = 1u << 13;
inline constexpr uint32_t kKeyVertexOperation = 1u << 14;
inline constexpr uint32_t kKeySkyDome = 1u << 15;
inline constexpr uint32_t kKeySoftFogEdge = 1u << 16;
inline constexpr uint32_t kKeyBumpShift = 17;
inline constexpr uint32_t kKeyZOffset = 1u << 19;
inline constexpr uint32_t kKeyShadowMode = 1u << 20;
inline constexpr uint32_t kKeyGrayscale = 1u << 21;
inline constexpr uint32_t kKeySpecularMode = 1u << 22;
inline constexpr uint32_t kKeyEdge = 1u << 23;
inline constexpr uint32_t kKeyAlphaTest = 1u << 24;
inline constexpr uint32_t kKeyDrawInstancing = 1u << 25;

// The filter kinds of a shader parameter block (2 to 5) use the filter
// vertex shader.
bool IsFilterKind(IShaderParam& param);

uint32_t MakeVertexShaderKey(IShaderParam& param, bool filter);
uint32_t MakePixelShaderKey(IShaderParam& param, bool alphaTest);

// id x 16 + 5 for a file of the filter table, else 0.
uint32_t FilterShaderKey(const std::string& fileName);
// The table's file for a family-1 key; empty otherwise.
std::string FilterShaderFileName(uint32_t key);

// The switch declarations that make one set of shader sources compile into
// the key's permutation; never holds a zero byte.
std::vector<uint8_t> BuildShaderPrologue(uint32_t key);

}  // namespace graphengined3d11
