#include "platform/dl/gl_driver.h"
#include "platform/proc/termination.h"
#include "platform/window/keymap.h"
#include "platform/window/window_system.h"

#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>

// Xlib's display, only ever handled through a pointer.
struct _XDisplay;

namespace platform::detail {
namespace {

// When the X server goes away, Xlib's own handler calls exit: the static
// window layer's destructor then quits SDL's video, which waits on the dead
// connection for ever, spinning and deaf to SIGTERM. This one says so on one
// line and ends the process at once, running no destructor that would touch
// the display; the saves already written are whole files (every save is
// written to a temporary file and renamed).
int OnXDisplayLost(_XDisplay*) {
    static constexpr char kLine[] = "tovar: the connection to the X display is lost; the runtime ends\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kLine, sizeof kLine - 1);
    _exit(1);
}

// SDL offers no hook of its own for this: the handler goes to Xlib, which
// SDL's X11 driver has loaded (nothing is loaded or changed on any other
// video driver).
void CatchXDisplayLoss() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || SDL_strcmp(driver, "x11") != 0) return;
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib) return;
    using IOErrorHandler = int (*)(_XDisplay*);
    using SetIOErrorHandler = IOErrorHandler (*)(IOErrorHandler);
    if (auto set = reinterpret_cast<SetIOErrorHandler>(dlsym(xlib, "XSetIOErrorHandler"))) set(&OnXDisplayLost);
    dlclose(xlib);
}

class CSdlWindowSystem;
CSdlWindowSystem* g_active = nullptr;

// The few OpenGL calls a paint needs, taken through SDL so that the layer
// does not link the GL library for them.
struct SSdlPaintGl {
    void (*clearColor)(float, float, float, float) = nullptr;
    void (*clear)(unsigned) = nullptr;
    void (*scissor)(int, int, int, int) = nullptr;
    void (*enable)(unsigned) = nullptr;
    void (*disable)(unsigned) = nullptr;

    bool Load() {
        clearColor = reinterpret_cast<decltype(clearColor)>(SDL_GL_GetProcAddress("glClearColor"));
        clear = reinterpret_cast<decltype(clear)>(SDL_GL_GetProcAddress("glClear"));
        scissor = reinterpret_cast<decltype(scissor)>(SDL_GL_GetProcAddress("glScissor"));
        enable = reinterpret_cast<decltype(enable)>(SDL_GL_GetProcAddress("glEnable"));
        disable = reinterpret_cast<decltype(disable)>(SDL_GL_GetProcAddress("glDisable"));
        return clearColor && clear && scissor && enable && disable;
    }
};
constexpr unsigned kGlColorBufferBit = 0x00004000;
constexpr unsigned kGlScissorTest = 0x0C11;

// A window's OpenGL context for painting before a device presents there.
// It is made on the first paint and lives as long as the window: the
// window's pixel format is the one every context on it shares, so the
// device's own context can present on the same window later, and painting
// goes through OpenGL too rather than SDL's window surface, which would put
// a renderer of SDL's own on the window.
struct SSdlPaintContext {
    SDL_GLContext context = nullptr;
    bool failed = false;
};

class CSdlWindowSystem final : public IWindowSystem {
public:
    CSdlWindowSystem() { g_active = this; }

    ~CSdlWindowSystem() override {
        for (auto& [handle, paint] : m_paint)
            if (paint.context) SDL_GL_DeleteContext(paint.context);
        m_paint.clear();
        for (auto& [handle, window] : m_windows) SDL_DestroyWindow(window);
        m_windows.clear();
        if (g_active == this) g_active = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    CSdlWindowSystem(const CSdlWindowSystem&) = delete;
    CSdlWindowSystem& operator=(const CSdlWindowSystem&) = delete;

    bool CreateNative(WindowHandle handle, const SNativeWindow& description) override {
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (!description.bordered) flags |= SDL_WINDOW_BORDERLESS;
        if (description.resizable) flags |= SDL_WINDOW_RESIZABLE;
        // Frames are presented through OpenGL; a system without it still
        // gets a window for input.
        // A window that only shows the runtime's own pictures gets none.
        SDL_Window* window =
            description.openGL
                ? SDL_CreateWindow(description.titleUtf8.c_str(), description.clientX, description.clientY,
                                   std::max(1, description.clientWidth), std::max(1, description.clientHeight),
                                   flags | SDL_WINDOW_OPENGL)
                : nullptr;
        if (!window)
            window = SDL_CreateWindow(description.titleUtf8.c_str(), description.clientX, description.clientY,
                                      std::max(1, description.clientWidth), std::max(1, description.clientHeight),
                                      flags);
        if (!window) return false;
        m_windows[handle] = window;
        m_handles[SDL_GetWindowID(window)] = handle;
        SDL_StartTextInput();
        return true;
    }

    void DestroyNative(WindowHandle handle) override {
        auto it = m_windows.find(handle);
        if (it == m_windows.end()) return;
        if (auto paint = m_paint.find(handle); paint != m_paint.end()) {
            if (paint->second.context) SDL_GL_DeleteContext(paint->second.context);
            m_paint.erase(paint);
        }
        m_handles.erase(SDL_GetWindowID(it->second));
        SDL_DestroyWindow(it->second);
        m_windows.erase(it);
    }

    void SetTitle(WindowHandle handle, const std::string& titleUtf8) override {
        if (SDL_Window* window = Of(handle)) SDL_SetWindowTitle(window, titleUtf8.c_str());
    }

    void SetVisible(WindowHandle handle, bool visible) override {
        SDL_Window* window = Of(handle);
        if (!window) return;
        if (visible) {
            SDL_ShowWindow(window);
            SDL_RaiseWindow(window);
        } else {
            SDL_HideWindow(window);
        }
    }

    void Minimize(WindowHandle handle) override {
        if (SDL_Window* window = Of(handle)) SDL_MinimizeWindow(window);
    }
    void Maximize(WindowHandle handle) override {
        if (SDL_Window* window = Of(handle)) SDL_MaximizeWindow(window);
    }
    void Restore(WindowHandle handle) override {
        if (SDL_Window* window = Of(handle)) SDL_RestoreWindow(window);
    }

    void SetClientGeometry(WindowHandle handle, int32_t x, int32_t y, int32_t width, int32_t height) override {
        SDL_Window* window = Of(handle);
        if (!window) return;
        SDL_SetWindowPosition(window, x, y);
        SDL_SetWindowSize(window, std::max(1, width), std::max(1, height));
    }

    void SetFrame(WindowHandle handle, bool bordered, bool resizable) override {
        SDL_Window* window = Of(handle);
        if (!window) return;
        SDL_SetWindowBordered(window, bordered ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowResizable(window, resizable ? SDL_TRUE : SDL_FALSE);
    }

    bool SetFullScreen(WindowHandle handle, bool on, int32_t modeWidth, int32_t modeHeight, int32_t& outWidth,
                       int32_t& outHeight) override {
        SDL_Window* window = Of(handle);
        if (!window) return false;
        if (!on) {
            SDL_SetWindowAlwaysOnTop(window, SDL_FALSE);
            return SDL_SetWindowFullscreen(window, 0) == 0;
        }
        const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
        if (modeWidth > 0 && modeHeight > 0) {
            SDL_DisplayMode wanted{};
            wanted.w = modeWidth;
            wanted.h = modeHeight;
            SDL_DisplayMode closest{};
            if (!SDL_GetClosestDisplayMode(display, &wanted, &closest)) return false;
            if (SDL_SetWindowDisplayMode(window, &closest) != 0) return false;
            if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) != 0) return false;
            outWidth = closest.w;
            outHeight = closest.h;
            return true;
        }
        // The desktop mode kept: a frameless window over the whole screen,
        // above the others, which needs no window manager's help.
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(display, &bounds) != 0) return false;
        if (SDL_SetWindowFullscreen(window, 0) != 0) return false;
        SDL_SetWindowBordered(window, SDL_FALSE);
        SDL_SetWindowResizable(window, SDL_FALSE);
        SDL_SetWindowAlwaysOnTop(window, SDL_TRUE);
        SDL_SetWindowPosition(window, bounds.x, bounds.y);
        SDL_SetWindowSize(window, bounds.w, bounds.h);
        outWidth = bounds.w;
        outHeight = bounds.h;
        return true;
    }

    void SetMinimumClientSize(WindowHandle handle, int32_t width, int32_t height) override {
        if (SDL_Window* window = Of(handle)) SDL_SetWindowMinimumSize(window, width, height);
    }

    void SetCapture(WindowHandle, bool on) override { SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); }

    void Fill(WindowHandle handle, const SRect& rect, uint32_t color) override {
        SDL_Window* window = Of(handle);
        if (!window || rect.right <= rect.left || rect.bottom <= rect.top) return;
        const Uint8 red = color & 0xFF, green = (color >> 8) & 0xFF, blue = (color >> 16) & 0xFF;
        if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) {
            // A window made without OpenGL never gets a device's frames:
            // SDL's framebuffer (kept unaccelerated, see below) serves.
            SDL_Surface* surface = SDL_GetWindowSurface(window);
            if (!surface) return;
            const SDL_Rect area{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
            SDL_FillRect(surface, &area, SDL_MapRGB(surface->format, red, green, blue));
            SDL_UpdateWindowSurfaceRects(window, &area, 1);
            return;
        }
        SSdlPaintContext& paint = m_paint[handle];
        if (paint.failed) return;
        SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
        SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
        if (!paint.context) {
            paint.context = SDL_GL_CreateContext(window);
            if (paint.context) dl::KeepGlDriverLoaded();
            if (!paint.context || (!m_gl.clear && !m_gl.Load())) {
                if (paint.context) SDL_GL_DeleteContext(paint.context);
                paint = {nullptr, true};
                SDL_GL_MakeCurrent(previousWindow, previousContext);
                return;
            }
        }
        if (SDL_GL_MakeCurrent(window, paint.context) == 0) {
            int drawableHeight = 0;
            SDL_GL_GetDrawableSize(window, nullptr, &drawableHeight);
            // OpenGL counts rows from the bottom.
            m_gl.scissor(rect.left, drawableHeight - rect.bottom, rect.right - rect.left, rect.bottom - rect.top);
            m_gl.enable(kGlScissorTest);
            m_gl.clearColor(red / 255.0f, green / 255.0f, blue / 255.0f, 1.0f);
            m_gl.clear(kGlColorBufferBit);
            m_gl.disable(kGlScissorTest);
            SDL_GL_SwapWindow(window);
        }
        if (previousContext) SDL_GL_MakeCurrent(previousWindow, previousContext);
    }

    void ShowPicture(WindowHandle handle, const uint8_t* pixels, int32_t width, int32_t height,
                     int32_t pitch) override {
        SDL_Window* window = Of(handle);
        if (!window || (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) return;
        SDL_Surface* target = SDL_GetWindowSurface(window);
        if (!target) return;
        // The picture's bytes are blue, green, red, unused: XRGB8888.
        SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(pixels), width, height, 32,
                                                                 pitch, SDL_PIXELFORMAT_RGB888);
        if (!source) return;
        SDL_Rect area{0, 0, std::min(width, target->w), std::min(height, target->h)};
        SDL_BlitSurface(source, &area, target, &area);
        SDL_FreeSurface(source);
        SDL_UpdateWindowSurfaceRects(window, &area, 1);
    }

    void WarpPointer(WindowHandle handle, int32_t x, int32_t y) override {
        if (SDL_Window* window = Of(handle)) {
            SDL_WarpMouseInWindow(window, x, y);
        } else if (!handle) {
            SDL_WarpMouseGlobal(x, y);
        }
    }

    // SDL keeps one place for the input method, for the window with the
    // keyboard focus.
    void SetTextInputPoint(WindowHandle handle, int32_t x, int32_t y) override {
        if (!Of(handle)) return;
        SDL_Rect rect{x, y, 1, 1};
        SDL_SetTextInputRect(&rect);
    }

    void ClearTextComposition() override { SDL_ClearComposition(); }

    void GetScreenSize(int32_t& width, int32_t& height) override {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            width = mode.w;
            height = mode.h;
        } else {
            width = 1920;
            height = 1080;
        }
    }

    void Poll(std::vector<SInputEvent>& events) override {
        SDL_Event event;
        while (SDL_PollEvent(&event)) Translate(event, events);
    }

    bool HasWindowManager() const override { return true; }

    SDL_Window* Of(WindowHandle handle) const {
        auto it = m_windows.find(handle);
        return it == m_windows.end() ? nullptr : it->second;
    }

private:
    WindowHandle HandleOf(Uint32 windowId) const {
        auto it = m_handles.find(windowId);
        return it == m_handles.end() ? nullptr : it->second;
    }

    void Translate(const SDL_Event& event, std::vector<SInputEvent>& events) {
        SInputEvent out;
        using Kind = SInputEvent::Kind;
        switch (event.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const keymap::SKeyCode code = keymap::FromScancode(event.key.keysym.scancode);
                if (!code.virtualKey) return;
                out.kind = Kind::Key;
                out.window = HandleOf(event.key.windowID);
                out.down = event.type == SDL_KEYDOWN;
                out.virtualKey = code.virtualKey;
                out.scanCode = code.scanCode;
                out.extended = code.extended;
                break;
            }
            case SDL_TEXTINPUT:
                out.kind = Kind::Text;
                out.window = HandleOf(event.text.windowID);
                out.text = event.text.text;
                break;
            case SDL_TEXTEDITING:
                out.kind = Kind::TextEditing;
                out.window = HandleOf(event.edit.windowID);
                out.text = event.edit.text;
                break;
            case SDL_MOUSEMOTION:
                out.kind = Kind::MouseMove;
                out.window = HandleOf(event.motion.windowID);
                out.x = event.motion.x;
                out.y = event.motion.y;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT) out.button = 0;
                else if (event.button.button == SDL_BUTTON_RIGHT) out.button = 1;
                else if (event.button.button == SDL_BUTTON_MIDDLE) out.button = 2;
                else return;
                out.kind = Kind::MouseButton;
                out.window = HandleOf(event.button.windowID);
                out.down = event.type == SDL_MOUSEBUTTONDOWN;
                out.x = event.button.x;
                out.y = event.button.y;
                break;
            case SDL_MOUSEWHEEL:
                if (event.wheel.y == 0) return;
                out.kind = Kind::Wheel;
                out.window = HandleOf(event.wheel.windowID);
                out.wheel = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
                break;
            case SDL_DROPFILE:
                out.kind = Kind::DropFile;
                out.window = HandleOf(event.drop.windowID);
                if (event.drop.file) out.text = event.drop.file;
                SDL_free(event.drop.file);
                break;
            case SDL_DROPCOMPLETE:
                out.kind = Kind::DropComplete;
                out.window = HandleOf(event.drop.windowID);
                break;
            case SDL_QUIT:
                // The system asks the application to end (closing the last
                // window does not quit): the orderly end without the close
                // question, as for a signal.
                proc::RequestTermination();
                return;
            case SDL_WINDOWEVENT:
                out.window = HandleOf(event.window.windowID);
                if (!out.window) return;
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_GAINED: out.kind = Kind::Focus, out.down = true; break;
                    case SDL_WINDOWEVENT_FOCUS_LOST: out.kind = Kind::Focus, out.down = false; break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        out.kind = Kind::Size;
                        out.width = event.window.data1;
                        out.height = event.window.data2;
                        break;
                    case SDL_WINDOWEVENT_MOVED:
                        out.kind = Kind::Moved;
                        out.x = event.window.data1;
                        out.y = event.window.data2;
                        break;
                    case SDL_WINDOWEVENT_EXPOSED: out.kind = Kind::Expose; break;
                    case SDL_WINDOWEVENT_CLOSE: out.kind = Kind::Close; break;
                    case SDL_WINDOWEVENT_MINIMIZED: out.kind = Kind::Minimized; break;
                    case SDL_WINDOWEVENT_MAXIMIZED: out.kind = Kind::Maximized; break;
                    case SDL_WINDOWEVENT_RESTORED: out.kind = Kind::Restored; break;
                    default: return;
                }
                break;
            default: return;
        }
        events.push_back(std::move(out));
    }

    std::map<WindowHandle, SDL_Window*> m_windows;
    std::map<Uint32, WindowHandle> m_handles;
    std::map<WindowHandle, SSdlPaintContext> m_paint;
    SSdlPaintGl m_gl;
};

}  // namespace

std::unique_ptr<IWindowSystem> CreateSdlWindowSystem(std::string* error) {
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // SIGTERM and SIGINT are the runtime's own (platform/proc/termination.h):
    // SDL would turn them into a close request that asks the player.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A click that focuses the window is also a click for the runtime.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // A window surface must not bring a renderer (and an OpenGL context) of
    // SDL's own onto a window.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    // Without a display SDL falls back to drawing off screen: the player
    // would see no window at all. Only a test asks for that on purpose.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    const bool invisible = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    if (invisible && !(requested && SDL_strcmp(requested, driver) == 0)) {
        if (error) *error = std::string("no display (SDL found only its '") + driver + "' driver)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    CatchXDisplayLoss();
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    SDL_EventState(SDL_DROPCOMPLETE, SDL_ENABLE);
    return std::make_unique<CSdlWindowSystem>();
}

void* SdlWindowOf(WindowHandle window) { return g_active ? g_active->Of(window) : nullptr; }

bool SdlVideoIsUp() { return g_active != nullptr; }

}  // namespace platform::detail
