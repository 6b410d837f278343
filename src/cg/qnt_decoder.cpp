#include <zlib.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "cg/cg_decoder_formats.h"
#include "cg/qnt_codec.h"

namespace decodecg {

size_t InflateQNTPlane(uint8_t* out, int64_t outSize, const uint8_t* in, int64_t inSize, bool& ok) {
    ok = false;
    if (outSize > int64_t{UINT32_MAX} || inSize > int64_t{UINT32_MAX}) return 0;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return 0;
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = static_cast<uInt>(inSize);
    stream.next_out = out;
    stream.avail_out = static_cast<uInt>(outSize);
    const int result = inflate(&stream, Z_FINISH);
    const size_t produced = stream.total_out;
    const bool ended = inflateEnd(&stream) == Z_OK;
    ok = (result == Z_STREAM_END || result == Z_OK) && ended;
    return produced;
}

namespace {

// Restores the visible pixels straight from the inflated planes into the
// surface, in one pass: the regrouping is an index computation, each
// channel's left value stays in a register (the chain along a row is
// serial, so the three colour channels and alpha run side by side), and the
// value above is read back from the surface row just written. The padding
// column and row are never a left or upper neighbour of a visible pixel, so
// they need no restoring.
template <bool Colour, bool Alpha, bool Up>
void RestoreQNTRow(uint8_t* out, const uint8_t* up, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                   const uint8_t* a, int32_t width) {
    unsigned b = 0, g = 0, r = 0, t = 0;  // the left pixel, restored
    if (Colour) {
        b = Up ? uint8_t(up[2] - c0[0]) : c0[0];
        g = Up ? uint8_t(up[1] - c1[0]) : c1[0];
        r = Up ? uint8_t(up[0] - c2[0]) : c2[0];
        out[0] = uint8_t(r);
        out[1] = uint8_t(g);
        out[2] = uint8_t(b);
        if (!Alpha) out[3] = 255;
    }
    if (Alpha) {
        t = Up ? uint8_t(up[3] - a[0]) : a[0];
        out[3] = uint8_t(t);
    }
    for (int32_t x = 1; x < width; ++x) {
        uint8_t* o = out + 4 * x;
        const uint8_t* u = up + 4 * x;
        // Within a block row a pixel row's samples of one channel are every
        // other byte: top-left, top-right of each block in turn (or the
        // bottom pair, one byte on).
        const int64_t i = 2 * int64_t{x};
        if (Colour) {
            b = uint8_t((Up ? (b + u[2]) >> 1 : b) - c0[i]);
            g = uint8_t((Up ? (g + u[1]) >> 1 : g) - c1[i]);
            r = uint8_t((Up ? (r + u[0]) >> 1 : r) - c2[i]);
            o[0] = uint8_t(r);
            o[1] = uint8_t(g);
            o[2] = uint8_t(b);
            if (!Alpha) o[3] = 255;
        }
        if (Alpha) {
            t = uint8_t((Up ? (t + u[3]) >> 1 : t) - a[x]);
            o[3] = uint8_t(t);
        }
    }
}

template <bool Colour, bool Alpha>
void RestoreQNTRows(ISurface* surface, const uint8_t* blocked, const uint8_t* alpha, int64_t paddedWidth,
                    int64_t paddedHeight) {
    const int32_t width = surface->GetWidth();
    const int32_t height = surface->GetHeight();
    const int64_t plane = paddedWidth * paddedHeight;
    uint8_t* up = nullptr;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* out = surface->GetPixelAddress(0, y);
        const uint8_t* c0 = Colour ? blocked + (y >> 1) * paddedWidth * 2 + (y & 1) : nullptr;
        const uint8_t* c1 = Colour ? c0 + plane : nullptr;
        const uint8_t* c2 = Colour ? c1 + plane : nullptr;
        const uint8_t* a = Alpha ? alpha + y * paddedWidth : nullptr;
        if (up)
            RestoreQNTRow<Colour, Alpha, true>(out, up, c0, c1, c2, a, width);
        else
            RestoreQNTRow<Colour, Alpha, false>(out, out, c0, c1, c2, a, width);
        up = out;
    }
}

// A buffer for one plane, zero where the stream ends early.
bool InflateQNTPlaneInto(std::unique_ptr<uint8_t[]>& buffer, int64_t size, const uint8_t* in, int32_t inSize) {
    buffer.reset(new uint8_t[size_t(size)]);
    bool ok = false;
    const size_t produced = InflateQNTPlane(buffer.get(), size, in, inSize, ok);
    if (!ok) return false;
    std::memset(buffer.get() + produced, 0, size_t(size) - produced);
    return true;
}

}  // namespace

namespace {

struct SQNTHeader {
    int32_t headerSize = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitDepth = 0;
    int32_t colourSize = 0;
    int32_t alphaSize = 0;
};

bool ParseQNTHeader(const uint8_t* data, int32_t size, SQNTHeader& h) {
    if (!data || size <= 0) return false;
    CHeaderReader reader(data, size);
    int32_t version = 0;
    if (!reader.Skip(4) || !reader.ReadInt32(version)) return false;
    if (version == 0) {
        h.headerSize = qntcodec::kQNTVersion0HeaderSize;
    } else if (version == 1 || version == 2) {
        if (!reader.ReadInt32(h.headerSize)) return false;
    } else {
        return false;
    }
    if (reader.Remaining() < 32) return false;
    int32_t reserved = 0;
    return reader.ReadInt32(h.x) && reader.ReadInt32(h.y) && reader.ReadInt32(h.width) &&
           reader.ReadInt32(h.height) && reader.ReadInt32(h.bitDepth) && reader.ReadInt32(reserved) &&
           reader.ReadInt32(h.colourSize) && reader.ReadInt32(h.alphaSize);
}

class CDecodeQNT final : public common::SuicideRefCounter<ICGDecoder> {
public:
    bool GetSize(const uint8_t* data, int32_t size, int32_t* width, int32_t* height) override {
        SQNTHeader h;
        if (!ParseQNTHeader(data, size, h)) return false;
        *width = h.width;
        *height = h.height;
        return true;
    }

    ICGSurface* Decode(uint8_t* data, int32_t size, ISurfaceFactory* factory) override {
        SQNTHeader h;
        if (!factory || !ParseQNTHeader(data, size, h)) return nullptr;
        const bool hasColour = h.colourSize > 0;
        const bool hasAlpha = h.alphaSize > 0;
        const int64_t colourOffset = h.headerSize;
        const int64_t alphaOffset = int64_t{h.headerSize} + h.colourSize;
        // A plane that would run past the data is refused rather than read
        // short: its sizes are the header's word only.
        if (hasColour && !FitsIn(colourOffset, h.colourSize, size)) return nullptr;
        if (hasAlpha && !FitsIn(alphaOffset, h.alphaSize, size)) return nullptr;

        SurfaceKind kind = SurfaceKind::AlphaOnly;
        if (hasColour || !hasAlpha) {
            if (h.bitDepth != 24) return nullptr;
            kind = hasAlpha ? SurfaceKind::ColourAndAlpha : SurfaceKind::ColourOnly;
        }
        SPictureGuard guard{CreatePictureSurface(factory, kind, h.width, h.height)};
        if (!guard.picture) return nullptr;
        ISurface* surface = guard.picture->Surface();
        const int64_t w = qntcodec::PaddedSide(h.width);
        const int64_t ph = qntcodec::PaddedSide(h.height);
        try {
            std::unique_ptr<uint8_t[]> colour;
            std::unique_ptr<uint8_t[]> alpha;
            if (hasColour && !InflateQNTPlaneInto(colour, w * ph * 3, data + colourOffset, h.colourSize)) return nullptr;
            if (hasAlpha && !InflateQNTPlaneInto(alpha, w * ph, data + alphaOffset, h.alphaSize)) return nullptr;
            if (hasColour && hasAlpha)
                RestoreQNTRows<true, true>(surface, colour.get(), alpha.get(), w, ph);
            else if (hasColour)
                RestoreQNTRows<true, false>(surface, colour.get(), nullptr, w, ph);
            else if (hasAlpha)
                RestoreQNTRows<false, true>(surface, nullptr, alpha.get(), w, ph);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        guard.picture->SetOffset(h.x, h.y);
        return guard.Hand();
    }

};

}  // namespace

ICGDecoder* CreateQNTDecoder() { return new CDecodeQNT(); }

}  // namespace decodecg
