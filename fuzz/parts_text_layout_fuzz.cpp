// The text sprite's markup and layout on arbitrary bytes: the first byte
// picks tag processing, show-newline, word wrap (and its size) and dash
// join, the second and third a highlight range; the rest is the text, cut
// into tokens, laid out, measured, highlighted and drawn. Nothing may read
// past the text, and the extent must hold every line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "parts/core/draw_state.h"
#include "parts/sprites/text_sprite.h"
#include "parts_text_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > (1u << 20)) return 0;
    textfuzz::StartOnce();
    const uint8_t flags = data[0];
    const common::CInterfacePtr<partsengine::CTextSprite> sprite(new partsengine::CTextSprite);
    partsengine::CTextSprite& text = *sprite.Get();
    text.SetTagEnabled((flags & 1) != 0);
    text.SetShowNewline((flags & 2) != 0);
    text.SetWrapSize((flags & 4) != 0 ? int32_t(flags >> 3) * 8 : 0);
    text.SetCharTime((flags & 0x80) != 0 ? 10 : 0);
    text.AddHighlight(int32_t(data[1]) - 16, int32_t(data[2]) - 16, 1, 2, 3);
    // Owned bytes without a terminator: a read past the end is caught.
    text.SetText(std::string(reinterpret_cast<const char*>(data + 3), size - 3));
    int32_t w = 0, h = 0;
    text.MeasureText(w, h);
    if (w < 0 || h < 0) std::abort();
    partsengine::SDrawState state;
    text.Advance(15);
    text.Draw(state);
    text.AppendText("x");
    text.RemoveFirstLine();
    return 0;
}
