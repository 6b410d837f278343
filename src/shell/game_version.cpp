/*
 * Builds the version text, preferring the file's own over the number.
 */
#include "shell/game_version.h"

#include "foundation/filesystem.h"
#include "foundation/format.h"

namespace mainsystem {

std::string MakeVersionText(int version) {
    std::string text;
    if (filesystem::ReadTextFile("Version.txt", text)) return text;
    // Two digits keep the zero: 205 reads "2.05".
    return common::Format("%d.%02d", version / 100, version % 100);
}

}  // namespace mainsystem
