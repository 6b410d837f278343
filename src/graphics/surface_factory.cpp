#include "graphics/surface_factory.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace surfacefactory {

namespace {

// Width and height are each below 2^31, but pitch x height is not: a surface
// that large is refused rather than wrapped into a short buffer.
constexpr int64_t kMaxSurfaceBytes = int64_t{1} << 31;

class CSurface final : public common::SuicideRefCounter<ISurface> {
public:
    bool Init(int32_t width, int32_t height, bool pixels, bool alpha) {
        if (width < 1 || height < 1) return false;
        const int64_t pitch = (int64_t{width} * 4 + 15) & ~int64_t{15};
        const int64_t bytes = pitch * height + 40;
        if (pitch > INT32_MAX || bytes > kMaxSurfaceBytes) return false;
        try {
            m_buffer.assign(static_cast<size_t>(bytes), 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        const auto address = reinterpret_cast<uintptr_t>(m_buffer.data());
        m_origin = m_buffer.data() + (((address + 7) & ~uintptr_t{7}) - address);
        m_width = width;
        m_height = height;
        m_pitch = static_cast<int32_t>(pitch);
        m_hasPixels = pixels;
        m_hasAlpha = alpha;
        return true;
    }

    uint8_t* GetPixelAddress(int32_t x, int32_t y) override {
        return m_origin + ptrdiff_t{x} * kBytesPerPixel + ptrdiff_t{y} * m_pitch;
    }
    uint8_t* GetExtraPlaneAddress(int32_t, int32_t) override { return nullptr; }
    int32_t GetWidth() override { return m_width; }
    int32_t GetHeight() override { return m_height; }
    int32_t GetBitsPerPixel() override { return 32; }
    int32_t GetPitch() override { return m_pitch; }
    int32_t GetExtraPlanePitch() override { return 0; }
    bool HasPixels() override { return m_hasPixels; }
    bool HasAlpha() override { return m_hasAlpha; }

private:
    static constexpr int32_t kBytesPerPixel = 4;

    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_pitch = 0;
    bool m_hasPixels = false;
    bool m_hasAlpha = false;
    std::vector<uint8_t> m_buffer;
    uint8_t* m_origin = nullptr;
};

ISurface* MakeSurface(int32_t width, int32_t height, bool pixels, bool alpha) {
    auto* surface = new (std::nothrow) CSurface();
    if (!surface) return nullptr;
    if (!surface->Init(width, height, pixels, alpha)) {
        delete surface;
        return nullptr;
    }
    return surface;
}

class CSurfaceFactory final : public common::SuicideRefCounter<ISurfaceFactory> {
public:
    ISurface* CreateSurface(int32_t width, int32_t height, int32_t bitsPerPixel) override {
        if (bitsPerPixel != 32) return nullptr;
        return MakeSurface(width, height, true, true);
    }
    ISurface* CreatePixelSurface(int32_t width, int32_t height, int32_t bitsPerPixel) override {
        if (bitsPerPixel != 32) return nullptr;
        return MakeSurface(width, height, true, false);
    }
    ISurface* CreateAlphaSurface(int32_t width, int32_t height) override {
        return MakeSurface(width, height, false, true);
    }
};

common::CInterfacePtr<ISurfaceFactory>& FactorySingleton() {
    static common::CInterfacePtr<ISurfaceFactory> factory;
    return factory;
}

}  // namespace

bool CreateSurfaceFactory() {
    // One step under the holder's lock: a reader never sees it empty.
    FactorySingleton().Attach(new CSurfaceFactory());
    return true;
}

void DestroySurfaceFactory() { FactorySingleton().Reset(); }

common::CInterfacePtr<ISurfaceFactory> GetSurfaceFactory() { return FactorySingleton(); }

}  // namespace surfacefactory
