/*
 * Puts an OpenGL 3.3 core context on an existing SDL window, so that presenting is a buffer swap
 * on that window. The factory checks the window, sets SDL's context attributes, creates the
 * context and returns it current, or returns null with a reason.
 */
#include <SDL.h>

#include "platform/dl/gl_driver.h"
#include "platform/gpu/gl_context.h"
#include "platform/window/window_system.h"

namespace platform::gpu {
namespace {

void* SdlProc(const char* name) { return SDL_GL_GetProcAddress(name); }

// Owns the context but only borrows the window: the destructor still passes the window to SDL, so
// it must outlive this object.
class CSdlWindowContext final : public IGlContext {
public:
    CSdlWindowContext(SDL_Window* window, SDL_GLContext context) : m_window(window), m_context(context) {}
    ~CSdlWindowContext() override {
        if (SDL_GL_GetCurrentContext() == m_context) SDL_GL_MakeCurrent(m_window, nullptr);
        SDL_GL_DeleteContext(m_context);
    }
    // SDL reports success as 0, the reverse of the bool returned here.
    bool MakeCurrent() override { return SDL_GL_MakeCurrent(m_window, m_context) == 0; }
    void* (*ProcLoader())(const char*) override { return &SdlProc; }
    bool HasWindowFramebuffer() const override { return true; }
    // The size in pixels, which on a high-DPI display can be larger than the window's size in
    // screen units.
    void WindowSize(int& width, int& height) override { SDL_GL_GetDrawableSize(m_window, &width, &height); }
    void Swap() override { SDL_GL_SwapWindow(m_window); }

private:
    SDL_Window* m_window;
    SDL_GLContext m_context;
};

}  // namespace

std::unique_ptr<IGlContext> CreateSdlWindowContext(WindowHandle window, std::string* error) {
    auto* sdlWindow = static_cast<SDL_Window*>(detail::SdlWindowOf(window));
    if (!sdlWindow || !(SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_OPENGL)) {
        if (error) *error = "the window has no OpenGL surface";
        return nullptr;
    }
    // These attributes are global to SDL and read at context creation, so they come before it and
    // are reset right after, also when it failed.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GLContext context = SDL_GL_CreateContext(sdlWindow);
    // The window's paint context is made with SDL's defaults.
    SDL_GL_ResetAttributes();
    if (!context) {
        if (error) *error = std::string("no OpenGL 3.3 core context on the window: ") + SDL_GetError();
        return nullptr;
    }
    dl::KeepGlDriverLoaded();
    auto result = std::make_unique<CSdlWindowContext>(sdlWindow, context);
    // Has to succeed before the swap interval is set, as that applies to the current context.
    if (!result->MakeCurrent()) {
        if (error) *error = std::string("the window's OpenGL context cannot be made current: ") + SDL_GetError();
        return nullptr;
    }
    // The back end paces frames itself.
    SDL_GL_SetSwapInterval(0);
    return result;
}

}  // namespace platform::gpu
