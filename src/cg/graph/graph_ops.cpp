/*
 * Carries out pixel operations on 32-bit surfaces behind the IGraph interface, with the colour in
 * bytes 0 to 2 of a pixel and the alpha in byte 3. A typical method clips its request to an
 * SPixelRect, picks a small operation struct and hands both to a row walker, which runs Vec on
 * groups of four pixels where SSE2 is compiled in and Pixel on what is left. Stretching, shrinking
 * and blurring go to functions in graph::detail instead. The object is held by one static pointer:
 * CreateGraph fills it, GetGraph hands out copies of it and DestroyGraph clears it.
 */
#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "cg/graph/graph.h"
#include "cg/graph/graph_ops_internal.h"
#include "foundation/system_info.h"

#if defined(__SSE2__)
#include <emmintrin.h>
// Compile-time switch for the Vec code. It is separate from the run-time fast mode flag: the
// walkers use Vec whenever this is 1, whatever SetFastMode was told.
#define TOVAR_GRAPH_SSE2 1
#else
#define TOVAR_GRAPH_SSE2 0
#endif

namespace graph {

namespace {

using detail::SPixelRect;

// i x j / 255 rounded down, for bytes i and j; the same as (2ij + 1) / 510.
constexpr int32_t GraphProduct(int32_t i, int32_t j) {
    // For 255 x 128, t is 32640 and t >> 8 is 127, so the sum is 32768 and the result 128. A plain
    // t >> 8 would give 127, and 255 would no longer act as exactly one.
    const int32_t t = i * j;
    return (t + 1 + (t >> 8)) >> 8;
}

// Keeps the low eight bits and does not clamp: 256 becomes 0 and 300 becomes 44. Interface
// arguments pass through here, so colours and rates wrap in the same way.
constexpr uint8_t GraphByte(int32_t value) { return static_cast<uint8_t>(value & 0xFF); }

#if TOVAR_GRAPH_SSE2
// The colour bytes of `colour` with the alpha bytes of `keep`.
inline __m128i GraphKeepAlpha(__m128i colour, __m128i keep) {
    // On little-endian x86 byte 3 of a pixel is the top byte of its 32-bit lane, so this mask
    // covers the three colour bytes and its complement the alpha.
    const __m128i mask = _mm_set1_epi32(0x00FFFFFF);
    return _mm_or_si128(_mm_and_si128(mask, colour), _mm_andnot_si128(mask, keep));
}

// Exact t / 255 (rounded down) for words up to 255 x 255.
inline __m128i GraphDivide255(__m128i t) {
    // The largest input, 65025, gives 65025 + 1 + 254 = 65280, which still fits an unsigned word.
    // The shifts must be logical, since values above 32767 would count as negative in an
    // arithmetic one.
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_set1_epi16(1)), _mm_srli_epi16(t, 8)), 8);
}

// Both inputs must be words from 0 to 255. The low half of the product is then the whole product,
// so the signed multiply does no harm.
inline __m128i GraphProductWords(__m128i a, __m128i b) { return GraphDivide255(_mm_mullo_epi16(a, b)); }

// Each pixel's alpha word in all four of its words.
inline __m128i GraphAlphaWords(__m128i pixels) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels, 0xFF), 0xFF); }

// d + ((s - d) x a >> 8), arithmetic, from the 32-bit products: the result
// fits a word although the products do not.
inline __m128i GraphBlendWords(__m128i d, __m128i s, __m128i a) {
    // The difference runs from -255 to 255 and its product with the alpha can reach 65025 either
    // way, which is why both halves of the 32-bit product are needed.
    const __m128i diff = _mm_sub_epi16(s, d);
    const __m128i low = _mm_mullo_epi16(diff, a);
    const __m128i high = _mm_mulhi_epi16(diff, a);
    // Joins bits 8 to 23 of the product. With d = 255, s = 0 and a = 255 the product is -65025,
    // high is 0xFFFF and low 0x01FF, so the joined word is 0xFF01, or -255, and the result is 0.
    return _mm_add_epi16(d, _mm_or_si128(_mm_slli_epi16(high, 8), _mm_srli_epi16(low, 8)));
}

// Runs f on the words of pixels 0-1 and 2-3 and packs the results to bytes.
template <class F>
inline __m128i GraphPerWords(__m128i d, __m128i s, const F& f) {
    // Interleaving with zero widens unsigned bytes to words. Both halves are unpacked and packed
    // in the same order, so pixels stay in their places.
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = f(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero));
    const __m128i high = f(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero));
    // Packing clamps to 0 to 255, whereas Pixel cuts to the low byte. The two agree only while the
    // colour words returned by f are already in that range.
    return _mm_packus_epi16(low, high);
}

// f on the words, colour bytes only: the destination keeps its alpha.
template <class F>
inline __m128i GraphColourWords(__m128i d, __m128i s, const F& f) {
    // f also runs on the alpha words, but its result there is thrown away, so a formula may leave
    // any value in them.
    return GraphKeepAlpha(GraphPerWords(d, s, f), d);
}

// Unaligned access is required: a clipped rectangle can start at any pixel, and pixels are only
// four bytes wide.
inline __m128i GraphLoad(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void GraphStore(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
#endif

// ---- per-pixel operations: Pixel is the formula, Vec the same for four
// pixels at a time (equal results)

struct SGraphCopyColour {
    void Pixel(uint8_t* d, const uint8_t* s) const { std::memcpy(d, s, 3); }
#if TOVAR_GRAPH_SSE2
    __m128i Vec(__m128i d, __m128i s) const { return GraphKeepAlpha(s, d); }
#endif
};

struct SGraphCopyAlpha {
    void Pixel(uint8_t* d, const uint8_t* s) const { d[3] = s[3]; }
#if TOVAR_GRAPH_SSE2
    // The arguments are swapped compared with SGraphCopyColour: here the colour comes from the
    // destination and the alpha from the source.
    __m128i Vec(__m128i d, __m128i s) const { return GraphKeepAlpha(d, s); }
#endif
};

// Mixes source and destination by a constant rate, which must lie in 0 to 255 or 255 - rate turns
// negative; BlendColorRate ensures this through GraphByte.
struct SGraphBlendRate {
    int32_t rate;
    void Pixel(uint8_t* d, const uint8_t* s) const {
        // Each product is rounded down by itself, so the sum cannot pass 255 but can fall one
        // short: at rate 128 two equal values of 100 give 50 + 49 = 99. Vec has to round the two
        // products separately as well.
        for (int c = 0; c < 3; ++c) d[c] = GraphByte(GraphProduct(rate, s[c]) + GraphProduct(255 - rate, d[c]));
    }
#if TOVAR_GRAPH_SSE2
    __m128i Vec(__m128i d, __m128i s) const {
        const __m128i r = _mm_set1_epi16(static_cast<int16_t>(rate));
        const __m128i inverse = _mm_set1_epi16(static_cast<int16_t>(255 - rate));
        return GraphColourWords(d, s, [&](__m128i dw, __m128i sw) {
            return _mm_add_epi16(GraphProductWords(sw, r), GraphProductWords(dw, inverse));
        });
    }
#endif
};

struct SGraphAddColour {
    void Pixel(uint8_t* d, const uint8_t* s) const {
        // The sum is formed as int before the limit is applied, so 200 + 100 stops at 255 instead
        // of wrapping to 44. The saturating byte add in Vec does the same.
        for (int c = 0; c < 3; ++c) d[c] = GraphByte(std::min(d[c] + s[c], 255));
    }
#if TOVAR_GRAPH_SSE2
    __m128i Vec(__m128i d, __m128i s) const { return GraphKeepAlpha(_mm_adds_epu8(d, s), d); }
#endif
};

struct SGraphBlendByAlpha {
    void Pixel(uint8_t* d, const uint8_t* s) const {
        // The shift rounds towards minus infinity, so a darker source pulls harder than a brighter
        // one: with d = 100, s = 99 and alpha 1 the step is -1 >> 8 = -1 and gives 99, while s =
        // 101 leaves 100. GraphBlendWords keeps this rounding.
        for (int c = 0; c < 3; ++c) d[c] = GraphByte(d[c] + (((s[c] - d[c]) * s[3]) >> 8));
    }
#if TOVAR_GRAPH_SSE2
    __m128i Vec(__m128i d, __m128i s) const {
        return GraphColourWords(d, s,
                                [](__m128i dw, __m128i sw) { return GraphBlendWords(dw, sw, GraphAlphaWords(sw)); });
    }
#endif
};

// The alpha halved, so that the products fit signed words.
struct SGraphBlendByAlphaFast {
    void Pixel(uint8_t* d, const uint8_t* s) const {
        // Alpha 255 halves to 127, and 255 x 127 = 32385 fits a signed word. The price is
        // precision: white over black at full alpha gives 32385 >> 7 = 253, where
        // SGraphBlendByAlpha gives 254. Pixel uses the reduced formula too, so the tail of a row
        // matches its vector part.
        for (int c = 0; c < 3; ++c) d[c] = GraphByte(d[c] + (((s[c] - d[c]) * (s[3] >> 1)) >> 7));
    }
#if TOVAR_GRAPH_SSE2
    __m128i Vec(__m128i d, __m128i s) const {
        return GraphColourWords(d, s, [](__m128i dw, __m128i sw) {
            const __m128i a = _mm_srli_epi16(GraphAlphaWords(sw), 1);
            // The shift is arithmetic because the difference may be negative; a logical shift
            // would turn a step towards a darker colour into a large positive one.
            const __m128i step = _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(sw, dw), a), 7);
            return _mm_adds_epi16(dw, step);
        });
    }
#endif
};

// Alpha 0 leaves the pixel and 255 gives the colour exactly: both fall out
// of the one formula.
struct SGraphFillByMask {
    uint8_t colour[3];
    void Pixel(uint8_t* d, const uint8_t* s) const {
        const int32_t a = s[3];
        // The mask supplies only its alpha. Colour 200 over 0 at alpha 128 gives 25600 / 255
        // rounded down, 100; at alpha 255 the first product is 0 and the second is the colour
        // itself.
        for (int c = 0; c < 3; ++c) d[c] = GraphByte(GraphProduct(255 - a, d[c]) + GraphProduct(colour[c], a));
    }
#if TOVAR_GRAPH_SSE2
    __m128i Vec(__m128i d, __m128i s) const {
        const __m128i words = _mm_setr_epi16(colour[0], colour[1], colour[2], 0, colour[0], colour[1], colour[2], 0);
        return GraphColourWords(d, s, [&](__m128i dw, __m128i sw) {
            const __m128i a = GraphAlphaWords(sw);
            // The two weights add up to 255 in each word, which keeps the sum of the rounded
            // products within a byte.
            const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(255), a);
            return _mm_add_epi16(GraphProductWords(dw, inverse), GraphProductWords(words, a));
        });
    }
#endif
};

struct SGraphBlendPixelByAlpha {
    void Pixel(uint8_t* d, const uint8_t* s) const {
        SGraphBlendByAlpha().Pixel(d, s);
        // The destination alpha only grows: it takes the larger of the two values. The colour
        // blend uses the source alpha alone, so the old destination alpha has no part in it.
        d[3] = std::max(d[3], s[3]);
    }
#if TOVAR_GRAPH_SSE2
    __m128i Vec(__m128i d, __m128i s) const {
        // The outer call takes the colour from the blend and the alpha from the maximum; the
        // colour bytes of the maximum are discarded.
        return GraphKeepAlpha(SGraphBlendByAlpha().Vec(d, s), _mm_max_epu8(d, s));
    }
#endif
};

struct SGraphMultiply {
    void Pixel(uint8_t* d, const uint8_t* s) const {
        // 255 leaves the other factor unchanged and 0 gives 0; 128 x 128 gives 16384 / 255 rounded
        // down, 64.
        for (int c = 0; c < 3; ++c) d[c] = GraphByte(GraphProduct(d[c], s[c]));
    }
#if TOVAR_GRAPH_SSE2
    __m128i Vec(__m128i d, __m128i s) const {
        return GraphColourWords(d, s, [](__m128i dw, __m128i sw) { return GraphProductWords(dw, sw); });
    }
#endif
};

// ---- fills: the same shape, the source unused

struct SGraphFillColour {
    uint8_t colour[3];
    void Pixel(uint8_t* d, const uint8_t*) const { std::memcpy(d, colour, 3); }
#if TOVAR_GRAPH_SSE2
    __m128i Vec(__m128i d, __m128i) const {
        uint32_t pixel = 0;
        const uint8_t bytes[4] = {colour[0], colour[1], colour[2], 0};
        // Building the word through memory keeps the bytes in the order Pixel writes them, with no
        // shifts that depend on byte order.
        std::memcpy(&pixel, bytes, 4);
        return GraphKeepAlpha(_mm_set1_epi32(static_cast<int32_t>(pixel)), d);
    }
#endif
};

struct SGraphFillAlpha {
    uint8_t alpha;
    void Pixel(uint8_t* d, const uint8_t*) const { d[3] = alpha; }
#if TOVAR_GRAPH_SSE2
    __m128i Vec(__m128i d, __m128i) const {
        // The shift puts the alpha in byte 3 of the lane. The widening to uint32_t comes first,
        // since a large value shifted by 24 would not fit a signed int.
        return GraphKeepAlpha(d, _mm_set1_epi32(static_cast<int32_t>(uint32_t{alpha} << 24)));
    }
#endif
};

struct SGraphBlendFill {
    uint8_t colour[3];
    int32_t rate;
    void Pixel(uint8_t* d, const uint8_t*) const {
        for (int c = 0; c < 3; ++c) d[c] = GraphByte(GraphProduct(rate, colour[c]) + GraphProduct(255 - rate, d[c]));
    }
#if TOVAR_GRAPH_SSE2
    __m128i Vec(__m128i d, __m128i) const {
        const int16_t r = static_cast<int16_t>(GraphProduct(rate, colour[0]));
        const int16_t g = static_cast<int16_t>(GraphProduct(rate, colour[1]));
        const int16_t b = static_cast<int16_t>(GraphProduct(rate, colour[2]));
        // The fill colour's share is the same for each pixel, so it is worked out with
        // GraphProduct once per call and only the destination's share needs vector multiplies. The
        // zero words are alpha places, which GraphColourWords replaces.
        const __m128i fixedPart = _mm_setr_epi16(r, g, b, 0, r, g, b, 0);
        const __m128i inverse = _mm_set1_epi16(static_cast<int16_t>(255 - rate));
        // d is passed twice because GraphPerWords wants a second operand; the lambda ignores it.
        return GraphColourWords(
            d, d, [&](__m128i dw, __m128i) { return _mm_add_epi16(fixedPart, GraphProductWords(dw, inverse)); });
    }
#endif
};

// ---- row walkers

template <class Op>
void GraphRunCopy(const SPixelRect& rect, const Op& op) {
    uint8_t* dRow = rect.dst;
    const uint8_t* sRow = rect.src;
    for (int32_t row = 0; row < rect.height; ++row, dRow += rect.dstPitch, sRow += rect.srcPitch) {
        // i is shared by the two loops, so the scalar loop carries on where the vector loop stops.
        // A width of 10 takes vectors at 0 and 4 and single pixels at 8 and 9, and nothing is read
        // or written past the row.
        int32_t i = 0;
#if TOVAR_GRAPH_SSE2
        for (; i + 4 <= rect.width; i += 4)
            GraphStore(dRow + 4 * i, op.Vec(GraphLoad(dRow + 4 * i), GraphLoad(sRow + 4 * i)));
#endif
        for (; i < rect.width; ++i) op.Pixel(dRow + 4 * i, sRow + 4 * i);
    }
}

// The source of each row is walked from its last pixel backwards.
template <class Op>
void GraphRunMirrorX(const SPixelRect& rect, const Op& op) {
    // Needs a rectangle from ClipCopyRect with mirrorX set: rect.src is then the rightmost source
    // pixel of the first row, and i counts leftwards from it.
    uint8_t* dRow = rect.dst;
    const uint8_t* sRow = rect.src;
    for (int32_t row = 0; row < rect.height; ++row, dRow += rect.dstPitch, sRow += rect.srcPitch) {
        int32_t i = 0;
#if TOVAR_GRAPH_SSE2
        for (; i + 4 <= rect.width; i += 4) {
            // A load runs upwards in memory, so it starts three pixels below the current one. At i
            // = 0 it fetches pixels -3, -2, -1 and 0, and the shuffle turns them into 0, -1, -2,
            // -3 to match the destination order.
            const __m128i s = _mm_shuffle_epi32(GraphLoad(sRow - 4 * (i + 3)), 0x1B);  // pixels reversed
            GraphStore(dRow + 4 * i, op.Vec(GraphLoad(dRow + 4 * i), s));
        }
#endif
        for (; i < rect.width; ++i) op.Pixel(dRow + 4 * i, sRow - 4 * i);
    }
}

// Walks the destination alone, since ClipFillRect does not set rect.src. Pixel gets a null source
// and Vec a zero one, so an operation used here must not read its source.
template <class Op>
void GraphRunFill(const SPixelRect& rect, const Op& op) {
    uint8_t* dRow = rect.dst;
    for (int32_t row = 0; row < rect.height; ++row, dRow += rect.dstPitch) {
        int32_t i = 0;
#if TOVAR_GRAPH_SSE2
        for (; i + 4 <= rect.width; i += 4)
            GraphStore(dRow + 4 * i, op.Vec(GraphLoad(dRow + 4 * i), _mm_setzero_si128()));
#endif
        for (; i < rect.width; ++i) op.Pixel(dRow + 4 * i, nullptr);
    }
}

// Rows of one surface may overlap rows of the other when both are one.
void GraphCopyWholePixels(const SPixelRect& rect) {
    uint8_t* dRow = rect.dst;
    const uint8_t* sRow = rect.src;
    // Just the visible part of a row is moved; the pitch may be larger, or negative for the
    // source, and the bytes between rows are left alone.
    const size_t bytes = size_t(rect.width) * 4;
    for (int32_t row = 0; row < rect.height; ++row, dRow += rect.dstPitch, sRow += rect.srcPitch)
        std::memmove(dRow, sRow, bytes);
}

// Below this many pixels a row, the string store's start-up costs more than
// it saves.
constexpr int32_t kGraphStringStoreMinimum = 64;

// Writes all four bytes of each pixel, alpha included. Callers use it when the alpha is to be set
// or when the surface has none.
void GraphFillWholePixels(const SPixelRect& rect, const uint8_t (&pixel)[4]) {
    uint32_t value = 0;
    std::memcpy(&value, pixel, 4);
    uint8_t* dRow = rect.dst;
    for (int32_t row = 0; row < rect.height; ++row, dRow += rect.dstPitch) {
        int32_t i = 0;
#if defined(__x86_64__)
        // Long rows go to the processor's string store, which writes whole
        // cache lines without reading them first: about 80 % of memset's
        // bandwidth against 60 % for a loop of 16-byte stores.
        if (rect.width >= kGraphStringStoreMinimum) {
            // The instruction advances the address and counts down to zero, so both operands are
            // read and written; working on copies keeps dRow intact for the step to the next row.
            // The count is in 32-bit units, which is one per pixel.
            void* out = dRow;
            size_t count = size_t(rect.width);
            // The memory clobber tells the compiler that the pixels change, as the operands
            // mention only the address and not what it points to.
            __asm__ volatile("rep stosl" : "+D"(out), "+c"(count) : "a"(value) : "memory");
            continue;
        }
#endif
#if TOVAR_GRAPH_SSE2
        // Pixels are 4-byte aligned at best: single pixels up to the first
        // 16-byte boundary, then whole aligned stores.
        for (; i < rect.width && (reinterpret_cast<uintptr_t>(dRow + 4 * i) & 15) != 0; ++i)
            std::memcpy(dRow + 4 * i, &value, 4);
        // The aligned store below faults on an address that is not a multiple of 16, so it relies
        // on the loop above. A row starting 4 bytes past a boundary takes three single pixels
        // first; a row that ends before the boundary never gets here with four pixels left.
        const __m128i four = _mm_set1_epi32(static_cast<int32_t>(value));
        for (; i + 4 <= rect.width; i += 4) _mm_store_si128(reinterpret_cast<__m128i*>(dRow + 4 * i), four);
#endif
        for (; i < rect.width; ++i) std::memcpy(dRow + 4 * i, &value, 4);
    }
}

// ---- the object

class CGraphImplement final : public common::SuicideRefCounter<IGraph> {
public:
    CGraphImplement() : m_fastMode(ProcessorHasFastMode()) {}

    // Fast mode can be turned off freely but turned on only where the processor supports it;
    // otherwise the request leaves it off.
    void SetFastMode(bool on) override { m_fastMode.store(on && ProcessorHasFastMode(), std::memory_order_relaxed); }

    void CopyColor(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY, int32_t width,
                   int32_t height) override {
        SPixelRect rect;
        if (!detail::ClipCopyRect(dst, x, y, src, srcX, srcY, width, height, false, false, rect)) return;
        // Whole pixels may be moved only if neither surface has alpha, because this also
        // overwrites the destination's fourth byte. In all other cases that byte must survive, so
        // the colour copy is used.
        if (FastMode() && !dst->HasAlpha() && !src->HasAlpha())
            GraphCopyWholePixels(rect);
        else
            GraphRunCopy(rect, SGraphCopyColour());
    }
    void CopyAlpha(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY, int32_t width,
                   int32_t height) override {
        Copy(dst, x, y, src, srcX, srcY, width, height, SGraphCopyAlpha());
    }
    void BlendColorRate(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY, int32_t width,
                        int32_t height, int32_t rate) override {
        // The rate wraps to a byte, so 256 acts as 0 and leaves the destination colour as it was.
        Copy(dst, x, y, src, srcX, srcY, width, height, SGraphBlendRate{GraphByte(rate)});
    }
    void AddColor(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY, int32_t width,
                  int32_t height) override {
        Copy(dst, x, y, src, srcX, srcY, width, height, SGraphAddColour());
    }
    void BlendColorByAlpha(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY,
                           int32_t width, int32_t height) override {
        SPixelRect rect;
        if (!detail::ClipCopyRect(dst, x, y, src, srcX, srcY, width, height, false, false, rect)) return;
        // Only the destination is asked about alpha: the source's fourth byte is the blend weight
        // in both branches. The fast form trades the lowest alpha bit for cheaper arithmetic, so
        // results can differ slightly between modes.
        if (FastMode() && !dst->HasAlpha())
            GraphRunCopy(rect, SGraphBlendByAlphaFast());
        else
            GraphRunCopy(rect, SGraphBlendByAlpha());
    }
    void FillColorByMask(ISurface* dst, int32_t x, int32_t y, ISurface* mask, int32_t maskX, int32_t maskY,
                         int32_t width, int32_t height, int32_t red, int32_t green, int32_t blue) override {
        Copy(dst, x, y, mask, maskX, maskY, width, height,
             SGraphFillByMask{{GraphByte(red), GraphByte(green), GraphByte(blue)}});
    }
    void BlendPixelByAlpha(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY,
                           int32_t width, int32_t height) override {
        Copy(dst, x, y, src, srcX, srcY, width, height, SGraphBlendPixelByAlpha());
    }
    void MultiplyColor(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY, int32_t width,
                       int32_t height) override {
        Copy(dst, x, y, src, srcX, srcY, width, height, SGraphMultiply());
    }
    void FillColor(ISurface* dst, int32_t x, int32_t y, int32_t width, int32_t height, int32_t red, int32_t green,
                   int32_t blue) override {
        SPixelRect rect;
        if (!detail::ClipFillRect(dst, x, y, width, height, rect)) return;
        // The fast fill stores 255 in the fourth byte, which is acceptable only on a surface
        // without alpha; the other branch leaves that byte untouched.
        if (FastMode() && !dst->HasAlpha())
            GraphFillWholePixels(rect, {GraphByte(red), GraphByte(green), GraphByte(blue), 255});
        else
            GraphRunFill(rect, SGraphFillColour{{GraphByte(red), GraphByte(green), GraphByte(blue)}});
    }
    void FillAlpha(ISurface* dst, int32_t x, int32_t y, int32_t width, int32_t height, int32_t alpha) override {
        SPixelRect rect;
        if (detail::ClipFillRect(dst, x, y, width, height, rect)) GraphRunFill(rect, SGraphFillAlpha{GraphByte(alpha)});
    }
    void BlendFillColor(ISurface* dst, int32_t x, int32_t y, int32_t width, int32_t height, int32_t red, int32_t green,
                        int32_t blue, int32_t rate) override {
        SPixelRect rect;
        if (detail::ClipFillRect(dst, x, y, width, height, rect))
            GraphRunFill(rect, SGraphBlendFill{{GraphByte(red), GraphByte(green), GraphByte(blue)}, GraphByte(rate)});
    }
    void StretchCopyColor(ISurface* dst, int32_t x, int32_t y, int32_t width, int32_t height, ISurface* src, float srcX,
                          float srcY, float srcWidth, float srcHeight) override {
        detail::StretchCopyNearest(dst, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, false);
    }
    void ShrinkCopyColor(ISurface* dst, int32_t x, int32_t y, int32_t width, int32_t height, ISurface* src,
                         int32_t srcX, int32_t srcY, int32_t srcWidth, int32_t srcHeight) override {
        detail::ShrinkCopyArea(dst, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, false);
    }
    void ShrinkCopyPixel(ISurface* dst, int32_t x, int32_t y, int32_t width, int32_t height, ISurface* src,
                         int32_t srcX, int32_t srcY, int32_t srcWidth, int32_t srcHeight) override {
        detail::ShrinkCopyArea(dst, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, true);
    }
    void CopyColorMirrorX(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY, int32_t width,
                          int32_t height) override {
        Mirror(dst, x, y, src, srcX, srcY, width, height, true, SGraphCopyColour());
    }
    void CopyColorMirrorY(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY, int32_t width,
                          int32_t height) override {
        Mirror(dst, x, y, src, srcX, srcY, width, height, false, SGraphCopyColour());
    }
    void CopyAlphaMirrorX(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY, int32_t width,
                          int32_t height) override {
        Mirror(dst, x, y, src, srcX, srcY, width, height, true, SGraphCopyAlpha());
    }
    void CopyAlphaMirrorY(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY, int32_t width,
                          int32_t height) override {
        Mirror(dst, x, y, src, srcX, srcY, width, height, false, SGraphCopyAlpha());
    }
    void BlurColorX(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY, int32_t width,
                    int32_t height, int32_t radius) override {
        // The last argument picks the direction, false along rows and true along columns. BoxBlur
        // raises the radius to at least 1 and keeps it below half the clipped extent: radius 8
        // over 10 pixels becomes 4. Only colour bytes are written.
        detail::BoxBlur(dst, x, y, src, srcX, srcY, width, height, radius, false);
    }
    void BlurColorY(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY, int32_t width,
                    int32_t height, int32_t radius) override {
        detail::BoxBlur(dst, x, y, src, srcX, srcY, width, height, radius, true);
    }
    void CopyPixel(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY, int32_t width,
                   int32_t height) override {
        SPixelRect rect;
        if (detail::ClipCopyRect(dst, x, y, src, srcX, srcY, width, height, false, false, rect))
            GraphCopyWholePixels(rect);
    }
    void CopyAlphaChannel(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY, int32_t width,
                          int32_t height) override {
        CopyAlpha(dst, x, y, src, srcX, srcY, width, height);
    }
    void FillPixel(ISurface* dst, int32_t x, int32_t y, int32_t width, int32_t height, int32_t red, int32_t green,
                   int32_t blue, int32_t alpha) override {
        SPixelRect rect;
        // Sets the given alpha whether or not the surface reports having one, so it needs no
        // choice by fast mode.
        if (detail::ClipFillRect(dst, x, y, width, height, rect))
            GraphFillWholePixels(rect, {GraphByte(red), GraphByte(green), GraphByte(blue), GraphByte(alpha)});
    }
    void StretchCopyPixel(ISurface* dst, int32_t x, int32_t y, int32_t width, int32_t height, ISurface* src, float srcX,
                          float srcY, float srcWidth, float srcHeight) override {
        detail::StretchCopyNearest(dst, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, true);
    }
    void BilinearStretchPixel(ISurface* dst, float x, float y, float width, float height, ISurface* src, float srcX,
                              float srcY, float srcWidth, float srcHeight) override {
        detail::BilinearStretch(dst, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight);
    }

private:
    // Relaxed order is enough because the flag guards no other data. Each operation that uses it
    // reads it once, so a change made meanwhile takes effect from the next call.
    bool FastMode() const { return m_fastMode.load(std::memory_order_relaxed); }

    // Shared path for operations without a special fast form: a request that clips to nothing
    // returns without touching a pixel.
    template <class Op>
    static void Copy(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY, int32_t width,
                     int32_t height, const Op& op) {
        SPixelRect rect;
        if (detail::ClipCopyRect(dst, x, y, src, srcX, srcY, width, height, false, false, rect)) GraphRunCopy(rect, op);
    }

    // Along x each source row is walked backwards; along y the rows are.
    template <class Op>
    static void Mirror(ISurface* dst, int32_t x, int32_t y, ISurface* src, int32_t srcX, int32_t srcY, int32_t width,
                       int32_t height, bool alongX, const Op& op) {
        SPixelRect rect;
        if (!detail::ClipCopyRect(dst, x, y, src, srcX, srcY, width, height, alongX, !alongX, rect)) return;
        // For a flip along y the clip has already pointed rect.src at the last row and made
        // srcPitch negative, so the ordinary copy walks the source upwards without knowing it.
        if (alongX)
            GraphRunMirrorX(rect, op);
        else
            GraphRunCopy(rect, op);
    }

    // Read by operations on any thread while the main thread may set it.
    std::atomic<bool> m_fastMode;
};

// The pointer is a local static, so it is built on first use and does not depend on the start-up
// order of other globals.
common::CInterfacePtr<IGraph>& GraphSingleton() {
    static common::CInterfacePtr<IGraph> graph;
    return graph;
}

}  // namespace

// Reads the feature bits of CPUID leaf 1, where EDX bit 25 reports SSE and bit 26 SSE2. Both must
// be set, and the build must contain the SSE2 code, or the answer is false.
bool ProcessorHasFastMode() {
#if defined(__x86_64__) || defined(__i386__)
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
    win32only::CPUID(1, eax, ebx, ecx, edx);
    constexpr uint32_t kSse = 1u << 25, kSse2 = 1u << 26;
    return TOVAR_GRAPH_SSE2 && (edx & (kSse | kSse2)) == (kSse | kSse2);
#else
    return false;
#endif
}

// Returns null when memory runs out instead of throwing, so a caller has to check the result.
IGraph* MakeGraph() { return new (std::nothrow) CGraphImplement(); }

// The old object is let go before the new one is made, so after a failed call there is no graph
// rather than the previous one.
bool CreateGraph() {
    GraphSingleton().Reset();
    GraphSingleton().Attach(MakeGraph());
    return GraphSingleton().IsValid();
}

void DestroyGraph() { GraphSingleton().Reset(); }

// Returns the pointer by value, so a later CreateGraph or DestroyGraph resets the static pointer
// and not the caller's own.
common::CInterfacePtr<IGraph> GetGraph() { return GraphSingleton(); }

}  // namespace graph
