#include "platform/services/font.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

namespace ps = platform::services;

struct SFontDeleter {
    void operator()(ps::FontTag* font) const { ps::DestroyFontFace(font); }
};
using FontPtr = std::unique_ptr<ps::FontTag, SFontDeleter>;

FontPtr Make(const char* face, int32_t height, int32_t pitch) {
    ps::SFontRequest request;
    request.faceName = face;
    request.height = height;
    request.pitch = pitch;
    return FontPtr(ps::CreateFontFace(request));
}

TEST(ServicesFont, AFaceThatIsNotInstalledFallsBackToTheCjkFont) {
    struct SCase {
        const char* face;
        int32_t pitch;
        const char* family;
    } const cases[] = {
        {"No Such Face At All", ps::FIXED_PITCH, "Noto Sans Mono CJK SC"},
        {"No Such Face At All", ps::DEFAULT_PITCH, "Noto Sans CJK SC"},
        {"", ps::FIXED_PITCH, "Noto Sans Mono CJK SC"},
    };
    for (const SCase& c : cases) {
        FontPtr font = Make(c.face, -24, c.pitch);
        ASSERT_NE(font, nullptr) << c.face;
        ps::SFontInfo info;
        ASSERT_TRUE(ps::GetFontInfo(font.get(), info));
        EXPECT_EQ(info.family, c.family) << c.face;
        EXPECT_EQ(info.pixelSize, 24);
        EXPECT_TRUE(ps::FontHasGlyph(font.get(), 0x4E2D));  // 中
        EXPECT_TRUE(ps::FontHasGlyph(font.get(), 0x3042));  // あ
        EXPECT_TRUE(ps::FontHasGlyph(font.get(), 'A'));
    }
}

TEST(ServicesFont, AnInstalledFaceIsTakenAndHeightsFollowGdi) {
    FontPtr font = Make("Noto Serif CJK JP", -16, ps::FIXED_PITCH);
    ASSERT_NE(font, nullptr);
    ps::SFontInfo info;
    ASSERT_TRUE(ps::GetFontInfo(font.get(), info));
    EXPECT_EQ(info.family, "Noto Serif CJK JP");
    EXPECT_EQ(info.pixelSize, 16);

    // A positive height is the whole cell, so the em is smaller.
    FontPtr cell = Make("Noto Serif CJK JP", 16, ps::DEFAULT_PITCH);
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(ps::GetFontInfo(cell.get(), info));
    EXPECT_LT(info.pixelSize, 16);
    EXPECT_GE(info.ascender + info.descender, 15);
}

}  // namespace
