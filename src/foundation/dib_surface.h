// A drawing section: pixels that text and picture drawing write and the rest
// of the system reads through ISurface. Here it is a plain buffer with a
// 16-byte pitch; the description record keeps the layout that drawing code
// expects of such a section.
#pragma once

#include <cstdint>

#include "foundation/surface.h"
#include "platform/window/handle.h"

namespace win32only {

// The section header as drawing code reads it (the 40-byte bitmap header).
struct SBitmapInfoHeader {
    uint32_t size = 0;
    int32_t width = 0;
    int32_t height = 0;  // negative: rows run top-down
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
};

// The header and what follows it: for 8 bits 256 colour entries (0x00RRGGBB,
// the byte order blue, green, red, 0), for 16 bits the red, green and blue
// masks in the first three entries.
struct SBitmapInfo {
    SBitmapInfoHeader header;
    uint32_t colors[256] = {};
};

inline constexpr uint32_t kBitmapCompressionRGB = 0;
inline constexpr uint32_t kBitmapCompressionBitFields = 3;

// Lives inside the object that uses it: the last Release frees the pixels but
// never deletes the surface.
class CDIBSurface final : public common::NotifyRefCounter<ISurface> {
public:
    CDIBSurface() = default;
    ~CDIBSurface() override;

    // Replaces any earlier pixels with zeroed ones: width at least 1, height
    // at least 0, 8 or 32 bits per pixel. The buffer holds one row more than
    // the surface reports. A null window stands for the desktop.
    bool Create(platform::WindowHandle window, int32_t width, int32_t height, int32_t bitsPerPixel);
    // Empties the surface; safe to call at any time.
    void FreeBitmap();
    void FillBitmapInfo(SBitmapInfo& out) const;

    bool IsCreated() const { return m_created; }
    platform::WindowHandle GetWindow() const { return m_window; }

    // ISurface
    uint8_t* GetPixelAddress(int32_t x, int32_t y) override;
    uint8_t* GetExtraPlaneAddress(int32_t, int32_t) override { return nullptr; }
    int32_t GetWidth() override { return m_width; }
    int32_t GetHeight() override { return m_height; }
    int32_t GetBitsPerPixel() override { return m_bitsPerPixel; }
    int32_t GetPitch() override { return m_pitch; }
    int32_t GetExtraPlanePitch() override { return 0; }
    bool HasPixels() override { return IsCreated(); }
    bool HasAlpha() override { return false; }

    void Notify(int32_t newCount) override;

private:
    void OnLastRelease();

    bool m_created = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_bitsPerPixel = 0;
    int32_t m_bytesPerPixel = 0;
    int32_t m_pitch = 0;
    uint8_t* m_bits = nullptr;
    platform::WindowHandle m_window = nullptr;
};

}  // namespace win32only
