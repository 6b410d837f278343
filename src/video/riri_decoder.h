// The movie file and its picture decoder: the header with the seek index,
// the macroblock and picture layers of the bitstream with the two reference
// pictures, and the reader that walks the picture chunks and recovers after
// a seek.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/filesystem.h"
#include "video/riri_picture.h"

namespace riri {

// The largest picture accepted: at most 4096 a side and 4,194,304 pixels
// (2048 x 2048; 1920 x 1080 and 2560 x 1440 fit). A frame slot holds 3 bytes
// a pixel and a movie sprite two surfaces of 4: the player keeps as many
// slots as kRiriSlotBudget holds, at most kRiriFrameSlots, so that a movie
// costs at most about 190 MB whatever its size (the slots, the two surfaces
// and their textures).
constexpr int32_t kRiriMaxSide = 4096;
constexpr int64_t kRiriMaxPixels = int64_t{2048} * 2048;
constexpr int64_t kRiriSlotBudget = int64_t{112} << 20;
// Fixed part of the header before the index.
constexpr uint32_t kRiriHeaderFixedSize = 144;

struct SRiriHeader {
    uint32_t version = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint8_t intraMatrix[64] = {};
    uint8_t nonIntraMatrix[64] = {};
    uint32_t duration = 0;
    std::map<uint32_t, uint32_t> seekIndex;  // time -> offset of a picture chunk's tag

    // False for a version other than 3 or 5 (logged), a header too short
    // for its index, or a size outside 1..kRiriMaxSide or past kRiriMaxPixels
    // (then tooLarge is set).
    bool Parse(const uint8_t* bytes, uint32_t size);
    bool tooLarge = false;
    // The first entry at or after the time, else the last; 0 when empty.
    uint32_t FindSeekOffset(uint32_t time) const;
    // The last entry at or before the time, else the first; 0 when empty.
    uint32_t FindStillOffset(uint32_t time) const;
};

class CMacroBlockDecoder {
public:
    explicit CMacroBlockDecoder(const SRiriHeader* header) : m_header(header) {}
    virtual ~CMacroBlockDecoder() = default;

    void Reset();
    bool DecodeI(SBitReader& reader);
    bool DecodeP(SBitReader& reader, int32_t forwardRange);
    bool DecodeB(SBitReader& reader, int32_t forwardRange, int32_t backwardRange);
    bool DecodeIntraBlocks(SBitReader& reader);
    bool DecodeCodedBlocks(SBitReader& reader, int32_t pattern);

    int32_t quant = 1;
    int32_t dcPredictor[3] = {128, 128, 128};
    int32_t forwardVector[2] = {};
    int32_t backwardVector[2] = {};
    int32_t type = 0;
    int32_t skipCount = 0;
    alignas(16) int16_t blocks[6][64] = {};

private:
    bool DecodeInterFields(SBitReader& reader);
    void ClearBlocks();

    const SRiriHeader* m_header;
};

class CPictureDecoder {
public:
    explicit CPictureDecoder(const SRiriHeader* header) : m_header(header), m_macroBlock(header) {}
    virtual ~CPictureDecoder() = default;

    // Grid from the header's size; both references released and dropped.
    void Reset();
    // One picture into the slot (resized to the movie when it differs).
    bool DecodeI(SFrameSlot& slot, uint32_t& time, const uint8_t* bytes, size_t size);
    bool DecodeP(SFrameSlot& slot, uint32_t& time, const uint8_t* bytes, size_t size);
    bool DecodeB(SFrameSlot& slot, uint32_t& time, const uint8_t* bytes, size_t size);

    // No later picture will come: the newer reference can be shown in turn.
    void SettleBackwardReference();

    SFrameSlot* ForwardReference() const { return m_forward; }
    SFrameSlot* BackwardReference() const { return m_backward; }

private:
    void ReleaseForward();
    void ShiftReferences();
    void PrepareSlot(SFrameSlot& slot) const;
    bool ReconstructB(SFrameSlot& slot, int32_t index, int32_t forwardScale, int32_t backwardScale);

    const SRiriHeader* m_header;
    int32_t m_columns = 0;
    int32_t m_rows = 0;
    int32_t m_count = 0;
    SFrameSlot* m_forward = nullptr;
    SFrameSlot* m_backward = nullptr;
    CMacroBlockDecoder m_macroBlock;
};

class CRiriDecoder {
public:
    CRiriDecoder() : m_pictures(&m_header) {}
    virtual ~CRiriDecoder() = default;
    CRiriDecoder(const CRiriDecoder&) = delete;
    CRiriDecoder& operator=(const CRiriDecoder&) = delete;

    bool Open(const std::string& path);
    // Next picture chunk into the slot, after the seek requested if any;
    // time receives its time stamp.
    bool ReadPicture(SFrameSlot& slot, uint32_t& time) { return ReadPictureAfter(TakeSeek(), slot, time); }
    // The same with the seek taken beforehand (0: none), so that a caller can
    // take it together with its own view of which seek it reads for.
    bool ReadPictureAfter(uint32_t seek, SFrameSlot& slot, uint32_t& time);
    void RequestSeek(uint32_t offset) { m_pendingSeek.store(offset); }
    uint32_t TakeSeek() { return m_pendingSeek.exchange(0); }
    uint32_t PendingSeek() const { return m_pendingSeek.load(); }

    const SRiriHeader& Header() const { return m_header; }
    int32_t Width() const { return m_header.width; }
    int32_t Height() const { return m_header.height; }
    uint32_t Duration() const { return m_header.duration; }
    const std::vector<uint8_t>& SoundImage() const { return m_sound; }
    CPictureDecoder& Pictures() { return m_pictures; }
    filesystem::CFile& File() { return m_file; }

private:
    bool SkipTmnlChunk();
    bool ReadSoundChunk();
    // Moves past a chunk; false when the chunk reaches the end of the file.
    bool SkipChunk(uint32_t length);

    filesystem::CFile m_file;
    SRiriHeader m_header;
    std::vector<uint8_t> m_sound;
    CPictureDecoder m_pictures;
    std::atomic<uint32_t> m_pendingSeek{0};
    int32_t m_skipState = 0;
    std::vector<uint8_t> m_chunk;
};

}  // namespace riri
