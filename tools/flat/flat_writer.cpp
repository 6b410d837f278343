/*
 * Turns specs of headers, timelines, libraries and atlases into the bytes of a flat. Each Add
 * method builds one tagged chunk at once and appends it to m_chunks, and Build joins them in the
 * order of the calls. The payload methods only return bytes, for a caller to put into a library
 * entry. m_version decides which fields a record has, mostly through tables that PutFields walks.
 * Counts and sizes follow the real data unless a spec states another, which lets a caller write
 * files whose numbers disagree with their contents.
 */
#include "tools/flat/flat_writer.h"

#include <zlib.h>

#include <cstring>
#include <iterator>
#include <stdexcept>
#include <variant>

namespace flattools {

namespace {

// The upper bound for fields that no later version drops; it only has to stay above every version
// written.
constexpr int32_t kAnyVersion = 1000;

// ---- field tables: which versions carry which field, in file order

template <class Spec>
using IntMember = int32_t Spec::*;
template <class Spec>
using FloatMember = float Spec::*;
template <class Spec>
using TextMember = std::string Spec::*;

template <class Spec, class... Members>
struct SField {
    // Both ends are inclusive: {0, 0} means version 0 alone, {9, kAnyVersion} means 9 and later.
    int32_t firstVersion;
    int32_t lastVersion;
    std::variant<Members...> member;
};

// The key record after its position (X, Y come first: int32 below version 5,
// float from 5). Colours, area and flags are arrays; they are spelled out by
// the element members below.
struct SKeyFlat {
    // C++ has no pointer to a single element of a member array, hence one member for each element.
    // KeyRecord fills this struct by position, so the order here must match its initialiser; two
    // int32 members swapped in only one of the places would still compile.
    float scaleX, scaleY, rotateX, rotateY, rotateZ;
    int32_t add0, add1, add2, mul0, mul1, mul2, alpha, area0, area1, area2, area3, filter, textureFiltering, originX,
        originY, originMode, flipVertical, flipHorizontal;
};

using SKeyField = SField<SKeyFlat, IntMember<SKeyFlat>, FloatMember<SKeyFlat>>;

// The order of the rows is the order in the file. Each value takes four bytes, so with the 8 of
// the position a key has 92 bytes in version 7, 96 in version 8 and 100 from version 9.
const SKeyField kKeyFields[] = {
    {0, kAnyVersion, &SKeyFlat::scaleX},
    {0, kAnyVersion, &SKeyFlat::scaleY},
    {0, kAnyVersion, &SKeyFlat::rotateX},
    {0, kAnyVersion, &SKeyFlat::rotateY},
    {0, kAnyVersion, &SKeyFlat::rotateZ},
    {0, kAnyVersion, &SKeyFlat::add0},
    {0, kAnyVersion, &SKeyFlat::add1},
    {0, kAnyVersion, &SKeyFlat::add2},
    {0, kAnyVersion, &SKeyFlat::mul0},
    {0, kAnyVersion, &SKeyFlat::mul1},
    {0, kAnyVersion, &SKeyFlat::mul2},
    {0, kAnyVersion, &SKeyFlat::alpha},
    {0, kAnyVersion, &SKeyFlat::area0},
    {0, kAnyVersion, &SKeyFlat::area1},
    {0, kAnyVersion, &SKeyFlat::area2},
    {0, kAnyVersion, &SKeyFlat::area3},
    {0, kAnyVersion, &SKeyFlat::filter},
    {9, kAnyVersion, &SKeyFlat::textureFiltering},
    {0, kAnyVersion, &SKeyFlat::originX},
    {0, kAnyVersion, &SKeyFlat::originY},
    {8, kAnyVersion, &SKeyFlat::originMode},
    {0, kAnyVersion, &SKeyFlat::flipVertical},
    {0, kAnyVersion, &SKeyFlat::flipHorizontal},
};

// The emitter record. Version 0 has the six-value scale and rotation groups
// without ranges; version 1 brings the twelve-value groups. The eight
// inherit flags (from version 2) stand between the two halves.
using SEmitterField = SField<SEmitterSpec, IntMember<SEmitterSpec>, FloatMember<SEmitterSpec>, TextMember<SEmitterSpec>>;

// Members of the scale group stand in two rows whose version ranges do not overlap, so any one
// version writes each of them once. A new field needs its row at its place in the file, not at the
// end.
const SEmitterField kEmitterFieldsBeforeInherit[] = {
    {0, kAnyVersion, &SEmitterSpec::pictureName},
    {1, kAnyVersion, &SEmitterSpec::anchor},
    {0, kAnyVersion, &SEmitterSpec::shape},
    {0, kAnyVersion, &SEmitterSpec::shapeSizeA},
    {0, kAnyVersion, &SEmitterSpec::shapeSizeB},
    {0, kAnyVersion, &SEmitterSpec::count},
    {0, kAnyVersion, &SEmitterSpec::life},
    // scale group, version 0
    {0, 0, &SEmitterSpec::scaleStart},
    {0, 0, &SEmitterSpec::scaleEnd},
    {0, 0, &SEmitterSpec::scaleXStart},
    {0, 0, &SEmitterSpec::scaleXEnd},
    {0, 0, &SEmitterSpec::scaleYStart},
    {0, 0, &SEmitterSpec::scaleYEnd},
    // scale group from version 1
    {1, kAnyVersion, &SEmitterSpec::scaleStart},
    {1, kAnyVersion, &SEmitterSpec::scaleStartRange},
    {1, kAnyVersion, &SEmitterSpec::scaleEnd},
    {1, kAnyVersion, &SEmitterSpec::scaleEndRange},
    {1, kAnyVersion, &SEmitterSpec::scaleXStart},
    {1, kAnyVersion, &SEmitterSpec::scaleXStartRange},
    {1, kAnyVersion, &SEmitterSpec::scaleXEnd},
    {1, kAnyVersion, &SEmitterSpec::scaleXEndRange},
    {1, kAnyVersion, &SEmitterSpec::scaleYStart},
    {1, kAnyVersion, &SEmitterSpec::scaleYStartRange},
    {1, kAnyVersion, &SEmitterSpec::scaleYEnd},
    {1, kAnyVersion, &SEmitterSpec::scaleYEndRange},
    {6, kAnyVersion, &SEmitterSpec::scaleSharedRange},
    {0, kAnyVersion, &SEmitterSpec::directionMode},
    {0, kAnyVersion, &SEmitterSpec::directionX},
    {0, kAnyVersion, &SEmitterSpec::directionY},
    {0, kAnyVersion, &SEmitterSpec::directionZ},
    {0, kAnyVersion, &SEmitterSpec::spread},
    {0, kAnyVersion, &SEmitterSpec::parentMode},
    {3, kAnyVersion, &SEmitterSpec::positionMode},
    {10, kAnyVersion, &SEmitterSpec::inheritOrigin},
};

// The rotation group is split by version like the scale group. Both shared ranges arrive with
// version 6, each right after its own group.
const SEmitterField kEmitterFieldsAfterInherit[] = {
    {0, kAnyVersion, &SEmitterSpec::speed},
    {0, kAnyVersion, &SEmitterSpec::acceleration},
    {0, kAnyVersion, &SEmitterSpec::easeDistance},
    {0, kAnyVersion, &SEmitterSpec::easeExponent},
    {2, kAnyVersion, &SEmitterSpec::speedRange},
    {0, kAnyVersion, &SEmitterSpec::gravity},
    {0, kAnyVersion, &SEmitterSpec::mass},
    {0, kAnyVersion, &SEmitterSpec::airResistance},
    {2, kAnyVersion, &SEmitterSpec::alignToDirection},
    // rotation group, version 0
    {0, 0, &SEmitterSpec::rotateXStart},
    {0, 0, &SEmitterSpec::rotateXEnd},
    {0, 0, &SEmitterSpec::rotateYStart},
    {0, 0, &SEmitterSpec::rotateYEnd},
    {0, 0, &SEmitterSpec::rotateZStart},
    {0, 0, &SEmitterSpec::rotateZEnd},
    // rotation group from version 1
    {1, kAnyVersion, &SEmitterSpec::rotateXStart},
    {1, kAnyVersion, &SEmitterSpec::rotateXStartRange},
    {1, kAnyVersion, &SEmitterSpec::rotateXEnd},
    {1, kAnyVersion, &SEmitterSpec::rotateXEndRange},
    {1, kAnyVersion, &SEmitterSpec::rotateYStart},
    {1, kAnyVersion, &SEmitterSpec::rotateYStartRange},
    {1, kAnyVersion, &SEmitterSpec::rotateYEnd},
    {1, kAnyVersion, &SEmitterSpec::rotateYEndRange},
    {1, kAnyVersion, &SEmitterSpec::rotateZStart},
    {1, kAnyVersion, &SEmitterSpec::rotateZStartRange},
    {1, kAnyVersion, &SEmitterSpec::rotateZEnd},
    {1, kAnyVersion, &SEmitterSpec::rotateZEndRange},
    {6, kAnyVersion, &SEmitterSpec::rotateSharedRange},
    {0, kAnyVersion, &SEmitterSpec::fadeIn},
    {0, kAnyVersion, &SEmitterSpec::fadeOut},
    {0, kAnyVersion, &SEmitterSpec::filter},
    {0, kAnyVersion, &SEmitterSpec::seed},
    {0, kAnyVersion, &SEmitterSpec::pathMode},
    {0, kAnyVersion, &SEmitterSpec::targetX},
    {0, kAnyVersion, &SEmitterSpec::targetY},
    {0, kAnyVersion, &SEmitterSpec::targetZ},
    {0, kAnyVersion, &SEmitterSpec::maskName},
};

// The flags are an array, which the tables cannot hold, so EmitterPayload writes them itself and
// checks this version.
constexpr int32_t kInheritFlagsFirstVersion = 2;

// ---- bytes

void PutU32(std::string& out, uint32_t value) {
    // Lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// Negative values keep their two's complement bits, so -1 becomes four FF bytes.
void PutI32(std::string& out, int32_t value) { PutU32(out, static_cast<uint32_t>(value)); }

void PutF32(std::string& out, float value) {
    uint32_t raw = 0;
    // Copies the bits of the float instead of converting its value: 1.0f is 0x3F800000 and lands
    // as 00 00 80 3F.
    std::memcpy(&raw, &value, sizeof raw);
    PutU32(out, raw);
}

// `written` is the length of the block just added, not of `out`, so padding counts from the
// block's own start. Five bytes get three zeros; zero or four bytes get none.
void PadToFour(std::string& out, size_t written) {
    while (written % 4 != 0) {
        out += '\0';
        ++written;
    }
}

// A text block: the length (or the one given), the bytes, zero padding.
void PutText(std::string& out, const std::string& text, std::optional<int32_t> length = {}) {
    // Only the number changes when a length is given; bytes and padding follow the real text.
    // "walk.png" takes 4 + 8 bytes, and an empty text is four zero bytes.
    PutI32(out, length.value_or(int32_t(text.size())));
    out += text;
    PadToFour(out, text.size());
}

// One overload for each member type in the field tables; PutFields picks among them by the type of
// the member, so a new type in a table needs one here.
void PutValue(std::string& out, int32_t value) { PutI32(out, value); }
void PutValue(std::string& out, float value) { PutF32(out, value); }
void PutValue(std::string& out, const std::string& text) { PutText(out, text); }

// Writes those fields of spec whose version range holds `version`, in table order. A field outside
// its range leaves no gap, so everything after it moves up.
template <class Spec, class Field>
void PutFields(std::string& out, const Spec& spec, const Field* begin, const Field* end, int32_t version) {
    for (const Field* f = begin; f != end; ++f) {
        if (version < f->firstVersion || version > f->lastVersion) continue;
        // The lambda is compiled once for each kind of member pointer in the variant, which is how
        // the value arrives with its own type.
        std::visit([&](auto member) { PutValue(out, spec.*member); }, f->member);
    }
}

// Eight bytes, the tag and the size, then the payload as it is. No padding is added here, and a
// given size replaces only the stated number.
std::string Chunk(const std::string& tag, const std::string& payload, std::optional<uint32_t> size) {
    if (tag.size() != 4) throw std::invalid_argument("a chunk tag has four bytes");
    std::string out = tag;
    PutU32(out, size.value_or(uint32_t(payload.size())));
    out += payload;
    return out;
}

}  // namespace

std::string ZlibCompress(const std::string& bytes) {
    // compressBound gives the largest size the packed data can have, so the buffer always
    // suffices. compress2 then sets `size` to the bytes it really used, and the resize below cuts
    // off the rest.
    uLongf size = compressBound(uLong(bytes.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  uLong(bytes.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(size);
    return out;
}

// The long form has 64 bytes of payload: nine values and 28 zeros, with the version first. The
// short form has 32, with the version last.
void CFlatWriter::AddHeader() {
    const SHeaderSpec& h = m_header;
    std::string payload;
    if (m_longHeader) {
        PutI32(payload, m_version);
        PutI32(payload, h.fps);
        PutI32(payload, h.viewWidth);
        PutI32(payload, h.viewHeight);
        PutF32(payload, h.cameraDistance);
        PutF32(payload, h.viewWidthMetres);
        PutI32(payload, h.partWidth);
        PutI32(payload, h.partHeight);
        PutI32(payload, h.reserved);
        payload.append(28, '\0');
        // Set in the long form only, from version 12 on. Chunks added earlier are already bytes
        // and do not change with it.
        if (m_version > 11) m_scrambling = true;
    } else {
        PutI32(payload, h.fps);
        PutI32(payload, h.viewWidth);
        PutI32(payload, h.viewHeight);
        PutF32(payload, h.cameraDistance);
        PutF32(payload, h.viewWidthMetres);
        PutI32(payload, h.partWidth);
        PutI32(payload, h.partHeight);
        PutI32(payload, m_version);
    }
    m_chunks.push_back(Chunk("FLAT", payload, {}));
}

void CFlatWriter::AddTimeLine(const STimeLineSpec& timeLine) {
    m_chunks.push_back(Chunk("MTLC", TimeLinePayload(timeLine), {}));
}

// Writes the count, then for each entry its name, type, payload size and padded payload. The
// scrambling state is asked once at the start and holds for the whole chunk.
void CFlatWriter::AddLibrary(const std::vector<SLibraryEntrySpec>& entries, std::optional<uint32_t> count) {
    const bool scramble = NamesScrambled();
    std::string payload;
    PutU32(payload, count.value_or(uint32_t(entries.size())));
    for (const SLibraryEntrySpec& entry : entries) {
        payload += EntryName(entry.name, entry.nameLength, scramble);
        PutI32(payload, entry.type);
        // The size leaves out the padding. The XOR below keeps the length, so the number is right
        // for scrambled payloads too.
        PutI32(payload, entry.size.value_or(int32_t(entry.payload.size())));
        std::string bytes = entry.payload;
        // Besides the names, only stop motion and emitter payloads are scrambled; pictures, sounds
        // and timelines go in as they are. The XOR works on a copy, so the caller's entry stays as
        // it was, and applying it again restores the bytes.
        if (scramble && (entry.type == kEntryStopMotion || entry.type == kEntryEmitter))
            for (char& c : bytes) c = static_cast<char>(static_cast<uint8_t>(c) ^ m_mask);
        payload += bytes;
        PadToFour(payload, bytes.size());
    }
    m_chunks.push_back(Chunk("LIBL", payload, {}));
}

void CFlatWriter::AddAtlases(const std::vector<SAtlasSpec>& atlases, std::optional<uint32_t> count) {
    std::string payload;
    PutU32(payload, count.value_or(uint32_t(atlases.size())));
    for (const SAtlasSpec& atlas : atlases) {
        // The image is padded after its stated size, so the region count starts on a multiple of
        // four from the image's start.
        PutI32(payload, atlas.imageSize.value_or(int32_t(atlas.image.size())));
        payload += atlas.image;
        PadToFour(payload, atlas.image.size());
        PutI32(payload, atlas.regionCount.value_or(int32_t(atlas.regions.size())));
        for (const SAtlasRegionSpec& region : atlas.regions) {
            // Region names are scrambled in every file.
            payload += EntryName(region.name, {}, true);
            // The four numbers make 16 bytes. With a name of 7 bytes, such as "sheet\b", the
            // region takes 4 + 7 + 1 + 16 = 28.
            PutI32(payload, region.x);
            PutI32(payload, region.y);
            PutI32(payload, region.width);
            PutI32(payload, region.height);
        }
    }
    m_chunks.push_back(Chunk("TALT", payload, {}));
}

// Adds a chunk with no payload, 8 bytes in all, and turns scrambling on whatever the version. A
// library added before this call keeps the form it was written in.
void CFlatWriter::AddScrambleMark() {
    m_chunks.push_back(Chunk("ELNA", std::string(), {}));
    m_scrambling = true;
}

// Takes any four-byte tag and writes the payload untouched, without padding or scrambling; another
// tag length throws from Chunk.
void CFlatWriter::AddChunk(const std::string& tag, const std::string& payload, std::optional<uint32_t> size) {
    m_chunks.push_back(Chunk(tag, payload, size));
}

// Changes nothing in the writer, so it can be called midway and again after more chunks.
std::string CFlatWriter::Build() const {
    std::string out;
    for (const std::string& chunk : m_chunks) out += chunk;
    return out;
}

// Gives the offset just past each chunk in the bytes Build returns. A long header alone ends at 8
// + 64 = 72, and the last value equals the size of the whole file.
std::vector<size_t> CFlatWriter::ChunkEnds() const {
    std::vector<size_t> ends;
    size_t at = 0;
    for (const std::string& chunk : m_chunks) ends.push_back(at += chunk.size());
    return ends;
}

// Scrambles the bytes of the name only: length and zero padding stay plain, and the length is the
// same either way.
std::string CFlatWriter::EntryName(const std::string& name, std::optional<int32_t> length, bool scramble) const {
    std::string bytes = name;
    if (scramble)
        for (char& c : bytes) c = static_cast<char>(static_cast<uint8_t>(c) ^ m_mask);
    std::string out;
    PutI32(out, length.value_or(int32_t(bytes.size())));
    out += bytes;
    PadToFour(out, bytes.size());
    return out;
}

// Version 0 has no mipmap flag, so there the payload is the image alone.
std::string CFlatWriter::CGPayload(const std::string& image, int32_t mipmapFlag) const {
    std::string out;
    if (m_version >= 1) PutI32(out, mipmapFlag);
    return out + image;
}

// Below version 4 the body stands unpacked. From 4 on it follows its unpacked size as a zlib
// stream. A rawStream replaces the stream but not the size, which still comes from the layers
// unless statedSize is given.
std::string CFlatWriter::TimeLinePayload(const STimeLineSpec& timeLine) const {
    const std::string body = TimeLineBody(timeLine);
    if (m_version < 4) return body;
    std::string out;
    PutU32(out, timeLine.statedSize.value_or(uint32_t(body.size())));
    return out + (timeLine.rawStream ? *timeLine.rawStream : ZlibCompress(body));
}

// Returns plain bytes that are the same for every version; AddLibrary scrambles them where needed.
// "walk.png" gives 12 + 8 = 20 bytes.
std::string CFlatWriter::StopMotionPayload(const std::string& baseName, int32_t framesPerPicture, int32_t loopMode) {
    std::string out;
    PutText(out, baseName);
    PutI32(out, framesPerPicture);
    PutI32(out, loopMode);
    return out;
}

// The inherit flags must fall between the two tables, since nothing in the record marks where a
// field starts and a reader can go by order alone.
std::string CFlatWriter::EmitterPayload(const SEmitterSpec& emitter) const {
    std::string out;
    PutFields(out, emitter, std::begin(kEmitterFieldsBeforeInherit), std::end(kEmitterFieldsBeforeInherit), m_version);
    if (m_version >= kInheritFlagsFirstVersion)
        for (int32_t flag : emitter.inherit) PutI32(out, flag);
    PutFields(out, emitter, std::begin(kEmitterFieldsAfterInherit), std::end(kEmitterFieldsAfterInherit), m_version);
    return out;
}

// The count comes first and may differ from the records that follow when layerCount is given.
std::string CFlatWriter::TimeLineBody(const STimeLineSpec& timeLine) const {
    std::string out;
    PutU32(out, timeLine.layerCount.value_or(uint32_t(timeLine.layers.size())));
    for (const SLayerSpec& layer : timeLine.layers) out += LayerRecord(layer);
    return out;
}

std::string CFlatWriter::KeyRecord(const SKeySpec& key) const {
    std::string out;
    if (m_version < 5) {
        // The cast drops the fraction toward zero: 2.7 becomes 2 and -2.7 becomes -2.
        PutI32(out, int32_t(key.x));
        PutI32(out, int32_t(key.y));
    } else {
        PutF32(out, key.x);
        PutF32(out, key.y);
    }
    // Filled by position in the member order of SKeyFlat; the order in the file comes from
    // kKeyFields alone.
    const SKeyFlat flat{key.scaleX,     key.scaleY,     key.rotateX,     key.rotateY,          key.rotateZ,
                        key.addColor[0], key.addColor[1], key.addColor[2], key.mulColor[0],     key.mulColor[1],
                        key.mulColor[2], key.alpha,       key.area[0],     key.area[1],          key.area[2],
                        key.area[3],     key.filter,      key.textureFiltering, key.originX,    key.originY,
                        key.originMode,  key.flipVertical, key.flipHorizontal};
    PutFields(out, flat, std::begin(kKeyFields), std::end(kKeyFields), m_version);
    return out;
}

// Every layer starts with two texts and three numbers, then a body that depends on its kind. With
// empty names that start is 20 bytes. The frame count is written as given and is not compared with
// the number of frames in the spec.
std::string CFlatWriter::LayerRecord(const SLayerSpec& layer) const {
    std::string out;
    PutText(out, layer.name, layer.nameLength);
    PutText(out, layer.resourceName);
    PutI32(out, layer.kind);
    PutI32(out, layer.beginFrame);
    PutI32(out, layer.frameCount);
    switch (layer.kind) {
    case 3:
        for (size_t i = 0; i < layer.frames.size(); ++i) {
            const std::vector<SKeySpec>& keys = layer.frames[i];
            // Older versions have exactly one key a frame and no count. An empty frame gets a
            // default key so that later frames keep their place, and keys after the first are
            // dropped.
            if (m_version < 15) {
                out += KeyRecord(keys.empty() ? SKeySpec() : keys.front());
                continue;
            }
            // frameKeyCounts is looked up by the frame's index in the layer; frames without an
            // entry state their real number of keys.
            const auto stated = layer.frameKeyCounts.find(i);
            PutU32(out, stated != layer.frameKeyCounts.end() ? stated->second : uint32_t(keys.size()));
            for (const SKeySpec& key : keys) out += KeyRecord(key);
        }
        break;
    case 4:
        PutI32(out, layer.soundKeyCount.value_or(int32_t(layer.soundFrames.size())));
        for (int32_t frame : layer.soundFrames) PutI32(out, frame);
        break;
    case 5:
        PutU32(out, layer.scriptKeyCount.value_or(uint32_t(layer.scriptKeys.size())));
        for (const SScriptKeySpec& key : layer.scriptKeys) {
            PutI32(out, key.frame);
            // Tag 1 carries a number, tag 3 a text, and other tags stand alone. A jump on frame 10
            // back to 0 is written as 10, 1, 0 and the end tag 0, which makes 16 bytes.
            for (const SScriptTagSpec& tag : key.tags) {
                PutI32(out, tag.tag);
                if (tag.tag == 1) PutI32(out, tag.value);
                if (tag.tag == 3) PutText(out, tag.text);
            }
            // Zero closes the key's list of tags, which has no count of its own. With endTag off,
            // the next key's frame number follows the last tag directly.
            if (key.endTag) PutI32(out, 0);
        }
        break;
    default: break;
    }
    // Extra bytes go after the body of any kind; for kinds other than 3, 4 and 5 they are the
    // whole body.
    return out + layer.extraBody;
}

}  // namespace flattools
