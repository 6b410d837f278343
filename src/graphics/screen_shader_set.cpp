#include "graphics/screen_shader_set.h"

#include <vector>

#include "graphics/graph_engine.h"
#include "graphics/shader_sources.h"

namespace graphengined3d11 {

CScreenShaderSet::~CScreenShaderSet() { Clear(); }

GpuDevice* CScreenShaderSet::Device(GpuDevice* given) const { return m_engine ? m_engine->GetDevice() : given; }

bool CScreenShaderSet::Load(void* moduleInstance) {
    Clear();
    if (!LoadBuiltInShaderArchive(m_archive, moduleInstance, kScreenShaderResource)) return false;
    // Made without its engine, the set can draw nothing: it keeps the archive
    // and waits for the device that Resume hands to CreateBuffers.
    return !m_engine || CreateBuffers();
}

bool CScreenShaderSet::CreateBuffers(GpuDevice* device) {
    GpuDevice* target = Device(device);
    return m_vertexBlock.Create(kBlockSize, target) && m_pixelBlock.Create(kBlockSize, target);
}

bool CScreenShaderSet::ReleaseBuffers() {
    m_vertexBlock.Release();
    m_pixelBlock.Release();
    return true;
}

void CScreenShaderSet::Clear() {
    m_vertexBlock.Release();
    m_pixelBlock.Release();
    m_vertexShaders.clear();
    m_pixelShaders.clear();
    m_archive.Clear();
}

void CScreenShaderSet::FillVertexBlock(int32_t width, int32_t height, float out[4]) {
    out[0] = 1.0f / static_cast<float>(width) * 2.0f;
    out[1] = -2.0f / static_cast<float>(height);
    out[2] = -1.0f;
    out[3] = 1.0f;
}

bool CScreenShaderSet::SetVertexShader(int32_t width, int32_t height) {
    if (!m_engine) return false;
    CVertexShader* shader = CachedVertexShader(m_vertexShaders, m_archive, m_engine,
                                               platform::gpu::EShaderFamily::Screen, kScreenVertexKey, kScreenElements);
    if (!shader || !shader->Bind()) return false;
    if (!m_vertexBlock.BindVS(0, *m_engine)) return false;
    float block[4];
    FillVertexBlock(width, height, block);
    return m_vertexBlock.Update(block, sizeof block, m_engine->GetContext());
}

uint32_t CScreenShaderSet::MakeScreenPixelKey(bool texture, bool vertexColor, bool vertexAlpha, bool textureAlpha,
                                              uint32_t multiplyColor) {
    return (texture ? 16u : 0u) + (vertexColor ? 8u : 0u) + (vertexAlpha ? 4u : 0u) + (textureAlpha ? 2u : 0u) +
           (multiplyColor != 0xFFFFFFFF ? 1u : 0u);
}

bool CScreenShaderSet::SetPixelShader(bool texture, bool vertexColor, bool vertexAlpha, bool textureAlpha,
                                      uint32_t multiplyColor) {
    if (!m_engine) return false;
    const uint32_t key = MakeScreenPixelKey(texture, vertexColor, vertexAlpha, textureAlpha, multiplyColor);
    CPixelShader* shader =
        CachedPixelShader(m_pixelShaders, m_archive, m_engine, platform::gpu::EShaderFamily::Screen, key);
    if (!shader) return false;
    m_engine->BindPixelShader(shader->DeviceShader());
    if (!m_pixelBlock.BindPS(*m_engine)) return false;
    constexpr float kScale = 0.003921569f;
    const float block[4] = {static_cast<float>((multiplyColor >> 16) & 0xFF) * kScale,
                            static_cast<float>((multiplyColor >> 8) & 0xFF) * kScale,
                            static_cast<float>(multiplyColor & 0xFF) * kScale,
                            static_cast<float>(multiplyColor >> 24) * kScale};
    return m_pixelBlock.Update(block, sizeof block, m_engine->GetContext());
}

}  // namespace graphengined3d11
