/*
 * Pins down how scenario text is cut into tokens and how a reader moves over them. The helpers run
 * an analyser until its end token and reduce the tokens to kind and text, which a table of small
 * inputs is compared with. Lines and columns have tests of their own, one of them checking column
 * queries against a plain scan. The last two tests cover stepping back, saving and restoring,
 * first on the analyser working from text and then on the list working from tokens already cut.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adv/scenario_token.h"

namespace {

using advengine::CToken;
using advengine::CTokenAnalyser;
using advengine::CTokenList;

// Leaves out line and column, so the table below need not state positions.
struct SCut {
    int kind;
    std::string text;
};

// Every token up to the end, the end token left out.
std::vector<CToken> CutAll(const std::string& text) {
    CTokenAnalyser analyser(text.data(), text.data() + text.size());
    std::vector<CToken> tokens;
    // The loop has no other way out than the end token, so an analyser that failed to give one
    // would hang the test rather than fail it.
    for (;;) {
        CToken token = analyser.Next();
        if (token.kind == advengine::TokenEnd) break;
        tokens.push_back(std::move(token));
    }
    return tokens;
}

std::vector<SCut> Cuts(const std::string& text) {
    std::vector<SCut> cuts;
    for (const CToken& token : CutAll(text)) cuts.push_back({token.kind, token.text});
    return cuts;
}

// It lives in the same namespace as SCut, so argument-dependent lookup finds it when the vectors
// of cuts are compared.
bool operator==(const SCut& a, const SCut& b) { return a.kind == b.kind && a.text == b.text; }

// GoogleTest picks this up by its name and prints a mismatch as kind and text instead of raw
// bytes.
void PrintTo(const SCut& cut, std::ostream* out) { *out << "{" << cut.kind << ", \"" << cut.text << "\"}"; }

constexpr int W = advengine::TokenWord;
constexpr int I = advengine::TokenInt;
constexpr int F = advengine::TokenFloat;
constexpr int S = advengine::TokenString;
constexpr int Q = advengine::TokenQuote;
constexpr int Dot = advengine::TokenDot;
constexpr int Semi = advengine::TokenSemicolon;

TEST(ScenarioTokens, CutsTextIntoKinds) {
    // Several cases turn on where a character stands. ".5 x" at a line start vanishes whole, while
    // "x .5" gives a dot and an int; "##" opening a line drops it, while a "#" further on is a
    // word. The trail bytes 0x5C and 0x28 equal a backslash and an open parenthesis, so testing
    // bytes singly would cut those words wrongly. Cases that end in a lead byte check that its
    // missing partner is not read past the end. The split literal "\x40" "cd" stops C++ from
    // reading one long hex escape.
    const struct {
        const char* what;
        std::string text;
        // The end token is not listed, so an empty list means the text holds nothing but comment.
        std::vector<SCut> want;
    } cases[] = {
        {"dotted name", "a.b", {{W, "a"}, {Dot, "."}, {W, "b"}}},
        {"dot number at a line start is a comment", ".5 x\ny", {{W, "y"}}},
        {"dot number elsewhere", "x .5", {{W, "x"}, {Dot, "."}, {I, "5"}}},
        {"float with suffix", "1.5f;", {{F, "1.5"}, {Semi, ";"}}},
        {"suffix followed by letters stays a word", "1.5fx", {{F, "1.5"}, {W, "fx"}}},
        {"int takes no suffix", "10f", {{I, "10"}, {W, "f"}}},
        {"second dot ends a number", "1.2.3", {{F, "1.2"}, {Dot, "."}, {I, "3"}}},
        {"punctuation", "(),-./;=[]{}",
         {{advengine::TokenOpenParen, "("}, {advengine::TokenCloseParen, ")"}, {advengine::TokenComma, ","},
          {advengine::TokenMinus, "-"}, {Dot, "."}, {advengine::TokenSlash, "/"}, {Semi, ";"},
          {advengine::TokenEqual, "="}, {advengine::TokenOpenBracket, "["}, {advengine::TokenCloseBracket, "]"},
          {advengine::TokenOpenBrace, "{"}, {advengine::TokenCloseBrace, "}"}}},
        {"equality is two tokens", "==", {{advengine::TokenEqual, "="}, {advengine::TokenEqual, "="}}},
        {"nested block comment", "/* a /* b */ c */x", {{W, "x"}}},
        {"line comments", "a // x\n## y\nb # c", {{W, "a"}, {W, "b"}, {W, "#"}, {W, "c"}}},
        {"double-byte word", "\x88\xA1\x88\xA2;", {{W, "\x88\xA1\x88\xA2"}, {Semi, ";"}}},
        {"double-byte trail byte is no delimiter", "\x95\x5C\x88\x28x", {{W, "\x95\x5C\x88\x28x"}}},
        {"full-width space ends a word and is skipped", "ab\x81\x40" "cd", {{W, "ab"}, {W, "cd"}}},
        {"quote escapes", "'it\\'s \\n'", {{Q, "it's \\n"}}},
        {"string keeps other quotes", "\"a'b\"", {{S, "a'b"}}},
        {"trail byte 0x5C inside a message", "'\x95\x5C'x", {{Q, "\x95\x5C"}, {W, "x"}}},
        {"unterminated string ends at its line", "'abc\nx", {{Q, "abc"}, {W, "x"}}},
        {"unterminated string at the end", "\"abc", {{S, "abc"}}},
        {"backslash at the very end", "'a\\", {{Q, "a\\"}}},
        {"lead byte at the very end of a string", std::string("'a\x88", 3), {{Q, "a\x88"}}},
        {"lead byte at the very end of a word", std::string("ab\x88", 3), {{W, "ab\x88"}}},
        {"lead byte alone", std::string("\x88", 1), {{W, "\x88"}}},
        {"lead byte at the end of a comment", std::string("// x\x88", 5), {}},
        {"unclosed block comment", "a /* b", {{W, "a"}}},
        {"lead byte at the end of a block comment", std::string("/* \x88", 4), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Cuts(c.text), c.want) << c.what;
}

TEST(ScenarioTokens, StampsLinesAndColumns) {
    // The size is asserted before the tokens are indexed, as a shorter list would be read out of
    // bounds.
    const std::vector<CToken> tokens = CutAll("ab c\n\x88\xA1x d\n\n  e");
    ASSERT_EQ(tokens.size(), 5u);
    EXPECT_EQ(tokens[0].line, 1);
    EXPECT_EQ(tokens[0].column, 1);
    // Two letters and a space before it.
    EXPECT_EQ(tokens[1].column, 4);
    // A double-byte character counts as one column.
    EXPECT_EQ(tokens[2].text, "\x88\xA1x");
    EXPECT_EQ(tokens[2].line, 2);
    // The double-byte character takes column 1, x column 2 and the space column 3, which puts d at
    // 4.
    EXPECT_EQ(tokens[3].column, 4);
    EXPECT_EQ(tokens[4].line, 4);
    EXPECT_EQ(tokens[4].column, 3);
}

// Columns asked for in any order, backwards included (a rule tried and
// backed out of), are those of a scan from the line's start.
TEST(ScenarioTokens, ColumnsInAnyOrderMatchAScanFromTheLineStart) {
    // The yardstick: finds the line start before the offset, then steps over whole characters. An
    // offset on a trail byte gets the column of the character after it: in "\x88\xA1x" offset 1
    // steps from 0 to 2 and gives column 2, as offset 2 does.
    const auto scanned = [](const std::string& text, size_t offset) {
        size_t at = 0;
        for (size_t i = 0; i < offset; ++i)
            if (text[i] == '\n') at = i + 1;
        int column = 1;
        while (at < offset) {
            at += advengine::IsScenarioLeadByte(static_cast<unsigned char>(text[at])) ? 2 : 1;
            ++column;
        }
        return column;
    };
    std::string brackets = "void Scene() ";
    // Every seventh bracket, from the first, has a double-byte character before it, so byte
    // distance and column drift apart along one long line: 399 bytes with 43 such characters.
    for (int i = 0; i < 300; ++i) brackets += i % 7 == 0 ? "\x88\xA1[" : "[";
    // In the last text 90 equal lead bytes pair up into 45 characters, so x at offset 90 is in
    // column 46. Looking at one of those bytes alone cannot tell whether it leads or trails; that
    // depends on counting from the line start.
    const std::string texts[] = {
        brackets,
        std::string(200, 'a') + "\n" + std::string(150, '[') + "\x82\xA0" + std::string(130, 'b'),
        std::string(90, '\x88') + "x\n\ny" + std::string(70, ' ') + "\x88\xA1\x88\xA1z",
    };
    for (const std::string& text : texts) {
        std::vector<size_t> offsets;
        // Forward with steps back, as the header's rule asks, then the
        // whole text from its end down.
        for (size_t at = 0; at < text.size(); ++at) {
            offsets.push_back(at);
            // At offset 4 this asks for 1 next, at 9 for 6; the line below jumps further, from 96
            // to 48.
            if (at % 5 == 4) offsets.push_back(at - 3);
            if (at % 97 == 96) offsets.push_back(at / 2);
        }
        // The decrement sits in the condition, so the unsigned index runs from size - 1 down to 0
        // without wrapping inside the body.
        for (size_t at = text.size(); at-- > 0;) offsets.push_back(at);
        // One analyser answers the whole sequence for a text, so anything it remembers from one
        // query is put to the test by the next.
        CTokenAnalyser analyser(text.data(), text.data() + text.size());
        for (const size_t offset : offsets)
            ASSERT_EQ(analyser.ColumnAt(offset), scanned(text, offset)) << "offset " << offset;
    }
}

TEST(ScenarioTokens, EndRewindAndSavedPositions) {
    const std::string text = "a b // c";
    CTokenAnalyser analyser(text.data(), text.data() + text.size());
    EXPECT_FALSE(analyser.IsAtEnd());
    EXPECT_EQ(analyser.Next().text, "a");
    analyser.Save();
    EXPECT_EQ(analyser.Next().text, "b");
    // Only a comment is left after b, and that already counts as the end although no end token has
    // been read.
    EXPECT_TRUE(analyser.IsAtEnd());
    analyser.Restore();
    EXPECT_EQ(analyser.Next().text, "b");
    // Rewind takes back the last token read, so b comes a second time without a saved position.
    analyser.Rewind();
    EXPECT_EQ(analyser.Next().text, "b");
    const CToken end = analyser.Next();
    EXPECT_EQ(end.kind, advengine::TokenEnd);
    // The end token carries no place in the text: its line is -1.
    EXPECT_EQ(end.line, -1);
    EXPECT_TRUE(analyser.IsAtEnd());
}

TEST(ScenarioTokens, ListCursorStaysAtTheEnd) {
    const std::vector<CToken> tokens = CutAll("a b");
    CTokenList list(tokens.data(), tokens.data() + tokens.size());
    // Back on a list not yet read has nowhere to go and must leave the first token next.
    list.Back();
    EXPECT_EQ(list.Next().text, "a");
    list.Save();
    EXPECT_EQ(list.Next().text, "b");
    // Past its last token the list gives TokenNone, not the analyser's TokenEnd, and goes on
    // giving it when asked again.
    EXPECT_EQ(list.Next().kind, advengine::TokenNone);
    EXPECT_EQ(list.Next().kind, advengine::TokenNone);
    list.Restore();
    EXPECT_EQ(list.Next().text, "b");
    list.Restore();
    // Back right after Restore does not step on to a: the next token is still b, so the two calls
    // must not be taken to add up.
    list.Back();
    EXPECT_EQ(list.Next().text, "b");
}

}  // namespace
