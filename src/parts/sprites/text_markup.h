// The markup of text sprites: cutting a text into tokens (line feeds, spaces
// while word wrap is on, "${...}" tags, runs of other characters), the tag
// names, and the tags that change alignment, font, reveal speed and ruby in
// mid-text. Tag names and keys are ASCII and compared byte for byte.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/few_lines.h"
#include "parts/sprites/text_decoration.h"

namespace partsengine {

// How a text is cut.
struct STokenizeOptions {
    bool tags = false;
    bool wrap = false;
    bool showNewline = false;
};

// Cuts a text into its tokens one at a time, with show-newline a one-space
// token before every line feed. A tag opener without its closing brace is
// written to the log (unless quiet; the first few of a text, then one line
// counting the rest) and taken as text. A search for a
// closing brace that ran to the end of the text is not made again from a
// later opener it tells the answer for (one after it with the quotes
// before it paired alike), so that a text of many unclosed openers is cut
// in time linear in its length, not in its openers times its length.
class CTextTokenizer {
public:
    CTextTokenizer(std::string_view text, const STokenizeOptions& options, bool quiet = false)
        : m_text(text), m_options(options), m_quiet(quiet) {}
    ~CTextTokenizer() { TellUntold(); }
    CTextTokenizer(const CTextTokenizer&) = delete;
    CTextTokenizer& operator=(const CTextTokenizer&) = delete;

    // False once the text is used up.
    bool Next(std::string& token);
    // Where the next token starts (a line feed shown as a space and the
    // line feed after it start at the same place).
    size_t Position() const { return m_pos; }
    bool AtEnd() const { return !m_lineFeedDue && m_pos == m_text.size(); }
    // Where the first tag opener found without its brace stands; npos while
    // none was. Text added after the end may close it, and so cut every
    // token from there differently.
    size_t FirstUnclosedOpener() const {
        const size_t from = std::min(m_unclosedFrom[0], m_unclosedFrom[1]);
        return from == std::string_view::npos ? from : from - 2;
    }

private:
    // Where the tag whose name starts at `from` closes: npos without its
    // brace.
    size_t FindClose(size_t from);
    // The line counting the unclosed openers past the first few, once.
    void TellUntold();

    std::string_view m_text;
    STokenizeOptions m_options;
    bool m_quiet;
    size_t m_pos = 0;
    bool m_lineFeedDue = false;
    // The quotes met before m_quotesTo (the characters' first bytes only),
    // odd or even.
    size_t m_quotesTo = 0;
    int m_quoteParity = 0;
    // For either parity of the quotes before it, the first place a search
    // found no brace after; npos while none did.
    size_t m_unclosedFrom[2] = {std::string_view::npos, std::string_view::npos};
    common::CFewLines m_unclosedLines;
    bool m_untoldTold = false;
};

// All tokens, as CTextTokenizer cuts them.
std::vector<std::string> TokenizeText(const std::string& text, const STokenizeOptions& options);

// For a token of more than two bytes between "${" and "}": the bytes after
// the opener up to the first "}" or space; empty otherwise.
std::string GetTagName(const std::string& token);
// Pieces between delimiter bytes; a double-quoted stretch stays in its piece
// with its quotes; empty pieces are dropped.
std::vector<std::string> SplitTagText(std::string_view text, std::string_view delimiters);

// The "%d" reading: blanks, a sign, digits, the rest ignored; saturated
// instead of overflowing. False without a digit.
bool ScanTagInt(const std::string& text, int32_t& value);
bool ScanTagFloat(const std::string& text, float& value);

// The alignment code of a pos tag: 1 to 9 for the nine names, else 7.
int32_t ParsePosTag(const std::string& token);
// Milliseconds per character of a time tag; 0 when malformed.
int32_t ParseTimeTag(const std::string& token);
// The tag's font keys applied to the decoration.
void ParseFontTag(const std::string& token, CTextDecoration& decoration);
// The ruby text of a ruby tag (quotes stripped once), and its font keys
// applied to the ruby decoration.
void ParseRubyTag(const std::string& token, std::string& rubyText, CTextDecoration& rubyDecoration);

// What the tags change while a text is laid out.
struct STextLayoutState {
    CTextDecoration decoration;
    CTextDecoration rubyDecoration;
    int32_t positionCode = 7;
    int32_t charTime = 0;
    std::vector<CTextDecoration> decorations;
    std::vector<int32_t> positions;
    std::vector<int32_t> times;
    bool positionChanged = false;
    bool inRuby = false;
    std::string rubyBase;
    std::string rubyText;
};

// Applies a tag and answers true; false for a name it does not handle
// ("/ruby" included, which the layout closes itself).
bool ProcessTextTag(const std::string& name, const std::string& token, STextLayoutState& state);

}  // namespace partsengine
