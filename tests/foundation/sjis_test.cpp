/*
 * Checks conversion between Shift JIS and UTF-8 in both directions, first on chosen strings and
 * then on the whole code space. A converter overwrites its output, puts '*' where it cannot
 * convert and returns false if it had to do so. The last test walks the codes in ascending order
 * and compares the table's numbering and text with the platform's code page 932 converter, then
 * converts back.
 */
#include "foundation/sjis.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/text/codepage.h"

namespace {

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a plain char may be negative from 0x80 up, and the shift would
    // then give an index outside the digits. The bytes 82 A0 come out as "82 A0".
    for (unsigned char b : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// A code below 0x100 is a single byte; a larger one is lead then trail, so 0x82A0 becomes 82 A0.
std::string CodeBytes(int code) {
    if (code < 0x100) return std::string(1, static_cast<char>(code));
    return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

struct SSjisCase {
    const char* what;
    std::string in;
    std::string out;
    bool complete;
};

TEST(Sjis, ShiftJisToUtf8) {
    // What one '*' stands for varies. 80 40 and 7F 41 lose both bytes to a single '*', but in 82
    // 0A 41 the newline cannot be a second byte, so only the lead is replaced and the newline
    // survives.
    const SSjisCase cases[] = {
        {"empty", "", "", true},
        {"hiragana a", "\x82\xA0", "\xE3\x81\x82", true},
        {"half-width katakana", "\xB1", "\xEF\xBD\xB1", true},
        {"ASCII and controls", "a\tb\n~\x01", "a\tb\n~\x01", true},
        {"backslash stays a backslash", "\\", "\\", true},
        {"lone lead byte at the end", "abc\x82", "abc*", false},
        {"code in no range", "\x80\x40", "*", false},
        {"0x7F takes the next byte as a lead does", "\x7F\x41", "*", false},
        {"lead before a byte that cannot follow it", "\x82\nA", "*\nA", false},
        {"user-defined area", "\xF0\x40", "*", false},
        {"duplicate IBM code", "\xFA\x4A", "*", false},
        {"IBM extension kanji", "\xFA\x5C", "\xE7\xBA\x8A", true},
        {"last code", "\xFC\x4B", "\xE9\xBB\x91", true},
        {"sentence", "\x93\xFA\x96\x7B\x8C\xEA ABC \xB6\xC5", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E ABC \xEF\xBD\xB6\xEF\xBE\x85",
         true},
    };
    for (const SSjisCase& c : cases) {
        // Old content shows that the converter replaces the output instead of appending to it,
        // even for empty input.
        std::string out = "stale";
        EXPECT_EQ(ConvertSJISToUTF8(out, c.in), c.complete) << c.what;
        EXPECT_EQ(Hex(out), Hex(c.out)) << c.what;
    }
}

TEST(Sjis, Utf8ToShiftJis) {
    // Literals such as "\x7F" "A" are split because a hex escape takes every hex digit that
    // follows it. A broken sequence costs one '*' and keeps the ASCII after it: E3 81 41 gives
    // "*A". Stray continuation bytes cost one '*' each.
    const SSjisCase cases[] = {
        {"empty", "", "", true},
        {"hiragana a", "\xE3\x81\x82", "\x82\xA0", true},
        {"section sign", "\xC2\xA7", "\x81\x98", true},
        {"Greek alpha", "\xCE\xB1", "\x83\xBF", true},
        {"Cyrillic A", "\xD0\x90", "\x84\x40", true},
        {"fullwidth not sign: the JIS code of three", "\xEF\xBF\xA2", "\x81\xCA", true},
        {"half-width katakana ta", "\xEF\xBE\x80", "\xC0", true},
        {"NEC row 13 beats the IBM duplicate", "\xE2\x85\xA0", "\x87\x54", true},
        {"ASCII", "a\tb~", "a\tb~", true},
        {"0x7F is not copied", "\x7F" "A", "*A", false},
        {"four-byte sequence, whole", "\xF0\x9F\x98\x80" "AB", "*AB", false},
        {"two-byte lead without a row keeps the ASCII after it", "\xC4\x81" "AB", "*AB", false},
        {"stray continuation byte", "\x81" "AB", "*AB", false},
        {"two stray continuation bytes", "\x81\x82" "A", "**A", false},
        {"sequence broken by ASCII", "\xE3\x81" "A", "*A", false},
        {"sequence cut by the end", "A\xE3\x81", "A*", false},
        {"lead cut by the end", "A\xC2", "A*", false},
        {"character outside code page 932", "\xEA\xB0\x80", "*", false},  // U+AC00
        {"yen sign has no code of its own", "\xC2\xA5", "*", false},
        {"private use area", "\xEE\x80\x80", "*", false},
        {"invalid bytes", "\xFF\xC0", "**", false},
    };
    for (const SSjisCase& c : cases) {
        std::string out = "stale";
        EXPECT_EQ(ConvertUTF8ToSJIS(out, c.in), c.complete) << c.what;
        EXPECT_EQ(Hex(out), Hex(c.out)) << c.what;
    }
}

TEST(Sjis, CodeToIndexNumbersEveryRangeInOrder) {
    struct Case {
        uint8_t lead, trail;
        int32_t index;
    };
    // The ranges follow one another without gaps in the numbering: 0x20 to 0x7E take 0 to 94, the
    // 63 half-width katakana take 95 to 157, and the first two-byte code, 0x8140, gets 158. A code
    // the table lacks gives -1.
    const Case cases[] = {
        {0x00, 0x20, 0},    {0x00, 0x7E, 94},   {0x00, 0xA1, 95},    {0x00, 0xDF, 157},
        {0x81, 0x40, 158},  {0xFC, 0x4B, 7483}, {0x00, 0x1F, -1},    {0x00, 0x7F, -1},
        {0x80, 0x40, -1},   {0xFC, 0x4C, -1},   {0xFF, 0xFF, -1},    {0xED, 0x40, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SJISCodeToIndex(c.lead, c.trail), c.index) << std::hex << int(c.lead) << " " << int(c.trail);
}

TEST(Sjis, DecodersCheckTheirLastByte) {
    EXPECT_EQ(DecodeUTF8Pair(0xC2, 0xA7), 0x8198);
    // 0x27 has the same low six bits as 0xA7, so only a test of the top two bits tells them apart.
    // Without it this pair would decode like the one above. The triple ending in 0x02 checks the
    // same for 0x82.
    EXPECT_EQ(DecodeUTF8Pair(0xC2, 0x27), 0);
    EXPECT_EQ(DecodeUTF8Pair(0xC4, 0x81), 0);
    EXPECT_EQ(DecodeUTF8Pair(0x41, 0x81), 0);
    EXPECT_EQ(DecodeUTF8Triple(0xE3, 0x81, 0x82), 0x82A0);
    EXPECT_EQ(DecodeUTF8Triple(0xE3, 0x81, 0x02), 0);
    EXPECT_EQ(DecodeUTF8Triple(0xE0, 0x80, 0x80), 0);
    EXPECT_EQ(DecodeUTF8Triple(0xF0, 0x81, 0x82), 0);
}

// Every code the table holds converts as the C library's CP932 converter
// says, and back to itself. The codes the converter knows and the table
// leaves out are the user-defined area and the duplicates whose character
// converts back to another code.
TEST(Sjis, TableMatchesCodePage932) {
    int inTable = 0, userDefined = 0, duplicates = 0;
    for (int code = 0; code <= 0xFFFF; ++code) {
        const int lead = code >> 8, trail = code & 0xFF;
        // A second byte lies in 0x40 to 0xFC without 0x7F, which leaves 188 values for each lead.
        if (lead != 0 && (trail < 0x40 || trail == 0x7F || trail > 0xFC)) continue;
        // Control bytes are copied and 0x7F is never converted (see above).
        if (lead == 0 && (trail < 0x20 || trail == 0x7F)) continue;
        if (lead != 0 && !((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC))) continue;
        const std::string sjis = CodeBytes(code);
        std::string expected;
        const bool known = platform::text::ConvertCodePageToUtf8(932, sjis, expected);

        std::string utf8, back;
        const int32_t index = SJISCodeToIndex(static_cast<uint8_t>(lead), static_cast<uint8_t>(trail));
        const bool converted = ConvertSJISToUTF8(utf8, sjis);
        EXPECT_EQ(converted, index >= 0) << std::hex << code;
        if (index >= 0) {
            ++inTable;
            // The counter was raised just before, so the first code, 0x20, has index 0 and count
            // 1. A gap or a swap in the numbering shows up at the code where it happens.
            EXPECT_EQ(index + 1, inTable) << std::hex << code;  // numbered in ascending code order
            // Stops the test here, since without a reference text the comparisons below would mean
            // nothing.
            ASSERT_TRUE(known) << std::hex << code;
            EXPECT_EQ(Hex(utf8), Hex(expected)) << std::hex << code;
            EXPECT_TRUE(ConvertUTF8ToSJIS(back, utf8)) << std::hex << code;
            EXPECT_EQ(Hex(back), Hex(sjis)) << std::hex << code;
        } else if (known) {
            EXPECT_EQ(utf8, "*");
            // Ten leads, F0 to F9, with 188 second bytes each make the 1880 codes expected below.
            if (code >= 0xF040 && code <= 0xF9FC) {
                ++userDefined;
                EXPECT_FALSE(ConvertUTF8ToSJIS(back, expected)) << std::hex << code;
            } else {
                ++duplicates;
                // The character itself is convertible, but it must come back as its preferred code
                // and not as this one.
                EXPECT_TRUE(ConvertUTF8ToSJIS(back, expected)) << std::hex << code;
                EXPECT_NE(back, sjis) << std::hex << code;
            }
        }
    }
    EXPECT_EQ(inTable, 7484);
    EXPECT_EQ(userDefined, 1880);
    EXPECT_EQ(duplicates, 374 + 24);  // NEC-selected IBM rows, and 24 repeated symbols
}

}  // namespace
