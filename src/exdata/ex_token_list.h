// The token list of one EX text and the passes that run on it between
// tokenizing and building definitions: #include expansion, the check of
// number tokens, #define and const expansion, and script constants.
#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <vector>

#include "exdata/ex_token.h"

class IDebugFile;

namespace exfile {

class CParseLog;

class CTokenList {
public:
    using Iterator = std::list<SToken>::iterator;

    explicit CTokenList(CParseLog* log) : m_log(log) {}

    // Reads and tokenizes the whole file; false when it cannot be read or
    // does not tokenize.
    bool LoadFile(const std::string& path);
    // Text in memory has no path, so its includes are not expanded.
    bool LoadText(const void* data, size_t length);

    // Replaces each #include and its string by the tokens of the named file.
    // includeSet: the files whose includes were expanded in this parse.
    bool ExpandIncludes(std::vector<std::string>& includeSet, int depth = 0);
    bool CheckNumbers();
    bool ExpandDefines();
    // Succeeds at once without a source.
    bool ResolveConstants(IDebugFile* constants);

    const std::string& GetPath() const { return m_path; }
    std::list<SToken>& Tokens() { return m_tokens; }
    CParseLog* GetLog() const { return m_log; }

private:
    bool Tokenize(const char* begin, const char* end);
    // False when the #include at `it` could not be expanded; `it` then
    // stays where it was, otherwise it moves past the spliced tokens.
    bool ExpandOneInclude(Iterator& it, std::vector<std::string>& includeSet, int depth);

    std::string m_path;
    std::list<SToken> m_tokens;
    CParseLog* m_log;
};

// A cursor over a token list: the parsers stand on the last token they used.
class CTokenCursor {
public:
    explicit CTokenCursor(std::list<SToken>& tokens) : m_tokens(&tokens), m_it(tokens.begin()) {}

    bool AtEnd() const { return m_it == m_tokens->end(); }
    SToken& Get() const { return *m_it; }
    // Moves one on; false when that is the end.
    bool Next() {
        if (!AtEnd()) ++m_it;
        return !AtEnd();
    }
    bool HasNext() const { return !AtEnd() && std::next(m_it) != m_tokens->end(); }
    // Null at the end.
    const SToken* PeekNext() const { return HasNext() ? &*std::next(m_it) : nullptr; }

private:
    std::list<SToken>* m_tokens;
    std::list<SToken>::iterator m_it;
};

// "+12", "-3", "7": an optional sign and digits only.
bool IsIntegerNumberText(const std::string& text);
// An optional sign, digits and exactly one full stop.
bool IsDecimalNumberText(const std::string& text);

}  // namespace exfile
