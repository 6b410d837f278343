// The regular expressions of the "String" library: ECMAScript patterns over
// code-page-936 texts, run on UTF-16 copies by ICU's engine, whose
// backtracking stack and match time are bounded so that a long text or a
// pathological pattern ends in a reported error rather than a crash.
//
// Every function reports a pattern that does not compile, a text that code
// page 936 cannot convert and an error of the engine with the invalid-regex
// notice, and then answers kError without any output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vant3vm {

enum class ERegexOutcome { kMatched, kNoMatch, kError };

// Whether some part of the text matches (whole = false) or the whole of it.
ERegexOutcome RegexTest(std::string_view text, std::string_view pattern, bool whole);
// As RegexTest; on a match, the whole match and then one text per group (the
// empty text for a group that took no part).
ERegexOutcome RegexGroups(std::string_view text, std::string_view pattern, bool whole,
                          std::vector<std::string>& groups);
// Every successive match from the start, an empty one included, as the
// standard library's iterator finds them (after an empty match, a non-empty
// one at the same place first); kNoMatch when there is none.
ERegexOutcome RegexFindAll(std::string_view text, std::string_view pattern, std::vector<std::string>& matches);
// Every match replaced by the format, expanded by the ECMAScript rules ($&,
// $1 to $99, $$, $` and $'); kNoMatch (out = the text) when nothing matched.
ERegexOutcome RegexReplace(std::string_view text, std::string_view pattern, std::string_view format,
                           std::string& out);

// The engine's step limit of one match operation, in its ticks of some ten
// thousand steps; 0 or less restores the usual limit of about a second.
void SetRegexTimeLimitForTest(int32_t ticks);

}  // namespace vant3vm
