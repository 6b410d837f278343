// The OpenGL context under a device: a window's (sdl) or one without any
// display (headless). Internal to the device.
#pragma once

#include <memory>
#include <string>

#include "platform/window/handle.h"

namespace platform::gpu {

class IGlContext {
public:
    virtual ~IGlContext() = default;
    // Makes the context current on the calling thread.
    virtual bool MakeCurrent() = 0;
    virtual void* (*ProcLoader())(const char*) = 0;
    // True when presenting shows the frame in a window's own framebuffer
    // (OpenGL name 0); the headless context has none.
    virtual bool HasWindowFramebuffer() const = 0;
    virtual void WindowSize(int& width, int& height) = 0;
    // Shows what was drawn into the window's framebuffer.
    virtual void Swap() = 0;
};

// EGL on Mesa's surfaceless platform: rendering without a display.
std::unique_ptr<IGlContext> CreateSurfacelessContext(std::string* error);
// An SDL OpenGL context on the window's SDL window, made current.
std::unique_ptr<IGlContext> CreateSdlWindowContext(WindowHandle window, std::string* error);

}  // namespace platform::gpu
