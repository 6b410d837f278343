#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cg/codecs/cg_decoder.h"
#include "cg/codecs/cg_encoder.h"
#include "foundation/imemory.h"
#include "picture_fuzz_common.h"
#include "tools/cg/cg_convert.h"

namespace picturefuzz {

namespace {

IDecodeCG* Front() {
    static IDecodeCG* front = cgtools::StandaloneDecoder().Detach();
    return front;
}

void ForceSignature(int32_t format, std::vector<uint8_t>& bytes) {
    static const uint8_t kPNG[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    static const uint8_t kJFIF[11] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0};
    auto put = [&](const void* signature, size_t n) {
        if (bytes.size() < std::max<size_t>(n, 3)) bytes.resize(std::max<size_t>(n, 3), 0);
        std::memcpy(bytes.data(), signature, n);
    };
    switch (format) {
    case BMP: put("BM", 2); break;
    case QNT: put("QNT", 3); break;
    case AJP: put("AJP", 3); break;
    case PNG: put(kPNG, 8); break;
    case JPEG: put(kJFIF, 11); break;
    case TGA: {
        static const char kFooter[18] = "TRUEVISION-XFILE.";
        if (bytes.size() < 18 || std::memcmp(bytes.data() + bytes.size() - 18, kFooter, 18) != 0)
            bytes.insert(bytes.end(), kFooter, kFooter + 18);
        break;
    }
    default: break;
    }
}

// The QNT encoder must give back what it was handed.
void CheckQNTRoundTrip(ICGSurface* picture) {
    IEncodeCG* encoder = encodecg::CreateEncodeCG(kIID_IEncodeCGQNT);
    IMemory* file = encoder->Encode(picture, 0);
    encoder->Release();
    if (!file) std::abort();
    ICGSurface* again = Front()->Decode(file->GetBuffer(), file->GetSize());
    if (!again || again->GetWidth() != picture->GetWidth() || again->GetHeight() != picture->GetHeight()) std::abort();
    for (int32_t y = 0; y < picture->GetHeight(); ++y) {
        const uint8_t* a = picture->GetPixelAddress(0, y);
        const uint8_t* b = again->GetPixelAddress(0, y);
        for (int32_t x = 0; x < picture->GetWidth() * 4; ++x) {
            const bool colour = x % 4 != 3;
            if ((colour ? picture->HasPixels() : picture->HasAlpha()) && a[x] != b[x]) std::abort();
        }
    }
    again->Release();
    file->Release();
}

}  // namespace

int FuzzPicture(int32_t format, const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    ForceSignature(format, bytes);
    IDecodeCG* front = Front();
    const int32_t count = int32_t(bytes.size());
    // Only a TGA, known by its end, can still begin like another format.
    if (front->GetFormat(bytes.data(), count) != format) {
        if (format != TGA) std::abort();
        return 0;
    }
    // Every picture is decoded as the runtime decodes it, whatever size it
    // announces: what the decoder accepts is what a hostile file costs.
    const std::vector<uint8_t> before = bytes;
    ICGSurface* picture = front->Decode(bytes.data(), count);
    // The AJP decoder unmasks in place: whatever happened, the bytes are back.
    if (bytes != before) std::abort();
    if (!picture) return 0;
    if (picture->GetWidth() < 1 || picture->GetHeight() < 1 || picture->GetBitsPerPixel() != 32) std::abort();
    if (int64_t{picture->GetWidth()} * picture->GetHeight() <= 256 * 256) CheckQNTRoundTrip(picture);
    picture->Release();
    return 0;
}

}  // namespace picturefuzz
