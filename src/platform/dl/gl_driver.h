// Keeps the OpenGL driver in the process once a context has loaded it.
//
// GLX loads Mesa's driver (a shared object under a "dri" folder) when the
// first context of a display is made and unloads it again when the display
// closes. Whatever the driver set up once for the process and keeps only in
// its own globals (on some processors it does) then has no owner any more:
// LeakSanitizer reports it as a leak of the runtime, with a stack in a
// module that is gone and cannot be named in a suppression. Kept loaded,
// those blocks stay reachable from the driver's globals, while a block our
// own code loses is still reported. The next window would load the driver
// again anyway, so keeping it costs nothing, and every build does it: the
// sanitizer runs test what users run.
#pragma once

namespace platform::dl {

// Marks every shared object now loaded from a "dri" folder to stay until
// the process ends (a later unload by its loader leaves it in place). Call
// it once a context is made, when the driver is in.
void KeepGlDriverLoaded();

}  // namespace platform::dl
