/*
 * Turns assembler source into a token list, walks such a list, and writes stored bytes back as
 * source text. Tokenize makes one pass over the UTF-8 source, converting names and strings to the
 * target code page and stopping at the first error. The list it completes ends with a Newline and
 * an End token, and the cursor relies on that last token to stay in bounds. The Format functions
 * go the other way and follow the same lexical rules, so their output reads back as the same bytes
 * when both directions use the same code page.
 */
#include "tools/ain/asm_lexer.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "platform/text/codepage.h"

namespace aintools {

namespace {

// Every byte of a multi-byte UTF-8 character is 0x80 or above, so counting those as letters keeps
// a non-ASCII name in one piece. The parameter is unsigned because a signed char would never reach
// 0x80; callers cast first.
bool IsNameStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$' || c >= 0x80;
}

// Digits and '@' may continue a name but not begin one, so a leading digit leads to LexNumber
// instead.
bool IsNameContinue(unsigned char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '@';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// End of the name starting at pos (which must be a name start). "::" belongs
// to a name only between name characters, so that "label:" stays a label.
size_t ScanName(std::string_view s, size_t pos) {
    // In "Foo::Bar:" the scan steps over the inner "::" because 'B' follows it, and stops at the
    // last colon, returning 8.
    ++pos;
    while (pos < s.size()) {
        const auto c = static_cast<unsigned char>(s[pos]);
        if (IsNameContinue(c)) {
            ++pos;
        } else if (c == ':' && pos + 2 < s.size() && s[pos + 1] == ':' &&
                   IsNameContinue(static_cast<unsigned char>(s[pos + 2]))) {
            // Lands on the character already tested, which the next round consumes.
            pos += 2;
        } else {
            break;
        }
    }
    return pos;
}

bool HasHighBytes(std::string_view s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    }
    return false;
}

// Holds a view of the source and references to the caller's token list and error, so all three
// must outlive Run. Each Lex method starts at its token's first character and, on success, leaves
// m_pos just past the last one.
class CLexer {
public:
    CLexer(std::string_view source, int codePage, std::vector<SToken>& tokens, SLexError& error)
        : m_source(source), m_codePage(codePage), m_tokens(tokens), m_error(error) {}

    bool Run() {
        while (m_pos < m_source.size()) {
            const char c = m_source[m_pos];
            // Skipping '\r' makes CRLF and LF sources give the same tokens.
            if (c == ' ' || c == '\t' || c == '\r') {
                ++m_pos;
            } else if (c == ';') {
                while (m_pos < m_source.size() && m_source[m_pos] != '\n') ++m_pos;
            } else if (c == '\n') {
                // Pushed before the line count goes up, so the token carries the number of the
                // line it ends.
                Push(ETokenKind::Newline, "");
                ++m_pos;
                ++m_line;
            } else if (c == '"') {
                if (!LexString()) return false;
            } else if (IsDigit(c) || (c == '-' && m_pos + 1 < m_source.size() && IsDigit(m_source[m_pos + 1]))) {
                // A '-' belongs to a number only when a digit follows directly; otherwise it ends
                // up as an unexpected character, since it is not in the punctuation set.
                if (!LexNumber()) return false;
            } else if (IsNameStart(static_cast<unsigned char>(c))) {
                // The name is measured in the UTF-8 source and converted afterwards. Scanning
                // converted bytes could go wrong, because the second byte of a double-byte
                // character may fall in the ASCII range.
                const size_t end = ScanName(m_source, m_pos);
                std::string text;
                if (!Convert(m_source.substr(m_pos, end - m_pos), text)) return false;
                Push(ETokenKind::Name, std::move(text));
                m_pos = end;
            } else if (std::string_view("()<>,:.?&={}").find(c) != std::string_view::npos) {
                Push(ETokenKind::Punct, std::string(1, c));
                ++m_pos;
            } else {
                return Fail(std::string("unexpected character '") + c + "'");
            }
        }
        // Closes the last line even when the source has no final line break, so an empty source
        // still gives two tokens.
        Push(ETokenKind::Newline, "");
        Push(ETokenKind::End, "");
        return true;
    }

private:
    // The returned reference lets LexNumber and FinishInteger fill in the value. It holds only
    // until the next Push, which may move the vector's storage.
    SToken& Push(ETokenKind kind, std::string text) {
        SToken token;
        token.kind = kind;
        token.text = std::move(text);
        token.line = m_line;
        m_tokens.push_back(std::move(token));
        return m_tokens.back();
    }

    // Always returns false, so that callers can record the error and leave in one statement.
    bool Fail(std::string message) {
        m_error.line = m_line;
        m_error.message = std::move(message);
        return false;
    }

    // ASCII text is copied without calling the converter, and code page 0 copies everything as it
    // stands.
    bool Convert(std::string_view text, std::string& out) {
        if (m_codePage == 0 || !HasHighBytes(text)) {
            out.assign(text);
            return true;
        }
        if (platform::text::ConvertUtf8ToCodePage(m_codePage, text, out)) return true;
        return Fail("text cannot be converted to code page " + std::to_string(m_codePage));
    }

    // A line's `.include` so far: the string that follows names a file, which
    // must stay as the system spells it, even where the code page has no
    // letter for it (a build folder's name, say).
    bool AfterInclude() const {
        const size_t n = m_tokens.size();
        if (n < 2 || m_tokens[n - 2].kind != ETokenKind::Punct || m_tokens[n - 2].text != ".") return false;
        if (m_tokens[n - 1].kind != ETokenKind::Name || m_tokens[n - 1].text != "include") return false;
        // The directive counts only at the start of a line: either its two tokens are the first of
        // the source, or a Newline comes right before them.
        return n == 2 || m_tokens[n - 3].kind == ETokenKind::Newline;
    }

    bool LexString() {
        const bool fileName = AfterInclude();
        std::string bytes;
        std::string plain;  // pending source text, converted as one piece
        // Moves the pending text to the result. Converting whole runs rather than single bytes
        // matters because one character may span several UTF-8 bytes.
        auto flush = [&]() {
            if (fileName) {
                bytes += plain;
                plain.clear();
                return true;
            }
            std::string converted;
            if (!Convert(plain, converted)) return false;
            bytes += converted;
            plain.clear();
            return true;
        };
        ++m_pos;
        while (true) {
            // The line break is not consumed, and m_line still names the line on which the string
            // began.
            if (m_pos >= m_source.size() || m_source[m_pos] == '\n') return Fail("unterminated string");
            const char c = m_source[m_pos++];
            if (c == '"') break;
            if (c != '\\') {
                plain += c;
                continue;
            }
            if (m_pos >= m_source.size()) return Fail("unterminated string");
            const char e = m_source[m_pos++];
            switch (e) {
                case 'n': plain += '\n'; break;
                case 't': plain += '\t'; break;
                case 'r': plain += '\r'; break;
                // A NUL is ordinary content here. Only one '0' is taken, so "\01" gives a NUL
                // followed by the character '1'.
                case '0': plain += '\0'; break;
                case '\\': plain += '\\'; break;
                case '"': plain += '"'; break;
                case 'x': {
                    const int hi = m_pos < m_source.size() ? HexValue(m_source[m_pos]) : -1;
                    const int lo = m_pos + 1 < m_source.size() ? HexValue(m_source[m_pos + 1]) : -1;
                    if (hi < 0 || lo < 0) return Fail("\\x needs two hex digits");
                    m_pos += 2;
                    // The byte from \x bypasses conversion, so the text before it must be
                    // converted and appended first to keep the order. In "ab\x80c", "ab" is
                    // flushed, 0x80 is added as is, and "c" goes out with the final flush.
                    if (!flush()) return false;
                    bytes += static_cast<char>(hi * 16 + lo);
                    break;
                }
                default:
                    return Fail(std::string("unknown escape '\\") + e + "'");
            }
        }
        if (!flush()) return false;
        Push(ETokenKind::String, std::move(bytes));
        return true;
    }

    bool LexNumber() {
        const size_t start = m_pos;
        const bool negative = m_source[m_pos] == '-';
        if (negative) ++m_pos;
        // Run has made sure that a digit stands here, after the '-' if there is one, so the index
        // is in range.
        if (m_source[m_pos] == '0' && m_pos + 1 < m_source.size() &&
            (m_source[m_pos + 1] == 'x' || m_source[m_pos + 1] == 'X')) {
            m_pos += 2;
            uint64_t value = 0;
            size_t digits = 0;
            while (m_pos < m_source.size() && HexValue(m_source[m_pos]) >= 0) {
                value = value * 16 + static_cast<uint64_t>(HexValue(m_source[m_pos++]));
                // Leading zeros count too: 0x000000001 has nine digits and is refused. The limit
                // also keeps value far from overflowing 64 bits.
                if (++digits > 8) return Fail("number out of range");
            }
            if (digits == 0) return Fail("malformed number");
            return FinishInteger(start, negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value));
        }
        while (m_pos < m_source.size() && IsDigit(m_source[m_pos])) ++m_pos;
        bool isFloat = false;
        // The point is taken only with a digit behind it, so "1.x" yields the number 1, a '.' and
        // a name.
        if (m_pos + 1 < m_source.size() && m_source[m_pos] == '.' && IsDigit(m_source[m_pos + 1])) {
            isFloat = true;
            ++m_pos;
            while (m_pos < m_source.size() && IsDigit(m_source[m_pos])) ++m_pos;
        }
        if (m_pos < m_source.size() && (m_source[m_pos] == 'e' || m_source[m_pos] == 'E')) {
            // Looks ahead with its own index and moves m_pos only once an exponent digit is found.
            // For "2e" m_pos stays on the 'e', and the name-character check below refuses the
            // number.
            size_t p = m_pos + 1;
            if (p < m_source.size() && (m_source[p] == '+' || m_source[p] == '-')) ++p;
            if (p < m_source.size() && IsDigit(m_source[p])) {
                isFloat = true;
                m_pos = p;
                while (m_pos < m_source.size() && IsDigit(m_source[m_pos])) ++m_pos;
            }
        }
        // Taken before the 'f' suffix, which from_chars would not consume: "1.5f" is parsed as
        // "1.5", while the token text keeps the suffix.
        const size_t end = m_pos;
        if (m_pos < m_source.size() && m_source[m_pos] == 'f') {
            isFloat = true;
            ++m_pos;
        }
        if (m_pos < m_source.size() && IsNameContinue(static_cast<unsigned char>(m_source[m_pos])))
            return Fail("malformed number");
        const std::string_view text = m_source.substr(start, end - start);
        if (isFloat) {
            float value = 0;
            const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            // A value beyond float's range, such as 1e99, fails here as well and gets the same
            // message.
            if (ec != std::errc() || ptr != text.data() + text.size()) return Fail("malformed number");
            Push(ETokenKind::Float, std::string(m_source.substr(start, m_pos - start))).floatValue = value;
            return true;
        }
        int64_t value = 0;
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The text holds nothing but digits and an optional sign, so the only way to fail is a
        // value too large for 64 bits.
        if (ec != std::errc() || ptr != text.data() + text.size()) return Fail("number out of range");
        return FinishInteger(start, value);
    }

    // Any 32-bit pattern: signed values and unsigned ones up to 0xFFFFFFFF.
    bool FinishInteger(size_t start, int64_t value) {
        // Both -1 and 0xFFFFFFFF pass, with the values -1 and 4294967295, while -0xFFFFFFFF lies
        // below INT32_MIN and is refused.
        if (value < INT32_MIN || value > static_cast<int64_t>(UINT32_MAX)) return Fail("number out of range");
        // Needed for the hex path, which returns before LexNumber's own check: "0x1G" stops at the
        // 'G' and fails here.
        if (m_pos < m_source.size() && IsNameContinue(static_cast<unsigned char>(m_source[m_pos])))
            return Fail("malformed number");
        Push(ETokenKind::Number, std::string(m_source.substr(start, m_pos - start))).number = value;
        return true;
    }

    std::string_view m_source;
    int m_codePage;
    std::vector<SToken>& m_tokens;
    SLexError& m_error;
    size_t m_pos = 0;
    int m_line = 1;
};

// Produces only escapes that LexString understands. Since \x always takes exactly two digits and
// \0 exactly one, a following digit in the text cannot be mistaken for part of the escape.
void AppendEscaped(std::string& out, std::string_view text, bool escapeHigh) {
    static const char kHex[] = "0123456789ABCDEF";
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; continue;
            case '\\': out += "\\\\"; continue;
            case '\n': out += "\\n"; continue;
            case '\t': out += "\\t"; continue;
            case '\r': out += "\\r"; continue;
            case '\0': out += "\\0"; continue;
            default: break;
        }
        // With escapeHigh false, bytes from 0x80 up are written unchanged, but control characters
        // are still escaped.
        if (b < 0x20 || b == 0x7F || (b >= 0x80 && escapeHigh)) {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += c;
        }
    }
}

}  // namespace

// On failure, tokens holds whatever was read before the error. On success, error is left
// untouched, so the return value must decide.
bool Tokenize(std::string_view source, int codePage, std::vector<SToken>& tokens, SLexError& error) {
    tokens.clear();
    CLexer lexer(source, codePage, tokens, error);
    return lexer.Run();
}

bool IsReservedWord(std::string_view word) {
    // Words that would read as syntax where a name can stand: type words,
    // variable modifiers, "main none" and the end of a block.
    static const std::unordered_set<std::string_view> words = {"void", "int", "float", "string", "bool", "array",
                                                               "ref", "type", "key", "group", "none", "end"};
    return words.contains(word);
}

std::string FormatStringLiteral(std::string_view bytes, int codePage) {
    std::string out = "\"";
    bool done = false;
    if (codePage != 0 && HasHighBytes(bytes)) {
        std::string utf8;
        std::string back;
        // The readable form is used only if converting it back gives the identical bytes.
        // Otherwise the high bytes are written as \xNN, which the lexer takes over without
        // conversion.
        if (platform::text::ConvertCodePageToUtf8(codePage, bytes, utf8) &&
            platform::text::ConvertUtf8ToCodePage(codePage, utf8, back) && back == bytes) {
            AppendEscaped(out, utf8, false);
            done = true;
        }
    }
    if (!done) AppendEscaped(out, bytes, codePage != 0);
    out += '"';
    return out;
}

std::string FormatName(std::string_view bytes, int codePage) {
    // ScanName must reach the end for the name to stand bare: "Foo::Bar" does, while "a b" stops
    // at the space and "Foo:" at the colon, so both are quoted. Non-ASCII names are quoted as
    // well.
    const bool bare = !bytes.empty() && !HasHighBytes(bytes) && IsNameStart(static_cast<unsigned char>(bytes[0])) &&
                      ScanName(bytes, 0) == bytes.size() && !IsReservedWord(bytes);
    return bare ? std::string(bytes) : FormatStringLiteral(bytes, codePage);
}

std::string FormatFloat(float value) {
    // Infinities and NaNs have no float spelling in the lexer, so their bit pattern is written
    // instead; positive infinity becomes 0x7F800000, which reads back as a Number token, not a
    // Float.
    if (!std::isfinite(value)) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "0x%08X", std::bit_cast<uint32_t>(value));
        return buffer;
    }
    char buffer[64];
    // Without a precision, to_chars gives the shortest text that parses back to the same float.
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, ec == std::errc() ? ptr : buffer);
    // Keeps whole values from reading back as integers: 1 becomes "1.0", while "1e+20" is already
    // a float to the lexer.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

// Looking past the end yields the last token, so callers need no bounds check. The list must not
// be empty, since back() would then be undefined.
const SToken& CTokenCursor::Peek(size_t ahead) const {
    const size_t i = m_position + ahead;
    return i < m_tokens.size() ? m_tokens[i] : m_tokens.back();
}

// The cursor stops on the last token, so further calls keep returning it; a loop must test for End
// rather than wait for the position to run out.
const SToken& CTokenCursor::Next() {
    const SToken& token = Peek();
    if (m_position + 1 < m_tokens.size()) ++m_position;
    return token;
}

bool CTokenCursor::AtLineEnd() const {
    const ETokenKind kind = Peek().kind;
    return kind == ETokenKind::Newline || kind == ETokenKind::End;
}

// Looking at the first character is enough, as the lexer makes a separate Punct token of each
// punctuation character.
bool CTokenCursor::IsPunct(char c, size_t ahead) const {
    const SToken& token = Peek(ahead);
    return token.kind == ETokenKind::Punct && token.text[0] == c;
}

// Only Name tokens match, so a quoted "end" is never taken for the keyword. This is why FormatName
// quotes reserved words.
bool CTokenCursor::IsWord(std::string_view word, size_t ahead) const {
    const SToken& token = Peek(ahead);
    return token.kind == ETokenKind::Name && token.text == word;
}

// Moves on only when the token matches, so a caller can try several alternatives in turn at the
// same position.
bool CTokenCursor::AcceptPunct(char c) {
    if (!IsPunct(c)) return false;
    Next();
    return true;
}

bool CTokenCursor::AcceptWord(std::string_view word) {
    if (!IsWord(word)) return false;
    Next();
    return true;
}

}  // namespace aintools
