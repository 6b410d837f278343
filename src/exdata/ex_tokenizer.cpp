/*
 * Cuts the bytes of one EX text into tokens, one per call of NextToken, by moving a single cursor,
 * m_pos, through a buffer it does not own. Init has to come first, since it sets the cursor and
 * builds the table from which tokens take their line numbers. Each call skips comments and blanks,
 * then picks a scanner by the first byte that is left. The caller passes the brace depth, because
 * a line feed is blank space outside braces and a token inside them. Failures come back as tokens
 * of kind Error with an empty text.
 */
#include "exdata/ex_tokenizer.h"

#include <cstring>
#include <string>

#include "exdata/parse_log.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/strings.h"

namespace exfile {

using messages::Id;

namespace {

bool IsDigitByte(unsigned char b) { return b >= '0' && b <= '9'; }

int HexDigitValue(unsigned char b) {
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'a' && b <= 'f') return b - 'a' + 10;
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    return -1;
}

bool IsTypeWordText(const std::string& word) {
    return word == "const" || word == "int" || word == "string" || word == "float" || word == "key";
}

bool IsDirectiveText(const std::string& word) {
    return word == "#EX" || word == "#define" || word == "#include" || word == "#gamename" || word == "#EOF";
}

// The copy into source has to come before the move into text, which leaves the argument without
// its contents. Both fields hold the text as scanned, so a number written 0x10 has "16" in source
// as well.
SToken MakeLexToken(ETokenKind kind, std::string text, int32_t line) {
    SToken token;
    token.source = text;
    token.text = std::move(text);
    token.kind = kind;
    token.line = line;
    return token;
}

// Error means here that the byte is no token by itself, not that the input is bad: NextToken then
// tries the other scanners.
ETokenKind SingleCharKind(unsigned char b) {
    switch (b) {
    case ';': return ETokenKind::Semicolon;
    case ',': return ETokenKind::Comma;
    case '(': return ETokenKind::LeftParen;
    case ')': return ETokenKind::RightParen;
    case '{': return ETokenKind::LeftBrace;
    case '}': return ETokenKind::RightBrace;
    case '[': return ETokenKind::LeftBracket;
    case ']': return ETokenKind::RightBracket;
    case '=': return ETokenKind::Assign;
    case '*': return ETokenKind::Star;
    case '/': return ETokenKind::Slash;
    case '+': return ETokenKind::Plus;
    case '-': return ETokenKind::Minus;
    case '<': return ETokenKind::Less;
    case '>': return ETokenKind::Greater;
    case '%': return ETokenKind::Percent;
    case '&': return ETokenKind::Ampersand;
    case '|': return ETokenKind::Bar;
    case '^': return ETokenKind::Caret;
    case '~': return ETokenKind::Tilde;
    case '@': return ETokenKind::At;
    default: return ETokenKind::Error;
    }
}

}  // namespace

// The full stop, '#' and ':' are not delimiters. A full stop thus stays inside the word, where
// ScanWord can see it and refuse the word.
bool IsWordDelimiter(unsigned char b) {
    switch (b) {
    case ' ': case '\t': case '\r': case '\n': case '"': case '\'': case '(': case ')': case ',': case ';':
    case '[': case ']': case '{': case '}': case '+': case '-': case '*': case '/': case '<': case '>':
    case '%': case '&': case '|': case '~': case '^': case '=': case '@':
        return true;
    default: return false;
    }
}

bool IsWideSpace(const char* p, const char* end) {
    return end - p >= 2 && static_cast<unsigned char>(p[0]) == 0x81 && static_cast<unsigned char>(p[1]) == 0x40;
}

// A line feed counts as part of the line it ends: for "a\nb" the table is 1, 1, 2.
void CTokenizer::Init(const char* begin, const char* end) {
    m_begin = begin;
    m_end = end;
    m_pos = begin;
    const size_t size = static_cast<size_t>(end - begin);
    m_lines.assign(size, 0);
    int32_t line = 1;
    for (size_t i = 0; i < size; ++i) {
        m_lines[i] = line;
        if (begin[i] == '\n') ++line;
    }
}

// The end of the input has no entry, so the End token, and an error raised there, carry line -1.
int32_t CTokenizer::LineAt(const char* p) const {
    if (p < m_begin || p >= m_end) return -1;
    return m_lines[static_cast<size_t>(p - m_begin)];
}

// The line is that of the cursor at the time of the call, which need not be where the token began.
// The log may be null.
SToken CTokenizer::MakeError(const std::string& message) {
    if (m_log) m_log->AppendLogMessage(message);
    return MakeLexToken(ETokenKind::Error, std::string(), LineAt(m_pos));
}

// Skips at most one comment, and only if it starts right at the cursor; NextToken calls again for
// the next one.
CTokenizer::ESkip CTokenizer::SkipComment() {
    const size_t left = static_cast<size_t>(m_end - m_pos);
    // A full stop opens a comment only as the first byte of the input or straight after a line
    // feed or zero byte; with a blank before it, it goes on to ScanWord. The test for m_begin
    // comes first so that m_pos[-1] is never read before the buffer.
    const bool lineComment = (left >= 2 && ((m_pos[0] == '/' && m_pos[1] == '/') || (m_pos[0] == '#' && m_pos[1] == '#'))) ||
                             (left >= 1 && m_pos[0] == '.' && (m_pos == m_begin || m_pos[-1] == '\n' || m_pos[-1] == '\0'));
    if (lineComment) {
        const void* lf = std::memchr(m_pos, '\n', left);
        // The line feed is skipped with the comment, so inside braces a line that ends in such a
        // comment gives no LineBreak token.
        m_pos = lf ? static_cast<const char*>(lf) + 1 : m_end;
        return ESkip::Moved;
    }
    if (left >= 2 && m_pos[0] == '/' && m_pos[1] == '*') {
        // Kept for the message, since an unclosed comment leaves the cursor at the end, where
        // LineAt gives -1.
        const int32_t openLine = LineAt(m_pos);
        m_pos += 2;
        int depth = 1;
        while (m_pos < m_end) {
            const auto b = static_cast<unsigned char>(*m_pos);
            const bool pairFollows = m_end - m_pos >= 2;
            // A two-byte character is stepped over whole, so its second byte is never taken for
            // part of a comment mark.
            if (common::IsLeadByte(b)) {
                m_pos += pairFollows ? 2 : 1;
            } else if (pairFollows && b == '/' && m_pos[1] == '*') {
                ++depth;
                m_pos += 2;
            } else if (pairFollows && b == '*' && m_pos[1] == '/') {
                m_pos += 2;
                if (--depth == 0) return ESkip::Moved;
            } else {
                ++m_pos;
            }
        }
        if (m_log) m_log->AppendLogMessage(common::Format(messages::Text(Id::ExTextUnclosedComment), openLine));
        return ESkip::Error;
    }
    return ESkip::None;
}

void CTokenizer::SkipWhiteSpace(int braceDepth) {
    while (m_pos < m_end) {
        const char c = *m_pos;
        if (c == ' ' || c == '\t' || c == '\r' || (c == '\n' && braceDepth <= 0)) {
            ++m_pos;
        } else {
            break;
        }
    }
    // One wide space is taken per call, after the plain blanks; the loop in NextToken comes back
    // for more.
    if (IsWideSpace(m_pos, m_end)) m_pos += 2;
}

SToken CTokenizer::NextToken(int braceDepth) {
    // Comments and blanks may follow each other in any order, so the loop ends only after a pass
    // that left the cursor where it was.
    while (m_pos < m_end) {
        const char* before = m_pos;
        // SkipComment has already logged the message, so MakeError, which would log again, is not
        // used.
        if (SkipComment() == ESkip::Error) return MakeLexToken(ETokenKind::Error, std::string(), -1);
        SkipWhiteSpace(braceDepth);
        if (m_pos == before) break;
    }
    const int32_t line = LineAt(m_pos);
    if (m_pos >= m_end) return MakeLexToken(ETokenKind::End, std::string(), line);
    const auto b = static_cast<unsigned char>(*m_pos);
    if (common::IsLeadByte(b)) return ScanWord();
    if (b == '\n' && braceDepth > 0) {
        ++m_pos;
        // The text is a semicolon, while the kind still tells the break from a written one.
        return MakeLexToken(ETokenKind::LineBreak, ";", line);
    }
    // A '/' that gets this far opens no comment. Signs are tokens of their own: "-5" gives Minus,
    // then the number 5.
    const ETokenKind single = SingleCharKind(b);
    if (single != ETokenKind::Error) {
        ++m_pos;
        return MakeLexToken(single, std::string(1, static_cast<char>(b)), line);
    }
    if (b == '"') return ScanString();
    if (b == ':') return ScanScriptConstant();
    if (IsDigitByte(b)) return ScanNumber();
    return ScanWord();
}

// Leaves the cursor on the byte that stopped it and returns an empty string if that is the first
// one. The second byte of a two-byte character is not tested, as it can have the value of a
// delimiter such as '|'.
std::string CTokenizer::TakeWord(bool* sawDot) {
    const char* start = m_pos;
    while (m_pos < m_end) {
        const auto b = static_cast<unsigned char>(*m_pos);
        if (common::IsLeadByte(b)) {
            // The wide space begins with a lead byte, so it must be tested before the pair is
            // taken, or it would become part of the word.
            if (IsWideSpace(m_pos, m_end)) break;
            m_pos += m_end - m_pos >= 2 ? 2 : 1;
            continue;
        }
        if (IsWordDelimiter(b)) break;
        if (b == '.' && sawDot) *sawDot = true;
        ++m_pos;
    }
    return std::string(start, m_pos);
}

SToken CTokenizer::ScanWord() {
    const int32_t line = LineAt(m_pos);
    bool sawDot = false;
    std::string word = TakeWord(&sawDot);
    // An apostrophe ends up here: it is a delimiter but has no token kind, so TakeWord stops on it
    // at once.
    if (word.empty()) return MakeError(messages::Text(Id::ExTextEmptyName));
    if (sawDot) return MakeError(common::Format(messages::Text(Id::ExTextDotInWord), word));
    if (IsTypeWordText(word)) return MakeLexToken(ETokenKind::TypeWord, std::move(word), line);
    if (word[0] == '#') {
        // Worked out before the call below, which moves the word away. A '#' word that is not a
        // known directive becomes an identifier.
        const bool directive = IsDirectiveText(word);
        return MakeLexToken(directive ? ETokenKind::Directive : ETokenKind::Identifier, std::move(word), line);
    }
    // The kind is Number, but the text stays "true" or "false" and is not turned into 1 or 0.
    if (word == "true" || word == "false") return MakeLexToken(ETokenKind::Number, std::move(word), line);
    return MakeLexToken(ETokenKind::Identifier, std::move(word), line);
}

SToken CTokenizer::ScanString() {
    const int32_t line = LineAt(m_pos);
    ++m_pos;
    std::string text;
    while (m_pos < m_end) {
        const auto b = static_cast<unsigned char>(*m_pos);
        if (b == '"') {
            ++m_pos;
            break;
        }
        const bool hasNext = m_end - m_pos >= 2;
        // Tested before the backslash, because the second byte of a pair can have the backslash's
        // value and would otherwise start an escape.
        if (common::IsLeadByte(b)) {
            // A lead byte that ends the input stands alone.
            text.append(m_pos, hasNext ? 2 : 1);
            m_pos += hasNext ? 2 : 1;
        } else if (b == '\r' || b == '\n') {
            return MakeError(common::Format(messages::Text(Id::ExTextNewlineInString), text));
        } else if (b == '\\' && hasNext) {
            const auto next = static_cast<unsigned char>(m_pos[1]);
            if (next == 'n') {
                text.push_back('\n');
                m_pos += 2;
            } else if (next == '"' || next == '\\') {
                text.push_back(static_cast<char>(next));
                m_pos += 2;
            } else {
                // An escape that is not known keeps its backslash, so \t stays two characters. If
                // a two-byte character follows the backslash, three bytes are taken so that the
                // pair is not split.
                const size_t keep = common::IsLeadByte(next) && m_end - m_pos >= 3 ? 3 : 2;
                text.append(m_pos, keep);
                m_pos += keep;
            }
        } else {
            text.push_back(static_cast<char>(b));
            ++m_pos;
        }
    }
    return MakeLexToken(ETokenKind::StringLiteral, std::move(text), line);
}

SToken CTokenizer::ScanNumber() {
    const int32_t line = LineAt(m_pos);
    if (m_end - m_pos >= 2 && m_pos[1] == 'x') {
        m_pos += 2;
        uint64_t value = 0;
        bool any = false;
        while (m_pos < m_end) {
            const int digit = HexDigitValue(static_cast<unsigned char>(*m_pos));
            if (digit < 0) break;
            any = true;
            // More than eight digits saturate, as a 32-bit scan does.
            value = value * 16 + static_cast<uint64_t>(digit);
            // Capping at each step also keeps the 64-bit value from overflowing, however many
            // digits follow. 0x123456789 passes the limit at its ninth digit and becomes
            // 0xFFFFFFFF.
            if (value > 0xFFFFFFFFu) value = 0xFFFFFFFFu;
            ++m_pos;
        }
        // The 32 bits are read as signed, so 0xFFFFFFFF gives "-1". A bare "0x" gives "0".
        const std::string text = any ? common::IntToString(static_cast<int32_t>(static_cast<uint32_t>(value))) : "0";
        return MakeLexToken(ETokenKind::Number, text, line);
    }
    const char* start = m_pos;
    bool dot = false;
    while (m_pos < m_end) {
        const auto b = static_cast<unsigned char>(*m_pos);
        if (IsDigitByte(b)) {
            ++m_pos;
        } else if (b == '.' && !dot) {
            // A second full stop ends the number: "1.2.3" gives 1.2, and the ".3" left over fails
            // in ScanWord.
            dot = true;
            ++m_pos;
        } else {
            break;
        }
    }
    std::string text(start, m_pos);
    // The suffix is dropped only after a number with a full stop and only where a word could end:
    // "1.5f" gives 1.5, while "1.5fx" leaves "fx" as the next word. The text was copied before
    // this, so it never holds the suffix.
    if (dot && m_pos < m_end && *m_pos == 'f' &&
        (m_end - m_pos == 1 || IsWordDelimiter(static_cast<unsigned char>(m_pos[1])) || IsWideSpace(m_pos + 1, m_end)))
        ++m_pos;
    return MakeLexToken(ETokenKind::Number, std::move(text), line);
}

// "::NAME" gives NAME. A single colon, or "::" at the very end, gives a constant with an empty
// name, while "::" before a delimiter is an error.
SToken CTokenizer::ScanScriptConstant() {
    const int32_t line = LineAt(m_pos);
    if (m_end - m_pos < 2 || m_pos[1] != ':') {
        ++m_pos;
        return MakeLexToken(ETokenKind::ScriptConstant, std::string(), line);
    }
    m_pos += 2;
    if (m_pos == m_end) return MakeLexToken(ETokenKind::ScriptConstant, std::string(), line);
    // With no flag to set, a full stop is accepted here, unlike in ScanWord: "::a.b" gives "a.b".
    std::string name = TakeWord(nullptr);
    if (name.empty()) return MakeError(messages::Text(Id::ExTextEmptyConstantName));
    return MakeLexToken(ETokenKind::ScriptConstant, std::move(name), line);
}

}  // namespace exfile
