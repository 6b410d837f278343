/*
 * Decodes BMP and TGA files made by test writers, plus one TGA put together by hand, and compares
 * the surfaces with the source pictures. The BMP tests cover bit depths, row padding, palette
 * length and refused variants. The TGA tests do the same for raw and run-length data, and fix how
 * the decoder treats the id field, the origin flag and packets that overrun a row. Refusal shows
 * as a null picture, and the size query is checked separately because it works from less than the
 * decoder needs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cg/codecs/cg_decoder.h"
#include "cg_test_fixture.h"

namespace {

using cgtest::CGTest;
using cgtest::Picture;
using cgtest::Pixels;
using cgtools::SBMPOptions;
using cgtools::SPixels;
using cgtools::STGAOptions;

TEST_F(CGTest, BMPBitCountsDecodeBottomUpWithPaddedRows) {
    struct Case {
        int bits;
        int32_t width;
        int32_t height;
    };
    // BMP rows are padded to four bytes, and the widths are chosen for that: at 24 bits one pixel
    // takes 3 bytes plus 1, five take 15 plus 1; at 8 bits five take 5 plus 3. Rows of 32 bits
    // need no padding.
    for (const Case c : {Case{8, 1, 3}, Case{8, 5, 4}, Case{24, 1, 3}, Case{24, 5, 4}, Case{32, 1, 3}, Case{32, 6, 2}}) {
        const SPixels p = cgtools::MakePattern(c.width, c.height, uint32_t(c.bits));
        const std::string what = std::to_string(c.bits) + " bits " + std::to_string(c.width) + " wide";
        Picture picture = Decode(cgtools::WriteBMP(p, SBMPOptions{c.bits}));
        ASSERT_NE(picture, nullptr) << what;
        // 8 bits: white with the index as alpha; 32 bits: the fourth byte is dropped.
        const std::vector<uint8_t> expected = c.bits == 8 ? cgtest::WithColour(p, 255) : cgtest::WithAlpha(p, 255);
        EXPECT_EQ(Pixels(picture.get()), expected) << what;
        EXPECT_EQ(picture->HasPixels(), c.bits != 8) << what;
        // A 32-bit file gives a surface that reports alpha even though each value in it is 255.
        EXPECT_EQ(picture->HasAlpha(), c.bits != 24) << what;
        EXPECT_EQ(picture->GetOffsetX(), 0);
    }
}

TEST_F(CGTest, BMPPaletteSizePlacesTheRows) {
    const SPixels p = cgtools::MakePattern(3, 2, 4);
    // A count of 0 stands for the full 256 colours, so the rows start after 1024 palette bytes,
    // not straight after the header.
    for (const int32_t used : {16, 1, 0}) {
        const auto file = cgtools::WriteBMP(p, SBMPOptions{8, used});
        // The last 8 are two rows of three indices, each padded to four bytes. With 16 colours
        // that makes 54 + 64 + 8 = 126 bytes, with 0 it makes 1086.
        ASSERT_EQ(file.size(), 54 + 4 * size_t(used == 0 ? 256 : used) + 8) << used;
        Picture picture = Decode(file);
        ASSERT_NE(picture, nullptr) << used;
        // The indices become alpha directly, so a palette of one colour gives the same picture as
        // one of 256.
        EXPECT_EQ(Pixels(picture.get()), cgtest::WithColour(p, 255)) << used;
    }
}

TEST_F(CGTest, BMPVariantsAndShortFilesAreRefused) {
    const SPixels p = cgtools::MakePattern(4, 4);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    // Takes n bytes off the end; n must not exceed the size, or the subtraction wraps.
    auto cut = [](std::vector<uint8_t> v, size_t n) {
        v.resize(v.size() - n);
        return v;
    };
    SPixels empty{0, 4, {}};
    // The cuts follow from 4x4 pixels: 64 bytes at 32 bits leave the 54-byte header alone, and 48
    // + 1 at 24 bits leave 53, one less than a header.
    const Case cases[] = {
        {"16 bits", cgtools::WriteBMP(p, SBMPOptions{16})},
        {"4 bits", cgtools::WriteBMP(p, SBMPOptions{4})},
        {"1 bit", cgtools::WriteBMP(p, SBMPOptions{1})},
        {"top-down", cgtools::WriteBMP(p, SBMPOptions{24, 0, true})},
        {"zero width", cgtools::WriteBMP(empty, SBMPOptions{24})},
        {"one pixel byte short", cut(cgtools::WriteBMP(p, SBMPOptions{24}), 1)},
        {"8 bits, palette past the end", [&] {
             auto file = cgtools::WriteBMP(p, SBMPOptions{8, 16});
             // This is the top byte of a little-endian count that was 16. At four bytes a colour
             // the palette would take 0x1FC000040 bytes, more than 32 bits can hold, so a size
             // worked out in 32 bits would come out wrong.
             file[49] = 0x7F;  // colours used 0x7F000010
             return file;
         }()},
        {"header only", cut(cgtools::WriteBMP(p, SBMPOptions{32}), 64)},
        {"53 bytes", cut(cgtools::WriteBMP(p), 4 * 4 * 3 + 1)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decode(c.file), nullptr) << c.what;
    }
    int32_t width = 0;
    int32_t height = 0;
    const auto sixteen = cgtools::WriteBMP(p, SBMPOptions{16});
    // An unsupported depth is refused by the size query as well, not just by Decode.
    EXPECT_FALSE(front->GetSize(sixteen.data(), int32_t(sixteen.size()), &width, &height));
    const auto good = cgtools::WriteBMP(p, SBMPOptions{32});
    // The 54 header bytes are enough for the size, with none of the pixels passed in.
    EXPECT_TRUE(front->GetSize(good.data(), 54, &width, &height));
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 4);
}

// A picture with runs of equal pixels longer than one packet holds.
SPixels RunsPicture(int32_t width, int32_t height) {
    SPixels p = cgtools::MakePattern(width, height, 8);
    // Copies the row's first pixel over alternating groups of three and over the columns past 20.
    // In row 0, columns 0 to 2 match, 3 to 5 keep their own pixels, and so on; at width 300
    // columns 21 to 299 form a run of 279, while a packet holds at most 128.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if ((x / 3 + y) % 2 == 0 || x > 20) std::memcpy(p.At(x, y), p.At(0, y), 4);
    return p;
}

TEST_F(CGTest, TGARawAndRunLengthDecodeAlike) {
    struct Size {
        int32_t w;
        int32_t h;
    };
    for (const Size size : {Size{1, 1}, Size{5, 3}, Size{300, 2}}) {
        const SPixels p = RunsPicture(size.w, size.h);
        for (const int depth : {24, 32}) {
            // Type 2 is raw and type 10 run-length; both are held against the same source, so they
            // also agree with each other.
            for (const int type : {2, 10}) {
                const std::string what = "type " + std::to_string(type) + " depth " + std::to_string(depth) + " " +
                                         std::to_string(size.w) + "x" + std::to_string(size.h);
                const auto file = cgtools::WriteTGA(p, STGAOptions{type, depth});
                ASSERT_EQ(front->GetFormat(file.data(), int32_t(file.size())), TGA) << what;
                Picture picture = Decode(file);
                ASSERT_NE(picture, nullptr) << what;
                // A 24-bit file has no alpha to give, so its pixels are expected opaque.
                EXPECT_EQ(Pixels(picture.get()), depth == 32 ? p.rgba : cgtest::WithAlpha(p, 255)) << what;
                EXPECT_EQ(picture->HasAlpha(), depth == 32) << what;
            }
        }
    }
}

TEST_F(CGTest, TGAIdFieldAndOriginAreNotRead) {
    const SPixels p = cgtools::MakePattern(4, 3, 6);
    STGAOptions withId;
    // Four bytes, as long as one 32-bit pixel, so the real pixels move along by exactly one place.
    // Stored as blue, green, red, alpha, 1 2 3 4 comes out as 3 2 1 4.
    withId.idField = std::string("\x01\x02\x03\x04", 4);
    Picture shifted = Decode(cgtools::WriteTGA(p, withId));
    ASSERT_NE(shifted, nullptr);
    // The id field is read as the first stored pixel: bottom left.
    EXPECT_EQ(std::vector<uint8_t>(shifted->GetPixelAddress(0, 2), shifted->GetPixelAddress(0, 2) + 8),
              (std::vector<uint8_t>{3, 2, 1, 4, p.At(0, 2)[0], p.At(0, 2)[1], p.At(0, 2)[2], p.At(0, 2)[3]}));

    STGAOptions topLeft;
    // The flag is set in the file but the rows are still taken bottom up, so the picture comes out
    // upside down: row 0 equals source row 2.
    topLeft.topLeftOrigin = true;
    Picture flipped = Decode(cgtools::WriteTGA(p, topLeft));
    ASSERT_NE(flipped, nullptr);
    for (int32_t y = 0; y < 3; ++y)
        EXPECT_EQ(std::memcmp(flipped->GetPixelAddress(0, y), p.At(0, 2 - y), 16), 0) << "row " << y;
}

TEST_F(CGTest, TGARunLengthPacketsStayInTheirRow) {
    // A 2x2 picture whose first packet repeats one pixel 128 times: the row
    // takes two of them, the next row starts with the next packet.
    std::vector<uint8_t> file(18, 0);
    // Type, width, height and bits per pixel, set in an otherwise zero header; the values are
    // small enough for the low bytes alone.
    file[2] = 10;
    file[12] = 2;
    file[14] = 2;
    file[16] = 32;
    // The high bit marks a run and the other seven hold its length less one: 0xFF repeats 128
    // times, 0x81 twice. The first packet fills the bottom row, so its pixels come last in the
    // expected bytes.
    const std::vector<uint8_t> packets = {0xFF, 10, 20, 30, 40, 0x81, 50, 60, 70, 80};
    std::vector<uint8_t> footer(8, 0);
    // The length of 18 takes in the literal's closing zero, which with the 8 bytes before it makes
    // a footer of 26.
    const std::string signature("TRUEVISION-XFILE.", 18);
    footer.insert(footer.end(), signature.begin(), signature.end());
    std::vector<uint8_t> whole = file;
    whole.insert(whole.end(), packets.begin(), packets.end());
    whole.insert(whole.end(), footer.begin(), footer.end());
    Picture picture = Decode(whole);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(Pixels(picture.get()), (std::vector<uint8_t>{70, 60, 50, 80, 70, 60, 50, 80, 30, 20, 10, 40, 30, 20, 10, 40}));

    // Packets that run on across rows decode without writing outside the
    // surface, whatever they make of the rows.
    const SPixels p = RunsPicture(7, 5);
    STGAOptions across;
    across.type = 10;
    across.packetsAcrossRows = true;
    Picture runOn = Decode(cgtools::WriteTGA(p, across));
    // Both a refusal and a picture are accepted here; if there is one, its width must still be
    // that of the header.
    if (runOn) {
        EXPECT_EQ(runOn->GetWidth(), 7);
    }
}

TEST_F(CGTest, TGAVariantsAndShortDataAreRefused) {
    const SPixels p = RunsPicture(6, 4);
    // Cuts pixel data from in front of the footer. Cutting from the end would damage the footer,
    // and a file without one is refused anyway, which would hide what is being tested.
    auto shortened = [](std::vector<uint8_t> file, size_t n) {
        file.erase(file.end() - 26 - long(n), file.end() - 26);  // keep the footer
        return file;
    };
    auto variant = [&](int type, int depth) { return cgtools::WriteTGA(p, STGAOptions{type, depth}); };
    STGAOptions noFooter;
    noFooter.footer = false;
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    // The raw case in numbers: 6x4 at 32 bits needs 96 bytes; taking 27 leaves 69, and the
    // footer's 26 bring that to 95, one short.
    const Case cases[] = {
        {"type 3 (grey)", variant(3, 32)},
        {"type 9 (run-length colour-mapped)", variant(9, 32)},
        {"depth 16", variant(2, 16)},
        {"zero height", cgtools::WriteTGA(SPixels{6, 0, {}})},
        // The footer's 26 bytes are data to the decoder: only a shortfall
        // beyond them leaves the pixels short.
        {"raw short", shortened(variant(2, 32), 27)},
        {"run-length short", shortened(variant(10, 32), 27)},
        {"run-length cut in half", shortened(variant(10, 24), 20)},
        {"no footer", cgtools::WriteTGA(p, noFooter)},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(c.file), nullptr) << c.what;
    const auto good = variant(2, 32);
    int32_t width = 0;
    int32_t height = 0;
    EXPECT_TRUE(front->GetSize(good.data(), int32_t(good.size()), &width, &height));
    EXPECT_EQ(width, 6);
    EXPECT_EQ(height, 4);
}

}  // namespace
