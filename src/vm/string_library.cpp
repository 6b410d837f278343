#include "vm/string_library.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/messages.h"
#include "foundation/strings.h"
#include "foundation/usernotice.h"
#include "vm/heap/page_table.h"
#include "vm/heap/string_page.h"
#include "vm/heap/vm_views.h"
#include "vm/hll_args.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"
#include "vm/obj_type.h"
#include "vm/string_library_regex.h"
#include "vm/text_search.h"
#include "vm/system_library.h"
#include "vm/value_format.h"

namespace vant3vm {

namespace {

// Space, form feed, line feed, carriage return, tab, vertical tab and the
// full-width space.
constexpr std::string_view kDefaultTrimSet = "\x20\x0C\x0A\x0D\x09\x0B\x81\x40";
// A padding wider than this is cut to it: a script's width must not make
// the process allocate gigabytes.
constexpr int64_t kMaxPaddedBytes = 64 * 1024 * 1024;

// ---- characters

// Bytes of the character at i (i below the size): a lead byte is a
// character by itself when it is the last byte.
size_t CharWidth(std::string_view s, size_t i) {
    return common::IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
}

int32_t CharCode(std::string_view s, size_t i, size_t width) {
    const auto byte = [&](size_t k) { return static_cast<int32_t>(static_cast<unsigned char>(s[k])); };
    return width == 2 ? byte(i) * 256 + byte(i + 1) : byte(i);
}

// Steps over `count` characters from pos; false when the text ends first
// (pos is then the end).
bool Advance(std::string_view s, size_t& pos, int64_t count) {
    for (int64_t k = 0; k < count; ++k) {
        if (pos >= s.size()) return false;
        pos += CharWidth(s, pos);
    }
    return true;
}

int32_t Length(std::string_view s) {
    int32_t count = 0;
    for (size_t i = 0; i < s.size(); i += CharWidth(s, i)) ++count;
    return count;
}

// The set of character codes of a text.
class CCharacterSet {
public:
    explicit CCharacterSet(std::string_view text) {
        for (size_t i = 0; i < text.size();) {
            const size_t width = CharWidth(text, i);
            m_codes.push_back(CharCode(text, i, width));
            i += width;
        }
        std::sort(m_codes.begin(), m_codes.end());
    }
    bool Contains(int32_t code) const { return std::binary_search(m_codes.begin(), m_codes.end(), code); }
    bool ContainsCharAt(std::string_view s, size_t i, size_t width) const { return Contains(CharCode(s, i, width)); }

private:
    std::vector<int32_t> m_codes;
};

// ---- the operations

// Full-width digits and the full-width full stop become their one-byte
// forms, so that scanf's reading sees a number.
std::string NormalizeNumberText(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const size_t width = CharWidth(s, i);
        const int32_t code = CharCode(s, i, width);
        if (width == 2 && code >= 0x824F && code <= 0x8258) {
            out += static_cast<char>(code - 0x824F + '0');
        } else if (width == 2 && code == 0x8144) {
            out += '.';
        } else {
            out.append(s, i, width);
        }
        i += width;
    }
    return out;
}

// The bytes PushBack appends for the code.
std::string PushBackBytes(int32_t code) {
    std::string out;
    const auto high = static_cast<char>((code >> 8) & 0xFF);
    const auto low = static_cast<char>(code & 0xFF);
    // Appending stops at a zero byte, as a C string's would.
    if (code < 256) {
        if (low != 0) out += low;
    } else if (high != 0) {
        out += high;
        if (low != 0) out += low;
    }
    return out;
}

std::string PopBack(std::string_view s) {
    size_t last = 0;
    for (size_t i = 0; i < s.size(); i += CharWidth(s, i)) last = i;
    return std::string(s.substr(0, last));
}

std::string Erase(std::string_view s, int32_t index, int32_t count) {
    size_t from = 0;
    if (index < 0 || !Advance(s, from, index) || from >= s.size() || count == 0) return std::string(s);
    size_t to = from;
    if (count < 0 || !Advance(s, to, count)) to = s.size();
    std::string out(s.substr(0, from));
    out.append(s.substr(to));
    return out;
}

std::string SubstringFrom(std::string_view s, int32_t index) {
    size_t from = 0;
    if (!Advance(s, from, std::max(index, 0))) return std::string();
    return std::string(s.substr(from));
}

std::string Substring(std::string_view s, int32_t index, int32_t count) {
    size_t from = 0;
    if (count < 1 || !Advance(s, from, std::max(index, 0)) || from >= s.size()) return std::string();
    size_t to = from;
    (void)Advance(s, to, count);
    return std::string(s.substr(from, to - from));
}

std::string Insert(std::string_view s, int32_t index, std::string_view text) {
    std::string out = Substring(s, 0, index);
    out.append(text);
    out.append(SubstringFrom(s, index));
    return out;
}

bool MatchesAt(std::string_view s, size_t pos, std::string_view text) {
    return s.size() - pos >= text.size() && s.compare(pos, text.size(), text) == 0;
}

// Character index of the first (or last) character start where the text
// begins; -1 when there is none.
int32_t Find(std::string_view s, std::string_view text, bool last) {
    CTextSearch search(s, text);
    int32_t found = -1;
    int32_t index = 0;
    for (size_t i = 0; i < s.size(); i += CharWidth(s, i), ++index) {
        const size_t at = search.NextFrom(i);
        if (at == CTextSearch::kNone) break;
        if (at != i) continue;
        if (!last) return index;
        found = index;
    }
    return found;
}

bool EndsWith(std::string_view s, std::string_view text) {
    return text.size() <= s.size() && s.compare(s.size() - text.size(), text.size(), text) == 0;
}

std::string Replace(std::string_view s, std::string_view from, std::string_view to) {
    // An empty search text would match without moving on.
    if (from.empty()) return std::string(s);
    CTextSearch search(s, from);
    std::string out;
    size_t copied = 0;
    for (size_t i = 0; i < s.size();) {
        const size_t at = search.NextFrom(i);
        if (at == CTextSearch::kNone) break;
        if (at == i) {
            out.append(s, copied, i - copied);
            out.append(to);
            i += from.size();
            copied = i;
        } else {
            i += CharWidth(s, i);
        }
    }
    out.append(s.substr(copied));
    return out;
}

std::string Pad(std::string_view s, int32_t width, int32_t code, bool left) {
    const int64_t missing = std::min<int64_t>(width, kMaxPaddedBytes) - static_cast<int64_t>(s.size());
    if (missing <= 0) return std::string(s);
    std::string padding;
    if ((code & 0xFF00) != 0) {
        const char pair[2] = {static_cast<char>((code >> 8) & 0xFF), static_cast<char>(code & 0xFF)};
        padding.reserve(static_cast<size_t>(missing));
        for (int64_t k = 0; k < missing / 2; ++k) padding.append(pair, 2);
    } else {
        padding.assign(static_cast<size_t>(missing), static_cast<char>(code & 0xFF));
    }
    return left ? padding.append(s) : std::string(s).append(padding);
}

// The letters A-Z and the full-width letters (0x82 0x60 to 0x82 0x79, and
// 0x82 0x81 to 0x82 0x9A in lower case); the trail byte of any other
// two-byte character is never touched.
std::string ChangeCase(std::string_view s, bool lower) {
    std::string out(s);
    for (size_t i = 0; i < out.size();) {
        const size_t width = CharWidth(out, i);
        auto& first = reinterpret_cast<unsigned char&>(out[i]);
        if (width == 1) {
            if (lower && first >= 'A' && first <= 'Z') first = static_cast<unsigned char>(first + 32);
            if (!lower && first >= 'a' && first <= 'z') first = static_cast<unsigned char>(first - 32);
        } else if (first == 0x82) {
            auto& trail = reinterpret_cast<unsigned char&>(out[i + 1]);
            if (lower && trail >= 0x60 && trail <= 0x79) trail = static_cast<unsigned char>(trail + 33);
            if (!lower && trail >= 0x81 && trail <= 0x9A) trail = static_cast<unsigned char>(trail - 33);
        }
        i += width;
    }
    return out;
}

// The start of the first character not in the set (the end when there is
// none).
size_t SkipInSet(std::string_view s, const CCharacterSet& set) {
    size_t i = 0;
    while (i < s.size()) {
        const size_t width = CharWidth(s, i);
        if (!set.ContainsCharAt(s, i, width)) break;
        i += width;
    }
    return i;
}

// The end of the last character not in the set (0 when there is none).
size_t EndOfLastNotInSet(std::string_view s, const CCharacterSet& set) {
    size_t end = 0;
    for (size_t i = 0; i < s.size();) {
        const size_t width = CharWidth(s, i);
        i += width;
        if (!set.ContainsCharAt(s, i - width, width)) end = i;
    }
    return end;
}

std::string Trim(std::string_view s, std::string_view characters, bool left, bool right) {
    const CCharacterSet set(characters);
    const size_t from = left ? SkipInSet(s, set) : 0;
    const size_t to = right ? EndOfLastNotInSet(s, set) : s.size();
    return from < to ? std::string(s.substr(from, to - from)) : std::string();
}

constexpr int32_t kSplitKeepSeparators = 1;
constexpr int32_t kSplitKeepEmpty = 2;
// Every item becomes a string page of the array, some 160 bytes with its
// share of the array and of the call's own list: a megabyte of separators
// alone, split keeping both, made two million and 330 MB. More items than
// this are refused before any is made.
constexpr uint64_t kMaxSplitItems = uint64_t(1) << 20;

// Hands each item to `item` in order; the number of items.
template <class Item>
uint64_t ForEachItem(std::string_view s, std::string_view separators, int32_t flags, const Item& item) {
    uint64_t count = 0;
    if (s.empty()) return count;
    const CCharacterSet set(separators);
    size_t from = 0;
    while (true) {
        size_t at = from;
        size_t width = 0;
        for (; at < s.size(); at += width) {
            width = CharWidth(s, at);
            if (set.ContainsCharAt(s, at, width)) break;
        }
        if (at > from || (flags & kSplitKeepEmpty) != 0) item(s.substr(from, at - from)), ++count;
        if (at >= s.size()) break;
        if ((flags & kSplitKeepSeparators) != 0) item(s.substr(at, width)), ++count;
        from = at + width;
        // A separator at the very end leaves no empty item after it.
        if (from >= s.size()) break;
    }
    return count;
}

std::vector<std::string> Split(std::string_view s, std::string_view separators, int32_t flags) {
    std::vector<std::string> items;
    const uint64_t count = ForEachItem(s, separators, flags, [](std::string_view) {});
    if (count > kMaxSplitItems) {
        WriteLogLine(common::Format(messages::Text(messages::Id::StringSplitTooManyItems),
                                    static_cast<unsigned long long>(count),
                                    static_cast<unsigned long long>(kMaxSplitItems)));
        return items;
    }
    items.reserve(count);
    (void)ForEachItem(s, separators, flags, [&](std::string_view text) { items.emplace_back(text); });
    return items;
}

// ---- arguments and results

// Fills the array argument with the texts; false without an array of
// strings.
bool StoreTexts(SHLLArg** args, size_t n, const std::vector<std::string>& texts) {
    IVMArray* array = ArrayArg(args, n);
    if (array == nullptr) return false;
    if (texts.empty()) return array->Free();
    if (!array->Alloc(static_cast<int32_t>(texts.size()))) return false;
    for (size_t i = 0; i < texts.size(); ++i) {
        array = ArrayArg(args, n);
        if (array == nullptr || !array->SetString(static_cast<int32_t>(i), texts[i].c_str())) return false;
    }
    return true;
}

// The group functions touch the array only once the pattern has compiled
// and matched or failed to match.
bool RegexGroupsInto(std::string_view s, SHLLArg** args, bool whole) {
    std::vector<std::string> groups;
    const ERegexOutcome outcome = RegexGroups(s, StringArg(args, 2), whole, groups);
    if (outcome == ERegexOutcome::kError) return false;
    if (outcome == ERegexOutcome::kNoMatch) {
        if (IVMArray* array = ArrayArg(args, 1)) (void)array->Free();
        return false;
    }
    return StoreTexts(args, 1, groups);
}

bool RegexAllInto(std::string_view s, SHLLArg** args) {
    std::vector<std::string> matches;
    if (RegexFindAll(s, StringArg(args, 2), matches) == ERegexOutcome::kError) return false;
    return StoreTexts(args, 1, matches) && !matches.empty();
}

void SetNeutralResult(SVMValue& result, unsigned index) {
    switch (index) {
    case kStringToInt:
    case kStringLength:
    case kStringLengthByte: result.SetInt(0); return;
    case kStringToFloat: result.SetFloat(0.0f); return;
    case kStringEmpty: result.SetBool(true); return;
    case kStringFind:
    case kStringFindLast: result.SetInt(-1); return;
    case kStringPushBack:
    case kStringPopBack:
    case kStringErase:
    case kStringInsert: result.SetType(kTypeVoid); return;
    case kStringContains:
    case kStringStartsWith:
    case kStringEndsWith:
    case kStringRegexSearch:
    case kStringRegexSearchGroups:
    case kStringRegexSearchAll:
    case kStringRegexMatch:
    case kStringRegexMatchGroups: result.SetBool(false); return;
    case kStringSplit: result.SetStringArray({}); return;
    default: result.SetString(std::string()); return;
    }
}

// Sets the string argument's text; the in-place functions have no result.
void SetInPlace(SVMValue& result, IString& self, const std::string& text) {
    self.SetString(text.c_str());
    result.SetType(kTypeVoid);
}

}  // namespace

void StringDispatch(SVMValue* result, unsigned index, SHLLArg** args) {
    if (result == nullptr) return;
    if (index >= kStringFunctionCount) {
        result->SetInvalid();
        return;
    }
    const SHLLArg* selfArg = Arg(args, 0);
    IString* self = selfArg ? selfArg->GetStringObject() : nullptr;
    if (self == nullptr) {
        RaiseScriptError(messages::Text(messages::Id::StringCalledOnNull));
        SetNeutralResult(*result, index);
        return;
    }
    const char* raw = self->GetString();
    // Every result is computed before a page is made or a text is set.
    const std::string_view s = raw ? raw : "";
    switch (index) {
    case kStringToInt: result->SetInt(ConvertToInt(NormalizeNumberText(s))); return;
    case kStringToFloat: result->SetFloat(ConvertToFloat(NormalizeNumberText(s))); return;
    case kStringLength: result->SetInt(Length(s)); return;
    case kStringLengthByte: result->SetInt(static_cast<int32_t>(std::min<size_t>(s.size(), INT32_MAX))); return;
    case kStringEmpty: result->SetBool(s.empty()); return;
    case kStringPushBack: {
        // Appended where the text ends: building a text character by
        // character does not copy it each time.
        CStringPage* page = GetHLLPageTable() ? GetHLLPageTable()->GetStringPage(selfArg->page) : nullptr;
        const std::string bytes = PushBackBytes(IntArg(args, 1));
        if (page != nullptr) {
            if (!page->Append(bytes)) (void)usernotice::Error(messages::Text(messages::Id::StringPageSetFailed));
            result->SetType(kTypeVoid);
        } else {
            SetInPlace(*result, *self, std::string(s) + bytes);
        }
        return;
    }
    case kStringPopBack: SetInPlace(*result, *self, PopBack(s)); return;
    case kStringErase: SetInPlace(*result, *self, Erase(s, IntArg(args, 1), IntArg(args, 2))); return;
    case kStringInsert: SetInPlace(*result, *self, Insert(s, IntArg(args, 1), StringArg(args, 2))); return;
    case kStringFind: result->SetInt(Find(s, StringArg(args, 1), false)); return;
    case kStringFindLast: result->SetInt(Find(s, StringArg(args, 1), true)); return;
    case kStringContains: result->SetBool(Find(s, StringArg(args, 1), false) != -1); return;
    case kStringStartsWith: result->SetBool(MatchesAt(s, 0, StringArg(args, 1))); return;
    case kStringEndsWith: result->SetBool(EndsWith(s, StringArg(args, 1))); return;
    case kStringRegexSearch:
    case kStringRegexMatch:
        result->SetBool(RegexTest(s, StringArg(args, 1), index == kStringRegexMatch) == ERegexOutcome::kMatched);
        return;
    case kStringRegexSearchGroups:
    case kStringRegexMatchGroups: result->SetBool(RegexGroupsInto(s, args, index == kStringRegexMatchGroups)); return;
    case kStringRegexSearchAll: result->SetBool(RegexAllInto(s, args)); return;
    case kStringReplace: result->SetString(Replace(s, StringArg(args, 1), StringArg(args, 2))); return;
    case kStringRegexReplace: {
        std::string replaced;
        if (RegexReplace(s, StringArg(args, 1), StringArg(args, 2), replaced) == ERegexOutcome::kError) {
            replaced.assign(s);
        }
        result->SetString(replaced);
        return;
    }
    case kStringSubstringFrom: result->SetString(SubstringFrom(s, IntArg(args, 1))); return;
    case kStringSubstring: result->SetString(Substring(s, IntArg(args, 1), IntArg(args, 2))); return;
    case kStringPadLeft: result->SetString(Pad(s, IntArg(args, 1), ' ', true)); return;
    case kStringPadLeftWith: result->SetString(Pad(s, IntArg(args, 1), IntArg(args, 2), true)); return;
    case kStringPadRight: result->SetString(Pad(s, IntArg(args, 1), ' ', false)); return;
    case kStringPadRightWith: result->SetString(Pad(s, IntArg(args, 1), IntArg(args, 2), false)); return;
    case kStringToLower: result->SetString(ChangeCase(s, true)); return;
    case kStringToUpper: result->SetString(ChangeCase(s, false)); return;
    case kStringTrim: result->SetString(Trim(s, kDefaultTrimSet, true, true)); return;
    case kStringTrimChars: result->SetString(Trim(s, StringArg(args, 1), true, true)); return;
    case kStringTrimLeft: result->SetString(Trim(s, kDefaultTrimSet, true, false)); return;
    case kStringTrimLeftChars: result->SetString(Trim(s, StringArg(args, 1), true, false)); return;
    case kStringTrimRight: result->SetString(Trim(s, kDefaultTrimSet, false, true)); return;
    case kStringTrimRightChars: result->SetString(Trim(s, StringArg(args, 1), false, true)); return;
    case kStringSplit: result->SetStringArray(Split(s, StringArg(args, 1), IntArg(args, 2))); return;
    default: result->SetInvalid(); return;
    }
}

void RegisterStringLibrary() { (void)hllbinder::RegisterDispatcher("String", &StringDispatch); }

}  // namespace vant3vm
