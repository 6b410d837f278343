/*
 * Turns one 12 x 7 gradient into three PNGs, converts each to QNT and to AJP, and holds the
 * decoded result against what the decoder makes of the PNG itself. The QNT must match pixel for
 * pixel where there is colour; the AJP, whose colour is a lossy JPEG, is compared just for the
 * planes it has. The last checks feed sources the converter must refuse.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cg_test_fixture.h"
#include "tools/cg/cg_convert.h"

namespace {

using cgtest::CGTest;
using cgtest::Picture;
using cgtest::Pixels;
using cgtools::ConvertTarget;

TEST_F(CGTest, ConverterKeepsWhatThePNGDecodesTo) {
    const cgtools::SPixels p = cgtools::MakeGradient(12, 7);
    std::vector<uint8_t> rgb;
    std::vector<uint8_t> grey;
    for (size_t i = 0; i < p.rgba.size(); i += 4) {
        rgb.insert(rgb.end(), p.rgba.begin() + long(i), p.rgba.begin() + long(i) + 3);
        // The alpha byte becomes the grey sample, since a grey PNG decodes to a picture with alpha
        // alone.
        grey.push_back(p.rgba[i + 3]);
    }
    const std::vector<std::vector<uint8_t>> pngs = {
        cgtools::WritePNG(p), cgtools::WritePNG(rgb, 12, 7, {2, 8, false}), cgtools::WritePNG(grey, 12, 7, {0, 8, true})};
    for (size_t i = 0; i < pngs.size(); ++i) {
        Picture fromPNG = Decode(pngs[i]);
        ASSERT_NE(fromPNG, nullptr);
        std::vector<uint8_t> out;
        std::string error;
        ASSERT_TRUE(cgtools::ConvertPNG(pngs[i], ConvertTarget::QNT, out, error)) << error;
        Picture qnt = Decode(out);
        ASSERT_NE(qnt, nullptr) << i;
        EXPECT_EQ(qnt->HasPixels(), fromPNG->HasPixels()) << i;
        EXPECT_EQ(qnt->HasAlpha(), fromPNG->HasAlpha()) << i;
        // An alpha-only QNT keeps colour 0 where the PNG decoder writes white.
        if (fromPNG->HasPixels()) {
            EXPECT_EQ(Pixels(qnt.get()), Pixels(fromPNG.get())) << i;
        }

        ASSERT_TRUE(cgtools::ConvertPNG(pngs[i], ConvertTarget::AJP, out, error)) << error;
        Picture ajp = Decode(out);
        ASSERT_NE(ajp, nullptr) << i;
        EXPECT_EQ(ajp->HasAlpha(), fromPNG->HasAlpha()) << i;
        EXPECT_EQ(ajp->HasPixels(), fromPNG->HasPixels()) << i;
    }
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(cgtools::ConvertPNG(cgtools::WriteQNT(p), ConvertTarget::QNT, out, error));
    EXPECT_EQ(error, "not a PNG file");
    // Colour type 4 at 8 bits has two bytes a pixel, hence 12 * 7 * 2; the PNG decoder refuses
    // that type as well.
    EXPECT_FALSE(cgtools::ConvertPNG(cgtools::WritePNG(std::vector<uint8_t>(12 * 7 * 2), 12, 7, {4, 8, false}),
                                     ConvertTarget::AJP, out, error));
}

}  // namespace
