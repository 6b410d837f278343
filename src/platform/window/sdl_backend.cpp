#include "platform/window/keymap.h"
#include "platform/window/window_system.h"

#include <SDL.h>

#include <algorithm>
#include <map>

namespace platform::detail {
namespace {

class CSdlWindowSystem;
CSdlWindowSystem* g_active = nullptr;

class CSdlWindowSystem final : public IWindowSystem {
public:
    CSdlWindowSystem() { g_active = this; }

    ~CSdlWindowSystem() override {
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
        SDL_Window* window =
            SDL_CreateWindow(description.titleUtf8.c_str(), description.clientX, description.clientY,
                             std::max(1, description.clientWidth), std::max(1, description.clientHeight),
                             flags | SDL_WINDOW_OPENGL);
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

    void SetMinimumClientSize(WindowHandle handle, int32_t width, int32_t height) override {
        if (SDL_Window* window = Of(handle)) SDL_SetWindowMinimumSize(window, width, height);
    }

    void SetCapture(WindowHandle, bool on) override { SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); }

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
                // Only signals come here (closing the last window does not
                // quit); the runtime closes as from the close box.
                out.kind = Kind::Close;
                break;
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
};

}  // namespace

std::unique_ptr<IWindowSystem> CreateSdlWindowSystem() {
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A click that focuses the window is also a click for the runtime.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    SDL_EventState(SDL_DROPCOMPLETE, SDL_ENABLE);
    return std::make_unique<CSdlWindowSystem>();
}

void* SdlWindowOf(WindowHandle window) { return g_active ? g_active->Of(window) : nullptr; }

bool SdlVideoIsUp() { return g_active != nullptr; }

}  // namespace platform::detail
