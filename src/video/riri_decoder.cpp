/*
 * Reads a movie from its header to its picture chunks and turns each picture into macroblocks of a
 * frame slot. Open takes the header, an optional TMNL chunk and the SOND chunk in that order and
 * leaves the file at the first picture; ReadPictureAfter then hands one chunk at a time to the
 * picture decoder. That layer keeps pointers to two slots of the caller, the older and the newer
 * reference, while the macroblock layer carries quantiser, DC predictors and vectors from one
 * macroblock to the next. Open must succeed first, since the picture grid comes from the parsed
 * header.
 */
#include "video/riri_decoder.h"

#include <algorithm>
#include <cstring>

#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/messages.h"
#include "platform/text/codepage.h"
#include "video/riri_vlc.h"

namespace riri {

namespace {

inline uint32_t RiriLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t RiriLe16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// A table built once from its code list.
template <const std::vector<SVlcCode>& (*Codes)()>
const CRiriVlcTable& RiriTableOf() {
    static const CRiriVlcTable table(Codes());
    return table;
}

// Peeks at 32 bits and consumes only the length of the code found. Bits that form no code leave
// the reader in place, and the callers give up on the picture.
inline bool RiriReadCode(SBitReader& reader, const CRiriVlcTable& table, int32_t& value) {
    uint32_t length = 0;
    if (!table.Decode(reader.Peek32(), value, length)) return false;
    reader.Skip(length);
    return true;
}

// A skip count: escapes add 35 each until a final code. Capped far above
// any picture's macroblock count; the picture layer cuts the run.
bool RiriReadSkip(SBitReader& reader, int32_t& count) {
    count = 0;
    for (;;) {
        int32_t value = 0;
        if (!RiriReadCode(reader, RiriTableOf<RiriSkipCodes>(), value)) return false;
        if (value != kRiriSkipEscape) {
            count = std::min(count + value, 1 << 24);
            return true;
        }
        // Two escapes and a final 3 give 35 + 35 + 3 = 73. Capping at each step keeps a long row
        // of escapes from overflowing the count.
        count = std::min(count + 35, 1 << 24);
    }
}

// Adds one coded vector component to the predictor, which is both input and result. With range 2,
// f is 4, and magnitude 3 with residual 1 gives a delta of 2 x 4 + 1 + 1 = 10. Magnitude 0 has no
// sign or residual bits and leaves the predictor alone.
bool RiriReadMotion(SBitReader& reader, int32_t range, int32_t& predictor) {
    int32_t magnitude = 0;
    if (!RiriReadCode(reader, RiriTableOf<RiriMotionCodes>(), magnitude)) return false;
    if (magnitude == 0) return true;
    const bool negative = reader.Read(1) != 0;
    const int32_t f = 1 << range;
    const int32_t residual = int32_t(reader.Read(uint32_t(range)));
    const int32_t delta = (magnitude - 1) * f + residual + 1;
    int32_t v = predictor + (negative ? -delta : delta);
    // Components live in -16f..16f-1 and wrap by 32f, so a small delta can cross the edge: with f
    // = 4, 60 + 10 = 70 passes 63 and becomes -58.
    if (v < -16 * f) v += 32 * f;
    if (v > 16 * f - 1) v -= 32 * f;
    predictor = v;
    return true;
}

bool RiriReadDcDifferential(SBitReader& reader, const CRiriVlcTable& table, int32_t& differential) {
    int32_t size = 0;
    if (!RiriReadCode(reader, table, size)) return false;
    if (size == 0) {
        differential = 0;
        return true;
    }
    const int32_t b = int32_t(reader.Read(uint32_t(size)));
    // A leading 1 bit means a positive value, a leading 0 a negative one: with size 3, bits 101
    // give 5 and bits 010 give 2 - 7 = -5. Size 0 has to return above, because a shift by size - 1
    // would be undefined for it.
    differential = (b >> (size - 1)) != 0 ? b : b - ((1 << size) - 1);
    return true;
}

}  // namespace

// ---------------------------------------------------------------- header

bool SRiriHeader::Parse(const uint8_t* bytes, uint32_t size) {
    seekIndex.clear();
    if (size < 4) return false;
    version = RiriLe32(bytes);
    // Checked before the length of the fixed part, so that an unsupported version is logged even
    // when its header is shorter.
    if (version != 3 && version != 5) {
        WriteLogString(common::Format(messages::Text(messages::Id::RiriVersionUnsupported), int32_t(version)));
        return false;
    }
    if (size < kRiriHeaderFixedSize) return false;
    width = RiriLe16(bytes + 4);
    height = RiriLe16(bytes + 6);
    tooLarge = false;
    if (width < 1 || height < 1) return false;
    if (width > kRiriMaxSide || height > kRiriMaxSide || int64_t{width} * height > kRiriMaxPixels) {
        tooLarge = true;
        return false;
    }
    std::memcpy(intraMatrix, bytes + 8, 64);
    std::memcpy(nonIntraMatrix, bytes + 72, 64);
    duration = RiriLe32(bytes + 136);
    const uint32_t count = RiriLe32(bytes + 140);
    // The index must fit in the header (counted without overflow).
    if (count > (size - kRiriHeaderFixedSize) / 8) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = bytes + kRiriHeaderFixedSize + size_t(i) * 8;
        // The map sorts by time, so entries may come in disorder; of two with the same time the
        // first stays.
        seekIndex.emplace(RiriLe32(entry), RiriLe32(entry + 4));
    }
    return true;
}

// With entries at 0, 1000 and 2000, a time of 1500 gives the entry at 2000, and so does 2500. The
// 0 of an empty index is also what ReadPictureAfter takes for no seek.
uint32_t SRiriHeader::FindSeekOffset(uint32_t time) const {
    if (seekIndex.empty()) return 0;
    auto it = seekIndex.lower_bound(time);
    if (it == seekIndex.end()) return std::prev(it)->second;
    return it->second;
}

// Looks back where FindSeekOffset looks ahead: with entries at 0, 1000 and 2000, both 1000 and
// 1500 give the entry at 1000.
uint32_t SRiriHeader::FindStillOffset(uint32_t time) const {
    if (seekIndex.empty()) return 0;
    auto it = seekIndex.upper_bound(time);
    if (it == seekIndex.begin()) return it->second;
    return std::prev(it)->second;
}

// ---------------------------------------------------------------- macroblocks

void CMacroBlockDecoder::Reset() {
    quant = 1;
    dcPredictor[0] = dcPredictor[1] = dcPredictor[2] = 128;
    forwardVector[0] = forwardVector[1] = 0;
    backwardVector[0] = backwardVector[1] = 0;
    type = 0;
    skipCount = 0;
    ClearBlocks();
}

void CMacroBlockDecoder::ClearBlocks() { std::memset(blocks, 0, sizeof(blocks)); }

bool CMacroBlockDecoder::DecodeI(SBitReader& reader) {
    // One bit says whether a new 5-bit quantiser follows; without it the quant of the macroblock
    // before stays in force, as do the DC predictors.
    type = reader.Read(1) != 0 ? (kRiriMbIntra | kRiriMbQuant) : kRiriMbIntra;
    if ((type & kRiriMbQuant) != 0) quant = int32_t(reader.Read(5));
    ClearBlocks();
    return DecodeIntraBlocks(reader);
}

bool CMacroBlockDecoder::DecodeInterFields(SBitReader& reader) {
    int32_t pattern = 0;
    if ((type & kRiriMbPattern) != 0 && !RiriReadCode(reader, RiriTableOf<RiriPatternCodes>(), pattern)) return false;
    if ((type & kRiriMbQuant) != 0) quant = int32_t(reader.Read(5));
    if (!RiriReadSkip(reader, skipCount)) return false;
    // An inter macroblock writes only its coded blocks, so the others must be zero; samples left
    // from the last macroblock would be added to the prediction.
    ClearBlocks();
    if ((type & kRiriMbIntra) != 0) return DecodeIntraBlocks(reader);
    // A macroblock that is not intra breaks the DC chain: the next intra one starts again from
    // 128.
    dcPredictor[0] = dcPredictor[1] = dcPredictor[2] = 128;
    return DecodeCodedBlocks(reader, pattern);
}

bool CMacroBlockDecoder::DecodeP(SBitReader& reader, int32_t forwardRange) {
    if (!RiriReadCode(reader, RiriTableOf<RiriPTypeCodes>(), type)) return false;
    if ((type & kRiriMbForward) != 0) {
        if (!RiriReadMotion(reader, forwardRange, forwardVector[0])) return false;
        if (!RiriReadMotion(reader, forwardRange, forwardVector[1])) return false;
    } else {
        forwardVector[0] = forwardVector[1] = backwardVector[0] = backwardVector[1] = 0;
    }
    return DecodeInterFields(reader);
}

// Unlike in P pictures, a direction this macroblock does not use keeps its last vector, as the
// predictor for the next macroblock that uses it. Only a type with neither direction clears both.
bool CMacroBlockDecoder::DecodeB(SBitReader& reader, int32_t forwardRange, int32_t backwardRange) {
    if (!RiriReadCode(reader, RiriTableOf<RiriBTypeCodes>(), type)) return false;
    if ((type & kRiriMbForward) != 0) {
        if (!RiriReadMotion(reader, forwardRange, forwardVector[0])) return false;
        if (!RiriReadMotion(reader, forwardRange, forwardVector[1])) return false;
    }
    if ((type & kRiriMbBackward) != 0) {
        if (!RiriReadMotion(reader, backwardRange, backwardVector[0])) return false;
        if (!RiriReadMotion(reader, backwardRange, backwardVector[1])) return false;
    }
    if ((type & (kRiriMbForward | kRiriMbBackward)) == 0)
        forwardVector[0] = forwardVector[1] = backwardVector[0] = backwardVector[1] = 0;
    return DecodeInterFields(reader);
}

// The four luma blocks share predictor 0; blocks 4 and 5 use predictors 1 and 2 for the two chroma
// planes. The predictor is updated first and handed on times 8, so its starting value of 128 goes
// in as 1024.
bool CMacroBlockDecoder::DecodeIntraBlocks(SBitReader& reader) {
    for (int b = 0; b < 6; ++b) {
        const int32_t plane = b < 4 ? 0 : b - 3;
        int32_t differential = 0;
        const CRiriVlcTable& table = b < 4 ? RiriTableOf<RiriLumaDcCodes>() : RiriTableOf<RiriChromaDcCodes>();
        if (!RiriReadDcDifferential(reader, table, differential)) return false;
        dcPredictor[plane] += differential;
        if (!DecodeIntraBlock(blocks[b], reader, quant, dcPredictor[plane] * 8, m_header->intraMatrix)) return false;
    }
    return true;
}

// Bit 5 stands for block 0 and bit 0 for block 5: a pattern of binary 100100 codes blocks 0 and 3.
bool CMacroBlockDecoder::DecodeCodedBlocks(SBitReader& reader, int32_t pattern) {
    for (int n = 5; n >= 0; --n) {
        if ((pattern & (1 << n)) == 0) continue;
        if (!DecodeInterBlock(blocks[5 - n], reader, quant, m_header->nonIntraMatrix)) return false;
    }
    return true;
}

// ---------------------------------------------------------------- pictures

void CPictureDecoder::Reset() {
    // A partly covered macroblock counts as a whole one: 1920 x 1080 makes 120 columns, 68 rows
    // and 8160 macroblocks.
    m_columns = (m_header->width + 15) / 16;
    m_rows = (m_header->height + 15) / 16;
    m_count = m_columns * m_rows;
    // The slots belong to the caller and are written through these pointers, so they must still
    // exist when a movie is reopened or sought.
    if (m_forward != nullptr) m_forward->reference = false;
    if (m_backward != nullptr) m_backward->reference = false;
    m_forward = nullptr;
    m_backward = nullptr;
}

void CPictureDecoder::ReleaseForward() {
    if (m_forward != nullptr && m_forward != m_backward) m_forward->reference = false;
    m_forward = nullptr;
}

void CPictureDecoder::ShiftReferences() {
    // The older slot is let go before its pointer is overwritten, or its flag would stay set with
    // nothing left to clear it. The newer one becomes the older and is settled, since the B
    // pictures shown before it have been read once another reference arrives.
    ReleaseForward();
    m_forward = m_backward;
    if (m_forward != nullptr) m_forward->settled = true;
}

void CPictureDecoder::SettleBackwardReference() {
    if (m_backward != nullptr) m_backward->settled = true;
}

void CPictureDecoder::PrepareSlot(SFrameSlot& slot) const {
    if (slot.width != m_columns * 16 || slot.height != m_rows * 16) slot.Resize(m_header->width, m_header->height);
}

bool CPictureDecoder::DecodeI(SFrameSlot& slot, uint32_t& time, const uint8_t* bytes, size_t size) {
    PrepareSlot(slot);
    SBitReader reader(bytes, size);
    time = reader.ReadTimeStamp();
    m_macroBlock.Reset();
    for (int32_t i = 0; i < m_count; ++i) {
        // A failure here leaves both references as they were, because they shift only after the
        // last macroblock.
        if (!m_macroBlock.DecodeI(reader)) return false;
        slot.StoreMacroBlock(i, m_macroBlock.blocks);
    }
    ShiftReferences();
    slot.reference = true;
    m_backward = &slot;
    return true;
}

bool CPictureDecoder::DecodeP(SFrameSlot& slot, uint32_t& time, const uint8_t* bytes, size_t size) {
    if (m_backward == nullptr) return false;
    PrepareSlot(slot);
    // After the shift m_forward is the former newer reference, from which this whole picture is
    // predicted.
    ShiftReferences();
    SBitReader reader(bytes, size);
    time = reader.ReadTimeStamp();
    // One byte of settings follows the time stamp: a scale bit, three bits of range and four that
    // are passed over. The prediction counts vectors in half samples, so with a scale of 2 a coded
    // 3 becomes 6, which is 3 whole samples.
    const int32_t scale = reader.Read(1) != 0 ? 2 : 1;
    const int32_t range = int32_t(reader.Read(3));
    reader.Skip(4);
    m_macroBlock.Reset();
    bool ok = true;
    for (int32_t i = 0; i < m_count; ++i) {
        if (!m_macroBlock.DecodeP(reader, range)) {
            ok = false;
            break;
        }
        // Storing comes first because it overwrites the samples; the prediction is then added to
        // that residual.
        slot.StoreMacroBlock(i, m_macroBlock.blocks);
        if ((m_macroBlock.type & kRiriMbIntra) == 0)
            slot.PredictMacroBlock(i, *m_forward, m_macroBlock.forwardVector[0] * scale,
                                   m_macroBlock.forwardVector[1] * scale);
        // A run past the last macroblock stops there.
        const int32_t skip = std::min(m_macroBlock.skipCount, m_count - 1 - i);
        // Skipped macroblocks are plain copies of the older reference, and the predictors restart.
        // With i at 10 and a skip of 3, macroblocks 11 to 13 are copied and the loop goes on at
        // 14.
        if (skip > 0) {
            m_macroBlock.dcPredictor[0] = m_macroBlock.dcPredictor[1] = m_macroBlock.dcPredictor[2] = 128;
            m_macroBlock.forwardVector[0] = m_macroBlock.forwardVector[1] = 0;
            m_macroBlock.backwardVector[0] = m_macroBlock.backwardVector[1] = 0;
            for (int32_t j = i + 1; j <= i + skip; ++j) slot.CopyMacroBlock(j, *m_forward);
            i += skip;
        }
    }
    // Even a picture cut short becomes the newer reference, so that the
    // older one is never held twice.
    slot.reference = true;
    m_backward = &slot;
    return ok;
}

// Serves decoded and skipped macroblocks alike, with type and vectors taken from m_macroBlock. A
// type with neither direction takes the last branch; DecodeB has zeroed its vectors, so it reads
// the forward picture at the same place.
bool CPictureDecoder::ReconstructB(SFrameSlot& slot, int32_t index, int32_t forwardScale, int32_t backwardScale) {
    const CMacroBlockDecoder& mb = m_macroBlock;
    slot.StoreMacroBlock(index, mb.blocks);
    if ((mb.type & kRiriMbIntra) != 0) return true;
    // Directly after the first picture there is no older reference: the
    // newer one stands in for it.
    const SFrameSlot& forward = m_forward != nullptr ? *m_forward : *m_backward;
    const bool fw = (mb.type & kRiriMbForward) != 0;
    const bool bw = (mb.type & kRiriMbBackward) != 0;
    if (fw && bw) {
        slot.PredictMacroBlockBi(index, forward, mb.forwardVector[0] * forwardScale,
                                 mb.forwardVector[1] * forwardScale, *m_backward, mb.backwardVector[0] * backwardScale,
                                 mb.backwardVector[1] * backwardScale);
    } else if (bw) {
        slot.PredictMacroBlock(index, *m_backward, mb.backwardVector[0] * backwardScale,
                               mb.backwardVector[1] * backwardScale);
    } else {
        slot.PredictMacroBlock(index, forward, mb.forwardVector[0] * forwardScale, mb.forwardVector[1] * forwardScale);
    }
    return true;
}

bool CPictureDecoder::DecodeB(SFrameSlot& slot, uint32_t& time, const uint8_t* bytes, size_t size) {
    if (m_backward == nullptr) return false;
    PrepareSlot(slot);
    SBitReader reader(bytes, size);
    time = reader.ReadTimeStamp();
    const int32_t forwardScale = reader.Read(1) != 0 ? 2 : 1;
    const int32_t forwardRange = int32_t(reader.Read(3));
    const int32_t backwardScale = reader.Read(1) != 0 ? 2 : 1;
    const int32_t backwardRange = int32_t(reader.Read(3));
    m_macroBlock.Reset();
    bool ok = true;
    for (int32_t i = 0; i < m_count; ++i) {
        if (!m_macroBlock.DecodeB(reader, forwardRange, backwardRange) ||
            !ReconstructB(slot, i, forwardScale, backwardScale)) {
            ok = false;
            break;
        }
        const int32_t run = m_macroBlock.skipCount;
        if (run > 0) {
            m_macroBlock.dcPredictor[0] = m_macroBlock.dcPredictor[1] = m_macroBlock.dcPredictor[2] = 128;
            std::memset(m_macroBlock.blocks, 0, sizeof(m_macroBlock.blocks));
            // Within a picture a run repeats the last type and vectors with an empty residual, but
            // one that reaches the end uses zero vectors. With 100 macroblocks and i at 95, a run
            // of 4 clears them, while a run of 3 leaves macroblock 99 to be decoded and keeps
            // them.
            if (int64_t(i) + run + 1 >= m_count) {
                m_macroBlock.forwardVector[0] = m_macroBlock.forwardVector[1] = 0;
                m_macroBlock.backwardVector[0] = m_macroBlock.backwardVector[1] = 0;
            }
            const int32_t skip = std::min(run, m_count - 1 - i);
            for (int32_t j = i + 1; j <= i + skip; ++j) ReconstructB(slot, j, forwardScale, backwardScale);
            i += skip;
        }
    }
    // A B picture never becomes a reference, so it need not wait for later pictures, even when cut
    // short.
    slot.settled = true;
    return ok;
}

// ---------------------------------------------------------------- file

bool CRiriDecoder::Open(const std::string& path) {
    m_skipState = 0;
    m_pendingSeek.store(0);
    if (!m_file.Open(path)) return false;
    uint8_t magic[4];
    if (!m_file.Read(magic, 4) || std::memcmp(magic, "RIRI", 4) != 0) return false;
    int32_t headerLength = 0;
    if (!m_file.ReadInt32(headerLength)) return false;
    // The length is checked against the file before anything is allocated.
    const uint32_t length = uint32_t(headerLength);
    if (length > m_file.GetSize() - m_file.GetPosition()) return false;
    std::vector<uint8_t> header(length);
    if (length != 0 && !m_file.Read(header.data(), length)) return false;
    if (!m_header.Parse(header.data(), length)) {
        // Refused before any frame is made for it, with the file named.
        if (m_header.tooLarge)
            WriteLogLine(common::Format(platform::text::Utf8ToCodePageLossy(
                                            "動画【%s】の画像が大きすぎるため（%d x %d、上限 %d 画素）、再生しません"),
                                        path.c_str(), m_header.width, m_header.height, int32_t(kRiriMaxPixels)));
        return false;
    }
    if (!SkipTmnlChunk()) return false;
    m_sound.clear();
    if (!ReadSoundChunk()) return false;
    m_pictures.Reset();
    return true;
}

bool CRiriDecoder::SkipTmnlChunk() {
    const uint32_t start = m_file.GetPosition();
    uint8_t tag[4];
    if (!m_file.Read(tag, 4)) return false;
    // The tag read may be that of the sound chunk, so the position goes back for ReadSoundChunk to
    // read it again.
    if (std::memcmp(tag, "TMNL", 4) != 0) return m_file.Seek(start);
    int32_t length = 0;
    if (!m_file.ReadInt32(length)) return false;
    // A thumbnail that reaches the end of the file leaves no room for the
    // sound chunk.
    return SkipChunk(uint32_t(length));
}

bool CRiriDecoder::SkipChunk(uint32_t length) {
    // Summed in 64 bits: at position 100, a length of 0xFFFFFFFF would wrap to 99 in 32 bits and
    // send the reader backwards.
    const uint64_t next = uint64_t(m_file.GetPosition()) + length;
    if (next >= m_file.GetSize()) return false;
    return m_file.Seek(uint32_t(next));
}

bool CRiriDecoder::ReadSoundChunk() {
    uint8_t tag[4];
    if (!m_file.Read(tag, 4) || std::memcmp(tag, "SOND", 4) != 0) return false;
    int32_t length = 0;
    if (!m_file.ReadInt32(length)) return false;
    const uint32_t size = uint32_t(length);
    if (size > m_file.GetSize() - m_file.GetPosition()) return false;
    if (size == 0) return true;
    m_sound.resize(size);
    return m_file.Read(m_sound.data(), size);
}

bool CRiriDecoder::ReadPictureAfter(uint32_t seek, SFrameSlot& slot, uint32_t& time) {
    if (seek != 0) {
        if (m_file.IsOpen() && seek < m_file.GetSize()) m_file.Seek(seek);
        m_pictures.Reset();
        m_skipState = 2;
    }
    for (;;) {
        if (!m_file.IsOpen()) return false;
        uint8_t tag[4];
        if (!m_file.Read(tag, 4)) return false;
        if (std::memcmp(tag + 1, "PIC", 3) != 0 || (tag[0] != 'I' && tag[0] != 'P' && tag[0] != 'B')) return false;
        int32_t length = 0;
        if (!m_file.ReadInt32(length)) return false;
        const uint32_t size = uint32_t(length);
        const bool skip = (m_skipState == 2 && tag[0] != 'I') || (m_skipState == 1 && tag[0] == 'B');
        if (skip) {
            // A chunk that ends at the end of the file ends the stream.
            if (!SkipChunk(size)) return false;
            continue;
        }
        if (size > m_file.GetSize() - m_file.GetPosition()) return false;
        m_chunk.resize(size);
        if (size != 0 && !m_file.Read(m_chunk.data(), size)) return false;
        // The result of the decoding is not passed on: true from this method means that a chunk
        // was read, not that its picture is whole.
        if (tag[0] == 'I') {
            m_pictures.DecodeI(slot, time, m_chunk.data(), m_chunk.size());
        } else if (tag[0] == 'P') {
            m_pictures.DecodeP(slot, time, m_chunk.data(), m_chunk.size());
        } else {
            m_pictures.DecodeB(slot, time, m_chunk.data(), m_chunk.size());
        }
        if (m_skipState != 0) {
            slot.settled = true;
            --m_skipState;
        }
        // Nothing follows the last picture of the file, so no B picture can
        // still come before the newer reference: without this the player
        // would hold the picture before it until the movie's very end.
        if (m_file.GetPosition() >= m_file.GetSize()) m_pictures.SettleBackwardReference();
        return true;
    }
}

}  // namespace riri
