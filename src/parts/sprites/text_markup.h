// The markup of text sprites: cutting a text into tokens (line feeds, spaces
// while word wrap is on, "${...}" tags, runs of other characters), the tag
// names, and the tags that change alignment, font, reveal speed and ruby in
// mid-text. Tag names and keys are ASCII and compared byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "parts/sprites/text_decoration.h"

namespace partsengine {

// How a text is cut.
struct STokenizeOptions {
    bool tags = false;
    bool wrap = false;
    bool showNewline = false;
};

// Cuts one token off the front of the rest (which must not be empty). A
// tag opener without its closing brace is written to the log and taken as
// text.
std::string NextTextToken(std::string_view& rest, const STokenizeOptions& options);
// All tokens; with show-newline, a one-space token before every line feed.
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
