#include "vm/string_library_regex.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/usernotice.h"
#include "platform/text/codepage.h"

namespace vant3vm {

namespace {

// The library converts by the code page of the "CHS" locale whatever the
// runtime's own code page is.
constexpr int kRegexCodePage = 936;
// Backtracking memory of one match operation. ICU keeps it on the heap, so
// the limit guards memory, not the thread's stack; a simple loop takes some
// 16 bytes a character, so texts of a few megabytes still match.
constexpr int32_t kStackLimitBytes = 64 * 1024 * 1024;
// Steps of one match operation, in the engine's ticks of some ten thousand
// steps: about a second of work, far more than a sane pattern needs even on
// a megabyte of text, and the end of an exponential one.
constexpr int32_t kTimeLimitTicks = 5000;
int32_t g_regexTimeLimitTicks = kTimeLimitTicks;
// A format can copy the rest of the text for every match ($'), which grows
// with the square of the text; a result longer than this is refused.
constexpr int64_t kMaxReplacedUnits = 64 * 1024 * 1024;

void Append(icu::UnicodeString& out, std::u16string_view text) {
    out.append(text.data(), static_cast<int32_t>(text.size()));
}

bool ToWide(std::string_view text, icu::UnicodeString& out) {
    std::string utf8;
    if (!platform::text::ConvertCodePageToUtf8(kRegexCodePage, text, utf8)) return false;
    if (utf8.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
    out = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    return true;
}

bool FromWide(const icu::UnicodeString& text, int32_t start, int32_t limit, std::string& out) {
    std::string utf8;
    text.tempSubStringBetween(start, limit).toUTF8String(utf8);
    return platform::text::ConvertUtf8ToCodePage(kRegexCodePage, utf8, out);
}

ERegexOutcome Report(std::string_view pattern, UErrorCode status) {
    (void)usernotice::Error(common::Format(messages::Text(messages::Id::StringInvalidRegex), std::string(pattern),
                                           std::string(u_errorName(status))));
    return ERegexOutcome::kError;
}

// ---- ECMAScript patterns in ICU's syntax

// ECMAScript's word characters, digits, white space and line terminators
// are fixed sets, where ICU's classes follow Unicode (a Chinese character
// is a word character to ICU, a full-width digit a digit).
constexpr std::u16string_view kWordSet = u"A-Za-z0-9_";
constexpr std::u16string_view kSpaceSet =
    u"\\t\\n\\x{B}\\f\\r\\x{20}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}"
    u"\\x{3000}\\x{FEFF}";
constexpr std::u16string_view kAnyButLineTerminator = u"[^\\n\\r\\x{2028}\\x{2029}]";
constexpr std::u16string_view kWordBoundary =
    u"(?:(?<=[A-Za-z0-9_])(?![A-Za-z0-9_])|(?<![A-Za-z0-9_])(?=[A-Za-z0-9_]))";
constexpr std::u16string_view kNotWordBoundary =
    u"(?:(?<=[A-Za-z0-9_])(?=[A-Za-z0-9_])|(?<![A-Za-z0-9_])(?![A-Za-z0-9_]))";

bool IsAsciiAlnum(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// A set's members as they go inside a class (`inClass`) or as a class of
// their own.
void AppendSet(icu::UnicodeString& out, std::u16string_view members, bool negated, bool inClass) {
    if (inClass && !negated) {
        Append(out, members);
        return;
    }
    Append(out, negated ? u"[^" : u"[");
    Append(out, members);
    Append(out, u"]");
}

void AppendEscape(icu::UnicodeString& out, char16_t e, bool inClass) {
    switch (e) {
    case u'd': AppendSet(out, u"0-9", false, inClass); return;
    case u'D': AppendSet(out, u"0-9", true, inClass); return;
    case u'w': AppendSet(out, kWordSet, false, inClass); return;
    case u'W': AppendSet(out, kWordSet, true, inClass); return;
    case u's': AppendSet(out, kSpaceSet, false, inClass); return;
    case u'S': AppendSet(out, kSpaceSet, true, inClass); return;
    case u'b': Append(out, inClass ? u"\\x{8}" : kWordBoundary); return;
    case u'B':
        if (!inClass) {
            Append(out, kNotWordBoundary);
            return;
        }
        break;
    default: break;
    }
    out.append(u'\\');
    out.append(e);
}

// Where the two grammars differ, the ECMAScript reading is spelled out for
// ICU: the fixed sets above, "." stopping only at ECMAScript's line
// terminators, "$" only at the very end (ICU's also before a final line
// break), "[]" and "[^]", and the punctuation inside a class, which ICU
// would read as set operators, nested sets or strings.
icu::UnicodeString ToIcuPattern(const icu::UnicodeString& pattern) {
    icu::UnicodeString out;
    const int32_t n = pattern.length();
    bool inClass = false;
    for (int32_t i = 0; i < n; ++i) {
        const char16_t c = pattern.charAt(i);
        if (c == u'\\') {
            if (i + 1 >= n) {
                out.append(c);  // the engine reports the dangling escape
                break;
            }
            AppendEscape(out, pattern.charAt(++i), inClass);
            continue;
        }
        if (inClass) {
            if (c == u']') inClass = false;
            if (c != u']' && c != u'-' && c < 0x80 && !IsAsciiAlnum(c)) out.append(u'\\');
            out.append(c);
            continue;
        }
        switch (c) {
        case u'[': {
            const bool negated = i + 1 < n && pattern.charAt(i + 1) == u'^';
            const int32_t body = i + (negated ? 2 : 1);
            i = body - 1;
            if (body < n && pattern.charAt(body) == u']') {
                Append(out, negated ? u"[\\x{0}-\\x{10FFFF}]" : u"(?!)");
                i = body;
                break;
            }
            Append(out, negated ? u"[^" : u"[");
            inClass = true;
            break;
        }
        case u'.': Append(out, kAnyButLineTerminator); break;
        case u'$': Append(out, u"\\z"); break;
        default: out.append(c); break;
        }
    }
    return out;
}

// ---- one call's conversion, pattern and matcher

class CRegexRun {
public:
    explicit CRegexRun(std::string_view pattern) : m_pattern(pattern) {}

    // Converts both texts and compiles the pattern; false after the notice.
    bool Open(std::string_view text) {
        icu::UnicodeString widePattern;
        if (!ToWide(m_pattern, widePattern) || !ToWide(text, m_text)) return Fail(U_INVALID_CHAR_FOUND);
        m_icuPattern = ToIcuPattern(widePattern);
        m_matcher = Compile(m_icuPattern);
        m_current = m_matcher.get();
        return m_matcher != nullptr;
    }

    // The first match, or the whole text; kError after the notice.
    ERegexOutcome First(bool whole) {
        UErrorCode status = U_ZERO_ERROR;
        m_current = m_matcher.get();
        const bool found = whole ? m_matcher->matches(status) : m_matcher->find(status);
        return Outcome(found, status);
    }

    // The next match after the current one, as the standard library's
    // iterator finds it: after an empty match, a non-empty one at the same
    // place comes first ("a*?" on "aa" gives "", "a", "", "a", "").
    ERegexOutcome Next() {
        int32_t start = 0;
        int32_t end = 0;
        if (!Bounds(0, start, end)) return ERegexOutcome::kError;
        UErrorCode status = U_ZERO_ERROR;
        if (start == end) {
            if (end >= m_text.length()) return ERegexOutcome::kNoMatch;
            const ERegexOutcome nonEmpty = NonEmptyAt(end);
            if (nonEmpty != ERegexOutcome::kNoMatch) return nonEmpty;
            // The main matcher still holds the empty match, so its search
            // moves one on.
            m_current = m_matcher.get();
            const bool found = m_matcher->find(status);
            return Outcome(found, status);
        }
        if (m_current != m_matcher.get()) {
            // The match came from the other matcher: search on from its end.
            m_current = m_matcher.get();
            const bool found = m_matcher->find(end, status);
            return Outcome(found, status);
        }
        const bool found = m_matcher->find(status);
        return Outcome(found, status);
    }

    // Bounds of group g of the current match; -1 for a group that took no
    // part.
    bool Bounds(int32_t g, int32_t& start, int32_t& end) {
        UErrorCode status = U_ZERO_ERROR;
        start = m_current->start(g, status);
        end = m_current->end(g, status);
        if (U_FAILURE(status)) return Fail(status);
        return true;
    }

    int32_t GroupCount() const { return m_matcher->groupCount(); }
    const icu::UnicodeString& Text() const { return m_text; }

    // Group g of the current match in the code page; empty for a group that
    // took no part.
    bool Group(int32_t g, std::string& out) {
        int32_t start = 0;
        int32_t end = 0;
        if (!Bounds(g, start, end)) return false;
        if (start < 0) {
            out.clear();
            return true;
        }
        return FromWide(m_text, start, end, out) || Fail(U_INVALID_CHAR_FOUND);
    }

    bool Fail(UErrorCode status) {
        (void)Report(m_pattern, status);
        return false;
    }

private:
    // A matcher on the text, bounded like every other; null after the
    // notice.
    std::unique_ptr<icu::RegexMatcher> Compile(const icu::UnicodeString& icuPattern) {
        UErrorCode status = U_ZERO_ERROR;
        auto matcher = std::make_unique<icu::RegexMatcher>(icuPattern, 0u, status);
        if (U_FAILURE(status)) {
            (void)Fail(status);
            return nullptr;
        }
        matcher->setStackLimit(kStackLimitBytes, status);
        matcher->setTimeLimit(g_regexTimeLimitTicks, status);
        matcher->reset(m_text);
        if (U_FAILURE(status)) {
            (void)Fail(status);
            return nullptr;
        }
        return matcher;
    }

    ERegexOutcome Outcome(bool found, UErrorCode status) {
        if (U_FAILURE(status)) return Report(m_pattern, status);
        return found ? ERegexOutcome::kMatched : ERegexOutcome::kNoMatch;
    }

    // A match that starts at `at` and is not empty. The engine has no such
    // search, so a second pattern refuses to end where it began: with no
    // earlier match, "\G" is the start of the region. The region's bounds
    // are transparent, so that the pattern sees the text before it as the
    // main matcher does.
    ERegexOutcome NonEmptyAt(int32_t at) {
        if (!m_nonEmpty) {
            icu::UnicodeString wrapped(u"(?:");
            wrapped.append(m_icuPattern).append(u")(?<!\\G)");
            m_nonEmpty = Compile(wrapped);
            if (!m_nonEmpty) return ERegexOutcome::kError;
        }
        UErrorCode status = U_ZERO_ERROR;
        m_nonEmpty->region(at, m_text.length(), status);
        m_nonEmpty->useTransparentBounds(true);
        m_nonEmpty->useAnchoringBounds(false);
        const bool found = U_SUCCESS(status) && m_nonEmpty->lookingAt(status);
        const ERegexOutcome outcome = Outcome(found, status);
        if (outcome == ERegexOutcome::kMatched) m_current = m_nonEmpty.get();
        return outcome;
    }

    std::string_view m_pattern;
    icu::UnicodeString m_text;
    icu::UnicodeString m_icuPattern;
    std::unique_ptr<icu::RegexMatcher> m_matcher;
    // Made at the first empty match.
    std::unique_ptr<icu::RegexMatcher> m_nonEmpty;
    // The matcher holding the current match.
    icu::RegexMatcher* m_current = nullptr;
};

// One replacement: the format with $$, $&, $`, $', $n and $nn expanded as
// the standard library's ECMAScript formatter does. `previousEnd` is where
// the text before this match began (the end of the match before it).
bool AppendFormatted(CRegexRun& run, const icu::UnicodeString& format, int32_t previousEnd, icu::UnicodeString& out) {
    const icu::UnicodeString& text = run.Text();
    const int32_t groups = run.GroupCount() + 1;
    const auto appendGroup = [&](int32_t g) {
        int32_t start = 0;
        int32_t end = 0;
        if (!run.Bounds(g, start, end)) return false;
        if (start >= 0) out.append(text, start, end - start);
        return true;
    };
    const int32_t n = format.length();
    for (int32_t i = 0; i < n; ++i) {
        const char16_t c = format.charAt(i);
        if (c != u'$' || i + 1 >= n) {
            out.append(c);
            continue;
        }
        const char16_t e = format.charAt(i + 1);
        if (e == u'$') {
            out.append(u'$');
            ++i;
        } else if (e == u'&') {
            if (!appendGroup(0)) return false;
            ++i;
        } else if (e == u'`') {
            int32_t start = 0;
            int32_t end = 0;
            if (!run.Bounds(0, start, end)) return false;
            out.append(text, previousEnd, start - previousEnd);
            ++i;
        } else if (e == u'\'') {
            int32_t start = 0;
            int32_t end = 0;
            if (!run.Bounds(0, start, end)) return false;
            out.append(text, end, text.length() - end);
            ++i;
        } else if (e >= u'0' && e <= u'9') {
            int32_t number = e - u'0';
            ++i;
            if (i + 1 < n && format.charAt(i + 1) >= u'0' && format.charAt(i + 1) <= u'9') {
                number = number * 10 + (format.charAt(i + 1) - u'0');
                ++i;
            }
            // A group the pattern does not have gives nothing.
            if (number < groups && !appendGroup(number)) return false;
        } else {
            out.append(c);
        }
        if (out.length() > kMaxReplacedUnits || out.isBogus()) return run.Fail(U_BUFFER_OVERFLOW_ERROR);
    }
    return true;
}

}  // namespace

void SetRegexTimeLimitForTest(int32_t ticks) { g_regexTimeLimitTicks = ticks > 0 ? ticks : kTimeLimitTicks; }

ERegexOutcome RegexTest(std::string_view text, std::string_view pattern, bool whole) {
    CRegexRun run(pattern);
    if (!run.Open(text)) return ERegexOutcome::kError;
    return run.First(whole);
}

ERegexOutcome RegexGroups(std::string_view text, std::string_view pattern, bool whole,
                          std::vector<std::string>& groups) {
    CRegexRun run(pattern);
    if (!run.Open(text)) return ERegexOutcome::kError;
    const ERegexOutcome outcome = run.First(whole);
    if (outcome != ERegexOutcome::kMatched) return outcome;
    std::vector<std::string> found(static_cast<size_t>(run.GroupCount()) + 1);
    for (size_t g = 0; g < found.size(); ++g) {
        if (!run.Group(static_cast<int32_t>(g), found[g])) return ERegexOutcome::kError;
    }
    groups = std::move(found);
    return ERegexOutcome::kMatched;
}

ERegexOutcome RegexFindAll(std::string_view text, std::string_view pattern, std::vector<std::string>& matches) {
    CRegexRun run(pattern);
    if (!run.Open(text)) return ERegexOutcome::kError;
    std::vector<std::string> found;
    for (ERegexOutcome outcome = run.First(false); outcome != ERegexOutcome::kNoMatch; outcome = run.Next()) {
        if (outcome == ERegexOutcome::kError) return outcome;
        if (!run.Group(0, found.emplace_back())) return ERegexOutcome::kError;
    }
    if (found.empty()) return ERegexOutcome::kNoMatch;
    matches = std::move(found);
    return ERegexOutcome::kMatched;
}

ERegexOutcome RegexReplace(std::string_view text, std::string_view pattern, std::string_view format, std::string& out) {
    CRegexRun run(pattern);
    if (!run.Open(text)) return ERegexOutcome::kError;
    icu::UnicodeString wideFormat;
    if (!ToWide(format, wideFormat)) return Report(pattern, U_INVALID_CHAR_FOUND);
    const icu::UnicodeString& subject = run.Text();
    icu::UnicodeString replaced;
    int32_t copiedTo = 0;
    bool any = false;
    for (ERegexOutcome outcome = run.First(false); outcome != ERegexOutcome::kNoMatch; outcome = run.Next()) {
        if (outcome == ERegexOutcome::kError) return outcome;
        int32_t start = 0;
        int32_t end = 0;
        if (!run.Bounds(0, start, end)) return ERegexOutcome::kError;
        replaced.append(subject, copiedTo, start - copiedTo);
        if (!AppendFormatted(run, wideFormat, copiedTo, replaced)) return ERegexOutcome::kError;
        copiedTo = end;
        any = true;
    }
    if (!any) {
        out.assign(text);
        return ERegexOutcome::kNoMatch;
    }
    replaced.append(subject, copiedTo, subject.length() - copiedTo);
    std::string converted;
    if (!FromWide(replaced, 0, replaced.length(), converted)) return Report(pattern, U_INVALID_CHAR_FOUND);
    out = std::move(converted);
    return ERegexOutcome::kMatched;
}

}  // namespace vant3vm
