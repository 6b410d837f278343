// Opaque handle of a window of the platform layer; null means no window.
#pragma once

namespace platform {
struct WindowHandleTag;
using WindowHandle = WindowHandleTag*;
}  // namespace platform
