// A test encoder of RIRI movies: I, P and B pictures from YUV frames (no
// motion search: P and B pictures code their residual against zero-vector
// predictions), a bit writer over the decoder's own code tables for
// hand-built pictures, and the container writer with knobs for broken files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "video/riri_decoder.h"
#include "video/riri_vlc.h"

namespace riritools {

class CRiriBitWriter {
public:
    void Put(uint32_t value, uint32_t bits);
    // Bits given as text of '0' and '1' (spaces ignored).
    void PutBits(const std::string& text);
    // The shortest code of the value in the list; false when none has it.
    bool PutCode(const std::vector<riri::SVlcCode>& codes, int32_t value);
    // Pads with zero bits to a whole byte.
    std::vector<uint8_t> Bytes() const;
    uint64_t BitCount() const { return m_bits; }

    // Picture pieces.
    void PutTimeStamp(uint32_t time);  // whole bytes; call at a byte boundary
    void PutSkip(int32_t count);
    // Writes the vector component value v against predictor (updated).
    void PutMotion(int32_t value, int32_t& predictor, int32_t range);
    void PutDcDifferential(bool chroma, int32_t differential);
    // One coefficient (run, level) from the main table or, when first is
    // set, from the first-coefficient codes; the escape when no code has it.
    void PutCoefficient(int32_t run, int32_t level, bool first);
    void PutEndOfBlock() { Put(0, 2); }

private:
    std::vector<uint8_t> m_bytes;
    uint64_t m_bits = 0;
};

// Planes of one frame at the aligned size (width and height rounded up to 16).
struct SRiriYuv {
    int32_t width = 0;   // the movie's size
    int32_t height = 0;
    int32_t alignedWidth = 0;
    int32_t alignedHeight = 0;
    std::vector<uint8_t> y, cb, cr;

    void Allocate(int32_t w, int32_t h);
};

// Studio-range YUV from 8-bit RGBA rows (edges repeated into the padding).
SRiriYuv RiriYuvFromRgba(const uint8_t* rgba, int32_t width, int32_t height, int32_t pitch);

// The default quantiser matrices, natural order.
void RiriDefaultMatrices(uint8_t intra[64], uint8_t nonIntra[64]);

class CRiriEncoder {
public:
    CRiriEncoder(int32_t width, int32_t height, int32_t quant);

    // Picture chunk data (time stamp and bitstream). The encoder decodes
    // each picture it makes, as a player would, to predict the next one.
    std::vector<uint8_t> EncodeI(const SRiriYuv& frame, uint32_t time);
    std::vector<uint8_t> EncodeP(const SRiriYuv& frame, uint32_t time);
    std::vector<uint8_t> EncodeB(const SRiriYuv& frame, uint32_t time);

    const riri::SRiriHeader& Header() const { return m_header; }
    // The last picture as the decoder reconstructs it.
    const riri::SFrameSlot& Reconstructed() const { return *m_last; }

private:
    // Codes the inter residual of one picture against the prediction slot.
    std::vector<uint8_t> EncodeInter(const SRiriYuv& frame, uint32_t time, const riri::SFrameSlot& prediction,
                                     bool bidirectional);
    riri::SFrameSlot* FreeSlot();
    void Decode(char type, const std::vector<uint8_t>& chunk);

    riri::SRiriHeader m_header;
    int32_t m_quant;
    riri::CPictureDecoder m_decoder;
    riri::SFrameSlot m_slots[4];
    riri::SFrameSlot* m_last = nullptr;
};

struct SRiriChunk {
    char type = 'I';  // 'I', 'P' or 'B'
    std::vector<uint8_t> data;
};

struct SRiriIndexEntry {
    uint32_t time;
    uint32_t offset;  // absolute; see SRiriMovie::indexChunks
};

struct SRiriMovie {
    uint32_t version = 5;
    int32_t width = 16;
    int32_t height = 16;
    uint8_t intraMatrix[64] = {};
    uint8_t nonIntraMatrix[64] = {};
    uint32_t duration = 0;
    bool hasThumbnail = false;
    std::vector<uint8_t> thumbnail;
    std::vector<uint8_t> sound;
    std::vector<SRiriChunk> chunks;
    // Index entries: when empty, one entry for every I chunk (its time
    // stamp and its offset). Otherwise entries of (time, chunk number):
    // the offset is that chunk's.
    std::vector<std::pair<uint32_t, uint32_t>> indexChunks;
    bool noIndex = false;  // no entries at all
    // Knobs for broken files: a header length other than the real one
    // (-1: the real one) and a different index count word.
    int64_t headerLength = -1;
    int64_t indexCount = -1;
    // Chunks' length words as given (-1: the real length), by chunk number.
    std::vector<int64_t> chunkLengths;

    SRiriMovie();
};

std::vector<uint8_t> WriteRiriMovie(const SRiriMovie& movie);

// Encodes frames in display order, frameMs apart, with the picture types of
// pattern repeated ("IBBP": I, then B B P groups...; a final B becomes P);
// chunks come out in decoding order. The movie's matrices, size and
// duration are filled in.
SRiriMovie RiriEncodeFrames(const std::vector<SRiriYuv>& frames, uint32_t frameMs, const std::string& pattern,
                            int32_t quant);

// A B picture of `count` macroblocks that all predict from both references
// at one vector (half pixels, range 7) and code no coefficients: the first
// and the last macroblock carry the vectors, a skip run the rest, so it
// takes a few hundred bytes at 2048 x 2048. A vector of -2047 reads every
// block from outside a picture of up to 1024 a side.
std::vector<uint8_t> RiriVectorBPicture(uint32_t time, int32_t count, int32_t vector);

// PSNR in dB of the luma (and chroma) of a reconstructed slot against the
// source frame, over the movie's visible area.
double RiriPsnr(const SRiriYuv& source, const riri::SFrameSlot& decoded);

}  // namespace riritools
