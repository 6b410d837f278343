#include <algorithm>
#include <cstring>

#include "cg/codecs/cg_decoder_formats.h"

namespace decodecg {

namespace {

// ---- BMP: only the fields below are read; the info header is taken to be
// 40 bytes long and the pixel rows to follow the palette directly.

constexpr int32_t kBMPHeaderBytes = 54;

bool IsBMPBitCount(int bits) { return bits == 8 || bits == 24 || bits == 32; }

class CDecodeBMP final : public common::SuicideRefCounter<ICGDecoder> {
public:
    bool GetSize(const uint8_t* data, int32_t size, int32_t* width, int32_t* height) override {
        if (!data || size < kBMPHeaderBytes || !IsBMPBitCount(LoadLE16(data + 28))) return false;
        *width = LoadLE32(data + 18);
        *height = LoadLE32(data + 22);
        return true;
    }

    ICGSurface* Decode(uint8_t* data, int32_t size, ISurfaceFactory* factory) override {
        int32_t width = 0;
        int32_t height = 0;
        if (!factory || !GetSize(data, size, &width, &height)) return nullptr;
        const int bits = LoadLE16(data + 28);
        int64_t pixelOffset = kBMPHeaderBytes;
        if (bits == 8) {
            const uint32_t used = static_cast<uint32_t>(LoadLE32(data + 46));
            pixelOffset += 4 * int64_t{used == 0 ? 256u : used};
        }
        const SurfaceKind kind = bits == 8    ? SurfaceKind::AlphaOnly
                                 : bits == 24 ? SurfaceKind::ColourOnly
                                              : SurfaceKind::ColourAndAlpha;
        SPictureGuard guard{CreatePictureSurface(factory, kind, width, height)};
        if (!guard.picture) return nullptr;
        const int bytes = bits / 8;
        const int64_t rowBytes = (int64_t{bytes} * width + 3) & ~int64_t{3};
        // Pixel data too short for its header is refused, not read past.
        if (!FitsIn(pixelOffset, rowBytes * height, size)) return nullptr;
        for (int32_t r = 0; r < height; ++r) {
            const uint8_t* in = data + pixelOffset + rowBytes * r;
            uint8_t* out = guard.picture->GetPixelAddress(0, height - 1 - r);
            for (int32_t x = 0; x < width; ++x, in += bytes, out += 4) {
                if (bytes == 1) {
                    out[0] = out[1] = out[2] = 255;
                    out[3] = in[0];
                } else {
                    // A 32-bit bitmap's fourth byte is not alpha to us.
                    out[0] = in[2];
                    out[1] = in[1];
                    out[2] = in[0];
                    out[3] = 255;
                }
            }
        }
        return guard.Hand();
    }
};

// ---- TGA: pixels from byte 18 (an image-identification field is not
// skipped), rows always bottom first, blue, green, red (and alpha).

constexpr int32_t kTGAPixelStart = 18;

void StoreTGAPixel(uint8_t* out, const uint8_t* in, int bytes) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    out[3] = bytes == 4 ? in[3] : 255;
}

class CDecodeTGA final : public common::SuicideRefCounter<ICGDecoder> {
public:
    bool GetSize(const uint8_t* data, int32_t size, int32_t* width, int32_t* height) override {
        if (!data || size < 17) return false;
        *width = LoadLE16(data + 12);
        *height = LoadLE16(data + 14);
        return true;
    }

    ICGSurface* Decode(uint8_t* data, int32_t size, ISurfaceFactory* factory) override {
        if (!factory || !data || size <= 16) return nullptr;
        const int type = data[2];
        const int32_t width = LoadLE16(data + 12);
        const int32_t height = LoadLE16(data + 14);
        const int depth = data[16];
        if ((type != 2 && type != 10) || width < 1 || height < 1 || (depth != 24 && depth != 32)) return nullptr;
        SPictureGuard guard{CreatePictureSurface(
            factory, depth == 32 ? SurfaceKind::ColourAndAlpha : SurfaceKind::ColourOnly, width, height)};
        if (!guard.picture) return nullptr;
        const int bytes = depth / 8;
        const bool done = type == 2 ? ReadRaw(guard.picture, data, size, bytes) : ReadRunLength(guard.picture, data, size, bytes);
        return done ? guard.Hand() : nullptr;
    }

private:
    static bool ReadRaw(CCGSurface* picture, const uint8_t* data, int32_t size, int bytes) {
        const int32_t width = picture->GetWidth();
        const int32_t height = picture->GetHeight();
        const int64_t rowBytes = int64_t{width} * bytes;
        if (!FitsIn(kTGAPixelStart, rowBytes * height, size)) return false;
        for (int32_t r = 0; r < height; ++r) {
            const uint8_t* in = data + kTGAPixelStart + rowBytes * r;
            uint8_t* out = picture->GetPixelAddress(0, height - 1 - r);
            for (int32_t x = 0; x < width; ++x, in += bytes, out += 4) StoreTGAPixel(out, in, bytes);
        }
        return true;
    }

    // Every row starts with a new packet. A packet that runs past the end of
    // its row has its extra pixels dropped (they would otherwise land in a
    // row already decoded, or outside the surface), and data that ends before
    // the picture does is refused.
    static bool ReadRunLength(CCGSurface* picture, const uint8_t* data, int32_t size, int bytes) {
        const int32_t width = picture->GetWidth();
        const int32_t height = picture->GetHeight();
        int64_t at = kTGAPixelStart;
        for (int32_t r = 0; r < height; ++r) {
            uint8_t* out = picture->GetPixelAddress(0, height - 1 - r);
            int32_t produced = 0;
            while (produced < width) {
                if (at >= size) return false;
                const int header = data[at++];
                const int32_t count = (header & 0x7F) + 1;
                const int32_t kept = std::min(count, width - produced);
                if (header & 0x80) {
                    if (!FitsIn(at, bytes, size)) return false;
                    for (int32_t i = 0; i < kept; ++i, out += 4) StoreTGAPixel(out, data + at, bytes);
                    at += bytes;
                } else {
                    if (!FitsIn(at, int64_t{count} * bytes, size)) return false;
                    for (int32_t i = 0; i < kept; ++i, out += 4) StoreTGAPixel(out, data + at + int64_t{i} * bytes, bytes);
                    at += int64_t{count} * bytes;
                }
                produced += kept;
            }
        }
        return true;
    }
};

}  // namespace

ICGDecoder* CreateBMPDecoder() { return new CDecodeBMP(); }
ICGDecoder* CreateTGADecoder() { return new CDecodeTGA(); }

}  // namespace decodecg
