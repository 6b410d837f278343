/*
 * Exercises the surface factory through its interface: row pitch, surface kinds, refused sizes,
 * initial contents, lifetime and replacement under a second thread. The factory is process-wide
 * state, so the fixture creates it before each test and destroys it afterwards. Tests ask it for
 * surfaces and hand the results to a holder that calls Release at scope end. The overwrite fill is
 * shared too, and is put back during teardown.
 */
#include "graphics/surface_factory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Lets unique_ptr give a surface back through Release instead of delete, so the surface itself
// decides how its memory goes.
struct SurfaceRelease {
    void operator()(ISurface* s) const {
        if (s) s->Release();
    }
};
using SurfaceHolder = std::unique_ptr<ISurface, SurfaceRelease>;

class SurfaceFactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so tests use the factory without
        // checking it again.
        ASSERT_TRUE(surfacefactory::CreateSurfaceFactory());
        factory = surfacefactory::GetSurfaceFactory();
        ASSERT_TRUE(factory.IsValid());
    }
    void TearDown() override {
        // Switches the marker fill off even when a test stopped early at an ASSERT, so it can't
        // colour surfaces made by later tests.
        surfacefactory::SetOverwriteFillForTest(-1);
        factory.Reset();
        surfacefactory::DestroySurfaceFactory();
    }
    common::CInterfacePtr<ISurfaceFactory> factory;
};

TEST_F(SurfaceFactoryTest, PitchIsWidthTimesFourRoundedUpTo16) {
    struct Case {
        int32_t width;
        int32_t pitch;
    };
    // Width 5 needs 5 x 4 = 20 bytes, rounded up to 32; width 10 needs 40, giving 48. Widths 4 and
    // 640 are already multiples of 16 and stay at 16 and 2560.
    for (const Case c : {Case{1, 16}, Case{4, 16}, Case{5, 32}, Case{10, 48}, Case{640, 2560}}) {
        SurfaceHolder s(factory->CreateSurface(c.width, 3, 32));
        ASSERT_NE(s, nullptr) << c.width;
        EXPECT_EQ(s->GetPitch(), c.pitch) << c.width;
        EXPECT_EQ(surfacefactory::SurfacePitch(c.width), c.pitch);
    }
}

TEST_F(SurfaceFactoryTest, EachKindCarriesItsFlagsAndRefusesBadSizes) {
    struct Case {
        const char* what;
        ISurface* surface;
        bool made;
        bool pixels;
        bool alpha;
    };
    // The surfaces are all made while this table is initialised; the loop below then takes
    // ownership of them one row at a time.
    const Case cases[] = {
        {"colour and alpha", factory->CreateSurface(100, 50, 32), true, true, true},
        {"colour only", factory->CreatePixelSurface(100, 50, 32), true, true, false},
        {"alpha only", factory->CreateAlphaSurface(100, 50), true, false, true},
        {"24 bits", factory->CreateSurface(100, 50, 24), false, false, false},
        {"colour 24 bits", factory->CreatePixelSurface(100, 50, 24), false, false, false},
        {"zero width", factory->CreateSurface(0, 10, 32), false, false, false},
        {"negative height", factory->CreateSurface(10, -1, 32), false, false, false},
        {"alpha zero height", factory->CreateAlphaSurface(10, 0), false, false, false},
        // pitch x height would pass 2^31 bytes: refused, never a short buffer
        {"too large", factory->CreateSurface(65536, 65536, 32), false, false, false},
        // a pitch past 2^31 times the largest height would overflow 64 bits
        {"largest", factory->CreateSurface(INT32_MAX, INT32_MAX, 32), false, false, false},
    };
    for (const Case& c : cases) {
        SurfaceHolder s(c.surface);
        ASSERT_EQ(s != nullptr, c.made) << c.what;
        // Refused rows end here. The rows that remain were all made as 100 x 50, which is why the
        // size checks use constants.
        if (!s) continue;
        EXPECT_EQ(s->HasPixels(), c.pixels) << c.what;
        EXPECT_EQ(s->HasAlpha(), c.alpha) << c.what;
        EXPECT_EQ(s->GetBitsPerPixel(), 32) << c.what;
        EXPECT_EQ(s->GetWidth(), 100);
        EXPECT_EQ(s->GetHeight(), 50);
    }
}

TEST_F(SurfaceFactoryTest, NewSurfaceIsZeroedAlignedAndAddressedByPitch) {
    SurfaceHolder s(factory->CreateSurface(10, 7, 32));
    ASSERT_NE(s, nullptr);
    uint8_t* origin = s->GetPixelAddress(0, 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(origin) % 8, 0u);
    // One pixel right adds 4 bytes and two rows down add two pitches of 48, since 10 x 4 = 40
    // rounds up to 48: offset 100 in total.
    EXPECT_EQ(s->GetPixelAddress(1, 2), origin + 4 + 2 * 48);
    EXPECT_EQ(s->GetExtraPlaneAddress(3, 3), nullptr);
    EXPECT_EQ(s->GetExtraPlanePitch(), 0);
    // Runs to the pitch, not the width, so the 8 padding bytes after each row's 40 pixel bytes
    // must be zero as well.
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t i = 0; i < s->GetPitch(); ++i) ASSERT_EQ(origin[y * s->GetPitch() + i], 0) << y << ' ' << i;
    // Every row is writable up to its pitch (the sanitizer build checks it).
    for (int32_t y = 0; y < 7; ++y) std::fill_n(s->GetPixelAddress(0, y), s->GetPitch(), uint8_t{0xAB});
}

// A surface made to be overwritten leaves its pixels unset (here set to a
// marker by the test hook) and nothing else: its kind, size, pitch and
// zeroed row padding are those of the factory's own surfaces, which the hook
// never touches.
TEST_F(SurfaceFactoryTest, SurfaceToOverwriteLeavesOnlyThePixelsUnset) {
    using surfacefactory::SurfaceContent;
    struct Case {
        SurfaceContent content;
        bool pixels;
        bool alpha;
    };
    // Must be set before the surfaces are made, because the loop expects the marker in them as
    // soon as they are returned.
    surfacefactory::SetOverwriteFillForTest(0xC3);
    for (const Case c : {Case{SurfaceContent::ColourAndAlpha, true, true}, Case{SurfaceContent::ColourOnly, true, false},
                         Case{SurfaceContent::AlphaOnly, false, true}}) {
        const int kind = int(c.content);
        SurfaceHolder s(surfacefactory::CreateSurfaceToOverwrite(factory.Get(), c.content, 5, 3));
        ASSERT_NE(s, nullptr) << kind;
        EXPECT_EQ(s->HasPixels(), c.pixels) << kind;
        EXPECT_EQ(s->HasAlpha(), c.alpha) << kind;
        EXPECT_EQ(s->GetBitsPerPixel(), 32);
        // Fatal on a mismatch, because the loop below reads 32 bytes from each row.
        ASSERT_EQ(s->GetPitch(), 32);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(s->GetPixelAddress(0, 0)) % 8, 0u);
        for (int32_t y = 0; y < 3; ++y) {
            const uint8_t* row = s->GetPixelAddress(0, y);
            // Five pixels fill bytes 0 to 19 with the marker; bytes 20 to 31 are padding and stay
            // zero.
            for (int32_t i = 0; i < 32; ++i) ASSERT_EQ(row[i], i < 20 ? 0xC3 : 0) << kind << ' ' << y << ' ' << i;
        }
        EXPECT_EQ(surfacefactory::CreateSurfaceToOverwrite(factory.Get(), c.content, 0, 3), nullptr);
        EXPECT_EQ(surfacefactory::CreateSurfaceToOverwrite(factory.Get(), c.content, 65536, 65536), nullptr);
    }
    // The marker fill is still on here, so zeros in all 96 bytes show that the factory's own path
    // ignores it.
    SurfaceHolder cleared(factory->CreateSurface(5, 3, 32));
    ASSERT_NE(cleared, nullptr);
    for (int32_t i = 0; i < 3 * 32; ++i) ASSERT_EQ(cleared->GetPixelAddress(0, 0)[i], 0) << i;
    EXPECT_EQ(surfacefactory::CreateSurfaceToOverwrite(nullptr, SurfaceContent::ColourOnly, 5, 3), nullptr);
}

TEST_F(SurfaceFactoryTest, SurfacesOutliveTheFactory) {
    SurfaceHolder s(factory->CreateSurface(2, 2, 32));
    // Drops the fixture's pointer first, so only the surface is still held when the factory is
    // destroyed.
    factory.Reset();
    surfacefactory::DestroySurfaceFactory();
    EXPECT_FALSE(surfacefactory::GetSurfaceFactory().IsValid());
    s->GetPixelAddress(1, 1)[0] = 1;
    EXPECT_EQ(s->GetWidth(), 2);
}

TEST_F(SurfaceFactoryTest, FactoryIsReadSafelyWhileReplaced) {
    std::thread replacer([] {
        for (int i = 0; i < 200; ++i) surfacefactory::CreateSurfaceFactory();
    });
    for (int i = 0; i < 200; ++i) {
        // Taken once per round, so the validity check and the creation use the same factory even
        // if the other thread replaces it in between.
        common::CInterfacePtr<ISurfaceFactory> f = surfacefactory::GetSurfaceFactory();
        ASSERT_TRUE(f.IsValid());
        SurfaceHolder s(f->CreateSurface(4, 4, 32));
        EXPECT_NE(s, nullptr);
    }
    // Waits for the last replacement, so that teardown doesn't destroy the factory while the
    // thread is still creating one.
    replacer.join();
}

}  // namespace
