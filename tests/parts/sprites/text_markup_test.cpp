// The text markup: cutting tokens (tags, line feeds, wrap spaces, quotes,
// double-byte characters), tag names, parameter splitting, and the pos,
// time, font and ruby tags with their stacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/log_capture.h"
#include "parts/sprites/text_markup.h"
#include "support/fake_main_system.h"

namespace spritestest {
namespace {

using partsengine::STokenizeOptions;
using testsupport::Cp;
using Tokens = std::vector<std::string>;

STokenizeOptions Options(bool tags, bool wrap = false, bool showNewline = false) {
    STokenizeOptions o;
    o.tags = tags;
    o.wrap = wrap;
    o.showNewline = showNewline;
    return o;
}

TEST(TextMarkupTest, TokensAreCutAtTagsLineFeedsAndWrapSpaces) {
    const std::string topRight = Cp("${pos 右上}");
    struct Case {
        std::string text;
        STokenizeOptions options;
        Tokens tokens;
    };
    const Case cases[] = {
        {"abc" + topRight + "def", Options(true), {"abc", topRight, "def"}},
        {"abc" + topRight + "def", Options(false), {"abc" + topRight + "def"}},
        {"a\nb\n\n", Options(false), {"a", "\n", "b", "\n", "\n"}},
        {"Hello world", Options(false, true), {"Hello", " ", "world"}},
        {"Hello world", Options(false, false), {"Hello world"}},
        {"a\nb", Options(false, false, true), {"a", " ", "\n", "b"}},
        // A quoted brace does not close the tag.
        {"${ruby text=\"}\"}x", Options(true), {"${ruby text=\"}\"}", "x"}},
        {"${a}${b}", Options(true), {"${a}", "${b}"}},
        // A lone lead byte at the end is a character of its own.
        {std::string("ab\x82", 3), Options(true), {std::string("ab\x82", 3)}},
        {std::string("\x82", 1), Options(true, true), {std::string("\x82", 1)}},
        // The second byte of a two-byte character is never a line feed,
        // a space or a brace.
        {std::string("\x81\x0a\x81\x20z"), Options(false, true), {std::string("\x81\x0a\x81\x20z")}},
    };
    for (const Case& c : cases) EXPECT_EQ(partsengine::TokenizeText(c.text, c.options), c.tokens) << c.text;
}

TEST(TextMarkupTest, ABraceInATrailByteDoesNotCloseATag) {
    // 0x7D is a valid trail byte in both double-byte code pages.
    const std::string tag = std::string("${ruby text=\x81\x7d}");
    EXPECT_EQ(partsengine::TokenizeText(tag + "ab", Options(true)), (Tokens{tag, "ab"}));
}

TEST(TextMarkupTest, AnUnclosedTagIsLoggedAndShownAsText) {
    testsupport::CLogCapture log;
    EXPECT_EQ(partsengine::TokenizeText("ab${pos x", Options(true)), (Tokens{"ab", "${pos x"}));
    EXPECT_EQ(log.All(), Cp("${ に対応する } が有ません\n"));
}

TEST(TextMarkupTest, TagNames) {
    EXPECT_EQ(partsengine::GetTagName("${pos 1}"), "pos");
    EXPECT_EQ(partsengine::GetTagName("${/font}"), "/font");
    EXPECT_EQ(partsengine::GetTagName("${}"), "");
    EXPECT_EQ(partsengine::GetTagName("${"), "");
    EXPECT_EQ(partsengine::GetTagName("abc"), "");
    EXPECT_EQ(partsengine::GetTagName("${x}y"), "");
}

TEST(TextMarkupTest, SplittingKeepsQuotedStretches) {
    EXPECT_EQ(partsengine::SplitTagText("a  b\"c d\" e", " "), (Tokens{"a", "b\"c d\"", "e"}));
    EXPECT_EQ(partsengine::SplitTagText("text=\"a=b\"", "="), (Tokens{"text", "\"a=b\""}));
    EXPECT_EQ(partsengine::SplitTagText("\"open", " "), (Tokens{"\"open"}));
    EXPECT_EQ(partsengine::SplitTagText("   ", " "), Tokens{});
}

TEST(TextMarkupTest, PosTags) {
    const char* names[] = {"左上", "中上", "右上", "左中", "中中", "右中", "左下", "中下", "右下"};
    for (int32_t code = 1; code <= 9; ++code)
        EXPECT_EQ(partsengine::ParsePosTag(Cp(std::string("${pos ") + names[code - 1] + "}")), code);
    EXPECT_EQ(partsengine::ParsePosTag("${pos}"), 7);
    EXPECT_EQ(partsengine::ParsePosTag(Cp("${pos 右上 x}")), 7);
    EXPECT_EQ(partsengine::ParsePosTag("${pos nowhere}"), 7);
}

TEST(TextMarkupTest, TimeTagsReadLikePercentD) {
    struct Case {
        const char* token;
        int32_t ms;
    };
    const Case cases[] = {
        {"${time 50}", 50},     {"${time@50}", 50},        {"${time}", 0},
        {"${time x}", 0},       {"${time -7}", -7},        {"${time 1 2}", 0},
        {"${time 99999999999}", INT32_MAX}, {"${time -99999999999}", INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(partsengine::ParseTimeTag(c.token), c.ms) << c.token;
}

TEST(TextMarkupTest, FontTagKeys) {
    partsengine::CTextDecoration d;
    partsengine::ParseFontTag(
        "${font type=3 size=24 r=300 g=-5 b=12px bold=1.5 edge=2 er=1 eg=2 eb=3 leading=4 tracking=5 what=1 "
        "size=\"30\"}",
        d);
    EXPECT_EQ(d.property.GetFontType(), 3);
    EXPECT_EQ(d.property.GetSize(), 24);
    EXPECT_EQ(d.property.GetColor().r, 255);
    EXPECT_EQ(d.property.GetColor().g, 0);
    EXPECT_EQ(d.property.GetColor().b, 12);
    EXPECT_EQ(d.property.GetColor().a, 255);
    EXPECT_FLOAT_EQ(d.property.GetBoldWeight(), 1.5f);
    EXPECT_FLOAT_EQ(d.property.GetEdgeWeight(), 2.0f);
    EXPECT_EQ(d.property.GetEdgeColor().r, 1);
    EXPECT_EQ(d.property.GetEdgeColor().g, 2);
    EXPECT_EQ(d.property.GetEdgeColor().b, 3);
    EXPECT_EQ(d.lineSpace, 4);
    EXPECT_EQ(d.charSpace, 5);
    // The renderer draws at four times the size: a huge size is cut.
    partsengine::ParseFontTag("${font size=100000}", d);
    EXPECT_EQ(d.property.GetSize(), partsengine::kMaxTextFontSize);
}

TEST(TextMarkupTest, RubyTagsTakeTheTextKeyUnquotedAndTheFontKeys) {
    partsengine::CTextDecoration ruby;
    std::string text = "kept";
    partsengine::ParseRubyTag("${ruby size=8}", text, ruby);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(ruby.property.GetSize(), 8);
    partsengine::ParseRubyTag("${ruby text=\"a b=c\" r=9}", text, ruby);
    EXPECT_EQ(text, "a b=c");
    EXPECT_EQ(ruby.property.GetColor().r, 9);
    partsengine::ParseRubyTag("${ruby text=\"}\"}", text, ruby);
    EXPECT_EQ(text, "}");
    partsengine::ParseRubyTag("${ruby text=\"}", text, ruby);
    EXPECT_EQ(text, "");
}

TEST(TextMarkupTest, TagsChangeTheLayoutStateWithStacks) {
    partsengine::STextLayoutState s;
    s.positionCode = 1;
    EXPECT_TRUE(partsengine::ProcessTextTag("pos", Cp("${pos 左下}"), s));
    EXPECT_EQ(s.positionCode, 7);
    EXPECT_FALSE(s.positionChanged);  // the same column
    EXPECT_TRUE(partsengine::ProcessTextTag("pos", Cp("${pos 中上}"), s));
    EXPECT_TRUE(s.positionChanged);
    EXPECT_TRUE(partsengine::ProcessTextTag("/pos", "${/pos}", s));
    EXPECT_EQ(s.positionCode, 7);
    EXPECT_TRUE(partsengine::ProcessTextTag("/pos", "${/pos}", s));
    EXPECT_EQ(s.positionCode, 1);
    EXPECT_TRUE(partsengine::ProcessTextTag("/pos", "${/pos}", s));  // nothing left: ignored
    EXPECT_EQ(s.positionCode, 1);

    EXPECT_TRUE(partsengine::ProcessTextTag("font", "${font size=24 r=300}", s));
    EXPECT_EQ(s.decoration.property.GetSize(), 24);
    EXPECT_EQ(s.decoration.property.GetColor().r, 255);
    EXPECT_TRUE(partsengine::ProcessTextTag("/font", "${/font}", s));
    EXPECT_EQ(s.decoration.property.GetSize(), 16);

    EXPECT_TRUE(partsengine::ProcessTextTag("time", "${time 50}", s));
    EXPECT_EQ(s.charTime, 50);
    EXPECT_TRUE(partsengine::ProcessTextTag("/time", "${/time}", s));
    EXPECT_EQ(s.charTime, 0);

    s.rubyBase = "old";
    EXPECT_TRUE(partsengine::ProcessTextTag("ruby", "${ruby text=\"x\"}", s));
    EXPECT_TRUE(s.inRuby);
    EXPECT_EQ(s.rubyBase, "");
    EXPECT_EQ(s.rubyText, "x");
    EXPECT_FALSE(partsengine::ProcessTextTag("/ruby", "${/ruby}", s));
    EXPECT_FALSE(partsengine::ProcessTextTag("bold", "${bold}", s));
}

}  // namespace
}  // namespace spritestest
