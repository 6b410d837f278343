// Names a hostile file would hold to make a table of names slow: every one
// falls in one bucket of a table of `buckets` buckets under the standard
// library's string hash, which is the same in every run, so each insert and
// lookup walks all the names before it. Found by trying names in turn:
// 2,000 names for about 2,000 buckets take a few million hashes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qpktools {

// `count` distinct names, `prefix` followed by a number in hex, whose
// std::hash falls in bucket 0 of `buckets`.
std::vector<std::string> NamesInOneStandardBucket(size_t count, size_t buckets, std::string_view prefix = "cg\\");

}  // namespace qpktools
