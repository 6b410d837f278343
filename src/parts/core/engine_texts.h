// The parts engine's own texts that reach the player, the log or game data:
// kept as UTF-8 here, handed out in the game's code page.
#pragma once

#include <string>

namespace partsengine {

enum class EEngineText {
    // Log line of a script reaching a layer's root (%d: its number).
    AccessBlocked,
    // The name printed for an event code outside the 31.
    UnknownEvent,
    // Debug names of a layer's two roots.
    LayerRootName,
    LayerAuxRootName,
    // The start-up notices.
    FlatInitFailed,
    ActivityInitFailed,
    MotionInitFailed,
    // Log line of an update pass cut off below a component (%d: its number).
    TreeTooDeep,
    // Log line of a size asked inside too many others (%d: the component's
    // number).
    SizeTooDeep,
    // Main EX integer: how far a left-button gesture moves before it drags or
    // swipes.
    SwipeStartWidthKey,
    // Log lines of the motion loader: a motion that failed (its name follows),
    // a frame below 0, frames that do not go up by one.
    MotionLoadFailed,
    MotionFrameNegative,
    MotionFrameNotConsecutive,
    Count,
};

const std::string& EngineText(EEngineText id);

}  // namespace partsengine
