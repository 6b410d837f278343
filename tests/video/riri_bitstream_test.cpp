// The code tables, the bit reader and the picture layer, checked at the bit
// level against pictures written by hand.
#include <gtest/gtest.h>

#include <cstring>

#include "tools/riri/riri_encoder.h"
#include "video/riri_decoder.h"
#include "video/riri_vlc.h"

namespace {

using riritools::CRiriBitWriter;

// The function is called when a test runs, to fetch the table. The name ends up in the test's
// name, so gtest needs it unique and made of letters, digits or underscores.
struct SRiriVlcTableCase {
    const char* name;
    const std::vector<riri::SVlcCode>& (*codes)();
};

class RiriVlcTableTest : public ::testing::TestWithParam<SRiriVlcTableCase> {};

// Every code of every table decodes to its value when written alone and
// when followed by other bits, and the writer's choice for each value
// decodes back to it.
TEST_P(RiriVlcTableTest, EveryCodeRoundTrips) {
    const auto& codes = GetParam().codes();
    const riri::CRiriVlcTable table(codes);
    for (const auto& code : codes) {
        // The bits after a code must change neither its value nor its length. All zeros and all
        // ones are the tails most likely to be taken for part of a longer code.
        for (const char* tail : {"", "1010110011", "0000000000", "1111111111"}) {
            CRiriBitWriter w;
            w.PutBits(code.bits);
            w.PutBits(tail);
            const auto bytes = w.Bytes();
            riri::SBitReader reader(bytes.data(), bytes.size());
            int32_t value = 0;
            uint32_t length = 0;
            ASSERT_TRUE(table.Decode(reader.Peek32(), value, length)) << code.bits;
            EXPECT_EQ(value, code.value) << code.bits << tail;
            EXPECT_EQ(length, code.bits.size()) << code.bits;
        }
        CRiriBitWriter w;
        // Only the value is compared for the writer's choice, not the length, because a table may
        // hold two codes for one value and the writer may pick the other one.
        ASSERT_TRUE(w.PutCode(codes, code.value));
        const auto bytes = w.Bytes();
        riri::SBitReader reader(bytes.data(), bytes.size());
        int32_t value = 0;
        uint32_t length = 0;
        ASSERT_TRUE(table.Decode(reader.Peek32(), value, length));
        EXPECT_EQ(value, code.value);
    }
}

// No code is a prefix of another: the tables decode without ambiguity.
TEST_P(RiriVlcTableTest, CodesArePrefixFree) {
    const auto& codes = GetParam().codes();
    for (size_t i = 0; i < codes.size(); ++i)
        for (size_t j = 0; j < codes.size(); ++j) {
            if (i == j) continue;
            // rfind with position 0 can match only at the start, so it returns 0 exactly when
            // codes[i] begins codes[j]. Two equal codes fail as well, and each pair is tried both
            // ways round.
            EXPECT_NE(codes[j].bits.rfind(codes[i].bits, 0), 0u) << codes[i].bits << " " << codes[j].bits;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, RiriVlcTableTest,
    ::testing::Values(SRiriVlcTableCase{"main", riri::RiriMainCoefCodes}, SRiriVlcTableCase{"first", riri::RiriFirstCoefCodes},
                      SRiriVlcTableCase{"motion", riri::RiriMotionCodes}, SRiriVlcTableCase{"skip", riri::RiriSkipCodes},
                      SRiriVlcTableCase{"ptype", riri::RiriPTypeCodes}, SRiriVlcTableCase{"btype", riri::RiriBTypeCodes},
                      SRiriVlcTableCase{"lumadc", riri::RiriLumaDcCodes},
                      SRiriVlcTableCase{"chromadc", riri::RiriChromaDcCodes},
                      SRiriVlcTableCase{"pattern", riri::RiriPatternCodes}),
    [](const ::testing::TestParamInfo<SRiriVlcTableCase>& tableInfo) { return std::string(tableInfo.param.name); });

TEST(RiriVlcTable, RunLevelTableHasEveryListedPair) {
    // Spot checks across the lengths, including the generated ranges.
    const riri::CRiriVlcTable table(riri::RiriMainCoefCodes());
    // The table yields one packed value for each code; RiriCoefRun and RiriCoefLevel take it apart
    // again, so these cases check the packing as well as the codes.
    struct {
        const char* bits;
        int32_t run, level;
    } cases[] = {{"100", 1, 1},           {"1011", 2, 1},           {"111000", 5, 1},          {"11110111", 3, 2},
                 {"1111110111", 16, 1},   {"111111101111", 21, 1},  {"1111111101010", 10, 2},  {"11111111100000", 0, 16},
                 {"11111111101111", 0, 31}, {"111111111101000", 0, 40}, {"111111111101001", 1, 8},
                 {"111111111110011", 1, 18}, {"111111111110100", 6, 3}, {"111111111111111", 31, 1}};
    for (const auto& c : cases) {
        CRiriBitWriter w;
        w.PutBits(c.bits);
        const auto bytes = w.Bytes();
        riri::SBitReader reader(bytes.data(), bytes.size());
        int32_t value = 0;
        uint32_t length = 0;
        ASSERT_TRUE(table.Decode(reader.Peek32(), value, length)) << c.bits;
        EXPECT_EQ(riri::RiriCoefRun(value), c.run) << c.bits;
        EXPECT_EQ(riri::RiriCoefLevel(value), c.level) << c.bits;
    }
}

TEST(RiriBitReader, ReadsMsbFirstAndZeroPastTheEnd) {
    const uint8_t bytes[] = {0xA5, 0x0F, 0x80};
    riri::SBitReader reader(bytes, sizeof bytes);
    // The bytes are 10100101 00001111 10000000. The first three bits, 101, give 5; the next nine,
    // 00101 0000, cross into the second byte and give 0x50; then 1111 1 crosses into the third and
    // gives 0x1F.
    EXPECT_EQ(reader.Read(3), 5u);
    EXPECT_EQ(reader.Read(9), 0x050u);
    EXPECT_EQ(reader.Read(5), 0x1Fu);
    EXPECT_EQ(reader.Peek32(), 0x00000000u);
    // Bit 16 starts the last byte: its 0x80 lands in the top bits of the window and the missing 24
    // bits read as zero.
    reader.position = 16;
    EXPECT_EQ(reader.Peek32(), 0x80000000u);
    // A position far beyond the 24 bits present is no error for the reader, so callers get zeros
    // and not a failure.
    reader.position = 1000;
    EXPECT_EQ(reader.Read(24), 0u);
}

TEST(RiriBitReader, TimeStampRoundsUpAndTakesTheBytesPresent) {
    const uint8_t bytes[] = {0xFF, 0x64, 0x01, 0x00, 0x00, 0x07};
    riri::SBitReader reader(bytes, sizeof bytes);
    reader.Read(3);
    // Three bits are used, so the stamp starts at the next whole byte, bit 8. Its bytes 64 01 00
    // 00 are taken low byte first, giving 0x164, and 8 + 32 leaves the position at 40.
    EXPECT_EQ(reader.ReadTimeStamp(), 0x164u);
    EXPECT_EQ(reader.position, 40u);
    EXPECT_EQ(reader.ReadTimeStamp(), 7u);  // one byte left
    const uint8_t two[] = {0x34, 0x12};
    riri::SBitReader shortReader(two, sizeof two);
    EXPECT_EQ(shortReader.ReadTimeStamp(), 0x1234u);
}

// ---------------------------------------------------------------- pictures

struct SRiriPictureFixture {
    // The header stands before the decoder because the decoder is initialised with its address.
    // Its fields are filled in only in the constructor body, so Reset has to come after them.
    riri::SRiriHeader header;
    riri::CPictureDecoder decoder{&header};
    riri::SFrameSlot slots[4];

    SRiriPictureFixture(int32_t width, int32_t height) {
        header.version = 5;
        header.width = width;
        header.height = height;
        riritools::RiriDefaultMatrices(header.intraMatrix, header.nonIntraMatrix);
        decoder.Reset();
        for (auto& s : slots) s.Resize(width, height);
    }
};

// A flat I macroblock: intra without quantiser, the given luma DC size
// codes, chroma size 0, every block ended at once.
std::string RiriFlatIntraMacroBlock(const std::string& lumaDc = "100") {
    return "0 " + lumaDc + " 00 100 00 100 00 100 00  00 00 00 00";
}

// A picture chunk starts with its time stamp, low byte first, and the coded bits follow on the
// byte boundary after it.
std::vector<uint8_t> RiriBitsPicture(uint32_t time, const std::string& bits) {
    CRiriBitWriter w;
    w.PutTimeStamp(time);
    w.PutBits(bits);
    return w.Bytes();
}

// An empty plane passes too, so the check means something only for slots that were given a size.
bool RiriAllSamples(const std::vector<int16_t>& plane, int16_t value) {
    for (int16_t v : plane)
        if (v != value) return false;
    return true;
}

TEST(RiriPicture, FlatIntraPictureAtTheBitLevel) {
    SRiriPictureFixture f(16, 16);
    const auto chunk = RiriBitsPicture(100, RiriFlatIntraMacroBlock());
    ASSERT_EQ(chunk[0], 100);
    uint32_t time = 0;
    ASSERT_TRUE(f.decoder.DecodeI(f.slots[0], time, chunk.data(), chunk.size()));
    EXPECT_EQ(time, 100u);
    // No block codes a differential, so the DC stays at its starting prediction, which comes out
    // as 128.
    EXPECT_TRUE(RiriAllSamples(f.slots[0].luma, 128));
    EXPECT_TRUE(RiriAllSamples(f.slots[0].cb, 128));
    EXPECT_TRUE(RiriAllSamples(f.slots[0].cr, 128));
    EXPECT_TRUE(f.slots[0].reference);
    EXPECT_EQ(f.decoder.BackwardReference(), &f.slots[0]);

    // Size 2 with differential +3 ("01 11") for the first luma block: the
    // predictor carries it to all four.
    SRiriPictureFixture g(16, 16);
    const auto chunk2 = RiriBitsPicture(100, RiriFlatIntraMacroBlock("01 11"));
    ASSERT_TRUE(g.decoder.DecodeI(g.slots[0], time, chunk2.data(), chunk2.size()));
    // 128 + 3 = 131. Chroma has its own prediction and stays at 128.
    EXPECT_TRUE(RiriAllSamples(g.slots[0].luma, 131));
    EXPECT_TRUE(RiriAllSamples(g.slots[0].cb, 128));
}

TEST(RiriPicture, DcDifferentialNegativeValues) {
    // Size 2 with bits 00: 0 - 3 = -3 -> 125; size 3 bits 011: 3 - 7 = -4.
    SRiriPictureFixture f(16, 16);
    uint32_t time = 0;
    const auto chunk = RiriBitsPicture(0, "0 01 00 00  100 00  100 00  101 011 00  00 00 00 00");
    ASSERT_TRUE(f.decoder.DecodeI(f.slots[0], time, chunk.data(), chunk.size()));
    // Blocks run top left, top right, bottom left, bottom right. The first gives 128 - 3 = 125,
    // the next two repeat it with size 0, and the last gives 125 - 4 = 121.
    EXPECT_EQ(f.slots[0].luma[0], 125);
    EXPECT_EQ(f.slots[0].luma[8], 125);
    EXPECT_EQ(f.slots[0].luma[8 * 16], 125);
    EXPECT_EQ(f.slots[0].luma[8 * 16 + 8], 121);
}

TEST(RiriPicture, PPictureWithSkippedMacroBlockCopiesItsReference) {
    SRiriPictureFixture f(16, 32);
    uint32_t time = 0;
    const auto intra = RiriBitsPicture(0, RiriFlatIntraMacroBlock("01 11") + RiriFlatIntraMacroBlock());
    ASSERT_TRUE(f.decoder.DecodeI(f.slots[0], time, intra.data(), intra.size()));
    // Make the reference uneven so that a copy is visible.
    for (size_t i = 0; i < f.slots[0].luma.size(); ++i) f.slots[0].luma[i] = int16_t(i % 251);
    // After eight picture-level bits come type 110, two zero vector components and the skip code
    // 100. That code means 1, so the second macroblock is never coded and has to be copied.
    const auto p = RiriBitsPicture(33, "0 000 1111  110 0 0 100");
    ASSERT_TRUE(f.decoder.DecodeP(f.slots[1], time, p.data(), p.size()));
    EXPECT_EQ(time, 33u);
    EXPECT_EQ(f.slots[1].luma, f.slots[0].luma);
    EXPECT_EQ(f.slots[1].cb, f.slots[0].cb);
    // The earlier backward reference moves to the forward place and becomes settled, while the new
    // P picture takes the backward place, still unsettled.
    EXPECT_EQ(f.decoder.ForwardReference(), &f.slots[0]);
    EXPECT_TRUE(f.slots[0].settled);
    EXPECT_TRUE(f.slots[0].reference);
    EXPECT_EQ(f.decoder.BackwardReference(), &f.slots[1]);
    EXPECT_TRUE(f.slots[1].reference);
    EXPECT_FALSE(f.slots[1].settled);

    // A second P picture releases the first I picture.
    ASSERT_TRUE(f.decoder.DecodeP(f.slots[2], time, p.data(), p.size()));
    // Two references are held at a time, so the third picture pushes out the oldest. Its cleared
    // flag shows that the slot may be filled again.
    EXPECT_FALSE(f.slots[0].reference);
    EXPECT_EQ(f.decoder.ForwardReference(), &f.slots[1]);
}

TEST(RiriPicture, SkipEscapesAddThirtyFive) {
    // 73 macroblocks in a row: the first skips 71 (the escape twice, then
    // 1), so the last one is coded: an intra block of flat 128.
    SRiriPictureFixture f(16 * 73, 16);
    uint32_t time = 0;
    std::string intra;
    for (int i = 0; i < 73; ++i) intra += RiriFlatIntraMacroBlock();
    const auto i0 = RiriBitsPicture(0, intra);
    ASSERT_TRUE(f.decoder.DecodeI(f.slots[0], time, i0.data(), i0.size()));
    for (size_t i = 0; i < f.slots[0].luma.size(); ++i) f.slots[0].luma[i] = int16_t(i % 251);
    // 35 + 35 + 1 = 71, so macroblocks 1 to 71, counting from 0, are copied. Number 72 is then
    // read as intra: type 11100, skip 0 and six blocks with DC size 0.
    const auto p =
        RiriBitsPicture(1, "0 000 0000  110 0 0 11111111 11111111 100  11100 0 100 00 100 00 100 00 100 00 00 00 00 00");
    ASSERT_TRUE(f.decoder.DecodeP(f.slots[1], time, p.data(), p.size()));
    const int32_t width = f.slots[0].width;
    for (int32_t row = 0; row < 16; ++row) {
        for (int32_t col = 0; col < width; ++col) {
            const size_t at = size_t(row * width + col);
            // Columns 0 to 1151 belong to the 72 copied macroblocks, the last 16 to the intra one.
            // ASSERT ends the test at the first wrong sample instead of reporting thousands.
            if (col < 16 * 72) {
                ASSERT_EQ(f.slots[1].luma[at], f.slots[0].luma[at]) << row << "," << col;
            } else {
                ASSERT_EQ(f.slots[1].luma[at], 128) << row << "," << col;
            }
        }
    }
}

TEST(RiriPicture, SkipRunPastTheLastMacroBlockStopsThere) {
    SRiriPictureFixture f(16, 32);
    uint32_t time = 0;
    const auto i0 = RiriBitsPicture(0, RiriFlatIntraMacroBlock("01 11") + RiriFlatIntraMacroBlock());
    ASSERT_TRUE(f.decoder.DecodeI(f.slots[0], time, i0.data(), i0.size()));
    // Skip 34 from the first of two macroblocks (P), and from a B picture.
    const auto p = RiriBitsPicture(1, "0 000 0000  110 0 0 11111111");
    // Only one macroblock is left after the first, so the run is cut off at the end of the
    // picture, and the picture still counts as decoded.
    EXPECT_TRUE(f.decoder.DecodeP(f.slots[1], time, p.data(), p.size()));
    EXPECT_EQ(f.slots[1].luma, f.slots[0].luma);
    const auto b = RiriBitsPicture(2, "0 000 0 000  01 0 0 0 0 1111111011");
    EXPECT_TRUE(f.decoder.DecodeB(f.slots[2], time, b.data(), b.size()));
}

TEST(RiriPicture, PAndBWithoutAReferenceFailBeforeReading) {
    SRiriPictureFixture f(16, 16);
    uint32_t time = 7;
    const auto p = RiriBitsPicture(50, "0 000 0000 110 0 0 0");
    // The missing reference is noticed before the time stamp is read, so time keeps its 7 and does
    // not become 50.
    EXPECT_FALSE(f.decoder.DecodeP(f.slots[0], time, p.data(), p.size()));
    EXPECT_FALSE(f.decoder.DecodeB(f.slots[0], time, p.data(), p.size()));
    EXPECT_EQ(time, 7u);
}

TEST(RiriPicture, BPictureRightAfterTheFirstPicturePredictsFromTheNewerOne) {
    SRiriPictureFixture f(16, 16);
    uint32_t time = 0;
    const auto i0 = RiriBitsPicture(0, RiriFlatIntraMacroBlock("01 11"));
    ASSERT_TRUE(f.decoder.DecodeI(f.slots[0], time, i0.data(), i0.size()));
    // One decoded picture fills only the backward place; a forward reference takes a second one.
    ASSERT_EQ(f.decoder.ForwardReference(), nullptr);
    // Both directions, no blocks, zero vectors.
    const auto b = RiriBitsPicture(10, "0 000 0 000  01 0 0 0 0 0");
    ASSERT_TRUE(f.decoder.DecodeB(f.slots[1], time, b.data(), b.size()));
    // With no forward reference, both directions read the one picture there is, and the mean of
    // 131 and 131 is 131.
    EXPECT_TRUE(RiriAllSamples(f.slots[1].luma, 131));
    EXPECT_TRUE(f.slots[1].settled);
    EXPECT_FALSE(f.slots[1].reference);
}

TEST(RiriPicture, RunReachingSixtyFourFailsThePicture) {
    SRiriPictureFixture f(16, 16);
    uint32_t time = 0;
    // Luma DC size 0, then the escape with run 63 (position 64).
    const auto chunk = RiriBitsPicture(0, "0 100 110110 111111 00000001 00");
    // The DC takes position 0, so the next coefficient starts counting at 1; 1 + 63 = 64 is one
    // past the last position of a block.
    EXPECT_FALSE(f.decoder.DecodeI(f.slots[0], time, chunk.data(), chunk.size()));
    // A picture that fails must not become a reference, or later pictures would predict from
    // half-decoded samples.
    EXPECT_EQ(f.decoder.BackwardReference(), nullptr);
}

TEST(RiriMotion, ComponentsDecodeWithRangeAndWrap) {
    // Range 0: predictor 15 and magnitude 16 positive wraps to -1; read as a
    // P macroblock's x component after x = 15 in the previous macroblock.
    SRiriPictureFixture f(32, 16);
    uint32_t time = 0;
    const auto i0 = RiriBitsPicture(0, RiriFlatIntraMacroBlock() + RiriFlatIntraMacroBlock());
    ASSERT_TRUE(f.decoder.DecodeI(f.slots[0], time, i0.data(), i0.size()));
    riri::CMacroBlockDecoder mb(&f.header);
    mb.Reset();
    CRiriBitWriter w;
    // Type 8, x: magnitude 15 "111111110" +, y: 0, skip 0; then type 8
    // again, x: magnitude 16 "111111111" +, y 0, skip 0.
    w.PutBits("110 111111110 0 0 0  110 111111111 0 0 0");
    const auto bytes = w.Bytes();
    riri::SBitReader reader(bytes.data(), bytes.size());
    // Both calls use the same decoder object, because the vector left by the first macroblock is
    // the predictor of the second.
    ASSERT_TRUE(mb.DecodeP(reader, 0));
    EXPECT_EQ(mb.forwardVector[0], 15);
    ASSERT_TRUE(mb.DecodeP(reader, 0));
    // Range 0 holds -16 to 15: 15 + 16 = 31 lies outside, and 31 - 32 = -1.
    EXPECT_EQ(mb.forwardVector[0], -1);

    // The writer finds the same codes for values and ranges across the board.
    for (int32_t range = 0; range <= 3; ++range) {
        // Each step of range doubles the span: range 0 covers -16 to 15, range 3 covers -128 to
        // 127.
        const int32_t f2 = 1 << range;
        for (int32_t target = -16 * f2; target < 16 * f2; target += 3) {
            // Starting from either end forces wraps. In range 0, going from 15 to -16 is a
            // difference of -31, which wraps to +1.
            for (int32_t start : {-16 * f2, 0, 16 * f2 - 1}) {
                CRiriBitWriter mw;
                int32_t writePredictor = start;
                mw.Put(0b110, 3);
                mw.PutMotion(target, writePredictor, range);
                mw.PutBits("0 0");
                const auto mbytes = mw.Bytes();
                riri::SBitReader mr(mbytes.data(), mbytes.size());
                riri::CMacroBlockDecoder m2(&f.header);
                m2.Reset();
                // Only the difference is coded, so the reader has to start from the same predictor
                // as the writer.
                m2.forwardVector[0] = start;
                ASSERT_TRUE(m2.DecodeP(mr, range));
                EXPECT_EQ(m2.forwardVector[0], target) << range << " " << start;
            }
        }
    }
}

TEST(RiriMotion, TypeTwoResetsTheVectorPredictors) {
    SRiriPictureFixture f(16, 16);
    riri::CMacroBlockDecoder mb(&f.header);
    mb.Reset();
    // Nonzero values are planted so that the reset shows; a fresh decoder might hold zeros anyway.
    mb.forwardVector[0] = 5;
    mb.forwardVector[1] = -3;
    CRiriBitWriter w;
    w.PutBits("10 0010 0 0 0");  // type 2, pattern 4 (block 3), skip 0, first coefficient run 0 level 1, EOB
    w.PutBits("00");
    const auto bytes = w.Bytes();
    riri::SBitReader reader(bytes.data(), bytes.size());
    ASSERT_TRUE(mb.DecodeP(reader, 0));
    // Type 2 codes no vector, and the old one must not live on as the predictor of a later
    // macroblock.
    EXPECT_EQ(mb.forwardVector[0], 0);
    EXPECT_EQ(mb.forwardVector[1], 0);
}

TEST(RiriPattern, AllBlocksCodeMatchesPatternSixtyThree) {
    for (const char* code : {"11111111", "110011"}) {
        SRiriPictureFixture f(16, 16);
        riri::CMacroBlockDecoder mb(&f.header);
        mb.Reset();
        CRiriBitWriter w;
        w.PutBits("10");  // type 2
        w.PutBits(code);
        w.PutBits("0");  // skip 0
        // Each block: the escape, run 0, level 20, end of block: 41 x 32 / 256 = 5.
        for (int b = 0; b < 6; ++b) w.PutBits("110110 000000 00010100 00");
        const auto bytes = w.Bytes();
        riri::SBitReader reader(bytes.data(), bytes.size());
        ASSERT_TRUE(mb.DecodeP(reader, 0));
        // 41 is 2 x 20 + 1, and 1312 / 256 = 5.125 loses its fraction. Blocks 0 to 5 all have to
        // hold it, which shows that either code marks all six as coded.
        for (int b = 0; b < 6; ++b) EXPECT_EQ(mb.blocks[b][0], 5) << code << " block " << b;
        // Ending exactly on the last written bit proves that the pattern code was read at its own
        // length, 8 or 6 bits, and that no block was missed or read twice.
        EXPECT_EQ(reader.position, w.BitCount());
    }
}

}  // namespace
