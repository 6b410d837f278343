// Inside the window layer: what a back end reports and what it is asked to
// do. The layer's core turns the reported events into messages the same way
// for both back ends, so the translation is written (and tested) once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/handle.h"
#include "platform/window/win_messages.h"

namespace platform::detail {

// One thing the window system saw. window may be null for headless input,
// which then goes to the window with the focus (or the active one).
struct SInputEvent {
    enum class Kind {
        Key,          // down, virtualKey, scanCode, extended
        Text,         // text (UTF-8)
        TextEditing,  // text: the input method's composition (UTF-8), empty when it ends
        MouseMove,    // x, y in client coordinates
        MouseButton,  // button 0 left, 1 right, 2 middle; down; x, y
        Wheel,        // wheel (notches, up positive)
        Focus,        // down: gained (true) or lost
        Size,         // width, height of the client area
        Moved,        // x, y: screen position of the client area
        Expose,
        Close,
        DropFile,     // text: one name (UTF-8)
        DropComplete,
        Minimized,
        Maximized,
        Restored,
    };
    Kind kind = Kind::Expose;
    WindowHandle window = nullptr;
    bool down = false;
    uint8_t virtualKey = 0;
    uint8_t scanCode = 0;
    bool extended = false;
    int button = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t wheel = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::string text;
};

// What a back end needs to show a window.
struct SNativeWindow {
    std::string titleUtf8;
    int32_t clientX = 0;
    int32_t clientY = 0;
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    bool bordered = true;
    bool resizable = false;
    // False for windows that only show pictures through ShowPicture.
    bool openGL = true;
};

class IWindowSystem {
public:
    virtual ~IWindowSystem() = default;
    virtual bool CreateNative(WindowHandle window, const SNativeWindow& description) = 0;
    virtual void DestroyNative(WindowHandle window) = 0;
    virtual void SetTitle(WindowHandle window, const std::string& titleUtf8) = 0;
    virtual void SetVisible(WindowHandle window, bool visible) = 0;
    virtual void Minimize(WindowHandle window) = 0;
    virtual void Maximize(WindowHandle window) = 0;
    virtual void Restore(WindowHandle window) = 0;
    virtual void SetClientGeometry(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void SetFrame(WindowHandle window, bool bordered, bool resizable) = 0;
    // Full screen on (in a display mode of at least modeWidth x modeHeight,
    // or the desktop's with 0 x 0) or off; the client size reached on.
    virtual bool SetFullScreen(WindowHandle window, bool on, int32_t modeWidth, int32_t modeHeight,
                               int32_t& outWidth, int32_t& outHeight) = 0;
    virtual void SetMinimumClientSize(WindowHandle window, int32_t width, int32_t height) = 0;
    virtual void SetCapture(WindowHandle window, bool on) = 0;
    // Paints a rectangle of the client area in one colour (0x00BBGGRR) and
    // shows it: what the window shows until a device presents frames there.
    virtual void Fill(WindowHandle window, const SRect& rect, uint32_t color) = 0;
    // Shows a picture (32-bit 0x00RRGGBB pixels, rows top-down, pitch bytes
    // apart) at the top left of a window made without OpenGL.
    virtual void ShowPicture(WindowHandle window, const uint8_t* pixels, int32_t width, int32_t height,
                             int32_t pitch) = 0;
    // Moves the pointer to a point of the window's client area, or of the
    // screen when window is null.
    virtual void WarpPointer(WindowHandle window, int32_t x, int32_t y) = 0;
    virtual void GetScreenSize(int32_t& width, int32_t& height) = 0;
    // Appends what happened since the last call.
    virtual void Poll(std::vector<SInputEvent>& events) = 0;
    // Where the input method shows its composition, in the window's client
    // coordinates; and dropping a composition in progress. Nothing to do
    // without an input method.
    virtual void SetTextInputPoint(WindowHandle, int32_t, int32_t) {}
    virtual void ClearTextComposition() {}
    // With a window manager, activation and geometry come back as events;
    // without one the layer decides them itself.
    virtual bool HasWindowManager() const = 0;
};

// Null when SDL's video cannot start; error then says why.
std::unique_ptr<IWindowSystem> CreateSdlWindowSystem(std::string* error = nullptr);
std::unique_ptr<IWindowSystem> CreateHeadlessWindowSystem();

// The SDL window of a handle, for the message boxes; null when the SDL back
// end is not in use or the handle has no window.
void* SdlWindowOf(WindowHandle window);
// True while the SDL back end has its video subsystem up.
bool SdlVideoIsUp();

}  // namespace platform::detail
