// The control module's entries in the view factory table.
#pragma once

namespace partsengine {

// Every control type this module serves. Main thread, at start.
void RegisterControlViews();

}  // namespace partsengine
