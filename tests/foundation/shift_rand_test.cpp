/*
 * Pins the words, floats and counters that a seeded generator must give, so that a change to its
 * arithmetic cannot pass unnoticed. The tests draw words in bulk and compare them with fixed
 * values or with an earlier run from the same seed. Draws advance the index and at times
 * regenerate the state, while a rewind or a new seed must bring both back to the start.
 */
#include "foundation/shift_rand.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace {

using math::CShiftRand;

std::vector<uint32_t> Draw(CShiftRand& generator, int count) {
    std::vector<uint32_t> words;
    for (int i = 0; i < count; ++i) words.push_back(generator.Next());
    return words;
}

// Stored data (packed archive headers, scenario images) depends on these
// sequences: they were computed independently from the algorithm's
// description, and words 519 to 523 cross the first regeneration.
TEST(ShiftRand, SeededSequencesAreFixed) {
    struct SCase {
        int32_t seed;
        uint32_t first[4];
        uint32_t around521[5];
    };
    const SCase cases[] = {
        {0, {0x273a199b, 0x475e3d06, 0x72090046, 0x3f091d65},
         {0xaf5af6a9, 0x3568a34c, 0x2f07f4a6, 0x4e27e112, 0x5802fe24}},
        {1, {0x42160bce, 0xb2a59cd2, 0x091f0d24, 0x2d8fc213},
         {0xcb8c4857, 0x829f368f, 0x46a6c97b, 0xb23276aa, 0xbc38e432}},
        {-1, {0x31e9f5c7, 0x813dd2d6, 0x56d74495, 0x16a88e65},
         {0x264768d2, 0x5667a33d, 0x9fdd835f, 0x4bc19182, 0x8f08b528}},
        {12345, {0x31216073, 0xda0432d7, 0xa4c4fef3, 0xb3dafb61},
         {0x22986a94, 0x561db815, 0x898244bc, 0x9f2e695f, 0x1f606a55}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.seed);
        CShiftRand generator;
        generator.Seed(c.seed);
        EXPECT_EQ(generator.GetIndex(), -1);
        EXPECT_EQ(generator.GetSeed(), c.seed);
        EXPECT_EQ(generator.GetRegenerationCount(), 0);
        // The index is that of the last word drawn, and -1 before the first. 524 draws use up 521
        // words and three of the next batch, so the index ends at 2 after one regeneration.
        const std::vector<uint32_t> words = Draw(generator, 524);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(words[size_t(i)], c.first[i]) << i;
        for (int i = 0; i < 5; ++i) EXPECT_EQ(words[size_t(519 + i)], c.around521[i]) << 519 + i;
        EXPECT_EQ(generator.GetIndex(), 2);
        EXPECT_EQ(generator.GetRegenerationCount(), 1);
    }
}

TEST(ShiftRand, NextFloatScalesByOneOverTwoToThe32MinusOne) {
    CShiftRand generator;
    generator.Seed(7);
    const uint32_t expected[] = {0x3F206575, 0x3F3DCF7C, 0x3E0CA896};
    // Comparing bit patterns instead of values lets no rounding difference through.
    for (const uint32_t bits : expected) EXPECT_EQ(std::bit_cast<uint32_t>(generator.NextFloat()), bits);
}

TEST(ShiftRand, RewindRestartsTheSequenceAndEqualSeedsAgree) {
    CShiftRand a;
    CShiftRand b;
    a.Seed(42);
    b.Seed(42);
    // 600 words reach past the first regeneration, so the rewind below has to restore state that
    // was already overwritten.
    const std::vector<uint32_t> first = Draw(a, 600);
    EXPECT_EQ(Draw(b, 2), std::vector<uint32_t>(first.begin(), first.begin() + 2));
    EXPECT_EQ(a.GetRegenerationCount(), 1);
    a.Rewind();
    EXPECT_EQ(a.GetIndex(), -1);
    EXPECT_EQ(a.GetRegenerationCount(), 0);
    EXPECT_EQ(Draw(a, 600), first);

    // Regenerations made by hand are undone too.
    a.Rewind();
    for (int i = 0; i < 3; ++i) a.Regenerate();
    a.Rewind();
    EXPECT_EQ(Draw(a, 3), std::vector<uint32_t>(first.begin(), first.begin() + 3));

    // Reseeding starts over whatever came before.
    a.Seed(42);
    EXPECT_EQ(Draw(a, 600), first);
}

TEST(ShiftRand, ANewGeneratorIsAllZero) {
    CShiftRand generator;
    EXPECT_EQ(generator.GetIndex(), -1);
    EXPECT_EQ(generator.GetSeed(), 0);
    // Without a seed the words are zero, unlike Seed(0), whose first word is 0x273a199b.
    EXPECT_EQ(generator.Next(), 0u);
    EXPECT_EQ(generator.NextFloat(), 0.0f);
}

}  // namespace
