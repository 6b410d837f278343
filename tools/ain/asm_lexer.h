// Tokens of the assembler's source text, and the inverse: writing names,
// strings and numbers so that they read back as the same tokens.
//
// Names are bare ([A-Za-z_$] then letters, digits, _ @ $ and "::" pairs) or
// quoted like strings. Strings know \n \t \r \0 \\ \" and \xHH; an escaped
// byte is taken as is, while the rest of the text can be converted from UTF-8
// to the runtime's code page on the way in (and back on the way out).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace aintools {

enum class ETokenKind { Name, Number, Float, String, Punct, Newline, End };

struct SToken {
    ETokenKind kind = ETokenKind::End;
    std::string text;      // Name, String: the decoded bytes; Punct: the character
    int64_t number = 0;    // Number
    float floatValue = 0;  // Float
    int line = 0;
    int file = 0;  // which source file: 0 the one assembled, then included ones as first read
};

struct SLexError {
    int line = 0;
    std::string message;
};

// codePage 0 keeps the bytes of the source; another value converts names and
// string texts from UTF-8 to that code page, all but the file name of an
// `.include` line, which keeps its bytes.
bool Tokenize(std::string_view source, int codePage, std::vector<SToken>& tokens, SLexError& error);

// Reserved words: a name equal to one is written quoted.
bool IsReservedWord(std::string_view word);

// The text that tokenizes back to exactly these bytes. With a code page,
// text that converts both ways is shown as UTF-8; other bytes are escaped.
std::string FormatStringLiteral(std::string_view bytes, int codePage);
// Bare when possible, else quoted.
std::string FormatName(std::string_view bytes, int codePage);
// Shortest text that reads back to the same float; non-finite values cannot
// be written as decimals and come out as their bits in hex (read as bits).
std::string FormatFloat(float value);

// Reads a statement's tokens; every accessor stays on the final End token.
class CTokenCursor {
public:
    explicit CTokenCursor(const std::vector<SToken>& tokens) : m_tokens(tokens) {}

    const SToken& Peek(size_t ahead = 0) const;
    const SToken& Next();
    bool AtLineEnd() const;
    bool IsPunct(char c, size_t ahead = 0) const;
    bool IsWord(std::string_view word, size_t ahead = 0) const;  // a bare name
    bool AcceptPunct(char c);
    bool AcceptWord(std::string_view word);
    int Line() const { return Peek().line; }
    size_t Position() const { return m_position; }
    void Seek(size_t position) { m_position = position; }

private:
    const std::vector<SToken>& m_tokens;
    size_t m_position = 0;
};

}  // namespace aintools
