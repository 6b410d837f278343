/*
 * Converts one text, overwriting whatever a failed conversion left in the output.
 */
#include "parts/core/game_texts.h"

#include "platform/text/codepage.h"

namespace partsengine {

std::string ToGameText(const char* utf8) {
    std::string out;
    if (!platform::text::Utf8ToCodePage(utf8, out)) out = utf8;
    return out;
}

}  // namespace partsengine
