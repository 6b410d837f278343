// Dotted paths into EX trees: "tree.node.leaf", where a double-quoted run
// keeps its full stops inside one name and a backslash inside quotes escapes
// the byte after it. Two-byte characters are never split.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace exfile {

// The names of the path; always at least one (possibly empty). "a..b" gives
// a, "" and b; "a." gives a and "".
std::vector<std::string> SplitDefinePath(std::string_view path);

// Unchanged without a double quote; otherwise every quote is dropped except
// one right after a backslash, and each backslash stays with the byte after it.
std::string RemoveQuotes(std::string_view name);

}  // namespace exfile
