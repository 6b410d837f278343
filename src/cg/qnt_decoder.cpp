#include <zlib.h>

#include <cstring>
#include <new>
#include <vector>

#include "cg/cg_decoder_formats.h"
#include "cg/qnt_codec.h"

namespace qntcodec {

namespace {

// Each channel's chain of restored values is serial along a row; running the
// channels of a pixel side by side keeps the processor busy between links.
template <int Channels>
void UnfilterPlaneOf(uint8_t* s, int64_t w, int64_t h) {
    const int64_t stride = w * Channels;
    for (int64_t x = 1; x < w; ++x)
        for (int k = 0; k < Channels; ++k) s[x * Channels + k] = uint8_t(s[(x - 1) * Channels + k] - s[x * Channels + k]);
    for (int64_t y = 1; y < h; ++y) {
        uint8_t* row = s + y * stride;
        const uint8_t* above = row - stride;
        for (int k = 0; k < Channels; ++k) row[k] = uint8_t(above[k] - row[k]);
        for (int64_t i = Channels; i < stride; ++i) row[i] = uint8_t(((row[i - Channels] + above[i]) >> 1) - row[i]);
    }
}

}  // namespace

void UnfilterPlane(uint8_t* samples, int64_t paddedWidth, int64_t paddedHeight, int channels) {
    if (channels == 3)
        UnfilterPlaneOf<3>(samples, paddedWidth, paddedHeight);
    else
        UnfilterPlaneOf<1>(samples, paddedWidth, paddedHeight);
}

}  // namespace qntcodec

namespace decodecg {

void DeinterleaveQNTColor(uint8_t* pixels, const uint8_t* blocked, int64_t paddedWidth, int64_t paddedHeight) {
    const int64_t stride = paddedWidth * 3;
    for (int c = 0; c < 3; ++c) {
        for (int64_t by = 0; by < paddedHeight / 2; ++by) {
            uint8_t* top = pixels + 2 * by * stride + c;
            uint8_t* bottom = top + stride;
            for (int64_t bx = 0; bx < paddedWidth / 2; ++bx, blocked += 4) {
                top[bx * 6] = blocked[0];
                bottom[bx * 6] = blocked[1];
                top[bx * 6 + 3] = blocked[2];
                bottom[bx * 6 + 3] = blocked[3];
            }
        }
    }
}

void UnfilterQNTColor(uint8_t* pixels, int64_t paddedWidth, int64_t paddedHeight) {
    qntcodec::UnfilterPlane(pixels, paddedWidth, paddedHeight, 3);
}

void UnfilterQNTAlpha(uint8_t* alpha, int64_t paddedWidth, int64_t paddedHeight) {
    qntcodec::UnfilterPlane(alpha, paddedWidth, paddedHeight, 1);
}

bool InflateQNTPlane(uint8_t* out, int64_t outSize, const uint8_t* in, int64_t inSize) {
    if (outSize > int64_t{UINT32_MAX} || inSize > int64_t{UINT32_MAX}) return false;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return false;
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = static_cast<uInt>(inSize);
    stream.next_out = out;
    stream.avail_out = static_cast<uInt>(outSize);
    const int result = inflate(&stream, Z_FINISH);
    const bool ended = inflateEnd(&stream) == Z_OK;
    return (result == Z_STREAM_END || result == Z_OK) && ended;
}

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
            if (hasColour && !DecodeColour(surface, w, ph, data + colourOffset, h.colourSize)) return nullptr;
            if (hasAlpha && !DecodeAlpha(surface, w, ph, data + alphaOffset, h.alphaSize)) return nullptr;
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        guard.picture->SetOffset(h.x, h.y);
        return guard.Hand();
    }

private:
    static bool DecodeColour(ISurface* surface, int64_t w, int64_t h, const uint8_t* plane, int32_t planeSize) {
        std::vector<uint8_t> blocked(static_cast<size_t>(w * h * 3));
        if (!InflateQNTPlane(blocked.data(), int64_t(blocked.size()), plane, planeSize)) return false;
        std::vector<uint8_t> pixels(blocked.size());
        DeinterleaveQNTColor(pixels.data(), blocked.data(), w, h);
        UnfilterQNTColor(pixels.data(), w, h);
        const int32_t width = surface->GetWidth();
        const int32_t height = surface->GetHeight();
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* in = pixels.data() + y * w * 3;
            uint8_t* out = surface->GetPixelAddress(0, y);
            for (int32_t x = 0; x < width; ++x, in += 3, out += 4) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                out[3] = 255;
            }
        }
        return true;
    }

    static bool DecodeAlpha(ISurface* surface, int64_t w, int64_t h, const uint8_t* plane, int32_t planeSize) {
        std::vector<uint8_t> alpha(static_cast<size_t>(w * h));
        if (!InflateQNTPlane(alpha.data(), int64_t(alpha.size()), plane, planeSize)) return false;
        UnfilterQNTAlpha(alpha.data(), w, h);
        const int32_t width = surface->GetWidth();
        const int32_t height = surface->GetHeight();
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* in = alpha.data() + y * w;
            uint8_t* out = surface->GetPixelAddress(0, y) + 3;
            for (int32_t x = 0; x < width; ++x, out += 4) *out = in[x];
        }
        return true;
    }
};

}  // namespace

ICGDecoder* CreateQNTDecoder() { return new CDecodeQNT(); }

}  // namespace decodecg
