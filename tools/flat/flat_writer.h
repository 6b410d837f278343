// The writer of FLAT animation files for tests, fuzz seeds and benchmarks:
// either header, any version from 0 to 15 with the layout that version has,
// chunks in any order, zlib bodies from version 4, name scrambling, layers of
// every kind with their keys, library entries of every type, atlases with
// regions; and knobs for the broken files a reader must refuse (stated
// lengths, counts and sizes that disagree with what follows).
//
// The layouts are written from this writer's own field tables, not from the
// reader's code, so that a reader mistake shows as a mismatch. The one thing
// shared with the reader is the name mask.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "parts/flat/flat_name.h"

namespace flattools {

inline constexpr uint8_t kNameMask = partsengine::kFlatNameMask;

struct SHeaderSpec {
    int32_t fps = 30;
    int32_t viewWidth = 640;
    int32_t viewHeight = 480;
    float cameraDistance = 10.0f;
    float viewWidthMetres = 6.4f;
    int32_t partWidth = 320;
    int32_t partHeight = 240;
    // The long header's reserved int.
    int32_t reserved = 0;
};

// One key record. Positions are written as int32 below version 5.
struct SKeySpec {
    float x = 0.0f;
    float y = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float rotateX = 0.0f;
    float rotateY = 0.0f;
    float rotateZ = 0.0f;
    std::array<int32_t, 3> addColor = {0, 0, 0};
    std::array<int32_t, 3> mulColor = {255, 255, 255};
    int32_t alpha = 255;
    std::array<int32_t, 4> area = {0, 0, 0, 0};
    int32_t filter = 0;
    int32_t textureFiltering = 1;  // from version 9
    int32_t originX = 0;
    int32_t originY = 0;
    int32_t originMode = 1;  // from version 8
    int32_t flipVertical = 0;
    int32_t flipHorizontal = 0;
};

// One tag of a script key: 1 takes `value`, 3 takes `text`, others nothing.
struct SScriptTagSpec {
    int32_t tag = 0;
    int32_t value = 0;
    std::string text;
};

struct SScriptKeySpec {
    int32_t frame = 0;
    std::vector<SScriptTagSpec> tags;
    // The closing tag 0.
    bool endTag = true;
};

struct SLayerSpec {
    std::string name;
    std::string resourceName;
    int32_t kind = 3;
    int32_t beginFrame = 0;
    int32_t frameCount = 0;
    // Kind 3: the keys of each frame in turn. Below version 15 each frame's
    // first key is written (a frame without keys writes a default one);
    // from 15 each frame's count and all its keys.
    std::vector<std::vector<SKeySpec>> frames;
    // Kind 4: the frames of the sound keys.
    std::vector<int32_t> soundFrames;
    // Kind 5.
    std::vector<SScriptKeySpec> scriptKeys;
    // Bytes written after the body, as they stand.
    std::string extraBody;

    // ---- broken files: values written in place of the true ones
    std::optional<int32_t> nameLength;
    // Version 15: the count written before frame i.
    std::map<size_t, uint32_t> frameKeyCounts;
    std::optional<int32_t> soundKeyCount;
    std::optional<uint32_t> scriptKeyCount;
};

struct STimeLineSpec {
    std::vector<SLayerSpec> layers;
    // A count written in place of the number of layers (top bit: none).
    std::optional<uint32_t> layerCount;
    // From version 4: the stated inflated size written in place of the true
    // one, and bytes written in place of the zlib stream.
    std::optional<uint32_t> statedSize;
    std::optional<std::string> rawStream;
};

// An emitter record. Flags are written as the ints given.
struct SEmitterSpec {
    std::string pictureName;
    int32_t anchor = 5;
    int32_t shape = 0;
    float shapeSizeA = 0.0f;
    float shapeSizeB = 0.0f;
    int32_t count = 0;
    int32_t life = 0;
    float scaleStart = 0.0f;
    float scaleStartRange = 0.0f;
    float scaleEnd = 0.0f;
    float scaleEndRange = 0.0f;
    float scaleXStart = 0.0f;
    float scaleXStartRange = 0.0f;
    float scaleXEnd = 0.0f;
    float scaleXEndRange = 0.0f;
    float scaleYStart = 0.0f;
    float scaleYStartRange = 0.0f;
    float scaleYEnd = 0.0f;
    float scaleYEndRange = 0.0f;
    int32_t scaleSharedRange = 0;
    int32_t directionMode = 0;
    float directionX = 0.0f;
    float directionY = 0.0f;
    float directionZ = 0.0f;
    float spread = 0.0f;
    int32_t parentMode = 0;
    int32_t positionMode = 2;
    int32_t inheritOrigin = 2;
    std::array<int32_t, 8> inherit = {};  // alpha, rotation, scale, add, mul, filter, flip h, flip v
    float speed = 0.0f;
    float acceleration = 0.0f;
    float easeDistance = 0.0f;
    float easeExponent = 0.0f;
    float speedRange = 0.0f;
    int32_t gravity = 0;
    float mass = 0.0f;
    float airResistance = 0.0f;
    int32_t alignToDirection = 0;
    float rotateXStart = 0.0f;
    float rotateXStartRange = 0.0f;
    float rotateXEnd = 0.0f;
    float rotateXEndRange = 0.0f;
    float rotateYStart = 0.0f;
    float rotateYStartRange = 0.0f;
    float rotateYEnd = 0.0f;
    float rotateYEndRange = 0.0f;
    float rotateZStart = 0.0f;
    float rotateZStartRange = 0.0f;
    float rotateZEnd = 0.0f;
    float rotateZEndRange = 0.0f;
    int32_t rotateSharedRange = 0;
    int32_t fadeIn = 0;
    int32_t fadeOut = 0;
    int32_t filter = 0;
    int32_t seed = 0;
    int32_t pathMode = 0;
    float targetX = 0.0f;
    float targetY = 0.0f;
    float targetZ = 0.0f;
    std::string maskName;
};

// Library entry types.
inline constexpr int32_t kEntryCG = 2;
inline constexpr int32_t kEntrySound = 4;
inline constexpr int32_t kEntryTimeLine = 5;
inline constexpr int32_t kEntryStopMotion = 6;
inline constexpr int32_t kEntryEmitter = 7;

struct SLibraryEntrySpec {
    std::string name;
    int32_t type = kEntryCG;
    // The payload as it stands before scrambling (see the payload makers).
    std::string payload;
    // ---- broken files
    std::optional<int32_t> nameLength;
    std::optional<int32_t> size;
};

struct SAtlasRegionSpec {
    std::string name;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct SAtlasSpec {
    // A CG image file; empty for an atlas without a picture.
    std::string image;
    std::vector<SAtlasRegionSpec> regions;
    // ---- broken files
    std::optional<int32_t> imageSize;
    std::optional<int32_t> regionCount;
};

class CFlatWriter {
public:
    explicit CFlatWriter(int32_t version = 15, bool longHeader = false)
        : m_version(version), m_longHeader(longHeader) {}

    int32_t Version() const { return m_version; }
    SHeaderSpec& Header() { return m_header; }
    // Scrambled bytes are XOR-ed with this (the reader's mask by default).
    void SetNameMask(uint8_t mask) { m_mask = mask; }
    // Whether library names and payloads of a "LIBL" added now are
    // scrambled: after a long header of a version above 11 or an "ELNA",
    // unless forced either way.
    bool NamesScrambled() const { return m_forceScramble.value_or(m_scrambling); }
    void ForceScramble(std::optional<bool> scramble) { m_forceScramble = scramble; }

    // ---- chunks, in the order added
    // "FLAT", short (32 bytes) or long (64 bytes) as constructed.
    void AddHeader();
    // "MTLC"
    void AddTimeLine(const STimeLineSpec& timeLine);
    // "LIBL"; `count` is written in place of the number of entries.
    void AddLibrary(const std::vector<SLibraryEntrySpec>& entries, std::optional<uint32_t> count = {});
    // "TALT"
    void AddAtlases(const std::vector<SAtlasSpec>& atlases, std::optional<uint32_t> count = {});
    // "ELNA"
    void AddScrambleMark();
    // Any chunk; `size` is written in place of the payload's size.
    void AddChunk(const std::string& tag, const std::string& payload, std::optional<uint32_t> size = {});

    // The file. Chunk boundaries are recorded too (offsets where a chunk ends).
    std::string Build() const;
    std::vector<size_t> ChunkEnds() const;

    // ---- library payloads for this writer's version
    std::string CGPayload(const std::string& image, int32_t mipmapFlag = 0) const;
    std::string TimeLinePayload(const STimeLineSpec& timeLine) const;
    static std::string StopMotionPayload(const std::string& baseName, int32_t framesPerPicture, int32_t loopMode);
    std::string EmitterPayload(const SEmitterSpec& emitter) const;

    // ---- the pieces, for hand-made chunks
    std::string TimeLineBody(const STimeLineSpec& timeLine) const;
    std::string KeyRecord(const SKeySpec& key) const;

private:
    std::string LayerRecord(const SLayerSpec& layer) const;
    std::string EntryName(const std::string& name, std::optional<int32_t> length, bool scramble) const;

    int32_t m_version;
    bool m_longHeader;
    uint8_t m_mask = kNameMask;
    bool m_scrambling = false;
    std::optional<bool> m_forceScramble;
    SHeaderSpec m_header;
    std::vector<std::string> m_chunks;
};

// A complete zlib stream of the bytes (compress2, best compression).
std::string ZlibCompress(const std::string& bytes);

}  // namespace flattools
