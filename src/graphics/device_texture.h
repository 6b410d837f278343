// Device textures: a 32-bit surface as an RGBA8 texture, optionally with a
// mip chain built on the CPU by 2x2 box averages. The texture keeps the
// surface, which is what lets it be rebuilt after a lost device.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/gpu_handles.h"
#include "graphics/graph_interfaces.h"
#include "graphics/resource_registry.h"

namespace graphengined3d11 {

// 1 without mips; with them, one more level for each halving while both
// sides are above 1 and even (256x256: 9, 256x128: 8, 100x60: 3, odd: 1).
int32_t MipLevelCount(int32_t width, int32_t height, bool mipLevels);

// Halves a 32-bit picture: each byte of a destination pixel is the sum of
// the same byte of its 2x2 source pixels shifted right by 2. False unless
// the source is exactly twice the destination in both directions.
bool HalveBox(const uint8_t* source, int32_t sourcePitch, int32_t sourceWidth, int32_t sourceHeight,
              uint8_t* destination, int32_t destinationPitch, int32_t destinationWidth, int32_t destinationHeight);

// One level of a mip chain: 32-bit pixels, rows pitch bytes apart.
struct SMipLevel {
    const uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// A texture's mip chain as its upload takes it: levels[0] is the picture
// itself, each level after it halved from the one above into memory that
// the calling thread keeps for its next chain (valid until then). False
// when memory runs out.
bool BuildMipChain(const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height, int32_t levelCount,
                   std::vector<SMipLevel>& levels);

// Binds a shader view to a pixel-shader stage with the sampler of a filter
// kind: what every texture's SetToStage does.
bool BindViewToStage(CGraphEngine* engine, const GpuShaderResourceView& view, int32_t stage, int32_t filter,
                     bool clamp);

class CTexture final : public CRegisteredResource<ITexture, CTexture> {
public:
    explicit CTexture(CGraphEngine* engine) : CRegisteredResource(engine) {}
    ~CTexture() override;

    bool Create(ISurface* surface, bool mipLevels) override;
    void ReleaseResources() override;
    bool IsCreated() override { return m_view != nullptr; }
    bool HasPixels() override { return m_hasPixels; }
    bool HasAlpha() override { return m_hasAlpha; }
    int32_t GetWidth() override { return m_width; }
    int32_t GetHeight() override { return m_height; }
    int32_t GetImageWidth() override { return m_width; }
    int32_t GetImageHeight() override { return m_height; }
    bool SetToStage(int32_t stage, int32_t filter, int32_t unused, bool clamp) override;

    // Registry operations.
    bool ReleaseDeviceObjects();
    bool Restore();
    void DetachEngine();

    const GpuTexture& Texture() const { return m_texture; }
    const GpuShaderResourceView& View() const { return m_view; }

private:
    GpuTexture m_texture;
    GpuShaderResourceView m_view;
    common::CInterfacePtr<ISurface> m_source;
    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_hasPixels = false;
    bool m_hasAlpha = false;
    bool m_mipLevels = false;
};

}  // namespace graphengined3d11
