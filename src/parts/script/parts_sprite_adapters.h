// The sprite kinds that have landed, joined to the library's accessors.
#pragma once

namespace partsengine {

// The text sprite and both hit shapes; the loop CG's accessor stays unset
// until its kind lands. Main thread, at start.
void InstallSpriteAccessors();

}  // namespace partsengine
