// The screen shaders: one vertex program that maps target pixels to clip
// space and 32 pixel programs, one per combination of five switches, taken
// by key from the screen shader archive among the program's resources and
// kept by key. The vertex block holds ToScreen = (2 / w, -2 / h, -1, 1); the
// pixel block MulColor.
#pragma once

#include <cstdint>

#include "foundation/interface.h"
#include "graphics/constant_buffer.h"
#include "graphics/gpu_handles.h"
#include "graphics/shader_archive.h"
#include "graphics/shaders.h"

namespace graphengined3d11 {

class CGraphEngine;

class CScreenShaderSet {
public:
    static constexpr uint32_t kBlockSize = 16;

    explicit CScreenShaderSet(CGraphEngine* engine = nullptr) : m_engine(engine) {}
    ~CScreenShaderSet();
    CScreenShaderSet(const CScreenShaderSet&) = delete;
    CScreenShaderSet& operator=(const CScreenShaderSet&) = delete;

    // Clear, then the archive from the program's resource and new blocks
    // (the blocks only with an engine).
    bool Load(void* moduleInstance);
    // The engine's device, or the given one when there is no engine.
    bool CreateBuffers(GpuDevice* device = nullptr);
    bool ReleaseBuffers();
    void Clear();

    // The size of the target the positions are given in.
    bool SetVertexShader(int32_t width, int32_t height);
    // multiplyColor is ARGB; 0xFFFFFFFF means none.
    bool SetPixelShader(bool texture, bool vertexColor, bool vertexAlpha, bool textureAlpha, uint32_t multiplyColor);
    static uint32_t MakeScreenPixelKey(bool texture, bool vertexColor, bool vertexAlpha, bool textureAlpha,
                                       uint32_t multiplyColor);
    static void FillVertexBlock(int32_t width, int32_t height, float out[4]);

    size_t CachedPixelShaders() const { return m_pixelShaders.size(); }
    size_t CachedVertexShaders() const { return m_vertexShaders.size(); }

private:
    GpuDevice* Device(GpuDevice* given) const;

    CGraphEngine* m_engine;
    graphengine::CShaderArchive m_archive;
    VertexShaderCache m_vertexShaders;
    PixelShaderCache m_pixelShaders;
    CConstantBuffer m_vertexBlock;
    CConstantBuffer m_pixelBlock;
};

}  // namespace graphengined3d11
