// Writes the seed corpus of the clipboard text fuzz target: what a text
// box's copy puts on the clipboard from texts of both variants, in boxes of
// a small and of no practical limit.
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_support.h"
#include "parts/controls/text_edit.h"
#include "platform/window/dialog.h"

namespace {

class CSeedEditTarget final : public partsengine::ITextEditTarget {
public:
    void StoreText(const std::string&) override {}
    int32_t GetMaxChars() override { return 1 << 24; }
};

// The clipboard's bytes after a copy of the whole text from the variant's box.
std::string CopiedText(const std::string& text, partsengine::ETextEditVariant variant) {
    CSeedEditTarget target;
    partsengine::CTextEditor editor(variant, target);
    editor.before = text;
    editor.SelectAll();
    editor.Copy();
    return platform::GetClipboardText();
}

}  // namespace

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    using partsengine::ETextEditVariant;
    // "Name: " and two Shift-JIS characters, then a second line.
    const std::string text = "Name: \x82\xa0\x82\xa2\n2nd line\tend";
    const std::string single = CopiedText(text, ETextEditVariant::SingleLine);
    const std::string multi = CopiedText(text, ETextEditVariant::MultiLine);
    const bool ok = !single.empty() && !multi.empty() &&
                    fuzzsupport::WriteSeed(argv[1], "single-small", std::string(1, char(2 << 1)) + single) &&
                    fuzzsupport::WriteSeed(argv[1], "multi-unlimited", std::string(1, char(127 << 1 | 1)) + multi);
    return ok ? 0 : 1;
}
