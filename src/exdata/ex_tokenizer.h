// Turns the bytes of one EX text into tokens, each with the line it starts
// on. The first lexical error is written to the parse log and ends the run.
#pragma once

#include <cstdint>
#include <vector>

#include "exdata/ex_token.h"

namespace exfile {

class CParseLog;

class CTokenizer {
public:
    explicit CTokenizer(CParseLog* log) : m_log(log) {}

    // The input is not copied and must outlive the run.
    void Init(const char* begin, const char* end);
    // Empties out, then appends every token up to the end of the input (true)
    // or up to an error (false; the tokens read so far stay in out). The end
    // token is not appended. Out is any list of tokens: the token list takes
    // them straight into its own rather than through a copy as large.
    template <class Tokens>
    bool TokenizeAll(Tokens& out) {
        out.clear();
        int depth = 0;
        for (;;) {
            SToken token = NextToken(depth);
            if (token.kind == ETokenKind::End) return true;
            if (token.kind == ETokenKind::Error) return false;
            if (token.kind == ETokenKind::LeftBrace) ++depth;
            if (token.kind == ETokenKind::RightBrace) --depth;
            out.push_back(std::move(token));
        }
    }
    SToken NextToken(int braceDepth);

private:
    enum class ESkip { None, Moved, Error };

    ESkip SkipComment();
    void SkipWhiteSpace(int braceDepth);
    SToken MakeError(const std::string& message);
    SToken ScanWord();
    SToken ScanString();
    SToken ScanNumber();
    SToken ScanScriptConstant();
    // The bytes from the position up to the next delimiter; sawDot tells
    // whether a single-byte full stop was among them.
    std::string TakeWord(bool* sawDot);
    int32_t LineAt(const char* p) const;

    CParseLog* m_log;
    const char* m_begin = nullptr;
    const char* m_end = nullptr;
    const char* m_pos = nullptr;
    // 1 plus the line feeds before each byte.
    std::vector<int32_t> m_lines;
};

// True for the bytes that end a word (the end of the input is handled by
// the caller).
bool IsWordDelimiter(unsigned char b);
// The wide space of the double-byte code pages, 0x81 0x40, starts at p.
bool IsWideSpace(const char* p, const char* end);

}  // namespace exfile
