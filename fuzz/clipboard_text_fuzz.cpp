// Feeds arbitrary clipboard text (the bytes the system hands over as UTF-8)
// to its two readers: the Clipboard library's conversion to the code page,
// and a text box's paste into a box of a few characters before and after
// the caret. The first byte picks the box: its low bit the multi-line
// variant, the rest its character limit. A paste never leaves the box
// holding more characters than its limit.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/win32only/clipboard.h"
#include "fuzz_support.h"
#include "parts/controls/text_edit.h"
#include "platform/window/dialog.h"

namespace {

class CFuzzEditTarget final : public partsengine::ITextEditTarget {
public:
    explicit CFuzzEditTarget(int32_t maxChars) : m_maxChars(maxChars) {}
    void StoreText(const std::string& value) override { partsengine::StoreTextCut(text, m_maxChars, value); }
    int32_t GetMaxChars() override { return m_maxChars; }

    std::string text;

private:
    int32_t m_maxChars;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::InstallQuietDialogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20) + 1) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (!platform::SetClipboardText(text)) return 0;
    const std::string converted = win32only::CClipboard().GetText();
    if (converted.find('\0') != std::string::npos) std::abort();

    using partsengine::ETextEditVariant;
    const ETextEditVariant variant = data[0] & 1 ? ETextEditVariant::MultiLine : ETextEditVariant::SingleLine;
    // 127 stands for a box of no practical limit.
    const int32_t maxChars = (data[0] >> 1) == 127 ? (1 << 24) : (data[0] >> 1) * 16;
    CFuzzEditTarget target(maxChars);
    partsengine::CTextEditor editor(variant, target);
    editor.before = "ab";
    editor.after = "c";
    target.text = editor.WholeText();
    editor.Paste();
    if (partsengine::CountChars(target.text) > std::max(maxChars, 3)) std::abort();
    return 0;
}
