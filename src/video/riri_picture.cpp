/*
 * Turns coded blocks into samples, and samples into a surface. DecodeIntraBlock and
 * DecodeInterBlock read codes through SBitReader, scale the coefficients and transform them into
 * 64 signed samples. SFrameSlot stores these in its three planes, and the predict calls add
 * samples of another slot on top, so storing must come before predicting. The planes stay 16-bit
 * and unclamped; PackToSurface clamps what it writes out. With SSE2 the transform, the prediction
 * and the packing work on several lanes at once, with the same arithmetic as the plain code beside
 * them.
 */
#include "video/riri_picture.h"

#include <algorithm>

#include "video/riri_vlc.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define TOVAR_RIRI_SSE2 1
#else
#define TOVAR_RIRI_SSE2 0
#endif

namespace riri {

// From the position in coded order to the index in the row-major 8x8 block: position 2 maps to 8,
// the start of the second row. The matrices and the prescale table are read by that index too, not
// by coded position.
const uint8_t kRiriZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Multiplied into the coefficients before InverseDct, whose butterflies leave this scaling out.
// The 32 at index 0 and the final division by 256 make 1/8 together: 1024 x 32 / 256 = 128.
const int32_t kRiriPrescale[64] = {32, 44, 42, 38, 32, 25, 17, 9,  44, 62, 58, 52, 44, 35, 24, 12,
                                   42, 58, 55, 49, 42, 33, 23, 12, 38, 52, 49, 44, 38, 30, 20, 10,
                                   32, 44, 42, 38, 32, 25, 17, 9,  25, 35, 33, 30, 25, 20, 14, 7,
                                   17, 24, 23, 20, 17, 14, 9,  5,  9,  12, 12, 10, 9,  7,  5,  2};

// Bytes beyond the end count as zero, so a code near the end can be looked up without reading
// outside the data. Eight bytes are gathered with the first on top, the bits already used are
// shifted out and the upper 32 remain: position 13 starts at byte 1 and drops 5 bits.
uint32_t SBitReader::PeekNearEnd() const {
    const uint64_t byte = position >> 3;
    uint64_t word = 0;
    for (uint64_t i = 0; i < 8; ++i) word = (word << 8) | (byte + i < size ? data[byte + i] : 0);
    return uint32_t((word << (position & 7)) >> 32);
}

uint32_t SBitReader::ReadTimeStamp() {
    // The stamp starts on a whole byte: position 13 moves up to 16, while 16 stays.
    position = (position + 7) & ~uint64_t(7);
    uint32_t value = 0;
    for (uint32_t i = 0; i < 4; ++i) {
        const uint64_t byte = position >> 3;
        // With fewer than four bytes left, those present fill the low end, the rest of the value
        // stays 0 and the position stops at the end.
        if (byte >= size) break;
        value |= uint32_t(data[byte]) << (8 * i);
        position += 8;
    }
    return value;
}

namespace {

// The products of a damaged stream may pass 32 bits; they wrap as the
// transform's 32-bit arithmetic does, without undefined behaviour.
inline int32_t RiriWrap32(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

// One butterfly over eight inputs; rowPass picks the rounding of R.
template <bool RowPass>
inline void RiriIdct8(int32_t x0, int32_t x1, int32_t x2, int32_t x3, int32_t x4, int32_t x5, int32_t x6, int32_t x7,
                      int32_t y[8]) {
    // The even inputs give a, d, e0 and e1, the odd ones s, t1, t2 and t3. Outputs pair up from
    // both ends, each pair being one even part plus and minus one odd part, as y[0] and y[7] show.
    // The factors are scaled by 256 (362 / 256 is about 1.414), and 128 is added before each
    // division to round it.
    const int32_t a = RiriWrap32(int64_t(x2) + x6);
    const int32_t d = RiriWrap32(RiriWrap32((int64_t(x2) - x6) * 362 + 128) / 256 - int64_t(a));
    const int64_t p17 = int64_t(x1) + x7;
    const int64_t p35 = int64_t(x3) + x5;
    const int64_t m17 = int64_t(x1) - x7;
    const int64_t m53 = int64_t(x5) - x3;
    const int32_t s = RiriWrap32(p17 + p35);
    const int32_t t1 = RiriWrap32(RiriWrap32(m17 * 473 - m53 * 196 + 128) / 256 - int64_t(s));
    const int32_t rProduct = RiriWrap32((p17 - p35) * 362 + 128);
    // The two forms differ for negative products: -1 / 256 is 0, but -1 >> 8 is -1. The lane
    // version makes the same distinction, and both must keep it to agree.
    const int32_t r = RowPass ? rProduct / 256 : (rProduct >> 8);
    const int32_t t2 = RiriWrap32(int64_t(t1) - r);
    const int32_t t3 = RiriWrap32(-int64_t(t2) - RiriWrap32(m17 * 196 + m53 * 473 + 128) / 256);
    const int64_t e0 = int64_t(x0) + x4;
    const int64_t e1 = int64_t(x0) - x4;
    y[0] = RiriWrap32(e0 + a + s);
    y[1] = RiriWrap32(e1 + d + t1);
    y[2] = RiriWrap32(e1 - d - t2);
    y[3] = RiriWrap32(e0 - a - t3);
    y[4] = RiriWrap32(e0 - a + t3);
    y[5] = RiriWrap32(e1 - d + t2);
    y[6] = RiriWrap32(e1 + d - t1);
    y[7] = RiriWrap32(e0 + a - s);
}

}  // namespace

// Columns first, then rows. Each pass rounds, so the order affects the result and InverseDct
// follows the same one.
void InverseDctPortable(const int32_t coefficients[64], int16_t samples[64]) {
    int32_t f[64];
    for (int c = 0; c < 8; ++c) {
        const int32_t* x = coefficients + c;
        int32_t y[8];
        RiriIdct8<false>(x[0], x[8], x[16], x[24], x[32], x[40], x[48], x[56], y);
        for (int k = 0; k < 8; ++k) f[k * 8 + c] = y[k];
    }
    for (int r = 0; r < 8; ++r) {
        const int32_t* x = f + r * 8;
        int32_t y[8];
        RiriIdct8<true>(x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7], y);
        // Takes out the scale of 256 with 128 added for rounding: 200 gives 1 and 100 gives 0. The
        // division truncates toward zero, so -200 + 128 = -72 also gives 0.
        for (int k = 0; k < 8; ++k) samples[r * 8 + k] = int16_t(RiriWrap32(int64_t(y[k]) + 128) / 256);
    }
}

#if TOVAR_RIRI_SSE2
namespace {

// The transform on four columns (or rows) at once, one in each 32-bit lane,
// in the same wrapping 32-bit arithmetic: sums and products wrap, divisions
// by 256 truncate toward zero as C divides.
inline __m128i RiriTimes(__m128i x, int32_t k) {
    // The low 32 bits of each product, from the two 64-bit products SSE2
    // makes at a time.
    const __m128i c = _mm_set1_epi32(k);
    // The multiply takes only lanes 0 and 2, so a copy shifted by four bytes brings lanes 1 and 3
    // into their place. That it is unsigned does no harm, since the low 32 bits of a product are
    // the same for signed factors.
    const __m128i even = _mm_mul_epu32(x, c);
    const __m128i odd = _mm_mul_epu32(_mm_srli_si128(x, 4), c);
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

inline __m128i RiriOver256(__m128i n) {
    // A bare arithmetic shift would round down, so negative lanes first get 255 added, made from
    // their sign bits: -1 gives (-1 + 255) >> 8 = 0, and -256 gives -1.
    return _mm_srai_epi32(_mm_add_epi32(n, _mm_srli_epi32(_mm_srai_epi32(n, 31), 24)), 8);
}

template <bool RowPass>
inline void RiriIdct8Lanes(const __m128i x[8], __m128i y[8]) {
    // Follows RiriIdct8 step by step under the same names. A change to one belongs in the other
    // too, or builds with and without SSE2 would decode different samples.
    const __m128i round = _mm_set1_epi32(128);
    const __m128i a = _mm_add_epi32(x[2], x[6]);
    const __m128i d = _mm_sub_epi32(RiriOver256(_mm_add_epi32(RiriTimes(_mm_sub_epi32(x[2], x[6]), 362), round)), a);
    const __m128i p17 = _mm_add_epi32(x[1], x[7]);
    const __m128i p35 = _mm_add_epi32(x[3], x[5]);
    const __m128i m17 = _mm_sub_epi32(x[1], x[7]);
    const __m128i m53 = _mm_sub_epi32(x[5], x[3]);
    const __m128i s = _mm_add_epi32(p17, p35);
    const __m128i t1 = _mm_sub_epi32(
        RiriOver256(_mm_add_epi32(_mm_sub_epi32(RiriTimes(m17, 473), RiriTimes(m53, 196)), round)), s);
    const __m128i rProduct = _mm_add_epi32(RiriTimes(_mm_sub_epi32(p17, p35), 362), round);
    const __m128i r = RowPass ? RiriOver256(rProduct) : _mm_srai_epi32(rProduct, 8);
    const __m128i t2 = _mm_sub_epi32(t1, r);
    const __m128i t3 = _mm_sub_epi32(
        _mm_sub_epi32(_mm_setzero_si128(), t2),
        RiriOver256(_mm_add_epi32(_mm_add_epi32(RiriTimes(m17, 196), RiriTimes(m53, 473)), round)));
    const __m128i e0 = _mm_add_epi32(x[0], x[4]);
    const __m128i e1 = _mm_sub_epi32(x[0], x[4]);
    y[0] = _mm_add_epi32(_mm_add_epi32(e0, a), s);
    y[1] = _mm_add_epi32(_mm_add_epi32(e1, d), t1);
    y[2] = _mm_sub_epi32(_mm_sub_epi32(e1, d), t2);
    y[3] = _mm_sub_epi32(_mm_sub_epi32(e0, a), t3);
    y[4] = _mm_add_epi32(_mm_sub_epi32(e0, a), t3);
    y[5] = _mm_add_epi32(_mm_sub_epi32(e1, d), t2);
    y[6] = _mm_sub_epi32(_mm_add_epi32(e1, d), t1);
    y[7] = _mm_sub_epi32(_mm_add_epi32(e0, a), s);
}

inline void RiriTranspose4(__m128i& r0, __m128i& r1, __m128i& r2, __m128i& r3) {
    // Interleaving pairs the lanes of r0 with r1 and of r2 with r3; joining the 64-bit halves then
    // makes each old column a new row.
    const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpacklo_epi32(r2, r3);
    const __m128i t2 = _mm_unpackhi_epi32(r0, r1), t3 = _mm_unpackhi_epi32(r2, r3);
    r0 = _mm_unpacklo_epi64(t0, t1);
    r1 = _mm_unpackhi_epi64(t0, t1);
    r2 = _mm_unpacklo_epi64(t2, t3);
    r3 = _mm_unpackhi_epi64(t2, t3);
}

}  // namespace

void InverseDct(const int32_t coefficients[64], int16_t samples[64]) {
    // Columns first: lane j of half h is column 4h + j, and row k of the
    // coefficients is input k.
    __m128i columns[2][8];
    for (int h = 0; h < 2; ++h) {
        __m128i x[8];
        for (int k = 0; k < 8; ++k) x[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + 8 * k + 4 * h));
        RiriIdct8Lanes<false>(x, columns[h]);
    }
    // Rows: lane j of half g is row 4g + j, input k its column k; the 8x8
    // result is transposed in 4x4 quarters to get there and back.
    __m128i rows[2][8];
    for (int g = 0; g < 2; ++g)
        for (int h = 0; h < 2; ++h) {
            // The quarter holds rows 4g to 4g + 3 of columns 4h to 4h + 3. After the transpose
            // q[j] is column 4h + j with those four rows in its lanes, which is the layout the row
            // pass needs.
            __m128i q[4] = {columns[h][4 * g], columns[h][4 * g + 1], columns[h][4 * g + 2], columns[h][4 * g + 3]};
            RiriTranspose4(q[0], q[1], q[2], q[3]);
            for (int j = 0; j < 4; ++j) rows[g][4 * h + j] = q[j];
        }
    const __m128i round = _mm_set1_epi32(128);
    for (int g = 0; g < 2; ++g) {
        __m128i y[8];
        RiriIdct8Lanes<true>(rows[g], y);
        for (int k = 0; k < 8; ++k) y[k] = RiriOver256(_mm_add_epi32(y[k], round));
        // Turns one sample position per register into one row per register: y[0] to y[3] then hold
        // the left four samples of rows 4g to 4g + 3, y[4] to y[7] the right four.
        RiriTranspose4(y[0], y[1], y[2], y[3]);
        RiriTranspose4(y[4], y[5], y[6], y[7]);
        for (int j = 0; j < 4; ++j) {
            // The int16 conversion keeps the low 16 bits.
            const __m128i left = _mm_srai_epi32(_mm_slli_epi32(y[j], 16), 16);
            const __m128i right = _mm_srai_epi32(_mm_slli_epi32(y[4 + j], 16), 16);
            // The pack saturates, but after the sign extension each lane fits 16 bits already. So
            // 40000 ends as -25536, as in the portable version, and not as 32767.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(samples + 8 * (4 * g + j)), _mm_packs_epi32(left, right));
        }
    }
}
#else
void InverseDct(const int32_t coefficients[64], int16_t samples[64]) { InverseDctPortable(coefficients, samples); }
#endif

namespace {

const CRiriVlcTable& RiriMainCoefTable() {
    static const CRiriVlcTable table(RiriMainCoefCodes());
    return table;
}

const CRiriVlcTable& RiriFirstCoefTable() {
    static const CRiriVlcTable table(RiriFirstCoefCodes());
    return table;
}

// One coefficient code: false for a bit run that is no code; endOfBlock when
// it ended the block.
inline bool RiriReadCoefficient(SBitReader& reader, const CRiriVlcTable& table, int32_t& run, int32_t& level,
                                bool& endOfBlock) {
    int32_t value = 0;
    uint32_t length = 0;
    if (!table.Decode(reader.Peek32(), value, length)) return false;
    reader.Skip(length);
    endOfBlock = value == kRiriCoefEndOfBlock;
    if (endOfBlock) return true;
    if (value == kRiriCoefEscape) {
        // An escape spells out run and level in plain bits. A first byte of 1 to 127 is the level
        // itself and 129 to 255 mean -127 to -1, while 0 and 128 announce a second byte: 0 then
        // 200 gives 200, and 128 then 56 gives -200.
        run = int32_t(reader.Read(6));
        const int32_t l = int32_t(reader.Read(8));
        if (l == 0) {
            level = int32_t(reader.Read(8));
        } else if (l == 128) {
            level = int32_t(reader.Read(8)) - 256;
        } else if (l > 128) {
            level = l - 256;
        } else {
            level = l;
        }
        return true;
    }
    run = RiriCoefRun(value);
    level = RiriCoefLevel(value);
    // One more bit after a table code negates its level. An escaped level has its sign already and
    // has returned above.
    if (reader.Read(1) != 0) level = -level;
    return true;
}

inline void RiriFlatBlock(int16_t samples[64], int32_t f0) {
    // Stands in for the transform when f[0] is the only coefficient, which spreads evenly over the
    // block. It truncates where InverseDct rounds: an f0 of 200 gives 0 here and 1 there, so the
    // choice of path shows in the samples.
    const int16_t v = int16_t(f0 / 256);
    for (int i = 0; i < 64; ++i) samples[i] = v;
}

}  // namespace

bool DecodeIntraBlock(int16_t samples[64], SBitReader& reader, int32_t quant, int32_t dcValue, const uint8_t* matrix) {
    int32_t f[64] = {};
    // The DC value comes from the caller's prediction and uses neither matrix nor quantiser, so
    // the codes read below start at position 1.
    f[0] = RiriOddRule(dcValue) * 32;
    const CRiriVlcTable& table = RiriMainCoefTable();
    int32_t p = 1;
    bool any = false;
    for (;;) {
        int32_t run = 0, level = 0;
        bool end = false;
        if (!RiriReadCoefficient(reader, table, run, level, end)) return false;
        if (end) break;
        // The run counts the coefficients left at zero before this one. A damaged run must not
        // write past the block: at p = 60, a run of 6 leads to 66 and fails it.
        p += run;
        if (p >= 64) return false;
        const int32_t z = kRiriZigzag[p];
        // With a matrix entry of 16, level 3 and quant 2, the product is 192 and a sixteenth of it
        // 12, before the odd rule and the prescale are applied.
        f[z] = RiriOddRule((int32_t(matrix[z]) * level * quant * 2) / 16) * kRiriPrescale[z];
        ++p;
        any = true;
    }
    if (!any) {
        RiriFlatBlock(samples, f[0]);
    } else {
        InverseDct(f, samples);
    }
    return true;
}

bool DecodeInterBlock(int16_t samples[64], SBitReader& reader, int32_t quant, const uint8_t* matrix) {
    int32_t f[64] = {};
    int32_t p = 0;
    int32_t lastZ = 0;
    int32_t count = 0;
    // The first code of an inter block has a table of its own. The switch to the main table
    // follows the first read at once, before the end of block is tested.
    const CRiriVlcTable* table = &RiriFirstCoefTable();
    for (;;) {
        int32_t run = 0, level = 0;
        bool end = false;
        if (!RiriReadCoefficient(reader, *table, run, level, end)) return false;
        table = &RiriMainCoefTable();
        if (end) break;
        p += run;
        if (p >= 64) return false;
        const int32_t z = kRiriZigzag[p];
        const int32_t sign = level > 0 ? 1 : -1;
        // Unlike in intra blocks, the doubled level is pushed one further from zero: level 1 with
        // matrix entry 16 and quant 2 gives 3 x 16 x 2 / 16 = 6, and level -1 gives -6.
        f[z] = RiriOddRule(((2 * level + sign) * int32_t(matrix[z]) * quant) / 16) * kRiriPrescale[z];
        ++p;
        lastZ = z;
        ++count;
    }
    // A lone coefficient makes a flat block only at index 0; at another index it is a pattern and
    // needs the transform. A block without coefficients goes there too and yields zeros.
    if (count == 1 && lastZ == 0) {
        RiriFlatBlock(samples, f[0]);
    } else {
        InverseDct(f, samples);
    }
    return true;
}

void SFrameSlot::Resize(int32_t pictureWidth, int32_t pictureHeight) {
    // Rounds up to whole macroblocks, so 1080 becomes 1088, and takes a negative size as 0. Both
    // chroma planes are half as wide and half as high. Samples already held are not cleared.
    width = (std::max(pictureWidth, 0) + 15) & ~15;
    height = (std::max(pictureHeight, 0) + 15) & ~15;
    luma.resize(size_t(width) * size_t(height));
    cb.resize(size_t(width / 2) * size_t(height / 2));
    cr.resize(cb.size());
}

void SFrameSlot::StoreMacroBlock(int32_t index, const int16_t blocks[6][64]) {
    const int32_t columns = width / 16;
    // Macroblocks are numbered row by row from the top left. An index outside the slot is ignored,
    // and so is a call on a slot that has no size yet.
    if (columns == 0 || index < 0 || index >= columns * (height / 16)) return;
    const int32_t x = 16 * (index % columns);
    const int32_t y = 16 * (index / columns);
    // Blocks 0 and 1 are the upper luma quarters, 2 and 3 the lower ones: b = 3 starts 8 to the
    // right and 8 down.
    for (int b = 0; b < 4; ++b) {
        int16_t* dst = luma.data() + size_t(y + (b / 2) * 8) * size_t(width) + size_t(x + (b % 2) * 8);
        for (int r = 0; r < 8; ++r) std::copy_n(blocks[b] + r * 8, 8, dst + size_t(r) * size_t(width));
    }
    const int32_t cw = width / 2;
    for (int b = 0; b < 2; ++b) {
        int16_t* dst = (b == 0 ? cb : cr).data() + size_t(y / 2) * size_t(cw) + size_t(x / 2);
        for (int r = 0; r < 8; ++r) std::copy_n(blocks[4 + b] + r * 8, 8, dst + size_t(r) * size_t(cw));
    }
}

void SFrameSlot::CopyMacroBlock(int32_t index, const SFrameSlot& source) {
    const int32_t columns = width / 16;
    if (columns == 0 || index < 0 || index >= columns * (height / 16)) return;
    // The offsets below are used for both slots, so they must have the same size; otherwise the
    // macroblock keeps the samples it had.
    if (source.width != width || source.height != height) return;
    const int32_t x = 16 * (index % columns);
    const int32_t y = 16 * (index / columns);
    for (int r = 0; r < 16; ++r) {
        const size_t at = size_t(y + r) * size_t(width) + size_t(x);
        std::copy_n(source.luma.data() + at, 16, luma.data() + at);
    }
    const int32_t cw = width / 2;
    for (int r = 0; r < 8; ++r) {
        const size_t at = size_t(y / 2 + r) * size_t(cw) + size_t(x / 2);
        std::copy_n(source.cb.data() + at, 8, cb.data() + at);
        std::copy_n(source.cr.data() + at, 8, cr.data() + at);
    }
}

namespace {

template <int H, int V>
inline int32_t RiriPhaseSample(const int16_t* r, int32_t stride) {
    // H and V say whether the position lies half way to the next sample across or down; each of
    // them reads one column or row more. Half the divisor is added before dividing, so 3 and 4
    // average to 4.
    if constexpr (H == 0 && V == 0) {
        return r[0];
    } else if constexpr (H == 1 && V == 0) {
        return (r[0] + r[1] + 1) / 2;
    } else if constexpr (H == 0 && V == 1) {
        return (r[0] + r[stride] + 1) / 2;
    } else {
        return (r[0] + r[1] + r[stride] + r[stride + 1] + 2) / 4;
    }
}

using RiriOneKernel = void (*)(int16_t*, int32_t, const int16_t*, int32_t);
using RiriBiKernel = void (*)(int16_t*, int32_t, const int16_t*, int32_t, const int16_t*, int32_t);

#if TOVAR_RIRI_SSE2
// Eight samples of a row as two halves of 32-bit lanes.
struct SRiriLanes {
    __m128i low, high;
};

inline SRiriLanes RiriLoadLanes(const int16_t* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Pairing each value with itself puts it in the upper half of a 32-bit lane, and the
    // arithmetic shift brings it down with its sign.
    return {_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16), _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16)};
}

// n / 2^shift, truncated toward zero as C divides.
template <int Shift>
inline __m128i RiriDivide(__m128i n) {
    // The bias is 2^Shift - 1 in negative lanes and 0 in the others: with a Shift of 1, -3 becomes
    // (-3 + 1) >> 1 = -1, where a bare shift would give -2.
    const __m128i bias = _mm_srli_epi32(_mm_srai_epi32(n, 31), 32 - Shift);
    return _mm_srai_epi32(_mm_add_epi32(n, bias), Shift);
}

template <int Shift>
inline SRiriLanes RiriDivide(SRiriLanes n) {
    return {RiriDivide<Shift>(n.low), RiriDivide<Shift>(n.high)};
}

inline SRiriLanes RiriAdd(SRiriLanes a, SRiriLanes b) {
    return {_mm_add_epi32(a.low, b.low), _mm_add_epi32(a.high, b.high)};
}

inline SRiriLanes RiriAddConstant(SRiriLanes a, int32_t k) {
    const __m128i c = _mm_set1_epi32(k);
    return {_mm_add_epi32(a.low, c), _mm_add_epi32(a.high, c)};
}

// RiriPhaseSample for eight samples of a row.
template <int H, int V>
inline SRiriLanes RiriPhaseRow(const int16_t* r, int32_t stride) {
    const SRiriLanes a = RiriLoadLanes(r);
    if constexpr (H == 0 && V == 0) {
        return a;
    } else if constexpr (H == 1 && V == 0) {
        return RiriDivide<1>(RiriAddConstant(RiriAdd(a, RiriLoadLanes(r + 1)), 1));
    } else if constexpr (H == 0 && V == 1) {
        return RiriDivide<1>(RiriAddConstant(RiriAdd(a, RiriLoadLanes(r + stride)), 1));
    } else {
        const SRiriLanes sum = RiriAdd(RiriAdd(a, RiriLoadLanes(r + 1)),
                                       RiriAdd(RiriLoadLanes(r + stride), RiriLoadLanes(r + stride + 1)));
        return RiriDivide<2>(RiriAddConstant(sum, 2));
    }
}

// d + p into d, each sum wrapped to 16 bits as the int16 conversion does.
inline void RiriAddToRow(int16_t* d, SRiriLanes p) {
    const SRiriLanes sum = RiriAdd(RiriLoadLanes(d), p);
    const __m128i low = _mm_srai_epi32(_mm_slli_epi32(sum.low, 16), 16);
    const __m128i high = _mm_srai_epi32(_mm_slli_epi32(sum.high, 16), 16);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packs_epi32(low, high));
}
#endif

template <int H, int V>
void RiriPredictOne8(int16_t* dst, int32_t dstStride, const int16_t* ref, int32_t refStride) {
    // dst already holds the residual from StoreMacroBlock, so the prediction is added to it and a
    // second call would add it twice.
    for (int y = 0; y < 8; ++y) {
        int16_t* d = dst + y * dstStride;
        const int16_t* r = ref + y * refStride;
#if TOVAR_RIRI_SSE2
        RiriAddToRow(d, RiriPhaseRow<H, V>(r, refStride));
#else
        for (int x = 0; x < 8; ++x) d[x] = int16_t(d[x] + RiriPhaseSample<H, V>(r + x, refStride));
#endif
    }
}

template <int FH, int FV, int BH, int BV>
void RiriPredictBi8(int16_t* dst, int32_t dstStride, const int16_t* fref, int32_t fStride, const int16_t* bref,
                    int32_t bStride) {
    // Each reference is rounded to whole samples first, and the average of the two is rounded
    // again. Summing all samples in one step would round differently.
    for (int y = 0; y < 8; ++y) {
        int16_t* d = dst + y * dstStride;
        const int16_t* f = fref + y * fStride;
        const int16_t* b = bref + y * bStride;
#if TOVAR_RIRI_SSE2
        // Each phase sample fits 16 bits, so its int16 conversion keeps it.
        const SRiriLanes pf = RiriPhaseRow<FH, FV>(f, fStride);
        const SRiriLanes pb = RiriPhaseRow<BH, BV>(b, bStride);
        RiriAddToRow(d, RiriDivide<1>(RiriAddConstant(RiriAdd(pf, pb), 1)));
#else
        for (int x = 0; x < 8; ++x) {
            const int32_t pf = int16_t(RiriPhaseSample<FH, FV>(f + x, fStride));
            const int32_t pb = int16_t(RiriPhaseSample<BH, BV>(b + x, bStride));
            d[x] = int16_t(d[x] + (pf + pb + 1) / 2);
        }
#endif
    }
}

// Indexed by (v << 1) | h.
const RiriOneKernel kRiriOneKernels[4] = {RiriPredictOne8<0, 0>, RiriPredictOne8<1, 0>, RiriPredictOne8<0, 1>,
                                          RiriPredictOne8<1, 1>};

template <int F>
constexpr RiriBiKernel RiriBiFor(int b) {
    // Bit 0 of a phase is the half step across, bit 1 the half step down. The forward phase is
    // fixed by the template argument, the backward phase picks the case.
    constexpr int fh = F & 1, fv = F >> 1;
    switch (b) {
        case 0: return RiriPredictBi8<fh, fv, 0, 0>;
        case 1: return RiriPredictBi8<fh, fv, 1, 0>;
        case 2: return RiriPredictBi8<fh, fv, 0, 1>;
        default: return RiriPredictBi8<fh, fv, 1, 1>;
    }
}

// Indexed by (forward phase << 2) | backward phase.
const RiriBiKernel kRiriBiKernels[16] = {
    RiriBiFor<0>(0), RiriBiFor<0>(1), RiriBiFor<0>(2), RiriBiFor<0>(3), RiriBiFor<1>(0), RiriBiFor<1>(1),
    RiriBiFor<1>(2), RiriBiFor<1>(3), RiriBiFor<2>(0), RiriBiFor<2>(1), RiriBiFor<2>(2), RiriBiFor<2>(3),
    RiriBiFor<3>(0), RiriBiFor<3>(1), RiriBiFor<3>(2), RiriBiFor<3>(3)};

// Where one 8x8 block reads its reference: straight from the plane when the
// area (with the extra column and row of a half phase) lies inside it, else
// from an edge-extended copy, so that no vector reads outside the plane.
struct SRiriRefBlock {
    // Points into the plane or into the caller's scratch array, so it holds only until that plane
    // is resized or the scratch is filled again.
    const int16_t* samples;
    int32_t stride;
};

inline SRiriRefBlock RiriReferenceBlock(const std::vector<int16_t>& plane, int32_t planeWidth, int32_t planeHeight,
                                        int32_t x, int32_t y, int16_t (&scratch)[9 * 9]) {
    // Nine samples each way are asked for whatever the phase, so even a whole-sample block at the
    // right or lower edge takes the copy: in a plane 64 wide, x = 56 gives 65, which is too many.
    if (x >= 0 && y >= 0 && x + 9 <= planeWidth && y + 9 <= planeHeight)
        return {plane.data() + size_t(y) * size_t(planeWidth) + size_t(x), planeWidth};
    for (int32_t r = 0; r < 9; ++r) {
        // Clamping repeats the border sample outwards, so a vector that points far outside still
        // reads edge samples.
        const int32_t sy = std::clamp(y + r, 0, planeHeight - 1);
        for (int32_t c = 0; c < 9; ++c) {
            const int32_t sx = std::clamp(x + c, 0, planeWidth - 1);
            scratch[r * 9 + c] = plane[size_t(sy) * size_t(planeWidth) + size_t(sx)];
        }
    }
    return {scratch, 9};
}

struct SRiriVector {
    int32_t lumaX, lumaY, lumaPhase;
    int32_t chromaX, chromaY, chromaPhase;
};

inline SRiriVector RiriSplitVector(int32_t vx, int32_t vy) {
    SRiriVector v{};
    // Vectors count half samples. The shift rounds down and the low bit is the phase, so the half
    // step goes forward from there: -3 splits into -2 and a half, which is -1.5.
    v.lumaX = vx >> 1;
    v.lumaY = vy >> 1;
    v.lumaPhase = ((vy & 1) << 1) | (vx & 1);
    // Chroma has half the resolution, so the vector is halved first, this time toward zero. 5
    // gives 2, one whole chroma sample; -3 gives -1, which splits into -1 and a half.
    const int32_t kx = vx / 2;
    const int32_t ky = vy / 2;
    v.chromaX = kx >> 1;
    v.chromaY = ky >> 1;
    v.chromaPhase = ((ky & 1) << 1) | (kx & 1);
    return v;
}

}  // namespace

void SFrameSlot::PredictMacroBlock(int32_t index, const SFrameSlot& source, int32_t vx, int32_t vy) {
    const int32_t columns = width / 16;
    if (columns == 0 || index < 0 || index >= columns * (height / 16)) return;
    if (source.width != width || source.height != height) return;
    const int32_t x = 16 * (index % columns);
    const int32_t y = 16 * (index / columns);
    const SRiriVector v = RiriSplitVector(vx, vy);
    // One scratch array is enough, because each block is added before the next one is fetched.
    int16_t scratch[9 * 9];
    const RiriOneKernel lumaKernel = kRiriOneKernels[v.lumaPhase];
    // The four luma blocks share one vector and kernel, but each finds out for itself whether it
    // needs the edge copy.
    for (int b = 0; b < 4; ++b) {
        const int32_t bx = x + (b % 2) * 8;
        const int32_t by = y + (b / 2) * 8;
        const SRiriRefBlock ref =
            RiriReferenceBlock(source.luma, width, height, bx + v.lumaX, by + v.lumaY, scratch);
        lumaKernel(luma.data() + size_t(by) * size_t(width) + size_t(bx), width, ref.samples, ref.stride);
    }
    const int32_t cw = width / 2;
    const int32_t ch = height / 2;
    const RiriOneKernel chromaKernel = kRiriOneKernels[v.chromaPhase];
    for (int p = 0; p < 2; ++p) {
        const SRiriRefBlock ref = RiriReferenceBlock(p == 0 ? source.cb : source.cr, cw, ch,
                                                     x / 2 + v.chromaX, y / 2 + v.chromaY, scratch);
        int16_t* dst = (p == 0 ? cb : cr).data() + size_t(y / 2) * size_t(cw) + size_t(x / 2);
        chromaKernel(dst, cw, ref.samples, ref.stride);
    }
}

void SFrameSlot::PredictMacroBlockBi(int32_t index, const SFrameSlot& forward, int32_t fvx, int32_t fvy,
                                     const SFrameSlot& backward, int32_t bvx, int32_t bvy) {
    const int32_t columns = width / 16;
    if (columns == 0 || index < 0 || index >= columns * (height / 16)) return;
    if (forward.width != width || forward.height != height) return;
    if (backward.width != width || backward.height != height) return;
    const int32_t x = 16 * (index % columns);
    const int32_t y = 16 * (index / columns);
    const SRiriVector f = RiriSplitVector(fvx, fvy);
    const SRiriVector b = RiriSplitVector(bvx, bvy);
    // Two arrays, because one kernel call reads both references and each of them may need its edge
    // copy at the same time.
    int16_t fScratch[9 * 9];
    int16_t bScratch[9 * 9];
    const RiriBiKernel lumaKernel = kRiriBiKernels[(f.lumaPhase << 2) | b.lumaPhase];
    for (int k = 0; k < 4; ++k) {
        const int32_t bx = x + (k % 2) * 8;
        const int32_t by = y + (k / 2) * 8;
        const SRiriRefBlock fr = RiriReferenceBlock(forward.luma, width, height, bx + f.lumaX, by + f.lumaY, fScratch);
        const SRiriRefBlock br =
            RiriReferenceBlock(backward.luma, width, height, bx + b.lumaX, by + b.lumaY, bScratch);
        lumaKernel(luma.data() + size_t(by) * size_t(width) + size_t(bx), width, fr.samples, fr.stride, br.samples,
                   br.stride);
    }
    const int32_t cw = width / 2;
    const int32_t ch = height / 2;
    const RiriBiKernel chromaKernel = kRiriBiKernels[(f.chromaPhase << 2) | b.chromaPhase];
    for (int p = 0; p < 2; ++p) {
        const SRiriRefBlock fr = RiriReferenceBlock(p == 0 ? forward.cb : forward.cr, cw, ch, x / 2 + f.chromaX,
                                                    y / 2 + f.chromaY, fScratch);
        const SRiriRefBlock br = RiriReferenceBlock(p == 0 ? backward.cb : backward.cr, cw, ch, x / 2 + b.chromaX,
                                                    y / 2 + b.chromaY, bScratch);
        int16_t* dst = (p == 0 ? cb : cr).data() + size_t(y / 2) * size_t(cw) + size_t(x / 2);
        chromaKernel(dst, cw, fr.samples, fr.stride, br.samples, br.stride);
    }
}

namespace {

// Clamped on the way out only; the planes keep the unclamped values, from which later pictures are
// predicted.
inline uint32_t RiriClampLuma(int16_t v) { return uint32_t(std::clamp<int32_t>(v, 16, 235)); }
inline uint32_t RiriClampChroma(int16_t v) { return uint32_t(std::clamp<int32_t>(v, 16, 240)); }

#if TOVAR_RIRI_SSE2
// Eight pixels: luma clamped to 16..235, the chroma given (bytes) and 255.
inline void RiriPackEight(uint32_t* out, const int16_t* y, __m128i chroma) {
    const __m128i luma = _mm_min_epi16(_mm_max_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y)),
                                                      _mm_set1_epi16(16)),
                                        _mm_set1_epi16(235));
    // chroma holds Cb in its low bytes and Cr in its high bytes, word by word.
    const __m128i cb = _mm_and_si128(chroma, _mm_set1_epi16(0xFF));
    const __m128i cr = _mm_srli_epi16(chroma, 8);
    const __m128i low = _mm_or_si128(luma, _mm_slli_epi16(cb, 8));            // Y | Cb << 8
    const __m128i high = _mm_or_si128(cr, _mm_set1_epi16(int16_t(0xFF00)));  // Cr | 255 << 8
    // Interleaving the words gives one pixel per 32 bits with Y in the lowest byte, then Cb, Cr
    // and 255, the same value that the scalar loop in PackToSurface builds.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(low, high));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(low, high));
}

inline __m128i RiriChromaEight(const int16_t* u, const int16_t* v) {
    const auto clamp = [](const int16_t* p) {
        return _mm_min_epi16(_mm_max_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi16(16)),
                             _mm_set1_epi16(240));
    };
    // Both lie within 16..240 after the clamp, so each fits a byte and the two can share a word.
    return _mm_or_si128(clamp(u), _mm_slli_epi16(clamp(v), 8));
}
#endif

}  // namespace

void SFrameSlot::PackToSurface(uint8_t* destination, int32_t pitch, int32_t maxWidth, int32_t maxHeight) const {
    if (width < 16 || height < 16 || destination == nullptr) return;
    // The surface must hold this many rows, pitch bytes apart, with four bytes for each pixel of a
    // row.
    const int32_t outWidth = std::min(width, maxWidth);
    const int32_t outHeight = std::min(height, maxHeight);
    // Chroma is not scaled up: its half-size planes go as they are into the top left of the
    // surface, beside full-size luma. For a slot of 640 x 480 they fill columns 0 to 321 and rows
    // 0 to 241, the last two of each being repeats; beyond that Cb and Cr are 0.
    const int32_t w = width / 2;
    const int32_t h = height / 2;
    for (int32_t r = 0; r < outHeight; ++r) {
        auto* out = reinterpret_cast<uint32_t*>(destination + ptrdiff_t(r) * pitch);
        const int16_t* y = luma.data() + size_t(r) * size_t(width);
        // Rows h and h + 1 repeat the chroma of row h - 1.
        const int32_t chromaRow = r < h ? r : (r < h + 2 ? h - 1 : -1);
        int32_t c = 0;
        if (chromaRow >= 0) {
            const int16_t* u = cb.data() + size_t(chromaRow) * size_t(w);
            const int16_t* v = cr.data() + size_t(chromaRow) * size_t(w);
            const int32_t chromaEnd = std::min(outWidth, w + 2);
#if TOVAR_RIRI_SSE2
            // Runs only while eight chroma samples can be loaded from the row; its last sample and
            // the repeats are left to the loop below.
            for (; c + 8 <= std::min(chromaEnd, w - 1); c += 8) RiriPackEight(out + c, y + c, RiriChromaEight(u + c, v + c));
#endif
            for (; c < chromaEnd; ++c) {
                // Past the right edge of the plane the last sample is repeated: with w = 320,
                // columns 320 and 321 take sample 319.
                const int32_t k = std::min(c, w - 1);
                out[c] = RiriClampLuma(y[c]) | (RiriClampChroma(u[k]) << 8) | (RiriClampChroma(v[k]) << 16) |
                         0xFF000000u;
            }
        }
#if TOVAR_RIRI_SSE2
        for (; c + 8 <= outWidth; c += 8) RiriPackEight(out + c, y + c, _mm_setzero_si128());
#endif
        for (; c < outWidth; ++c) out[c] = RiriClampLuma(y[c]) | 0xFF000000u;
    }
}

}  // namespace riri
