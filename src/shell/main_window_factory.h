// Where the main system gets its main window: one factory, so that the window
// the runtime runs in is chosen in one place (tests put their own in its
// place).
#pragma once

#include "foundation/main_system.h"

namespace mainsystem {

using MainWindowFactory = IMainWindow* (*)(void* instance);

// A new main window (the runtime's own, unless another factory was set), not
// yet created, with one reference for the caller.
IMainWindow* CreateMainWindow(void* instance);

// Makes CreateMainWindow use another factory; null restores the built-in one.
void SetMainWindowFactory(MainWindowFactory factory);

}  // namespace mainsystem
