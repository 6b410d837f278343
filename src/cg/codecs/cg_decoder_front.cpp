/*
 * Recognises a picture file from its bytes and hands it to the decoder for that format, through
 * one shared front object. Each decode or size query detects the format afresh, makes a decoder,
 * uses it once and releases it, so no picture state stays between calls. The helpers at the top
 * make the surface and picture object that decoders fill. CreateDecodeCG has to run before
 * GetDecodeCG yields a usable front, and DestroyDecodeCG empties the shared pointer again.
 */
#include <cstring>
#include <new>

#include "cg/codecs/cg_decoder.h"
#include "cg/codecs/cg_decoder_formats.h"

namespace decodecg {

namespace {

CCGSurface* MakePictureSurface(ISurfaceFactory* factory, SurfaceKind kind, int32_t width, int32_t height,
                               bool toOverwrite) {
    if (!factory || !IsPictureSizeAllowed(width, height)) return nullptr;
    ISurface* surface = nullptr;
    // With toOverwrite the caller undertakes to write every pixel itself, as the PNG and JPEG
    // decoders do row by row.
    if (toOverwrite) {
        const surfacefactory::SurfaceContent content = kind == SurfaceKind::ColourAndAlpha
                                                           ? surfacefactory::SurfaceContent::ColourAndAlpha
                                                       : kind == SurfaceKind::ColourOnly
                                                           ? surfacefactory::SurfaceContent::ColourOnly
                                                           : surfacefactory::SurfaceContent::AlphaOnly;
        surface = surfacefactory::CreateSurfaceToOverwrite(factory, content, width, height);
    } else {
        switch (kind) {
        case SurfaceKind::ColourAndAlpha: surface = factory->CreateSurface(width, height, 32); break;
        case SurfaceKind::ColourOnly: surface = factory->CreatePixelSurface(width, height, 32); break;
        case SurfaceKind::AlphaOnly: surface = factory->CreateAlphaSurface(width, height); break;
        }
    }
    if (!surface) return nullptr;
    // Never throws: the library decoders call this between their jump points.
    auto* picture = new (std::nothrow) CCGSurface();
    // No picture exists yet to hold the surface, so it has to be released here or it would leak.
    if (!picture) {
        surface->Release();
        return nullptr;
    }
    picture->InstallSurface(surface);
    return picture;
}

}  // namespace

CCGSurface* CreatePictureSurface(ISurfaceFactory* factory, SurfaceKind kind, int32_t width, int32_t height) {
    return MakePictureSurface(factory, kind, width, height, false);
}

CCGSurface* CreatePictureToOverwrite(ISurfaceFactory* factory, SurfaceKind kind, int32_t width, int32_t height) {
    return MakePictureSurface(factory, kind, width, height, true);
}

namespace {

constexpr uint8_t kPNGSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// Compares the last 18 bytes: the first text is 17 characters and its zero. The second is 16, so
// its zero falls on the byte before last. The final byte is tested first, which keeps strcmp
// inside the data.
bool IsTGAFooter(const uint8_t* data, int32_t size) {
    if (size < 18 || data[size - 1] != 0) return false;
    const char* text = reinterpret_cast<const char*>(data + size - 18);
    return std::strcmp(text, "TRUEVISION-XFILE.") == 0 || std::strcmp(text, "TRUEVISION-TARGA") == 0;
}

ICGDecoder* CreateFormatDecoder(int32_t format) {
    switch (format) {
    case BMP: return CreateBMPDecoder();
    case QNT: return CreateQNTDecoder();
    case JPEG: return CreateJPEGDecoder();
    case AJP: return CreateAJPDecoder();
    case PNG: return CreatePNGDecoder();
    case TGA: return CreateTGADecoder();
    default: return nullptr;
    }
}

class CDecodeCG final : public common::SuicideRefCounter<IDecodeCG2> {
public:
    CDecodeCG() : m_factory(surfacefactory::GetSurfaceFactory()) {}

    ICGSurface* Decode(uint8_t* data, int32_t size) override {
        if (!data || size <= 0) return nullptr;
        ICGDecoder* decoder = CreateFormatDecoder(GetFormat(data, size));
        if (!decoder) return nullptr;
        ICGSurface* picture = decoder->Decode(data, size, m_factory.Get());
        decoder->Release();
        return picture;
    }

    int32_t GetFormat(const uint8_t* data, int32_t size) override { return FormatOf(data, size); }

    // Static, so that CountPictureScans can use it without a front object. Signatures at the start
    // are tried before the TGA footer: a file that begins with BM and ends in that footer counts
    // as BMP. PM is recognised but has no decoder here, so Decode gives null for it.
    static int32_t FormatOf(const uint8_t* data, int32_t size) {
        if (!data || size < 3) return NotRecognised;
        if (data[0] == 'P' && data[1] == 'M') return PM;
        if (data[0] == 'B' && data[1] == 'M') return BMP;
        if (std::memcmp(data, "QNT", 3) == 0) return QNT;
        if (std::memcmp(data, "AJP", 3) == 0) return AJP;
        // Eleven bytes reach through offset 10: the five compared from offset 6 are JFIF and its
        // zero.
        if (size >= 11 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF && data[3] == 0xE0 &&
            std::memcmp(data + 6, "JFIF", 5) == 0)
            return JPEG;
        if (size >= 8 && std::memcmp(data, kPNGSignature, 8) == 0) return PNG;
        if (IsTGAFooter(data, size)) return TGA;
        return NotRecognised;
    }

    bool GetSize(const uint8_t* data, int32_t size, int32_t* width, int32_t* height) override {
        // Decoders write through both pointers unchecked, so they get locals, and the caller may
        // pass null for either. A failed query leaves zeros, which includes every JPEG, as its
        // decoder reports no size.
        int32_t w = 0;
        int32_t h = 0;
        if (width) *width = 0;
        if (height) *height = 0;
        ICGDecoder* decoder = CreateFormatDecoder(GetFormat(data, size));
        if (!decoder) return false;
        const bool known = decoder->GetSize(data, size, &w, &h);
        decoder->Release();
        if (!known) return false;
        if (width) *width = w;
        if (height) *height = h;
        return true;
    }

private:
    common::CInterfacePtr<ISurfaceFactory> m_factory;
};

// The pointer is built on the first call and returned by reference, so that Reset and Attach act
// on the shared one.
common::CInterfacePtr<IDecodeCG2>& FrontSingleton() {
    static common::CInterfacePtr<IDecodeCG2> front;
    return front;
}

}  // namespace

int32_t CountPictureScans(const uint8_t* data, int32_t size) {
    if (!data || size <= 0) return 0;
    switch (CDecodeCG::FormatOf(data, size)) {
    case JPEG: return CountJPEGScans(data, size_t(size), false);
    case AJP: {
        // The colour part's place and length, as the AJP decoder reads them.
        if (size < 28) return 0;
        const int32_t offset = LoadLE32(data + 20);
        const int32_t length = LoadLE32(data + 24);
        if (length <= 0 || !FitsIn(offset, length, size)) return 0;
        // True because the first 16 bytes of this part are masked and must be unmasked while
        // markers are sought.
        return CountJPEGScans(data + offset, size_t(length), true);
    }
    default: return 0;
    }
}

bool CreateDecodeCG() {
    FrontSingleton().Reset();
    FrontSingleton().Attach(new CDecodeCG());
    return true;
}

void DestroyDecodeCG() { FrontSingleton().Reset(); }

common::CInterfacePtr<IDecodeCG2> GetDecodeCG() { return FrontSingleton(); }

}  // namespace decodecg
