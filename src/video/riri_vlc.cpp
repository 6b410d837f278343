/*
 * Builds the bit-string code lists the movie pictures are coded with, and expands a list into
 * direct look-up tables. Each list is a function-local constant made on its first call and handed
 * out by reference; the two coefficient lists are put together from one shared run/level list.
 * Codes are written as text, so a table constructor turns each one back into a number and fills
 * every slot whose leading bits match it. Decoding then takes one or two array reads and no
 * bit-by-bit walk. This rests on no code in a list being the beginning of another.
 */
#include "video/riri_vlc.h"

#include <algorithm>
#include <cassert>

namespace riri {

namespace {

// Writes the lowest width bits of value, top bit first and with leading zeros kept: RiriBinary(5,
// 4) gives "0101". Higher bits are dropped silently, so a value of 16 at width 4 would come out as
// "0000" and repeat an earlier code.
std::string RiriBinary(uint32_t value, int width) {
    std::string bits;
    for (int i = width - 1; i >= 0; --i) bits.push_back(((value >> i) & 1) != 0 ? '1' : '0');
    return bits;
}

// Lists codes from short to long, and every one starts with 1. That leaves the codes starting with
// 0 free for the two lists that add their own entries in front.
std::vector<SVlcCode> MakeRiriRunLevelCodes() {
    // The escape sits among the ordinary codes but carries -2, not a packed pair. It has to be
    // tested for before the value is split, since the split would give run 0 and level -2.
    std::vector<SVlcCode> codes = {
        {"100", RiriCoef(1, 1)},
        {"1010", RiriCoef(0, 2)},          {"1011", RiriCoef(2, 1)},
        {"11000", RiriCoef(0, 3)},         {"11001", RiriCoef(3, 1)},         {"11010", RiriCoef(4, 1)},
        {"110110", kRiriCoefEscape},       {"110111", RiriCoef(1, 2)},        {"111000", RiriCoef(5, 1)},
        {"111001", RiriCoef(6, 1)},        {"111010", RiriCoef(7, 1)},
        {"1110110", RiriCoef(0, 4)},       {"1110111", RiriCoef(2, 2)},       {"1111000", RiriCoef(8, 1)},
        {"1111001", RiriCoef(9, 1)},
        {"11110100", RiriCoef(0, 5)},      {"11110101", RiriCoef(0, 6)},      {"11110110", RiriCoef(1, 3)},
        {"11110111", RiriCoef(3, 2)},      {"11111000", RiriCoef(10, 1)},     {"11111001", RiriCoef(11, 1)},
        {"11111010", RiriCoef(12, 1)},     {"11111011", RiriCoef(13, 1)},
        {"1111110000", RiriCoef(0, 7)},    {"1111110001", RiriCoef(1, 4)},    {"1111110010", RiriCoef(2, 3)},
        {"1111110011", RiriCoef(4, 2)},    {"1111110100", RiriCoef(5, 2)},    {"1111110101", RiriCoef(14, 1)},
        {"1111110110", RiriCoef(15, 1)},   {"1111110111", RiriCoef(16, 1)},
    };
    // Twelve-bit codes 111111100000.. in order.
    const int32_t twelve[] = {RiriCoef(0, 8),  RiriCoef(0, 9),  RiriCoef(0, 10), RiriCoef(0, 11),
                              RiriCoef(1, 5),  RiriCoef(2, 4),  RiriCoef(3, 3),  RiriCoef(4, 3),
                              RiriCoef(6, 2),  RiriCoef(7, 2),  RiriCoef(8, 2),  RiriCoef(17, 1),
                              RiriCoef(18, 1), RiriCoef(19, 1), RiriCoef(20, 1), RiriCoef(21, 1)};
    // The position in the array is the code's last four bits, so reordering entries changes the
    // coding. Entry 4, run 1 and level 5, gets 111111100100 and the value 1 * 256 + 5 = 261.
    for (uint32_t i = 0; i < 16; ++i) codes.push_back({"11111110" + RiriBinary(i, 4), twelve[i]});
    const int32_t thirteen[] = {RiriCoef(0, 12), RiriCoef(0, 13), RiriCoef(0, 14), RiriCoef(0, 15),
                                RiriCoef(1, 6),  RiriCoef(1, 7),  RiriCoef(2, 5),  RiriCoef(3, 4),
                                RiriCoef(5, 3),  RiriCoef(9, 2),  RiriCoef(10, 2), RiriCoef(22, 1),
                                RiriCoef(23, 1), RiriCoef(24, 1), RiriCoef(25, 1), RiriCoef(26, 1)};
    for (uint32_t i = 0; i < 16; ++i) codes.push_back({"111111110" + RiriBinary(i, 4), thirteen[i]});
    // Run 0 only, with the level counted straight from the suffix: 0100 gives level 20, and the
    // sixteen codes cover levels 16 to 31.
    for (uint32_t i = 0; i < 16; ++i) codes.push_back({"1111111110" + RiriBinary(i, 4), RiriCoef(0, 16 + int32_t(i))});
    // Fifteen bits: 11111111111 followed by four bits... laid out as the
    // codes 111111111100000 to 111111111111111.
    std::vector<int32_t> fifteen;
    // The order of the pushes is the coding here too. Index 9 is run 1, level 8, so its suffix is
    // 01001. The three groups hold 9 + 11 + 12 = 32 entries, exactly what five bits can number; a
    // 33rd would wrap to suffix 00000 and clash with the first.
    for (int32_t level = 32; level <= 40; ++level) fifteen.push_back(RiriCoef(0, level));
    for (int32_t level = 8; level <= 18; ++level) fifteen.push_back(RiriCoef(1, level));
    for (int32_t v : {RiriCoef(6, 3), RiriCoef(11, 2), RiriCoef(12, 2), RiriCoef(13, 2), RiriCoef(14, 2),
                      RiriCoef(15, 2), RiriCoef(16, 2), RiriCoef(27, 1), RiriCoef(28, 1), RiriCoef(29, 1),
                      RiriCoef(30, 1), RiriCoef(31, 1)})
        fifteen.push_back(v);
    for (uint32_t i = 0; i < fifteen.size(); ++i) codes.push_back({"1111111111" + RiriBinary(i, 5), fifteen[i]});
    return codes;
}

}  // namespace

// The list is built once, on the first call; C++ makes that initialisation safe when threads
// arrive together, and the reference stays good until static objects are destroyed at exit.
const std::vector<SVlcCode>& RiriRunLevelCodes() {
    static const std::vector<SVlcCode> codes = MakeRiriRunLevelCodes();
    return codes;
}

// Both added codes start with 0 and differ in their second bit, so they can't collide with the
// run/level codes.
const std::vector<SVlcCode>& RiriMainCoefCodes() {
    static const std::vector<SVlcCode> codes = [] {
        std::vector<SVlcCode> all = {{"00", kRiriCoefEndOfBlock}, {"01", RiriCoef(0, 1)}};
        for (const auto& c : RiriRunLevelCodes()) all.push_back(c);
        return all;
    }();
    return codes;
}

// There is no end of block in this list, so a single 0 bit is enough for run 0, level 1. The same
// coefficient costs two bits in the main list, which makes the two lists not interchangeable.
const std::vector<SVlcCode>& RiriFirstCoefCodes() {
    static const std::vector<SVlcCode> codes = [] {
        std::vector<SVlcCode> all = {{"0", RiriCoef(0, 1)}};
        for (const auto& c : RiriRunLevelCodes()) all.push_back(c);
        return all;
    }();
    return codes;
}

// Values run from 0 to 16 and none is negative, so a direction can't come from this list. The
// longest codes have nine bits, so a table built from it needs the second level.
const std::vector<SVlcCode>& RiriMotionCodes() {
    static const std::vector<SVlcCode> codes = {
        {"0", 0},          {"10", 1},         {"110", 2},        {"1110", 3},       {"111100", 4},
        {"1111010", 5},    {"1111011", 6},    {"1111100", 7},    {"11111010", 8},   {"11111011", 9},
        {"11111100", 10},  {"111111010", 11}, {"111111011", 12}, {"111111100", 13}, {"111111101", 14},
        {"111111110", 15}, {"111111111", 16}};
    return codes;
}

// A count above 34 takes several codes: 40 is the escape 11111111 (35) followed by 11100 (5). The
// escape's own value is -1, a mark that must not be added to the count.
const std::vector<SVlcCode>& RiriSkipCodes() {
    static const std::vector<SVlcCode> codes = [] {
        std::vector<SVlcCode> all = {{"0", 0},       {"100", 1},     {"101", 2},     {"1100", 3},
                                     {"1101", 4},    {"11100", 5},   {"11101", 6},   {"1111000", 7},
                                     {"1111001", 8}};
        for (uint32_t i = 0; i < 4; ++i) all.push_back({"111101" + RiriBinary(i, 2), 9 + int32_t(i)});
        all.push_back({"11111000", 13});
        all.push_back({"11111001", 14});
        for (uint32_t i = 0; i < 8; ++i) all.push_back({"1111101" + RiriBinary(i, 3), 15 + int32_t(i)});
        for (uint32_t i = 0; i < 8; ++i) all.push_back({"1111110" + RiriBinary(i, 3), 23 + int32_t(i)});
        for (uint32_t i = 0; i < 4; ++i) all.push_back({"11111110" + RiriBinary(i, 2), 31 + int32_t(i)});
        all.push_back({"11111111", kRiriSkipEscape});
        return all;
    }();
    return codes;
}

// Values are sums of the macroblock type bits: 10 is forward 8 + pattern 2, and 26 adds quant 16.
// No entry holds the backward bit.
const std::vector<SVlcCode>& RiriPTypeCodes() {
    static const std::vector<SVlcCode> codes = {{"0", 10},     {"10", 2},      {"110", 8},     {"11100", 1},
                                                {"11101", 26}, {"11110", 18},  {"111110", 17}, {"111111", 24}};
    return codes;
}

// Sums of the same type bits, now with backward: 14 is forward 8 + backward 4 + pattern 2, and 30
// is that with quant. Apart from the intra entries 1 and 17, every value has at least one
// direction bit.
const std::vector<SVlcCode>& RiriBTypeCodes() {
    static const std::vector<SVlcCode> codes = {
        {"00", 14},      {"01", 12},      {"100", 6},      {"101", 4},      {"1100", 10},
        {"1101", 8},     {"11100", 1},    {"11101", 30},   {"111100", 28},  {"111101", 22},
        {"1111100", 20}, {"1111101", 26}, {"1111110", 24}, {"1111111", 17}};
    return codes;
}

// The shortest codes go to 1 and 2, not to 0, so code length does not grow with the value from the
// start.
const std::vector<SVlcCode>& RiriLumaDcCodes() {
    static const std::vector<SVlcCode> codes = {{"100", 0}, {"00", 1},    {"01", 2},     {"101", 3},    {"110", 4},
                                                {"1110", 5}, {"11110", 6}, {"111110", 7}, {"111111", 8}};
    return codes;
}

const std::vector<SVlcCode>& RiriChromaDcCodes() {
    static const std::vector<SVlcCode> codes = {{"00", 0},    {"01", 1},     {"10", 2},      {"110", 3},      {"1110", 4},
                                                {"11110", 5}, {"111110", 6}, {"1111110", 7}, {"1111111", 8}};
    return codes;
}

// Values run from 1 to 63 with no code for 0. Both 110011 and 11111111 decode to 63, so a search
// by value meets the six-bit code first.
const std::vector<SVlcCode>& RiriPatternCodes() {
    static const std::vector<SVlcCode> codes = {
        {"000", 60},       {"0010", 4},       {"0011", 8},       {"0100", 16},      {"0101", 32},
        {"01100", 1},      {"01101", 2},      {"01110", 12},     {"01111", 20},     {"10000", 28},
        {"10001", 40},     {"10010", 44},     {"10011", 48},     {"10100", 52},     {"10101", 56},
        {"10110", 61},     {"10111", 62},     {"110000", 3},     {"110001", 24},    {"110010", 36},
        {"110011", 63},    {"1101000", 5},    {"1101001", 6},    {"1101010", 9},    {"1101011", 10},
        {"1101100", 17},   {"1101101", 18},   {"1101110", 33},   {"1101111", 34},   {"11100000", 7},
        {"11100001", 11},  {"11100010", 13},  {"11100011", 14},  {"11100100", 15},  {"11100101", 19},
        {"11100110", 21},  {"11100111", 22},  {"11101000", 23},  {"11101001", 25},  {"11101010", 26},
        {"11101011", 29},  {"11101100", 30},  {"11101101", 35},  {"11101110", 37},  {"11101111", 38},
        {"11110000", 41},  {"11110001", 42},  {"11110010", 43},  {"11110011", 45},  {"11110100", 46},
        {"11110101", 49},  {"11110110", 50},  {"11110111", 51},  {"11111000", 53},  {"11111001", 54},
        {"11111010", 57},  {"11111011", 58},  {"111111000", 27}, {"111111001", 31}, {"111111010", 39},
        {"111111011", 47}, {"111111100", 55}, {"111111101", 59}, {"11111111", kRiriAllBlocksPattern}};
    return codes;
}

// Expects a prefix-free list with codes of at most 32 bits; if two codes overlapped, the later one
// would overwrite slots of the earlier.
CRiriVlcTable::CRiriVlcTable(const std::vector<SVlcCode>& codes) {
    uint32_t longest = 0;
    for (const auto& c : codes) longest = std::max<uint32_t>(longest, uint32_t(c.bits.size()));
    // With no code over eight bits m_longBits stays 0, which tells Decode that a miss in the short
    // table is final. A 15-bit list gets 32768 long entries.
    if (longest > 8) {
        m_longBits = longest;
        m_long.resize(size_t(1) << longest);
    }
    for (const auto& c : codes) {
        const uint32_t length = uint32_t(c.bits.size());
        uint32_t prefix = 0;
        for (char b : c.bits) prefix = prefix * 2 + (b == '1' ? 1 : 0);
        // The code is shifted to the top of the eight-bit index and repeated for every value of
        // the bits after it: 1010 is 10, so it fills slots 160 to 175. Longer codes leave their
        // slots at length 0, which sends Decode on to the long table.
        if (length <= 8) {
            const uint32_t first = prefix << (8 - length);
            for (uint32_t i = 0; i < (1u << (8 - length)); ++i) m_short[first + i] = {c.value, length};
        }
        // Same filling at the full width, where 1010 in a 15-bit table covers 2048 slots from
        // 20480. Slots no code reaches keep length 0 and make Decode return false.
        if (m_longBits != 0) {
            const uint32_t first = prefix << (m_longBits - length);
            for (uint32_t i = 0; i < (1u << (m_longBits - length)); ++i) m_long[first + i] = {c.value, length};
        }
    }
}

}  // namespace riri
