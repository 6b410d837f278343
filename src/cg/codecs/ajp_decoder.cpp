#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cg/codecs/ajp_mask.h"
#include "cg/codecs/cg_decoder_formats.h"
#include "cg/codecs/inflate_steps.h"

namespace decodecg {

void FillAlphaBytes(uint8_t* row, const uint8_t* alpha, int32_t width) {
    int32_t x = 0;
#if defined(__SSE2__)
    const __m128i colourBytes = _mm_set1_epi32(0x00FFFFFF);
    const __m128i zero = _mm_setzero_si128();
    for (; x + 16 <= width; x += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(alpha + x));
        // Each alpha byte moved to the top of its own 32-bit lane.
        const __m128i low = _mm_unpacklo_epi8(zero, a);
        const __m128i high = _mm_unpackhi_epi8(zero, a);
        const __m128i spread[4] = {_mm_unpacklo_epi16(zero, low), _mm_unpackhi_epi16(zero, low),
                                   _mm_unpacklo_epi16(zero, high), _mm_unpackhi_epi16(zero, high)};
        auto* out = reinterpret_cast<__m128i*>(row + 4 * int64_t{x});
        for (int i = 0; i < 4; ++i)
            _mm_storeu_si128(out + i, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(out + i), colourBytes), spread[i]));
    }
#endif
    for (; x < width; ++x) row[4 * int64_t{x} + 3] = alpha[x];
}

namespace {

// Unmasks a part for the length of a scope: the caller's bytes are masked
// again on every way out.
class CAJPUnmaskedPart {
public:
    CAJPUnmaskedPart(uint8_t* part, int32_t size) : m_part(part), m_size(size) { ToggleAJPMask(m_part, m_size); }
    ~CAJPUnmaskedPart() { ToggleAJPMask(m_part, m_size); }
    CAJPUnmaskedPart(const CAJPUnmaskedPart&) = delete;
    CAJPUnmaskedPart& operator=(const CAJPUnmaskedPart&) = delete;

private:
    uint8_t* m_part;
    int32_t m_size;
};

struct SAJPHeader {
    int32_t width = 0;
    int32_t height = 0;
    int32_t colourOffset = 0;
    int32_t colourSize = 0;
    int32_t alphaOffset = 0;
    int32_t alphaSize = 0;
    int32_t alphaLength = 0;
};

class CDecodeAJP final : public common::SuicideRefCounter<ICGDecoder> {
public:
    bool GetSize(const uint8_t* data, int32_t size, int32_t* width, int32_t* height) override {
        if (!data || size < 20) return false;
        *width = LoadLE32(data + 12);
        *height = LoadLE32(data + 16);
        return true;
    }

    ICGSurface* Decode(uint8_t* data, int32_t size, ISurfaceFactory* factory) override {
        if (!data || size < 36 || !factory) return nullptr;
        CHeaderReader reader(data, size);
        int32_t version = 0;
        if (!reader.Skip(4) || !reader.ReadInt32(version) || version != 1 || size < 40) return nullptr;
        SAJPHeader h;
        int32_t headerSize = 0;
        if (!reader.ReadInt32(headerSize) || !reader.ReadInt32(h.width) || !reader.ReadInt32(h.height) ||
            !reader.ReadInt32(h.colourOffset) || !reader.ReadInt32(h.colourSize) || !reader.ReadInt32(h.alphaOffset) ||
            !reader.ReadInt32(h.alphaSize) || !reader.ReadInt32(h.alphaLength))
            return nullptr;
        const bool hasColour = h.colourSize > 0 && h.colourOffset >= 0 && h.colourOffset < size;
        const bool hasAlpha = h.alphaSize > 0 && h.alphaOffset >= 0 && h.alphaOffset < size;
        // A part that runs past the data is refused, and so is a header that
        // announces no part at all: there would be no picture to hand out.
        if (!hasColour && !hasAlpha) return nullptr;
        if (hasColour && !FitsIn(h.colourOffset, h.colourSize, size)) return nullptr;
        if (hasAlpha && !FitsIn(h.alphaOffset, h.alphaSize, size)) return nullptr;

        if (!hasAlpha) {
            SPictureGuard colour{nullptr};
            if (!DecodeColour(data + h.colourOffset, h.colourSize, factory, colour)) return nullptr;
            return colour.Hand();
        }

        std::unique_ptr<uint8_t[]> alpha;
        if (!InflateAlpha(data + h.alphaOffset, h, alpha)) return nullptr;
        // With a colour part every pixel's colour bytes are written below:
        // by the JPEG of the header's size or, for one of another size, as
        // the zeros the factory would have made.
        SPictureGuard guard{hasColour ? CreatePictureToOverwrite(factory, SurfaceKind::ColourAndAlpha, h.width, h.height)
                                      : CreatePictureSurface(factory, SurfaceKind::AlphaOnly, h.width, h.height)};
        if (!guard.picture) return nullptr;
        ISurface* surface = guard.picture->Surface();
        // A colour part of the header's size is decoded straight into the
        // surface, the alpha plane with it; one of another size leaves the
        // colour as the factory made it.
        bool wrote = false;
        if (hasColour) {
            uint8_t* part = data + h.colourOffset;
            CAJPUnmaskedPart unmasked(part, h.colourSize);
            if (!DecodeJPEGOnto(part, h.colourSize, factory, surface, alpha.get(), wrote)) return nullptr;
        }
        if (!wrote) {
            for (int32_t y = 0; y < h.height; ++y) {
                uint8_t* const row = surface->GetPixelAddress(0, y);
                if (hasColour) std::memset(row, 0, size_t(h.width) * 4);
                FillAlphaBytes(row, alpha.get() + size_t(y) * size_t(h.width), h.width);
            }
        }
        return guard.Hand();
    }

private:
    static bool DecodeColour(uint8_t* part, int32_t size, ISurfaceFactory* factory, SPictureGuard& colour) {
        CAJPUnmaskedPart unmasked(part, size);
        ICGDecoder* jpeg = CreateJPEGDecoder();
        colour.picture = static_cast<CCGSurface*>(jpeg->Decode(part, size, factory));
        jpeg->Release();
        return colour.picture != nullptr;
    }

    static bool InflateAlpha(uint8_t* part, const SAJPHeader& h, std::unique_ptr<uint8_t[]>& alpha) {
        // The plane must cover the picture; its length comes from the file,
        // so it is held to the largest plane a picture can have.
        if (!IsPictureSizeAllowed(h.width, h.height)) return false;
        const int64_t needed = int64_t{h.width} * h.height;
        if (h.alphaLength < needed || h.alphaLength > int64_t{kMaxPictureSide} * kMaxPictureSide) return false;
        CAJPUnmaskedPart unmasked(part, h.alphaSize);
        // Only the picture's bytes are kept: what the stream holds beyond
        // them, up to the declared length, is inflated through a small
        // buffer and dropped, so that a length far beyond the picture costs
        // nothing and the same streams pass or fail as they would whole.
        alpha.reset(new (std::nothrow) uint8_t[size_t(needed)]);
        if (!alpha) return false;
        CInflateSteps stream(part, h.alphaSize, false);
        size_t produced = 0;
        if (!stream.Read(alpha.get(), size_t(needed), produced)) return false;
        std::memset(alpha.get() + produced, 0, size_t(needed) - produced);
        uint8_t beyond[4096];
        for (int64_t left = int64_t{h.alphaLength} - needed; left > 0 && !stream.Ended();) {
            size_t dropped = 0;
            if (!stream.Read(beyond, size_t(std::min<int64_t>(left, sizeof beyond)), dropped)) return false;
            left -= int64_t(dropped);
        }
        return stream.End();
    }
};

}  // namespace

ICGDecoder* CreateAJPDecoder() { return new CDecodeAJP(); }

}  // namespace decodecg
