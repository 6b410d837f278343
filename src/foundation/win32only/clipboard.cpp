/*
 * Passes text between callers and the platform clipboard, converting it on every call and holding
 * no state.
 */
#include "foundation/win32only/clipboard.h"

#include "platform/text/codepage.h"
#include "platform/window/dialog.h"

namespace win32only {

void CClipboard::SetText(const std::string& text) {
    platform::SetClipboardText(platform::text::CodePageToUtf8Lossy(text.c_str()));
}

std::string CClipboard::GetText() {
    const std::string utf8 = platform::GetClipboardText();
    // Without a 0 byte find gives npos, and substr then keeps the whole text.
    return platform::text::Utf8ToCodePageLossy(utf8.substr(0, utf8.find('\0')));
}

}  // namespace win32only
