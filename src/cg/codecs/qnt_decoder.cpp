#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cg/codecs/cg_decoder_formats.h"
#include "cg/codecs/qnt_codec.h"

namespace decodecg {

namespace {

#if defined(__SSE2__)
uint64_t QNTLaneSum(__m128i v) {
    uint32_t lanes[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), v);
    return uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
}
#endif

// The Adler-32 sum a zlib stream ends with, sixteen bytes a step: zlib's own
// running sum costs more than inflating a flat picture does.
uint32_t QNTAdler32(const uint8_t* data, size_t size) {
    constexpr uint64_t kBase = 65521;
    uint64_t s1 = 1;
    uint64_t s2 = 0;
#if defined(__SSE2__)
    // After this many blocks the 32-bit lanes are folded, long before any
    // could overflow.
    constexpr size_t kBlocksPerFold = 346;
    const __m128i zero = _mm_setzero_si128();
    const __m128i lowWeights = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i highWeights = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    while (size >= 16) {
        const size_t blocks = std::min(size / 16, kBlocksPerFold);
        __m128i sum = zero;       // the bytes so far
        __m128i before = zero;    // for each block, the bytes before it
        __m128i weighted = zero;  // each byte times its distance from its block's end
        for (size_t i = 0; i < blocks; ++i, data += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
            before = _mm_add_epi32(before, sum);
            sum = _mm_add_epi32(sum, _mm_sad_epu8(v, zero));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), lowWeights));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), highWeights));
        }
        size -= blocks * 16;
        s2 = (s2 + s1 * 16 * blocks + 16 * QNTLaneSum(before) + QNTLaneSum(weighted)) % kBase;
        s1 = (s1 + QNTLaneSum(sum)) % kBase;
    }
#endif
    while (size > 0) {
        const size_t run = std::min<size_t>(size, 4096);
        for (size_t i = 0; i < run; ++i) {
            s1 += data[i];
            s2 += s1;
        }
        data += run;
        size -= run;
        s1 %= kBase;
        s2 %= kBase;
    }
    return uint32_t(s2 << 16 | s1);
}

}  // namespace

size_t InflateQNTPlane(uint8_t* out, int64_t outSize, const uint8_t* in, int64_t inSize, bool& ok) {
    ok = false;
    if (outSize > int64_t{UINT32_MAX} || inSize > int64_t{UINT32_MAX}) return 0;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return 0;
    // zlib still reads the stream's header and its four check bytes but
    // leaves comparing the check to us.
    const bool checkHere = inflateValidate(&stream, 0) == Z_OK;
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = static_cast<uInt>(inSize);
    stream.next_out = out;
    stream.avail_out = static_cast<uInt>(outSize);
    int result = inflate(&stream, Z_FINISH);
    const size_t produced = stream.total_out;
    if (result == Z_STREAM_END && checkHere) {
        // At the end of the stream zlib has read exactly through the check,
        // which is stored high byte first.
        const uint8_t* check = stream.next_in - 4;
        const uint32_t stored = uint32_t{check[0]} << 24 | uint32_t{check[1]} << 16 | uint32_t{check[2]} << 8 | check[3];
        if (stored != QNTAdler32(out, produced)) result = Z_DATA_ERROR;
    }
    const bool ended = inflateEnd(&stream) == Z_OK;
    ok = (result == Z_STREAM_END || result == Z_OK) && ended;
    return produced;
}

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
// sample; the plane buffer carries that much slack.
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

template <bool Alpha>
void RestoreQNTColour(ISurface* surface, const uint8_t* blocked, const uint8_t* alpha, int64_t paddedWidth,
                      int64_t paddedHeight) {
    const int32_t width = surface->GetWidth();
    const int32_t height = surface->GetHeight();
    const int64_t pitch = surface->GetPitch();
    uint8_t* const base = surface->GetPixelAddress(0, 0);
    const int64_t plane = paddedWidth * paddedHeight;
    auto row = [&](int32_t y) { return base + y * pitch; };
    // Rows are spread just before they are restored, while they are in cache.
    auto spread = [&](int32_t y) {
        const uint8_t* c0 = blocked + (y >> 1) * paddedWidth * 2 + (y & 1);
        SpreadQNTResiduals<Alpha>(row(y), c0, c0 + plane, c0 + 2 * plane, Alpha ? alpha + y * paddedWidth : nullptr,
                                  width);
    };
    spread(0);
    if (!Alpha) row(0)[3] = 255;
    RestoreQNTSpan(row(0), nullptr, 0, width);
    int32_t y = 1;
    if (width >= 4) {
        for (; y + 4 <= height; y += 4) {
            uint8_t* const rows[4] = {row(y), row(y + 1), row(y + 2), row(y + 3)};
            for (int k = 0; k < 4; ++k) spread(y + k);
            RestoreQNTBand(rows, row(y - 1), width);
        }
    }
    for (; y < height; ++y) {
        spread(y);
        RestoreQNTSpan(row(y), row(y - 1), 0, width);
    }
}

// An alpha-only picture restores the alpha bytes alone: the colour bytes stay
// as the factory made them.
void RestoreQNTAlphaOnly(ISurface* surface, const uint8_t* alpha, int64_t paddedWidth) {
    const int32_t width = surface->GetWidth();
    const int32_t height = surface->GetHeight();
    const uint8_t* up = nullptr;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* out = surface->GetPixelAddress(0, y);
        const uint8_t* a = alpha + y * paddedWidth;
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
}

// A buffer for one plane, zero where the stream ends early.
bool InflateQNTPlaneInto(std::unique_ptr<uint8_t[]>& buffer, int64_t size, const uint8_t* in, int32_t inSize) {
    buffer.reset(new uint8_t[size_t(size + kQNTPlaneSlack)]);
    bool ok = false;
    const size_t produced = InflateQNTPlane(buffer.get(), size, in, inSize, ok);
    if (!ok) return false;
    std::memset(buffer.get() + produced, 0, size_t(size + kQNTPlaneSlack) - produced);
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
        // A colour plane writes all four bytes of every pixel (alpha 255 or
        // the alpha plane's); without one the colour bytes, or all of them,
        // stay as the factory made them.
        SPictureGuard guard{hasColour ? CreatePictureToOverwrite(factory, kind, h.width, h.height)
                                      : CreatePictureSurface(factory, kind, h.width, h.height)};
        if (!guard.picture) return nullptr;
        ISurface* surface = guard.picture->Surface();
        const int64_t w = qntcodec::PaddedSide(h.width);
        const int64_t ph = qntcodec::PaddedSide(h.height);
        try {
            std::unique_ptr<uint8_t[]> colour;
            std::unique_ptr<uint8_t[]> alpha;
            if (hasColour && !InflateQNTPlaneInto(colour, w * ph * 3, data + colourOffset, h.colourSize)) return nullptr;
            if (hasAlpha && !InflateQNTPlaneInto(alpha, w * ph, data + alphaOffset, h.alphaSize)) return nullptr;
            if (hasColour && hasAlpha)
                RestoreQNTColour<true>(surface, colour.get(), alpha.get(), w, ph);
            else if (hasColour)
                RestoreQNTColour<false>(surface, colour.get(), nullptr, w, ph);
            else if (hasAlpha)
                RestoreQNTAlphaOnly(surface, alpha.get(), w);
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
