/*
 * Checks the conversions between code page text and UTF-8 in both directions, along with the small
 * tests they rest on: lead bytes, well-formed UTF-8 and the parsing of the code page setting. The
 * strict converters take a code page number, answer with a bool and fill an output string. The
 * lossy ones take only the text, use the active code page and put '?' where something cannot be
 * converted. Tests whose rows hold bytes of one code page therefore skip themselves when the
 * active one is not 936. Most tests walk a table of rows and print the row's text or name on
 * failure.
 */
#include "platform/text/codepage.h"
#include "platform/text/lead_bytes.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage, RoundTripsGbkText) {
    const std::string utf8 = "存档文件【 a 】\n读取失败";
    std::string cp;
    ASSERT_TRUE(platform::text::ConvertUtf8ToCodePage(936, utf8, cp));
    // Without this, two converters that merely copied their input would pass the round trip.
    EXPECT_NE(cp, utf8);
    std::string back;
    ASSERT_TRUE(platform::text::ConvertCodePageToUtf8(936, cp, back));
    EXPECT_EQ(back, utf8);
}

TEST(CodePage, RefusesTextWithoutCounterpart) {
    // The preset text shows that a refused conversion leaves the output as it was, rather than
    // emptying it or leaving the "ab" converted so far.
    std::string out = "unchanged";
    // A lone lead byte at the end is not a complete GBK character.
    EXPECT_FALSE(platform::text::ConvertCodePageToUtf8(936, "ab\x81", out));
    EXPECT_EQ(out, "unchanged");
    // U+1F600 has no GBK form.
    EXPECT_FALSE(platform::text::ConvertUtf8ToCodePage(936, "\xF0\x9F\x98\x80", out));
}

// A TOVAR_CODEPAGE value the system cannot convert would blank every notice
// that is not ASCII: it is named, and 936 is used.
TEST(CodePage, TheSettingNamesAValueThatIsNoCodePage) {
    struct SSettingCase {
        const char* value;
        int codePage;
        bool reported;
    };
    // Null and empty both mean the default, without a message. The whole value has to be a number:
    // "932x" is refused, not read as 932. The last value, twenty nines, is beyond 64 bits, so it
    // must be refused rather than wrap round to some other number.
    for (const SSettingCase& c : std::vector<SSettingCase>{{nullptr, 936, false},
                                                          {"", 936, false},
                                                          {"932", 932, false},
                                                          {"1252", 1252, false},
                                                          {"99999", 936, true},
                                                          {"sjis", 936, true},
                                                          {"932x", 936, true},
                                                          {"-932", 936, true},
                                                          {"99999999999999999999", 936, true}}) {
        // Starts non-empty so that the rows without a report prove the function clears an old
        // message.
        std::string problem = "left over";
        EXPECT_EQ(platform::text::CodePageFromSetting(c.value, problem), c.codePage) << (c.value ? c.value : "null");
        if (c.reported) {
            // The value is appended to a std::string, which must not be given a null pointer, so a
            // row with a null value has to keep reported false.
            EXPECT_EQ(problem, std::string("unknown code page '") + c.value +
                                   "' (a Windows code page number such as 932 or 936); using 936");
        } else {
            EXPECT_EQ(problem, "") << (c.value ? c.value : "null");
        }
    }
}

TEST(CodePage, OneCharacterGivesItsCodePoint) {
    struct SCase {
        int codePage;
        std::string text;
        bool ok;
        // Compared only where ok is true; the zeros in the failing rows are fillers.
        uint32_t codePoint;
    };
    // Only the first character counts: D6 D0 followed by "rest" still gives U+4E2D. In 932 the
    // single bytes from A1 map in order from U+FF61, so B1 gives U+FF61 + 0x10 = U+FF71, and the
    // two-byte character after it is ignored.
    for (const SCase& c : std::vector<SCase>{{936, "A", true, 0x41},
                                             {936, "\xD6\xD0", true, 0x4E2D},
                                             {936, "\xD6\xD0rest", true, 0x4E2D},
                                             {932, "\x82\xA0", true, 0x3042},
                                             // Half-width katakana are single bytes in 932.
                                             {932, "\xB1\x82\xA0", true, 0xFF71},
                                             {936, "", false, 0},
                                             {936, "\x81", false, 0}}) {
        uint32_t codePoint = 0;
        EXPECT_EQ(platform::text::CodePageCharToCodePoint(c.codePage, c.text, codePoint), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(codePoint, c.codePoint) << c.text;
        }
    }
}

TEST(CodePage, LeadBytesOfEachCodePage) {
    const struct {
        int codePage;
        uint8_t byte;
        // The rows sit on both sides of each range's edges: 81 to 9F and E0 to FC for 932, 81 to
        // FE for 936. 1252 has single-byte characters only, so 0x81 leads nothing there.
        bool lead;
    } rows[] = {{932, 0x80, false}, {932, 0x81, true},  {932, 0x9F, true},  {932, 0xA0, false}, {932, 0xA1, false},
                {932, 0xDF, false}, {932, 0xE0, true},  {932, 0xFC, true},  {932, 0xFD, false}, {936, 0x80, false},
                {936, 0x81, true},  {936, 0xA1, true},  {936, 0xFE, true},  {936, 0xFF, false}, {1252, 0x81, false},
                {936, 0x41, false}};
    for (const auto& r : rows)
        EXPECT_EQ(platform::text::IsLeadByte(r.codePage, r.byte), r.lead) << r.codePage << " " << int(r.byte);
}

TEST(CodePage, LossyConversionMarksBadBytes) {
    EXPECT_EQ(platform::text::CodePageToUtf8Lossy("ab"), "ab");
    // The literal is split because a hex escape takes in every hex digit that follows, and 'b' is
    // one.
    std::string s = platform::text::CodePageToUtf8Lossy("a\xFF" "b");
    EXPECT_EQ(s.front(), 'a');
    EXPECT_EQ(s.back(), 'b');
    EXPECT_NE(s.find('?'), std::string::npos);
}

// A file name kept as the system's UTF-8 is shown as the system spells it
// when it comes marked; any 0xFF that marks no UTF-8 is a stray byte, shown
// as before.
TEST(CodePage, MarkedUtf8IsShownAsItIsAndStrayMarksAsBefore) {
    // The function takes no code page, so the GBK bytes below give the expected text only when 936
    // is active.
    if (platform::text::ActiveCodePage() != 936) GTEST_SKIP() << "the rows are written for code page 936";
    const std::string zhong = "\xD6\xD0";                // GBK, U+4E2D
    const std::string mang = "\xC3\xA4";                 // GBK for U+76F2, and UTF-8 for U+00E4
    const std::string mangUtf8 = "\xE7\x9B\xB2";
    // A pair of 0xFF counts as marks only around well-formed UTF-8 that is not plain ASCII;
    // otherwise each 0xFF becomes its own '?'. In the last row the stray 0xFF must not use up the
    // opening of the marked name after it.
    const struct {
        const char* name;
        std::string text;
        std::string expected;
    } rows[] = {
        {"marked name in a path", "/tmp/" + platform::text::MarkUtf8(" " + mang + " b") + "/" + zhong,
         "/tmp/ \xC3\xA4 b/\xE4\xB8\xAD"},
        {"two marked names", platform::text::MarkUtf8("\xED\x95\x9C") + "/" + platform::text::MarkUtf8(mang),
         "\xED\x95\x9C/\xC3\xA4"},
        {"the same bytes unmarked", "/tmp/ " + mang, "/tmp/ " + mangUtf8},
        {"a stray mark", "a\xFF" "b", "a?b"},
        {"one mark before UTF-8", "\xFF" + mang, "?" + mangUtf8},
        {"marks around no UTF-8", "\xFF" + zhong + "\xFF", "?\xE4\xB8\xAD?"},
        {"marks around nothing", "a\xFF\xFF" "b", "a??b"},
        {"marks around ASCII", "\xFF" "ab\xFF", "?ab?"},
        {"a stray mark, then a marked name", "\xFF" "a" + platform::text::MarkUtf8(mang),
         "?a\xC3\xA4"},
    };
    for (const auto& r : rows) EXPECT_EQ(platform::text::CodePageToUtf8Lossy(r.text), r.expected) << r.name;
}

TEST(CodePage, TellsWellFormedUtf8) {
    const struct {
        std::string text;
        bool utf8;
    } rows[] = {
        {"", true},
        {"ab", true},
        {"\xC3\xA4", true},
        {"\xED\x95\x9C", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xD6\xD0", false},          // a lead byte without its continuation
        {"\xC3", false},              // cut short
        {"\xC0\xAF", false},          // overlong
        {"\xE0\x80\xAF", false},      // overlong
        {"\xED\xA0\x80", false},      // a surrogate
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
        {"\xFF", false},
    };
    // PrintToString escapes the bytes, so a row that is not valid text can still be read in the
    // failure message.
    for (const auto& r : rows) EXPECT_EQ(platform::text::IsUtf8(r.text), r.utf8) << testing::PrintToString(r.text);
}

// Text coming in from the system: each character the code page lacks, of
// whatever UTF-8 length, and each broken sequence becomes one '?', and the
// characters around it come through.
TEST(CodePage, LossyFromUtf8GivesOneMarkACharacter) {
    if (platform::text::ActiveCodePage() != 936) GTEST_SKIP() << "the rows are written for code page 936";
    std::string zhong;
    // The expected bytes come from the strict converter, so a failure there ends the test before
    // the table is built on it.
    ASSERT_TRUE(platform::text::ConvertUtf8ToCodePage(936, "\xE4\xB8\xAD", zhong));
    // A broken sequence takes in only the bytes that belong to it. E4 B8 before "bc" is one '?'
    // and the 'b' stays; skipping the three bytes its lead announces would swallow it. After the
    // complete ED 95 9C, a further 80 belongs to nothing and adds a second '?'.
    const struct {
        const char* name;
        std::string text;
        std::string expected;
    } rows[] = {
        {"ascii", "ab", "ab"},
        {"stray continuation byte", "a\x80" "b", "a?b"},
        {"byte never in UTF-8", "a\xFF" "b", "a?b"},
        {"two-byte character lacking (U+05D0)", "a\xD7\x90" "b", "a?b"},
        {"three-byte character lacking (U+D55C)", "a\xED\x95\x9C" "b", "a?b"},
        {"four-byte character lacking (U+1F600)", "a\xF0\x9F\x98\x80" "b", "a?b"},
        {"lacking beside one it has", "\xE4\xB8\xAD\xED\x95\x9C\xE4\xB8\xAD", zhong + "?" + zhong},
        {"three-byte character lacking then a stray byte", "a\xED\x95\x9C\x80" "b", "a??b"},
        {"two lacking in a row", "\xD7\x90\xF0\x9F\x98\x80", "??"},
        // An overlong form's lead byte is never a lead: each byte is stray.
        {"overlong slash", "a\xC0\xAF" "b", "a??b"},
        {"sequence cut short at the end", "a\xED\x95", "a?"},
        {"four-byte lead then text", "a\xF0" "bcd", "a?bcd"},
        {"three-byte lead cut short before text", "a\xE4\xB8" "bc", "a?bc"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(platform::text::Utf8ToCodePageLossy(r.text), r.expected) << r.name;
}

}  // namespace
