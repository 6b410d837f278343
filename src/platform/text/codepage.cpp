#include "platform/text/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/text/lead_bytes.h"

namespace platform::text {
namespace {

constexpr int kDefaultCodePage = 936;

std::string IconvName(int codePage) { return "CP" + std::to_string(codePage); }

// Whether the system converts the code page both ways.
bool CanConvert(int codePage) {
    for (const bool toUtf8 : {true, false}) {
        const iconv_t cd = toUtf8 ? iconv_open("UTF-8", IconvName(codePage).c_str())
                                  : iconv_open(IconvName(codePage).c_str(), "UTF-8");
        if (cd == reinterpret_cast<iconv_t>(-1)) return false;
        iconv_close(cd);
    }
    return true;
}

int ReadCodePageSetting() {
    std::string problem;
    const int codePage = CodePageFromSetting(std::getenv("TOVAR_CODEPAGE"), problem);
    // Read before anything is shown: a code page the system cannot convert
    // would turn every notice that is not ASCII into nothing, the notice
    // that says why included.
    if (!problem.empty()) std::fprintf(stderr, "TOVAR_CODEPAGE: %s\n", problem.c_str());
    return codePage;
}

// One converter per thread and direction for the active code page; iconv
// descriptors are not safe to share between threads.
class Converter {
public:
    Converter(const std::string& to, const std::string& from) : m_cd(iconv_open(to.c_str(), from.c_str())) {}
    ~Converter() {
        if (m_cd != reinterpret_cast<iconv_t>(-1)) iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Strict: stops at the first sequence that does not convert. With lossy
    // set, such a byte becomes '?' and conversion goes on.
    bool Run(std::string_view in, std::string& out, bool lossy) {
        if (m_cd == reinterpret_cast<iconv_t>(-1)) return false;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        std::string result;
        result.resize(in.size() * 4 + 16);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        size_t written = 0;
        while (true) {
            char* dst = result.data() + written;
            size_t dstLeft = result.size() - written;
            size_t r = iconv(m_cd, srcLeft ? &src : nullptr, &srcLeft, &dst, &dstLeft);
            written = result.size() - dstLeft;
            if (r != static_cast<size_t>(-1)) {
                if (srcLeft == 0) break;
                continue;
            }
            if (errno == E2BIG) {
                result.resize(result.size() * 2);
                continue;
            }
            // EILSEQ or EINVAL (truncated sequence at the end)
            if (!lossy) return false;
            if (result.size() - written < 1) result.resize(result.size() * 2);
            result[written++] = '?';
            ++src;
            --srcLeft;
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
            if (srcLeft == 0) break;
        }
        // flush shift state (stateless encodings write nothing)
        result.resize(written);
        out = std::move(result);
        return true;
    }

private:
    iconv_t m_cd;
};

Converter& ActiveToUtf8() {
    thread_local Converter c("UTF-8", IconvName(ActiveCodePage()));
    return c;
}
Converter& Utf8ToActive() {
    thread_local Converter c(IconvName(ActiveCodePage()), "UTF-8");
    return c;
}

}  // namespace

bool IsAscii(std::string_view text) {
    for (unsigned char ch : text)
        if (ch >= 0x80) return false;
    return true;
}

int CodePageFromSetting(const char* value, std::string& problem) {
    problem.clear();
    if (value == nullptr || *value == '\0') return kDefaultCodePage;
    char* end = nullptr;
    errno = 0;
    const long codePage = std::strtol(value, &end, 10);
    if (errno == 0 && end != value && *end == '\0' && codePage > 0 && codePage < 100000 &&
        CanConvert(static_cast<int>(codePage)))
        return static_cast<int>(codePage);
    problem = std::string("unknown code page '") + value +
              "' (a Windows code page number such as 932 or 936); using " + std::to_string(kDefaultCodePage);
    return kDefaultCodePage;
}

int ActiveCodePage() {
    static const int cp = ReadCodePageSetting();
    return cp;
}

bool CodePageToUtf8(std::string_view text, std::string& out) {
    if (IsAscii(text)) {
        out.assign(text);
        return true;
    }
    return ActiveToUtf8().Run(text, out, false);
}

bool Utf8ToCodePage(std::string_view text, std::string& out) {
    if (IsAscii(text)) {
        out.assign(text);
        return true;
    }
    return Utf8ToActive().Run(text, out, false);
}

namespace {

constexpr char kUtf8Mark = '\xFF';

// Whether 0xFF is free to mark UTF-8 stretches: no character of the code page.
bool Utf8MarksAreFree() {
    static const bool free = [] {
        std::string unused;
        return !CodePageToUtf8(std::string_view(&kUtf8Mark, 1), unused);
    }();
    return free;
}

std::string PlainCodePageToUtf8Lossy(std::string_view text) {
    std::string out;
    if (IsAscii(text)) return std::string(text);
    ActiveToUtf8().Run(text, out, true);
    return out;
}

}  // namespace

std::string CodePageToUtf8Lossy(std::string_view text) {
    if (IsAscii(text) || text.find(kUtf8Mark) == std::string_view::npos || !Utf8MarksAreFree())
        return PlainCodePageToUtf8Lossy(text);
    // Only a pair of marks around UTF-8 beyond ASCII counts; any other 0xFF
    // is a stray byte, shown as before.
    std::string out;
    size_t done = 0;
    size_t open = text.find(kUtf8Mark);
    while (open != std::string_view::npos) {
        const size_t close = text.find(kUtf8Mark, open + 1);
        if (close == std::string_view::npos) break;
        const std::string_view inner = text.substr(open + 1, close - open - 1);
        if (IsAscii(inner) || !IsUtf8(inner)) {
            open = close;
            continue;
        }
        out += PlainCodePageToUtf8Lossy(text.substr(done, open - done));
        out += inner;
        done = close + 1;
        open = text.find(kUtf8Mark, done);
    }
    out += PlainCodePageToUtf8Lossy(text.substr(done));
    return out;
}

std::string MarkUtf8(std::string_view utf8) {
    if (IsAscii(utf8) || !Utf8MarksAreFree()) return std::string(utf8);
    std::string out;
    out.reserve(utf8.size() + 2);
    out += kUtf8Mark;
    out += utf8;
    out += kUtf8Mark;
    return out;
}

namespace {

// Bytes in a UTF-8 sequence that starts with the byte; 1 for a stray byte.
size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

}  // namespace

bool IsUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : SequenceLength(lead);
        if (lead >= 0x80 && length == 1) return false;
        if (length > text.size() - i) return false;
        for (size_t n = 1; n < length; ++n)
            if ((static_cast<unsigned char>(text[i + n]) & 0xC0) != 0x80) return false;
        // Overlong three- and four-byte forms, UTF-16 surrogates and code
        // points past U+10FFFF are no UTF-8.
        const auto second = length > 1 ? static_cast<unsigned char>(text[i + 1]) : 0;
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) || (lead == 0xF0 && second < 0x90) ||
            (lead == 0xF4 && second >= 0x90))
            return false;
        i += length;
    }
    return true;
}

std::string Utf8ToCodePageLossy(std::string_view text) {
    std::string out;
    if (Utf8ToCodePage(text, out)) return out;
    out.clear();
    for (size_t i = 0; i < text.size();) {
        const size_t most = std::min(SequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
        // A sequence cut short ends at the first byte that cannot continue
        // it: the text after a broken lead byte is kept.
        size_t n = 1;
        while (n < most && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
        std::string converted;
        if (Utf8ToCodePage(text.substr(i, n), converted) && !converted.empty())
            out += converted;
        else
            out += '?';
        i += n;
    }
    return out;
}

bool ConvertCodePageToUtf8(int codePage, std::string_view text, std::string& out) {
    if (codePage == ActiveCodePage()) return CodePageToUtf8(text, out);
    Converter c("UTF-8", IconvName(codePage));
    return c.Run(text, out, false);
}

bool ConvertUtf8ToCodePage(int codePage, std::string_view text, std::string& out) {
    if (codePage == ActiveCodePage()) return Utf8ToCodePage(text, out);
    Converter c(IconvName(codePage), "UTF-8");
    return c.Run(text, out, false);
}

bool IsLeadByte(int codePage, uint8_t byte) {
    switch (codePage) {
    case 932: return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:
    case 949:
    case 950: return byte >= 0x81 && byte <= 0xFE;
    default: return false;
    }
}

bool IsActiveLeadByte(uint8_t byte) {
    static const int codePage = ActiveCodePage();
    return IsLeadByte(codePage, byte);
}

bool CodePageCharToCodePoint(int codePage, std::string_view character, uint32_t& codePoint) {
    if (character.empty()) return false;
    const auto first = static_cast<unsigned char>(character[0]);
    const size_t length = IsLeadByte(codePage, first) && character.size() >= 2 ? 2 : 1;
    std::string utf8;
    if (!ConvertCodePageToUtf8(codePage, character.substr(0, length), utf8) || utf8.empty()) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t size = p[0] < 0x80 ? 1 : (p[0] & 0xE0) == 0xC0 ? 2 : (p[0] & 0xF0) == 0xE0 ? 3 : (p[0] & 0xF8) == 0xF0 ? 4 : 0;
    if (size == 0 || utf8.size() < size) return false;
    uint32_t value = size == 1 ? p[0] : p[0] & (0x7Fu >> size);
    for (size_t i = 1; i < size; ++i) value = (value << 6) | (p[i] & 0x3Fu);
    codePoint = value;
    return true;
}

}  // namespace platform::text
