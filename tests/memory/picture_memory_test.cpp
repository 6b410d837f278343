// What a picture may cost to decode: a few bytes that declare a huge picture
// cost nothing, a declared length or a part far larger than the picture cost
// no more than the picture, and a picture that decodes costs its surface and
// little besides.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "alloc_meter.h"
#include "cg/codecs/cg_decoder.h"
#include "cg/manager/cg_description.h"
#include "cg/manager/cg_info.h"
#include "foundation/compression.h"
#include "foundation/imemory.h"
#include "graphics/surface_factory.h"
#include "tools/cg/cg_description_writer.h"
#include "tools/cg/cg_convert.h"
#include "tools/cg/cg_writers.h"

namespace {

using allocmeter::kMiB;
using cgtools::SAJPOptions;
using cgtools::SPixels;
using cgtools::SQNTOptions;

struct SDecoded {
    bool decoded = false;
    size_t peak = 0;
    std::vector<uint8_t> pixels;
};

// Decodes a copy through the front; the peak covers the picture's life.
SDecoded DecodeMetered(std::vector<uint8_t> bytes) {
    const common::CInterfacePtr<IDecodeCG2> front = cgtools::StandaloneDecoder();
    SDecoded result;
    allocmeter::CPeakMeter meter;
    ICGSurface* picture = front->Decode(bytes.data(), int32_t(bytes.size()));
    result.peak = meter.PeakBytes();
    if (picture) {
        result.decoded = true;
        for (int32_t y = 0; y < picture->GetHeight(); ++y) {
            const uint8_t* row = picture->GetPixelAddress(0, y);
            result.pixels.insert(result.pixels.end(), row, row + size_t(picture->GetWidth()) * 4);
        }
        picture->Release();
    }
    return result;
}

// Well under the 64 MB a hostile picture may cost at most.
constexpr size_t kSmallCost = kMiB;

TEST(PictureMemory, AFewBytesDeclaringTheLargestQNTAreRefusedBeforeTheSurface) {
    SQNTOptions options;
    options.width = 16384;
    options.height = 16384;
    options.rawColour = cgtools::Deflate(std::string(1000, '\0'));
    options.alpha = false;
    const std::vector<uint8_t> file = cgtools::WriteQNT(SPixels{}, options);
    ASSERT_LT(file.size(), 100u);
    const SDecoded got = DecodeMetered(file);
    EXPECT_FALSE(got.decoded);
    EXPECT_LE(got.peak, kSmallCost) << got.peak / kMiB << " MiB";
}

TEST(PictureMemory, APictureAtThePixelLimitCostsItsSurfaceAndOneRowMoreIsRefusedUnmade) {
    constexpr int64_t kLimit = decodecg::kMaxPicturePixels;
    const struct {
        int32_t width, height;
        bool decoded;
    } cases[] = {{4096, 4096, true}, {4096, 4097, false}, {16384, 1025, false}};
    cgtools::SPNGOptions grey;
    grey.colourType = 0;
    for (const auto& c : cases) {
        const std::vector<uint8_t> file = cgtools::WritePNG(
            std::vector<uint8_t>(size_t(c.width) * size_t(c.height), 0x80), c.width, c.height, grey);
        ASSERT_FALSE(file.empty());
        ASSERT_LT(file.size(), 100000u);
        const SDecoded got = DecodeMetered(file);
        EXPECT_EQ(got.decoded, c.decoded) << c.width << " x " << c.height;
        // The surface of 4 bytes a pixel, or nothing.
        EXPECT_LE(got.peak, c.decoded ? size_t(kLimit) * 4 + kSmallCost : kSmallCost)
            << c.width << " x " << c.height << ": " << got.peak / kMiB << " MiB";
    }
}

TEST(PictureMemory, AQNTCostsItsSurfaceAndNoPlanes) {
    const SPixels p = cgtools::MakeGradient(1024, 1024);
    const SDecoded got = DecodeMetered(cgtools::WriteQNT(p));
    ASSERT_TRUE(got.decoded);
    EXPECT_EQ(got.pixels, p.rgba);
    const size_t surface = size_t(1024) * 1024 * 4;
    EXPECT_LE(got.peak, surface + kSmallCost) << got.peak / kMiB << " MiB";
}

TEST(PictureMemory, AnAJPAlphaLengthFarBeyondThePictureCostsOnlyThePicture) {
    const SPixels p = cgtools::MakePattern(40, 24, 5);
    SAJPOptions options;
    options.alphaLength = 16384 * 16384;
    const SDecoded got = DecodeMetered(cgtools::WriteAJP(p, options));
    ASSERT_TRUE(got.decoded);
    ASSERT_EQ(got.pixels.size(), p.rgba.size());
    for (size_t i = 3; i < p.rgba.size(); i += 4) ASSERT_EQ(got.pixels[i], p.rgba[i]) << "alpha of pixel " << i / 4;
    EXPECT_LE(got.peak, kSmallCost) << got.peak / kMiB << " MiB";
}

TEST(PictureMemory, AnAJPColourPartOfAnotherSizeIsReadThroughOneRow) {
    // A flat 4000 x 4000 JPEG: a small part that would fill 61 MiB.
    const std::vector<uint8_t> jpeg = cgtools::WriteJPEG(std::vector<uint8_t>(size_t(4000) * 4000 * 3, 0x40), 4000, 4000, 3);
    ASSERT_FALSE(jpeg.empty());
    const SPixels p = cgtools::MakePattern(40, 24, 9);
    SAJPOptions options;
    options.rawColour = std::string(jpeg.begin(), jpeg.end());
    const SDecoded got = DecodeMetered(cgtools::WriteAJP(p, options));
    ASSERT_TRUE(got.decoded);
    ASSERT_EQ(got.pixels.size(), p.rgba.size());
    // The colour of a part of another size stays zero; the alpha is the picture's.
    for (size_t i = 0; i < p.rgba.size(); ++i) ASSERT_EQ(got.pixels[i], i % 4 == 3 ? p.rgba[i] : 0) << "byte " << i;
    EXPECT_LE(got.peak, kSmallCost) << got.peak / kMiB << " MiB";
}

// A difference CG's flag count is believed only as far as its flags go: the
// flags of four tiles stating 2^31 - 1 of them are refused before any is made
// (they are unpacked once the base has loaded, so the base loads here).
class CDescBase final : public cgmanager::ICGBaseSource {
public:
    CDescBase()
        : m_surface(surfacefactory::GetSurfaceFactory()->CreateSurface(32, 32, 32)),
          m_info(new cgmanager::CCGInfo(32, 32, 32, "base")) {}
    common::CInterfacePtr<ISurface> LoadBaseCG(const std::string&, int) override { return m_surface; }
    common::CInterfacePtr<ICGInfo> GetBaseCGInfo(const std::string&) override { return m_info; }

private:
    common::CInterfacePtr<ISurface> m_surface;
    common::CInterfacePtr<ICGInfo> m_info;
};

TEST(PictureMemory, ADifferenceFlagCountIsBelievedOnlyAsFarAsItsFlagsGo) {
    ASSERT_TRUE(surfacefactory::CreateSurfaceFactory());
    for (const int32_t count : {4, 5, 0x7FFFFFFF}) {
        cgtools::SDCFSpec spec;
        spec.width = 32;
        spec.height = 32;
        spec.baseName = "base";
        spec.flags.assign(4, 1);
        spec.flagCount = count;
        spec.picture = cgtools::WritePNG(cgtools::MakePattern(32, 32, 7));
        const std::vector<uint8_t> file = cgtools::WriteDCF(spec);
        ASSERT_LT(file.size(), 200u + spec.picture.size());
        const common::CInterfacePtr<IMemory> member(new common::CIMemory(file.data(), file.size()));
        auto zlib = quibb::CreateZlibDecompressor();
        CDescBase source;
        const auto front = decodecg::GetDecodeCG();
        cgmanager::SCGLoaded out;
        allocmeter::CPeakMeter meter;
        std::string refusal;
        // One past its flags is refused with a line for the file's name.
        const bool loaded = cgmanager::DecodeDCF(member.Get(), zlib.Get(), front.Get(), source, 0, out, &refusal);
        EXPECT_EQ(refusal.empty(), count == 4) << count;
        if (count != 4) EXPECT_FALSE(loaded) << count;
        EXPECT_LE(meter.PeakBytes(), kSmallCost) << count << ": " << meter.PeakBytes() / kMiB << " MiB";
    }
}

}  // namespace
