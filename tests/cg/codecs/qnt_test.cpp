/*
 * Pins down the QNT format from both ends. The decoder tests build files with chosen header fields
 * or hand-made residual streams, so that each rule shows by itself: where the planes start, how
 * blocks are ordered, how values are predicted, and which sizes and streams are refused. The
 * encoder tests then send surfaces through the encoder and back through the decoder, which must be
 * lossless, and check the header it writes. Byte offsets such as 36 and 40, for the colour and
 * alpha stream sizes, recur throughout.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cg/codecs/cg_decoder.h"
#include "cg/codecs/cg_encoder.h"
#include "cg_test_fixture.h"
#include "foundation/imemory.h"

namespace {

using cgtest::CGTest;
using cgtest::EncodeTest;
using cgtest::Picture;
using cgtest::Pixels;
using cgtools::SPixels;
using cgtools::SQNTOptions;

// Reads four bytes in the machine's own byte order; memcpy keeps an unaligned offset legal. The
// caller must see to it that at + 4 lies within the bytes.
int32_t Field(const std::vector<uint8_t>& bytes, size_t at) {
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

std::vector<uint8_t> Residuals(const SPixels& p) {
    // The colour plane as the writer makes it, to cut and corrupt.
    SQNTOptions options;
    options.alpha = false;
    const auto file = cgtools::WriteQNT(p, options);
    // The header is 68 bytes here, and with no alpha plane the colour stream runs to the end of
    // the file.
    return std::vector<uint8_t>(file.begin() + 68, file.end());
}

TEST_F(CGTest, QNTVersionsAndHeaderSizesPlaceTheColourPlane) {
    struct Case {
        int32_t version;
        int32_t headerSize;
        int32_t x;
        int32_t y;
    };
    const SPixels p = cgtools::MakePattern(5, 3);
    // The list mixes offsets of both signs with header sizes other than the usual 68, so in
    // versions 1 and 2 the plane must be found through the size in the header and not at a fixed
    // place.
    for (const Case c : {Case{0, -1, 3, 4}, Case{1, -1, -7, 0}, Case{2, -1, 0, -9}, Case{1, 52, 1, 1},
                         Case{2, 100, -1, -1}, Case{2, 44, 0, 0}}) {
        SQNTOptions options;
        options.version = c.version;
        options.headerSize = c.headerSize;
        options.x = c.x;
        options.y = c.y;
        std::vector<uint8_t> file = cgtools::WriteQNT(p, options);
        // Later versions keep the alpha size at byte 40; taken as a size in version 0, 0x5A5A5A5A
        // would run past the data.
        if (c.version == 0) std::memset(file.data() + 40, 0x5A, 8);  // never read
        Picture picture = Decode(file);
        ASSERT_NE(picture, nullptr) << "version " << c.version << " header " << c.headerSize;
        EXPECT_EQ(Pixels(picture.get()), p.rgba) << "version " << c.version << " header " << c.headerSize;
        EXPECT_EQ(picture->GetOffsetX(), c.x);
        EXPECT_EQ(picture->GetOffsetY(), c.y);
        EXPECT_EQ(picture->GetExtra(5), 0);
        EXPECT_TRUE(picture->HasPixels());
        EXPECT_TRUE(picture->HasAlpha());
    }
}

// Worked for blue: the top right stores 10 - 30 = -20 as 236, and the bottom left 10 - 50 = -40 as
// 216. The bottom right is predicted as (30 + 50) / 2 = 40, so 40 - 70 = -30 is stored as 226.
// Red's sum of 200 + 200 held in one byte would be 144 and halve to 72.
TEST_F(CGTest, QNTResidualsAreThePredictionMinusTheValue) {
    // Blue: the 2x2 values 10 30 / 50 70, stored top-left, bottom-left,
    // top-right, bottom-right. Red: 200 everywhere, which needs the left and
    // above sum kept past 255 before halving. Green: all 0.
    const std::string colour = {10, char(216), char(236), char(226), 0, 0, 0, 0, char(200), 0, 0, 0};
    // Alpha is stored row by row, not in 2 x 2 blocks: 5, then 5 + 5 = 10, below them 5 + 6 = 11,
    // and last the floor of (10 + 11) / 2 less 3, which is 7.
    const std::string alpha = {5, char(251), char(250), 3};
    SQNTOptions options;
    options.rawColour = cgtools::Deflate(colour);
    options.rawAlpha = cgtools::Deflate(alpha);
    options.width = 2;
    options.height = 2;
    // The options supply both streams and the size, so the picture itself can be empty.
    Picture picture = Decode(cgtools::WriteQNT(SPixels{}, options));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(Pixels(picture.get()), (std::vector<uint8_t>{200, 0, 10, 5, 200, 0, 30, 10, 200, 0, 50, 11, 200, 0, 70, 7}));
}

TEST_F(CGTest, QNTBlockOrderOverSeveralBlocksAndBlockRows) {
    // 18 x 6: nine blocks a block row, three block rows, so that both the
    // order inside a block and the order of blocks and block rows show, and
    // rows long enough for the vector paths. The blue residual of pixel
    // (x, y) is 20 y + x; each block lists top-left, bottom-left, top-right,
    // bottom-right.
    const std::string blue = {
        0,  20, 1,  21, 2,  22, 3,  23, 4,  24, 5,  25, 6,  26, 7,  27, 8,  28, 9,  29, 10, 30, 11, 31,
        12, 32, 13, 33, 14, 34, 15, 35, 16, 36, 17, 37,  // block row 0
        40, 60, 41, 61, 42, 62, 43, 63, 44, 64, 45, 65, 46, 66, 47, 67, 48, 68, 49, 69, 50, 70, 51, 71,
        52, 72, 53, 73, 54, 74, 55, 75, 56, 76, 57, 77,  // block row 1
        80, 100, 81, 101, 82, 102, 83, 103, 84, 104, 85, 105, 86, 106, 87, 107, 88, 108, 89, 109, 90, 110,
        91, 111, 92, 112, 93, 113, 94, 114, 95, 115, 96, 116, 97, 117,  // block row 2
    };
    // Green carries the same residuals; red is 200 at the top left and
    // predicted exactly everywhere else.
    std::string red(blue.size(), '\0');
    // The other residuals are 0, so each value equals its prediction and 200 spreads over the
    // whole plane.
    red[0] = char(200);
    // Blue as the prediction restores it: along the top row the left
    // neighbour minus the residual, down the left column the one above, else
    // the floor of their mean.
    const uint8_t expectedBlue[6][18] = {
        {0, 255, 253, 250, 246, 241, 235, 228, 220, 211, 201, 190, 178, 165, 151, 136, 120, 103},
        {236, 224, 216, 210, 204, 197, 190, 182, 173, 163, 152, 140, 127, 113, 98, 82, 65, 47},
        {196, 169, 150, 137, 126, 116, 107, 97, 87, 76, 64, 51, 37, 22, 6, 245, 99, 16},
        {136, 91, 58, 34, 16, 1, 244, 103, 27, 238, 81, 251, 72, 230, 44, 69, 8, 191},
        {56, 248, 71, 225, 36, 189, 130, 29, 196, 128, 14, 41, 220, 132, 250, 64, 196, 96},
        {212, 129, 254, 136, 238, 108, 13, 170, 75, 248, 21, 176, 86, 252, 137, 241, 102, 238},
    };
    SQNTOptions options;
    // Blue comes first, then green, then red, each of 18 x 6 = 108 bytes.
    options.rawColour = cgtools::Deflate(blue + blue + red);
    options.alpha = false;
    options.width = 18;
    options.height = 6;
    Picture picture = Decode(cgtools::WriteQNT(SPixels{}, options));
    ASSERT_NE(picture, nullptr);
    // Pixel (1, 1) shows the rule: left 236 and above 255 have the mean 245, and 245 - 21 = 224.
    // Results wrap at 256, as in the top row, where 0 - 1 gives 255.
    std::vector<uint8_t> expected;
    for (const auto& row : expectedBlue)
        for (const uint8_t b : row) expected.insert(expected.end(), {200, b, b, 255});
    EXPECT_EQ(Pixels(picture.get()), expected);
}

TEST_F(CGTest, QNTPlanesChooseTheSurface) {
    const SPixels p = cgtools::MakePattern(3, 3, 7);
    struct Case {
        const char* what;
        bool colour;
        bool alpha;
        int32_t bitDepth;
        bool decodes;
        bool hasPixels;
        bool hasAlpha;
        std::vector<uint8_t> expected;
    };
    // Depth 32 is refused even when there is no plane at all; just the picture with alpha alone
    // gets by with it.
    const Case cases[] = {
        {"colour and alpha", true, true, 24, true, true, true, p.rgba},
        {"colour only: alpha 255", true, false, 24, true, true, false, cgtest::WithAlpha(p, 255)},
        {"alpha only: colour stays 0, depth unread", false, true, 32, true, false, true, cgtest::WithColour(p, 0)},
        {"neither: the factory's surface", false, false, 24, true, true, false, std::vector<uint8_t>(36, 0)},
        {"colour at depth 32", true, true, 32, false, false, false, {}},
        {"neither at depth 32", false, false, 32, false, false, false, {}},
    };
    for (const Case& c : cases) {
        SQNTOptions options;
        options.colour = c.colour;
        options.alpha = c.alpha;
        options.bitDepth = c.bitDepth;
        options.x = -4;
        Picture picture = Decode(cgtools::WriteQNT(p, options));
        ASSERT_EQ(picture != nullptr, c.decodes) << c.what;
        if (!picture) continue;
        EXPECT_EQ(picture->HasPixels(), c.hasPixels) << c.what;
        EXPECT_EQ(picture->HasAlpha(), c.hasAlpha) << c.what;
        EXPECT_EQ(Pixels(picture.get()), c.expected) << c.what;
        EXPECT_EQ(picture->GetOffsetX(), -4) << c.what;
    }
}

TEST_F(CGTest, QNTStreamsMustFillTheirPlanesExactly) {
    // 4 x 3: the planes are padded to 4 x 4, 48 colour and 16 alpha bytes.
    const SPixels p = cgtools::MakePattern(4, 3, 3);
    // The half cut and the flipped last byte start from this real stream; it has no alpha behind
    // it, so its last byte is the last of the check.
    const std::vector<uint8_t> plane = Residuals(p);
    const std::string zeros48(48, '\0');
    struct Case {
        const char* what;
        std::string colour;
        std::optional<std::string> alpha;
        bool decodes;
    };
    // A plane one byte short or over fails, but bytes that follow a complete stream are ignored.
    // The 12-byte alpha is the three visible rows without the padded fourth.
    const Case cases[] = {
        {"zero residuals", cgtools::Deflate(zeros48), std::nullopt, true},
        {"zero residuals with alpha", cgtools::Deflate(zeros48), cgtools::Deflate(std::string(16, '\0')), true},
        {"bytes after the stream's check", cgtools::Deflate(zeros48) + "\x01\x02\x03", std::nullopt, true},
        {"empty stream", cgtools::Deflate(""), std::nullopt, false},
        {"a byte short", cgtools::Deflate(zeros48.substr(1)), std::nullopt, false},
        {"a byte over", cgtools::Deflate(zeros48 + '\0'), std::nullopt, false},
        {"alpha without its padding row", cgtools::Deflate(zeros48), cgtools::Deflate(std::string(12, '\0')), false},
        {"alpha a byte over", cgtools::Deflate(zeros48), cgtools::Deflate(std::string(17, '\0')), false},
        {"garbage", std::string(20, '\x33'), std::nullopt, false},
        {"stream cut in half", std::string(plane.begin(), plane.begin() + long(plane.size() / 2)), std::nullopt,
         false},
        {"stream with a flipped check byte", [&] {
             std::string s(plane.begin(), plane.end());
             s.back() = char(s.back() ^ 1);
             return s;
         }(),
         std::nullopt, false},
        // The check is the stream's last four bytes, wherever the data ends.
        {"stream with its first check byte flipped", [&] {
             std::string s = cgtools::Deflate(zeros48);
             // A zlib stream ends in a four-byte Adler-32 with the high byte first, so size() - 4
             // is its first byte.
             s[s.size() - 4] = char(s[s.size() - 4] ^ 0x80);
             return s;
         }(),
         std::nullopt, false},
        {"stream with its check cut short", [&] {
             std::string s = cgtools::Deflate(zeros48);
             // All 48 bytes can still be inflated; just the check is incomplete, and that alone
             // must fail the decode.
             s.pop_back();
             return s;
         }(),
         std::nullopt, false},
    };
    for (const Case& c : cases) {
        SQNTOptions options;
        options.rawColour = c.colour;
        options.alpha = c.alpha.has_value();
        options.rawAlpha = c.alpha;
        Picture picture = Decode(cgtools::WriteQNT(p, options));
        ASSERT_EQ(picture != nullptr, c.decodes) << c.what;
        // Zero residuals restore to zero everywhere, alpha to 255 without
        // an alpha plane.
        if (picture) {
            // These 48 bytes are 4 x 3 pixels of four bytes, not the padded colour plane of the
            // same length.
            EXPECT_EQ(Pixels(picture.get()),
                      cgtest::WithAlpha(SPixels{4, 3, std::vector<uint8_t>(48, 0)}, c.alpha ? 0 : 255))
                << c.what;
        }
    }
    // The whole colour plane as the writer makes it.
    SQNTOptions options;
    options.alpha = false;
    EXPECT_NE(Decode(cgtools::WriteQNT(p, options)), nullptr);
}

TEST_F(CGTest, QNTSizesThatRunPastTheDataAreRefused) {
    const SPixels p = cgtools::MakePattern(4, 4);
    const auto good = cgtools::WriteQNT(p);
    const int32_t colourSize = Field(good, 36);
    const int32_t alphaSize = Field(good, 40);
    struct Case {
        const char* what;
        SQNTOptions options;
    };
    auto with = [](auto change) {
        SQNTOptions o;
        change(o);
        return o;
    };
    // The alpha stream follows the colour stream, so a colour size one too large would still lie
    // within the file; it has to exceed both together. For alpha, the last plane, one more byte is
    // enough.
    const Case cases[] = {
        {"colour size past the end", with([&](SQNTOptions& o) { o.colourSize = colourSize + alphaSize + 1; })},
        {"alpha size past the end", with([&](SQNTOptions& o) { o.alphaSize = alphaSize + 1; })},
        {"huge alpha size", with([](SQNTOptions& o) { o.alphaSize = INT32_MAX; })},
        {"header size past the end", with([](SQNTOptions& o) { o.headerSize = 4000; o.rawColour = ""; o.rawAlpha = ""; o.colourSize = 10; })},
        {"negative header size", with([](SQNTOptions& o) { o.version = 2; o.headerSize = 44; })},
        {"width over the cap", with([](SQNTOptions& o) { o.width = 16385; })},
        {"height over the cap", with([](SQNTOptions& o) { o.height = 16385; })},
        {"zero width", with([](SQNTOptions& o) { o.width = 0; })},
        {"negative height", with([](SQNTOptions& o) { o.height = -4; })},
        {"version 3", with([](SQNTOptions& o) { o.version = 3; })},
        {"version -1", with([](SQNTOptions& o) { o.version = -1; })},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = cgtools::WriteQNT(p, c.options);
        // The negative size is put into the field at byte 8 after the file is made, so the writer
        // lays the file out with 44.
        if (std::string(c.what) == "negative header size") {
            const int32_t negative = -8;
            std::memcpy(file.data() + 8, &negative, 4);
        }
        EXPECT_EQ(Decode(file), nullptr) << c.what;
    }
    // A plane that ends exactly at the end of the data is whole.
    EXPECT_NE(Decode(good), nullptr);
}

TEST_F(CGTest, QNTSizeComesFromTheLeadingBytesAlone) {
    const SPixels p = cgtools::MakePattern(6, 3);
    struct Case {
        int32_t version;
        size_t needed;
    };
    // Versions 1 and 2 need the 44 bytes up to the end of the alpha size at 40, while version 0
    // needs 40. One byte less must fail and zero the width.
    for (const Case c : {Case{0, 40}, Case{1, 44}, Case{2, 44}}) {
        SQNTOptions options;
        options.version = c.version;
        const auto file = cgtools::WriteQNT(p, options);
        int32_t width = 0;
        int32_t height = 0;
        EXPECT_TRUE(front->GetSize(file.data(), int32_t(c.needed), &width, &height)) << c.version;
        EXPECT_EQ(width, 6);
        EXPECT_EQ(height, 3);
        EXPECT_FALSE(front->GetSize(file.data(), int32_t(c.needed - 1), &width, &height)) << c.version;
        EXPECT_EQ(width, 0);
        EXPECT_EQ(Decode(std::vector<uint8_t>(file.begin(), file.begin() + long(c.needed - 1))), nullptr);
    }
}

// ---- the encoders

TEST_F(EncodeTest, QNTRoundTripIsLosslessForEveryKindAndSize) {
    struct Size {
        int32_t w;
        int32_t h;
    };
    // Beyond the small sizes: rows restored four at a time below the top row
    // (4x5 is the narrowest such band, 37x14 leaves rows over), and rows of
    // 16 pixels and a rest.
    for (const Size size : {Size{1, 1}, Size{2, 2}, Size{3, 3}, Size{5, 4}, Size{17, 9}, Size{64, 1}, Size{4, 5},
                            Size{2, 9}, Size{37, 14}}) {
        for (int kind = 0; kind < 3; ++kind) {
            const SPixels p = cgtools::MakePattern(size.w, size.h, uint32_t(kind * 100 + size.w));
            ISurface* surface = MakeSurface(kind, p);
            const std::vector<uint8_t> file = Encode(kIID_IEncodeCGQNT, surface);
            ASSERT_FALSE(file.empty());
            // An absent plane has size 0 in the header: no colour for kind 2, no alpha for kind 1.
            EXPECT_EQ(Field(file, 36) == 0, kind == 2) << "colour size";
            EXPECT_EQ(Field(file, 40) == 0, kind == 1) << "alpha size";
            Picture picture = Decode(file);
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(picture->HasPixels(), kind != 2);
            EXPECT_EQ(picture->HasAlpha(), kind != 1);
            EXPECT_EQ(picture->GetOffsetX(), 0);
            // The plane a surface lacks does not come back: it reads as alpha 255 or colour 0,
            // whatever bytes MakeSurface copied in.
            const std::vector<uint8_t> expected = kind == 0   ? p.rgba
                                                  : kind == 1 ? cgtest::WithAlpha(p, 255)
                                                              : cgtest::WithColour(p, 0);
            EXPECT_EQ(Pixels(picture.get()), expected) << size.w << "x" << size.h << " kind " << kind;
            // The encoder leaves the surface as it was.
            for (int32_t y = 0; y < p.height; ++y)
                EXPECT_EQ(std::memcmp(surface->GetPixelAddress(0, y), p.At(0, y), size_t(p.width) * 4), 0);
            surface->Release();
        }
    }
}

TEST_F(EncodeTest, QNTHeaderOfA640x480Picture) {
    ISurface* surface = MakeSurface(0, SPixels{640, 480, std::vector<uint8_t>(640 * 480 * 4, 0x80)});
    const std::vector<uint8_t> file = Encode(kIID_IEncodeCGQNT, surface);
    surface->Release();
    ASSERT_GE(file.size(), 68u);
    EXPECT_EQ(std::memcmp(file.data(), "QNT\0", 4), 0);
    // From byte 4 on: version, header size, x and y offset, width, height, bit depth, and a last
    // field of 1.
    const int32_t expected[] = {2, 68, 0, 0, 640, 480, 24, 1};
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(Field(file, 4 + 4 * i), expected[i]) << "field at " << 4 + 4 * i;
    // The header and both streams account for the whole file, with nothing left over.
    EXPECT_EQ(68u + size_t(Field(file, 36)) + size_t(Field(file, 40)), file.size());
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 44, file.begin() + 68), std::vector<uint8_t>(24, 0));
}

TEST_F(EncodeTest, OnlyTheTwoEncoderIdsMakeEncoders) {
    for (const GUID& id : {kIID_IDecodeCG, kIID_IDecodeCG2, kIID_ISurfaceFactory}) EXPECT_EQ(encodecg::CreateEncodeCG(id), nullptr);
    IEncodeCG* qnt = encodecg::CreateEncodeCG(kIID_IEncodeCGQNT);
    ASSERT_NE(qnt, nullptr);
    // A null surface gives a null result, and the caller still has to release the encoder.
    EXPECT_EQ(qnt->Encode(nullptr, 0), nullptr);
    qnt->Release();
}

}  // namespace
