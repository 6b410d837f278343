// The sprite kinds that have landed, joined to the library's accessors.
#pragma once

namespace partsengine {

// The text sprite, the loop CG and both hit shapes. Main thread, at start.
void InstallSpriteAccessors();

}  // namespace partsengine
