// The 3D renderer's messages, in the game's code page: converted once from
// the UTF-8 sources.
#pragma once

#include <string>

namespace varrowengine {

enum class ERenderText {
    RenderTargetCreateFailed,
    // Shown after RenderTargetCreateFailed when a blur target is refused.
    BlurTargetCreateFailed,
    Count,
};

const std::string& RenderText(ERenderText id);

}  // namespace varrowengine
