// A string of EX text quoted for the EX reader, for the writers of EX text
// fixtures and game files: a name or a path (the runtime writes a path's
// separators as backslashes, so a folder "newcomer" gives "\n") reads back as
// written. A backslash, a quote and a line feed are escaped; a character of
// two bytes, whose second byte may be a backslash, is kept whole, as the
// reader takes it.
#pragma once

#include <string>

#include "foundation/strings.h"

namespace extools {

inline std::string QuotedEXText(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (common::IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < text.size()) {
            out += c;
            out += text[++i];
        } else if (c == '\n') {
            out += "\\n";
        } else {
            if (c == '\\' || c == '"') out += '\\';
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace extools
