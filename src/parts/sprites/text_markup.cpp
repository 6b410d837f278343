/*
 * Cuts marked-up text into tokens and turns tag tokens into changes of layout state. A caller
 * pulls tokens from CTextTokenizer::Next until it answers false, asks GetTagName for a token's
 * name and hands both to ProcessTextTag, which picks a parser by that name. The parsers break a
 * tag into words and key=value pairs with SplitTagText and read numbers with ScanTagInt and
 * ScanTagFloat. The pos, font and time tags nest through stacks in STextLayoutState: an opener
 * saves the value in force before replacing it, and its closer brings it back.
 */
#include "parts/sprites/text_markup.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "foundation/logline.h"
#include "parts/sprites/text_sprite_texts.h"

namespace partsengine {

namespace {

bool IsLead(char c) {
    // Where char is signed, bytes from 0x80 up are negative and would fail the range test without
    // this cast.
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x81 && b <= 0xFE;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The position of the "}" that closes a tag whose name starts at from; npos
// when the text ends first. Quotes hide braces; the second byte of a
// two-byte character is never taken for one.
size_t FindTagClose(std::string_view text, size_t from) {
    bool quoted = false;
    for (size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (IsLead(c)) {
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

// The token without the "${" opener and its closing brace.
std::string_view TagInner(const std::string& token) {
    if (token.size() < 3) return {};
    return std::string_view(token).substr(2, token.size() - 3);
}

int32_t ClampTagColor(int32_t value) { return std::clamp(value, 0, 255); }

}  // namespace

// Calls must come with from never decreasing, as Next makes them: m_quotesTo and its parity only
// move forward, so counting the quotes walks the text once over all calls.
size_t CTextTokenizer::FindClose(size_t from) {
    // A search from a place with the quotes before it paired as before one
    // that failed walks the same characters in the same quoted state.
    while (m_quotesTo < from) {
        if (IsLead(m_text[m_quotesTo])) {
            m_quotesTo += 2;
            continue;
        }
        if (m_text[m_quotesTo] == '"') m_quoteParity ^= 1;
        ++m_quotesTo;
    }
    // In "${a ${b" the search from 2 fails and is kept under even parity; the opener at 4 asks
    // from 6, also even, and is answered without a scan. A quote between the two would make the
    // second odd, and it would get a search of its own.
    size_t& unclosed = m_unclosedFrom[m_quoteParity];
    if (unclosed != std::string_view::npos && unclosed <= from) return std::string_view::npos;
    const size_t close = FindTagClose(m_text, from);
    if (close == std::string_view::npos) unclosed = from;
    return close;
}

// Runs both at the end of the text and in the destructor, which covers a tokenizer dropped early;
// the flag keeps the count from being logged twice.
void CTextTokenizer::TellUntold() {
    if (m_quiet || m_untoldTold || m_unclosedLines.Untold() == 0) return;
    m_untoldTold = true;
    WriteLogLine(m_unclosedLines.UntoldLine("${"));
}

bool CTextTokenizer::Next(std::string& token) {
    // Second half of a shown line feed: the space was handed out without moving m_pos, so the feed
    // is stepped over here.
    if (m_lineFeedDue) {
        m_lineFeedDue = false;
        token = "\n";
        ++m_pos;
        return true;
    }
    const std::string_view rest = m_text.substr(m_pos);
    const size_t n = rest.size();
    if (n == 0) {
        TellUntold();
        return false;
    }
    size_t i = 0;
    while (i < n) {
        const char c = rest[i];
        if (IsLead(c)) {
            // A lead byte that ends the text counts as one byte, so i never passes n.
            i += i + 1 < n ? 2 : 1;
            continue;
        }
        if (c == '\n' || (c == ' ' && m_options.wrap)) {
            // At the start the feed or space is a token by itself; further on it ends the run
            // before it. "ab\ncd" gives "ab", "\n", "cd".
            if (i == 0) i = 1;
            break;
        }
        if (c == '$' && m_options.tags && i + 1 < n && rest[i + 1] == '{') {
            // The run before an opener goes out first, so a tag is only ever matched at the start
            // of a token.
            if (i != 0) break;
            const size_t close = FindClose(m_pos + 2);
            if (close != std::string_view::npos) {
                // close is a place in the whole text and i a length from m_pos, closing brace
                // included: "${b}" at 4 closes at 7, which gives 4.
                i = close - m_pos + 1;
                break;
            }
            if (!m_quiet && m_unclosedLines.Tell()) WriteLogString(TextSpriteText(ETextSpriteText::UnclosedTag));
        }
        ++i;
    }
    if (m_options.showNewline && i == 1 && rest[0] == '\n') {
        m_lineFeedDue = true;
        token = " ";
        return true;
    }
    token.assign(rest.substr(0, i));
    m_pos += i;
    return true;
}

std::vector<std::string> TokenizeText(const std::string& text, const STokenizeOptions& options) {
    std::vector<std::string> tokens;
    CTextTokenizer tokenizer(text, options);
    std::string token;
    while (tokenizer.Next(token)) tokens.push_back(token);
    return tokens;
}

std::string GetTagName(const std::string& token) {
    // The last byte is known to be a brace here, so the search below cannot fail. "${font
    // size=20}" gives "font"; "${}" gives an empty name and so counts as text.
    if (token.size() <= 2 || token[0] != '$' || token[1] != '{' || token.back() != '}') return {};
    const size_t end = token.find_first_of("} ", 2);
    return token.substr(2, end - 2);
}

std::vector<std::string> SplitTagText(std::string_view text, std::string_view delimiters) {
    std::vector<std::string> pieces;
    std::string piece;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            // Without a second quote the rest of the text joins this piece. Delimiters inside
            // quotes do not cut: text="a b" split at spaces stays whole.
            const size_t close = text.find('"', i + 1);
            const size_t end = close == std::string_view::npos ? text.size() : close + 1;
            piece.append(text.substr(i, end - i));
            i = end - 1;
        } else if (delimiters.find(c) != std::string_view::npos) {
            if (!piece.empty()) pieces.push_back(std::move(piece));
            piece.clear();
        } else {
            piece.push_back(c);
        }
    }
    if (!piece.empty()) pieces.push_back(std::move(piece));
    return pieces;
}

bool ScanTagInt(const std::string& text, int32_t& value) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    // Capped at one past INT32_MAX after each digit, so no run of digits overflows and INT32_MIN
    // can still be reached: "3000000000" reads as 2147483647, "-3000000000" as -2147483648.
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        magnitude = std::min<int64_t>(magnitude * 10 + (text[i] - '0'), int64_t(INT32_MAX) + 1);
    value = SaturateToInt32(negative ? -magnitude : magnitude);
    return true;
}

bool ScanTagFloat(const std::string& text, float& value) {
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    const float read = std::strtof(start, &end);
    // Nothing was read, so value keeps what the caller put there.
    if (end == start) return false;
    value = read;
    return true;
}

int32_t ParsePosTag(const std::string& token) {
    const std::vector<std::string> pieces = SplitTagText(TagInner(token), " ");
    if (pieces.size() != 2) return 7;
    // Relies on the nine names having consecutive ids from PosTopLeft on, in the order of their
    // codes.
    for (int32_t code = 1; code <= 9; ++code) {
        const auto id = ETextSpriteText(int32_t(ETextSpriteText::PosTopLeft) + code - 1);
        if (pieces[1] == TextSpriteText(id)) return code;
    }
    return 7;
}

int32_t ParseTimeTag(const std::string& token) {
    // The whole token is split, brace and all: "${time @50}" gives "${time" and "50}", and
    // ScanTagInt stops at the brace.
    const std::vector<std::string> pieces = SplitTagText(token, " @");
    int32_t value = 0;
    if (pieces.size() != 2 || !ScanTagInt(pieces[1], value)) return 0;
    return value;
}

void ParseFontTag(const std::string& token, CTextDecoration& decoration) {
    CTextDecoration work = decoration;
    textsurface::CTextSurfaceProperty& p = work.property;
    for (const std::string& piece : SplitTagText(TagInner(token), " ")) {
        const std::vector<std::string> pair = SplitTagText(piece, "=");
        // Also passes over the tag's name, which has no "=".
        if (pair.size() != 2) continue;
        const std::string& key = pair[0];
        int32_t i = 0;
        float f = 0.0f;
        const bool isInt = ScanTagInt(pair[1], i);
        const bool isFloat = ScanTagFloat(pair[1], f);
        // Read afresh for each piece, so "r=10 g=20" adds up, and a channel the tag leaves out
        // keeps its value.
        common::SColor color = p.GetColor();
        common::SColor edge = p.GetEdgeColor();
        if (key == "type" && isInt) {
            p.SetFontType(i);
        } else if (key == "size" && isInt) {
            p.SetSize(std::min(i, kMaxTextFontSize));
        } else if ((key == "r" || key == "g" || key == "b") && isInt) {
            (key == "r" ? color.r : key == "g" ? color.g : color.b) = ClampTagColor(i);
            color.a = 255;
            p.SetColor(color);
        } else if (key == "bold" && isFloat) {
            p.SetBoldWeight(f);
        } else if (key == "edge" && isFloat) {
            p.SetEdgeWeight(f);
        } else if ((key == "er" || key == "eg" || key == "eb") && isInt) {
            (key == "er" ? edge.r : key == "eg" ? edge.g : edge.b) = ClampTagColor(i);
            edge.a = 255;
            p.SetEdgeColor(edge);
        } else if (key == "leading" && isInt) {
            work.lineSpace = i;
        } else if (key == "tracking" && isInt) {
            work.charSpace = i;
        }
    }
    decoration = work;
}

// Without a text key rubyText stays as it was. A quoted text may hold spaces and "=", since both
// splits leave quoted stretches whole.
void ParseRubyTag(const std::string& token, std::string& rubyText, CTextDecoration& rubyDecoration) {
    for (const std::string& piece : SplitTagText(TagInner(token), " ")) {
        const std::vector<std::string> pair = SplitTagText(piece, "=");
        if (pair.size() == 2 && pair[0] == "text") rubyText = pair[1];
    }
    if (!rubyText.empty() && rubyText.front() == '"') rubyText.erase(0, 1);
    // Tested for empty again because a lone quote has just been removed.
    if (!rubyText.empty() && rubyText.back() == '"') rubyText.pop_back();
    ParseFontTag(token, rubyDecoration);
}

// A closer with nothing saved still answers true: the tag is used up and changes nothing, while a
// false answer lets the layout show the token as text.
bool ProcessTextTag(const std::string& name, const std::string& token, STextLayoutState& state) {
    if (name == "pos") {
        const int32_t code = ParsePosTag(token);
        state.positions.push_back(state.positionCode);
        // Codes equal modulo 3 share a column. Going from 7 to 8 sets the flag, and the layout
        // then starts a new line unless it is at the start of one; 7 to 1 changes only the row and
        // stays on the line.
        state.positionChanged = state.positionCode % 3 != code % 3;
        state.positionCode = code;
    } else if (name == "/pos") {
        if (state.positions.empty()) return true;
        const int32_t popped = state.positions.back();
        state.positions.pop_back();
        state.positionChanged = state.positionCode % 3 != popped % 3;
        state.positionCode = popped;
    } else if (name == "font") {
        // Saved first, because ParseFontTag edits the current decoration in place; keys the tag
        // omits carry over from the enclosing font.
        state.decorations.push_back(state.decoration);
        ParseFontTag(token, state.decoration);
    } else if (name == "/font") {
        if (state.decorations.empty()) return true;
        state.decoration = state.decorations.back();
        state.decorations.pop_back();
    } else if (name == "time") {
        state.times.push_back(state.charTime);
        state.charTime = ParseTimeTag(token);
    } else if (name == "/time") {
        if (state.times.empty()) return true;
        state.charTime = state.times.back();
        state.times.pop_back();
    } else if (name == "ruby") {
        // Ruby has no stack: a second opener before "/ruby" drops the base gathered so far. Font
        // keys set here stay in rubyDecoration for later ruby tags too.
        state.inRuby = true;
        state.rubyBase.clear();
        ParseRubyTag(token, state.rubyText, state.rubyDecoration);
    } else {
        return false;
    }
    return true;
}

}  // namespace partsengine
