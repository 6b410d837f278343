/*
 * Turns PNG bytes into a QNT or AJP file in memory. ConvertPNG gets the decoder from
 * StandaloneDecoder, decodes the PNG to a surface, then either hands that surface to the QNT
 * encoder or copies its pixels out for WriteAJP.
 */
#include "tools/cg/cg_convert.h"

#include <cstring>

#include "cg/codecs/cg_decoder.h"
#include "cg/codecs/cg_encoder.h"
#include "foundation/imemory.h"
#include "graphics/surface_factory.h"
#include "tools/cg/cg_writers.h"

namespace cgtools {

common::CInterfacePtr<IDecodeCG2> StandaloneDecoder() {
    if (!surfacefactory::GetSurfaceFactory().IsValid()) surfacefactory::CreateSurfaceFactory();
    if (!decodecg::GetDecodeCG().IsValid()) decodecg::CreateDecodeCG();
    return decodecg::GetDecodeCG();
}

bool ConvertPNG(const std::vector<uint8_t>& png, ConvertTarget target, std::vector<uint8_t>& out, std::string& error) {
    // Cleared first, so a failed conversion leaves out empty.
    out.clear();
    common::CInterfacePtr<IDecodeCG2> front = StandaloneDecoder();
    std::vector<uint8_t> bytes = png;
    const int32_t size = int32_t(bytes.size());
    // The size test must stay first: for an oversized input the narrowed size is meaningless, and
    // the short circuit keeps it from being used.
    if (bytes.size() > INT32_MAX || front->GetFormat(bytes.data(), size) != PNG) {
        error = "not a PNG file";
        return false;
    }
    common::CInterfacePtr<ICGSurface> picture(front->Decode(bytes.data(), size));
    if (!picture.IsValid()) {
        error = "the PNG is broken or of a kind the runtime does not read (grey with alpha, 16-bit RGBA, below 8 bits)";
        return false;
    }
    if (target == ConvertTarget::QNT) {
        IEncodeCG* encoder = encodecg::CreateEncodeCG(kIID_IEncodeCGQNT);
        common::CInterfacePtr<IMemory> file(encoder->Encode(picture.Get(), 0));
        // Released by hand, as encoder is a raw pointer, and before the check so that the failure
        // return does not leak it.
        encoder->Release();
        if (!file.IsValid()) {
            error = "the QNT encoder failed";
            return false;
        }
        out.assign(file->GetBuffer(), file->GetBuffer() + file->GetSize());
        return true;
    }
    SPixels pixels{picture->GetWidth(), picture->GetHeight(), {}};
    // Widened before multiplying, because width * height * 4 can exceed 32 bits: 40000 by 40000
    // needs 6.4 billion bytes.
    pixels.rgba.resize(size_t(pixels.width) * size_t(pixels.height) * 4);
    // Copied row by row, so nothing depends on how far apart the surface keeps its rows.
    for (int32_t y = 0; y < pixels.height; ++y)
        std::memcpy(pixels.At(0, y), picture->GetPixelAddress(0, y), size_t(pixels.width) * 4);
    SAJPOptions options;
    options.colour = picture->HasPixels();
    options.alpha = picture->HasAlpha();
    out = WriteAJP(pixels, options);
    return true;
}

}  // namespace cgtools
