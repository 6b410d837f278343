#include "cg/codecs/inflate_steps.h"

#include <zlib.h>

#include <algorithm>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace decodecg {

namespace {

#if defined(__SSE2__)
uint64_t QNTLaneSum(__m128i v) {
    uint32_t lanes[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), v);
    return uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
}
#endif

// The Adler-32 sum a zlib stream ends with, carried on over the next bytes,
// sixteen a step: zlib's own running sum costs more than inflating a flat
// picture does.
uint32_t QNTAdler32Continue(uint32_t adler, const uint8_t* data, size_t size) {
    constexpr uint64_t kBase = 65521;
    uint64_t s1 = adler & 0xFFFF;
    uint64_t s2 = adler >> 16;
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

struct CInflateSteps::SState {
    z_stream stream{};
    bool open = false;
    // zlib still reads the stream's header and its four check bytes but
    // leaves comparing the check to us.
    bool checkHere = false;
    uint32_t sum = 1;
    uint32_t stored = 0;
};

CInflateSteps::CInflateSteps(const uint8_t* in, int64_t inSize, bool ownCheck)
    : m_state(new (std::nothrow) SState()) {
    if (!m_state || !in || inSize < 0 || inSize > int64_t{UINT32_MAX} || inflateInit(&m_state->stream) != Z_OK) {
        m_failed = true;
        return;
    }
    SState& s = *m_state;
    s.open = true;
    s.checkHere = ownCheck && inflateValidate(&s.stream, 0) == Z_OK;
    s.stream.next_in = const_cast<Bytef*>(in);
    s.stream.avail_in = static_cast<uInt>(inSize);
}

CInflateSteps::~CInflateSteps() {
    if (m_state && m_state->open) inflateEnd(&m_state->stream);
}

bool CInflateSteps::Read(uint8_t* out, size_t size, size_t& produced) {
    produced = 0;
    if (m_failed) return false;
    SState& s = *m_state;
    while (produced < size && !m_ended) {
        const size_t step = std::min<size_t>(size - produced, UINT32_MAX);
        s.stream.next_out = out + produced;
        s.stream.avail_out = static_cast<uInt>(step);
        const int result = inflate(&s.stream, Z_NO_FLUSH);
        const size_t made = step - s.stream.avail_out;
        if (s.checkHere) s.sum = QNTAdler32Continue(s.sum, out + produced, made);
        produced += made;
        if (result == Z_STREAM_END) {
            m_ended = true;
            if (s.checkHere) {
                // At the end of the stream zlib has read exactly through the
                // check, which is stored high byte first.
                const uint8_t* check = s.stream.next_in - 4;
                s.stored = uint32_t{check[0]} << 24 | uint32_t{check[1]} << 16 | uint32_t{check[2]} << 8 | check[3];
            }
        } else if (result != Z_OK) {
            // Z_BUF_ERROR here is a stream whose bytes ran out before its end.
            m_failed = true;
            return false;
        }
    }
    return true;
}

bool CInflateSteps::End() {
    if (m_failed) return false;
    if (!m_ended) {
        uint8_t spare = 0;
        size_t produced = 0;
        if (!Read(&spare, 1, produced) || produced != 0 || !m_ended) {
            m_failed = true;
            return false;
        }
    }
    return !m_state->checkHere || m_state->stored == m_state->sum;
}

}  // namespace decodecg
