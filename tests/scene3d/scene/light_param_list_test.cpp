// The light block: its defaults, single values by index, and the "LITP"
// block written and read back, including the blocks the reader refuses.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "foundation/fileimage.h"
#include "scene3d/scene/light_param_list.h"
#include "tools/scene3d/litp_writer.h"

namespace {

using scene3dtools::SLitpBlock;
using varrowengine::CLightParamList;

// Holds a block of 41 light values to this table and to the bytes of a separate writer,
// WriteLitpBlock. A new list, a reset one and one whose read failed must all show the table's
// values, so a changed default has to be changed here too. ExpectLightDefaults compares a list
// with the table, and SetLightValues moves a list off it, which lets a test tell a kept value from
// a restored one.
constexpr float kLightTableDefaults[41] = {
    1.0f,  1.0f,  0.22f, 0.3f, 0.1f, 0.2f, 0.01f, 0.3f,   -1.0f, -1.0f, 1.0f, 1.2f, 1.2f, 1.2f,
    0.5f,  0.5f,  0.5f,  0.3f, 0.3f, 0.3f, 0.25f, 1.25f,  0.05f, 140.0f, -1.0f, -1.0f, 1.0f, 1.0f,
    1.0f,  1.0f,  0.5f,  0.5f, 0.5f, 0.0f, 0.0f,  0.0f,   0.0f,  0.0f,  0.0f, 0.0f, 0.0f};

void ExpectLightDefaults(const CLightParamList& list, const char* when) {
    for (int32_t i = 0; i < 41; ++i) EXPECT_EQ(list.Get(i), kLightTableDefaults[i]) << when << ": index " << i;
}

// Every value away from its default.
void SetLightValues(CLightParamList& list) {
    // Runs from -7.25 at index 0 to 52.75 at index 40. Each value is a multiple of a quarter,
    // which a float holds exactly, so EXPECT_EQ needs no tolerance.
    for (int32_t i = 0; i < 41; ++i) list.Set(i, float(i) * 1.5f - 7.25f);
}

TEST(LightParamListTest, DefaultsAndValuesByIndex) {
    CLightParamList list;
    ExpectLightDefaults(list, "new");
    list.Set(23, 99.0f);
    EXPECT_EQ(list.Get(23), 99.0f);
    // Only 0 to 40 exist: others read 0 and change nothing.
    for (const int32_t outside : {41, -1, 1000, INT32_MIN}) {
        list.Set(outside, 5.0f);
        EXPECT_EQ(list.Get(outside), 0.0f) << outside;
    }
    // Indices 40 and 0 lie next to the refused 41 and -1: a clamped write would have left 5 in
    // them.
    EXPECT_EQ(list.Get(40), 0.0f);
    EXPECT_EQ(list.Get(0), 1.0f);
    SetLightValues(list);
    list.ResetDefaults();
    ExpectLightDefaults(list, "reset");
}

TEST(LightParamListTest, WritesTheBlockByteForByte) {
    fileimage::CFileImageMaker image;
    CLightParamList().Write(image);
    // Tag, version and 41 floats: 4 + 4 + 41 * 4 = 172 bytes.
    EXPECT_EQ(image.GetSize(), 172u);
    EXPECT_EQ(image.GetVector(), scene3dtools::WriteLitpBlock(SLitpBlock()));

    CLightParamList changed;
    SetLightValues(changed);
    fileimage::CFileImageMaker second;
    changed.Write(second);
    SLitpBlock expected;
    for (int32_t i = 0; i < 41; ++i) expected.values[size_t(i)] = float(i) * 1.5f - 7.25f;
    EXPECT_EQ(second.GetVector(), scene3dtools::WriteLitpBlock(expected));
}

TEST(LightParamListTest, RoundTripKeepsEveryValueBitForBit) {
    CLightParamList written;
    SetLightValues(written);
    // Two values that a float comparison cannot check: -0.0 equals 0.0, and a NaN differs even
    // from itself. The loop below therefore compares the 32 bits.
    written.Set(5, -0.0f);
    written.Set(6, std::bit_cast<float>(0x7FC12345u));  // a NaN with a payload
    fileimage::CFileImageMaker image;
    written.Write(image);
    written.Write(image);  // two blocks back to back
    fileimage::CFileImageAnalyser reader(image.GetData(), image.GetSize());
    for (int pass = 0; pass < 2; ++pass) {
        CLightParamList read;
        ASSERT_TRUE(read.Read(reader)) << pass;
        for (int32_t i = 0; i < 41; ++i)
            EXPECT_EQ(std::bit_cast<uint32_t>(read.Get(i)), std::bit_cast<uint32_t>(written.Get(i))) << i;
    }
    EXPECT_EQ(reader.GetRemaining(), 0u);
}

TEST(LightParamListTest, RefusedBlocksLeaveTheDefaults) {
    struct Case {
        const char* what;
        SLitpBlock block;
        size_t consumed;  // where the failing step leaves the image
    };
    SLitpBlock version1;
    version1.version = 1;
    SLitpBlock foreign;
    foreign.tag = "LITQ";
    SLitpBlock shortTag;
    shortTag.tag = std::string("LIT\0", 4);
    SLitpBlock cut100;
    // The 8 header bytes are followed by 100 of the 164 value bytes. The image must stay at 8, so
    // the values are taken in one piece or not at all.
    cut100.truncateTo = 8 + 100;
    SLitpBlock cut3;
    cut3.truncateTo = 3;
    SLitpBlock cutVersion;
    cutVersion.truncateTo = 6;
    SLitpBlock forty;
    forty.values.resize(40);
    SLitpBlock empty;
    empty.truncateTo = 0;
    Case cases[] = {
        {"version 1", version1, 8},
        {"another tag", foreign, 4},
        {"a tag cut by a 0 byte", shortTag, 4},
        {"cut after 100 value bytes", cut100, 8},
        {"cut inside the tag", cut3, 0},
        {"cut inside the version", cutVersion, 4},
        {"40 values", forty, 8},
        {"nothing", empty, 0},
    };
    for (Case& c : cases) {
        // Values that differ from the defaults, so that a partial read shows.
        for (float& v : c.block.values) v = 3.0f;
        const std::vector<uint8_t> bytes = scene3dtools::WriteLitpBlock(c.block);
        fileimage::CFileImageAnalyser reader(bytes.data(), bytes.size());
        CLightParamList list;
        // Starts off the defaults as well: a Read that merely gave up would keep these values,
        // whereas it has to put the defaults back.
        SetLightValues(list);
        EXPECT_FALSE(list.Read(reader)) << c.what;
        ExpectLightDefaults(list, c.what);
        EXPECT_EQ(bytes.size() - reader.GetRemaining(), c.consumed) << c.what;
    }
}

}  // namespace
