// The sprite shaders: the vertex and pixel programs, input layout and
// constant blocks with which the engine draws one 2D sprite. Programs come
// by key from the sprite shader archive among the program's resources and
// are kept by key; the pixel key is made from the sprite's drawing options.
//
// The pixel block is four float4: MulColor, AddColor (w: +1 or -1),
// ClipAreaRect (left, top, right, bottom) and AlphaClipperSize (1 / mask
// width, 1 / mask height, mask left, mask top). The sprite's picture is bound
// at pixel stage 0 and the mask at stage 1 by whoever draws.
#pragma once

#include <cstdint>

#include "foundation/interface.h"
#include "graphics/gpu_handles.h"
#include "graphics/shader_set_base.h"
#include "graphics/shader_sources.h"
#include "graphics/shaders.h"

namespace graphengined3d11 {

class CGraphEngine;

struct SSpriteShaderParam {
    int32_t BlendType = 0;  // 0 to 3
    bool UseTextureAlpha = false;
    uint32_t MultiplyColor = 0xFFFFFFFF;  // ARGB
    uint32_t AddColor = 0;                // ARGB; the alpha byte is not used
    bool SubtractAddColor = false;
    bool YuvTexture = false;
    bool UseMask = false;
    float MaskLeft = 0, MaskTop = 0, MaskRight = 0, MaskBottom = 0;
    float MaskWidth = 0, MaskHeight = 0;
    bool UseClip = false;
    float ClipLeft = 0, ClipTop = 0, ClipRight = 0, ClipBottom = 0;
};

// Key bits of the sprite pixel programs.
inline constexpr uint32_t kSpriteKeyMulAlpha = 0x4;
inline constexpr uint32_t kSpriteKeyTextureAlpha = 0x8;
inline constexpr uint32_t kSpriteKeyAddColor = 0x10;
inline constexpr uint32_t kSpriteKeyMulColor = 0x20;
inline constexpr uint32_t kSpriteKeyMask = 0x40;
inline constexpr uint32_t kSpriteKeyYuv = 0x80;
inline constexpr uint32_t kSpriteKeyClip = 0x100;

class CSpriteShader : public CShaderSetBase {
public:
    static constexpr uint32_t kVertexBlockSize = 16;
    static constexpr uint32_t kPixelBlockSize = 64;

    explicit CSpriteShader(CGraphEngine* engine = nullptr)
        : CShaderSetBase(engine, kVertexBlockSize, kPixelBlockSize) {}
    virtual ~CSpriteShader() = default;

    // Reset, then the archive from the program's resource and new blocks
    // (the blocks only with an engine).
    bool Init(void* moduleInstance) { return LoadSet(moduleInstance, kSpriteShaderResource); }
    // The engine's device, or the given one when there is no engine.
    bool CreateConstantBuffers(GpuDevice* device = nullptr) { return CreateBlocks(device); }
    bool ReleaseConstantBuffers() {
        ReleaseBlocks();
        return true;
    }
    // Blocks released, caches emptied, archive cleared.
    void Reset() { ClearSet(); }

    // vertexW: the vertices carry their own clip-space w in texture
    // coordinate 1.
    bool SetVertexShader(bool vertexW);
    bool SetPixelShader(const SSpriteShaderParam& param);
    static uint32_t MakeSpritePixelKey(const SSpriteShaderParam& param);
    // The 16 floats of the pixel block for the options.
    static void FillPixelBlock(const SSpriteShaderParam& param, float out[16]);
    common::CInterfacePtr<CPixelShader> LoadPixelShader(uint32_t key);
};

}  // namespace graphengined3d11
