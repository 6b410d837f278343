// The text markup: cutting tokens (tags, line feeds, wrap spaces, quotes,
// double-byte characters), tag names, parameter splitting, and the pos,
// time, font and ruby tags with their stacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/few_lines.h"
#include "support/log_capture.h"
#include "parts/sprites/text_markup.h"
#include "support/fake_main_system.h"

namespace spritestest {
namespace {

using partsengine::STokenizeOptions;
using testsupport::Cp;
using Tokens = std::vector<std::string>;

// The two later flags default to off, so a case names just the cuts it turns on.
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
    // The token lists are compared in order, so a lost, added or merged cut fails. With
    // showNewline a line feed yields two tokens: "a\nb" gives "a", " ", "\n", "b".
    for (const Case& c : cases) EXPECT_EQ(partsengine::TokenizeText(c.text, c.options), c.tokens) << c.text;
}

TEST(TextMarkupTest, ABraceInATrailByteDoesNotCloseATag) {
    // 0x7D is a valid trail byte in both double-byte code pages.
    const std::string tag = std::string("${ruby text=\x81\x7d}");
    // The byte 0x81 takes 0x7D with it as one character, and the brace after them ends the tag.
    // Reading 0x7D as a brace would cut one byte early and leave "}ab" as the second token.
    EXPECT_EQ(partsengine::TokenizeText(tag + "ab", Options(true)), (Tokens{tag, "ab"}));
}

TEST(TextMarkupTest, AnUnclosedTagIsLoggedAndShownAsText) {
    testsupport::CLogCapture log;
    // The opener ends the text before it whether or not it closes, which is why "ab" stands apart.
    // With no brace found, the rest stays one piece of text, and the opener is logged once.
    EXPECT_EQ(partsengine::TokenizeText("ab${pos x", Options(true)), (Tokens{"ab", "${pos x"}));
    EXPECT_EQ(log.All(), Cp("${ に対応する } が有ません\n"));
}

TEST(TextMarkupTest, AFewUnclosedTagsOfATextAreLoggedAndTheRestCountedInOneLine) {
    // The limit is read from the class, so the expected lines below follow it if it changes.
    // Openers up to this count get a line of their own; those past it share one closing line.
    const size_t told = common::CFewLines::kTold;
    struct SCase {
        size_t openers;
        std::string last;
    };
    const SCase cases[] = {
        {told, ""},
        {told + 1, Cp("${：同様の記録がほかに1件あり、ログには書きません\n")},
        {20000, Cp("${：同様の記録がほかに" + std::to_string(20000 - told) + "件あり、ログには書きません\n")},
    };
    std::string first;
    for (size_t i = 0; i < told; ++i) first += Cp("${ に対応する } が有ません\n");
    for (const SCase& c : cases) {
        testsupport::CLogCapture log;
        std::string text;
        for (size_t i = 0; i < c.openers; ++i) text += "${";
        // An unclosed opener runs on as text until the next opener cuts it, so the tokens are as
        // many as the openers. In the largest case the text is 40,000 bytes, and a search to the
        // end from each opener would read about 400 million bytes in total.
        EXPECT_EQ(partsengine::TokenizeText(text, Options(true)).size(), c.openers);
        EXPECT_EQ(log.All(), first + c.last) << c.openers;
    }
    // A cut left before the end still tells the count.
    testsupport::CLogCapture log;
    std::string text;
    for (size_t i = 0; i < told + 3; ++i) text += "${";
    {
        // The inner block ends the tokenizer's life before the log is read. The count line can
        // come no sooner, since until then another call to Next could still meet an opener.
        partsengine::CTextTokenizer tokenizer(text, Options(true));
        std::string token;
        // There are told + 3 openers, but told + 2 calls. The first told openers get their own
        // lines, the next two are counted, and the last is not reached, hence the 2 in the
        // expected line.
        for (size_t i = 0; i < told + 2; ++i) EXPECT_TRUE(tokenizer.Next(token));
    }
    EXPECT_EQ(log.All(), first + Cp("${：同様の記録がほかに2件あり、ログには書きません\n"));
}

// The cut as a search from every opener to its brace: what the tokenizer
// must still give, with an unclosed opener counted where it is met.
size_t ReferenceTagClose(std::string_view text, size_t from) {
    // Quoting starts afresh at the given offset, so quotes before the opener have no say in where
    // its tag closes. An odd number of quotes after it hides the braces that follow the last one.
    bool quoted = false;
    for (size_t i = from; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x81 && c <= 0xFE) {
            // This skips the trail byte, whatever its value, and the loop's own step goes past it.
            // A lead byte in last place pushes the index beyond the end, which ends the loop with
            // nothing found.
            ++i;
            continue;
        }
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '}' && !quoted) {
            return i;
        }
    }
    return std::string_view::npos;
}

// The view loses its front token on each round. A round takes at least one byte, or the loop would
// not end. The count of unclosed openers is added to and not reset here, so the caller starts it
// at zero.
Tokens ReferenceTokens(std::string_view rest, const STokenizeOptions& options, size_t& unclosed) {
    Tokens tokens;
    while (!rest.empty()) {
        const size_t n = rest.size();
        size_t i = 0;
        while (i < n) {
            const auto c = static_cast<unsigned char>(rest[i]);
            if (c >= 0x81 && c <= 0xFE) {
                // A lone lead byte at the end counts as one byte. Stepping by two would carry the
                // index past the view, and removing that many bytes from it would be undefined.
                i += i + 1 < n ? 2 : 1;
                continue;
            }
            if (c == '\n' || (c == ' ' && options.wrap)) {
                // A line feed or wrap space at the front is a token by itself. Further in, it ends
                // the text before it and waits for the next round: "a\nb" gives "a", then "\n",
                // then "b".
                if (i == 0) i = 1;
                break;
            }
            if (c == '$' && options.tags && i + 1 < n && rest[i + 1] == '{') {
                // The search for a brace waits until the opener is at the front. An opener behind
                // other text is thus met by one search, and is counted once if unclosed.
                if (i != 0) break;
                const size_t close = ReferenceTagClose(rest, 2);
                if (close != std::string_view::npos) {
                    i = close + 1;
                    break;
                }
                // No break here: the dollar sign is stepped over as plain text and the scan goes
                // on to the next cut. With wrap on, "${a b" gives "${a", " ", "b".
                ++unclosed;
            }
            ++i;
        }
        std::string token(rest.substr(0, i));
        rest.remove_prefix(i);
        // The comparison is enough because a line feed is cut as a token of its own. A two-byte
        // character with 0x0A as its second byte also holds its lead byte and does not match.
        if (options.showNewline && token == "\n") tokens.emplace_back(" ");
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// A search for a brace that ran to the end is not made again from a later
// opener whose quotes before it pair alike; every cut, and every unclosed
// opener's line, stays what a search from each opener gives: every text of
// up to five pieces of openers, quotes, braces, lead bytes, letters, line
// feeds and spaces, and longer texts of them drawn at random.
TEST(TextMarkupTest, TagsCutAsASearchFromEveryOpenerCutsThem) {
    // The order of neighbours matters: the lone lead byte takes the first byte of the piece after
    // it, so before an opener it swallows the dollar sign and no tag starts. The last piece opens
    // a tag and a quote together.
    const std::string pieces[] = {"${", "\"", "}", "\x81", "a", "\n", " ", "${\""};
    constexpr size_t kPieces = std::size(pieces);
    std::vector<std::string> texts;
    std::vector<size_t> digits;
    // The digits count in base 8 with the first one fastest, giving 8 + 64 + 512 + 4,096 + 32,768
    // = 37,448 texts.
    for (size_t length = 1; length <= 5; ++length) {
        digits.assign(length, 0);
        for (;;) {
            std::string text;
            for (const size_t d : digits) text += pieces[d];
            texts.push_back(std::move(text));
            // This is the carry. For two digits, 7,0 becomes 0,1. After 7,7 both return to zero,
            // the index reaches the length, and this length is done.
            size_t k = 0;
            while (k < length && ++digits[k] == kPieces) digits[k++] = 0;
            if (k == length) break;
        }
    }
    // A fixed seed draws the same texts on each run, so a failure can be repeated.
    uint32_t seed = 12345;
    for (int i = 0; i < 2000; ++i) {
        std::string text;
        for (int k = 0; k < 40; ++k) {
            seed = seed * 1103515245u + 12345u;
            // The low bits of such a generator repeat quickly: the lowest three come round every 8
            // draws, which would repeat one pattern of pieces. Bits from 16 up have a far longer
            // period.
            text += pieces[(seed >> 16) % kPieces];
        }
        texts.push_back(std::move(text));
    }
    testsupport::CLogCapture log;
    for (const bool wrap : {false, true}) {
        for (const bool showNewline : {false, true}) {
            const STokenizeOptions options = Options(true, wrap, showNewline);
            for (const std::string& text : texts) {
                size_t unclosed = 0;
                const Tokens expected = ReferenceTokens(text, options, unclosed);
                // One capture serves the whole loop, so a text's own lines are found as the
                // difference from the number before it.
                const size_t linesBefore = log.log.texts.size();
                ASSERT_EQ(partsengine::TokenizeText(text, options), expected) << text << wrap << showNewline;
                // The first few openers a line each, the rest one line.
                const size_t told = common::CFewLines::kTold;
                ASSERT_EQ(log.log.texts.size() - linesBefore, std::min(unclosed, told) + (unclosed > told ? 1 : 0))
                    << text;
            }
        }
    }
}

TEST(TextMarkupTest, TagNames) {
    EXPECT_EQ(partsengine::GetTagName("${pos 1}"), "pos");
    EXPECT_EQ(partsengine::GetTagName("${/font}"), "/font");
    EXPECT_EQ(partsengine::GetTagName("${}"), "");
    EXPECT_EQ(partsengine::GetTagName("${"), "");
    EXPECT_EQ(partsengine::GetTagName("abc"), "");
    // A name is given just for a token that is one whole tag, so text after the brace yields an
    // empty name. An empty tag yields the same, so an empty result does not tell the two apart.
    EXPECT_EQ(partsengine::GetTagName("${x}y"), "");
}

TEST(TextMarkupTest, SplittingKeepsQuotedStretches) {
    // Separators in a row count as one and leave no empty piece. A quoted stretch stays joined to
    // the letters before it and keeps its quotes, so removing them is left to whoever uses the
    // piece.
    EXPECT_EQ(partsengine::SplitTagText("a  b\"c d\" e", " "), (Tokens{"a", "b\"c d\"", "e"}));
    EXPECT_EQ(partsengine::SplitTagText("text=\"a=b\"", "="), (Tokens{"text", "\"a=b\""}));
    EXPECT_EQ(partsengine::SplitTagText("\"open", " "), (Tokens{"\"open"}));
    EXPECT_EQ(partsengine::SplitTagText("   ", " "), Tokens{});
}

TEST(TextMarkupTest, PosTags) {
    // The order carries the codes, row by row from the top: code 2 is top centre and code 9 bottom
    // right. The column is (code - 1) % 3.
    const char* names[] = {"左上", "中上", "右上", "左中", "中中", "右中", "左下", "中下", "右下"};
    for (int32_t code = 1; code <= 9; ++code)
        EXPECT_EQ(partsengine::ParsePosTag(Cp(std::string("${pos ") + names[code - 1] + "}")), code);
    // A missing, surplus or unknown parameter falls back to 7, bottom left.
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
    // Colour parts are held to 0 to 255, "12px" reads as 12, and the unknown key is passed over.
    // The quoted size at the end does not replace the earlier 24.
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
    // The text is both input and output: a tag without the text key leaves it as it was.
    partsengine::ParseRubyTag("${ruby size=8}", text, ruby);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(ruby.property.GetSize(), 8);
    partsengine::ParseRubyTag("${ruby text=\"a b=c\" r=9}", text, ruby);
    EXPECT_EQ(text, "a b=c");
    EXPECT_EQ(ruby.property.GetColor().r, 9);
    partsengine::ParseRubyTag("${ruby text=\"}\"}", text, ruby);
    EXPECT_EQ(text, "}");
    // The text still holds a brace from the call before, so the empty result shows that this value
    // replaced it.
    partsengine::ParseRubyTag("${ruby text=\"}", text, ruby);
    EXPECT_EQ(text, "");
}

TEST(TextMarkupTest, TagsChangeTheLayoutStateWithStacks) {
    partsengine::STextLayoutState s;
    // Codes 1 and 7 share the left column, so the first tag changes the row alone. Code 2 is in
    // the middle column and sets the flag.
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
    // Closing the tag brings back the decoration saved when it opened, here with the default size
    // of 16.
    EXPECT_EQ(s.decoration.property.GetSize(), 16);

    EXPECT_TRUE(partsengine::ProcessTextTag("time", "${time 50}", s));
    EXPECT_EQ(s.charTime, 50);
    EXPECT_TRUE(partsengine::ProcessTextTag("/time", "${/time}", s));
    EXPECT_EQ(s.charTime, 0);

    // A leftover base shows that opening a ruby clears it.
    s.rubyBase = "old";
    EXPECT_TRUE(partsengine::ProcessTextTag("ruby", "${ruby text=\"x\"}", s));
    EXPECT_TRUE(s.inRuby);
    EXPECT_EQ(s.rubyBase, "");
    EXPECT_EQ(s.rubyText, "x");
    // False tells the caller that the tag was not dealt with here. A closing ruby gets the same
    // answer as an unknown name, so the caller has to tell them apart by name.
    EXPECT_FALSE(partsengine::ProcessTextTag("/ruby", "${/ruby}", s));
    EXPECT_FALSE(partsengine::ProcessTextTag("bold", "${bold}", s));
}

}  // namespace
}  // namespace spritestest
