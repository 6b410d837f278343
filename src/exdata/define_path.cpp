#include "exdata/define_path.h"

#include "foundation/strings.h"

namespace exfile {

std::vector<std::string> SplitDefinePath(std::string_view path) {
    std::vector<std::string> parts(1);
    size_t i = 0;
    while (i < path.size()) {
        const auto b = static_cast<unsigned char>(path[i]);
        if (common::IsLeadByte(b)) {
            // A lead byte at the very end stands alone and ends the text.
            parts.back().append(path.substr(i, 2));
            i += 2;
        } else if (b == '"') {
            ++i;
            while (i < path.size() && path[i] != '"') {
                // A two-byte character whose second byte is a backslash
                // escapes nothing.
                const bool pair = path[i] == '\\' || common::IsLeadByte(static_cast<unsigned char>(path[i]));
                if (pair && i + 1 < path.size()) {
                    parts.back().append(path.substr(i, 2));
                    i += 2;
                } else {
                    parts.back().push_back(path[i]);
                    ++i;
                }
            }
            ++i;  // the closing quote, when there is one
        } else if (b == '.') {
            parts.emplace_back();
            ++i;
        } else {
            parts.back().push_back(path[i]);
            ++i;
        }
    }
    return parts;
}

std::string RemoveQuotes(std::string_view name) {
    if (name.find('"') == std::string_view::npos) return std::string(name);
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' || common::IsLeadByte(static_cast<unsigned char>(name[i]))) {
            out.push_back(name[i]);
            if (i + 1 < name.size()) out.push_back(name[++i]);
        } else if (name[i] != '"') {
            out.push_back(name[i]);
        }
    }
    return out;
}

}  // namespace exfile
