/*
 * Turns a 32-bit surface into a QNT picture in memory, and picks an encoder by interface id.
 * Encode copies the surface with red and blue exchanged, turns the colour into residuals, regroups
 * those into 2x2 blocks and deflates them behind space kept for the header; the alpha residuals
 * follow as a second stream, in row order. The header is written last, because the stream sizes it
 * carries are known only then. A failure at any stage yields null rather than a partial picture.
 */
#include <zlib.h>

#include <cstring>
#include <new>
#include <vector>

#include "cg/codecs/cg_encoder.h"
#include "cg/codecs/cg_encoder_formats.h"
#include "cg/codecs/qnt_codec.h"

namespace encodecg {

namespace {

// Forward residuals of one channel set, the mirror of the decoder's pass:
// `src` is read at `channels` of every `step` bytes, rows `pitch` apart.
void FilterChannels(uint8_t* out, const uint8_t* src, int32_t width, int32_t height, int32_t pitch, int step,
                    int channels) {
    // Rows are laid out at the padded width but only real pixels are written, so `out` must arrive
    // zeroed for the padding to hold residual 0.
    const int64_t w = qntcodec::PaddedSide(width);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = src + int64_t{y} * pitch;
        // On the top row this is only a valid placeholder, which the prediction there never reads.
        const uint8_t* above = y > 0 ? row - pitch : row;
        uint8_t* o = out + y * w * channels;
        for (int32_t x = 0; x < width; ++x) {
            for (int k = 0; k < channels; ++k) {
                const int cur = row[x * step + k];
                int predicted;
                if (y == 0)
                    predicted = x == 0 ? 0 : row[(x - 1) * step + k];
                else
                    predicted = x == 0 ? above[k] : (row[(x - 1) * step + k] + above[x * step + k]) >> 1;
                // The top-left byte is stored as it is, since the decoder leaves that one
                // untouched. Elsewhere, left 100 and above 103 predict 101: a value of 110 gives
                // -9, stored as 247, and the decoder's 101 - 247 wraps back to 110.
                o[x * channels + k] = (y == 0 && x == 0) ? uint8_t(cur) : uint8_t(predicted - cur);
            }
        }
    }
}

}  // namespace

std::vector<uint8_t> FilterQNTColor(const uint8_t* bgra, int32_t width, int32_t height, int32_t pitch) {
    std::vector<uint8_t> out(size_t(qntcodec::PaddedSide(width) * qntcodec::PaddedSide(height) * 3));
    FilterChannels(out.data(), bgra, width, height, pitch, 4, 3);
    return out;
}

std::vector<uint8_t> FilterQNTAlpha(const uint8_t* bgra, int32_t width, int32_t height, int32_t pitch) {
    std::vector<uint8_t> out(size_t(qntcodec::PaddedSide(width) * qntcodec::PaddedSide(height)));
    // Starting 3 bytes in makes channel 0 of each 4-byte step the alpha byte.
    FilterChannels(out.data(), bgra + 3, width, height, pitch, 4, 1);
    return out;
}

// Each block is written top-left, bottom-left, top-right, bottom-right, so the decoder finds one
// pixel row in every other byte. At padded width 4, the blue of the top row's third pixel moves
// from offset 6 to offset 4. `residuals` must cover the whole padded plane, as both sides are
// walked in pairs.
std::vector<uint8_t> InterleaveQNTColor(const std::vector<uint8_t>& residuals, int32_t width, int32_t height) {
    const int64_t w = qntcodec::PaddedSide(width);
    const int64_t h = qntcodec::PaddedSide(height);
    std::vector<uint8_t> out(residuals.size());
    uint8_t* o = out.data();
    const int64_t stride = w * 3;
    for (int c = 0; c < 3; ++c) {
        for (int64_t by = 0; by < h / 2; ++by) {
            const uint8_t* top = residuals.data() + 2 * by * stride + c;
            const uint8_t* bottom = top + stride;
            for (int64_t bx = 0; bx < w / 2; ++bx, o += 4) {
                o[0] = top[bx * 6];
                o[1] = bottom[bx * 6];
                o[2] = top[bx * 6 + 3];
                o[3] = bottom[bx * 6 + 3];
            }
        }
    }
    return out;
}

bool DeflateQNTPlane(std::vector<uint8_t>& out, const std::vector<uint8_t>& plane) {
    // zlib counts its input in 32 bits, so a longer plane would be cut short by the cast below.
    if (plane.size() > UINT32_MAX) return false;
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    const uLong bound = deflateBound(&stream, static_cast<uLong>(plane.size()));
    const size_t start = out.size();
    try {
        out.resize(start + bound);
    } catch (const std::bad_alloc&) {
        deflateEnd(&stream);
        return false;
    }
    stream.next_in = const_cast<Bytef*>(plane.data());
    stream.avail_in = static_cast<uInt>(plane.size());
    // Taken after the resize, which may have moved the buffer.
    stream.next_out = out.data() + start;
    stream.avail_out = static_cast<uInt>(bound);
    const int result = deflate(&stream, Z_FINISH);
    const uLong produced = stream.total_out;
    const bool ended = deflateEnd(&stream) == Z_OK;
    // Only Z_STREAM_END means the whole plane went out in the single call. Otherwise `out` returns
    // to its former length, keeping what earlier calls appended.
    if (result != Z_STREAM_END || !ended) {
        out.resize(start);
        return false;
    }
    // The unused part of the bound is dropped, because the decoder looks for the alpha stream
    // right where the colour stream ends.
    out.resize(start + produced);
    return true;
}

void WriteQNTHeader(uint8_t* out, int32_t width, int32_t height, int32_t colourSize, int32_t alphaSize) {
    std::memset(out, 0, qntcodec::kQNTHeaderSize);
    // In the order the decoder reads them from byte 4: version, header size, x, y, width, height,
    // bit depth, a field it skips, then the two stream sizes at bytes 36 and 40. The rest of the
    // 68 bytes stay zero.
    const int32_t fields[] = {2, qntcodec::kQNTHeaderSize, 0, 0, width, height, 24, 1, colourSize, alphaSize};
    std::memcpy(out, "QNT", 4);
    for (size_t i = 0; i < sizeof fields / sizeof fields[0]; ++i) {
        const auto v = static_cast<uint32_t>(fields[i]);
        uint8_t* p = out + 4 + 4 * i;
        // Low byte first whatever the host's order: a width of 640 becomes 128, 2, 0, 0.
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
        p[3] = uint8_t(v >> 24);
    }
}

namespace {

// The encoder's own copy of the surface, blue and red exchanged so that each
// pixel reads blue, green, red, alpha as the planes want them.
class CBMPInfo {
public:
    virtual ~CBMPInfo() = default;

    bool Copy(ISurface* surface) {
        width = surface->GetWidth();
        height = surface->GetHeight();
        bitDepth = surface->GetBitsPerPixel();
        pitch = surface->GetPitch();
        hasColour = surface->HasPixels();
        hasAlpha = surface->HasAlpha();
        // The pitch test also turns away negative pitches, which would break the buffer size
        // computed below.
        if (bitDepth != 32 || width < 1 || height < 1 || int64_t{pitch} < int64_t{width} * 4) return false;
        const uint8_t* base = surface->GetPixelAddress(0, 0);
        if (!base) return false;
        pixels.resize(size_t(int64_t{pitch} * height));
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* in = surface->GetPixelAddress(0, y);
            uint8_t* out = pixels.data() + int64_t{y} * pitch;
            for (int32_t x = 0; x < width; ++x) {
                out[4 * x] = in[4 * x + 2];
                out[4 * x + 1] = in[4 * x + 1];
                out[4 * x + 2] = in[4 * x];
                out[4 * x + 3] = in[4 * x + 3];
            }
        }
        return true;
    }

    std::vector<uint8_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitDepth = 0;
    int32_t pitch = 0;
    bool hasColour = false;
    bool hasAlpha = false;
};

class CEncodeQNT final : public common::SuicideRefCounter<IEncodeCG> {
public:
    IMemory* Encode(ISurface* surface, int32_t) override {
        if (!surface) return nullptr;
        try {
            CBMPInfo info;
            if (!info.Copy(surface)) return nullptr;
            std::vector<uint8_t> out(qntcodec::kQNTHeaderSize);
            size_t colourSize = 0;
            if (info.hasColour) {
                const auto residuals = FilterQNTColor(info.pixels.data(), info.width, info.height, info.pitch);
                if (!DeflateQNTPlane(out, InterleaveQNTColor(residuals, info.width, info.height))) return nullptr;
                colourSize = out.size() - qntcodec::kQNTHeaderSize;
            }
            if (info.hasAlpha &&
                !DeflateQNTPlane(out, FilterQNTAlpha(info.pixels.data(), info.width, info.height, info.pitch)))
                return nullptr;
            // Whatever follows the colour stream is alpha, so this is 0 when the surface has none.
            const size_t alphaSize = out.size() - qntcodec::kQNTHeaderSize - colourSize;
            // Both stream sizes are below the total, so this one check covers both narrowing
            // casts.
            if (out.size() > INT32_MAX) return nullptr;
            WriteQNTHeader(out.data(), info.width, info.height, int32_t(colourSize), int32_t(alphaSize));
            return new common::CIMemory(out.data(), out.size());
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
};

}  // namespace

IEncodeCG* CreateQNTEncoder() { return new CEncodeQNT(); }

IEncodeCG* CreateEncodeCG(const GUID& id) {
    if (IsEqualGUID(id, kIID_IEncodeCGQNT)) return CreateQNTEncoder();
    if (IsEqualGUID(id, kIID_IEncodeCGJPEG)) return CreateJPEGEncoder();
    return nullptr;
}

}  // namespace encodecg
