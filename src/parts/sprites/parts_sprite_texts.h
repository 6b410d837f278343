// The sprite module's fixed texts that meet data, the log or the user, in the
// game's code page: converted once from the UTF-8 sources.
#pragma once

#include <string>

namespace partsengine {

enum class ESpriteText {
    // Log line of a CG that could not be loaded: the name follows, then the end.
    CGReadFailedBefore,
    CGReadFailedAfter,
    // Log text of a CG name the CG manager does not know (%s: the name).
    CGNotFound,
    // Error notice of a thumbnail written without the pixel operations.
    GraphInitFailed,
    // Log line of a thumbnail that could not be made or written (%s: the path).
    ThumbnailFailed,
    // The part object's keys and the names of its states 1 to 3.
    ClipPermitKey,
    NormalStateName,
    CursorOnStateName,
    KeyDownStateName,
    SpriteTypeKey,
    // The CG sprite's keys.
    TransformKey,
    CGNameKey,
    SurfaceAreaKey,
    Count,
};

const std::string& SpriteText(ESpriteText id);

}  // namespace partsengine
