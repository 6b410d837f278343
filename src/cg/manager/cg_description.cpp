/*
 * Parses chunked picture descriptions and turns them into a surface and a record. A cursor hands
 * out bounds-checked views of the member's bytes, small readers turn chunk bodies into plain
 * structs, and the Decode functions combine those with whatever ICGBaseSource supplies. A base may
 * itself be a description, so a load can come back into these functions at a greater depth. The
 * info readers and size functions share the same parsing but decode no picture. Chunks are
 * expected in a fixed order, and a result is handed over only after the steps before it have
 * succeeded.
 */
#include "cg/manager/cg_description.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "platform/text/codepage.h"

namespace cgmanager {

namespace {

// A difference picture is at most this many tiles (the decoders refuse larger
// pictures), so a flag block needs at most the count and one byte a tile: a
// larger unpacked size could only be padding, and is refused rather than
// allocated.
constexpr int64_t kMaxDescriptionFlagBytes =
    4 + int64_t{decodecg::kMaxPictureSide / 16} * int64_t{decodecg::kMaxPictureSide / 16};

// A view of one chunk's body inside the member's bytes. It owns nothing, so the member's buffer
// must stay in place for as long as the view is used.
struct SDescChunk {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// The chunks of a member, front to back.
class CDescChunkCursor {
public:
    CDescChunkCursor(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    // The next chunk, which must carry the tag.
    bool Next(const char (&tag)[5], SDescChunk& out) {
        // A tag and a count take eight bytes, so fewer left means no further chunk. A wrong tag
        // leaves the position where it was.
        if (m_size - m_pos < 8 || std::memcmp(m_data + m_pos, tag, 4) != 0) return false;
        return TakeBody(out);
    }

    // The next chunk whatever its tag; its count read unsigned.
    bool SkipAny() {
        SDescChunk ignored;
        return m_size - m_pos >= 8 && TakeBody(ignored);
    }

private:
    // Callers have checked that eight bytes remain, so taking 8 off the remainder cannot wrap.
    // Neither the position nor `out` changes when the count is refused.
    bool TakeBody(SDescChunk& out) {
        uint32_t n = 0;
        std::memcpy(&n, m_data + m_pos + 4, 4);
        n = FromLittle(n);
        // In a 30-byte member, a count of 22 at position 0 just fits and moves the position to 30,
        // while 23 is refused. The int32 limit lets later code pass the size on as a signed 32-bit
        // number without loss.
        if (n == 0 || n > uint32_t{std::numeric_limits<int32_t>::max()} || n > m_size - m_pos - 8) return false;
        out.data = m_data + m_pos + 8;
        out.size = n;
        m_pos += 8 + size_t{n};
        return true;
    }

    // Puts the value together from its bytes, lowest first, so the result does not depend on the
    // machine's byte order: 00 04 00 00 gives 1024.
    static uint32_t FromLittle(uint32_t v) {
        uint8_t b[4];
        std::memcpy(b, &v, 4);
        return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
    }

    const uint8_t* m_data;
    size_t m_size;
    // Stays at or below m_size because TakeBody moves it by no more than what remains; the
    // unsigned m_size - m_pos relies on that.
    size_t m_pos = 0;
};

// The length is tested while still signed: a negative one cast to size_t would become an enormous
// count. An empty name is refused too, as there would be no CG to look up.
bool ReadDescName(fileimage::CFileImageAnalyser& reader, std::string& name) {
    int32_t length = 0;
    if (!reader.ReadInt32(length) || length <= 0) return false;
    name.clear();
    return reader.ReadRotatedString(name, static_cast<size_t>(length));
}

// Reads in list order and stops at the first failure, by which time earlier targets have already
// been written. Callers therefore use the values only after a true result.
bool ReadDescInts(fileimage::CFileImageAnalyser& reader, std::initializer_list<int32_t*> values) {
    for (int32_t* value : values)
        if (!reader.ReadInt32(*value)) return false;
    return true;
}

// "dcf " and "pcf ": version 1, width, height, bit depth, a name.
struct SDescHead {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitDepth = 0;
    std::string name;
};

// The list order is the layout in the file. The version is compared after all four numbers are
// read, so `head` may be partly filled when this answers false.
bool ReadDescHead(const SDescChunk& chunk, SDescHead& head) {
    fileimage::CFileImageAnalyser reader(chunk.data, chunk.size);
    int32_t version = 0;
    return ReadDescInts(reader, {&version, &head.width, &head.height, &head.bitDepth}) && version == 1 &&
           ReadDescName(reader, head.name);
}

struct SPaddedMargins {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

bool ReadPaddedMargins(const SDescChunk& chunk, SPaddedMargins& margins) {
    fileimage::CFileImageAnalyser reader(chunk.data, chunk.size);
    return ReadDescInts(reader, {&margins.left, &margins.top, &margins.right, &margins.bottom});
}

// "cuti": x, y, then width, height, bit depth and the two scales (each above
// 0), then the source name.
struct SCutRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitDepth = 0;
    int32_t scaleX = 0;
    int32_t scaleY = 0;
    std::string source;
};

// x and y may be negative or lie beyond the source, as they are not checked here; DecodeCCR leaves
// that to the copy's clipping.
bool ReadCutRect(const SDescChunk& chunk, SCutRect& cut) {
    fileimage::CFileImageAnalyser reader(chunk.data, chunk.size);
    if (!ReadDescInts(reader, {&cut.x, &cut.y, &cut.width, &cut.height, &cut.bitDepth, &cut.scaleX, &cut.scaleY}))
        return false;
    for (int32_t v : {cut.width, cut.height, cut.bitDepth, cut.scaleX, cut.scaleY})
        if (v <= 0) return false;
    return ReadDescName(reader, cut.source);
}

// One chunk variable serves both steps, because each body is read out before the next chunk
// replaces it. The margins have to follow the head directly.
bool ReadPaddedHead(CDescChunkCursor& chunks, SDescHead& head, SPaddedMargins& margins) {
    SDescChunk chunk;
    return chunks.Next("pcf ", chunk) && ReadDescHead(chunk, head) && chunks.Next("ptdl", chunk) &&
           ReadPaddedMargins(chunk, margins);
}

// Checks the version in the first chunk before looking at the second, where the rectangle and the
// source name lie.
bool ReadCutHead(CDescChunkCursor& chunks, SCutRect& cut) {
    SDescChunk chunk;
    if (!chunks.Next("ccr ", chunk)) return false;
    fileimage::CFileImageAnalyser reader(chunk.data, chunk.size);
    int32_t version = 0;
    return reader.ReadInt32(version) && version == 1 && chunks.Next("cuti", chunk) && ReadCutRect(chunk, cut);
}

common::CInterfacePtr<ISurface> DecodeEmbedded(IDecodeCG* decoder, const SDescChunk& chunk) {
    // Without a decoder the result is empty, which callers handle just like a picture that failed
    // to decode.
    if (!decoder) return {};
    // The decoder writes into the bytes for the length of the call only (an
    // AJP's mask), and the member is this load's own.
    return common::CInterfacePtr<ISurface>(
        decoder->Decode(const_cast<uint8_t*>(chunk.data), static_cast<int32_t>(chunk.size)));
}

// FillDifferenceTiles copies four bytes a pixel straight between addresses, so both surfaces need
// 32-bit pixels, a real area and addressable memory.
bool IsWholePixelSurface(ISurface* surface) {
    return surface && surface->GetBitsPerPixel() == 32 && surface->GetWidth() > 0 && surface->GetHeight() > 0 &&
           surface->GetPixelAddress(0, 0) != nullptr;
}

// Flagged 16 x 16 tiles of the difference picture come from the base; a base
// with margins lends only what lies inside them, shifted by them. The base
// surface must hold all of its record's inner area.
bool FillDifferenceTiles(ISurface* image, ISurface* base, ICGInfo* record, const std::vector<uint8_t>& flags) {
    if (!IsWholePixelSurface(image) || !IsWholePixelSurface(base)) return false;
    const int32_t w = image->GetWidth();
    const int32_t h = image->GetHeight();
    // The record's size is compared, not the base surface's, since a padded base stores less than
    // its full canvas.
    if (w < 16 || h < 16 || w != record->GetWidth() || h != record->GetHeight()) return false;
    // The copy moves whole 32-bit pixels, so both surfaces must agree on whether they carry colour
    // and alpha.
    if (base->HasPixels() != image->HasPixels() || base->HasAlpha() != image->HasAlpha()) return false;
    // Only whole tiles have a flag. An 800 x 600 picture has 50 columns and 37 rows, so 1850
    // flags; its last 8 pixel rows belong to no tile and keep the difference picture's own pixels.
    const int64_t columns = w / 16;
    if (int64_t(flags.size()) != columns * (h / 16)) return false;
    // Widened to 64 bits because margins come from the file unchecked, and the sums below must not
    // overflow whatever they hold.
    const int64_t left = record->GetLeftMargin();
    const int64_t top = record->GetTopMargin();
    const int64_t right = int64_t{w} - record->GetRightMargin();  // one past the last inner column
    const int64_t bottom = int64_t{h} - record->GetBottomMargin();
    // Without this the copy could read past the base's edge: the last inner column is read from
    // base column right - left - 1.
    if (int64_t{base->GetWidth()} < right - left || int64_t{base->GetHeight()} < bottom - top) return false;
    for (int64_t ty = 0; ty < h / 16; ++ty) {
        for (int64_t tx = 0; tx < columns; ++tx) {
            if (flags[size_t(ty * columns + tx)] == 0) continue;
            // Cuts the tile down to the inner area. With a left margin of 24, tile 1 (columns 16
            // to 31) copies from 24 on: 8 pixels, taken from base column 0. A tile wholly in a
            // margin ends with x0 >= x1 or y0 >= y1 and copies nothing.
            const int64_t x0 = std::max(tx * 16, left), x1 = std::min(tx * 16 + 16, right);
            const int64_t y0 = std::max(ty * 16, top), y1 = std::min(ty * 16 + 16, bottom);
            for (int64_t y = y0; y < y1 && x0 < x1; ++y) {
                std::memcpy(image->GetPixelAddress(int32_t(x0), int32_t(y)),
                            base->GetPixelAddress(int32_t(x0 - left), int32_t(y - top)), size_t(x1 - x0) * 4);
            }
        }
    }
    return true;
}

// The chunk holds the unpacked size and then the packed bytes; these unpack to a flag count
// followed by one byte a flag. For 1850 tiles that is at least 1854 bytes, and anything after the
// counted flags is ignored.
bool ReadTileFlags(const SDescChunk& chunk, IDecompressor* decompressor, std::vector<uint8_t>& flags,
                   std::string* refusal) {
    fileimage::CFileImageAnalyser reader(chunk.data, chunk.size);
    int32_t unpacked = 0;
    if (!decompressor || !reader.ReadInt32(unpacked) || unpacked <= 0 || unpacked > kMaxDescriptionFlagBytes)
        return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(unpacked));
    // The size has been read by now, so the chunk holds at least four bytes and chunk.size - 4
    // cannot wrap.
    if (!decompressor->Decompress(bytes.data(), unpacked, chunk.data + 4, static_cast<int>(chunk.size - 4)))
        return false;
    fileimage::CFileImageAnalyser inflated(bytes.data(), bytes.size());
    int32_t count = 0;
    // The count is believed only as far as the flags after it go: a few
    // bytes could state 2^31 of them.
    if (!inflated.ReadInt32(count) || count <= 0) return false;
    if (static_cast<size_t>(count) > inflated.GetRemaining()) {
        // Of the ways to fail here, only this one gives a log text; the others answer false and
        // leave `refusal` as it was.
        if (refusal)
            *refusal = common::Format(
                platform::text::Utf8ToCodePageLossy("の差分フラグの数（%d）がその後のバイト数（%d）を超えるため、読み込みません"),
                count, int32_t(inflated.GetRemaining()));
        return false;
    }
    flags.resize(static_cast<size_t>(count));
    return inflated.ReadBytes(flags.data(), flags.size());
}

// Moves the rectangle of a padded source into the coordinates of its stored
// inner area; the copy then clips it against both surfaces.
void ToInnerArea(ICGInfo* record, int64_t& x, int64_t& y, int64_t& width, int64_t& height, int64_t& dx,
                 int64_t& dy) {
    // Take a canvas 800 wide with margins of 100 on both sides, so innerW is 600. A cut at x 50,
    // width 200, becomes dx 50, width 150, x 0: its first 50 columns lie in the margin. A cut at x
    // 650 becomes x 550 and its width shrinks to 50.
    const int64_t left = record->GetLeftMargin(), top = record->GetTopMargin();
    const int64_t innerW = int64_t{record->GetWidth()} - record->GetRightMargin() - left;
    const int64_t innerH = int64_t{record->GetHeight()} - record->GetBottomMargin() - top;
    if (x < left) {
        dx = left - x;
        width -= dx;
        x = 0;
    } else {
        x -= left;
    }
    if (y < top) {
        dy = top - y;
        height -= dy;
        y = 0;
    } else {
        y -= top;
    }
    width = std::min(width, innerW - x);
    height = std::min(height, innerH - y);
}

// Brings 64-bit results back into the copy's range without wrapping. A left margin of 2147483647
// and an x of -1 give a dx of 2147483648, which becomes 2147483647.
int32_t ClampToInt32(int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Gives the cut the same channels as its source, so the copy has matching planes on both sides. A
// source with neither colour nor alpha gives null, which fails the load. The caller takes over the
// returned surface.
ISurface* MakeCutSurface(ISurfaceFactory* factory, ISurface* base, int32_t width, int32_t height) {
    if (!factory || !decodecg::IsPictureSizeAllowed(width, height)) return nullptr;
    const bool colour = base->HasPixels(), alpha = base->HasAlpha();
    if (colour && alpha) return factory->CreateSurface(width, height, 32);
    if (colour) return factory->CreatePixelSurface(width, height, 32);
    if (alpha) return factory->CreateAlphaSurface(width, height);
    return nullptr;
}

}  // namespace

ECGKind DescriptionKind(const uint8_t* data, size_t size) {
    // The tags are four bytes long, so anything shorter is answered before the comparisons read
    // it.
    if (!data || size <= 3) return kCGKindPlain;
    if (std::memcmp(data, "dcf ", 4) == 0) return kCGKindDifference;
    if (std::memcmp(data, "pcf ", 4) == 0) return kCGKindPadded;
    if (std::memcmp(data, "ccr ", 4) == 0) return kCGKindCutOut;
    return kCGKindPlain;
}

bool DecodeDCF(IMemory* member, IDecompressor* decompressor, IDecodeCG* decoder, ICGBaseSource& source, int depth,
               SCGLoaded& out, std::string* refusal) {
    // Cleared first and filled at the very end, so each early return leaves the caller with an
    // empty result.
    out = {};
    // Depths 0 to 7 may load; a base asked for from depth 7 arrives with 8 and is refused, which
    // ends a loop.
    if (!member || depth >= kMaxCGDescriptionDepth) return false;
    CDescChunkCursor chunks(member->GetBuffer(), size_t(member->GetSize()));
    SDescChunk chunk;
    SDescHead head;
    std::vector<uint8_t> flags;
    SDescChunk flagChunk;
    if (!chunks.Next("dcf ", chunk) || !ReadDescHead(chunk, head)) return false;
    // Both chunks are found before the base is loaded, so a member lacking either one costs no
    // base load.
    if (!chunks.Next("dfdl", flagChunk) || !chunks.Next("dcgd", chunk)) return false;
    // The base first, and its flags unpacked only once it loaded: a chain of
    // descriptions that loops, or whose last base is missing, then fails
    // before any level holds a decoded picture or unpacks its flags (up to
    // 1 MiB a level, 20 ms an ask for a chain of eight).
    const common::CInterfacePtr<ISurface> base = source.LoadBaseCG(head.name, depth + 1);
    const common::CInterfacePtr<ICGInfo> record = source.GetBaseCGInfo(head.name);
    if (!base.IsValid() || !record.IsValid()) return false;
    if (!ReadTileFlags(flagChunk, decompressor, flags, refusal)) return false;
    common::CInterfacePtr<ISurface> image = DecodeEmbedded(decoder, chunk);
    if (!image.IsValid()) return false;
    // Writes the base's tiles into the freshly decoded picture itself; the base is only read.
    if (!FillDifferenceTiles(image.Get(), base.Get(), record.Get(), flags)) return false;
    out.surface = std::move(image);
    out.info.Attach(new CDCFInfo(head.width, head.height, head.bitDepth, head.name));
    return true;
}

bool DecodePCF(IMemory* member, IDecodeCG* decoder, SCGLoaded& out, std::string* refusal) {
    out = {};
    if (!member) return false;
    CDescChunkCursor chunks(member->GetBuffer(), size_t(member->GetSize()));
    SDescHead head;
    SPaddedMargins margins;
    SDescChunk chunk;
    // The name in the head goes into the record only: unlike the other two kinds, a padded CG
    // loads without asking for another one.
    if (!ReadPaddedHead(chunks, head, margins) || !chunks.Next("pcgd", chunk)) return false;
    // A part showing the CG without its margins makes a canvas of this size:
    // no larger than a picture may be, refused before the picture is decoded.
    if (!decodecg::IsPictureSizeAllowed(head.width, head.height)) {
        if (refusal)
            *refusal = common::Format(
                platform::text::Utf8ToCodePageLossy("の画面が大きすぎるため（%d x %d、上限 %d 画素）、読み込みません"),
                head.width, head.height, int32_t(decodecg::kMaxPicturePixels));
        return false;
    }
    common::CInterfacePtr<ISurface> image = DecodeEmbedded(decoder, chunk);
    if (!image.IsValid()) return false;
    out.surface = std::move(image);
    // Head size and margins describe the full canvas, while the surface keeps the size its own
    // decode gave. ToInnerArea and FillDifferenceTiles need the margins to relate the two.
    out.info.Attach(new CPCFInfo(head.width, head.height, head.bitDepth, head.name, margins.left, margins.top,
                                 margins.right, margins.bottom));
    return true;
}

bool DecodeCCR(IMemory* member, ISurfaceFactory* factory, IDecodeCG* decoder, ICGBaseSource& source, int depth,
               SCGLoaded& out, std::string* refusal) {
    static_cast<void>(decoder);  // the cut-out holds no picture of its own
    out = {};
    if (!member || depth >= kMaxCGDescriptionDepth) return false;
    CDescChunkCursor chunks(member->GetBuffer(), size_t(member->GetSize()));
    SCutRect cut;
    if (!ReadCutHead(chunks, cut)) return false;
    // A cut is never larger than its source: refused from the records,
    // before the source is decoded or the cut's surface made.
    const common::CInterfacePtr<ICGInfo> record = source.GetBaseCGInfo(cut.source);
    if (!record.IsValid()) return false;
    if (cut.width > record->GetWidth() || cut.height > record->GetHeight() ||
        !decodecg::IsPictureSizeAllowed(cut.width, cut.height)) {
        if (refusal)
            *refusal = common::Format(platform::text::Utf8ToCodePageLossy(
                                          "の切り抜き（%d x %d）が元のCG【%s】（%d x %d）より大きいため、読み込みません"),
                                      cut.width, cut.height, cut.source.c_str(), record->GetWidth(), record->GetHeight());
        return false;
    }
    const common::CInterfacePtr<ISurface> base = source.LoadBaseCG(cut.source, depth + 1);
    if (!base.IsValid()) return false;
    common::CInterfacePtr<ISurface> surface(MakeCutSurface(factory, base.Get(), cut.width, cut.height));
    if (!surface.IsValid()) return false;
    int64_t x = cut.x, y = cut.y, width = cut.width, height = cut.height, dx = 0, dy = 0;
    // Only a padded source stores less than the canvas that the cut's coordinates refer to; for
    // other kinds they are used as read, with dx and dy at 0.
    if (record->GetKind() == kCGKindPadded) ToInnerArea(record.Get(), x, y, width, height, dx, dy);
    // Columns and rows of the cut that fall in a margin or outside the source are not written here
    // and keep what the factory gave the new surface.
    GraphCopy(surface.Get(), ClampToInt32(dx), ClampToInt32(dy), base.Get(), ClampToInt32(x), ClampToInt32(y),
              ClampToInt32(width), ClampToInt32(height));
    out.surface = std::move(surface);
    out.info.Attach(new CCCRInfo(cut.width, cut.height, cut.bitDepth, cut.source, cut.scaleX, cut.scaleY));
    return true;
}

bool WalkJPEGMarkers(uint32_t size, const std::function<bool(uint32_t at, uint8_t* out, uint32_t count)>& read,
                     int32_t& width, int32_t& height) {
    uint32_t p = 0;
    while (true) {
        uint8_t marker[2];
        // The p >= size test comes first so that size - p cannot wrap.
        if (p >= size || size - p < 2 || !read(p, marker, 2) || marker[0] != 0xFF) return false;
        const uint8_t m = marker[1];
        // Start and end of image stand alone without a length field, so the walk steps over just
        // the two marker bytes.
        if (m == 0xD8 || m == 0xD9) {
            p += 2;
            continue;
        }
        // The frame headers run from C0 to CF without C4, C8 and CC, which are not frames and are
        // skipped by their length.
        const bool frame = (m >= 0xC0 && m <= 0xC3) || (m >= 0xC5 && m <= 0xC7) || (m >= 0xC9 && m <= 0xCB) ||
                           (m >= 0xCD && m <= 0xCF);
        if (frame) {
            uint8_t field[4];
            // After the marker come two length bytes and one precision byte, so height starts at p
            // + 5 and width at p + 7, high byte first: 02 58 is 600. The size test covers only the
            // first of the four bytes; `read` must refuse a span that runs past the end.
            if (size - p <= 5 || !read(p + 5, field, 4)) return false;
            height = int32_t(field[0]) << 8 | field[1];
            width = int32_t(field[2]) << 8 | field[3];
            return true;
        }
        uint8_t length[2];
        if (size - p < 4 || !read(p + 2, length, 2)) return false;
        // The stated length counts its own two bytes but not the marker: a segment at 2 with
        // length 16 leads to 20. Even a length of 0 moves the walk on by two.
        const uint32_t next = p + 2 + (uint32_t(length[0]) << 8 | length[1]);
        if (next >= size) return false;
        p = next;
    }
}

bool ReadPictureSize(IDecodeCG* decoder, const uint8_t* data, size_t size, int32_t& width, int32_t& height) {
    // The upper limit keeps the casts to int32 and uint32 below exact.
    if (!decoder || !data || size == 0 || size > size_t(std::numeric_limits<int32_t>::max())) return false;
    if (decoder->GetFormat(data, int32_t(size)) != JPEG) return decoder->GetSize(data, int32_t(size), &width, &height);
    const auto read = [data, size](uint32_t at, uint8_t* out, uint32_t count) {
        // Compared by subtraction, since at + count could wrap.
        if (at > size || count > size - at) return false;
        std::memcpy(out, data + at, count);
        return true;
    };
    return WalkJPEGMarkers(uint32_t(size), read, width, height);
}

bool DescribedPictureSize(IMemory* member, IDecodeCG* decoder, int32_t& width, int32_t& height) {
    if (!member) return false;
    CDescChunkCursor chunks(member->GetBuffer(), size_t(member->GetSize()));
    SDescChunk chunk;
    switch (DescriptionKind(member->GetBuffer(), size_t(member->GetSize()))) {
    case kCGKindDifference: {
        SDescHead head;
        // The flags are stepped over without being unpacked, just to reach the picture behind
        // them.
        if (!chunks.Next("dcf ", chunk) || !ReadDescHead(chunk, head) || !chunks.Next("dfdl", chunk) ||
            !chunks.Next("dcgd", chunk))
            return false;
        return ReadPictureSize(decoder, chunk.data, chunk.size, width, height);
    }
    case kCGKindPadded: {
        SDescHead head;
        SPaddedMargins margins;
        if (!ReadPaddedHead(chunks, head, margins) || !chunks.Next("pcgd", chunk)) return false;
        return ReadPictureSize(decoder, chunk.data, chunk.size, width, height);
    }
    case kCGKindCutOut: {
        SCutRect cut;
        if (!ReadCutHead(chunks, cut)) return false;
        // The scales are left out, as DecodeCCR also makes its surface at the unscaled cut size.
        width = cut.width;
        height = cut.height;
        return true;
    }
    case kCGKindPlain: break;
    }
    return false;
}

common::CInterfacePtr<ICGInfo> ReadDCFInfo(const uint8_t* head, size_t size) {
    // A null head is given size 0, so the cursor refuses it before touching the pointer. A chunk
    // that runs past the bytes given is refused as well, even if its first fields are there.
    CDescChunkCursor chunks(head, head ? size : 0);
    SDescChunk chunk;
    SDescHead fields;
    if (!chunks.Next("dcf ", chunk) || !ReadDescHead(chunk, fields)) return {};
    return common::CInterfacePtr<ICGInfo>(new CDCFInfo(fields.width, fields.height, fields.bitDepth, fields.name));
}

common::CInterfacePtr<ICGInfo> ReadPCFInfo(const uint8_t* head, size_t size) {
    CDescChunkCursor chunks(head, head ? size : 0);
    SDescHead fields;
    SPaddedMargins margins;
    // Both the head and the margins must lie within the bytes given; the picture chunk after them
    // is not needed.
    if (!ReadPaddedHead(chunks, fields, margins)) return {};
    return common::CInterfacePtr<ICGInfo>(new CPCFInfo(fields.width, fields.height, fields.bitDepth, fields.name,
                                                       margins.left, margins.top, margins.right, margins.bottom));
}

common::CInterfacePtr<ICGInfo> ReadCCRInfo(const uint8_t* head, size_t size) {
    CDescChunkCursor chunks(head, head ? size : 0);
    SDescChunk chunk;
    SCutRect cut;
    // The first chunk is passed over by its count alone, so the record rests on the rectangle
    // chunk.
    if (!chunks.SkipAny() || !chunks.Next("cuti", chunk) || !ReadCutRect(chunk, cut)) return {};
    return common::CInterfacePtr<ICGInfo>(
        new CCCRInfo(cut.width, cut.height, cut.bitDepth, cut.source, cut.scaleX, cut.scaleY));
}

}  // namespace cgmanager
