// The GLSL programs the device's shader objects are made from, registered
// by the family and key under which the graphics back end loads a shader.
//
// A registered source is the body of a GLSL 3.30 core shader; the device puts
// the version line and a prologue in front of it. What a body may rely on:
//  - vertex inputs at layout(location = N), N the input element id;
//  - a vertex program ends by calling tovar_SetPosition(p) with the
//    Direct3D clip-space position (depth 0 to w, y up), never writing
//    gl_Position itself;
//  - constant buffers are std140 uniform blocks named VSConstants0 to
//    VSConstants3 (vertex slots) and PSConstants0 (pixel slot 0);
//  - textures of pixel stages 0 to 7 are uniform sampler2D tovar_Texture0 to
//    tovar_Texture7; texture coordinates keep v = 0 at the top row;
//  - gl_FragCoord is the pixel centre counted from the top-left corner.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gpu/gpu_types.h"

namespace platform::gpu {

// Replaces what was registered under the same stage, family and key.
void RegisterShaderSource(EShaderStage stage, EShaderFamily family, uint32_t key, std::string glsl);
// False (source untouched) when nothing is registered there.
bool FindShaderSource(EShaderStage stage, EShaderFamily family, uint32_t key, std::string& glsl);

// The built-in programs that prove drawing, in the test family. Vertex
// input: POSITION float4 at element 0, COLOR0 RGBA8 at element 4, TEXCOORD0
// float2 at element 6. Vertex key 0 passes positions through; key 1
// multiplies them by the 4x4 matrix (a GLSL mat4) of VSConstants0. Pixel key
// 0 draws the vertex colour; key 1 multiplies it with the texture of stage 0.
inline constexpr uint32_t kTestShaderColor = 0;
inline constexpr uint32_t kTestShaderTextured = 1;

}  // namespace platform::gpu
