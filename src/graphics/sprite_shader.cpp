#include "graphics/sprite_shader.h"

#include <algorithm>

#include "graphics/graph_engine.h"
#include "graphics/shader_sources.h"

namespace graphengined3d11 {
namespace {

constexpr float kSpriteByteScale = 0.003921569f;

float SpriteColorByte(uint32_t argb, int shift) {
    return static_cast<float>((argb >> shift) & 0xFF) * kSpriteByteScale;
}

}  // namespace

CSpriteShader::~CSpriteShader() { Reset(); }

GpuDevice* CSpriteShader::Device(GpuDevice* given) const {
    return m_engine ? m_engine->GetDevice() : given;
}

bool CSpriteShader::Init(void* moduleInstance) {
    Reset();
    if (!LoadBuiltInShaderArchive(m_archive, moduleInstance, kSpriteShaderResource)) return false;
    // Made without its engine, the set can draw nothing: it keeps the archive
    // and waits for the device that Resume hands to CreateConstantBuffers.
    return !m_engine || CreateConstantBuffers();
}

bool CSpriteShader::CreateConstantBuffers(GpuDevice* device) {
    GpuDevice* target = Device(device);
    return m_vertexBlock.Create(kVertexBlockSize, target) && m_pixelBlock.Create(kPixelBlockSize, target);
}

bool CSpriteShader::ReleaseConstantBuffers() {
    m_vertexBlock.Release();
    m_pixelBlock.Release();
    return true;
}

void CSpriteShader::Reset() {
    m_vertexBlock.Release();
    m_pixelBlock.Release();
    m_vertexShaders.clear();
    m_pixelShaders.clear();
    m_archive.Clear();
}

bool CSpriteShader::SetVertexShader(bool vertexW) {
    if (!m_engine) return false;
    const uint32_t key = vertexW ? kSpriteVertexKeyW : kSpriteVertexKey;
    CVertexShader* shader = CachedVertexShader(m_vertexShaders, m_archive, m_engine,
                                               platform::gpu::EShaderFamily::Sprite, key, kSpriteElements);
    if (!shader || !shader->Bind()) return false;
    return m_vertexBlock.BindVS(0, *m_engine);
}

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
    out[0] = SpriteColorByte(param.MultiplyColor, 16);
    out[1] = SpriteColorByte(param.MultiplyColor, 8);
    out[2] = SpriteColorByte(param.MultiplyColor, 0);
    out[3] = SpriteColorByte(param.MultiplyColor, 24);
    out[4] = SpriteColorByte(param.AddColor, 16);
    out[5] = SpriteColorByte(param.AddColor, 8);
    out[6] = SpriteColorByte(param.AddColor, 0);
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
    if (!m_engine) return false;
    CPixelShader* shader = CachedPixelShader(m_pixelShaders, m_archive, m_engine,
                                             platform::gpu::EShaderFamily::Sprite, MakeSpritePixelKey(param));
    if (!shader) return false;
    m_engine->BindPixelShader(shader->DeviceShader());
    if (!m_pixelBlock.BindPS(*m_engine)) return false;
    float block[16];
    FillPixelBlock(param, block);
    return m_pixelBlock.Update(block, sizeof block, m_engine->GetContext());
}

}  // namespace graphengined3d11
