/*
 * Chooses the GPU programs for drawing one 2D sprite and fills the constants they read.
 * SetPixelShader turns one set of options into two things that must agree: a key that picks the
 * pixel program and a 64-byte block of values for it. When an option affects both, change
 * MakeSpritePixelKey and FillPixelBlock together.
 */
#include "graphics/sprite_shader.h"

#include <algorithm>

#include "graphics/graph_engine.h"
#include "graphics/shader_sources.h"

namespace graphengined3d11 {

bool CSpriteShader::SetVertexShader(bool vertexW) {
    return BindVertexProgram(platform::gpu::EShaderFamily::Sprite, vertexW ? kSpriteVertexKeyW : kSpriteVertexKey,
                             kSpriteElements);
}

// BlendType fills the two lowest bits, so it must stay within 0 to 3; a 4 would read as
// kSpriteKeyMulAlpha. Colours that change nothing set no bit: BlendType 2 with MultiplyColor
// 0x80FFFFFF and a clip gives 0x2 | 0x4 | 0x100 = 0x106.
uint32_t CSpriteShader::MakeSpritePixelKey(const SSpriteShaderParam& param) {
    uint32_t key = static_cast<uint32_t>(param.BlendType);
    if ((param.MultiplyColor >> 24) < 255) key |= kSpriteKeyMulAlpha;
    if (param.UseTextureAlpha) key |= kSpriteKeyTextureAlpha;
    if ((param.AddColor & 0x00FFFFFF) != 0) key |= kSpriteKeyAddColor;
    if ((param.MultiplyColor & 0x00FFFFFF) != 0x00FFFFFF) key |= kSpriteKeyMulColor;
    if (param.UseMask) key |= kSpriteKeyMask;
    if (param.YuvTexture) key |= kSpriteKeyYuv;
    if (param.UseMask || param.UseClip) key |= kSpriteKeyClip;
    return key;
}

void CSpriteShader::FillPixelBlock(const SSpriteShaderParam& param, float out[16]) {
    out[0] = ArgbUnit(param.MultiplyColor, 16);
    out[1] = ArgbUnit(param.MultiplyColor, 8);
    out[2] = ArgbUnit(param.MultiplyColor, 0);
    out[3] = ArgbUnit(param.MultiplyColor, 24);
    out[4] = ArgbUnit(param.AddColor, 16);
    out[5] = ArgbUnit(param.AddColor, 8);
    out[6] = ArgbUnit(param.AddColor, 0);
    out[7] = param.SubtractAddColor ? -1.0f : 1.0f;
    if (param.UseMask && !param.UseClip) {
        out[8] = param.MaskLeft;
        out[9] = param.MaskTop;
        out[10] = param.MaskRight;
        out[11] = param.MaskBottom;
    } else if (param.UseClip && !param.UseMask) {
        out[8] = param.ClipLeft;
        out[9] = param.ClipTop;
        out[10] = param.ClipRight;
        out[11] = param.ClipBottom;
    } else {
        // With both on, the overlap counts: a mask from 0 to 100 and a clip from 50 to 200 leave
        // 50 to 100. With both off this branch runs too, but the key then has no clip bit.
        out[8] = std::max(param.MaskLeft, param.ClipLeft);
        out[9] = std::max(param.MaskTop, param.ClipTop);
        out[10] = std::min(param.MaskRight, param.ClipRight);
        out[11] = std::min(param.MaskBottom, param.ClipBottom);
    }
    // A mask size of 0 gives an infinite scale; the GPU computes what it
    // computes with it and nothing on the CPU turns it into an integer.
    out[12] = 1.0f / param.MaskWidth;
    out[13] = 1.0f / param.MaskHeight;
    out[14] = param.MaskLeft;
    out[15] = param.MaskTop;
}

common::CInterfacePtr<CPixelShader> CSpriteShader::LoadPixelShader(uint32_t key) {
    return MakePixelShader(m_archive, m_engine, platform::gpu::EShaderFamily::Sprite, key);
}

bool CSpriteShader::SetPixelShader(const SSpriteShaderParam& param) {
    float block[16];
    FillPixelBlock(param, block);
    return BindPixelProgram(platform::gpu::EShaderFamily::Sprite, MakeSpritePixelKey(param), block, sizeof block);
}

}  // namespace graphengined3d11
