/*
 * Writes AJP files with chosen parts and faults, decodes them and checks the surface that results.
 * Pictures go through a helper that also compares the buffer before and after, so the promise that
 * the caller's bytes come back unchanged is tested on success and on refusal alike. The first test
 * varies which of the colour and alpha parts are present and usable; the second spoils a small
 * file in one respect after another and probes the header lengths needed.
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
using cgtools::SAJPOptions;
using cgtools::SPixels;

// Adds the unchanged-buffer check and alpha extraction to the shared decoder fixture.
class AJPTest : public CGTest {
protected:
    // Decodes the bytes in place and checks that they are as before.
    Picture DecodeInPlace(std::vector<uint8_t> bytes, const std::string& what) {
        // The decoder is handed a writable pointer, so a copy taken beforehand is the only record
        // of what the bytes were. The vector comes by value, which leaves the test's own file
        // untouched for later use.
        const std::vector<uint8_t> before = bytes;
        Picture picture(front->Decode(bytes.data(), int32_t(bytes.size())));
        EXPECT_EQ(bytes, before) << what << ": the caller's bytes changed";
        return picture;
    }

    // Alpha is the last of four bytes per pixel, hence the start at 3 and the step of 4. The
    // overload below does the same for a source picture, so both sides line up pixel by pixel.
    static std::vector<uint8_t> AlphaOf(ICGSurface* picture) {
        std::vector<uint8_t> out;
        const std::vector<uint8_t> all = Pixels(picture);
        for (size_t i = 3; i < all.size(); i += 4) out.push_back(all[i]);
        return out;
    }
    static std::vector<uint8_t> AlphaOf(const SPixels& p) {
        std::vector<uint8_t> out;
        for (size_t i = 3; i < p.rgba.size(); i += 4) out.push_back(p.rgba[i]);
        return out;
    }
};

TEST_F(AJPTest, PartsChooseTheSurface) {
    SPixels p = cgtools::MakeGradient(23, 13);
    // With alpha forced to 255 on both sides of a comparison, any difference found lies in the
    // colour.
    const std::vector<uint8_t> opaque = cgtest::WithAlpha(p, 255);

    Picture both = DecodeInPlace(cgtools::WriteAJP(p), "both");
    ASSERT_NE(both, nullptr);
    EXPECT_TRUE(both->HasPixels());
    EXPECT_TRUE(both->HasAlpha());
    EXPECT_EQ(AlphaOf(both.get()), AlphaOf(p));
    // Colour is allowed to be off by up to 16, while alpha, one line up, has to match exactly.
    EXPECT_LE(cgtest::MaxDifference(cgtest::WithAlpha(SPixels{23, 13, Pixels(both.get())}, 255), opaque), 16);

    SAJPOptions colourOnly;
    colourOnly.alpha = false;
    Picture colour = DecodeInPlace(cgtools::WriteAJP(p, colourOnly), "colour only");
    ASSERT_NE(colour, nullptr);
    EXPECT_FALSE(colour->HasAlpha());
    EXPECT_EQ(colour->GetOffsetX(), 0);
    EXPECT_EQ(colour->GetOffsetY(), 0);
    EXPECT_LE(cgtest::MaxDifference(Pixels(colour.get()), opaque), 16);
    // Both files carry the same colour part: with an alpha plane its colour
    // comes through to the byte.
    EXPECT_EQ(cgtest::WithAlpha(SPixels{23, 13, Pixels(both.get())}, 255), Pixels(colour.get()));

    SAJPOptions alphaOnly;
    alphaOnly.colour = false;
    Picture alpha = DecodeInPlace(cgtools::WriteAJP(p, alphaOnly), "alpha only");
    ASSERT_NE(alpha, nullptr);
    EXPECT_FALSE(alpha->HasPixels());
    // Without a colour part the pixels are black under the source's alpha, and HasPixels tells the
    // caller that this colour means nothing.
    EXPECT_EQ(Pixels(alpha.get()), cgtest::WithColour(p, 0));

    SAJPOptions otherSize;
    // Nine columns do not fit a picture of 23. The colour is dropped and the alpha kept, so the
    // result equals the alpha-only one instead of a refusal.
    otherSize.colourWidth = 9;
    Picture mismatch = DecodeInPlace(cgtools::WriteAJP(p, otherSize), "colour of another size");
    ASSERT_NE(mismatch, nullptr);
    EXPECT_EQ(mismatch->GetWidth(), 23);
    EXPECT_EQ(Pixels(mismatch.get()), cgtest::WithColour(p, 0));
}

TEST_F(AJPTest, BrokenFilesAreRefusedAndLeftAsTheyWere) {
    const SPixels p = cgtools::MakePattern(6, 4);
    // Starts from the default options and applies one change, so each case states just what
    // differs from a file that decodes.
    auto with = [](auto change) {
        SAJPOptions o;
        change(o);
        return o;
    };
    struct Case {
        const char* what;
        SAJPOptions options;
    };
    // The picture has 24 pixels, so an alpha length of 23 is one short. A part that fails to
    // decode sinks the file even when the other is good, unlike colour of another size in the test
    // above. The version 2 case must stay first, as it is picked out by index below.
    const Case cases[] = {
        {"version 2", with([](SAJPOptions& o) { o.version = 2; })},
        {"version 0", with([](SAJPOptions& o) { o.version = 0; })},
        {"no part", with([](SAJPOptions& o) { o.colour = o.alpha = false; })},
        {"parts outside the data", with([](SAJPOptions& o) { o.colourOffset = 100000; o.alphaOffset = -1; })},
        {"colour runs past the end", with([](SAJPOptions& o) { o.alpha = false; o.colourSize = 100000; })},
        {"alpha runs past the end", with([](SAJPOptions& o) { o.alphaSize = 100000; })},
        {"alpha plane shorter than the picture", with([](SAJPOptions& o) { o.alphaLength = 23; })},
        {"alpha length 0", with([](SAJPOptions& o) { o.alphaLength = 0; })},
        {"alpha that does not inflate, colour fine", with([](SAJPOptions& o) { o.rawAlpha = std::string(30, 'z'); })},
        {"colour that does not decode", with([](SAJPOptions& o) { o.rawColour = std::string(300, 'q'); })},
        {"colour part of 5 bytes at the end", with([](SAJPOptions& o) { o.alpha = false; o.rawColour = "\xFF\xD8\xFF\xE0\x00"; })},
        {"parts not masked", with([](SAJPOptions& o) { o.mask = false; })},
    };
    // The helper runs its buffer check here too, so a refusal halfway through must still leave the
    // bytes as they were.
    for (const Case& c : cases) EXPECT_EQ(DecodeInPlace(cgtools::WriteAJP(p, c.options), c.what), nullptr) << c.what;

    // The size comes from the header whatever the version.
    const auto v2 = cgtools::WriteAJP(p, cases[0].options);
    int32_t width = 0;
    int32_t height = 0;
    // Twenty bytes are enough to learn the size and nineteen are not, even though Decode refuses
    // this version.
    EXPECT_TRUE(front->GetSize(v2.data(), 20, &width, &height));
    EXPECT_EQ(width, 6);
    EXPECT_EQ(height, 4);
    EXPECT_FALSE(front->GetSize(v2.data(), 19, &width, &height));

    // A whole header is 40 bytes.
    SAJPOptions alphaOnly;
    alphaOnly.colour = false;
    const auto good = cgtools::WriteAJP(p, alphaOnly);
    // The whole file is shown to decode first, so the refusal of its first 39 bytes can be put
    // down to the cut.
    ASSERT_NE(DecodeInPlace(good, "alpha only"), nullptr);
    EXPECT_EQ(DecodeInPlace(std::vector<uint8_t>(good.begin(), good.begin() + 39), "39 bytes"), nullptr);
}

}  // namespace
