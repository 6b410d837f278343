/*
 * Drives PNG and JPEG through the decoder front, and JPEG through its encoder as well. For PNG,
 * made-up samples are written in each colour type and depth, and the decoded pixels are compared
 * with a separate model of what the decoder should produce; cut, corrupted and oversized files
 * must give no picture. JPEG is lossy, so its pixels are held to a largest difference instead, and
 * the scan limit is tested on a bare JPEG and on the same bytes inside an AJP.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cg/codecs/cg_decoder.h"
#include "cg/codecs/cg_encoder.h"
#include "cg_test_fixture.h"

namespace {

using cgtest::CGTest;
using cgtest::EncodeTest;
using cgtest::Picture;
using cgtest::Pixels;
using cgtools::SPixels;
using cgtools::SPNGOptions;

constexpr int32_t kPngWidth = 5;
constexpr int32_t kPngHeight = 3;

// Samples per pixel by PNG colour type; grey (0) and palette (3) have one.
int ChannelsOf(int colourType) {
    switch (colourType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
    }
}

std::vector<uint8_t> SamplesFor(int colourType, int bitDepth) {
    // A row is rounded up to whole bytes: five grey pixels at depth 1 give (5 + 7) / 8 = 1 byte,
    // five RGB pixels at depth 16 give 30.
    const size_t rowBytes = (size_t(kPngWidth) * size_t(ChannelsOf(colourType)) * size_t(bitDepth) + 7) / 8;
    std::vector<uint8_t> samples(rowBytes * kPngHeight);
    // A fixed seed for each type and depth gives the same bytes on every run. The bytes are taken
    // from bits 20 to 27, because the low bits of such a generator repeat quickly.
    uint32_t state = uint32_t(colourType * 31 + bitDepth);
    for (uint8_t& b : samples) {
        state = state * 1103515245u + 12345u;
        b = uint8_t(state >> 20);
    }
    return samples;
}

// What the decoder makes of the samples: grey and palette become a white
// picture with the sample (its high byte) or index as alpha.
std::vector<uint8_t> ExpectedFor(int colourType, int bitDepth, const std::vector<uint8_t>& s) {
    // This is zero for depths below 8, so the function holds just for 8 and 16 bits; the caller
    // skips refused files before it gets here.
    const size_t sampleBytes = size_t(bitDepth / 8);
    const size_t pixelBytes = sampleBytes * size_t(ChannelsOf(colourType));
    std::vector<uint8_t> out;
    for (size_t i = 0; i < size_t(kPngWidth * kPngHeight); ++i) {
        const uint8_t* in = s.data() + i * pixelBytes;
        if (colourType == 0 || colourType == 3) {
            out.insert(out.end(), {255, 255, 255, in[0]});
        } else {
            // PNG stores 16-bit samples high byte first, so depth 16 takes in[0], in[2] and in[4].
            // For type 6, in[3] is alpha just at depth 8, which is enough because 16-bit RGBA is
            // refused.
            out.insert(out.end(), {in[0], in[sampleBytes], in[2 * sampleBytes],
                                   uint8_t(colourType == 6 ? in[3] : 255)});
        }
    }
    return out;
}

TEST_F(CGTest, PNGColourTypesAndDepthsAreAcceptedOrRefused) {
    struct Case {
        int colourType;
        int bitDepth;
        bool decodes;
        bool hasPixels;
        bool hasAlpha;
    };
    const Case cases[] = {
        {0, 8, true, false, true},   {0, 16, true, false, true}, {3, 8, true, false, true},
        {2, 8, true, true, false},   {2, 16, true, true, false}, {6, 8, true, true, true},
        {4, 8, false, false, false}, {4, 16, false, false, false}, {6, 16, false, false, false},
        {0, 1, false, false, false}, {0, 2, false, false, false}, {0, 4, false, false, false},
        {3, 1, false, false, false}, {3, 2, false, false, false}, {3, 4, false, false, false},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> samples = SamplesFor(c.colourType, c.bitDepth);
        for (const bool interlaced : {false, true}) {
            const auto file =
                cgtools::WritePNG(samples, kPngWidth, kPngHeight, SPNGOptions{c.colourType, c.bitDepth, interlaced});
            const std::string what = "type " + std::to_string(c.colourType) + " depth " + std::to_string(c.bitDepth) +
                                     (interlaced ? " interlaced" : "");
            ASSERT_FALSE(file.empty()) << what;
            int32_t width = 0;
            int32_t height = 0;
            // The size comes from the header, so it is reported even for the types that Decode
            // refuses.
            EXPECT_TRUE(front->GetSize(file.data(), int32_t(file.size()), &width, &height)) << what;
            EXPECT_EQ(width, kPngWidth) << what;
            EXPECT_EQ(height, kPngHeight) << what;
            Picture picture = Decode(file);
            ASSERT_EQ(picture != nullptr, c.decodes) << what;
            if (!picture) continue;
            EXPECT_EQ(picture->HasPixels(), c.hasPixels) << what;
            EXPECT_EQ(picture->HasAlpha(), c.hasAlpha) << what;
            EXPECT_EQ(picture->GetOffsetX(), 0);
            EXPECT_EQ(Pixels(picture.get()), ExpectedFor(c.colourType, c.bitDepth, samples)) << what;
        }
    }
}

TEST_F(CGTest, PNGInterlacedTwinDecodesToTheSamePixels) {
    const SPixels p = cgtools::MakePattern(19, 11, 5);
    Picture plain = Decode(cgtools::WritePNG(p, false));
    Picture interlaced = Decode(cgtools::WritePNG(p, true));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(interlaced, nullptr);
    EXPECT_EQ(Pixels(plain.get()), p.rgba);
    EXPECT_EQ(Pixels(interlaced.get()), p.rgba);
}

TEST_F(CGTest, BrokenPNGFailsCleanly) {
    const std::vector<uint8_t> good = cgtools::WritePNG(cgtools::MakePattern(16, 16, 2));
    ASSERT_NE(Decode(good), nullptr);
    // 8 bytes are the signature, 24 end inside the IHDR chunk, 33 just after it, and 40 a little
    // further; the last length drops the 12-byte end chunk and one byte before it.
    for (const size_t length : {size_t(8), size_t(24), size_t(33), size_t(40), good.size() / 2, good.size() - 13}) {
        EXPECT_EQ(Decode(std::vector<uint8_t>(good.begin(), good.begin() + long(length))), nullptr) << length;
    }
    std::vector<uint8_t> corrupt = good;
    corrupt[good.size() / 2] ^= 0x40;  // inside the image data: its check fails
    EXPECT_EQ(Decode(corrupt), nullptr);
    // An IHDR beyond the picture cap is refused before any row is read.
    std::vector<uint8_t> huge = cgtools::WritePNG(std::vector<uint8_t>(16385, 7), 16385, 1, SPNGOptions{0, 8, false});
    ASSERT_FALSE(huge.empty());
    EXPECT_EQ(Decode(huge), nullptr);
}

TEST_F(CGTest, JPEGDecodesColourAtFullSizeAndNeverReportsItsSize) {
    const SPixels p = cgtools::MakeGradient(33, 17);
    const std::vector<uint8_t> file = cgtools::WriteJPEG(p);
    ASSERT_EQ(front->GetFormat(file.data(), int32_t(file.size())), JPEG);
    // 4:2:0: the frame header gives the first component 2x2 samples a block.
    size_t frame = 2;
    while (frame + 12 < file.size() && !(file[frame] == 0xFF && file[frame + 1] == 0xC0)) ++frame;
    // In the frame header the component count is 9 bytes past the marker's start and the first
    // component's sampling factors 11 bytes past; 0x22 is two across and two down.
    ASSERT_LT(frame + 12, file.size());
    EXPECT_EQ(file[frame + 9], 3);
    EXPECT_EQ(file[frame + 11], 0x22);
    int32_t width = 5;
    int32_t height = 5;
    // The front gives no size for a JPEG and zeroes both outputs, though the same file decodes
    // below.
    EXPECT_FALSE(front->GetSize(file.data(), int32_t(file.size()), &width, &height));
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    Picture picture = Decode(file);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), 33);
    EXPECT_EQ(picture->GetHeight(), 17);
    EXPECT_TRUE(picture->HasPixels());
    EXPECT_FALSE(picture->HasAlpha());
    EXPECT_LE(cgtest::MaxDifference(Pixels(picture.get()), cgtest::WithAlpha(p, 255)), 16);
}

TEST_F(CGTest, GreyAndBrokenJPEGAreRefused) {
    const auto grey = cgtools::WriteJPEG(std::vector<uint8_t>(8 * 8, 90), 8, 8, 1);
    ASSERT_EQ(front->GetFormat(grey.data(), int32_t(grey.size())), JPEG);
    EXPECT_EQ(Decode(grey), nullptr);
    const auto good = cgtools::WriteJPEG(cgtools::MakeGradient(16, 16));
    // The start marker and the JFIF segment take 2 + 18 bytes, so the stream stops before a frame
    // header.
    std::vector<uint8_t> noFrame(good.begin(), good.begin() + 20);
    EXPECT_EQ(Decode(noFrame), nullptr);
    // Eleven bytes reach the zero after JFIF, so the format is still recognised; the run of 0xFF
    // after them never gives a marker code.
    std::vector<uint8_t> junk(good.begin(), good.begin() + 11);
    junk.insert(junk.end(), 200, 0xFF);
    EXPECT_EQ(Decode(junk), nullptr);
}

// Each scan of a progressive stream is a pass over the whole picture, so the
// scans are counted from the markers and a stream of too many is refused
// before any is decoded, alone or as an AJP's colour part; an exact count
// also holds for a part whose first bytes are masked.
TEST_F(CGTest, AJPEGOfMoreScansThanTheLimitIsRefusedAloneAndInAnAJP) {
    const SPixels p = cgtools::MakeGradient(48, 40);
    // Ten scans is the stream as libjpeg writes it; the other two sit on either side of the limit,
    // which is itself allowed.
    const struct {
        int32_t scans;
        bool decodes;
    } cases[] = {{10, true}, {decodecg::kMaxJPEGScans, true}, {decodecg::kMaxJPEGScans + 1, false}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> jpeg = cgtools::WriteProgressiveJPEG(p, c.scans);
        ASSERT_FALSE(jpeg.empty());
        ASSERT_EQ(front->GetFormat(jpeg.data(), int32_t(jpeg.size())), JPEG);
        EXPECT_EQ(decodecg::CountPictureScans(jpeg.data(), int32_t(jpeg.size())), c.scans);
        cgtools::SAJPOptions options;
        // The AJP carries the same JPEG as its colour part, so both files must give the same count
        // and the same verdict.
        options.rawColour = std::string(jpeg.begin(), jpeg.end());
        const std::vector<uint8_t> ajp = cgtools::WriteAJP(p, options);
        EXPECT_EQ(decodecg::CountPictureScans(ajp.data(), int32_t(ajp.size())), c.scans);
        const Picture picture = Decode(jpeg);
        const Picture withAlpha = Decode(ajp);
        ASSERT_EQ(picture != nullptr, c.decodes) << c.scans << " scans";
        ASSERT_EQ(withAlpha != nullptr, c.decodes) << c.scans << " scans in an AJP";
        if (!c.decodes) continue;
        EXPECT_EQ(picture->GetWidth(), p.width);
        EXPECT_EQ(withAlpha->GetHeight(), p.height);
        // A repeated refinement refines again: only the stream as libjpeg
        // wrote it keeps its colours.
        if (c.scans > 10) continue;
        EXPECT_LE(cgtest::MaxDifference(Pixels(picture.get()), cgtest::WithAlpha(p, 255)), 16);
        EXPECT_LE(cgtest::MaxDifference(Pixels(withAlpha.get()), p.rgba), 16);
    }
    // The other formats have no scans to count.
    const std::vector<uint8_t> png = cgtools::WritePNG(p);
    EXPECT_EQ(decodecg::CountPictureScans(png.data(), int32_t(png.size())), 0);
}

TEST_F(EncodeTest, JPEGKeepsColourAndDropsAlpha) {
    SPixels p = cgtools::MakeGradient(32, 16);
    for (int32_t x = 0; x < 32; ++x) p.At(x, 5)[3] = 0;  // a transparent row keeps its colour
    ISurface* surface = MakeSurface(0, p);
    const std::vector<uint8_t> file = Encode(kIID_IEncodeCGJPEG, surface);
    surface->Release();
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(front->GetFormat(file.data(), int32_t(file.size())), JPEG);
    Picture picture = Decode(file);
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->HasAlpha());
    // The pixels are compared with alpha 255, since a JPEG has no alpha plane; the zero alpha in
    // row 5 must not have changed that row's colour.
    EXPECT_LE(cgtest::MaxDifference(Pixels(picture.get()), cgtest::WithAlpha(p, 255)), 24);
}

TEST_F(EncodeTest, JPEGLibraryErrorFailsTheEncodeInsteadOfEndingTheProcess) {
    // Wider than libjpeg will write: its error exit must come back to us.
    ISurface* surface = surfacefactory::GetSurfaceFactory()->CreateSurface(65501, 1, 32);
    ASSERT_NE(surface, nullptr);
    // libjpeg's limit is 65500 pixels a side, one below this width; the Encode helper returns an
    // empty vector when the encoder gives no memory.
    EXPECT_TRUE(Encode(kIID_IEncodeCGJPEG, surface).empty());
    surface->Release();
}

}  // namespace
