/*
 * Loads a set's shader archive, makes shaders from it by key on first use, and binds them with
 * their constant blocks. LoadSet has to succeed before the Bind calls can find anything. Binding a
 * pixel program also sends its constants, while vertex constants go separately through
 * UpdateVertexBlock.
 */
#include "graphics/shader_set_base.h"

#include "graphics/graph_engine.h"
#include "graphics/shader_sources.h"

namespace graphengined3d11 {

bool CShaderSetBase::LoadSet(void* moduleInstance, uint32_t resourceId) {
    ClearSet();
    if (!LoadBuiltInShaderArchive(m_archive, moduleInstance, resourceId)) return false;
    // A null device is enough here because CreateBlocks takes the engine's own device when there
    // is an engine.
    return !m_engine || CreateBlocks(nullptr);
}

bool CShaderSetBase::CreateBlocks(GpuDevice* device) {
    GpuDevice* target = m_engine ? m_engine->GetDevice() : device;
    return m_vertexBlock.Create(m_vertexBlockSize, target) && m_pixelBlock.Create(m_pixelBlockSize, target);
}

void CShaderSetBase::ReleaseBlocks() {
    m_vertexBlock.Release();
    m_pixelBlock.Release();
}

void CShaderSetBase::ClearSet() {
    ReleaseBlocks();
    // The caches are searched by key alone, so a shader left from the old archive would answer for
    // the same key of the next one.
    m_vertexShaders.clear();
    m_pixelShaders.clear();
    m_archive.Clear();
}

bool CShaderSetBase::BindVertexProgram(platform::gpu::EShaderFamily family, uint32_t key,
                                       const std::vector<int32_t>& elementIds) {
    if (!m_engine) return false;
    CVertexShader* shader = CachedVertexShader(m_vertexShaders, m_archive, m_engine, family, key, elementIds);
    if (!shader || !shader->Bind()) return false;
    return m_vertexBlock.BindVS(0, *m_engine);
}

bool CShaderSetBase::BindPixelProgram(platform::gpu::EShaderFamily family, uint32_t key, const float* block,
                                      size_t size) {
    if (!m_engine) return false;
    CPixelShader* shader = CachedPixelShader(m_pixelShaders, m_archive, m_engine, family, key);
    if (!shader) return false;
    m_engine->BindPixelShader(shader->DeviceShader());
    if (!m_pixelBlock.BindPS(*m_engine)) return false;
    return m_pixelBlock.Update(block, size, m_engine->GetContext());
}

bool CShaderSetBase::UpdateVertexBlock(const float* block, size_t size) {
    return m_engine && m_vertexBlock.Update(block, size, m_engine->GetContext());
}

}  // namespace graphengined3d11
