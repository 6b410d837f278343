// Movie pictures: the bit reader, the frame slots that hold decoded
// pictures as 16-bit planes, and the integer reconstruction (dequantisation,
// inverse transform, motion compensation, packing into a 32-bit surface).
// Everything here is exact integer arithmetic so that every decoder makes
// the same pictures bit for bit.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace riri {

// Bits are read most significant first; bits past the end read as 0.
struct SBitReader {
    const uint8_t* data = nullptr;
    size_t size = 0;
    uint64_t position = 0;  // in bits

    SBitReader() = default;
    SBitReader(const uint8_t* bytes, size_t n) : data(bytes), size(n) {}

    uint32_t Peek32() const {
        const uint64_t byte = position >> 3;
        if (byte + 8 <= size) {
            uint64_t word;
            std::memcpy(&word, data + byte, 8);
            word = __builtin_bswap64(word);
            return uint32_t((word << (position & 7)) >> 32);
        }
        return PeekNearEnd();
    }
    void Skip(uint32_t bits) { position += bits; }
    // n from 0 to 24.
    uint32_t Read(uint32_t n) {
        if (n == 0) return 0;
        const uint32_t value = Peek32() >> (32 - n);
        position += n;
        return value;
    }
    // Up to four little-endian bytes from the next whole byte on.
    uint32_t ReadTimeStamp();

private:
    uint32_t PeekNearEnd() const;
};

// Zigzag position to natural position.
extern const uint8_t kRiriZigzag[64];
// The inverse transform's prescale, natural order.
extern const int32_t kRiriPrescale[64];

// Clamped to -2048..2047, then an even value moves one step away from zero
// (0 goes to -1): the mismatch control that keeps encoder and decoder
// transforms from drifting apart.
inline int32_t RiriOddRule(int32_t v) {
    if (v > 2047) return 2047;
    if (v < -2048) return -2048;
    if ((v & 1) == 0) return v > 0 ? v + 1 : v - 1;
    return v;
}

// Coefficients (natural order, prescaled) to samples; on SSE2 four columns
// and rows at a time, to the same samples as the portable form.
void InverseDct(const int32_t coefficients[64], int16_t samples[64]);
void InverseDctPortable(const int32_t coefficients[64], int16_t samples[64]);

// One block from the bitstream into samples; false when a run reaches
// position 64. matrix: the intra or non-intra quantiser matrix (natural order).
bool DecodeIntraBlock(int16_t samples[64], SBitReader& reader, int32_t quant, int32_t dcValue, const uint8_t* matrix);
bool DecodeInterBlock(int16_t samples[64], SBitReader& reader, int32_t quant, const uint8_t* matrix);

// One decoded picture.
struct SFrameSlot {
    int32_t width = 0;   // aligned to 16
    int32_t height = 0;  // aligned to 16
    std::vector<int16_t> luma;
    std::vector<int16_t> cb;
    std::vector<int16_t> cr;
    // Every picture shown before this one has been decoded.
    std::atomic<bool> settled{false};
    // Held by the picture decoder as a reference; never reused meanwhile.
    std::atomic<bool> reference{false};

    // Planes for a picture of the given size (rounded up to 16); samples
    // already present keep their values.
    void Resize(int32_t pictureWidth, int32_t pictureHeight);

    // blocks: 4 luma (top left, top right, bottom left, bottom right), Cb, Cr.
    void StoreMacroBlock(int32_t index, const int16_t blocks[6][64]);
    void CopyMacroBlock(int32_t index, const SFrameSlot& source);
    // Vectors in half pixels; the prediction is added to what is stored.
    void PredictMacroBlock(int32_t index, const SFrameSlot& source, int32_t vx, int32_t vy);
    void PredictMacroBlockBi(int32_t index, const SFrameSlot& forward, int32_t fvx, int32_t fvy,
                             const SFrameSlot& backward, int32_t bvx, int32_t bvy);

    // Packs into 32-bit pixels (Y, Cb, Cr, 255): every pixel its own luma,
    // the top-left quarter the chroma planes. Only maxWidth x maxHeight
    // pixels of the target are written.
    void PackToSurface(uint8_t* destination, int32_t pitch, int32_t maxWidth, int32_t maxHeight) const;
};

}  // namespace riri
