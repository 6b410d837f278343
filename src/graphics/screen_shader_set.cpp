#include "graphics/screen_shader_set.h"

#include <vector>

#include "foundation/win32only/resource.h"
#include "graphics/graph_engine.h"
#include "graphics/shader_sources.h"

namespace graphengined3d11 {

CScreenShaderSet::~CScreenShaderSet() { Clear(); }

GpuDevice* CScreenShaderSet::Device(GpuDevice* given) const { return m_engine ? m_engine->GetDevice() : given; }

bool CScreenShaderSet::Load(void* moduleInstance) {
    Clear();
    RegisterBuiltInShaderResources();
    std::vector<uint8_t> bytes;
    if (!win32only::LoadResourceData(moduleInstance, kScreenShaderResource, "SLK", bytes) || bytes.empty())
        return false;
    if (!m_archive.LoadFromMemory(bytes)) return false;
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
    const auto key = static_cast<int32_t>(kScreenVertexKey);
    auto it = m_vertexShaders.find(key);
    if (it == m_vertexShaders.end()) {
        std::vector<uint8_t> bytes;
        if (!m_archive.Find(kScreenVertexKey, bytes) || bytes.empty()) return false;
        common::CInterfacePtr<CVertexShader> shader(new CVertexShader(m_engine));
        if (!shader.Get()->Create(platform::gpu::EShaderFamily::Screen, kScreenVertexKey, bytes.data(), bytes.size(),
                                  kScreenElements))
            return false;
        it = m_vertexShaders.emplace(key, std::move(shader)).first;
    }
    if (!it->second.Get()->Bind()) return false;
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
    auto it = m_pixelShaders.find(static_cast<int32_t>(key));
    if (it == m_pixelShaders.end()) {
        std::vector<uint8_t> bytes;
        if (!m_archive.Find(key, bytes) || bytes.empty()) return false;
        common::CInterfacePtr<CPixelShader> shader(new CPixelShader(m_engine));
        if (!shader.Get()->Create(platform::gpu::EShaderFamily::Screen, key, bytes.data(), bytes.size())) return false;
        it = m_pixelShaders.emplace(static_cast<int32_t>(key), std::move(shader)).first;
    }
    m_engine->BindPixelShader(it->second.Get()->DeviceShader());
    if (!m_pixelBlock.BindPS(*m_engine)) return false;
    constexpr float kScale = 0.003921569f;
    const float block[4] = {static_cast<float>((multiplyColor >> 16) & 0xFF) * kScale,
                            static_cast<float>((multiplyColor >> 8) & 0xFF) * kScale,
                            static_cast<float>(multiplyColor & 0xFF) * kScale,
                            static_cast<float>(multiplyColor >> 24) * kScale};
    return m_pixelBlock.Update(block, sizeof block, m_engine->GetContext());
}

}  // namespace graphengined3d11
