// The construction commands' failure texts and notes, in the game's code
// page: every failure text is "【構築手順】", the command's name, "に失敗しま
// した。" and the values of the step that failed.
#pragma once

#include <string>

namespace partsengine {

enum class EConstructionText {
    // Code 5 on a surface without alpha map: the step is skipped (%d: X, Y,
    // W, H, A).
    AlphaFillSkipped,
    // Code 6 on a surface without alpha map: the alpha is ignored (%d: X, Y,
    // W, H, R, G, B, A).
    AlphaIgnored,
    Count,
};

const std::string& ConstructionText(EConstructionText id);

// The format of the failure text of a command, empty for a code without
// one.
const std::string& ConstructionFailureFormat(int32_t code);
// The same for the outline and fill commands, made from their tables.
const std::string& ShapeFailureFormat(int32_t code);

}  // namespace partsengine
