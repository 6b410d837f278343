/*
 * Decodes an AJP picture, which holds a JPEG for the colour, a zlib stream for the alpha plane, or
 * both. Decode reads the header, checks both parts against the data, decodes the colour first and
 * then the alpha, and merges them into a surface of the header's size. Each part is unmasked in
 * the caller's own buffer only while it is being decoded, so that buffer must be writable. Any
 * failure gives null, and the guards release whatever pictures were made by then.
 */
#include <new>
#include <vector>

#include "cg/ajp_mask.h"
#include "cg/cg_decoder_formats.h"
#include "foundation/compression.h"

namespace decodecg {

namespace {

// Unmasks a part for the length of a scope: the caller's bytes are masked
// again on every way out.
class CAJPUnmaskedPart {
public:
    CAJPUnmaskedPart(uint8_t* part, int32_t size) : m_part(part), m_size(size) { ToggleAJPMask(m_part, m_size); }
    ~CAJPUnmaskedPart() { ToggleAJPMask(m_part, m_size); }
    // A copy would toggle the mask once more in its own destructor and leave the caller's bytes
    // changed.
    CAJPUnmaskedPart(const CAJPUnmaskedPart&) = delete;
    CAJPUnmaskedPart& operator=(const CAJPUnmaskedPart&) = delete;

private:
    uint8_t* m_part;
    int32_t m_size;
};

// Fields stand in file order, from byte 12 to byte 39; both offsets count from the start of the
// data.
struct SAJPHeader {
    int32_t width = 0;
    int32_t height = 0;
    int32_t colourOffset = 0;
    int32_t colourSize = 0;
    int32_t alphaOffset = 0;
    int32_t alphaSize = 0;
    // Bytes of the plane once inflated, whereas alphaSize counts the compressed bytes in the file.
    int32_t alphaLength = 0;
};

class CDecodeAJP final : public common::SuicideRefCounter<ICGDecoder> {
public:
    // Needs 20 bytes because the height ends at byte 19. The values are passed on as stored, so
    // they may be zero or negative.
    bool GetSize(const uint8_t* data, int32_t size, int32_t* width, int32_t* height) override {
        if (!data || size < 20) return false;
        *width = LoadLE32(data + 12);
        *height = LoadLE32(data + 16);
        return true;
    }

    ICGSurface* Decode(uint8_t* data, int32_t size, ISurfaceFactory* factory) override {
        if (!data || size < 36 || !factory) return nullptr;
        CHeaderReader reader(data, size);
        int32_t version = 0;
        if (!reader.Skip(4) || !reader.ReadInt32(version) || version != 1 || size < 40) return nullptr;
        SAJPHeader h;
        int32_t headerSize = 0;
        if (!reader.ReadInt32(headerSize) || !reader.ReadInt32(h.width) || !reader.ReadInt32(h.height) ||
            !reader.ReadInt32(h.colourOffset) || !reader.ReadInt32(h.colourSize) || !reader.ReadInt32(h.alphaOffset) ||
            !reader.ReadInt32(h.alphaSize) || !reader.ReadInt32(h.alphaLength))
            return nullptr;
        // A part with no size or an offset outside the data counts as absent, but one that starts
        // inside and overruns fails the decode. In 1000 bytes, offset 1000 means no part, while
        // offset 900 with size 200 is refused.
        const bool hasColour = h.colourSize > 0 && h.colourOffset >= 0 && h.colourOffset < size;
        const bool hasAlpha = h.alphaSize > 0 && h.alphaOffset >= 0 && h.alphaOffset < size;
        // A part that runs past the data is refused, and so is a header that
        // announces no part at all: there would be no picture to hand out.
        if (!hasColour && !hasAlpha) return nullptr;
        if (hasColour && !FitsIn(h.colourOffset, h.colourSize, size)) return nullptr;
        if (hasAlpha && !FitsIn(h.alphaOffset, h.alphaSize, size)) return nullptr;

        SPictureGuard colour{nullptr};
        if (hasColour && !DecodeColour(data + h.colourOffset, h.colourSize, factory, colour)) return nullptr;
        // Without alpha the JPEG's picture goes out as it is, with its own size even where the
        // header says otherwise.
        if (!hasAlpha) return colour.Hand();

        std::vector<uint8_t> alpha;
        if (!InflateAlpha(data + h.alphaOffset, h, alpha)) return nullptr;
        SPictureGuard guard{CreatePictureSurface(factory, hasColour ? SurfaceKind::ColourAndAlpha : SurfaceKind::AlphaOnly,
                                                 h.width, h.height)};
        if (!guard.picture) return nullptr;
        // A colour part of another size than the header's leaves the colour as
        // the factory made it.
        const bool colourFits =
            colour.picture && colour.picture->GetWidth() == h.width && colour.picture->GetHeight() == h.height;
        for (int32_t y = 0; y < h.height; ++y) {
            uint8_t* out = guard.picture->GetPixelAddress(0, y);
            const uint8_t* in = colourFits ? colour.picture->GetPixelAddress(0, y) : nullptr;
            // Plane rows are packed without padding: at width 300, row 2 starts at byte 600.
            const uint8_t* a = alpha.data() + size_t(y) * size_t(h.width);
            for (int32_t x = 0; x < h.width; ++x, out += 4) {
                if (in) {
                    out[0] = in[4 * x];
                    out[1] = in[4 * x + 1];
                    out[2] = in[4 * x + 2];
                }
                out[3] = a[x];
            }
        }
        return guard.Hand();
    }

private:
    static bool DecodeColour(uint8_t* part, int32_t size, ISurfaceFactory* factory, SPictureGuard& colour) {
        CAJPUnmaskedPart unmasked(part, size);
        ICGDecoder* jpeg = CreateJPEGDecoder();
        // The cast relies on the JPEG decoder handing out a CCGSurface.
        colour.picture = static_cast<CCGSurface*>(jpeg->Decode(part, size, factory));
        jpeg->Release();
        return colour.picture != nullptr;
    }

    static bool InflateAlpha(uint8_t* part, const SAJPHeader& h, std::vector<uint8_t>& alpha) {
        // The plane must cover the picture; its length comes from the file,
        // so it is held to the largest plane a picture can have.
        if (h.width < 1 || h.height < 1 || h.width > kMaxPictureSide || h.height > kMaxPictureSide) return false;
        // Multiplied in 64 bits so that the product cannot overflow. A 640 x 480 picture needs
        // 307200 bytes; a longer plane is accepted and its tail ignored.
        const int64_t needed = int64_t{h.width} * h.height;
        if (h.alphaLength < needed || h.alphaLength > int64_t{kMaxPictureSide} * kMaxPictureSide) return false;
        CAJPUnmaskedPart unmasked(part, h.alphaSize);
        common::CInterfacePtr<IDecompressor> decompressor = quibb::CreateZlibDecompressor();
        if (!decompressor.IsValid()) return false;
        try {
            alpha.resize(size_t(h.alphaLength));
        } catch (const std::bad_alloc&) {
            return false;
        }
        // Runs before the destructors, so the part is still unmasked while it is inflated.
        return decompressor->Decompress(alpha.data(), h.alphaLength, part, h.alphaSize);
    }
};

}  // namespace

ICGDecoder* CreateAJPDecoder() { return new CDecodeAJP(); }

}  // namespace decodecg
