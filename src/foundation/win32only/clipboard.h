// The text clipboard in the runtime's code page, over the platform layer's
// UTF-8 clipboard. There is nothing to open or hold here: each call is one
// whole exchange with the clipboard.
#pragma once

#include <string>

namespace win32only {

class CClipboard {
public:
    CClipboard() = default;
    CClipboard(const CClipboard&) = delete;
    CClipboard& operator=(const CClipboard&) = delete;
    virtual ~CClipboard() = default;

    // Replaces the clipboard's contents with the text up to its first 0 byte
    // (an empty text too). Characters without a UTF-8 form become '?'.
    void SetText(const std::string& text);
    // The clipboard's text up to its first 0 byte; empty when it holds none.
    // Characters the code page lacks become '?'.
    std::string GetText();
};

}  // namespace win32only
