/*
 * Cuts scenario text into tokens in two stages: NextRaw skips white space and comments and finds a
 * token's kind and byte range, and Make turns that range into text, line and column. Next does
 * both, while a caller that only skips stays with raw tokens. Reading moves m_pos, and m_before
 * keeps where the last read began, for Rewind. Line and column come from byte offsets through
 * remembered scan positions, so asking in text order is cheap and asking backwards still works.
 * CTokenList walks tokens that have already been cut.
 */
#include "adv/scenario_token.h"

#include <algorithm>
#include <cstring>

namespace advengine {

namespace {

// Columns between two places of a line's scan that are remembered.
constexpr int kColumnMarkSpacing = 64;
// These two bytes together are the full-width space, which ends a word and is skipped like white
// space.
constexpr unsigned char kFullWidthLead = 0x81;
constexpr unsigned char kFullWidthTrail = 0x40;

bool IsSpaceByte(unsigned char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// A byte at which a skipping round may move.
bool IsSkipStartByte(unsigned char c) {
    return IsSpaceByte(c) || c == '.' || c == '#' || c == '/' || c == kFullWidthLead;
}

bool IsDigitByte(unsigned char c) { return c >= '0' && c <= '9'; }

// '#' is not in the list, so a##b is one word and ## opens a comment only where a token could
// begin.
bool IsDelimiterByte(unsigned char c) {
    switch (c) {
        case '\t': case '\n': case '\r': case ' ': case '"': case '\'': case '(': case ')': case ',': case '-':
        case '.': case '/': case ';': case '=': case '[': case ']': case '{': case '}':
            return true;
        default:
            return false;
    }
}

// Quotes give TokenNone here because NextRaw handles them before it asks.
int PunctuationKind(unsigned char c) {
    switch (c) {
        case '(': return TokenOpenParen;
        case ')': return TokenCloseParen;
        case ',': return TokenComma;
        case '-': return TokenMinus;
        case '.': return TokenDot;
        case '/': return TokenSlash;
        case ';': return TokenSemicolon;
        case '=': return TokenEqual;
        case '[': return TokenOpenBracket;
        case ']': return TokenCloseBracket;
        case '{': return TokenOpenBrace;
        case '}': return TokenCloseBrace;
        default: return TokenNone;
    }
}

}  // namespace

// A null or reversed range becomes an empty text. m_lineStarts holds at least the 0, which the
// line lookup relies on; "a\nb\n" gives 0, 2 and 4, the last one equal to the text's size.
CTokenAnalyser::CTokenAnalyser(const char* begin, const char* end)
    : m_text(reinterpret_cast<const unsigned char*>(begin)),
      m_size(begin && end > begin ? static_cast<size_t>(end - begin) : 0) {
    m_lineStarts.push_back(0);
    const unsigned char* const stop = m_text + m_size;
    for (const unsigned char* p = m_text; p < stop; ++p) {
        p = static_cast<const unsigned char*>(std::memchr(p, '\n', static_cast<size_t>(stop - p)));
        if (!p) break;
        m_lineStarts.push_back(static_cast<size_t>(p - m_text) + 1);
    }
}

CTokenAnalyser::~CTokenAnalyser() = default;

// The end of the text counts as a delimiter, so the suffix of a closing 1.5f is still recognised.
bool CTokenAnalyser::IsDelimiterAt(size_t offset) const {
    if (offset >= m_size) return true;
    if (IsDelimiterByte(m_text[offset])) return true;
    return m_text[offset] == kFullWidthLead && offset + 1 < m_size && m_text[offset + 1] == kFullWidthTrail;
}

// Stops just after the line feed, so that a '.' there is seen as standing at a line's start.
void CTokenAnalyser::SkipRestOfLine() {
    while (m_pos < m_size) {
        const unsigned char c = m_text[m_pos];
        if (IsScenarioLeadByte(c)) {
            m_pos = std::min(m_pos + 2, m_size);
            continue;
        }
        ++m_pos;
        if (c == '\n') return;
    }
}

void CTokenAnalyser::SkipBlockComment() {
    int depth = 1;
    unsigned char previous = 0;
    m_pos += 2;
    while (m_pos < m_size) {
        const unsigned char c = m_text[m_pos];
        if (IsScenarioLeadByte(c)) {
            m_pos = std::min(m_pos + 2, m_size);
            // Clearing the previous byte stops a star and a slash on either side of a double-byte
            // character from pairing.
            previous = 0;
            continue;
        }
        ++m_pos;
        if (previous == '*' && c == '/') {
            previous = 0;
            if (--depth == 0) return;
        } else if (previous == '/' && c == '*') {
            previous = 0;
            ++depth;
        } else {
            previous = c;
        }
    }
}

// A round takes at most one comment, then a run of white space, then one full-width space. NextRaw
// repeats it until nothing moves, which handles any mixture of them.
bool CTokenAnalyser::SkipRound() {
    const size_t start = m_pos;
    if (m_pos < m_size) {
        const unsigned char c = m_text[m_pos];
        const unsigned char next = m_pos + 1 < m_size ? m_text[m_pos + 1] : 0;
        const bool lineStart = m_pos == 0 || m_text[m_pos - 1] == '\n' || m_text[m_pos - 1] == 0;
        // A '.' opens a comment only as the very first byte of a line; after an indent it is an
        // ordinary dot token.
        if ((c == '.' && lineStart) || (c == '#' && next == '#') || (c == '/' && next == '/')) {
            SkipRestOfLine();
        } else if (c == '/' && next == '*') {
            SkipBlockComment();
        }
    }
    while (m_pos < m_size && IsSpaceByte(m_text[m_pos])) ++m_pos;
    if (m_pos + 1 < m_size && m_text[m_pos] == kFullWidthLead && m_text[m_pos + 1] == kFullWidthTrail) m_pos += 2;
    return m_pos != start;
}

size_t CTokenAnalyser::ScanWord(size_t from) const {
    size_t i = from;
    while (i < m_size) {
        const unsigned char c = m_text[i];
        if (IsScenarioLeadByte(c)) {
            if (c == kFullWidthLead && i + 1 < m_size && m_text[i + 1] == kFullWidthTrail) break;
            i = std::min(i + 2, m_size);
            continue;
        }
        if (IsDelimiterByte(c)) break;
        ++i;
    }
    return i;
}

// A second dot ends the number, so 1.2.3 gives the float 1.2, a dot and the int 3. No sign is
// taken: -5 is a minus and then an int.
size_t CTokenAnalyser::ScanNumber(size_t from, int& kind) const {
    size_t i = from;
    bool dot = false;
    while (i < m_size) {
        const unsigned char c = m_text[i];
        if (c == '.') {
            if (dot) break;
            dot = true;
        } else if (!IsDigitByte(c)) {
            break;
        }
        ++i;
    }
    // A dot alone decides the kind, so 12. is a float. The 'f' goes with it only before a
    // delimiter: 1.5fx gives 1.5 and the word fx.
    kind = dot ? TokenFloat : TokenInt;
    // The suffix of a float literal is consumed, not kept.
    if (dot && i < m_size && m_text[i] == 'f' && IsDelimiterAt(i + 1)) ++i;
    return i;
}

// An unclosed string ends before the line break, which is left for the next skip, so one missing
// quote does not swallow the following lines.
size_t CTokenAnalyser::ScanString(size_t from) const {
    const unsigned char quote = m_text[from];
    size_t i = from + 1;
    while (i < m_size) {
        const unsigned char c = m_text[i];
        if (IsScenarioLeadByte(c)) {
            i = std::min(i + 2, m_size);
        } else if (c == '\r' || c == '\n') {
            return i;
        } else if (c == '\\') {
            if (i + 1 >= m_size) return m_size;
            const unsigned char escaped = m_text[i + 1];
            // An escaped double-byte character takes three bytes with its backslash; stepping two
            // would land on its second byte, which could look like a quote.
            i = IsScenarioLeadByte(escaped) ? std::min(i + 3, m_size) : i + 2;
        } else if (c == quote) {
            return i + 1;
        } else {
            ++i;
        }
    }
    return i;
}

// Only a backslash before the string's own quote is removed; other escapes stay as written. For
// "a\"b" the run a is flushed, the quote is added, and the run b follows.
std::string CTokenAnalyser::StringText(const SRawToken& raw) const {
    const unsigned char quote = m_text[raw.begin];
    std::string text;
    // Bytes are copied a run at a time, up to the next escape or the end:
    // a message is one copy, not one append per byte.
    size_t i = raw.begin + 1;
    size_t run = i;
    const auto flush = [&] { text.append(reinterpret_cast<const char*>(m_text + run), i - run); };
    while (i < raw.end) {
        const unsigned char c = m_text[i];
        if (IsScenarioLeadByte(c)) {
            i += std::min<size_t>(2, raw.end - i);
        } else if (c == '\\') {
            if (i + 1 >= raw.end) {
                ++i;
            } else if (m_text[i + 1] == quote) {
                flush();
                text.push_back(static_cast<char>(quote));
                i += 2;
                run = i;
            } else {
                i += IsScenarioLeadByte(m_text[i + 1]) ? std::min<size_t>(3, raw.end - i) : 2;
            }
        } else if (c == quote) {
            break;
        } else {
            ++i;
        }
    }
    flush();
    return text;
}

SRawToken CTokenAnalyser::NextRaw() {
    // Taken before any skipping, so that Rewind also returns over the white space and comments
    // before the token.
    m_before = m_pos;
    // Most tokens follow a single space or none: only a byte that can begin
    // white space or a comment starts the skipping rounds.
    if (m_pos < m_size) {
        switch (m_text[m_pos]) {
            case ' ':
                if (m_pos + 1 < m_size && !IsSkipStartByte(m_text[m_pos + 1])) {
                    ++m_pos;
                    break;
                }
                [[fallthrough]];
            case '\t': case '\n': case '\r': case '.': case '#': case '/': case kFullWidthLead:
                while (SkipRound()) {
                }
                break;
            default:
                break;
        }
    }
    SRawToken raw;
    raw.begin = raw.end = m_pos;
    // The position does not move at the end, so further calls keep giving TokenEnd.
    if (m_pos >= m_size) {
        raw.kind = TokenEnd;
        return raw;
    }
    const unsigned char c = m_text[m_pos];
    if (IsScenarioLeadByte(c)) {
        raw.kind = TokenWord;
        raw.end = ScanWord(m_pos);
    } else if (c == '"' || c == '\'') {
        raw.kind = c == '"' ? TokenString : TokenQuote;
        raw.end = ScanString(m_pos);
    } else if (IsDigitByte(c)) {
        raw.end = ScanNumber(m_pos, raw.kind);
    } else if (const int kind = PunctuationKind(c); kind != TokenNone) {
        raw.kind = kind;
        raw.end = m_pos + 1;
    } else {
        raw.kind = TokenWord;
        raw.end = ScanWord(m_pos);
        // A byte that is a delimiter but no token of its own cannot come
        // here (white space was skipped), so a word is never empty.
        if (raw.end == m_pos) raw.end = m_pos + 1;
    }
    m_pos = raw.end;
    return raw;
}

CToken CTokenAnalyser::Make(const SRawToken& raw) {
    CToken token;
    token.kind = raw.kind;
    // At the end token the offset equals the size, which gives line -1 but still a real column.
    token.line = LineAt(raw.begin);
    token.column = ColumnAt(raw.begin);
    switch (raw.kind) {
        case TokenEnd:
            break;
        case TokenString:
        case TokenQuote:
            token.text = StringText(raw);
            break;
        case TokenFloat: {
            size_t end = raw.end;
            // The raw range still covers the suffix, so it is cut off here.
            if (end > raw.begin && m_text[end - 1] == 'f') --end;
            token.text.assign(reinterpret_cast<const char*>(m_text + raw.begin), end - raw.begin);
            break;
        }
        default:
            token.text.assign(reinterpret_cast<const char*>(m_text + raw.begin), raw.end - raw.begin);
            break;
    }
    return token;
}

CToken CTokenAnalyser::Next() { return Make(NextRaw()); }

// NextRaw changes both positions, so both are put back; a later Rewind still undoes the last real
// read.
bool CTokenAnalyser::IsAtEnd() {
    const size_t before = m_before;
    const size_t pos = m_pos;
    const bool atEnd = NextRaw().kind == TokenEnd;
    m_before = before;
    m_pos = pos;
    return atEnd;
}

void CTokenAnalyser::Rewind() { m_pos = m_before; }

void CTokenAnalyser::Save() { m_saved.push_back(m_pos); }

void CTokenAnalyser::Restore() {
    if (m_saved.empty()) return;
    m_pos = m_saved.back();
    m_saved.pop_back();
}

void CTokenAnalyser::Drop() {
    if (!m_saved.empty()) m_saved.pop_back();
}

// Finds the last line start not past the offset. It walks on from the remembered line for up to
// eight lines, then searches by halves; going backwards searches at once. With starts 0, 10 and
// 25, offset 12 gives index 1.
size_t CTokenAnalyser::LineIndexAt(size_t offset) {
    size_t index = m_lineIndex;
    if (m_lineStarts[index] > offset) {
        index = static_cast<size_t>(std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), offset) -
                                    m_lineStarts.begin()) - 1;
    } else {
        for (int step = 0; index + 1 < m_lineStarts.size() && m_lineStarts[index + 1] <= offset; ++step) {
            if (step == 8) {
                index = static_cast<size_t>(std::upper_bound(m_lineStarts.begin() + static_cast<ptrdiff_t>(index),
                                                             m_lineStarts.end(), offset) -
                                            m_lineStarts.begin()) - 1;
                break;
            }
            ++index;
        }
    }
    m_lineIndex = index;
    return index;
}

void CTokenAnalyser::StartAt(size_t offset, int firstLine) {
    m_pos = m_before = std::min(offset, m_size);
    m_saved.clear();
    m_firstLine = firstLine;
}

int CTokenAnalyser::LineAt(size_t offset) {
    if (offset >= m_size) return -1;
    return static_cast<int>(LineIndexAt(offset)) + m_firstLine;
}

size_t CTokenAnalyser::LineStartAt(size_t offset) { return m_lineStarts[LineIndexAt(std::min(offset, m_size))]; }

int CTokenAnalyser::ColumnAt(size_t offset) {
    offset = std::min(offset, m_size);
    const size_t lineStart = m_lineStarts[LineIndexAt(offset)];
    if (lineStart != m_columnLine) {
        m_columnLine = lineStart;
        m_columnOffset = lineStart;
        m_column = 1;
        // The first mark is the line's start, so the backward search below always finds one at or
        // before the offset.
        m_columnMarks.assign(1, SColumnMark{lineStart, 1});
    } else if (m_columnOffset > offset) {
        // Marks are places the scan from the line's start passed, so a
        // double-byte character is never entered in its middle.
        const auto mark = std::upper_bound(m_columnMarks.begin(), m_columnMarks.end(), offset,
                                           [](size_t at, const SColumnMark& m) { return at < m.offset; }) -
                          1;
        m_columnOffset = mark->offset;
        m_column = mark->column;
    }
    while (m_columnOffset < offset) {
        m_columnOffset += IsScenarioLeadByte(m_text[m_columnOffset]) ? 2 : 1;
        ++m_column;
        // Marks fall at columns 64, 128 and so on. A request for column 100 after the scan reached
        // 150 restarts at 64. The offset test keeps a repeated scan from adding a mark twice,
        // which would break their order.
        if (m_column % kColumnMarkSpacing == 0 && m_columnOffset > m_columnMarks.back().offset)
            m_columnMarks.push_back(SColumnMark{m_columnOffset, m_column});
    }
    return m_column;
}

CTokenList::~CTokenList() = default;

const CToken& CTokenList::Next() {
    // The default token's kind is TokenNone, not TokenEnd. The cursor stays put, so a Back after
    // it returns to the last real token.
    if (m_current >= m_end) return m_default;
    return *m_current++;
}

}  // namespace advengine
