/*
 * Turns the bytes of one flat into a CFlatData and gives up at the first record that does not hold
 * together. ReadFlatFile resets the flat and passes the bytes to a CFlatFileReader, which walks
 * the tagged chunks in file order, while CFlatCursor keeps the reads inside the bytes it was
 * given. The header chunk has to come early, since its version and the name scrambling decide how
 * the chunks after it are read. Budgets for inflated bytes, objects and pictures are shared by the
 * whole read and are charged before the memory is taken. A refusal by a budget or by the frame
 * rate limit sets a fault, and a failure without one is reported as Broken.
 */
#include "parts/flat/flat_file_reader.h"

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cg/manager/cg_description.h"
#include "foundation/compression.h"
#include "parts/flat/flat_name.h"

namespace partsengine {

namespace {

// A layer whose last frame lies above this would make EndFrame + 1, which the
// player forms, overflow.
constexpr int64_t kMaxLastFrame = INT32_MAX - 1;

// The smallest record each list can hold, so that no count read from the
// file promises more records than the bytes left could hold.
constexpr size_t kMinLayerRecord = 20;       // two empty texts, kind, first frame, frame count
constexpr size_t kMinLibraryEntry = 16;      // empty name, type, size, one padded byte
constexpr size_t kMinAtlasRecord = 8;        // image size, region count
constexpr size_t kAtlasRegionRecord = 20;    // empty name, rectangle
constexpr size_t kMinScriptKeyRecord = 8;    // frame, end tag

// What one record costs in memory beyond its bytes' own worth: the object,
// its shared control block and the allocator's header, and the pointer that
// holds it. A sound layer's shared key is counted in with every layer.
constexpr int64_t kSharedObjectOverhead = 48;
constexpr int64_t kLayerCost = int64_t(sizeof(CFlatLayerData) + sizeof(std::shared_ptr<CFlatLayerData>) +
                                       sizeof(CFlatKeyDataSound)) + 2 * kSharedObjectOverhead;
constexpr int64_t kScriptKeyCost =
    int64_t(sizeof(CFlatKeyDataScript) + sizeof(std::pair<int32_t, std::shared_ptr<CFlatKeyDataScript>>)) +
    kSharedObjectOverhead;
// A frame's keys, and its end in the frame list; the list of a version-15
// layer grows by doubling, so its keys may cost twice.
constexpr int64_t kKeyCost = int64_t(sizeof(SFlatKeyFrame));
constexpr int64_t kFrameEndCost = int64_t(sizeof(uint32_t));

// A layer of another kind keeps its names and frame range, and no key bytes are read for it.
constexpr int32_t kLayerPicture = 3;
constexpr int32_t kLayerSound = 4;
constexpr int32_t kLayerScript = 5;

// Entry types that ReadLibraryEntry stores; an entry of another type is stepped over.
constexpr int32_t kEntryCG = 2;
constexpr int32_t kEntrySound = 4;
constexpr int32_t kEntryTimeLine = 5;
constexpr int32_t kEntryStopMotion = 6;
constexpr int32_t kEntryEmitter = 7;

constexpr uint32_t kNoItemsBit = 0x80000000u;

// The bytes of one key record in a file of that version.
size_t KeyRecordSize(int32_t version) {
    // 23 fields of four bytes, the sum of what ReadKeyFrame takes below version 8. Version 8 makes
    // it 96 and version 9 makes it 100. A field added to ReadKeyFrame must be counted here too, or
    // the checks of counts against the bytes left go wrong.
    size_t size = 92;
    if (version >= 8) size += 4;  // OriginMode
    if (version >= 9) size += 4;  // TextureFiltering
    return size;
}

// Reads little-endian fields from [position, end); a read that would pass
// the end fails and moves nothing.
class CFlatCursor {
public:
    // The cursor owns nothing: the bytes must outlive it and each pointer it hands out. Copying
    // one gives an independent position.
    CFlatCursor(uint8_t* begin, uint8_t* end) : m_position(begin), m_end(end) {}

    size_t Remaining() const { return size_t(m_end - m_position); }
    uint8_t* Position() const { return m_position; }

    // Compares n with what is left instead of moving the pointer first, so a huge n cannot wrap
    // past the end. Taking 0 bytes succeeds even at the end.
    bool Take(uint64_t n, uint8_t*& at) {
        if (n > Remaining()) return false;
        at = m_position;
        m_position += n;
        return true;
    }

    // n bytes and their zero padding to the next multiple of four.
    bool TakePadded(int64_t n, uint8_t*& at) {
        // Lengths come straight from the file as int32, so a negative one is stopped here, before
        // it turns into a huge unsigned number. After that 5 rounds up to 8, while 8 and 0 stay as
        // they are. The padding must be present even after the last field.
        if (n < 0) return false;
        return Take((uint64_t(n) + 3) & ~uint64_t{3}, at);
    }

    bool ReadUInt32(uint32_t& value) {
        uint8_t* at = nullptr;
        if (!Take(4, at)) return false;
        // Put together byte by byte, so neither the alignment of the position nor the byte order
        // of the machine matters.
        value = uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
        return true;
    }

    bool ReadInt32(int32_t& value) {
        uint32_t raw = 0;
        if (!ReadUInt32(raw)) return false;
        value = static_cast<int32_t>(raw);
        return true;
    }

    // Uses up all four bytes but keeps only the lowest: 0x00000102 gives 2.
    bool ReadByteOfInt32(uint8_t& value) {
        uint32_t raw = 0;
        if (!ReadUInt32(raw)) return false;
        value = uint8_t(raw & 0xFF);
        return true;
    }

    // An int32 that means yes only when it is 1.
    bool ReadFlagOne(bool& value) {
        int32_t raw = 0;
        if (!ReadInt32(raw)) return false;
        value = raw == 1;
        return true;
    }

    // A stored 2 is yes here but no in ReadFlagOne, so the two cannot be swapped.
    bool ReadFlagNonZero(bool& value) {
        int32_t raw = 0;
        if (!ReadInt32(raw)) return false;
        value = raw != 0;
        return true;
    }

    bool ReadFloat(float& value) {
        uint32_t raw = 0;
        if (!ReadUInt32(raw)) return false;
        // Copies the bit pattern and converts nothing: 0x3F800000 becomes 1.0.
        std::memcpy(&value, &raw, sizeof value);
        return true;
    }

    // Reads the values left to right and stops at the first failure, so the arguments must stand
    // in file order. Those after the failing one keep what they held.
    template <class... F>
    bool ReadFloats(F&... values) {
        return (ReadFloat(values) && ...);
    }

    // Same order and same stop at the first failure as ReadFloats.
    template <class... I>
    bool ReadInt32s(I&... values) {
        return (ReadInt32(values) && ...);
    }

    // A text block: the part of its bytes before the first zero byte.
    bool ReadText(std::string& text) {
        int32_t length = 0;
        uint8_t* at = nullptr;
        if (!ReadInt32(length) || !TakePadded(length, at)) return false;
        const auto* chars = reinterpret_cast<const char*>(at);
        // The cursor has already moved by the whole padded length, so a zero byte shortens the
        // text but not the step: length 4 with the bytes a, b, 0, c gives "ab" and moves 4. Length
        // 0 gives an empty text.
        const void* zero = std::memchr(chars, 0, size_t(length));
        text.assign(chars, zero ? static_cast<const char*>(zero) - chars : size_t(length));
        return true;
    }

    // An entry name: all its bytes, unscrambled when asked.
    bool ReadEntryName(std::string& name, bool unscramble) {
        int32_t length = 0;
        uint8_t* at = nullptr;
        if (!ReadInt32(length) || !TakePadded(length, at)) return false;
        // Unlike ReadText this does not stop at a zero byte, because a scrambled name may hold one
        // at any place. The exclusive or with the mask is its own inverse and is done on the copy,
        // leaving the file's bytes alone.
        name.assign(reinterpret_cast<const char*>(at), size_t(length));
        if (unscramble)
            for (char& c : name) c = static_cast<char>(static_cast<uint8_t>(c) ^ kFlatNameMask);
        return true;
    }

    // A list count: no items when it is 0 or has its top bit set. False when
    // it announces more records of at least `smallest` bytes than remain.
    bool ReadListCount(uint32_t& count, size_t smallest) {
        uint32_t raw = 0;
        if (!ReadUInt32(raw)) return false;
        count = (raw & kNoItemsBit) != 0 ? 0 : raw;
        // Divides rather than multiplies, so a large count cannot overflow the test. With 100
        // bytes left and records of at least 20, a count of 5 passes and 6 fails. Callers reserve
        // memory only after this check.
        return count <= Remaining() / smallest;
    }

    // An int32 count: no items when it is 0 or negative; held to the bytes
    // left as ReadListCount is.
    bool ReadSignedCount(uint32_t& count, size_t smallest) {
        int32_t raw = 0;
        if (!ReadInt32(raw)) return false;
        count = raw > 0 ? uint32_t(raw) : 0;
        return count <= Remaining() / smallest;
    }

private:
    uint8_t* m_position;
    uint8_t* m_end;
};

// Reads one flat, once: the budgets only run down and a fault, once set, is not cleared. It holds
// references to the flat and to the picture charge, so both must outlive it.
class CFlatFileReader {
public:
    CFlatFileReader(CFlatData& flat, SFlatPictureCharge& pictures) : m_flat(flat), m_pictures(pictures) {}

    bool Read(uint8_t* data, size_t size);
    // Why the read failed, when a budget refused it.
    EFlatReadFault Fault() const { return m_fault; }

private:
    bool ReadHeader(CFlatCursor in, size_t size);
    bool ReadMainTimeLine(uint8_t* payload, size_t size);
    std::shared_ptr<CFlatTimeLineData> BuildTimeLine(uint8_t* payload, size_t size);
    bool ReadTimeLineBody(CFlatCursor& in, CFlatTimeLineData& timeLine);
    bool ReadLayer(CFlatCursor& in, CFlatLayerData& layer);
    bool ReadPictureKeys(CFlatCursor& in, CFlatLayerData& layer);
    bool ReadKeyFrame(CFlatCursor& in, SFlatKeyFrame& key);
    bool ReadSoundKeys(CFlatCursor& in, CFlatLayerData& layer);
    bool ReadScriptKeys(CFlatCursor& in, CFlatLayerData& layer);
    bool ReadLibrary(CFlatCursor& in);
    bool ReadLibraryEntry(CFlatCursor& in, IDecodeCG* decoder);
    bool StoreCG(std::string name, uint8_t* payload, size_t size, IDecodeCG* decoder);
    bool StoreStopMotion(std::string name, std::vector<uint8_t> payload);
    bool StoreEmitter(std::string name, std::vector<uint8_t> payload);
    bool ReadEmitter(CFlatCursor& in, CFlatEmitterData& emitter);
    bool ReadAtlases(CFlatCursor& in);
    // The picture, charged to the file's ledger before it is decoded; null
    // when it does not decode or, with the fault set, does not fit.
    common::CInterfacePtr<ICGSurface> DecodePicture(const std::string& name, IDecodeCG* decoder, uint8_t* data,
                                                    int32_t size);

    // Taken from the flat at the moment of asking, so a chunk ahead of the header is read by the
    // version the flat held before.
    int32_t Version() const { return m_flat.Version; }
    IDecompressor* Decompressor();
    // Takes count objects of `cost` bytes from the file's budget; false, with
    // the fault set, when they would pass it.
    bool Charge(uint64_t count, int64_t cost);

    EFlatReadFault m_fault = EFlatReadFault::None;
    // Shared by the main time line and the library's time lines, so many small ones cannot add up
    // to more than one large one could.
    int64_t m_inflatedLeft = kMaxFlatInflatedBytes;
    int64_t m_objectBytesLeft = kMaxFlatObjectBytes;

    CFlatData& m_flat;
    SFlatPictureCharge& m_pictures;
    common::CInterfacePtr<IDecompressor> m_decompressor;
    // One frame's keys, reused from frame to frame.
    std::vector<SFlatKeyFrame> m_frameKeys;
};

// A chunk is four tag bytes, a uint32 size and that many payload bytes. A tag not known here is
// stepped over. Chunks take effect as they come, so a second MTLC replaces the time line of the
// first. The data must end exactly at a chunk's end: one to seven bytes left over fail as an
// incomplete chunk head.
bool CFlatFileReader::Read(uint8_t* data, size_t size) {
    CFlatCursor file(data, data + size);
    while (file.Remaining() > 0) {
        uint8_t* tag = nullptr;
        uint32_t chunkSize = 0;
        uint8_t* payload = nullptr;
        if (!file.Take(4, tag) || !file.ReadUInt32(chunkSize) || !file.Take(chunkSize, payload)) return false;
        uint8_t* const chunkEnd = payload + chunkSize;
        // Only tags of four non-zero characters are recognised, which a byte
        // comparison with these names gives.
        const auto is = [tag](const char* name) { return std::memcmp(tag, name, 4) == 0; };
        if (is("FLAT")) {
            // A header chunk of another size is stepped over unread, and the read goes on with the
            // values the flat already has.
            if ((chunkSize == 32 || chunkSize == 64) && !ReadHeader(CFlatCursor(payload, chunkEnd), chunkSize))
                return false;
        } else if (is("MTLC")) {
            if (!ReadMainTimeLine(payload, chunkSize)) return false;
        } else if (is("LIBL") || is("TALT")) {
            // The next chunk starts where the entries end.
            CFlatCursor entries(payload, chunkEnd);
            if (!(is("LIBL") ? ReadLibrary(entries) : ReadAtlases(entries))) return false;
            // For these two tags the stated size only bounds the entries and does not place the
            // next chunk. If it says 100 and the entries take 80, the next tag is read at byte 80.
            file = CFlatCursor(entries.Position(), data + size);
        } else if (is("ELNA")) {
            // Only library entries read after this chunk are affected, so it has to stand ahead of
            // the LIBL chunk it is meant for.
            m_flat.NamesScrambled = true;
        }
    }
    return true;
}

// Both layouts carry the same fields, but the 64-byte one puts the version first and the 32-byte
// one puts it last. The long one is read up to its ninth field, 36 bytes in; the other 28 bytes
// are ignored.
bool CFlatFileReader::ReadHeader(CFlatCursor in, size_t size) {
    CFlatData& f = m_flat;
    if (size == 64) {
        int32_t reserved = 0;
        if (!in.ReadInt32(f.Version) || !in.ReadInt32s(f.Fps, f.ViewWidth, f.ViewHeight) ||
            !in.ReadFloats(f.CameraDistance, f.ViewWidthMetres) || !in.ReadInt32s(f.PartWidth, f.PartHeight) ||
            !in.ReadInt32(reserved))
            return false;
        // From version 12 on the long header alone turns scrambling on, without an ELNA chunk. The
        // short header does not, whatever version it states.
        if (f.Version > 11) f.NamesScrambled = true;
    } else if (!in.ReadInt32s(f.Fps, f.ViewWidth, f.ViewHeight) ||
               !in.ReadFloats(f.CameraDistance, f.ViewWidthMetres) ||
               !in.ReadInt32s(f.PartWidth, f.PartHeight, f.Version)) {
        return false;
    }
    // Has a fault of its own, so that the caller hears of the rate and not merely of a broken
    // file.
    if (f.Fps > kMaxFlatFps) {
        m_fault = EFlatReadFault::Rate;
        return false;
    }
    // Kept as computed, infinities included: whoever turns them into ints
    // goes through the one float-to-int conversion.
    f.FrameTime = 1.0f / float(f.Fps);
    // A view 800 pixels and 4 metres wide gives 200 pixels per metre and 0.005 metres per pixel.
    f.PixelsPerMetre = float(f.ViewWidth) / f.ViewWidthMetres;
    f.MetresPerPixel = 1.0f / f.PixelsPerMetre;
    return true;
}

// Gives the main time line what library time lines do not get here: a root sound layer behind the
// file's own layers, and an end frame of at least 0.
bool CFlatFileReader::ReadMainTimeLine(uint8_t* payload, size_t size) {
    std::shared_ptr<CFlatTimeLineData> timeLine = BuildTimeLine(payload, size);
    if (!timeLine) return false;
    auto root = std::make_shared<CFlatLayerData>();
    MakeRootSoundLayer(*root);
    timeLine->Layers.push_back(std::move(root));
    // ReadTimeLineBody indexed the layers before the root was added, so the index has to be made
    // again.
    timeLine->IndexLayers();
    // A time line without layers, or whose layers all end before frame 0, comes back with -1.
    if (timeLine->EndFrame < 0) timeLine->EndFrame = 0;
    m_flat.TimeLine = std::move(timeLine);
    return true;
}

bool CFlatFileReader::Charge(uint64_t count, int64_t cost) {
    // Comparing with the quotient keeps count times cost from overflowing. With 1000 bytes left
    // and a cost of 300, a count of 3 passes and leaves 100, while 4 is refused. Nothing is given
    // back later, as a failure ends the whole read. The cost must be above 0.
    if (count > uint64_t(m_objectBytesLeft / cost)) {
        m_fault = EFlatReadFault::Records;
        return false;
    }
    m_objectBytesLeft -= int64_t(count) * cost;
    return true;
}

IDecompressor* CFlatFileReader::Decompressor() {
    // Made when the first compressed time line needs it, then reused. The result can still be
    // null, which BuildTimeLine checks.
    if (!m_decompressor.IsValid()) m_decompressor = quibb::CreateZlibDecompressor();
    return m_decompressor.Get();
}

std::shared_ptr<CFlatTimeLineData> CFlatFileReader::BuildTimeLine(uint8_t* payload, size_t size) {
    auto timeLine = std::make_shared<CFlatTimeLineData>();
    // Below version 4 the body lies plain in the payload. From version 4 on it is zlib data behind
    // a uint32 that states its inflated size.
    if (Version() < 4) {
        CFlatCursor body(payload, payload + size);
        return ReadTimeLineBody(body, *timeLine) ? timeLine : nullptr;
    }
    CFlatCursor in(payload, payload + size);
    uint32_t stated = 0;
    if (!in.ReadUInt32(stated)) return nullptr;
    const size_t compressed = in.Remaining();
    // The stated size is tested against the compressed bytes before anything is allocated, so a
    // few bytes cannot claim a huge buffer. With no compressed bytes only a stated 0 gets past the
    // ratio. The INT_MAX limit is there because the decompressor takes its sizes as int. A failure
    // here sets no fault and ends up as Broken.
    if (int64_t{stated} > kMaxFlatBodyRatio * int64_t(compressed) || compressed > size_t(INT_MAX)) return nullptr;
    if (int64_t{stated} > m_inflatedLeft) {
        m_fault = EFlatReadFault::InflatedSize;
        return nullptr;
    }
    m_inflatedLeft -= int64_t{stated};
    IDecompressor* zlib = Decompressor();
    if (!zlib) return nullptr;
    // Left unfilled, since it is read only after DecompressExact has succeeded. The buffer goes
    // when this method returns; texts and keys are copied out of it, so the time line keeps no
    // pointer into it.
    const auto body = std::make_unique_for_overwrite<uint8_t[]>(stated);
    if (!quibb::DecompressExact(zlib, body.get(), int(stated), in.Position(), int(compressed))) return nullptr;
    CFlatCursor bodyIn(body.get(), body.get() + stated);
    return ReadTimeLineBody(bodyIn, *timeLine) ? timeLine : nullptr;
}

bool CFlatFileReader::ReadTimeLineBody(CFlatCursor& in, CFlatTimeLineData& timeLine) {
    // Stands for no frame yet, and stays when there is no layer or each one ends before frame 0.
    timeLine.EndFrame = -1;
    timeLine.Layers.clear();
    uint32_t count = 0;
    // The count is held first to the bytes left and then to the object budget, both before the
    // reserve, which would otherwise trust a number from the file.
    if (!in.ReadListCount(count, kMinLayerRecord) || !Charge(count, kLayerCost)) return false;
    timeLine.Layers.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        auto layer = std::make_shared<CFlatLayerData>();
        if (!ReadLayer(in, *layer)) return false;
        // Checked by ReadLayer to fit an int32.
        const int64_t last = int64_t{layer->BeginFrame} + layer->FrameCount - 1;
        // A layer beginning at 10 with 5 frames ends at 14. Only a last frame above the current
        // end is narrowed, so the value cast is never negative.
        if (last > timeLine.EndFrame) timeLine.EndFrame = int32_t(last);
        timeLine.Layers.push_back(std::move(layer));
    }
    timeLine.IndexLayers();
    return true;
}

bool CFlatFileReader::ReadLayer(CFlatCursor& in, CFlatLayerData& layer) {
    if (!in.ReadText(layer.Name) || !in.ReadText(layer.ResourceName) ||
        !in.ReadInt32s(layer.Kind, layer.BeginFrame, layer.FrameCount))
        return false;
    // Summed in 64 bits, because two large int32 values would overflow. A layer that begins at
    // 2147483646 may have one frame but not two. A frame count of 0 is allowed.
    if (layer.FrameCount < 0 || int64_t{layer.BeginFrame} + layer.FrameCount - 1 > kMaxLastFrame) return false;
    switch (layer.Kind) {
    case kLayerPicture: return ReadPictureKeys(in, layer);
    case kLayerSound: return ReadSoundKeys(in, layer);
    case kLayerScript: return ReadScriptKeys(in, layer);
    default: return true;
    }
}

bool CFlatFileReader::ReadPictureKeys(CFlatCursor& in, CFlatLayerData& layer) {
    const size_t keySize = KeyRecordSize(Version());
    const auto frames = uint32_t(layer.FrameCount);
    // Every key has the same size here, so the frame count alone tells the bytes needed: 10 frames
    // of version 4 take 920. Checking that first keeps the reserve below within what the file can
    // fill.
    if (Version() < 15) {
        // One key a frame.
        if (frames > in.Remaining() / keySize || !Charge(frames, kKeyCost + kFrameEndCost)) return false;
        layer.ReserveFrames(frames, frames);
        SFlatKeyFrame key;
        for (uint32_t i = 0; i < frames; ++i) {
            // Fields the version does not carry, such as OriginMode before version 8, keep the
            // values of a fresh SFlatKeyFrame.
            key = SFlatKeyFrame();
            if (!ReadKeyFrame(in, key)) return false;
            layer.AddFrame(std::span<const SFlatKeyFrame>(&key, 1));
        }
        return true;
    }
    // A count a frame, then that frame's keys.
    if (frames > in.Remaining() / 4 || !Charge(frames, kFrameEndCost)) return false;
    // The total of keys is not known until each frame's count has been read, so only the frames
    // are reserved.
    layer.ReserveFrames(frames, 0);
    for (uint32_t i = 0; i < frames; ++i) {
        uint32_t count = 0;
        if (!in.ReadListCount(count, keySize) || !Charge(count, 2 * kKeyCost)) return false;
        // Resets every key to its defaults while keeping the vector's memory from the frame
        // before.
        m_frameKeys.assign(count, SFlatKeyFrame());
        for (SFlatKeyFrame& key : m_frameKeys)
            if (!ReadKeyFrame(in, key)) return false;
        // Also called for a frame without keys, so that later frames keep their place in the list.
        layer.AddFrame(m_frameKeys);
    }
    return true;
}

// The order of the reads is the file format. TextureFiltering lies between Filter and the origin
// and OriginMode after the origin, so the version checks must stay where they are.
bool CFlatFileReader::ReadKeyFrame(CFlatCursor& in, SFlatKeyFrame& key) {
    // Before version 5 the position is stored as two int32 values. They take the same eight bytes
    // as the later floats, so KeyRecordSize needs no case for them.
    if (Version() < 5) {
        int32_t x = 0, y = 0;
        if (!in.ReadInt32s(x, y)) return false;
        key.X = float(x);
        key.Y = float(y);
    } else if (!in.ReadFloats(key.X, key.Y)) {
        return false;
    }
    if (!in.ReadFloats(key.ScaleX, key.ScaleY, key.RotateX, key.RotateY, key.RotateZ) ||
        !in.ReadInt32s(key.AddColor[0], key.AddColor[1], key.AddColor[2]) ||
        !in.ReadInt32s(key.MulColor[0], key.MulColor[1], key.MulColor[2]) || !in.ReadInt32(key.Alpha) ||
        !in.ReadInt32s(key.Area.x, key.Area.y, key.Area.width, key.Area.height) || !in.ReadByteOfInt32(key.Filter))
        return false;
    if (Version() >= 9 && !in.ReadByteOfInt32(key.TextureFiltering)) return false;
    if (!in.ReadInt32s(key.OriginX, key.OriginY)) return false;
    if (Version() >= 8 && !in.ReadByteOfInt32(key.OriginMode)) return false;
    return in.ReadFlagOne(key.FlipVertical) && in.ReadFlagOne(key.FlipHorizontal);
}

// Uses the signed count, unlike the other key lists. The layer has the last word: when
// SetSoundKeys returns false, the whole flat is refused.
bool CFlatFileReader::ReadSoundKeys(CFlatCursor& in, CFlatLayerData& layer) {
    uint32_t count = 0;
    if (!in.ReadSignedCount(count, 4) || !Charge(count, int64_t(sizeof(int32_t)))) return false;
    std::vector<int32_t> frames(count);
    for (int32_t& frame : frames)
        if (!in.ReadInt32(frame)) return false;
    return layer.SetSoundKeys(std::move(frames));
}

bool CFlatFileReader::ReadScriptKeys(CFlatCursor& in, CFlatLayerData& layer) {
    uint32_t count = 0;
    if (!in.ReadListCount(count, kMinScriptKeyRecord) || !Charge(count, kScriptKeyCost)) return false;
    std::vector<std::pair<int32_t, std::shared_ptr<CFlatKeyDataScript>>> keys;
    keys.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        int32_t frame = 0;
        if (!in.ReadInt32(frame)) return false;
        auto key = std::make_shared<CFlatKeyDataScript>();
        // A key is a run of tags ended by 0. Tag 1 is followed by an int32 and tag 3 by a text;
        // tag 2 and unknown tags carry nothing. The run 1, 40, 2, 0 gives JumpFrame 40 and Stop.
        // Starting at -1 only gets the loop going, and it must end because every turn uses up at
        // least four bytes.
        for (int32_t tag = -1; tag != 0;) {
            if (!in.ReadInt32(tag)) return false;
            const bool ok = tag == 1 ? in.ReadInt32(key->JumpFrame) : tag == 3 ? in.ReadText(key->Name) : true;
            if (!ok) return false;
            if (tag == 2) key->Stop = true;
        }
        keys.emplace_back(frame, std::move(key));
    }
    return layer.SetScriptKeys(std::move(keys));
}

bool CFlatFileReader::ReadLibrary(CFlatCursor& in) {
    // One decoder serves all the entries. Without it the flat is refused even when the library
    // holds no picture.
    const common::CInterfacePtr<IDecodeCG2> decoder = decodecg::GetDecodeCG();
    if (!decoder.IsValid()) return false;
    uint32_t count = 0;
    if (!in.ReadListCount(count, kMinLibraryEntry)) return false;
    for (uint32_t i = 0; i < count; ++i)
        if (!ReadLibraryEntry(in, decoder.Get())) return false;
    return true;
}

bool CFlatFileReader::ReadLibraryEntry(CFlatCursor& in, IDecodeCG* decoder) {
    std::string name;
    int32_t type = 0, size = 0;
    uint8_t* payload = nullptr;
    // An empty entry, of size 0 or less, refuses the flat. The payload is taken whole here, so the
    // next entry is found whatever the type's own reader leaves unread.
    if (!in.ReadEntryName(name, m_flat.NamesScrambled) || !in.ReadInt32s(type, size) || size < 1 ||
        !in.TakePadded(size, payload))
        return false;
    // Checked for every type, and before any decoding, so a repeated name costs no picture charge.
    // Atlas regions differ: there a repeated name is merely dropped.
    if (m_flat.IsNameUsed(name)) return false;
    const auto bytes = size_t(size);
    switch (type) {
    case kEntryCG: return StoreCG(std::move(name), payload, bytes, decoder);
    case kEntrySound:
        return m_flat.AddSound(std::move(name), common::CInterfacePtr<IMemory>(new common::CIMemory(payload, bytes)));
    case kEntryTimeLine: {
        // Goes through the same decompression and the same budgets as the main time line, but
        // keeps an end frame of -1 if it has no frames.
        std::shared_ptr<CFlatTimeLineData> timeLine = BuildTimeLine(payload, bytes);
        return timeLine && m_flat.AddTimeLine(std::move(name), std::move(timeLine));
    }
    case kEntryStopMotion:
    case kEntryEmitter: {
        // Scrambled as a whole, numbers included; unscrambled in a copy so
        // that the file's bytes stay as they were.
        std::vector<uint8_t> copy(payload, payload + bytes);
        if (m_flat.NamesScrambled)
            for (uint8_t& b : copy) b ^= kFlatNameMask;
        return type == kEntryStopMotion ? StoreStopMotion(std::move(name), std::move(copy))
                                        : StoreEmitter(std::move(name), std::move(copy));
    }
    // The payload has already been passed over, so an unknown type is ignored without disturbing
    // the entries after it.
    default: return true;
    }
}

bool CFlatFileReader::StoreCG(std::string name, uint8_t* payload, size_t size, IDecodeCG* decoder) {
    CFlatCursor in(payload, payload + size);
    int32_t mipmapFlag = 0;
    // Version 0 has no flag and leaves it at 0; from version 1 on four bytes stand ahead of the
    // picture. The picture is whatever remains: a payload of 1000 bytes then holds 996 of it.
    if (Version() >= 1 && !in.ReadInt32(mipmapFlag)) return false;
    common::CInterfacePtr<ICGSurface> cg = DecodePicture(name, decoder, in.Position(), int32_t(in.Remaining()));
    return cg.IsValid() && m_flat.AddCG(std::move(name), std::move(cg), mipmapFlag);
}

common::CInterfacePtr<ICGSurface> CFlatFileReader::DecodePicture(const std::string& name, IDecodeCG* decoder,
                                                                 uint8_t* data, int32_t size) {
    cgmanager::CArchivePictureLedger& ledger = *m_pictures.ledger;
    int32_t width = 0, height = 0;
    // The charge comes from the size the picture data states, before any pixel is decoded. When
    // that size cannot be read, DecodedPictureBytesUnknown supplies the charge instead.
    const uint64_t charge = size > 0 && cgmanager::ReadPictureSize(decoder, data, size_t(size), width, height)
                                ? cgmanager::DecodedPictureBytes(width, height)
                                : cgmanager::DecodedPictureBytesUnknown();
    // Split in two so that the subtraction cannot wrap and no sum can overflow. With an allowance
    // of 100 and 70 taken, a charge of 30 passes and 31 is refused. It stands ahead of the ledger,
    // so a flat refused here does not push cached flats out to make room.
    if (charge > m_pictures.allowance || m_pictures.taken > m_pictures.allowance - charge) {
        m_fault = EFlatReadFault::Allowance;
        m_pictures.refusedPicture = name;
        m_pictures.refusedTotal = m_pictures.taken + charge;
        return {};
    }
    // The caller may have given no way to make room, and calling an empty function would throw;
    // the wrapper then does nothing.
    const auto makeRoom = [this] {
        if (m_pictures.makeRoom) m_pictures.makeRoom();
    };
    if (!ledger.TakeMakingRoom(charge, makeRoom)) {
        m_fault = EFlatReadFault::Pictures;
        m_pictures.refusedPicture = name;
        m_pictures.refusedTotal = ledger.GetHeld() + charge;
        m_pictures.budget = ledger.GetBudget();
        return {};
    }
    m_pictures.taken += charge;
    common::CInterfacePtr<ICGSurface> picture(decoder->Decode(data, size));
    if (!picture.IsValid()) {
        // The charge was taken for a picture that never came to be, so it goes back to the ledger.
        // No fault is set: the flat counts as broken, not as too large.
        ledger.Give(charge);
        return {};
    }
    // From here on the surface carries the charge together with the ledger, so this method must
    // not give it back as well.
    return cgmanager::ChargedSurface(picture, m_pictures.ledger, charge);
}

bool CFlatFileReader::StoreStopMotion(std::string name, std::vector<uint8_t> payload) {
    CFlatCursor in(payload.data(), payload.data() + payload.size());
    auto stopMotion = std::make_shared<CFlatStopMotionData>();
    // A FramesPerPicture of 0 or less refuses the flat. LoopMode is stored as read.
    if (!in.ReadText(stopMotion->BaseName) || !in.ReadInt32s(stopMotion->FramesPerPicture, stopMotion->LoopMode) ||
        stopMotion->FramesPerPicture < 1)
        return false;
    return m_flat.AddStopMotion(std::move(name), std::move(stopMotion));
}

bool CFlatFileReader::StoreEmitter(std::string name, std::vector<uint8_t> payload) {
    CFlatCursor in(payload.data(), payload.data() + payload.size());
    auto emitter = std::make_shared<CFlatEmitterData>();
    if (!ReadEmitter(in, *emitter)) return false;
    // Has to follow ReadEmitter, so that it works on the fields as read.
    emitter->ComputeReciprocals();
    return m_flat.AddEmitter(std::move(name), std::move(emitter));
}

// The record has no tags or field sizes, so the version alone tells which fields are present. One
// check left out or moved would shift every later field.
bool CFlatFileReader::ReadEmitter(CFlatCursor& in, CFlatEmitterData& e) {
    const int32_t v = Version();
    if (!in.ReadText(e.PictureName)) return false;
    if (v >= 1 && !in.ReadByteOfInt32(e.Anchor)) return false;
    if (!in.ReadInt32(e.Shape) || !in.ReadFloats(e.ShapeSizeA, e.ShapeSizeB) || !in.ReadInt32s(e.Count, e.Life))
        return false;
    // Version 0 stores only start and end values, six floats in 24 bytes. Later versions put a
    // range behind each, twelve floats in 48 bytes.
    const bool scales =
        v < 1 ? in.ReadFloats(e.ScaleStart, e.ScaleEnd, e.ScaleXStart, e.ScaleXEnd, e.ScaleYStart, e.ScaleYEnd)
              : in.ReadFloats(e.ScaleStart, e.ScaleStartRange, e.ScaleEnd, e.ScaleEndRange, e.ScaleXStart,
                              e.ScaleXStartRange, e.ScaleXEnd, e.ScaleXEndRange, e.ScaleYStart, e.ScaleYStartRange,
                              e.ScaleYEnd, e.ScaleYEndRange);
    if (!scales) return false;
    if (v >= 6 && !in.ReadFlagOne(e.ScaleSharedRange)) return false;
    if (!in.ReadInt32(e.DirectionMode) || !in.ReadFloats(e.DirectionX, e.DirectionY, e.DirectionZ, e.Spread) ||
        !in.ReadInt32(e.ParentMode))
        return false;
    if (v >= 3 && !in.ReadInt32(e.PositionMode)) return false;
    if (v >= 10 && !in.ReadInt32(e.InheritOrigin)) return false;
    if (v >= 2) {
        // The list is in file order, with the horizontal flip ahead of the vertical one, the
        // reverse of a key frame. Non-zero means yes here, while the emitter's other flags need
        // exactly 1.
        for (bool* flag : {&e.InheritAlpha, &e.InheritRotation, &e.InheritScale, &e.InheritAddColor,
                           &e.InheritMulColor, &e.InheritFilter, &e.InheritFlipHorizontal, &e.InheritFlipVertical})
            if (!in.ReadFlagNonZero(*flag)) return false;
    }
    if (!in.ReadFloats(e.Speed, e.Acceleration, e.EaseDistance, e.EaseExponent)) return false;
    if (v >= 2 && !in.ReadFloat(e.SpeedRange)) return false;
    if (!in.ReadFlagOne(e.Gravity) || !in.ReadFloats(e.Mass, e.AirResistance)) return false;
    if (v >= 2 && !in.ReadFlagOne(e.AlignToDirection)) return false;
    // Stored like the scales: six floats in version 0, twelve with ranges from version 1 on.
    const bool rotations =
        v < 1 ? in.ReadFloats(e.RotateXStart, e.RotateXEnd, e.RotateYStart, e.RotateYEnd, e.RotateZStart,
                              e.RotateZEnd)
              : in.ReadFloats(e.RotateXStart, e.RotateXStartRange, e.RotateXEnd, e.RotateXEndRange, e.RotateYStart,
                              e.RotateYStartRange, e.RotateYEnd, e.RotateYEndRange, e.RotateZStart,
                              e.RotateZStartRange, e.RotateZEnd, e.RotateZEndRange);
    if (!rotations) return false;
    if (v >= 6 && !in.ReadFlagOne(e.RotateSharedRange)) return false;
    // This tail is the same in all versions. Bytes of the entry after MaskName are ignored.
    return in.ReadInt32s(e.FadeIn, e.FadeOut) && in.ReadByteOfInt32(e.Filter) && in.ReadInt32s(e.Seed, e.PathMode) &&
           in.ReadFloats(e.TargetX, e.TargetY, e.TargetZ) && in.ReadText(e.MaskName);
}

bool CFlatFileReader::ReadAtlases(CFlatCursor& in) {
    const common::CInterfacePtr<IDecodeCG2> decoder = decodecg::GetDecodeCG();
    if (!decoder.IsValid()) return false;
    uint32_t count = 0;
    if (!in.ReadListCount(count, kMinAtlasRecord)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t imageSize = 0;
        uint8_t* image = nullptr;
        if (!in.ReadInt32(imageSize) || !in.TakePadded(imageSize, image)) return false;
        common::CInterfacePtr<ICGSurface> picture;
        // Size 0 is an atlas without a picture, whose regions must still be read to reach the next
        // atlas. A negative size has already failed in TakePadded.
        if (imageSize > 0) {
            // An atlas picture has no name in the file, so its position stands in for one when a
            // budget refuses it: the first is TALT[0].
            picture = DecodePicture("TALT[" + std::to_string(i) + "]", decoder.Get(), image, imageSize);
            if (!picture.IsValid()) return false;
        }
        uint32_t regions = 0;
        if (!in.ReadSignedCount(regions, kAtlasRegionRecord)) return false;
        bool stored = false;
        for (uint32_t r = 0; r < regions; ++r) {
            std::string name;
            SFlatRect rect;
            // Atlas names are unscrambled whatever NamesScrambled says, unlike library names.
            if (!in.ReadEntryName(name, true) || !in.ReadInt32s(rect.x, rect.y, rect.width, rect.height)) return false;
            // Regions of an atlas without a picture are read and dropped; the
            // first region of a name wins.
            if (picture.IsValid() && m_flat.AddAtlasEntry(std::move(name), picture, rect)) stored = true;
        }
        // Atlas pictures are always mipmapped. Marked only when a region
        // keeps the picture alive, so that no freed picture's address stays.
        if (stored) m_flat.SetMipmapFlag(picture.Get(), 1);
    }
    return true;
}

}  // namespace

// Returns true only when every chunk was read. After a failure the flat may be partly filled,
// because chunks store their results as they go, so the caller should drop it. Null data or a size
// of 0 or less fails as Broken.
bool ReadFlatFile(CFlatData& flat, uint8_t* data, int64_t size, EFlatReadFault* fault, SFlatPictureCharge* pictures) {
    flat.Reset();
    if (fault) *fault = EFlatReadFault::None;
    SFlatPictureCharge own;
    SFlatPictureCharge& charge = pictures ? *pictures : own;
    // Without a ledger from the caller, one is made with a budget worked out from this file's
    // size. If the caller passed a charge, the new ledger is left in it.
    if (!charge.ledger)
        charge.ledger = std::make_shared<cgmanager::CArchivePictureLedger>(
            std::string(), cgmanager::ArchivePictureBudget(size > 0 ? uint64_t(size) : 0));
    CFlatFileReader reader(flat, charge);
    const bool ok = data && size > 0 && reader.Read(data, size_t(size));
    // What the pictures were charged in this read. It is set on success only, as the total of a
    // failed read may include a picture that did not decode.
    if (ok) flat.PictureBytes = charge.taken;
    if (fault && !ok) *fault = reader.Fault() == EFlatReadFault::None ? EFlatReadFault::Broken : reader.Fault();
    return ok;
}

}  // namespace partsengine
