/*
 * Checks a printf-style text builder by its results: which argument each conversion takes, what
 * stays as text when the two do not fit, and how each kind of value is rendered. Most tests build
 * a table of label, result and expected text and hand it to one helper that compares them row by
 * row. Further tests cover output of many thousand characters, agreement of two rendering routes,
 * and independence from the numeric locale. The last two tests go below the builder, to the
 * look-ahead for a star argument and to the step that renders one conversion and advances a
 * cursor.
 */
#include "foundation/format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using common::Format;

// The one-byte underlying type matters: an enumerator must print as its number, so Blue gives "2"
// and not the character with code 2.
enum class EColor : uint8_t { Red, Green, Blue };

// The result is stored as finished text, so every Format call in a table has already run before
// the first row is compared.
struct SFormatCase {
    const char* what;
    std::string got;
    std::string want;
};

void ExpectCases(const std::vector<SFormatCase>& cases) {
    for (const SFormatCase& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// Arguments are used up from left to right, one conversion each. With "%d %d" and the single
// argument 1, the first conversion becomes "1" and the second has nothing left, so it stays as
// written. In that leftover tail "%%" still shrinks to "%", but "%5%" counts as one conversion and
// is copied whole.
TEST(Format, WalksOneConversionPerArgument) {
    ExpectCases({
        {"%d items", Format("%d items", 3), "3 items"},
        {"%5.2f", Format("%5.2f", 1.5), " 1.50"},
        {"%*d takes the width first", Format("%*d", 4, 7), "   7"},
        {"extra argument ignored", Format("%d", 1, 2), "1"},
        {"leftover conversion kept", Format("%d %d", 1), "1 %d"},
        {"%% before a conversion", Format("100%% %d", 5), "100% 5"},
        {"%% in the tail collapses", Format("%d%%", 5), "5%"},
        {"%c with 0 is empty", Format("%c", 0), ""},
        {"tail keeps conversions, collapses %%", Format("%d %s %5.1f %%", 1), "1 %s %5.1f %"},
        {"%5% in the tail stays whole", Format("%d %5%%", 1), "1 %5%%"},
        {"no conversion left", Format("a%%b", 1, 2), "a%b"},
        {"trailing lone %", Format("50%", 1), "50%"},
        {"no arguments", Format("100%%"), "100%"},
        {"double-byte text kept", Format("\x95\x5C%d\x81\x40", 5), "\x95\x5C" "5\x81\x40"},
        {"six arguments", Format("%d-%s-%c-%.1f-%u-%x", 1, "two", 'C', 4.0f, 5u, 255), "1-two-C-4.0-5-ff"},
    });
}

// A star uses up an integer argument before the value itself. In "%d%*d" with 1, 2, 3 the 1 fills
// the first conversion, 2 becomes the width and 3 the value, giving "1 3". A star with no value
// left after it leaves the conversion as text.
TEST(Format, StarTakesAnExtraArgument) {
    int n = 0;
    ExpectCases({
        {"negative width left-aligns", Format("%*d|", -4, 7), "7   |"},
        {"'-' with a star width", Format("%-*d|", 3, 1), "1  |"},
        {"star precision", Format("%.*f", 2, 3.14159), "3.14"},
        {"negative precision counts as none", Format("%.*f", -1, 1.5), "1.500000"},
        {"star then plain", Format("[%*s][%d]", 3, "a", 9), "[  a][9]"},
        {"last argument cannot fill a star", Format("%d %*d", 1, 2), "1 %*d"},
        {"two stars with two arguments", Format("%*.*f|%d", 8, 2, 1.5), "%*.*f|%d"},
        {"star number must be an integer", Format("%*d", 2.0, 5), "%*d"},
        {"star width beyond reason", Format("%*d", 1 << 30, 5), "%*d"},
        {"'*' not in the next conversion", Format("%d%*d", 1, 2, 3), "1 3"},
        {"%n consumes its argument only", Format("a%nb%d", &n, 3), "ab3"},
    });
    // The pointer given for %n is consumed but nothing is stored through it, so n keeps its
    // starting value.
    EXPECT_EQ(n, 0);
}

// A conversion that cannot be rendered is copied unchanged, yet its argument is gone: "%s=%d" with
// 5 and 6 gives "%s=6", not "%s=5". This keeps later conversions lined up with their own
// arguments.
TEST(Format, MismatchedOrMalformedConversionKeepsItsText) {
    const std::string text = "abc";
    ExpectCases({
        {"%s with an int", Format("%s!", 5), "%s!"},
        {"%d with a text", Format("%d!", "abc"), "%d!"},
        {"%d with a std::string", Format("%5d!", text), "%5d!"},
        {"%f with an int", Format("%f", 3), "%f"},
        {"%d with a double", Format("%d", 2.5), "%d"},
        {"%p with an int", Format("%p", 1), "%p"},
        {"mismatch still uses the argument", Format("%s=%d", 5, 6), "%s=6"},
        {"unknown character in the conversion", Format("%kd|%d", 1, 2), "%kd|2"},
        {"thousands flag is not ours", Format("%'d", 1000), "%'d"},
        {"width beyond reason", Format("%99999999d", 1), "%99999999d"},
        {"'%' ending a longer spec", Format("%5%|%d", 1, 2), "%5%|2"},
        {"%n in the middle", Format("x%ny", 1), "xy"},
    });
}

// Without a length modifier the argument's own size decides, so %x of a 64-bit -1 gives sixteen
// digits. A modifier narrows: 70000 under %hd is 70000 - 65536 = 4464.
TEST(Format, RendersEachKindLikePrintf) {
    const std::string name = "name";
    const char* nullText = nullptr;
    ExpectCases({
        {"%05d", Format("%05d", -42), "-0042"},
        {"%+d", Format("%+d", 42), "+42"},
        {"%x", Format("%x", 255), "ff"},
        {"%#X", Format("%#X", 255), "0XFF"},
        {"%o", Format("%o", 8), "10"},
        {"%u of -1", Format("%u", -1), "4294967295"},
        {"%d of a uint32", Format("%d", 0xFFFFFFFFu), "-1"},
        {"%d of an int64", Format("%d", int64_t(1) << 40), "1099511627776"},
        {"%zu of a size_t", Format("%zu", size_t(12)), "12"},
        {"%I64d", Format("%I64d", int64_t(-5)), "-5"},
        {"%lld of an int", Format("%lld", 7), "7"},
        {"%x of an int64", Format("%x", int64_t(-1)), "ffffffffffffffff"},
        {"%hd narrows", Format("%hd", 70000), "4464"},
        {"%hhx narrows", Format("%hhx", 0x1234), "34"},
        {"%c", Format("%c", 65), "A"},
        {"%c of a char", Format("%c", 'z'), "z"},
        {"%3c with 0 ends at the zero", Format("%3c|", 0), "  |"},
        {"%d of a bool", Format("%d", true), "1"},
        {"%d of a short", Format("%d", short(-3)), "-3"},
        {"%d of an unsigned char", Format("%d", static_cast<unsigned char>(200)), "200"},
        {"%d of an enum", Format("%d", EColor::Blue), "2"},
        {"%f of a float", Format("%f", 1.5f), "1.500000"},
        {"%e", Format("%e", 12345.678), "1.234568e+04"},
        {"%E", Format("%E", 12345.678), "1.234568E+04"},
        {"%g", Format("%g", 0.0001), "0.0001"},
        {"%G", Format("%G", 1e-10), "1E-10"},
        {"%G of infinity", Format("%G", std::numeric_limits<double>::infinity()), "INF"},
        {"%.0f rounds to even", Format("%.0f", 2.5), "2"},
        {"%s of a literal", Format("[%s]", "abc"), "[abc]"},
        {"%s of a std::string", Format("[%-6s]", name), "[name  ]"},
        {"%.2s", Format("%.2s", name), "na"},
        {"%s of a null text", Format("%s", nullText), "(null)"},
        {"%s of a char array", Format("%s", std::vector<char>{'h', 'i', 0}.data()), "hi"},
    });
}

TEST(Format, PointerUsesPrintfForm) {
    int x = 0;
    char expected[64];
    // The spelling of %p differs between C libraries, so the expected text comes from the library
    // itself.
    std::snprintf(expected, sizeof expected, "%p", static_cast<void*>(&x));
    EXPECT_EQ(Format("%p", &x), expected);
}

TEST(Format, LongConversionIsNotTruncated) {
    const std::string padded = Format("<%20000d>", 5);
    // This must stop the test on failure: for a text under three characters, size() - 3 below
    // would wrap round and substr would throw.
    ASSERT_EQ(padded.size(), 20002u);
    EXPECT_EQ(padded.substr(padded.size() - 3), " 5>");

    const std::string big(30000, 'x');
    EXPECT_EQ(Format("%s|%d", big, 1), big + "|1");
    EXPECT_EQ(Format("%-30001s|", big), big + " |");
    // One digit, the point and 300 decimals make 302 characters.
    EXPECT_EQ(Format("%.300f", 1.0).size(), 302u);
    // 1e300 has 301 digits before the point; the point and six default decimals add 7.
    EXPECT_EQ(Format("%f", 1e300).size(), 301u + 7u);
}

// Plain conversions take a fast route; a no-op '-' flag forces printf. Both
// must give the same text.
template <class T>
void ExpectSameRoutes(const char* conversion, T value) {
    // Comparing text rather than numbers lets NaN match itself and makes the sign of -0.0 count.
    EXPECT_EQ(Format(std::string("%") + conversion, value), Format(std::string("%-") + conversion, value))
        << conversion << " " << value;
}

TEST(Format, FastAndPrintfRoutesAgree) {
    // Halves such as 0.5 and 2.5 expose rounding differences under ".0f"; the smallest denormal,
    // the largest double, the infinities and NaN cover the ends of the range.
    const double doubles[] = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.1, 1.0 / 3, 123456789.125, 1e-7, 1e22, 1e300,
                              5e-324, std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), std::nan("")};
    for (const char* conversion : {"f", "e", "E", "g", "G", ".0f", ".3e", ".0g", ".10g", ".17g"}) {
        for (double v : doubles) ExpectSameRoutes(conversion, v);
    }
    const int64_t ints[] = {0, 1, -1, 255, INT32_MIN, INT32_MAX, INT64_MIN, INT64_MAX};
    for (const char* conversion : {"d", "i", "u", "x", "X", "o", "hd", "hhu", "c"}) {
        for (int64_t v : ints) {
            ExpectSameRoutes(conversion, v);
            // The same bits pass as a 32-bit argument too, where INT64_MAX becomes -1 and
            // INT64_MIN becomes 0.
            ExpectSameRoutes(conversion, static_cast<int32_t>(v));
        }
    }
}

TEST(Format, DecimalPointIgnoresTheLocale) {
    // Copied into a string because later setlocale calls may overwrite the buffer behind the
    // returned pointer.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    bool switched = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            switched = true;
            break;
        }
    }
    // Nothing needs restoring here, since a failed setlocale leaves the locale unchanged.
    if (!switched) GTEST_SKIP() << "no locale with a decimal comma installed";
    const std::string fast = Format("%.2f", 1.5);
    const std::string viaPrintf = Format("%5.2f", 1.5);
    // The locale belongs to the whole process, so it is put back before the checks and cannot leak
    // into later tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(fast, "1.50");
    EXPECT_EQ(viaPrintf, " 1.50");
}

// "%%" is literal text and is stepped over: in "%%*d" the star is then ordinary text, while in
// "%%%*d" the third percent sign opens a real conversion.
TEST(NeedsWidthArgument, LooksAtTheNextConversionOnly) {
    const struct {
        const char* text;
        bool want;
    } cases[] = {
        {"%*d", true},     {"%5.*f", true},  {"%d", false},      {"abc", false},   {"", false},
        {"%%*d", false},   {"%%%*d", true},  {"%d %*d", false},  {"%*", true},     {"%5", false},
    };
    for (const auto& c : cases) EXPECT_EQ(common::NeedsWidthArgument(c.text), c.want) << c.text;
    EXPECT_FALSE(common::NeedsWidthArgument(nullptr));
}

// The callback gets the whole conversion, percent sign included, and finds its opening bracket
// through the untyped context pointer.
std::string Bracket(const std::string& spec, const void* context) {
    return *static_cast<const std::string*>(context) + spec + "]";
}

TEST(FormatNextConversion, RendersOneConversionAndMovesTheCursor) {
    const std::string open = "[";
    const char* text = "a%%b%5dc%d";
    const char* cursor = text;
    EXPECT_EQ(common::FormatNextConversion(cursor, Bracket, &open), "a%b[%5d]");
    // One for "a", two for "%%", one for "b" and three for "%5d" make 7, so the cursor rests on
    // "c".
    EXPECT_EQ(cursor, text + 7);
    EXPECT_EQ(common::FormatNextConversion(cursor, Bracket, &open), "c[%d]");
    EXPECT_EQ(*cursor, '\0');

    const char* plain = "x%%y";
    cursor = plain;
    EXPECT_EQ(common::FormatNextConversion(cursor, Bracket, &open), "x%y");
    // With no conversion in the text the callback adds no brackets, and the cursor runs to the
    // terminator.
    EXPECT_EQ(cursor, plain + 4);

    const char* unfinished = "ab%5";
    cursor = unfinished;
    // A conversion cut off by the end of the text still goes to the callback, as "%5".
    EXPECT_EQ(common::FormatNextConversion(cursor, Bracket, &open), "ab[%5]");
    EXPECT_EQ(cursor, unfinished + 4);
}

}  // namespace
