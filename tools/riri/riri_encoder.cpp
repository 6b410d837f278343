/*
 * Encodes YUV frames into I, P and B pictures and wraps the chunks in a movie file. CRiriBitWriter
 * supplies the variable-length codes, and CRiriEncoder transforms, quantises and writes the
 * macroblocks. Each finished chunk is run through the encoder's own decoder, whose reference
 * pictures serve as prediction for later frames, so pictures must be encoded in the order they are
 * to be decoded. RiriEncodeFrames does that ordering for a whole sequence, WriteRiriMovie lays out
 * the file, and RiriPsnr measures a decoded picture against its source.
 */
#include "tools/riri/riri_encoder.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <cstring>

namespace riritools {

using riri::SVlcCode;

// ---------------------------------------------------------------- bits

void CRiriBitWriter::Put(uint32_t value, uint32_t bits) {
    // Highest bit first; bits of value above the given width are ignored. Each new byte starts as
    // 0, so only 1 bits need setting and an unfinished last byte is zero-padded. Put(5, 3) on an
    // empty writer leaves A0.
    for (uint32_t i = bits; i > 0; --i) {
        if ((m_bits & 7) == 0) m_bytes.push_back(0);
        if (((value >> (i - 1)) & 1) != 0) m_bytes.back() |= uint8_t(0x80 >> (m_bits & 7));
        ++m_bits;
    }
}

void CRiriBitWriter::PutBits(const std::string& text) {
    for (char c : text) {
        if (c == '0' || c == '1') Put(c == '1' ? 1 : 0, 1);
    }
}

// A value listed more than once gets its shortest code. A value without a code writes nothing and
// returns false, which PutCoefficient relies on to fall back to its escape form.
bool CRiriBitWriter::PutCode(const std::vector<SVlcCode>& codes, int32_t value) {
    const SVlcCode* best = nullptr;
    for (const auto& c : codes) {
        if (c.value == value && (best == nullptr || c.bits.size() < best->bits.size())) best = &c;
    }
    if (best == nullptr) return false;
    PutBits(best->bits);
    return true;
}

std::vector<uint8_t> CRiriBitWriter::Bytes() const { return m_bytes; }

void CRiriBitWriter::PutTimeStamp(uint32_t time) {
    while ((m_bits & 7) != 0) Put(0, 1);
    for (int i = 0; i < 4; ++i) Put((time >> (8 * i)) & 0xFF, 8);
}

void CRiriBitWriter::PutSkip(int32_t count) {
    // Each escape stands for 35, so the closing code is below 35 and is written even when it is 0:
    // 40 becomes one escape and 5, 70 becomes two escapes and 0.
    while (count >= 35) {
        PutCode(riri::RiriSkipCodes(), riri::kRiriSkipEscape);
        count -= 35;
    }
    PutCode(riri::RiriSkipCodes(), count);
}

void CRiriBitWriter::PutMotion(int32_t value, int32_t& predictor, int32_t range) {
    const int32_t f = 1 << range;
    int32_t delta = value - predictor;
    // Differences wrap by 32 * f into -16 * f to 16 * f - 1. One step is enough as long as value
    // and predictor both lie in that range. With range 0, going from 10 to -10 gives -20, which is
    // sent as 12.
    if (delta < -16 * f) delta += 32 * f;
    if (delta > 16 * f - 1) delta -= 32 * f;
    predictor = value;
    if (delta == 0) {
        PutCode(riri::RiriMotionCodes(), 0);
        return;
    }
    const int32_t a = std::abs(delta) - 1;
    // The code carries the magnitude in steps of f, then come the sign and the remainder in range
    // bits. For range 1 and delta -5, a is 4, so the code is 3, the sign 1 and the remainder 0.
    PutCode(riri::RiriMotionCodes(), a / f + 1);
    Put(delta < 0 ? 1 : 0, 1);
    Put(uint32_t(a % f), uint32_t(range));
}

void CRiriBitWriter::PutDcDifferential(bool chroma, int32_t differential) {
    int32_t size = 0;
    while ((std::abs(differential) >> size) != 0) ++size;
    PutCode(chroma ? riri::RiriChromaDcCodes() : riri::RiriLumaDcCodes(), size);
    if (size == 0) return;
    // size is the bit length of the magnitude. A negative value is raised by 2^size - 1, so its
    // top bit is 0 where a positive one has 1: with size 3, 5 goes out as 101 and -5 as 010.
    Put(uint32_t(differential > 0 ? differential : differential + (1 << size) - 1), uint32_t(size));
}

void CRiriBitWriter::PutCoefficient(int32_t run, int32_t level, bool first) {
    const auto& codes = first ? riri::RiriFirstCoefCodes() : riri::RiriMainCoefCodes();
    const int32_t magnitude = std::abs(level);
    // PutCode leaves the stream untouched for a pair without a code, so control can drop to the
    // escape form. The code holds the magnitude only; the sign follows as one bit.
    if (level != 0 && magnitude < 256 && PutCode(codes, riri::RiriCoef(run, magnitude))) {
        Put(level < 0 ? 1 : 0, 1);
        return;
    }
    PutCode(codes, riri::kRiriCoefEscape);
    Put(uint32_t(run), 6);
    // Escaped levels take 8 bits up to a magnitude of 127 and 16 beyond it, where a first byte of
    // 0 or 128 tells the sign: 200 goes out as 0, 200 and -200 as 128, 56. Larger levels are cut
    // to 255.
    const int32_t l = std::clamp(level, -255, 255);
    if (l >= 1 && l <= 127) {
        Put(uint32_t(l), 8);
    } else if (l <= -1 && l >= -127) {
        Put(uint32_t(l + 256), 8);
    } else if (l >= 128) {
        Put(0, 8);
        Put(uint32_t(l), 8);
    } else if (l <= -128) {
        Put(128, 8);
        Put(uint32_t(l + 256), 8);
    } else {
        Put(0, 8);  // level 0: L = 0 then 0
        Put(0, 8);
    }
}

// ---------------------------------------------------------------- frames

void SRiriYuv::Allocate(int32_t w, int32_t h) {
    width = w;
    height = h;
    // Rounded up to whole macroblocks: a width of 100 becomes 112. The fill of 16 for luma and 128
    // for chroma is black.
    alignedWidth = (w + 15) & ~15;
    alignedHeight = (h + 15) & ~15;
    y.assign(size_t(alignedWidth) * size_t(alignedHeight), 16);
    cb.assign(size_t(alignedWidth / 2) * size_t(alignedHeight / 2), 128);
    cr.assign(cb.size(), 128);
}

SRiriYuv RiriYuvFromRgba(const uint8_t* rgba, int32_t width, int32_t height, int32_t pitch) {
    SRiriYuv out;
    out.Allocate(width, height);
    const int32_t aw = out.alignedWidth;
    const int32_t ah = out.alignedHeight;
    std::vector<double> cbFull(size_t(aw) * size_t(ah));
    std::vector<double> crFull(cbFull.size());
    for (int32_t r = 0; r < ah; ++r) {
        for (int32_t c = 0; c < aw; ++c) {
            // Past the right and bottom edges the last column and row are repeated, so the padding
            // adds no sharp edge for the transform to code. Pitch is in bytes, and alpha is not
            // read.
            const uint8_t* p = rgba + ptrdiff_t(std::min(r, height - 1)) * pitch + std::min(c, width - 1) * 4;
            const double R = p[0], G = p[1], B = p[2];
            const double yv = 16 + (65.481 * R + 128.553 * G + 24.966 * B) / 255;
            out.y[size_t(r) * size_t(aw) + size_t(c)] = uint8_t(std::lround(std::clamp(yv, 0.0, 255.0)));
            cbFull[size_t(r) * size_t(aw) + size_t(c)] = 128 + (-37.797 * R - 74.203 * G + 112 * B) / 255;
            crFull[size_t(r) * size_t(aw) + size_t(c)] = 128 + (112 * R - 93.786 * G - 18.214 * B) / 255;
        }
    }
    const int32_t cw = aw / 2;
    for (int32_t r = 0; r < ah / 2; ++r) {
        for (int32_t c = 0; c < cw; ++c) {
            double u = 0, v = 0;
            for (int k = 0; k < 4; ++k) {
                const size_t at = size_t(2 * r + k / 2) * size_t(aw) + size_t(2 * c + k % 2);
                u += cbFull[at];
                v += crFull[at];
            }
            out.cb[size_t(r) * size_t(cw) + size_t(c)] = uint8_t(std::lround(std::clamp(u / 4, 0.0, 255.0)));
            out.cr[size_t(r) * size_t(cw) + size_t(c)] = uint8_t(std::lround(std::clamp(v / 4, 0.0, 255.0)));
        }
    }
    return out;
}

// Both tables are in natural row order like the output of RiriForwardDct, so the encoder indexes
// them with the value from kRiriZigzag and not with the scan position.
void RiriDefaultMatrices(uint8_t intra[64], uint8_t nonIntra[64]) {
    static const uint8_t kIntra[64] = {8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37,
                                       19, 22, 26, 27, 29, 34, 34, 38, 22, 22, 26, 27, 29, 34, 37, 40,
                                       22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32, 35, 40, 48, 58,
                                       26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};
    std::memcpy(intra, kIntra, 64);
    std::memset(nonIntra, 16, 64);
}

// ---------------------------------------------------------------- transform

namespace {

// Forward transform of one 8x8 block (natural order, row = vertical
// frequency), scaled so that a flat block of value m has DC 8m.
void RiriForwardDct(const double in[64], double out[64]) {
    static const auto kCos = [] {
        std::array<double, 64> t{};
        for (int k = 0; k < 8; ++k)
            for (int x = 0; x < 8; ++x)
                t[size_t(k * 8 + x)] = (k == 0 ? std::sqrt(0.5) : 1.0) * std::cos((2 * x + 1) * k * M_PI / 16);
        return t;
    }();
    // Rows first, then columns, each pass halving its sum. For a flat block of m the first pass
    // gives 8 * m * 0.7071 / 2 = 2.83m, and the second turns that into 8m.
    double tmp[64];
    for (int r = 0; r < 8; ++r)
        for (int v = 0; v < 8; ++v) {
            double s = 0;
            for (int x = 0; x < 8; ++x) s += in[r * 8 + x] * kCos[size_t(v * 8 + x)];
            tmp[r * 8 + v] = s / 2;
        }
    for (int u = 0; u < 8; ++u)
        for (int v = 0; v < 8; ++v) {
            double s = 0;
            for (int y = 0; y < 8; ++y) s += tmp[y * 8 + v] * kCos[size_t(u * 8 + y)];
            out[u * 8 + v] = s / 2;
        }
}

struct SRiriPlaneRef {
    const uint8_t* samples;
    int32_t stride;
};

// The six blocks of macroblock i of a frame (block 4 Cb, 5 Cr).
void RiriFrameBlocks(const SRiriYuv& frame, int32_t index, double blocks[6][64]) {
    const int32_t columns = frame.alignedWidth / 16;
    const int32_t x = 16 * (index % columns);
    const int32_t y = 16 * (index / columns);
    for (int b = 0; b < 6; ++b) {
        const bool chroma = b >= 4;
        const SRiriPlaneRef plane = !chroma ? SRiriPlaneRef{frame.y.data(), frame.alignedWidth}
                                  : b == 4  ? SRiriPlaneRef{frame.cb.data(), frame.alignedWidth / 2}
                                            : SRiriPlaneRef{frame.cr.data(), frame.alignedWidth / 2};
        // With 4 columns, macroblock 5 sits at x = 16, y = 16; its block 3 starts at luma 24, 24
        // and its chroma blocks at 8, 8.
        const int32_t bx = chroma ? x / 2 : x + (b % 2) * 8;
        const int32_t by = chroma ? y / 2 : y + (b / 2) * 8;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                blocks[b][r * 8 + c] = plane.samples[size_t(by + r) * size_t(plane.stride) + size_t(bx + c)];
    }
}

// Same block layout as RiriFrameBlocks, but read from a decoder picture with 16-bit samples. The
// two must stay alike, since EncodeInter subtracts them element by element.
void RiriSlotBlocks(const riri::SFrameSlot& slot, int32_t index, double blocks[6][64]) {
    const int32_t columns = slot.width / 16;
    const int32_t x = 16 * (index % columns);
    const int32_t y = 16 * (index / columns);
    for (int b = 0; b < 6; ++b) {
        const bool chroma = b >= 4;
        const int16_t* plane = !chroma ? slot.luma.data() : b == 4 ? slot.cb.data() : slot.cr.data();
        const int32_t stride = chroma ? slot.width / 2 : slot.width;
        const int32_t bx = chroma ? x / 2 : x + (b % 2) * 8;
        const int32_t by = chroma ? y / 2 : y + (b / 2) * 8;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) blocks[b][r * 8 + c] = plane[size_t(by + r) * size_t(stride) + size_t(bx + c)];
    }
}

}  // namespace

// ---------------------------------------------------------------- encoder

CRiriEncoder::CRiriEncoder(int32_t width, int32_t height, int32_t quant)
    : m_quant(std::clamp(quant, 1, 31)), m_decoder(&m_header) {
    // The decoder was given the header's address above, so the fields are filled in before Reset
    // and before a chunk is decoded. The quantiser is held to 1..31 because it is written in 5
    // bits and is used as a divisor.
    m_header.version = 5;
    m_header.width = width;
    m_header.height = height;
    RiriDefaultMatrices(m_header.intraMatrix, m_header.nonIntraMatrix);
    m_decoder.Reset();
}

// Picks the first picture that is not marked as a reference. The one m_last points to may be
// picked again, so its content is only sure to last until the next frame is encoded.
riri::SFrameSlot* CRiriEncoder::FreeSlot() {
    for (auto& slot : m_slots) {
        if (!slot.reference.load()) {
            slot.Resize(m_header.width, m_header.height);
            slot.settled = false;
            return &slot;
        }
    }
    return nullptr;
}

// Rebuilds the picture from the finished chunk, so the next prediction starts from decoded samples
// and quantisation errors do not pile up from frame to frame. The time stamp that comes back is
// not used.
void CRiriEncoder::Decode(char type, const std::vector<uint8_t>& chunk) {
    riri::SFrameSlot* slot = FreeSlot();
    uint32_t time = 0;
    if (type == 'I') m_decoder.DecodeI(*slot, time, chunk.data(), chunk.size());
    if (type == 'P') m_decoder.DecodeP(*slot, time, chunk.data(), chunk.size());
    if (type == 'B') m_decoder.DecodeB(*slot, time, chunk.data(), chunk.size());
    m_last = slot;
}

std::vector<uint8_t> CRiriEncoder::EncodeI(const SRiriYuv& frame, uint32_t time) {
    CRiriBitWriter w;
    w.PutTimeStamp(time);
    const int32_t count = (frame.alignedWidth / 16) * (frame.alignedHeight / 16);
    // One DC predictor per plane, starting at the middle value and carried through the whole
    // picture, so the macroblocks depend on being coded in index order.
    int32_t predictor[3] = {128, 128, 128};
    for (int32_t i = 0; i < count; ++i) {
        if (i == 0) {
            w.Put(1, 1);
            w.Put(uint32_t(m_quant), 5);
        } else {
            w.Put(0, 1);
        }
        double blocks[6][64];
        RiriFrameBlocks(frame, i, blocks);
        for (int b = 0; b < 6; ++b) {
            double f[64];
            RiriForwardDct(blocks[b], f);
            const int32_t plane = b < 4 ? 0 : b - 3;
            // The transform gives 8 times the mean, so dc is the rounded mean of the block and
            // does not depend on the matrix or the quantiser.
            const int32_t dc = std::clamp(int32_t(std::lround(f[0] / 8)), 0, 255);
            w.PutDcDifferential(b >= 4, dc - predictor[plane]);
            predictor[plane] = dc;
            int32_t run = 0;
            for (int p = 1; p < 64; ++p) {
                const int32_t z = riri::kRiriZigzag[p];
                // A coefficient of 96 with matrix entry 16 and quantiser 4 gives 96 * 8 / 64 = 12.
                // Zeros after the last level are not written; the end-of-block code stands for
                // them.
                const int32_t level = std::clamp(
                    int32_t(std::lround(f[z] * 8 / (double(m_header.intraMatrix[z]) * m_quant))), -255, 255);
                if (level == 0) {
                    ++run;
                    continue;
                }
                w.PutCoefficient(run, level, false);
                run = 0;
            }
            w.PutEndOfBlock();
        }
    }
    auto chunk = w.Bytes();
    Decode('I', chunk);
    return chunk;
}

// Quantises all blocks first and writes them in a second pass, because the skip count goes out
// before a macroblock's coefficients and depends on the patterns of the macroblocks after it. The
// frame must have the size given to the constructor, as the prediction is read with the same
// indices.
std::vector<uint8_t> CRiriEncoder::EncodeInter(const SRiriYuv& frame, uint32_t time,
                                               const riri::SFrameSlot& prediction, bool bidirectional) {
    const int32_t count = (frame.alignedWidth / 16) * (frame.alignedHeight / 16);
    // Levels in zigzag order per macroblock and block.
    std::vector<std::array<std::array<int32_t, 64>, 6>> levels;
    levels.resize(size_t(count));
    std::vector<int32_t> patterns(size_t(count), 0);
    for (int32_t i = 0; i < count; ++i) {
        double source[6][64];
        double predicted[6][64];
        RiriFrameBlocks(frame, i, source);
        RiriSlotBlocks(prediction, i, predicted);
        for (int b = 0; b < 6; ++b) {
            double residual[64];
            for (int k = 0; k < 64; ++k) residual[k] = source[b][k] - predicted[b][k];
            double f[64];
            RiriForwardDct(residual, f);
            bool any = false;
            for (int p = 0; p < 64; ++p) {
                const int32_t z = riri::kRiriZigzag[p];
                const double scaled = std::abs(f[z]) * 16 / (double(m_header.nonIntraMatrix[z]) * m_quant);
                // Subtracting 1 before halving widens the zone that becomes 0. With matrix entry
                // 16 and quantiser 8, a coefficient of 30 scales to 3.75 and gives level 1, while
                // 10 scales to 1.25 and gives 0. A coefficient of 0 rounds to -1, which the clamp
                // lifts to 0.
                int32_t level = std::clamp(int32_t(std::lround((scaled - 1) / 2)), 0, 255);
                if (f[z] < 0) level = -level;
                levels[size_t(i)][size_t(b)][size_t(p)] = level;
                any = any || level != 0;
            }
            // Block 0 is bit 5 and block 5 is bit 0; the writing loop below tests the same bits.
            if (any) patterns[size_t(i)] |= 1 << (5 - b);
        }
    }
    CRiriBitWriter w;
    w.PutTimeStamp(time);
    if (bidirectional) {
        w.PutBits("0000 0000");  // half-pel, range 0, both directions
    } else {
        w.PutBits("0000 0000");  // half-pel, range 0, four unused bits
    }
    for (int32_t i = 0; i < count;) {
        // Each step jumps past the empty macroblocks that follow, so only macroblock 0 can be
        // written with an empty pattern. Patterns 0, 0, 5, 0 write macroblocks 0 and 2, each with
        // a skip of 1.
        const int32_t pattern = patterns[size_t(i)];
        int32_t skip = 0;
        while (i + 1 + skip < count && patterns[size_t(i + 1 + skip)] == 0) ++skip;
        const bool first = i == 0;
        // The first macroblock sets the quantiser scale.
        int32_t type = 0;
        if (bidirectional) {
            type = riri::kRiriMbForward | riri::kRiriMbBackward | (pattern != 0 ? riri::kRiriMbPattern : 0);
        } else {
            type = pattern != 0 ? riri::kRiriMbPattern : riri::kRiriMbForward;
        }
        if (first) type |= riri::kRiriMbQuant;
        w.PutCode(bidirectional ? riri::RiriBTypeCodes() : riri::RiriPTypeCodes(), type);
        // The prediction was built without motion, so all vectors are 0 and one predictor serves
        // both directions.
        int32_t predictorZero = 0;
        if ((type & riri::kRiriMbForward) != 0) {
            w.PutMotion(0, predictorZero, 0);
            w.PutMotion(0, predictorZero, 0);
        }
        if ((type & riri::kRiriMbBackward) != 0) {
            w.PutMotion(0, predictorZero, 0);
            w.PutMotion(0, predictorZero, 0);
        }
        if ((type & riri::kRiriMbPattern) != 0) w.PutCode(riri::RiriPatternCodes(), pattern);
        if ((type & riri::kRiriMbQuant) != 0) w.Put(uint32_t(m_quant), 5);
        w.PutSkip(skip);
        for (int b = 0; b < 6; ++b) {
            if ((pattern & (1 << (5 - b))) == 0) continue;
            int32_t run = 0;
            bool firstCoef = true;
            for (int p = 0; p < 64; ++p) {
                const int32_t level = levels[size_t(i)][size_t(b)][size_t(p)];
                if (level == 0) {
                    ++run;
                    continue;
                }
                w.PutCoefficient(run, level, firstCoef);
                firstCoef = false;
                run = 0;
            }
            w.PutEndOfBlock();
        }
        i += 1 + skip;
    }
    return w.Bytes();
}

std::vector<uint8_t> CRiriEncoder::EncodeP(const SRiriYuv& frame, uint32_t time) {
    const riri::SFrameSlot* reference = m_decoder.BackwardReference();
    if (reference == nullptr) return EncodeI(frame, time);
    riri::SFrameSlot prediction;
    prediction.Resize(m_header.width, m_header.height);
    const int32_t count = (prediction.width / 16) * (prediction.height / 16);
    for (int32_t i = 0; i < count; ++i) prediction.PredictMacroBlock(i, *reference, 0, 0);
    auto chunk = EncodeInter(frame, time, prediction, false);
    Decode('P', chunk);
    return chunk;
}

std::vector<uint8_t> CRiriEncoder::EncodeB(const SRiriYuv& frame, uint32_t time) {
    const riri::SFrameSlot* backward = m_decoder.BackwardReference();
    if (backward == nullptr) return EncodeI(frame, time);
    const riri::SFrameSlot* forward = m_decoder.ForwardReference();
    // With a single reference so far, both directions predict from the same picture.
    if (forward == nullptr) forward = backward;
    riri::SFrameSlot prediction;
    prediction.Resize(m_header.width, m_header.height);
    const int32_t count = (prediction.width / 16) * (prediction.height / 16);
    for (int32_t i = 0; i < count; ++i) prediction.PredictMacroBlockBi(i, *forward, 0, 0, *backward, 0, 0);
    auto chunk = EncodeInter(frame, time, prediction, true);
    Decode('B', chunk);
    return chunk;
}

// ---------------------------------------------------------------- container

SRiriMovie::SRiriMovie() { RiriDefaultMatrices(intraMatrix, nonIntraMatrix); }

namespace {

void RiriPut32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// A negative length stores the true size. Another value goes into the length field only, and the
// data is still written in full.
void RiriPutTagged(std::vector<uint8_t>& out, const char* tag, int64_t length, const std::vector<uint8_t>& data) {
    out.insert(out.end(), tag, tag + 4);
    RiriPut32(out, uint32_t(length < 0 ? int64_t(data.size()) : length));
    out.insert(out.end(), data.begin(), data.end());
}

}  // namespace

std::vector<uint8_t> WriteRiriMovie(const SRiriMovie& movie) {
    // Where the chunks begin decides the index offsets.
    std::vector<std::pair<uint32_t, uint32_t>> entries = movie.indexChunks;
    if (entries.empty() && !movie.noIndex) {
        for (uint32_t i = 0; i < movie.chunks.size(); ++i) {
            if (movie.chunks[i].type != 'I') continue;
            const auto& d = movie.chunks[i].data;
            uint32_t time = 0;
            for (size_t k = 0; k < 4 && k < d.size(); ++k) time |= uint32_t(d[k]) << (8 * k);
            entries.emplace_back(time, i);
        }
    }
    // Offsets come from the real sizes, so overridden lengths and counts do not move them.
    // kRiriHeaderFixedSize has to match the bytes written from the version to the index count, or
    // the offsets miss their chunks.
    const uint32_t realLength = riri::kRiriHeaderFixedSize + 8 * uint32_t(entries.size());
    uint32_t chunkStart = 8 + realLength + 8 + uint32_t(movie.sound.size());
    if (movie.hasThumbnail) chunkStart += 8 + uint32_t(movie.thumbnail.size());
    std::vector<uint32_t> offsets;
    uint32_t at = chunkStart;
    for (const auto& c : movie.chunks) {
        offsets.push_back(at);
        at += 8 + uint32_t(c.data.size());
    }
    std::vector<uint8_t> out = {'R', 'I', 'R', 'I'};
    RiriPut32(out, uint32_t(movie.headerLength < 0 ? realLength : movie.headerLength));
    RiriPut32(out, movie.version);
    out.push_back(uint8_t(movie.width));
    out.push_back(uint8_t(movie.width >> 8));
    out.push_back(uint8_t(movie.height));
    out.push_back(uint8_t(movie.height >> 8));
    out.insert(out.end(), movie.intraMatrix, movie.intraMatrix + 64);
    out.insert(out.end(), movie.nonIntraMatrix, movie.nonIntraMatrix + 64);
    RiriPut32(out, movie.duration);
    RiriPut32(out, uint32_t(movie.indexCount < 0 ? int64_t(entries.size()) : movie.indexCount));
    for (const auto& [time, chunk] : entries) {
        RiriPut32(out, time);
        // A number outside the chunk list is written unchanged as the offset.
        RiriPut32(out, chunk < offsets.size() ? offsets[chunk] : chunk);
    }
    if (movie.hasThumbnail) RiriPutTagged(out, "TMNL", -1, movie.thumbnail);
    RiriPutTagged(out, "SOND", -1, movie.sound);
    for (size_t i = 0; i < movie.chunks.size(); ++i) {
        const char tag[4] = {movie.chunks[i].type, 'P', 'I', 'C'};
        const int64_t length = i < movie.chunkLengths.size() ? movie.chunkLengths[i] : -1;
        RiriPutTagged(out, tag, length, movie.chunks[i].data);
    }
    return out;
}

SRiriMovie RiriEncodeFrames(const std::vector<SRiriYuv>& frames, uint32_t frameMs, const std::string& pattern,
                            int32_t quant) {
    SRiriMovie movie;
    if (frames.empty()) return movie;
    movie.width = frames[0].width;
    movie.height = frames[0].height;
    movie.duration = uint32_t(frames.size()) * frameMs;
    CRiriEncoder encoder(movie.width, movie.height, quant);
    std::memcpy(movie.intraMatrix, encoder.Header().intraMatrix, 64);
    std::memcpy(movie.nonIntraMatrix, encoder.Header().nonIntraMatrix, 64);
    const std::string types = pattern.empty() ? std::string("I") : pattern;
    std::vector<size_t> pendingB;
    for (size_t n = 0; n < frames.size(); ++n) {
        char type = n == 0 ? 'I' : types[n % types.size()];
        // B frames wait for a later reference, so the last frame is made P; otherwise the waiting
        // ones would never be written.
        if (type == 'B' && n + 1 == frames.size()) type = 'P';
        const uint32_t time = uint32_t(n) * frameMs;
        if (type == 'B') {
            pendingB.push_back(n);
            continue;
        }
        movie.chunks.push_back({type, type == 'I' ? encoder.EncodeI(frames[n], time) : encoder.EncodeP(frames[n], time)});
        // The waiting B frames follow the reference they needed and keep their own times. Pattern
        // "IBBP" over 7 frames gives the types I, B, B, P, I, B, P and the chunk order 0, 3, 1, 2,
        // 4, 6, 5.
        for (size_t b : pendingB) movie.chunks.push_back({'B', encoder.EncodeB(frames[b], uint32_t(b) * frameMs)});
        pendingB.clear();
    }
    return movie;
}

std::vector<uint8_t> RiriVectorBPicture(uint32_t time, int32_t count, int32_t vector) {
    CRiriBitWriter w;
    w.PutTimeStamp(time);
    w.PutBits("0111 0111");  // half-pel, range 7, both directions
    constexpr int32_t type = riri::kRiriMbForward | riri::kRiriMbBackward;
    // One predictor per vector component: the first macroblock sends the full vector, the second
    // only differences of 0.
    int32_t predictors[4] = {};
    // A run that reaches the last macroblock would zero the vectors.
    for (const int32_t run : {std::max(count - 2, 0), 0}) {
        w.PutCode(riri::RiriBTypeCodes(), type);
        for (int32_t& p : predictors) w.PutMotion(vector, p, 7);
        // The first macroblock skips all but the last one, which is then coded by itself. With
        // count 6 the runs are 4 and 0: 1 + 4 + 1 macroblocks. Below 2 one macroblock is enough.
        w.PutSkip(run);
        if (count < 2) break;
    }
    return w.Bytes();
}

double RiriPsnr(const SRiriYuv& source, const riri::SFrameSlot& decoded) {
    double error = 0;
    size_t samples = 0;
    auto add = [&](int32_t a, int32_t b) {
        const double d = double(a) - double(std::clamp(b, 0, 255));
        error += d * d;
        ++samples;
    };
    // Only the visible area counts, not the padding up to whole macroblocks; odd sizes round up
    // for chroma. Source and decoded planes are stepped with their own strides.
    for (int32_t r = 0; r < source.height; ++r)
        for (int32_t c = 0; c < source.width; ++c)
            add(source.y[size_t(r) * size_t(source.alignedWidth) + size_t(c)],
                decoded.luma[size_t(r) * size_t(decoded.width) + size_t(c)]);
    const int32_t cw = source.alignedWidth / 2;
    for (int32_t r = 0; r < (source.height + 1) / 2; ++r)
        for (int32_t c = 0; c < (source.width + 1) / 2; ++c) {
            add(source.cb[size_t(r) * size_t(cw) + size_t(c)], decoded.cb[size_t(r) * size_t(decoded.width / 2) + size_t(c)]);
            add(source.cr[size_t(r) * size_t(cw) + size_t(c)], decoded.cr[size_t(r) * size_t(decoded.width / 2) + size_t(c)]);
        }
    // Without any error the ratio would be a division by 0, so equal pictures get a fixed 99. A
    // mean squared error of 1 gives about 48.1.
    if (error == 0) return 99.0;
    return 10 * std::log10(255.0 * 255.0 / (error / double(samples)));
}

}  // namespace riritools
