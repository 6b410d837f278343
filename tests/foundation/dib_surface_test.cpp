/*
 * Checks the memory layout of a bitmap surface and the header that describes it. Each test creates
 * surfaces of given width, height and depth, then compares pitch, pixel addresses and header
 * fields with worked values. The rest covers requests that must fail and the ways a surface gives
 * up its pixels: a failed Create, the last Release and FreeBitmap, after which it can be created
 * again.
 */
#include "foundation/dib_surface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

using win32only::CDIBSurface;
using win32only::SBitmapInfo;

// The address of a static gives a handle that is not null and is the same on each call, so it can
// be compared. It stands for no real window.
platform::WindowHandle FakeWindow() {
    static int anchor;
    return reinterpret_cast<platform::WindowHandle>(&anchor);
}

// At 32 bits, 10 pixels take 40 bytes, rounded up to a pitch of 48; the header then states 48 / 4
// = 12 pixels. At 8 bits, 17 pixels give 32 for both.
TEST(DIBSurface, PitchIsRowBytesRoundedUpTo16AndTheHeaderSpansIt) {
    struct Case {
        int32_t bits, width;
        int32_t pitch, headerWidth;
    };
    const Case cases[] = {
        {8, 10, 16, 16}, {32, 10, 48, 12}, {8, 16, 16, 16}, {8, 17, 32, 32},
        {32, 1, 16, 4},  {32, 4, 16, 4},   {32, 5, 32, 8},  {8, 1, 16, 16},
    };
    for (const Case& c : cases) {
        CDIBSurface s;
        ASSERT_TRUE(s.Create(nullptr, c.width, 3, c.bits));
        EXPECT_EQ(s.GetPitch(), c.pitch) << c.bits << " bits, " << c.width << " wide";
        EXPECT_EQ(s.GetWidth(), c.width);
        EXPECT_EQ(s.GetBitsPerPixel(), c.bits);
        SBitmapInfo info;
        s.FillBitmapInfo(info);
        EXPECT_EQ(info.header.width, c.headerWidth);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(s.GetPixelAddress(0, 0)) % 16, 0u);
    }
}

TEST(DIBSurface, HeaderDescribesATopDownSectionWithASpareRow) {
    CDIBSurface s;
    ASSERT_TRUE(s.Create(FakeWindow(), 10, 20, 32));
    EXPECT_EQ(s.GetWindow(), FakeWindow());
    SBitmapInfo info;
    s.FillBitmapInfo(info);
    EXPECT_EQ(info.header.size, 40u);
    // 20 rows and the spare one make 21; the minus sign marks the top row as first in memory.
    EXPECT_EQ(info.header.height, -21);
    EXPECT_EQ(info.header.planes, 1);
    EXPECT_EQ(info.header.bitCount, 32);
    EXPECT_EQ(info.header.compression, win32only::kBitmapCompressionRGB);
    EXPECT_EQ(info.header.sizeImage, 0u);
    EXPECT_EQ(info.header.clrUsed, 0u);
    EXPECT_EQ(info.colors[255], 0u);

    // The spare row below the last is part of the buffer.
    std::memset(s.GetPixelAddress(0, 20), 0xAB, static_cast<size_t>(s.GetPitch()));

    // Creating again on the same object replaces the old surface. At 8 bits the colour table is
    // filled, so entry 128 is 0x808080.
    ASSERT_TRUE(s.Create(nullptr, 3, 2, 8));
    s.FillBitmapInfo(info);
    EXPECT_EQ(info.header.height, -3);
    EXPECT_EQ(info.header.bitCount, 8);
    for (uint32_t i : {0u, 1u, 128u, 255u}) EXPECT_EQ(info.colors[i], i * 0x010101u) << i;  // grey ramp
}

TEST(DIBSurface, PixelAddressesFollowPitchAndDepth) {
    CDIBSurface s;
    EXPECT_EQ(s.GetPixelAddress(0, 0), nullptr);
    EXPECT_FALSE(s.IsCreated());
    EXPECT_FALSE(s.HasPixels());

    ASSERT_TRUE(s.Create(nullptr, 10, 4, 32));
    uint8_t* base = s.GetPixelAddress(0, 0);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(s.GetPixelAddress(0, 1), base + s.GetPitch());
    EXPECT_EQ(s.GetPixelAddress(3, 2), base + 2 * 48 + 3 * 4);
    // Runs to y = 4 and over the full pitch, so the spare row and the padding after each row must
    // be zero too.
    for (int32_t y = 0; y <= 4; ++y)
        for (int32_t x = 0; x < s.GetPitch(); ++x) EXPECT_EQ(base[y * s.GetPitch() + x], 0) << x << "," << y;

    ASSERT_TRUE(s.Create(nullptr, 10, 4, 8));
    base = s.GetPixelAddress(0, 0);
    EXPECT_EQ(s.GetPixelAddress(3, 2), base + 2 * 16 + 3);

    EXPECT_TRUE(s.HasPixels());
    EXPECT_FALSE(s.HasAlpha());
    EXPECT_EQ(s.GetExtraPlaneAddress(0, 0), nullptr);
    EXPECT_EQ(s.GetExtraPlanePitch(), 0);
}

TEST(DIBSurface, BadRequestsFailAndLeaveTheSurfaceEmpty) {
    struct Case {
        int32_t width, height, bits;
    };
    const Case cases[] = {
        {0, 10, 32}, {-4, 10, 32}, {10, -1, 32}, {10, 10, 16}, {10, 10, 24}, {10, 10, 0},
        {INT32_MAX, 1, 32}, {65536, 65536, 32},
    };
    for (const Case& c : cases) {
        CDIBSurface s;
        // A good surface comes first, so a refused request is seen to drop the old pixels, size
        // and window as well.
        ASSERT_TRUE(s.Create(FakeWindow(), 8, 8, 32));
        EXPECT_FALSE(s.Create(FakeWindow(), c.width, c.height, c.bits)) << c.width << "x" << c.height << "x" << c.bits;
        EXPECT_FALSE(s.IsCreated());
        EXPECT_EQ(s.GetPixelAddress(0, 0), nullptr);
        EXPECT_EQ(s.GetWidth(), 0);
        EXPECT_EQ(s.GetWindow(), nullptr);
    }
    // A height of 0 still has its spare row.
    CDIBSurface flat;
    EXPECT_TRUE(flat.Create(nullptr, 4, 0, 32));
}

TEST(DIBSurface, LastReleaseFreesThePixelsButKeepsTheObject) {
    CDIBSurface s;  // owned by this scope, as by the object that uses it
    ASSERT_TRUE(s.Create(FakeWindow(), 10, 20, 32));
    // The count starts at 1 for the owning scope, hence 2 here. Reaching 0 must not delete the
    // object, which lives on the stack.
    EXPECT_EQ(s.AddRef(), 2);
    EXPECT_EQ(s.Release(), 1);
    EXPECT_TRUE(s.IsCreated());
    EXPECT_EQ(s.Release(), 0);
    EXPECT_FALSE(s.IsCreated());
    EXPECT_EQ(s.GetWidth(), 0);
    EXPECT_EQ(s.GetHeight(), 0);
    EXPECT_EQ(s.GetPitch(), 0);
    EXPECT_EQ(s.GetBitsPerPixel(), 0);
    EXPECT_EQ(s.GetWindow(), nullptr);

    // The object stays usable after its last release.
    ASSERT_TRUE(s.Create(nullptr, 5, 5, 8));
    EXPECT_TRUE(s.IsCreated());
    EXPECT_EQ(s.GetPitch(), 16);
    s.FreeBitmap();
    // A second call on an empty surface must do no harm.
    s.FreeBitmap();
    EXPECT_FALSE(s.IsCreated());
}

}  // namespace
