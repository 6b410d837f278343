/*
 * Makes 32-bit surfaces in plain memory and holds the one factory object that hands them out. The
 * factory's operations go through MakeSurface, which builds a CSurface and lets Init check the
 * size and lay out the buffer; CreateSurfaceToOverwrite takes the same path for this factory but
 * leaves the pixels uncleared. Surfaces keep no link to the factory, so replacing or destroying it
 * does not affect them.
 */
#include "graphics/surface_factory.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace surfacefactory {

namespace {

// Width and height are each below 2^31, but pitch x height is not: a surface
// that large is refused rather than wrapped into a short buffer.
constexpr int64_t kMaxSurfaceBytes = int64_t{1} << 31;

// -1 means no fill. Init reads it just for surfaces that are not cleared.
std::atomic<int> g_overwriteFillForTest{-1};

class CSurface final : public common::SuicideRefCounter<ISurface> {
public:
    // `cleared` false leaves the pixel bytes unset for a caller that writes
    // them all; everything around them is zero either way.
    bool Init(int32_t width, int32_t height, bool pixels, bool alpha, bool cleared) {
        if (width < 1 || height < 1) return false;
        // Rounds the row up to a multiple of 16 bytes: width 5 needs 20 bytes, 20 + 15 = 35, and
        // masking gives 32, so 12 bytes are padding. SurfacePitch in the header must keep giving
        // the same result.
        const int64_t pitch = (int64_t{width} * 4 + 15) & ~int64_t{15};
        // The pitch is checked first: a pitch past 2^31 times a large height
        // would overflow even 64 bits.
        if (pitch > INT32_MAX) return false;
        // The 40 spare bytes cover the up to 7 that aligning m_origin uses and leave at least 33
        // behind the last row.
        const int64_t bytes = pitch * height + 40;
        if (bytes > kMaxSurfaceBytes) return false;
        m_buffer.reset(new (std::nothrow) uint8_t[size_t(bytes)]);
        if (!m_buffer) return false;
        uint8_t* const begin = m_buffer.get();
        const auto address = reinterpret_cast<uintptr_t>(begin);
        // Moves up to the next multiple of 8: address 20 gives 24, a step of 4, and an aligned
        // address stays where it is.
        m_origin = begin + (((address + 7) & ~uintptr_t{7}) - address);
        if (cleared) {
            std::memset(begin, 0, size_t(bytes));
        } else {
            const size_t rowBytes = size_t(width) * size_t(kBytesPerPixel);
            const size_t padding = size_t(pitch) - rowBytes;
            uint8_t* const end = m_origin + pitch * height;
            std::memset(begin, 0, size_t(m_origin - begin));
            std::memset(end, 0, size_t(begin + bytes - end));
            const int fill = g_overwriteFillForTest.load(std::memory_order_relaxed);
            for (int64_t y = 0; y < height; ++y) {
                uint8_t* const row = m_origin + y * pitch;
                if (padding) std::memset(row + rowBytes, 0, padding);
                if (fill >= 0) std::memset(row, fill, rowBytes);
            }
        }
        m_width = width;
        m_height = height;
        m_pitch = static_cast<int32_t>(pitch);
        m_hasPixels = pixels;
        m_hasAlpha = alpha;
        return true;
    }

    // There is no bounds check: the caller keeps x and y within the width and height. Rows are
    // m_pitch apart, which can be more than width * 4.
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
    std::unique_ptr<uint8_t[]> m_buffer;
    uint8_t* m_origin = nullptr;
};

// Gives null when memory runs out or Init refuses the size; the surface is then deleted here
// because nobody else has it yet.
ISurface* MakeSurface(int32_t width, int32_t height, bool pixels, bool alpha, bool cleared = true) {
    auto* surface = new (std::nothrow) CSurface();
    if (!surface) return nullptr;
    if (!surface->Init(width, height, pixels, alpha, cleared)) {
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

// The copy holds its own reference, so a caller can go on using the factory after
// DestroySurfaceFactory.
common::CInterfacePtr<ISurfaceFactory> GetSurfaceFactory() { return FactorySingleton(); }

ISurface* CreateSurfaceToOverwrite(ISurfaceFactory* factory, SurfaceContent content, int32_t width, int32_t height) {
    if (!factory) return nullptr;
    const bool pixels = content != SurfaceContent::AlphaOnly;
    const bool alpha = content != SurfaceContent::ColourOnly;
    // Going straight to MakeSurface is right just for this module's own class; another
    // implementation may make its surfaces differently, so it is asked through its own operations.
    if (dynamic_cast<CSurfaceFactory*>(factory)) return MakeSurface(width, height, pixels, alpha, false);
    switch (content) {
    case SurfaceContent::ColourAndAlpha: return factory->CreateSurface(width, height, 32);
    case SurfaceContent::ColourOnly: return factory->CreatePixelSurface(width, height, 32);
    case SurfaceContent::AlphaOnly: return factory->CreateAlphaSurface(width, height);
    }
    return nullptr;
}

// Every negative value becomes -1; larger values keep their low byte, so 256 fills with 0.
void SetOverwriteFillForTest(int fill) { g_overwriteFillForTest.store(fill < 0 ? -1 : fill & 0xFF); }

}  // namespace surfacefactory
