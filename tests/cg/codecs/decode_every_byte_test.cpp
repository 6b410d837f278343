// The decoders that take their surfaces with the pixels unset must write
// every byte of them, on every way to a picture: whole files, and streams
// that end early but that the libraries still complete. Each case decodes
// twice, the fresh pixels set to 0x00 and then to 0xFF: a byte left unset
// differs between the two pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cg/codecs/cg_decoder.h"
#include "cg_test_fixture.h"
#include "graphics/surface_factory.h"

namespace {

using cgtest::CGTest;
using cgtest::Picture;
using cgtools::SAJPOptions;
using cgtools::SPixels;
using cgtools::SPNGOptions;
using cgtools::SQNTOptions;

// Odd sides: the rows have padding, and QNT's padded planes a column and a
// row that never reach the surface.
constexpr int32_t kEveryByteWidth = 37;
constexpr int32_t kEveryByteHeight = 21;

// Each row up to its pitch: the pixels and the padding after them.
std::vector<uint8_t> EveryByteRows(ICGSurface* picture) {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < picture->GetHeight(); ++y) {
        const uint8_t* row = picture->GetPixelAddress(0, y);
        out.insert(out.end(), row, row + picture->GetPitch());
    }
    return out;
}

std::vector<uint8_t> EveryByteCut(const std::vector<uint8_t>& bytes, size_t length) {
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(std::min(length, bytes.size())));
}

// The offset just past the first marker `code` and its length field's bytes.
size_t EveryByteAfterSegment(const std::vector<uint8_t>& jpeg, uint8_t code) {
    for (size_t i = 2; i + 3 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == code) return i + 2 + (size_t(jpeg[i + 2]) << 8 | jpeg[i + 3]);
    return jpeg.size();
}

class DecodeEveryByteTest : public CGTest {
protected:
    void TearDown() override {
        surfacefactory::SetOverwriteFillForTest(-1);
        CGTest::TearDown();
    }

    struct Case {
        std::string what;
        std::vector<uint8_t> bytes;
        bool decodes;
    };

    void ExpectEveryByteWritten(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            ASSERT_FALSE(c.bytes.empty()) << c.what;
            surfacefactory::SetOverwriteFillForTest(0x00);
            Picture zeros = Decode(c.bytes);
            surfacefactory::SetOverwriteFillForTest(0xFF);
            Picture ones = Decode(c.bytes);
            ASSERT_EQ(zeros != nullptr, ones != nullptr) << c.what;
            EXPECT_EQ(zeros != nullptr, c.decodes) << c.what;
            if (zeros) {
                EXPECT_EQ(EveryByteRows(zeros.get()), EveryByteRows(ones.get())) << c.what;
            }
        }
    }
};

TEST_F(DecodeEveryByteTest, JPEGFillsEveryRowEvenWhenTheStreamEndsEarly) {
    const std::vector<uint8_t> jpeg = cgtools::WriteJPEG(cgtools::MakeGradient(kEveryByteWidth, kEveryByteHeight));
    const size_t scan = EveryByteAfterSegment(jpeg, 0xDA);
    ASSERT_LT(scan + 16, jpeg.size());
    // libjpeg completes a stream that ends early with made-up data and a
    // warning: those pictures are handed out, so every row must be there.
    ExpectEveryByteWritten({
        {"whole file", jpeg, true},
        {"without the end marker", EveryByteCut(jpeg, jpeg.size() - 2), true},
        {"cut in the middle of the scan", EveryByteCut(jpeg, (scan + jpeg.size()) / 2), true},
        {"cut just after the scan header", EveryByteCut(jpeg, scan + 1), true},
        {"cut before the frame header", EveryByteCut(jpeg, EveryByteAfterSegment(jpeg, 0xC0) - 4), false},
    });
}

TEST_F(DecodeEveryByteTest, PNGFillsEveryPixelOrFails) {
    const SPixels p = cgtools::MakePattern(kEveryByteWidth, kEveryByteHeight, 4);
    const std::vector<uint8_t> rgba = cgtools::WritePNG(p);
    // RGB gains its alpha byte from libpng; grey is spread over four bytes
    // after the read.
    std::vector<uint8_t> rgb16(size_t(kEveryByteWidth) * kEveryByteHeight * 6);
    std::vector<uint8_t> grey(size_t(kEveryByteWidth) * kEveryByteHeight);
    for (size_t i = 0; i < rgb16.size(); ++i) rgb16[i] = uint8_t(i * 7);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t(i * 3);
    ExpectEveryByteWritten({
        {"RGBA", rgba, true},
        {"RGBA interlaced", cgtools::WritePNG(p, true), true},
        {"RGB 16 bits", cgtools::WritePNG(rgb16, kEveryByteWidth, kEveryByteHeight, SPNGOptions{2, 16, false}), true},
        {"grey interlaced", cgtools::WritePNG(grey, kEveryByteWidth, kEveryByteHeight, SPNGOptions{0, 8, true}), true},
        {"cut in the image data", EveryByteCut(rgba, rgba.size() / 2), false},
        {"without the end chunk", EveryByteCut(rgba, rgba.size() - 12), false},
    });
}

TEST_F(DecodeEveryByteTest, QNTFillsEveryPixelOrFails) {
    const SPixels p = cgtools::MakePattern(kEveryByteWidth, kEveryByteHeight, 5);
    auto with = [&](auto change) {
        SQNTOptions o;
        change(o);
        return cgtools::WriteQNT(p, o);
    };
    ExpectEveryByteWritten({
        {"colour and alpha", cgtools::WriteQNT(p), true},
        {"colour only", with([](SQNTOptions& o) { o.alpha = false; }), true},
        {"alpha only", with([](SQNTOptions& o) { o.colour = false; }), true},
        {"neither plane", with([](SQNTOptions& o) { o.colour = o.alpha = false; }), true},
        {"zero residuals", with([](SQNTOptions& o) {
             const size_t plane = size_t(kEveryByteWidth + 1) * size_t(kEveryByteHeight + 1);
             o.rawColour = cgtools::Deflate(std::string(3 * plane, '\0'));
             o.rawAlpha = cgtools::Deflate(std::string(plane, '\0'));
         }),
         true},
        {"colour stream empty", with([](SQNTOptions& o) { o.rawColour = cgtools::Deflate(""); }), false},
        // The colour is in the surface before the alpha plane fails.
        {"alpha that does not inflate", with([](SQNTOptions& o) { o.rawAlpha = std::string(40, 'z'); }), false},
    });
}

TEST_F(DecodeEveryByteTest, AJPFillsEveryPixelOrFails) {
    const SPixels p = cgtools::MakeGradient(kEveryByteWidth, kEveryByteHeight);
    const std::vector<uint8_t> jpeg = cgtools::WriteJPEG(p);
    const size_t cut = (EveryByteAfterSegment(jpeg, 0xDA) + jpeg.size()) / 2;
    auto with = [&](auto change) {
        SAJPOptions o;
        change(o);
        return cgtools::WriteAJP(p, o);
    };
    ExpectEveryByteWritten({
        {"colour and alpha", cgtools::WriteAJP(p), true},
        {"colour of another size", with([](SAJPOptions& o) { o.colourWidth = 9; }), true},
        {"colour cut in its scan",
         with([&](SAJPOptions& o) { o.rawColour = std::string(jpeg.begin(), jpeg.begin() + long(cut)); }),
         true},
        {"alpha only", with([](SAJPOptions& o) { o.colour = false; }), true},
        {"colour that does not decode", with([](SAJPOptions& o) { o.rawColour = std::string(300, 'q'); }), false},
    });
}

}  // namespace
