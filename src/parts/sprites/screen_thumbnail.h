// The screen as a small QNT picture (a save slot's thumbnail): the current
// scene captured, stretched to the width asked for with the picture's aspect,
// and written where dalvet::SaveSurfaceQNT lets it (the game folder or the
// user-data root, atomically).
#pragma once

#include <cstdint>

namespace partsengine {

// A width below 1 counts as 1. False, with a log line naming the path, when
// the picture has no size, the capture fails or the file cannot be written;
// false with the error notice without the pixel operations.
bool SaveScreenThumbnail(const char* path, int32_t width);

}  // namespace partsengine
