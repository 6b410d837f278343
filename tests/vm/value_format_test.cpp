/*
 * Checks how script values turn into ints, floats, bools and strings, and how a printf-like format
 * is filled with one value. Most tests walk a table of inputs and expected results and stream the
 * input into the failure message, so that a failing row can be told apart. A formatter fills the
 * first conversion of its own kind and copies what follows it unchanged. Expected texts are
 * compared as raw bytes, with two-byte characters written as escapes. The C locale is the state
 * that outlives a test here, so the test that changes it puts it back.
 */
#include "vm/value_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "foundation/float_to_int.h"

namespace {

using vant3vm::FormatFloatValue;
using vant3vm::FormatIntValue;
using vant3vm::FormatStringValue;

// The full-width form of a formatted number, byte by byte.
std::string FullWidthNumber(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == ' ') {
            out += "\xA1\xA1";
        } else if (c == '-' || c == '.' || (c >= '0' && c <= '9')) {
            // A digit, minus or point becomes 0xA3 and then its own code plus 0x80: '1' (0x31)
            // gives A3 B1 and '-' (0x2D) gives A3 AD.
            out += '\xA3';
            out += char(static_cast<unsigned char>(c) + 0x80);
        } else {
            out += c;
        }
    }
    return out;
}

TEST(FloatToIntTest, TruncatesTowardZeroAndMapsTheUndefinedCasesToIntMin) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        int32_t expected;
    } cases[] = {
        {2.9f, 2},
        {-2.9f, -2},
        {-0.5f, 0},
        {3e9f, INT32_MIN},
        {-3e9f, INT32_MIN},
        {nan, INT32_MIN},
        {-nan, INT32_MIN},
        {inf, INT32_MIN},
        {-inf, INT32_MIN},
        {2147483520.0f, 2147483520},  // the largest float below 2^31
        {2147483648.0f, INT32_MIN},   // 2^31 itself is out of range
        {-2147483648.0f, INT32_MIN},  // in range, and INT_MIN anyway
    };
    for (const auto& c : cases) EXPECT_EQ(common::FloatToInt(c.value), c.expected) << c.value;
    // The range is judged after the fraction is cut off: 2147483647.9 becomes 2147483647, which
    // fits, while 2147483648.0 is the first value above that does not.
    EXPECT_EQ(common::DoubleToInt(2147483647.9), 2147483647);
    EXPECT_EQ(common::DoubleToInt(-2147483648.9), INT32_MIN);
    EXPECT_EQ(common::DoubleToInt(-2147483647.9), -2147483647);
    EXPECT_EQ(common::DoubleToInt(2147483648.0), INT32_MIN);
}

TEST(ValueConversionTest, EverySourceToEveryTarget) {
    using namespace vant3vm;
    // bool
    EXPECT_EQ(ConvertToString(true), "1");
    EXPECT_EQ(ConvertToString(false), "");
    EXPECT_EQ(ConvertToInt(true), 1);
    EXPECT_EQ(ConvertToFloat(false), 0.0f);
    // int
    EXPECT_TRUE(ConvertToBool(int32_t(-3)));
    EXPECT_FALSE(ConvertToBool(int32_t(0)));
    // 16777217 is 2^24 + 1, one bit more than a float's significand holds, so it rounds to the
    // even neighbour.
    EXPECT_EQ(ConvertToFloat(int32_t(16777217)), 16777216.0f);
    EXPECT_EQ(ConvertToString(int32_t(INT32_MIN)), "-2147483648");
    // float
    EXPECT_TRUE(ConvertToBool(std::numeric_limits<float>::quiet_NaN()));
    // Negative zero compares equal to zero and is false; NaN compares unequal to it and is true.
    EXPECT_FALSE(ConvertToBool(-0.0f));
    EXPECT_EQ(ConvertToInt(-2.7f), -2);
    EXPECT_EQ(ConvertToInt(std::numeric_limits<float>::quiet_NaN()), INT32_MIN);
    EXPECT_EQ(ConvertToString(1.5f), "1.500000");
    EXPECT_EQ(ConvertToString(-0.0000001f), "-0.000000");
    // string
    EXPECT_TRUE(ConvertToBool(std::string("0")));
    // A string is true when it is not empty, whatever it spells: "0" is true, and false itself
    // converts to "".
    EXPECT_FALSE(ConvertToBool(std::string()));
    EXPECT_EQ(ConvertToString(std::string("x")), "x");
}

// Both scans skip leading blanks, stop at the first character that cannot belong to the number and
// give 0 when there is none. They may stop at different places: in "1e3" the int scan ends at "e"
// with 1 while the float scan reads 1000, and in "0x1p3" the int is 0 and the hexadecimal float is
// 8.
TEST(ValueConversionTest, StringsAreScannedLikeScanf) {
    const struct {
        const char* text;
        int32_t asInt;
        float asFloat;
    } cases[] = {
        {"12abc", 12, 12.0f},
        {"abc", 0, 0.0f},
        {"", 0, 0.0f},
        {"  \t-7 ", -7, -7.0f},
        {"+8", 8, 8.0f},
        {"3.75x", 3, 3.75f},
        {".5", 0, 0.5f},
        {"1e3", 1, 1000.0f},
        {"0x1p3", 0, 8.0f},
        {"--5", 0, 0.0f},
        {"99999999999", 0, 99999999999.0f},  // no int holds it
        {"1e-99", 1, 0.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vant3vm::ConvertToInt(std::string(c.text)), c.asInt) << c.text;
        EXPECT_EQ(vant3vm::ConvertToFloat(std::string(c.text)), c.asFloat) << c.text;
    }
    // A number too large for a float becomes infinity, while 1e-99 in the table is too small for
    // one and becomes 0.
    EXPECT_TRUE(std::isinf(vant3vm::ConvertToFloat(std::string("1e99"))));
    EXPECT_TRUE(std::isinf(vant3vm::ConvertToFloat(std::string("-inf"))));
    EXPECT_TRUE(std::isnan(vant3vm::ConvertToFloat(std::string("nan"))));
}

// The width of %D counts characters, not bytes: -5 in "%4D" gives two wide blanks and two wide
// characters, eight bytes in all. For %c, 0x82A0 comes out high byte first, while 65 and -1 give
// one byte each. Once a "*" has taken the value nothing further is filled, so "%-*d|%d" with 4
// keeps both of its conversions. In "\x82%d" the lead byte claims the percent sign as its second
// byte, which leaves no conversion to find.
TEST(ValueFormatTest, IntSpecifications) {
    const struct {
        const char* format;
        int32_t value;
        // One expected text is split into "\x81\x40" and "5" because a hex escape would take the 5
        // as a further digit.
        std::string expected;
    } cases[] = {
        {"%d", -123, "-123"},
        {"%05d", -42, "-0042"},
        {"%+d", 5, "+5"},
        {"[%-4d]", 5, "[5   ]"},
        {"%.3d", 7, "007"},
        {"%x", 255, "ff"},
        {"%X", 255, "FF"},
        {"%x", -1, "ffffffff"},
        {"%04X", 10, "000A"},
        {"%D", 12, "\xA3\xB1\xA3\xB2"},
        {"%4D", -5, "\xA1\xA1\xA1\xA1\xA3\xAD\xA3\xB5"},
        {"%b", 2, "true"},
        {"%5b!", 0, "false!"},
        {"%c", 65, "A"},
        {"%c", 0x82A0, "\x82\xA0"},
        {"%c", 0x8200, "\x82"},
        {"%c", 0x10041, ""},  // the high byte is zero: the character ends at once
        {"%c", -1, "\xFF"},
        {"<%c>", 0, "<>"},
        // Only the first conversion is filled; the rest is copied as is.
        {"%d%%", 5, "5%%"},
        {"100%% %d", 7, "100% 7"},
        {"%d %d", 1, "1 %d"},
        // A letter of another kind is passed over and the search goes on.
        {"%s %d", 5, "%s 5"},
        {"%q%d", 5, "%q5"},
        {"%f", 5, "%f"},
        // "*" is not filled but becomes the value, for a later one.
        {"%*d", 12, "%12d"},
        {"%0*d", 3, "%03d"},
        {"%-*d|%d", 4, "%-4d|%d"},
        {"%.*f", 2, "%.2f"},
        {"%*s", -5, "%-5s"},
        // Double-byte characters are never taken apart.
        {"\x82%d", 5, "\x82%d"},
        {"\x81\x40%d", 5, "\x81\x40" "5"},
        {"abc", 5, "abc"},
        {"50%", 5, "50%"},
        {"", 5, ""},
        {"%%d", 5, "%d"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatIntValue(c.format, c.value), c.expected) << c.format;
}

// Exact ties go to the even digit: 0.125 gives 0.12 and 2.5 gives 2. Unlike an int, a float cannot
// stand in for "*", and the format then comes back whole.
TEST(ValueFormatTest, FloatSpecifications) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* format;
        float value;
        std::string expected;
    } cases[] = {
        {"%f", 1.5f, "1.500000"},
        {"%.2f", 0.125f, "0.12"},   // the C library's rounding of the exact double
        {"%.2f", 2.675f, "2.67"},   // 2.67499995... as a double
        {"%.0f", 2.5f, "2"},
        {"%8.3f|", -1.25f, "  -1.250|"},
        {"%+.1f", 3.0f, "+3.0"},
        {"%-6.1f|", 3.0f, "3.0   |"},
        {"%F", -1.5f, FullWidthNumber("-1.500000")},
        {"%6.1F", 0.5f, FullWidthNumber("   0.5")},
        {"%*f", 1.5f, "%*f"},
        {"a%*f%d", 1.5f, "a%*f%d"},
        {"%d %f", 1.5f, "%d 1.500000"},
        {"%f", std::numeric_limits<float>::infinity(), "inf"},
        {"%.1f", 3.4028235e38f, "340282346638528859811704183484516925440.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatFloatValue(c.format, c.value), c.expected) << c.format;
    // The sign printed for a NaN is up to the C library, so both spellings pass.
    const std::string n = FormatFloatValue("%f", nan);
    EXPECT_TRUE(n == "nan" || n == "-nan") << n;
}

// Precision cuts the value before the width pads it, so "%4.1s" leaves one letter behind three
// blanks. A zero flag still pads with blanks.
TEST(ValueFormatTest, StringSpecifications) {
    const struct {
        const char* format;
        const char* value;
        const char* expected;
    } cases[] = {
        {"[%5s]", "ab", "[   ab]"},
        {"[%-5s]", "ab", "[ab   ]"},
        {"[%05s]", "ab", "[   ab]"},
        {"[%.3s]", "abcdef", "[abc]"},
        {"[%4.1s]", "xyz", "[   x]"},
        {"%s%%", "50", "50%%"},
        {"%d%s", "x", "%dx"},
        {"%*s", "x", "%*s"},
        {"\x82\xA0%s", "\x82\xA2", "\x82\xA0\x82\xA2"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatStringValue(c.format, c.value), c.expected) << c.format;
    // The value ends at its first zero byte.
    EXPECT_EQ(FormatStringValue("%s!", std::string_view("ab\0cd", 5)), "ab!");
}

TEST(ValueFormatTest, ResultsThatDoNotFitLeaveTheSpecification) {
    // The limit is 12288 bytes with the terminating zero.
    const std::string fits(12287, 'a');
    const std::string tooLong(12288, 'a');
    EXPECT_EQ(FormatStringValue("%5s", fits), fits);
    EXPECT_EQ(FormatStringValue("<%5s>", tooLong), "<%5s>");
    // The value itself must fit, even where the precision would cut it to three bytes.
    EXPECT_EQ(FormatStringValue("%.3s", tooLong), "%.3s");
    EXPECT_EQ(FormatStringValue("%12288s", "a"), "%12288s");
    EXPECT_EQ(FormatStringValue("%12287s", "a").size(), 12287u);

    EXPECT_EQ(FormatIntValue("%12287d", 1).size(), 12287u);
    EXPECT_EQ(FormatIntValue("%12288d|", 1), "%12288d|");
    EXPECT_EQ(FormatIntValue("%.20000d", 1), "%.20000d");
    EXPECT_EQ(FormatIntValue("%99999999999999999999D", 1), "%99999999999999999999D");
    EXPECT_EQ(FormatFloatValue("%.12285f", 1.0f).size(), 12287u);  // "1." and the decimals
    EXPECT_EQ(FormatFloatValue("%.12286f", 1.0f), "%.12286f");
    // A long result that fits comes out whole.
    const std::string wide = FormatIntValue("%300d", 42);
    EXPECT_EQ(wide, std::string(298, ' ') + "42");
}

TEST(ValueFormatTest, NumbersUseAPointWhateverTheLocale) {
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    const char* comma = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            comma = name;
            break;
        }
    }
    // Every attempt has failed at this point, so the locale is unchanged and needs no restoring.
    if (comma == nullptr) GTEST_SKIP() << "no locale with a decimal comma installed";
    const std::string plain = FormatFloatValue("%f", 1.5f);
    const std::string padded = FormatFloatValue("%8.2f", 1.5f);
    // Restored before the expectations, so the rest runs under the saved locale whatever they
    // find.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(plain, "1.500000");
    EXPECT_EQ(padded, "    1.50");
}

}  // namespace
