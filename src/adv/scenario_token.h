// Scenario text cut into tokens: names, numbers, quoted texts and the
// punctuation of the scenario syntax, with white space (the full-width space
// included) and three kinds of comment skipped, each token stamped with its
// line and column for error messages and the editor jump.
//
// The text is 8-bit multibyte: a lead byte 0x81 to 0xFE and the byte after it
// are one character, whose second byte is never read as punctuation. No scan
// ever reads past the end of the text, whatever its last bytes are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace advengine {

enum ETokenKind : int {
    TokenEnd = -3,
    TokenNone = 0,
    TokenWord = 1,
    TokenInt = 2,
    TokenFloat = 3,
    TokenString = 4,
    TokenQuote = 5,
    TokenOpenParen = 6,
    TokenCloseParen = 7,
    TokenComma = 8,
    TokenDot = 9,
    TokenSemicolon = 12,
    TokenOpenBracket = 13,
    TokenCloseBracket = 14,
    TokenOpenBrace = 15,
    TokenCloseBrace = 16,
    TokenMinus = 18,
    TokenSlash = 20,
    TokenEqual = 28,
};

class CToken {
public:
    CToken() = default;
    CToken(int kind_, std::string text_, int line_, int column_)
        : kind(kind_), text(std::move(text_)), line(line_), column(column_) {}
    CToken(const CToken&) = default;
    CToken& operator=(const CToken&) = default;
    CToken(CToken&&) noexcept = default;
    CToken& operator=(CToken&&) noexcept = default;
    virtual ~CToken() = default;

    int kind = TokenNone;
    // Strings without their quotes; a float without its 'f'.
    std::string text;
    // 1-based; -1 when unknown.
    int line = 0;
    // 1-based, a double-byte character counting as one.
    int column = 0;
};

// A token's place in the text before its text is made: scanners that only
// skip (a function that is not the one looked for) never build strings.
struct SRawToken {
    int kind = TokenEnd;
    // The bytes the token covers, quotes and suffix included.
    size_t begin = 0;
    size_t end = 0;
};

class CTokenAnalyser {
public:
    // The text is not owned and must outlive the analyser.
    CTokenAnalyser(const char* begin, const char* end);
    CTokenAnalyser(const CTokenAnalyser&) = delete;
    CTokenAnalyser& operator=(const CTokenAnalyser&) = delete;
    virtual ~CTokenAnalyser();

    // Skips white space and comments, then cuts one token.
    CToken Next();
    // The same without making the token's text, line or column.
    SRawToken NextRaw();
    // The token a raw one stands for.
    CToken Make(const SRawToken& raw);
    // Whether only white space and comments are left; the position stays.
    bool IsAtEnd();
    // One token back: to where the white space before the last token began.
    void Rewind();
    void Save();
    // Back to the last saved position (nothing when none is saved).
    void Restore();
    void Drop();

    // Reading goes on from a byte offset, and the text's first line counts
    // as `firstLine`: a piece of a file cut at a line's start reads with the
    // lines and columns the whole file gives it.
    void StartAt(size_t offset, int firstLine);
    // 1-based line of a byte offset; -1 outside the text.
    int LineAt(size_t offset);
    // The offset where the line of a byte offset starts.
    size_t LineStartAt(size_t offset);
    // 1-based column of a byte offset on its line.
    int ColumnAt(size_t offset);

private:
    // One round of comment and white-space skipping; true when it moved.
    bool SkipRound();
    void SkipRestOfLine();
    void SkipBlockComment();
    size_t ScanWord(size_t from) const;
    size_t ScanNumber(size_t from, int& kind) const;
    size_t ScanString(size_t from) const;
    bool IsDelimiterAt(size_t offset) const;
    std::string StringText(const SRawToken& raw) const;

    const unsigned char* m_text;
    size_t m_size;
    size_t m_before = 0;
    size_t m_pos = 0;
    std::vector<size_t> m_saved;
    // Offsets where lines start (after each line feed), the first one 0.
    std::vector<size_t> m_lineStarts;
    int m_firstLine = 1;
    // The line of the last place asked for: tokens come in text order, so
    // the next one is almost always on it or a few lines further.
    size_t LineIndexAt(size_t offset);
    size_t m_lineIndex = 0;
    // The column scan of the last token, continued by the next one on the
    // same line so that long lines cost no more than short ones.
    size_t m_columnLine = SIZE_MAX;
    size_t m_columnOffset = 0;
    int m_column = 1;
    // Places the scan of the current line passed, every few columns: a
    // token asked for behind the scan (a rule tried and backed out of)
    // starts from the nearest one rather than from the line's start, which
    // made a line of brackets cost its length squared.
    struct SColumnMark {
        size_t offset;
        int column;
    };
    std::vector<SColumnMark> m_columnMarks;
};

// A cursor over tokens cut beforehand, with a stack of saved positions so
// that a rule can be tried and backed out of.
class CTokenList {
public:
    CTokenList(const CToken* begin, const CToken* end) : m_begin(begin), m_current(begin), m_end(end) {}
    virtual ~CTokenList();

    // The current token, advancing; at the end the default token, staying.
    const CToken& Next();
    // The current token without advancing.
    const CToken& Peek() const { return m_current < m_end ? *m_current : m_default; }
    bool IsAtEnd() const { return m_current >= m_end; }
    void Back() {
        if (m_current > m_begin) --m_current;
    }
    void Save() { m_saved.push_back(m_current); }
    void Restore() {
        if (m_saved.empty()) return;
        m_current = m_saved.back();
        m_saved.pop_back();
    }
    void Drop() {
        if (!m_saved.empty()) m_saved.pop_back();
    }

private:
    CToken m_default;
    const CToken* m_begin;
    const CToken* m_current;
    const CToken* m_end;
    std::vector<const CToken*> m_saved;
};

// A lead byte of a double-byte character.
inline bool IsScenarioLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

}  // namespace advengine
