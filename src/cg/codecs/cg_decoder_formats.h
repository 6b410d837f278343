// What the format decoders share: the decoded-picture object, the header
// readers that check every read against the end of the data, and the
// decoders' constructors for the front.
#pragma once

#include <cstdint>
#include <cstring>

#include "cg/codecs/cg_decoder.h"

namespace decodecg {

class CCGSurface final : public common::SuicideRefCounter<ICGSurface> {
public:
    ~CCGSurface() override { m_surface.Reset(); }

    // Takes over the caller's reference.
    void InstallSurface(ISurface* surface) { m_surface.Attach(surface); }
    ISurface* Surface() const { return m_surface.Get(); }
    void SetOffset(int32_t x, int32_t y) {
        m_offsetX = x;
        m_offsetY = y;
    }

    uint8_t* GetPixelAddress(int32_t x, int32_t y) override { return m_surface->GetPixelAddress(x, y); }
    uint8_t* GetExtraPlaneAddress(int32_t x, int32_t y) override { return m_surface->GetExtraPlaneAddress(x, y); }
    int32_t GetWidth() override { return m_surface->GetWidth(); }
    int32_t GetHeight() override { return m_surface->GetHeight(); }
    int32_t GetBitsPerPixel() override { return m_surface->GetBitsPerPixel(); }
    int32_t GetPitch() override { return m_surface->GetPitch(); }
    int32_t GetExtraPlanePitch() override { return m_surface->GetExtraPlanePitch(); }
    bool HasPixels() override { return m_surface->HasPixels(); }
    bool HasAlpha() override { return m_surface->HasAlpha(); }
    int32_t GetExtra(int32_t) override { return 0; }
    int32_t GetOffsetX() override { return m_offsetX; }
    int32_t GetOffsetY() override { return m_offsetY; }

private:
    common::CInterfacePtr<ISurface> m_surface;
    int32_t m_offsetX = 0;
    int32_t m_offsetY = 0;
};

// Which bytes of the new surface carry meaning.
enum class SurfaceKind { ColourAndAlpha, ColourOnly, AlphaOnly };

// A decoded picture holding a fresh surface of the kind asked for, or null
// when the factory is missing, a side is below 1 or above the cap, or the
// factory refuses.
CCGSurface* CreatePictureSurface(ISurfaceFactory* factory, SurfaceKind kind, int32_t width, int32_t height);
// The same with the pixels left unset, for a decoder that writes all four
// bytes of every pixel before it hands the picture out and releases it on
// every other way out.
CCGSurface* CreatePictureToOverwrite(ISurfaceFactory* factory, SurfaceKind kind, int32_t width, int32_t height);

// Releases the picture unless it was handed out.
struct SPictureGuard {
    CCGSurface* picture;
    ~SPictureGuard() {
        if (picture) picture->Release();
    }
    CCGSurface* Hand() {
        CCGSurface* p = picture;
        picture = nullptr;
        return p;
    }
};

inline bool FitsIn(int64_t offset, int64_t length, int64_t size) {
    return offset >= 0 && length >= 0 && offset <= size && length <= size - offset;
}

inline int32_t LoadLE32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
}
inline uint16_t LoadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// A header cursor: a read that would pass the end fails and does not move.
class CHeaderReader {
public:
    CHeaderReader(const uint8_t* data, int32_t size) : m_data(data), m_size(data && size > 0 ? size : 0) {}
    bool ReadInt32(int32_t& out) {
        if (m_size - m_position < 4) return false;
        out = LoadLE32(m_data + m_position);
        m_position += 4;
        return true;
    }
    bool Skip(int32_t n) {
        if (n < 0 || m_size - m_position < n) return false;
        m_position += n;
        return true;
    }
    int32_t Remaining() const { return m_size - m_position; }

private:
    const uint8_t* m_data;
    int32_t m_size;
    int32_t m_position = 0;
};

// Writes one alpha byte a pixel into the fourth byte of each of `width`
// 4-byte pixels, leaving the colour bytes as they are.
void FillAlphaBytes(uint8_t* row, const uint8_t* alpha, int32_t width);

// Decodes a JPEG as the JPEG decoder does. A stream of `target`'s size is
// decoded straight into it, its fourth bytes from `alpha` (rows of `width`
// bytes), and `wrote` is set; a stream of another size is decoded and
// dropped, leaving `target` as it was. False when the stream does not decode.
bool DecodeJPEGOnto(const uint8_t* data, int32_t size, ISurfaceFactory* factory, ISurface* target,
                    const uint8_t* alpha, bool& wrote);

// The scan headers of a JPEG stream, found as libjpeg finds them: segments
// skipped by their lengths, entropy-coded data byte by byte up to the next
// marker, the count ending at the end-of-image marker. `masked`: the first 16
// bytes still carry an AJP part's mask.
int32_t CountJPEGScans(const uint8_t* data, size_t size, bool masked);

ICGDecoder* CreateQNTDecoder();
ICGDecoder* CreateAJPDecoder();
ICGDecoder* CreatePNGDecoder();
ICGDecoder* CreateJPEGDecoder();
ICGDecoder* CreateBMPDecoder();
ICGDecoder* CreateTGADecoder();

}  // namespace decodecg
