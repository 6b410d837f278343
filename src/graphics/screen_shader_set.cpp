/*
 * Sets up the two halves of a screen draw: each setter binds a program by key through the base
 * class, then passes on its block of four floats. The target size shapes only the vertex block,
 * the multiply colour both the pixel key and the pixel block.
 */
#include "graphics/screen_shader_set.h"

#include "graphics/graph_engine.h"
#include "graphics/shader_sources.h"

namespace graphengined3d11 {

// Neither size may be 0. For 800 x 600 the scale is (0.0025, -0.00333), so pixel (0, 0) lands on
// (-1, 1) and pixel (800, 600) on (1, -1).
void CScreenShaderSet::FillVertexBlock(int32_t width, int32_t height, float out[4]) {
    out[0] = 1.0f / static_cast<float>(width) * 2.0f;
    out[1] = -2.0f / static_cast<float>(height);
    out[2] = -1.0f;
    out[3] = 1.0f;
}

bool CScreenShaderSet::SetVertexShader(int32_t width, int32_t height) {
    if (!BindVertexProgram(platform::gpu::EShaderFamily::Screen, kScreenVertexKey, kScreenElements)) return false;
    float block[4];
    FillVertexBlock(width, height, block);
    return UpdateVertexBlock(block, sizeof block);
}

// Texture with texture alpha gives 16 + 2 = 18; a multiply colour other than 0xFFFFFFFF makes it
// 19.
uint32_t CScreenShaderSet::MakeScreenPixelKey(bool texture, bool vertexColor, bool vertexAlpha, bool textureAlpha,
                                              uint32_t multiplyColor) {
    return (texture ? 16u : 0u) + (vertexColor ? 8u : 0u) + (vertexAlpha ? 4u : 0u) + (textureAlpha ? 2u : 0u) +
           (multiplyColor != 0xFFFFFFFF ? 1u : 0u);
}

bool CScreenShaderSet::SetPixelShader(bool texture, bool vertexColor, bool vertexAlpha, bool textureAlpha,
                                      uint32_t multiplyColor) {
    // Written for every call, also when the key leaves the colour unused.
    const float block[4] = {ArgbUnit(multiplyColor, 16), ArgbUnit(multiplyColor, 8), ArgbUnit(multiplyColor, 0),
                            ArgbUnit(multiplyColor, 24)};
    return BindPixelProgram(platform::gpu::EShaderFamily::Screen,
                            MakeScreenPixelKey(texture, vertexColor, vertexAlpha, textureAlpha, multiplyColor), block,
                            sizeof block);
}

}  // namespace graphengined3d11
