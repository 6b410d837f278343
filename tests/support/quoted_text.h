// Paths and names a fixture writes into the text of an assembler source or
// of a shell script are quoted for that text's reader: a folder whose name
// holds a quote, a space or a backslash before an n must read back as
// written (EX text: extools::QuotedEXText in tools/ex/ex_text_quote.h).
// Header only: the end-to-end file writers without the test support library
// use it too.
#pragma once

#include <string>

namespace testsupport {

// A quoted string of assembler source (UTF-8, which has no backslash inside
// a character): a backslash before a backslash, a quote or an n.
inline std::string QuotedAsmText(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

// One word of a shell script: single-quoted, a quote in it closed, escaped
// and opened again.
inline std::string QuotedShellWord(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'') {
            out += "'\\''";
            continue;
        }
        out += c;
    }
    return out + "'";
}

}  // namespace testsupport
