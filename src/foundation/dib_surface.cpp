#include "foundation/dib_surface.h"

#include <cstring>
#include <new>

namespace win32only {
namespace {

// Rows start on 16-byte boundaries, as the pitch promises.
constexpr std::align_val_t kRowAlignment{16};

// Far above any picture the runtime draws; a larger request is a caller's error.
constexpr int64_t kMaxBufferBytes = int64_t{1} << 30;

}  // namespace

CDIBSurface::~CDIBSurface() { FreeBitmap(); }

bool CDIBSurface::Create(platform::WindowHandle window, int32_t width, int32_t height, int32_t bitsPerPixel) {
    FreeBitmap();
    if (width < 1 || height < 0 || (bitsPerPixel != 8 && bitsPerPixel != 32)) return false;
    const int32_t bytesPerPixel = bitsPerPixel / 8;
    const int64_t pitch = (int64_t{width} * bytesPerPixel + 15) & ~int64_t{15};
    // The section has one row more than the surface reports (see FillBitmapInfo).
    const int64_t bytes = pitch * (int64_t{height} + 1);
    if (bytes > kMaxBufferBytes) return false;

    auto* bits = static_cast<uint8_t*>(::operator new(static_cast<size_t>(bytes), kRowAlignment, std::nothrow));
    if (!bits) return false;
    std::memset(bits, 0, static_cast<size_t>(bytes));

    m_width = width;
    m_height = height;
    m_bitsPerPixel = bitsPerPixel;
    m_bytesPerPixel = bytesPerPixel;
    m_pitch = static_cast<int32_t>(pitch);
    m_bits = bits;
    m_window = window;
    m_created = true;
    return true;
}

void CDIBSurface::FreeBitmap() {
    if (m_bits) {
        ::operator delete(m_bits, kRowAlignment);
        m_bits = nullptr;
        m_width = 0;
        m_height = 0;
        m_bitsPerPixel = 0;
        m_pitch = 0;
    }
    m_created = false;
    m_window = nullptr;
}

void CDIBSurface::FillBitmapInfo(SBitmapInfo& out) const {
    out = SBitmapInfo{};
    SBitmapInfoHeader& h = out.header;
    h.size = sizeof(SBitmapInfoHeader);
    // One header row is exactly one pitch, so the section's rows and ours agree.
    h.width = m_bytesPerPixel > 0 ? m_pitch / m_bytesPerPixel : 0;
    // Top-down, with one row more than the surface reports: the buffer
    // keeps a spare row below the last one (Create allocates it).
    h.height = -(m_height + 1);
    h.planes = 1;
    h.bitCount = static_cast<uint16_t>(m_bitsPerPixel);
    switch (m_bitsPerPixel) {
        case 8:
            h.compression = kBitmapCompressionRGB;
            for (uint32_t i = 0; i < 256; ++i) out.colors[i] = i * 0x010101u;  // a grey ramp
            break;
        case 16:
            h.compression = kBitmapCompressionBitFields;
            out.colors[0] = 0xF800;
            out.colors[1] = 0x07E0;
            out.colors[2] = 0x001F;
            break;
        default:
            h.compression = kBitmapCompressionRGB;
            break;
    }
}

uint8_t* CDIBSurface::GetPixelAddress(int32_t x, int32_t y) {
    if (!m_bits) return nullptr;
    return m_bits + int64_t{y} * m_pitch + int64_t{x} * m_bytesPerPixel;
}

void CDIBSurface::Notify(int32_t newCount) {
    if (newCount == 0) OnLastRelease();
}

// The surface belongs to its owner: the last reference frees only the pixels.
void CDIBSurface::OnLastRelease() { FreeBitmap(); }

}  // namespace win32only
