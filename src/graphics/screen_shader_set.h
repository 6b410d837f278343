// The screen shaders: one vertex program that maps target pixels to clip
// space and 32 pixel programs, one per combination of five switches, taken
// by key from the screen shader archive among the program's resources and
// kept by key. The vertex block holds ToScreen = (2 / w, -2 / h, -1, 1); the
// pixel block MulColor.
#pragma once

#include <cstdint>

#include "graphics/gpu_handles.h"
#include "graphics/shader_set_base.h"
#include "graphics/shader_sources.h"

namespace graphengined3d11 {

class CGraphEngine;

class CScreenShaderSet : public CShaderSetBase {
public:
    static constexpr uint32_t kBlockSize = 16;

    explicit CScreenShaderSet(CGraphEngine* engine = nullptr) : CShaderSetBase(engine, kBlockSize, kBlockSize) {}

    // Clear, then the archive from the program's resource and new blocks
    // (the blocks only with an engine).
    bool Load(void* moduleInstance) { return LoadSet(moduleInstance, kScreenShaderResource); }
    // The engine's device, or the given one when there is no engine.
    bool CreateBuffers(GpuDevice* device = nullptr) { return CreateBlocks(device); }
    bool ReleaseBuffers() {
        ReleaseBlocks();
        return true;
    }
    void Clear() { ClearSet(); }

    // The size of the target the positions are given in.
    bool SetVertexShader(int32_t width, int32_t height);
    // multiplyColor is ARGB; 0xFFFFFFFF means none.
    bool SetPixelShader(bool texture, bool vertexColor, bool vertexAlpha, bool textureAlpha, uint32_t multiplyColor);
    static uint32_t MakeScreenPixelKey(bool texture, bool vertexColor, bool vertexAlpha, bool textureAlpha,
                                       uint32_t multiplyColor);
    static void FillVertexBlock(int32_t width, int32_t height, float out[4]);
};

}  // namespace graphengined3d11
