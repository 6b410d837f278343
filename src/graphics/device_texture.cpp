#include "graphics/device_texture.h"

#include <cstring>
#include <new>
#include <vector>

#include "graphics/graph_engine.h"
#include "graphics/surface_factory.h"

namespace graphengined3d11 {

using namespace platform::gpu;

int32_t MipLevelCount(int32_t width, int32_t height, bool mipLevels) {
    if (!mipLevels) return 1;
    int32_t levels = 1;
    while (width > 1 && height > 1 && width % 2 == 0 && height % 2 == 0) {
        width /= 2;
        height /= 2;
        ++levels;
    }
    return levels;
}

bool HalveBox(const uint8_t* source, int32_t sourcePitch, int32_t sourceWidth, int32_t sourceHeight,
              uint8_t* destination, int32_t destinationPitch, int32_t destinationWidth, int32_t destinationHeight) {
    if (!source || !destination || destinationWidth < 1 || destinationHeight < 1 ||
        sourceWidth != destinationWidth * 2 || sourceHeight != destinationHeight * 2)
        return false;
    for (int32_t y = 0; y < destinationHeight; ++y) {
        const uint8_t* top = source + ptrdiff_t{2 * y} * sourcePitch;
        const uint8_t* bottom = top + sourcePitch;
        uint8_t* out = destination + ptrdiff_t{y} * destinationPitch;
        for (int32_t x = 0; x < destinationWidth; ++x, top += 8, bottom += 8, out += 4)
            for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>((top[c] + top[c + 4] + bottom[c] + bottom[c + 4]) >> 2);
    }
    return true;
}

bool BindViewToStage(CGraphEngine* engine, const GpuShaderResourceView& view, int32_t stage, int32_t filter,
                     bool clamp) {
    if (!engine || !view) return false;
    if (!engine->Device().SetShaderResource(static_cast<uint32_t>(stage), view)) return false;
    return engine->SamplerStates().Bind(static_cast<uint32_t>(stage), static_cast<uint32_t>(filter), clamp,
                                        engine->GetContext());
}

namespace {

// One level of the chain in memory, rows one 16-byte-aligned pitch apart as
// in every surface.
struct SMipLevelPixels {
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
    std::vector<uint8_t> bytes;

    bool Size(int32_t w, int32_t h) {
        if (w < 1 || h < 1) return false;
        width = w;
        height = h;
        pitch = surfacefactory::SurfacePitch(w);
        try {
            bytes.assign(static_cast<size_t>(pitch) * static_cast<size_t>(h), 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    void Fill(uint8_t red, uint8_t green, uint8_t blue) {
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* row = bytes.data() + ptrdiff_t{y} * pitch;
            for (int32_t x = 0; x < width; ++x) {
                row[x * 4] = red;
                row[x * 4 + 1] = green;
                row[x * 4 + 2] = blue;
            }
        }
    }
};

// The mip-colouring debug view: level 0 blue, 1 green, 2 red, the rest cyan.
void FillWithLevelColour(SMipLevelPixels& level, int32_t index) {
    static constexpr uint8_t kColours[4][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {0, 255, 255}};
    const uint8_t* colour = kColours[index < 3 ? index : 3];
    level.Fill(colour[0], colour[1], colour[2]);
}

}  // namespace

CTexture::~CTexture() { ReleaseResources(); }

bool CTexture::Create(ISurface* surface, bool mipLevels) {
    ReleaseResources();
    if (!m_engine || !surface || !m_engine->GetDevice()) return false;
    const int32_t width = surface->GetWidth(), height = surface->GetHeight();
    uint8_t* origin = surface->GetPixelAddress(0, 0);
    if (width < 1 || height < 1 || !origin || surface->GetBitsPerPixel() != 32 ||
        surface->GetPitch() < int64_t{width} * 4)
        return false;
    const bool coloured = mipLevels && m_engine->GetMipColoring();
    const int32_t levelCount = MipLevelCount(width, height, mipLevels);

    std::vector<SMipLevelPixels> levels(static_cast<size_t>(levelCount));
    std::vector<SSubresourceData> initial(static_cast<size_t>(levelCount));
    if (coloured) {
        if (!surface->HasPixels() && !surface->HasAlpha()) return false;
        if (!levels[0].Size(width, height)) return false;
        FillWithLevelColour(levels[0], 0);
        initial[0] = {levels[0].bytes.data(), static_cast<uint32_t>(levels[0].pitch)};
    } else {
        initial[0] = {origin, static_cast<uint32_t>(surface->GetPitch())};
    }
    for (int32_t n = 1; n < levelCount; ++n) {
        SMipLevelPixels& level = levels[static_cast<size_t>(n)];
        if (!level.Size(width >> n, height >> n)) return false;
        if (coloured) {
            FillWithLevelColour(level, n);
        } else {
            const auto* above = static_cast<const uint8_t*>(initial[static_cast<size_t>(n - 1)].data);
            const auto abovePitch = static_cast<int32_t>(initial[static_cast<size_t>(n - 1)].rowPitch);
            if (!HalveBox(above, abovePitch, width >> (n - 1), height >> (n - 1), level.bytes.data(), level.pitch,
                          level.width, level.height))
                return false;
        }
        initial[static_cast<size_t>(n)] = {level.bytes.data(), static_cast<uint32_t>(level.pitch)};
    }

    STexture2DDesc desc;
    desc.width = static_cast<uint32_t>(width);
    desc.height = static_cast<uint32_t>(height);
    desc.mipLevels = static_cast<uint32_t>(levelCount);
    desc.format = EFormat::R8G8B8A8_Unorm;
    desc.usage = EUsage::Immutable;
    desc.bindFlags = kBindShaderResource;
    m_texture = m_engine->GetDevice()->CreateTexture2D(desc, initial.data());
    if (!m_texture) return false;
    m_view = m_engine->GetDevice()->CreateShaderResourceView(m_texture);
    if (!m_view) {
        m_texture.reset();
        return false;
    }
    m_source.Assign(surface);
    m_width = width;
    m_height = height;
    m_hasPixels = surface->HasPixels();
    m_hasAlpha = surface->HasAlpha();
    m_mipLevels = mipLevels;
    const int64_t bytes = int64_t{width} * height * 4;
    m_memorySize = static_cast<int32_t>(mipLevels ? bytes * 3 / 2 : bytes);
    return true;
}

void CTexture::ReleaseResources() {
    m_view.reset();
    m_texture.reset();
    m_source.Reset();
    m_width = m_height = 0;
    m_hasPixels = m_hasAlpha = m_mipLevels = false;
    m_memorySize = 0;
}

bool CTexture::SetToStage(int32_t stage, int32_t filter, int32_t, bool clamp) {
    return BindViewToStage(m_engine, m_view, stage, filter, clamp);
}

bool CTexture::ReleaseDeviceObjects() {
    m_view.reset();
    m_texture.reset();
    return true;
}

bool CTexture::Restore() {
    if (!m_source.IsValid()) return true;
    // Without a device the rebuild could only fail and drop the surface the
    // next one needs.
    if (!m_engine || !m_engine->GetDevice()) return false;
    common::CInterfacePtr<ISurface> source;
    source.MoveAssign(m_source);
    return Create(source.Get(), m_mipLevels);
}

void CTexture::DetachEngine() {
    ReleaseDeviceObjects();
    m_engine = nullptr;
}

}  // namespace graphengined3d11
