// What the sprite shader and the screen shader set share: an archive of
// programs read from the program's resources, the shaders made from it by
// key, and one vertex and one pixel constant block, all on one engine.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/constant_buffer.h"
#include "graphics/gpu_handles.h"
#include "graphics/shader_archive.h"
#include "graphics/shaders.h"

namespace graphengined3d11 {

class CGraphEngine;

// One byte of an ARGB colour (shift 24 alpha, 16 red, 8 green, 0 blue) in
// the 0 to 1 of the constant blocks.
inline float ArgbUnit(uint32_t argb, int shift) {
    return static_cast<float>((argb >> shift) & 0xFF) * 0.003921569f;
}

class CShaderSetBase {
public:
    CShaderSetBase(const CShaderSetBase&) = delete;
    CShaderSetBase& operator=(const CShaderSetBase&) = delete;

    graphengine::CShaderArchive& Archive() { return m_archive; }
    size_t CachedVertexShaders() const { return m_vertexShaders.size(); }
    size_t CachedPixelShaders() const { return m_pixelShaders.size(); }

protected:
    CShaderSetBase(CGraphEngine* engine, uint32_t vertexBlockSize, uint32_t pixelBlockSize)
        : m_engine(engine), m_vertexBlockSize(vertexBlockSize), m_pixelBlockSize(pixelBlockSize) {}
    ~CShaderSetBase() { ClearSet(); }

    // ClearSet, the archive of the resource, and the blocks. Made without its
    // engine, a set can draw nothing: it keeps the archive and waits for the
    // device that Resume hands to CreateBlocks.
    bool LoadSet(void* moduleInstance, uint32_t resourceId);
    // On the engine's device, or the given one when there is no engine.
    bool CreateBlocks(GpuDevice* device);
    void ReleaseBlocks();
    // Blocks released, caches emptied, archive cleared.
    void ClearSet();

    // Binds the key's shader and layout, then the vertex block at slot 0.
    bool BindVertexProgram(platform::gpu::EShaderFamily family, uint32_t key, const std::vector<int32_t>& elementIds);
    // Binds the key's shader, then the pixel block, and sends it the floats.
    bool BindPixelProgram(platform::gpu::EShaderFamily family, uint32_t key, const float* block, size_t size);
    // Sends the vertex block the floats.
    bool UpdateVertexBlock(const float* block, size_t size);

    CGraphEngine* m_engine;
    graphengine::CShaderArchive m_archive;
    VertexShaderCache m_vertexShaders;
    PixelShaderCache m_pixelShaders;

private:
    uint32_t m_vertexBlockSize;
    uint32_t m_pixelBlockSize;
    CConstantBuffer m_vertexBlock;
    CConstantBuffer m_pixelBlock;
};

}  // namespace graphengined3d11
