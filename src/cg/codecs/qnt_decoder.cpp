#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cg/codecs/cg_decoder_formats.h"
#include "cg/codecs/inflate_steps.h"
#include "cg/codecs/qnt_codec.h"

namespace decodecg {

namespace {

// The colour path restores the pixels in the surface itself: a row's
// residuals are first spread into its surface row as red, green, blue and
// alpha bytes, then the prediction is undone there in place. Without an
// alpha plane every alpha residual is 0 but the top-left one, which is 255:
// the prediction then restores 255 everywhere.
//
// Within a block row a pixel row's samples of one channel are every other
// byte: top-left, top-right of each block in turn (or the bottom pair, one
// byte on). The vector loads read up to 16 bytes past a block row's last
// sample; the buffers they read carry that much slack.
constexpr int64_t kQNTPlaneSlack = 16;

template <bool Alpha>
void SpreadQNTResiduals(uint8_t* out, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2, const uint8_t* a,
                        int32_t width) {
    int32_t x = 0;
#if defined(__SSE2__)
    const __m128i evenBytes = _mm_set1_epi16(0x00FF);
    auto samples = [&](const uint8_t* c) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 2 * int64_t{x}));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 2 * int64_t{x} + 16));
        return _mm_packus_epi16(_mm_and_si128(low, evenBytes), _mm_and_si128(high, evenBytes));
    };
    for (; x + 16 <= width; x += 16) {
        const __m128i r = samples(c2);
        const __m128i g = samples(c1);
        const __m128i b = samples(c0);
        const __m128i t = Alpha ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x)) : _mm_setzero_si128();
        const __m128i rgLow = _mm_unpacklo_epi8(r, g);
        const __m128i rgHigh = _mm_unpackhi_epi8(r, g);
        const __m128i btLow = _mm_unpacklo_epi8(b, t);
        const __m128i btHigh = _mm_unpackhi_epi8(b, t);
        auto* o = reinterpret_cast<__m128i*>(out + 4 * int64_t{x});
        _mm_storeu_si128(o, _mm_unpacklo_epi16(rgLow, btLow));
        _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(rgLow, btLow));
        _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(rgHigh, btHigh));
        _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(rgHigh, btHigh));
    }
#endif
    for (; x < width; ++x) {
        uint8_t* o = out + 4 * int64_t{x};
        const int64_t i = 2 * int64_t{x};
        o[0] = c2[i];
        o[1] = c1[i];
        o[2] = c0[i];
        o[3] = Alpha ? a[x] : 0;
    }
}

// Undoes the prediction in place over pixels [from, to) of a row whose
// pixels before `from` are restored; `up` is the restored row above, null
// for the top row.
void RestoreQNTSpan(uint8_t* row, const uint8_t* up, int32_t from, int32_t to) {
    for (int32_t x = from; x < to; ++x) {
        uint8_t* o = row + 4 * int64_t{x};
        if (x == 0) {
            if (up)
                for (int c = 0; c < 4; ++c) o[c] = uint8_t(up[c] - o[c]);
        } else if (up) {
            const uint8_t* u = up + 4 * int64_t{x};
            for (int c = 0; c < 4; ++c) o[c] = uint8_t(((o[c - 4] + u[c]) >> 1) - o[c]);
        } else {
            for (int c = 0; c < 4; ++c) o[c] = uint8_t(o[c - 4] - o[c]);
        }
    }
}

#if defined(__SSE2__)
inline __m128i QNTLoadPixel(const uint8_t* p) {
    int32_t v = 0;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}

inline void QNTStorePixel(uint8_t* p, __m128i v) {
    const int32_t pixel = _mm_cvtsi128_si32(v);
    std::memcpy(p, &pixel, 4);
}
#endif

// Four rows below the restored row `up`, at least 4 pixels wide. Along a row
// each pixel waits for its left neighbour, so the rows advance together as a
// wavefront, each one pixel behind the row above: row k's pixel x needs only
// pixels the previous step made (its left neighbour, and the pixel above,
// row k - 1's step). One vector carries the four rows' pixels, all channels
// at once. It holds them complemented: with a' = 255 - a the rounding-up
// byte average gives avg(a', b') = 255 - floor((a + b) / 2), so the restored
// pixel's complement is that average plus the residual, three operations a
// step.
void RestoreQNTBand(uint8_t* const rows[4], const uint8_t* up, int32_t width) {
    // The left edge and the triangle ahead of the wavefront's start.
    for (int k = 0; k < 4; ++k) RestoreQNTSpan(rows[k], k ? rows[k - 1] : up, 0, 4 - k);
#if defined(__SSE2__)
    auto at = [&](int k, int32_t x) { return rows[k] + 4 * int64_t{x}; };
    auto gather = [&](int32_t t) {
        return _mm_unpacklo_epi64(_mm_unpacklo_epi32(QNTLoadPixel(at(0, t)), QNTLoadPixel(at(1, t - 1))),
                                  _mm_unpacklo_epi32(QNTLoadPixel(at(2, t - 2)), QNTLoadPixel(at(3, t - 3))));
    };
    const __m128i ones = _mm_set1_epi8(-1);
    __m128i state = _mm_xor_si128(gather(3), ones);
    for (int32_t t = 4; t < width; ++t) {
        int32_t above = 0;
        std::memcpy(&above, up + 4 * int64_t{t}, 4);
        const __m128i aboveState = _mm_or_si128(_mm_slli_si128(state, 4), _mm_cvtsi32_si128(~above));
        state = _mm_add_epi8(_mm_avg_epu8(state, aboveState), gather(t));
        const __m128i restored = _mm_xor_si128(state, ones);
        QNTStorePixel(at(0, t), restored);
        QNTStorePixel(at(1, t - 1), _mm_shuffle_epi32(restored, 1));
        QNTStorePixel(at(2, t - 2), _mm_shuffle_epi32(restored, 2));
        QNTStorePixel(at(3, t - 3), _mm_shuffle_epi32(restored, 3));
    }
    // The pixels behind the wavefront's end.
    for (int k = 1; k < 4; ++k) RestoreQNTSpan(rows[k], rows[k - 1], width - k, width);
#else
    for (int k = 0; k < 4; ++k) RestoreQNTSpan(rows[k], k ? rows[k - 1] : up, 4 - k, width);
#endif
}

// Where a block row's colour residuals wait, from the colour stream until
// its rows are restored: its 6 * paddedWidth bytes (the three channels' block
// rows one after the other) lie in the surface's own two rows for the block,
// whose 8 * width bytes hold them from a width of 2 on, so that the picture
// costs no plane buffer besides its surface. A last block row of one pixel
// row, or every block row of a picture one pixel wide, waits in a side
// buffer. The restore copies a block row out before it writes either of its
// rows.
class CQNTColourSlots {
public:
    CQNTColourSlots(ISurface* surface, int64_t paddedWidth) : m_surface(surface), m_slot(6 * paddedWidth) {
        const int32_t height = surface->GetHeight();
        m_rowBytes = 4 * int64_t{surface->GetWidth()};
        const int64_t blockRows = qntcodec::PaddedSide(height) / 2;
        m_sideFrom = 2 * m_rowBytes < m_slot ? 0 : blockRows - (height & 1);
        m_side.reset(new uint8_t[size_t((blockRows - m_sideFrom) * m_slot)]);
    }
    int64_t SlotBytes() const { return m_slot; }
    // n bytes to offset `at` of block row b's slot.
    void Write(int64_t b, int64_t at, const uint8_t* from, size_t n) {
        if (b >= m_sideFrom) {
            std::memcpy(m_side.get() + (b - m_sideFrom) * m_slot + at, from, n);
            return;
        }
        if (at < m_rowBytes) {
            const size_t first = size_t(std::min<int64_t>(int64_t(n), m_rowBytes - at));
            std::memcpy(Row(2 * b) + at, from, first);
            from += first;
            n -= first;
            at = m_rowBytes;
        }
        if (n) std::memcpy(Row(2 * b + 1) + (at - m_rowBytes), from, n);
    }
    // The whole of block row b's slot.
    void Read(int64_t b, uint8_t* to) const {
        if (b >= m_sideFrom) {
            std::memcpy(to, m_side.get() + (b - m_sideFrom) * m_slot, size_t(m_slot));
            return;
        }
        const int64_t first = std::min(m_slot, m_rowBytes);
        std::memcpy(to, Row(2 * b), size_t(first));
        if (m_slot > first) std::memcpy(to + first, Row(2 * b + 1), size_t(m_slot - first));
    }

private:
    uint8_t* Row(int64_t y) const { return m_surface->GetPixelAddress(0, int32_t(y)); }

    ISurface* m_surface;
    int64_t m_slot;
    int64_t m_rowBytes = 0;
    int64_t m_sideFrom = 0;
    std::unique_ptr<uint8_t[]> m_side;
};

// The colour stream in stream order (each channel's block rows in turn) into
// the slots, through a buffer small enough to stay in cache; false unless it
// fills the planes exactly.
bool InflateQNTColour(CInflateSteps& stream, CQNTColourSlots& slots, int64_t paddedWidth, int64_t blockRows) {
    constexpr int64_t kChunk = 64 * 1024;
    const int64_t channelRow = 2 * paddedWidth;
    const int64_t channel = channelRow * blockRows;
    const int64_t total = 3 * channel;
    std::unique_ptr<uint8_t[]> chunk(new uint8_t[size_t(std::min(kChunk, total))]);
    for (int64_t done = 0; done < total;) {
        const int64_t n = std::min(kChunk, total - done);
        if (!stream.ReadAll(chunk.get(), size_t(n))) return false;
        for (int64_t used = 0; used < n;) {
            const int64_t at = done + used;
            const int64_t c = at / channel;
            const int64_t b = at % channel / channelRow;
            const int64_t offset = at % channelRow;
            const int64_t piece = std::min(channelRow - offset, n - used);
            slots.Write(b, c * channelRow + offset, chunk.get() + used, size_t(piece));
            used += piece;
        }
        done += n;
    }
    return stream.End();
}

// Reads the alpha plane's rows as the restore reaches them.
class CQNTAlphaRows {
public:
    CQNTAlphaRows(CInflateSteps* stream, int64_t paddedWidth) : m_stream(stream), m_width(paddedWidth) {
        if (m_stream) m_row.reset(new uint8_t[size_t(paddedWidth + kQNTPlaneSlack)]());
    }
    // The next row, or null when the stream ends short or breaks.
    const uint8_t* Next() { return m_stream->ReadAll(m_row.get(), size_t(m_width)) ? m_row.get() : nullptr; }
    // The padding rows below the picture, then the stream's end.
    bool Finish(int64_t rowsLeft) {
        for (; rowsLeft > 0; --rowsLeft)
            if (!Next()) return false;
        return m_stream->End();
    }

private:
    CInflateSteps* m_stream;
    int64_t m_width;
    std::unique_ptr<uint8_t[]> m_row;
};

// False when the alpha stream ends short or breaks; the colour is all in the
// slots before this starts.
template <bool Alpha>
bool RestoreQNTColour(ISurface* surface, const CQNTColourSlots& slots, CQNTAlphaRows* alpha, int64_t paddedWidth) {
    const int32_t width = surface->GetWidth();
    const int32_t height = surface->GetHeight();
    const int64_t pitch = surface->GetPitch();
    uint8_t* const base = surface->GetPixelAddress(0, 0);
    auto row = [&](int32_t y) { return base + y * pitch; };
    // A band of four rows below an odd row touches three block rows: three
    // copies, taken as their first row comes up, are never overwritten early.
    const int64_t copyBytes = slots.SlotBytes() + kQNTPlaneSlack;
    std::unique_ptr<uint8_t[]> copies(new uint8_t[size_t(3 * copyBytes)]());
    int64_t copied = 0;
    // Rows are spread just before they are restored, while they are in cache.
    auto spread = [&](int32_t y) {
        const int64_t b = y >> 1;
        uint8_t* const copy = copies.get() + (b % 3) * copyBytes;
        if (b == copied) {
            slots.Read(b, copy);
            ++copied;
        }
        const uint8_t* const c0 = copy + (y & 1);
        const uint8_t* a = nullptr;
        if (Alpha && !(a = alpha->Next())) return false;
        SpreadQNTResiduals<Alpha>(row(y), c0, c0 + 2 * paddedWidth, c0 + 4 * paddedWidth, a, width);
        return true;
    };
    if (!spread(0)) return false;
    if (!Alpha) row(0)[3] = 255;
    RestoreQNTSpan(row(0), nullptr, 0, width);
    int32_t y = 1;
    if (width >= 4) {
        for (; y + 4 <= height; y += 4) {
            uint8_t* const rows[4] = {row(y), row(y + 1), row(y + 2), row(y + 3)};
            for (int k = 0; k < 4; ++k)
                if (!spread(y + k)) return false;
            RestoreQNTBand(rows, row(y - 1), width);
        }
    }
    for (; y < height; ++y) {
        if (!spread(y)) return false;
        RestoreQNTSpan(row(y), row(y - 1), 0, width);
    }
    return true;
}

// An alpha-only picture restores the alpha bytes alone: the colour bytes stay
// as the factory made them.
bool RestoreQNTAlphaOnly(ISurface* surface, CQNTAlphaRows& alpha) {
    const int32_t width = surface->GetWidth();
    const int32_t height = surface->GetHeight();
    const uint8_t* up = nullptr;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* out = surface->GetPixelAddress(0, y);
        const uint8_t* a = alpha.Next();
        if (!a) return false;
        unsigned t = up ? uint8_t(up[3] - a[0]) : a[0];
        out[3] = uint8_t(t);
        if (up) {
            for (int32_t x = 1; x < width; ++x) {
                t = uint8_t(((t + up[4 * x + 3]) >> 1) - a[x]);
                out[4 * x + 3] = uint8_t(t);
            }
        } else {
            for (int32_t x = 1; x < width; ++x) {
                t = uint8_t(t - a[x]);
                out[4 * x + 3] = uint8_t(t);
            }
        }
        up = out;
    }
    return true;
}

}  // namespace

namespace {

struct SQNTHeader {
    int32_t headerSize = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitDepth = 0;
    int32_t colourSize = 0;
    int32_t alphaSize = 0;
};

bool ParseQNTHeader(const uint8_t* data, int32_t size, SQNTHeader& h) {
    if (!data || size <= 0) return false;
    CHeaderReader reader(data, size);
    int32_t version = 0;
    if (!reader.Skip(4) || !reader.ReadInt32(version)) return false;
    if (version == 0) {
        h.headerSize = qntcodec::kQNTVersion0HeaderSize;
    } else if (version == 1 || version == 2) {
        if (!reader.ReadInt32(h.headerSize)) return false;
    } else {
        return false;
    }
    if (reader.Remaining() < 32) return false;
    int32_t reserved = 0;
    return reader.ReadInt32(h.x) && reader.ReadInt32(h.y) && reader.ReadInt32(h.width) &&
           reader.ReadInt32(h.height) && reader.ReadInt32(h.bitDepth) && reader.ReadInt32(reserved) &&
           reader.ReadInt32(h.colourSize) && reader.ReadInt32(h.alphaSize);
}

class CDecodeQNT final : public common::SuicideRefCounter<ICGDecoder> {
public:
    bool GetSize(const uint8_t* data, int32_t size, int32_t* width, int32_t* height) override {
        SQNTHeader h;
        if (!ParseQNTHeader(data, size, h)) return false;
        *width = h.width;
        *height = h.height;
        return true;
    }

    ICGSurface* Decode(uint8_t* data, int32_t size, ISurfaceFactory* factory) override {
        SQNTHeader h;
        if (!factory || !ParseQNTHeader(data, size, h)) return nullptr;
        const bool hasColour = h.colourSize > 0;
        const bool hasAlpha = h.alphaSize > 0;
        const int64_t colourOffset = h.headerSize;
        const int64_t alphaOffset = int64_t{h.headerSize} + h.colourSize;
        // A plane that would run past the data is refused rather than read
        // short: its sizes are the header's word only.
        if (hasColour && !FitsIn(colourOffset, h.colourSize, size)) return nullptr;
        if (hasAlpha && !FitsIn(alphaOffset, h.alphaSize, size)) return nullptr;

        SurfaceKind kind = SurfaceKind::AlphaOnly;
        if (hasColour || !hasAlpha) {
            if (h.bitDepth != 24) return nullptr;
            kind = hasAlpha ? SurfaceKind::ColourAndAlpha : SurfaceKind::ColourOnly;
        }
        if (!IsPictureSizeAllowed(h.width, h.height)) return nullptr;
        const int64_t w = qntcodec::PaddedSide(h.width);
        const int64_t ph = qntcodec::PaddedSide(h.height);
        // A stream too short to fill its plane whatever it holds is refused
        // before the picture is made: a few bytes may declare a gigabyte.
        if (hasColour && !StreamCanFill(h.colourSize, 3 * w * ph)) return nullptr;
        if (hasAlpha && !StreamCanFill(h.alphaSize, w * ph)) return nullptr;
        // A colour plane writes all four bytes of every pixel (alpha 255 or
        // the alpha plane's); without one the colour bytes, or all of them,
        // stay as the factory made them.
        SPictureGuard guard{hasColour ? CreatePictureToOverwrite(factory, kind, h.width, h.height)
                                      : CreatePictureSurface(factory, kind, h.width, h.height)};
        if (!guard.picture) return nullptr;
        ISurface* surface = guard.picture->Surface();
        // Each stream must fill its plane exactly: one that ends short fails
        // as soon as it does.
        try {
            std::unique_ptr<CInflateSteps> alphaStream;
            if (hasAlpha) alphaStream.reset(new CInflateSteps(data + alphaOffset, h.alphaSize, true));
            CQNTAlphaRows alpha(alphaStream.get(), w);
            if (hasColour) {
                CQNTColourSlots slots(surface, w);
                CInflateSteps colour(data + colourOffset, h.colourSize, true);
                if (!InflateQNTColour(colour, slots, w, ph / 2)) return nullptr;
                const bool restored = hasAlpha ? RestoreQNTColour<true>(surface, slots, &alpha, w)
                                               : RestoreQNTColour<false>(surface, slots, nullptr, w);
                if (!restored) return nullptr;
            } else if (hasAlpha && !RestoreQNTAlphaOnly(surface, alpha)) {
                return nullptr;
            }
            if (hasAlpha && !alpha.Finish(ph - h.height)) return nullptr;
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        guard.picture->SetOffset(h.x, h.y);
        return guard.Hand();
    }

};

}  // namespace

ICGDecoder* CreateQNTDecoder() { return new CDecodeQNT(); }

}  // namespace decodecg
