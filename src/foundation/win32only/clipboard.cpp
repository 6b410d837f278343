#include "foundation/win32only/clipboard.h"

#include <algorithm>
#include <string_view>

#include "platform/text/codepage.h"
#include "platform/window/dialog.h"

namespace win32only {
namespace {

// Bytes in a UTF-8 sequence that starts with the byte; 1 for a stray byte.
size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

// What the system does when it turns Unicode text into code-page text for
// a program that asks for 8-bit text: unmappable characters become '?'.
std::string Utf8ToCodePageLossy(const std::string& utf8) {
    std::string out;
    if (platform::text::Utf8ToCodePage(utf8, out)) return out;
    out.clear();
    for (size_t i = 0; i < utf8.size();) {
        const size_t n = std::min(SequenceLength(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
        std::string converted;
        if (platform::text::Utf8ToCodePage(std::string_view(utf8).substr(i, n), converted))
            out += converted;
        else
            out += '?';
        i += n;
    }
    return out;
}

}  // namespace

void CClipboard::SetText(const std::string& text) {
    platform::SetClipboardText(platform::text::CodePageToUtf8Lossy(text.c_str()));
}

std::string CClipboard::GetText() {
    const std::string utf8 = platform::GetClipboardText();
    return Utf8ToCodePageLossy(utf8.substr(0, utf8.find('\0')));
}

}  // namespace win32only
