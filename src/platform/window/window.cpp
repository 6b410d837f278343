/*
 * Gives the runtime Win32-style windows, messages, timers, input state and file drops on top of a
 * back end, SDL or headless. PeekMessage polls the back end; Translate turns its events into
 * posted messages or direct calls of the window procedure, and DispatchMessage delivers what the
 * loop takes from the queue. The state sits in one SLayer with no lock around it. A window
 * procedure may destroy a window during a call, so code that goes on afterwards looks the handle
 * up again with Find. A class must be registered before CreateWindowEx can use it, and the back
 * end can be switched only while no window exists.
 */
#include "platform/window/window.h"

#include "platform/proc/clock.h"
#include "platform/text/codepage.h"
#include "platform/window/keymap.h"
#include "platform/window/window_system.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace platform {
namespace {

using detail::SInputEvent;

// Frame metrics at 96 dots per inch. The window manager draws the real
// decorations; these serve the arithmetic between window and client
// rectangles that the runtime does.
constexpr int32_t kCaptionHeight = 23;
constexpr int32_t kSizingFrame = 4;
constexpr int32_t kDialogFrame = 3;
constexpr int32_t kMenuHeight = 20;
constexpr int32_t kMinTrackWidth = 136;
constexpr int32_t kMinTrackHeight = 39;
constexpr int32_t kDefaultClientWidth = 640;
constexpr int32_t kDefaultClientHeight = 480;
// Client sizes and positions are kept in these bounds, so that the window
// rectangle arithmetic cannot overflow whatever rectangle a caller asks for.
constexpr int32_t kMaxClientSize = 16384;
// 16777216. Even with a client extent of 16384 and a frame added, a window edge stays far below
// the 32-bit limit of 2147483647.
constexpr int32_t kMaxCoordinate = 1 << 24;

// One window's record, owned by the layer's map through a unique_ptr, so its address holds while
// other windows come and go. A pointer to it dies when DestroyWindow erases the entry, which can
// happen inside any Deliver.
struct SWindowState {
    uintptr_t id = 0;
    std::string className;
    // Copied from the class at creation, so Deliver needs no class lookup.
    WindowProcedure procedure = nullptr;
    std::string title;
    // The WS_VISIBLE bit follows the visible field: CreateWindowEx strips it, ShowWindow sets and
    // clears it, and SetWindowStyle carries it over.
    uint32_t style = 0;
    uint32_t exStyle = 0;
    // Screen position and size of the client area.
    int32_t clientX = 0;
    int32_t clientY = 0;
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    // The client rectangle to go back to from maximised (headless).
    int32_t normalX = 0;
    int32_t normalY = 0;
    int32_t normalWidth = 0;
    int32_t normalHeight = 0;
    bool visible = false;
    // Can be true together with maximized: a maximised window that is minimised keeps both flags,
    // and that is how SW_RESTORE knows to go back to maximised. SendSize lets minimized win.
    bool minimized = false;
    bool maximized = false;
    // Covers the whole client area; no smaller region is kept. While it is set on a visible
    // window, PeekMessage goes on offering WM_PAINT.
    bool invalid = false;
    bool acceptFiles = false;
    // Set once DestroyWindow has begun, so that a second call from a handler does not send the
    // destruction messages again.
    bool destroying = false;
    bool fullScreen = false;
    // Shows pictures through ShowPicture; no OpenGL.
    bool picture = false;
    const void* menu = nullptr;
    WindowHandle parent = nullptr;
    intptr_t userData = 0;
    // UTF-8 names gathered from DropFile events until DropComplete takes them all at once.
    std::vector<std::string> pendingDrop;
};

struct STimer {
    WindowHandle window = nullptr;
    uintptr_t id = 0;
    uint32_t interval = 0;
    // In the milliseconds of clock::Milliseconds, 64 bits wide, so the comparison in PeekMessage
    // is not troubled by the wrap that message times have.
    uint64_t due = 0;
};

// The names of one drop, already in the runtime's code page. It lives from the DropComplete event
// until DragFinish, or until ForgetWindow discards a WM_DROPFILES nobody took.
struct SDropList {
    std::vector<std::string> names;
};

struct SLayer {
    std::unique_ptr<detail::IWindowSystem> system;
    // Holds a real choice only after System() has run; before that it is just the default.
    WindowBackend backend = WindowBackend::Headless;
    // The transparent comparison lets a string_view be looked up without building a string.
    std::map<std::string, SWindowClass, std::less<>> classes;
    // Ordered by creation, which is the order WM_PAINT and timers go out in.
    std::map<uintptr_t, std::unique_ptr<SWindowState>> windows;
    // Starts at 1 because id 0 would be the null handle. It only counts up, even across a change
    // of back end, so an old handle does not come to name a newer window.
    uintptr_t nextWindowId = 1;
    // Holds posted messages only. WM_PAINT and WM_TIMER are not stored here; PeekMessage makes
    // them on the spot from the invalid flags and the due times.
    std::deque<SMessage> queue;
    std::vector<STimer> timers;
    std::map<uintptr_t, SDropList> drops;
    uintptr_t nextDropId = 1;
    WindowHandle capture = nullptr;
    WindowHandle active = nullptr;
    WindowHandle focus = nullptr;
    // Taken messages update keyState; arriving events update physical, which
    // gives the modifier and button flags of the messages made from them.
    uint8_t keyState[256] = {};
    uint8_t physical[256] = {};
    SPoint cursor;
    // A mouse event or a warp has given the cursor a position.
    bool cursorKnown = false;
    std::vector<SInputEvent> events;
    // The input method is composing (between the two IME messages).
    bool composing = false;
};

// Built on first use, so it is ready whenever the first call comes, even from another static's
// constructor.
SLayer& Layer() {
    static SLayer layer;
    return layer;
}

// What the user is told about the back end goes to standard error: the
// window layer starts before anything else could show it.
void ReportBackend(const std::string& text) { std::fprintf(stderr, "TOVAR_BACKEND: %s\n", text.c_str()); }

// A variable that is set but empty counts as no display.
bool HasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// The names are compared exactly, so "SDL" in capitals is reported as unknown and the choice falls
// to whether there is a display. An unset or empty variable takes the same fallback without a
// report.
WindowBackend BackendFromEnvironment() {
    const char* chosen = std::getenv("TOVAR_BACKEND");
    if (chosen && std::strcmp(chosen, "headless") == 0) return WindowBackend::Headless;
    if (chosen && std::strcmp(chosen, "sdl") == 0) return WindowBackend::Sdl;
    const WindowBackend fallback = HasDisplay() ? WindowBackend::Sdl : WindowBackend::Headless;
    if (chosen && *chosen) {
        ReportBackend(std::string("unknown back end '") + chosen + "' (sdl or headless); using " +
                      (fallback == WindowBackend::Sdl ? "sdl" : "headless"));
    }
    return fallback;
}

// Creates the back end on the first call from any function that needs it. The reference holds
// until SelectWindowBackend replaces the object, so it should not be stored.
detail::IWindowSystem& System() {
    SLayer& layer = Layer();
    if (!layer.system) {
        layer.backend = BackendFromEnvironment();
        std::string error;
        layer.system = layer.backend == WindowBackend::Sdl ? detail::CreateSdlWindowSystem(&error)
                                                           : detail::CreateHeadlessWindowSystem();
        if (!layer.system) {
            // No video: the runtime still runs, without a window system, but
            // a player who asked for a window learns why there is none.
            ReportBackend(std::string("no window: SDL's video cannot start") + (error.empty() ? "" : ": " + error) +
                          "; running headless");
            // Must change along with the system: TranslateMessage reads backend to decide whether
            // printable keys make characters, and here no text events from SDL will come.
            layer.backend = WindowBackend::Headless;
            layer.system = detail::CreateHeadlessWindowSystem();
        }
    }
    return *layer.system;
}

// A handle is the id dressed up as a pointer. It is a key for the map and is not dereferenced.
uintptr_t IdOf(WindowHandle window) { return reinterpret_cast<uintptr_t>(window); }
WindowHandle HandleOf(uintptr_t id) { return reinterpret_cast<WindowHandle>(id); }

// The one test of whether a handle is alive: null, unknown and destroyed windows all give nullptr.
SWindowState* Find(WindowHandle window) {
    if (!window) return nullptr;
    SLayer& layer = Layer();
    auto it = layer.windows.find(IdOf(window));
    return it == layer.windows.end() ? nullptr : it->second.get();
}

// Keeps the low 32 bits, so message times wrap after about 49.7 days (4294967296 ms).
uint32_t Now32() { return static_cast<uint32_t>(clock::Milliseconds()); }

// Does not check the window. PostMessage does that for callers from outside, and PostQuitMessage
// relies on null being accepted here.
void Post(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    Layer().queue.push_back({window, message, wParam, lParam, Now32()});
}

// Frame widths of a style: left/right each, top (caption and frame), bottom.
struct SFrame {
    int32_t side = 0;
    int32_t top = 0;
    int32_t bottom = 0;
};

// The menu bar takes no room of the frame: the runtime draws it over the
// picture, so the system's window is the client area (and the swap chain)
// whether a menu is set or not.
SFrame FrameOf(uint32_t style) {
    SFrame frame;
    int32_t edge = 0;
    // The sizing frame wins when a style also has a border or dialog frame; the widths are not
    // added up.
    if (style & WS_THICKFRAME)
        edge = kSizingFrame;
    else if ((style & WS_DLGFRAME) || (style & WS_BORDER))
        edge = kDialogFrame;
    frame.side = edge;
    frame.bottom = edge;
    // WS_CAPTION is made of two bits, so both must be present before the caption counts. With
    // WS_CAPTION and WS_THICKFRAME the sides and bottom are 4 and the top is 4 + 23 = 27; with
    // WS_CAPTION alone they are 3 and 26.
    frame.top = edge + ((style & WS_CAPTION) == WS_CAPTION ? kCaptionHeight : 0);
    return frame;
}

void ScreenSize(int32_t& width, int32_t& height) { System().GetScreenSize(width, height); }

// The client extent of an outer extent less its frame, in 64 bits.
int32_t ClientExtent(int32_t outer, int64_t frame) {
    // With a frame of 8, an outer 648 gives 640, an outer 5 gives 0 instead of -3, and an outer
    // 100000 gives 16384.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{outer} - frame, 0, kMaxClientSize));
}

// The client position of an outer position plus its frame, in 64 bits.
int32_t ClientPosition(int32_t outer, int32_t frame) {
    // The sum is made before the clamp and in 64 bits: an outer position of 2147483647 plus 4
    // would overflow int32_t, but here it ends at 16777216.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{outer} + frame, -kMaxCoordinate, kMaxCoordinate));
}

// The window procedure, guarded against a window destroyed meanwhile.
intptr_t Deliver(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    SWindowState* state = Find(window);
    // A dead window answers 0, just like a procedure that returns 0. Callers for whom the
    // difference matters, such as CreateWindowEx, ask Find as well.
    if (!state || !state->procedure) return 0;
    // The procedure may destroy this window or others, so state must not be used after this call,
    // nor any SWindowState pointer a caller got before it.
    return state->procedure(window, message, wParam, lParam);
}

// Reports 0 by 0 for a minimised window but leaves the stored client size alone, so it is still
// there on restore. Stored extents end at 16384, so each fits its 16-bit half of lParam.
void SendSize(WindowHandle window) {
    SWindowState* state = Find(window);
    if (!state) return;
    const uint32_t kind = state->minimized ? SIZE_MINIMIZED : state->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
    const int32_t width = state->minimized ? 0 : state->clientWidth;
    const int32_t height = state->minimized ? 0 : state->clientHeight;
    Deliver(window, WM_SIZE, kind, MakeLParam(width, height));
}

// Lets the procedure adjust the limits through WM_GETMINMAXINFO, then hands the smallest client
// size to the back end. Only minTrackSize is read back. The structure lives on this stack, so a
// handler must not keep its address.
void ApplyMinimumSize(WindowHandle window) {
    SWindowState* state = Find(window);
    if (!state) return;
    int32_t screenWidth = 0, screenHeight = 0;
    ScreenSize(screenWidth, screenHeight);
    SMinMaxInfo info;
    info.maxSize = {screenWidth, screenHeight};
    info.minTrackSize = {kMinTrackWidth, kMinTrackHeight};
    info.maxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    Deliver(window, WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(&info));
    // The handler may have destroyed the window or changed its style, so the state is fetched anew
    // before the frame is worked out.
    state = Find(window);
    if (!state) return;
    const SFrame frame = FrameOf(state->style);
    // The track size is an outer size. With a caption and sizing frame the default 136 by 39
    // becomes 136 - 8 = 128 by 39 - 27 - 4 = 8; the result never drops below 1.
    const int32_t width = std::max(1, info.minTrackSize.x - 2 * frame.side);
    const int32_t height = std::max(1, info.minTrackSize.y - frame.top - frame.bottom);
    System().SetMinimumClientSize(window, width, height);
}

// Sends WM_ACTIVATE to the old window first and then to the new one. Keyboard focus is not moved
// here; it follows when the new window's procedure passes the message on to DefWindowProc.
void Activate(WindowHandle window) {
    SLayer& layer = Layer();
    if (layer.active == window) return;
    const WindowHandle previous = layer.active;
    // Stored before either message goes out, so GetActiveWindow already gives the new window
    // inside both handlers.
    layer.active = window;
    if (SWindowState* old = Find(previous))
        Deliver(previous, WM_ACTIVATE, MakeWParam(WA_INACTIVE, old->minimized ? 1 : 0), reinterpret_cast<intptr_t>(window));
    if (SWindowState* state = Find(window))
        Deliver(window, WM_ACTIVATE, MakeWParam(WA_ACTIVE, state->minimized ? 1 : 0), reinterpret_cast<intptr_t>(previous));
}

// The window loses activation to another application (or to nothing).
void Deactivate(WindowHandle window) {
    SLayer& layer = Layer();
    // A loss reported late, after another window has become active, must not clear the newer one.
    if (layer.active != window) return;
    layer.active = nullptr;
    if (SWindowState* state = Find(window))
        Deliver(window, WM_ACTIVATE, MakeWParam(WA_INACTIVE, state->minimized ? 1 : 0), 0);
    // Tested after the message, because its handler may already have moved the focus elsewhere.
    if (layer.focus == window) SetFocus(nullptr);
}

// Where input goes: its own window, or for input without one the window
// with the focus. Input for a window destroyed meanwhile goes nowhere.
WindowHandle InputTarget(WindowHandle window) {
    SLayer& layer = Layer();
    // A handle that no longer exists gives null and does not fall through to the focus window,
    // which would then get input meant for another.
    if (window) return Find(window) ? window : nullptr;
    // Tried in order: focus, active window, then the oldest visible window. The last lets input
    // arrive before anything has been activated.
    if (Find(layer.focus)) return layer.focus;
    if (Find(layer.active)) return layer.active;
    for (auto& [id, state] : layer.windows) {
        if (state->visible) return HandleOf(id);
    }
    return nullptr;
}

// Bit 0x80 of an entry means down; bit 0x01 is the toggle and plays no part here.
bool IsDown(const uint8_t state[256], uint8_t key) { return (state[key] & 0x80) != 0; }

uint32_t MouseKeyFlags() {
    const uint8_t* keys = Layer().physical;
    uint32_t flags = 0;
    if (IsDown(keys, VK_LBUTTON)) flags |= MK_LBUTTON;
    if (IsDown(keys, VK_RBUTTON)) flags |= MK_RBUTTON;
    if (IsDown(keys, VK_MBUTTON)) flags |= MK_MBUTTON;
    if (IsDown(keys, VK_SHIFT)) flags |= MK_SHIFT;
    if (IsDown(keys, VK_CONTROL)) flags |= MK_CONTROL;
    return flags;
}

// The left or right code of a modifier, from the scan code and the
// extended flag of the message.
uint8_t SideKey(uint8_t virtualKey, intptr_t lParam) {
    // Reads the lParam layout of key messages: scan code in bits 16 to 23, extended flag in bit
    // 24. TranslateKey builds the same two fields before it calls here, so live and queued keys
    // are told apart alike.
    const bool extended = (lParam >> 24) & 1;
    const uint8_t scan = static_cast<uint8_t>((lParam >> 16) & 0xFF);
    switch (virtualKey) {
        // The two Shift keys differ in their scan code, while Ctrl and Alt differ in the extended
        // flag.
        case VK_SHIFT: return scan == 0x36 ? VK_RSHIFT : VK_LSHIFT;
        case VK_CONTROL: return extended ? VK_RCONTROL : VK_LCONTROL;
        case VK_MENU: return extended ? VK_RMENU : VK_LMENU;
        // Zero tells SetKey that the key has no left and right pair.
        default: return 0;
    }
}

// Records a key going down or up in a state array, with the pair code of a
// modifier and the toggle bit that flips on each press.
void SetKey(uint8_t state[256], uint8_t virtualKey, uint8_t side, bool down) {
    // Flips the toggle only on the step from up to down, so auto-repeat leaves it alone. From 0x00
    // a press gives 0x81, a repeat 0x81, the release 0x01, the next press 0x80 and its release
    // 0x00.
    auto press = [&](uint8_t key) {
        if (down) {
            if (!(state[key] & 0x80)) state[key] ^= 0x01;
            state[key] |= 0x80;
        } else {
            state[key] &= static_cast<uint8_t>(~0x80);
        }
    };
    if (side) {
        press(side);
        uint8_t left = 0, right = 0;
        switch (virtualKey) {
            case VK_SHIFT: left = VK_LSHIFT, right = VK_RSHIFT; break;
            case VK_CONTROL: left = VK_LCONTROL, right = VK_RCONTROL; break;
            // SideKey gives a side for Shift, Ctrl and Alt only, so what is left here is Alt.
            default: left = VK_LMENU, right = VK_RMENU; break;
        }
        // The shared code goes up only when both sides are up: with both Shift keys held, letting
        // go of the left one leaves VK_SHIFT down.
        const bool anyDown = IsDown(state, left) || IsDown(state, right);
        if (down || !anyDown) press(virtualKey);
        return;
    }
    press(virtualKey);
}

// Runs when PeekMessage removes a message, so GetKeyState answers for the moment of the message
// being handled and not for keys still waiting in the queue. Messages put in with PostMessage
// count as well.
void UpdateKeyState(const SMessage& message) {
    uint8_t* keys = Layer().keyState;
    switch (message.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP: {
            const auto key = static_cast<uint8_t>(message.wParam & 0xFF);
            const bool down = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
            SetKey(keys, key, SideKey(key, message.lParam), down);
            break;
        }
        case WM_LBUTTONDOWN: SetKey(keys, VK_LBUTTON, 0, true); break;
        case WM_LBUTTONUP: SetKey(keys, VK_LBUTTON, 0, false); break;
        case WM_RBUTTONDOWN: SetKey(keys, VK_RBUTTON, 0, true); break;
        case WM_RBUTTONUP: SetKey(keys, VK_RBUTTON, 0, false); break;
        case WM_MBUTTONDOWN: SetKey(keys, VK_MBUTTON, 0, true); break;
        case WM_MBUTTONUP: SetKey(keys, VK_MBUTTON, 0, false); break;
        default: break;
    }
}

void TranslateKey(const SInputEvent& event) {
    SLayer& layer = Layer();
    const WindowHandle target = InputTarget(event.window);
    const uint8_t key = event.virtualKey;
    // A key without a virtual key code makes no message and leaves no trace in the key state.
    if (key == 0) return;
    // Must be read before SetKey changes the entry; it is what marks a repeat further down.
    const bool wasDown = IsDown(layer.physical, key);
    const intptr_t sideBits = (static_cast<intptr_t>(event.scanCode) << 16) | (event.extended ? (intptr_t{1} << 24) : 0);
    // Recorded even when no window can take the key, or a release that arrives without a target
    // would leave the key down for good.
    SetKey(layer.physical, key, SideKey(key, sideBits), event.down);
    if (!target) return;
    // Alt turns keys into system keys, unless Ctrl is held with it (AltGr);
    // F10 is the menu key.
    const bool alt = IsDown(layer.physical, VK_MENU) || (key == VK_MENU && !event.down);
    const bool control = IsDown(layer.physical, VK_CONTROL);
    // When Alt itself is released the physical state is already up, which is why alt also accepts
    // that event; its release then goes out as WM_SYSKEYUP.
    const bool system = (alt && !control) || key == VK_F10;
    // The lParam of a key message: repeat count 1 in the low word, then scan code and extended
    // flag. For scan code 0x1E a first press gives 0x001E0001, a repeat 0x401E0001 and the release
    // 0xC01E0001.
    uint32_t bits = 1u | (static_cast<uint32_t>(event.scanCode) << 16) | (event.extended ? (1u << 24) : 0u);
    // Bit 29 says that Alt is held. F10 alone is a system key without it, and DefWindowProc tests
    // the bit before it takes F4 as a request to close.
    if (alt && system) bits |= 1u << 29;
    if (event.down) {
        if (wasDown) bits |= 1u << 30;
    } else {
        bits |= (1u << 30) | (1u << 31);
    }
    const uint32_t message = event.down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // Going through int32_t carries bit 31 into the upper half of a 64-bit lParam, so a release is
    // negative, as code written for 32 bits expects.
    Post(target, message, key, static_cast<intptr_t>(static_cast<int32_t>(bits)));
}

// Does nothing unless a composition is open, so callers need not check, and each end message
// answers one start message.
void EndComposition(WindowHandle target) {
    SLayer& layer = Layer();
    if (!layer.composing) return;
    layer.composing = false;
    Post(target, WM_IME_ENDCOMPOSITION, 0, 0);
}

void TranslateTextEditing(const SInputEvent& event) {
    SLayer& layer = Layer();
    const WindowHandle target = InputTarget(event.window);
    if (!target) return;
    // Empty text means the composition is over. Further changes to text that is not empty post
    // nothing, since only the start and the end are reported.
    if (event.text.empty()) {
        EndComposition(target);
    } else if (!layer.composing) {
        layer.composing = true;
        Post(target, WM_IME_STARTCOMPOSITION, 0, 0);
    }
}

void TranslateText(const SInputEvent& event) {
    const WindowHandle target = InputTarget(event.window);
    if (!target) return;
    // Committed text ends the composition that made it.
    EndComposition(target);
    // One WM_CHAR goes out for each byte, so a character of two bytes in the code page arrives as
    // two messages. The cast to unsigned char keeps a byte such as 0xE9 at 233 where char is
    // signed.
    for (const char byte : text::Utf8ToCodePageLossy(event.text))
        Post(target, WM_CHAR, static_cast<unsigned char>(byte), 1);
}

void TranslateMouse(const SInputEvent& event) {
    SLayer& layer = Layer();
    // A window with the capture gets all mouse moves and buttons, whichever window the event
    // names.
    WindowHandle target = Find(layer.capture) ? layer.capture : InputTarget(event.window);
    SWindowState* state = Find(target);
    if (!state) return;
    // Coordinates are the event window's; a capturing window gets them in
    // its own client coordinates.
    int32_t x = event.x, y = event.y;
    // Goes through screen coordinates. If the event's window starts at x 100 and the capturing one
    // at 300, an event at 50 becomes 50 + 100 - 300 = -150; negative values are normal under
    // capture.
    if (SWindowState* source = Find(InputTarget(event.window)); source && source != state) {
        x += source->clientX - state->clientX;
        y += source->clientY - state->clientY;
    }
    // Updated before the button check below, so even a button that makes no message moves the
    // known cursor.
    layer.cursor = {state->clientX + x, state->clientY + y};
    layer.cursorKnown = true;
    if (event.kind == SInputEvent::Kind::MouseMove) {
        Post(target, WM_MOUSEMOVE, MouseKeyFlags(), MakeLParam(x, y));
        return;
    }
    // The three tables share one index, the event's button number: 0 left, 1 right, 2 middle.
    static constexpr uint8_t kKeys[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    static constexpr uint32_t kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static constexpr uint32_t kUp[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    if (event.button < 0 || event.button > 2) return;
    // Comes before MouseKeyFlags is read, so a press carries its own button flag and the release
    // no longer does.
    SetKey(layer.physical, kKeys[event.button], 0, event.down);
    Post(target, event.down ? kDown[event.button] : kUp[event.button], MouseKeyFlags(), MakeLParam(x, y));
}

void TranslateWheel(const SInputEvent& event) {
    SLayer& layer = Layer();
    const WindowHandle target = InputTarget(event.window);
    if (!target) return;
    // The delta has to fit a signed 16-bit word: 273 * 120 = 32760 does, while 274 * 120 = 32880
    // would turn negative.
    const int32_t delta = std::clamp(event.wheel, -273, 273) * WHEEL_DELTA;
    // The wheel reports the cursor in screen coordinates.
    Post(target, WM_MOUSEWHEEL, MakeWParam(MouseKeyFlags(), static_cast<uint32_t>(delta)),
         MakeLParam(layer.cursor.x, layer.cursor.y));
}

// The window already is minimised, maximised or restored: the window
// procedure hears the system command and the layer's state follows reality
// whatever the procedure does with it.
void TranslateShowState(WindowHandle window, SInputEvent::Kind kind) {
    SWindowState* state = Find(window);
    if (!state) return;
    uint32_t command = SC_RESTORE;
    if (kind == SInputEvent::Kind::Minimized) {
        // ShowState sets the flag before it calls the back end, so an event that merely echoes a
        // ShowWindow call ends here and sends no second command.
        if (state->minimized) return;
        state->minimized = true;
        command = SC_MINIMIZE;
        SendSize(window);
    } else if (kind == SInputEvent::Kind::Maximized) {
        if (state->maximized && !state->minimized) return;
        state->maximized = true;
        state->minimized = false;
        // Unlike the other two cases this sends no WM_SIZE; a new extent reaches the procedure
        // through a Size event.
        command = SC_MAXIMIZE;
    } else {
        if (!state->minimized && !state->maximized) return;
        state->minimized = false;
        state->maximized = false;
        SendSize(window);
    }
    // If the procedure hands this to DefWindowProc, it comes back through ShowWindow to ShowState,
    // which finds the flags already set and changes nothing. If SendSize above led to the window's
    // destruction, Deliver ignores the call.
    Deliver(window, WM_SYSCOMMAND, command, 0);
}

// Keys, text and mouse choose their own targets and mostly end up in the queue. The other kinds
// need a living window's state; of these, focus, size, close and show changes call the procedure
// at once, before PeekMessage looks at the queue.
void Translate(const SInputEvent& event) {
    SLayer& layer = Layer();
    using Kind = SInputEvent::Kind;
    switch (event.kind) {
        case Kind::Key: TranslateKey(event); return;
        case Kind::Text: TranslateText(event); return;
        case Kind::TextEditing: TranslateTextEditing(event); return;
        case Kind::MouseMove:
        case Kind::MouseButton: TranslateMouse(event); return;
        case Kind::Wheel: TranslateWheel(event); return;
        default: break;
    }
    const WindowHandle window = InputTarget(event.window);
    SWindowState* state = Find(window);
    if (!state) return;
    switch (event.kind) {
        case Kind::Focus:
            if (event.down) {
                Activate(window);
            } else {
                Deactivate(window);
            }
            return;
        case Kind::Size: {
            const int32_t width = std::clamp(event.width, 0, kMaxClientSize);
            const int32_t height = std::clamp(event.height, 0, kMaxClientSize);
            // MoveWindow and SetFullScreen store the new size themselves, so an event repeating it
            // sends no second WM_SIZE.
            if (width == state->clientWidth && height == state->clientHeight) return;
            state->clientWidth = width;
            state->clientHeight = height;
            state->invalid = true;
            SendSize(window);
            return;
        }
        case Kind::Moved:
            // The event already gives the client position, so the frame is 0 and only the clamp is
            // wanted.
            state->clientX = ClientPosition(event.x, 0);
            state->clientY = ClientPosition(event.y, 0);
            return;
        case Kind::Expose: state->invalid = true; return;
        // Only asks. The window goes away if the procedure destroys it, as DefWindowProc does for
        // this message.
        case Kind::Close: Deliver(window, WM_CLOSE, 0, 0); return;
        case Kind::DropFile: state->pendingDrop.push_back(event.text); return;
        case Kind::DropComplete: {
            // Taken out before the checks below, so a refused drop does not leave its names to
            // turn up in the next one.
            std::vector<std::string> names = std::move(state->pendingDrop);
            state->pendingDrop.clear();
            if (!state->acceptFiles || names.empty()) return;
            SDropList list;
            for (const std::string& name : names) {
                std::string local;
                if (!text::Utf8ToCodePage(name, local)) continue;  // a name the runtime could not open
                list.names.push_back(std::move(local));
            }
            // When not one name could be converted there is no message, and no list that somebody
            // would have to free.
            if (list.names.empty()) return;
            const uintptr_t drop = layer.nextDropId++;
            layer.drops.emplace(drop, std::move(list));
            Post(window, WM_DROPFILES, drop, 0);
            return;
        }
        case Kind::Minimized:
        case Kind::Maximized:
        case Kind::Restored: TranslateShowState(window, event.kind); return;
        default: return;
    }
}

void PollSystem() {
    SLayer& layer = Layer();
    layer.events.clear();
    System().Poll(layer.events);
    // Translating may send messages whose handlers poll again.
    std::vector<SInputEvent> events = std::move(layer.events);
    // A moved-from vector has no promised content, so it is emptied before a nested poll fills it
    // again.
    layer.events.clear();
    for (const SInputEvent& event : events) Translate(event);
}

// WM_QUIT passes whatever the filters say, so a loop that asks for one window's messages still
// learns that it should stop. A null window, or a range of 0 to 0, means no filter.
bool Matches(const SMessage& message, WindowHandle window, uint32_t filterMin, uint32_t filterMax) {
    if (message.message == WM_QUIT) return true;
    if (window && message.window != window) return false;
    if (filterMin == 0 && filterMax == 0) return true;
    return message.message >= filterMin && message.message <= filterMax;
}

bool InRange(uint32_t message, uint32_t filterMin, uint32_t filterMax) {
    return (filterMin == 0 && filterMax == 0) || (message >= filterMin && message <= filterMax);
}

// Removes what refers to the window, but not the window itself, and sends no message while doing
// so. The back end is told only about a lost capture.
void ForgetWindow(WindowHandle window) {
    SLayer& layer = Layer();
    std::erase_if(layer.queue, [&](const SMessage& message) {
        if (message.window != window) return false;
        // Nobody can take this drop any more, so nobody would free it.
        if (message.message == WM_DROPFILES) layer.drops.erase(message.wParam);
        return true;
    });
    std::erase_if(layer.timers, [&](const STimer& timer) { return timer.window == window; });
    if (layer.capture == window) {
        layer.capture = nullptr;
        System().SetCapture(window, false);
    }
    if (layer.active == window) layer.active = nullptr;
    if (layer.focus == window) layer.focus = nullptr;
}

// Carries out the commands that change between minimised, maximised and normal. SendSize may
// destroy the window and with it state, so each case returns right after it.
void ShowState(WindowHandle window, int command, SWindowState& state) {
    detail::IWindowSystem& system = System();
    switch (command) {
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
            if (state.minimized) return;
            state.minimized = true;
            system.Minimize(window);
            SendSize(window);
            return;
        case SW_MAXIMIZE:
            if (state.maximized && !state.minimized) return;
            state.minimized = false;
            // The normal rectangle is saved only when coming from a window that is not maximised.
            // A maximised window brought back from minimised would otherwise overwrite it with its
            // maximised size.
            if (!state.maximized) {
                state.normalX = state.clientX;
                state.normalY = state.clientY;
                state.normalWidth = state.clientWidth;
                state.normalHeight = state.clientHeight;
            }
            state.maximized = true;
            system.Maximize(window);
            // Without a window manager nobody else works out the new size. On a 1024 by 768 screen
            // with a top frame of 27, the client area goes to (0, 27) and measures 1024 by 741.
            if (!system.HasWindowManager()) {
                const SFrame frame = FrameOf(state.style);
                int32_t width = 0, height = 0;
                ScreenSize(width, height);
                state.clientX = 0;
                state.clientY = frame.top;
                state.clientWidth = std::max(0, width);
                state.clientHeight = std::max(0, height - frame.top);
            }
            state.invalid = true;
            SendSize(window);
            return;
        case SW_RESTORE:
        case SW_SHOWNORMAL:
            if (!state.minimized && !state.maximized) return;
            // Leaves one state at a time: a window both minimised and maximised becomes maximised
            // again, and a second restore takes it to its normal size.
            if (state.minimized) {
                state.minimized = false;
                if (!state.maximized) system.Restore(window);
            } else {
                state.maximized = false;
                system.Restore(window);
                if (!system.HasWindowManager()) {
                    state.clientX = state.normalX;
                    state.clientY = state.normalY;
                    state.clientWidth = state.normalWidth;
                    state.clientHeight = state.normalHeight;
                }
            }
            state.invalid = true;
            SendSize(window);
            return;
        // Commands such as SW_SHOW change only visibility and activation, which ShowWindow handles
        // itself.
        default: return;
    }
}

}  // namespace

// The call to System() comes first because the back end is chosen only when it is first needed.
WindowBackend ActiveWindowBackend() {
    System();
    return Layer().backend;
}

// Refused while any window exists, because native windows belong to the back end that made them.
// The new one is created first, so a failure leaves the old one in use.
bool SelectWindowBackend(WindowBackend backend) {
    SLayer& layer = Layer();
    if (!layer.windows.empty()) return false;
    std::unique_ptr<detail::IWindowSystem> system =
        backend == WindowBackend::Sdl ? detail::CreateSdlWindowSystem() : detail::CreateHeadlessWindowSystem();
    if (!system) return false;
    layer.system.reset();
    layer.system = std::move(system);
    layer.backend = backend;
    // Messages, timers, drops and key state belong to the old session and are dropped; registered
    // classes and the id counters are kept.
    layer.queue.clear();
    layer.timers.clear();
    layer.drops.clear();
    layer.capture = layer.active = layer.focus = nullptr;
    std::memset(layer.keyState, 0, sizeof layer.keyState);
    std::memset(layer.physical, 0, sizeof layer.physical);
    layer.cursor = {};
    layer.cursorKnown = false;
    layer.composing = false;
    return true;
}

// Stores a copy. A name already taken gives false, and the first registration stays as it was.
bool RegisterWindowClass(const SWindowClass& windowClass) {
    if (windowClass.name.empty() || !windowClass.procedure) return false;
    return Layer().classes.emplace(windowClass.name, windowClass).second;
}

// Refused while a window of the class still exists, since such a window carries the class name and
// its procedure.
bool UnregisterWindowClass(std::string_view name) {
    SLayer& layer = Layer();
    auto it = layer.classes.find(name);
    if (it == layer.classes.end()) return false;
    for (const auto& [id, state] : layer.windows) {
        if (state->className == name) return false;
    }
    layer.classes.erase(it);
    return true;
}

bool IsWindowClassRegistered(std::string_view name) { return Layer().classes.contains(name); }

// Sends WM_NCCREATE, WM_CREATE, WM_GETMINMAXINFO and WM_SIZE in that order, then shows the window
// if asked. Returns null for an unknown class, a native window that cannot be made, a refusal by
// the procedure, or a window destroyed by one of its own handlers.
WindowHandle CreateWindowEx(uint32_t exStyle, std::string_view className, std::string_view title, uint32_t style,
                            int32_t x, int32_t y, int32_t width, int32_t height, WindowHandle parent,
                            const void* menu, void* instance, void* createParam) {
    SLayer& layer = Layer();
    detail::IWindowSystem& system = System();
    auto found = layer.classes.find(className);
    if (found == layer.classes.end()) return nullptr;
    // A window that is neither popup nor child is an overlapped one and gets a caption even if the
    // caller left it out.
    if (!(style & (WS_POPUP | WS_CHILD))) style |= WS_CAPTION | WS_CLIPSIBLINGS;
    // Held back so that the window is not shown before its handlers have run; ShowWindow sets the
    // bit again at the end.
    const bool showNow = (style & WS_VISIBLE) != 0;
    style &= ~WS_VISIBLE;

    const SFrame frame = FrameOf(style);
    int32_t screenWidth = 0, screenHeight = 0;
    ScreenSize(screenWidth, screenHeight);
    // A given width is an outer width, but the default is a client width: 648 with a sizing frame
    // and CW_USEDEFAULT both give 640.
    const int32_t clientWidth = width == CW_USEDEFAULT ? kDefaultClientWidth : ClientExtent(width, 2 * frame.side);
    const int32_t clientHeight =
        height == CW_USEDEFAULT ? kDefaultClientHeight : ClientExtent(height, int64_t{frame.top} + frame.bottom);
    // Worked out again from the clamped client size, so WM_CREATE is told the size the window
    // really has and not the one asked for.
    const int32_t outerWidth = clientWidth + 2 * frame.side;
    const int32_t outerHeight = clientHeight + frame.top + frame.bottom;
    // Centred on the screen: an outer width of 648 on 1024 starts at (1024 - 648) / 2 = 188. A
    // window larger than the screen starts at 0.
    if (x == CW_USEDEFAULT) x = std::max(0, (screenWidth - outerWidth) / 2);
    if (y == CW_USEDEFAULT) y = std::max(0, (screenHeight - outerHeight) / 2);

    auto owned = std::make_unique<SWindowState>();
    // Stays valid when owned moves into the map, because only the pointer moves and not the
    // object.
    SWindowState& state = *owned;
    state.id = layer.nextWindowId++;
    state.className = found->second.name;
    state.procedure = found->second.procedure;
    state.title.assign(title);
    state.style = style;
    state.exStyle = exStyle;
    state.clientX = ClientPosition(x, frame.side);
    state.clientY = ClientPosition(y, frame.top);
    state.clientWidth = clientWidth;
    state.clientHeight = clientHeight;
    state.menu = menu;
    state.parent = parent;
    const WindowHandle window = HandleOf(state.id);

    detail::SNativeWindow native;
    native.titleUtf8 = text::CodePageToUtf8Lossy(state.title);
    native.clientX = state.clientX;
    native.clientY = state.clientY;
    native.clientWidth = clientWidth;
    native.clientHeight = clientHeight;
    // One bit of WS_CAPTION is enough for a border here, while FrameOf wants both before it adds
    // the caption height.
    native.bordered = (style & WS_CAPTION) != 0 || (style & WS_THICKFRAME) != 0;
    native.resizable = (style & WS_THICKFRAME) != 0;
    // A window of a software picture class gets no OpenGL, and in return it is the kind that
    // ShowPicture accepts.
    native.openGL = (found->second.style & CS_SOFTWAREPICTURE) == 0;
    state.picture = !native.openGL;
    // The window is not in the map yet, so a failure needs no clean-up beyond owned freeing the
    // state.
    if (!system.CreateNative(window, native)) return nullptr;
    // Has to come before the first message: Deliver finds the procedure through this map.
    layer.windows.emplace(state.id, std::move(owned));

    SCreateStruct create;
    create.createParams = createParam;
    create.instance = instance;
    create.menu = menu;
    create.parent = parent;
    create.cx = outerWidth;
    create.cy = outerHeight;
    create.x = x;
    create.y = y;
    create.style = style;
    // A string_view need not end in a zero byte, but the create structure hands out C strings. The
    // copies live until this function returns, so a handler must not keep the pointers.
    const std::string nameCopy(title), classCopy(className);
    create.name = nameCopy.c_str();
    create.className = classCopy.c_str();
    create.exStyle = exStyle;

    // Zero means that the procedure refused, or that it destroyed the window itself. Find tells
    // the two apart; only a refused window still needs to be taken down, and it gets WM_NCDESTROY
    // without WM_DESTROY.
    if (Deliver(window, WM_NCCREATE, 0, reinterpret_cast<intptr_t>(&create)) == 0) {
        if (Find(window)) {
            Deliver(window, WM_NCDESTROY, 0, 0);
            ForgetWindow(window);
            system.DestroyNative(window);
            layer.windows.erase(IdOf(window));
        }
        return nullptr;
    }
    // Only -1 is a refusal here. DestroyWindow then sends the usual closing messages, and does
    // nothing if the window is already gone.
    if (!Find(window) || Deliver(window, WM_CREATE, 0, reinterpret_cast<intptr_t>(&create)) == -1) {
        DestroyWindow(window);
        return nullptr;
    }
    // A WM_CREATE handler can destroy the window and still return 0, so the result alone does not
    // show that it survived.
    if (!Find(window)) return nullptr;
    ApplyMinimumSize(window);
    SendSize(window);
    if (showNow && Find(window)) ShowWindow(window, SW_SHOW);
    return Find(window) ? window : nullptr;
}

bool DestroyWindow(WindowHandle window) {
    SLayer& layer = Layer();
    SWindowState* state = Find(window);
    if (!state) return false;
    // A handler of WM_DESTROY that calls DestroyWindow again gets true, and the outer call
    // finishes the work.
    if (state->destroying) return true;
    state->destroying = true;
    if (state->visible) {
        state->visible = false;
        System().SetVisible(window, false);
    }
    // Done before the closing messages, so capture, activation and focus are already given up when
    // WM_DESTROY arrives, and WM_KILLFOCUS is not sent.
    ForgetWindow(window);
    // The window is still in the map for both messages, so handlers can read its user data. A
    // WM_QUIT posted from here has no window and so outlives the second ForgetWindow.
    Deliver(window, WM_DESTROY, 0, 0);
    Deliver(window, WM_NCDESTROY, 0, 0);
    // Handlers may have set timers or posted to the dying window.
    ForgetWindow(window);
    System().DestroyNative(window);
    layer.windows.erase(IdOf(window));
    return true;
}

bool IsWindow(WindowHandle window) { return Find(window) != nullptr; }

intptr_t DefWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        // Anything but zero lets CreateWindowEx go on; a procedure that swallows this message and
        // returns 0 gets no window.
        case WM_NCCREATE: return 1;
        case WM_CLOSE: DestroyWindow(window); return 0;
        case WM_SYSCOMMAND:
            // The low four bits are not part of a system command and are masked off before the
            // comparison.
            switch (wParam & 0xFFF0) {
                case SC_CLOSE: SendMessage(window, WM_CLOSE, 0, 0); return 0;
                case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); return 0;
                case SC_MAXIMIZE: ShowWindow(window, SW_MAXIMIZE); return 0;
                case SC_RESTORE: ShowWindow(window, SW_RESTORE); return 0;
                default: return 0;
            }
        case WM_SYSKEYDOWN:
            // Alt+F4 goes on as SC_CLOSE, then WM_CLOSE, then DestroyWindow. Each step is sent to
            // the window's own procedure, which can stop it at any of them.
            if ((wParam & 0xFF) == VK_F4 && ((lParam >> 29) & 1)) SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        case WM_ACTIVATE:
            // The link from activation to keyboard focus: a procedure that keeps WM_ACTIVATE to
            // itself has to call SetFocus on its own.
            if (LoWord(wParam) != WA_INACTIVE) SetFocus(window);
            return 0;
        // Without this, a window that does not handle painting would stay invalid and PeekMessage
        // would offer WM_PAINT again and again.
        case WM_PAINT: ValidateRect(window, nullptr); return 0;
        default: return 0;
    }
}

// Calls the procedure at once, past the queue, so neither the filters nor the key state of
// PeekMessage are involved.
intptr_t SendMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return Deliver(window, message, wParam, lParam);
}

// A null window is allowed. Such a message can be taken from the queue, but DispatchMessage has
// nobody to give it to.
bool PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (window && !Find(window)) return false;
    Post(window, message, wParam, lParam);
    return true;
}

// The code goes through uint32_t into wParam, so -1 travels as 0xFFFFFFFF and is not widened to 64
// bits.
void PostQuitMessage(int32_t exitCode) {
    // Queued behind what is already posted, so that the end of a window's
    // destruction is handled before the loop stops.
    Post(nullptr, WM_QUIT, static_cast<uintptr_t>(static_cast<uint32_t>(exitCode)), 0);
}

// Offers queued messages first, then painting, then timers. Polling may call window procedures
// directly, so handlers can run even when this returns false.
bool PeekMessage(SMessage& message, WindowHandle window, uint32_t filterMin, uint32_t filterMax,
                 uint32_t removeFlags) {
    SLayer& layer = Layer();
    PollSystem();
    const bool remove = (removeFlags & PM_REMOVE) != 0;
    for (auto it = layer.queue.begin(); it != layer.queue.end(); ++it) {
        if (!Matches(*it, window, filterMin, filterMax)) continue;
        message = *it;
        if (remove) {
            layer.queue.erase(it);
            UpdateKeyState(message);
        }
        return true;
    }
    // Removing does not clear the invalid flag; BeginPaint or ValidateRect must. Timers are looked
    // at only when no window that passes the filter waits for painting.
    if (InRange(WM_PAINT, filterMin, filterMax)) {
        for (auto& [id, state] : layer.windows) {
            if (!state->invalid || !state->visible || (window && IdOf(window) != id)) continue;
            message = {HandleOf(id), WM_PAINT, 0, 0, Now32()};
            return true;
        }
    }
    if (InRange(WM_TIMER, filterMin, filterMax)) {
        const uint64_t now = clock::Milliseconds();
        for (STimer& timer : layer.timers) {
            if (now < timer.due || (window && timer.window != window)) continue;
            message = {timer.window, WM_TIMER, timer.id, 0, static_cast<uint32_t>(now)};
            // Counted from now and not from the missed time, so a late timer does not fire in a
            // burst: with interval 10 and due 100, taken at 135, it is next due at 145. Only
            // looking leaves it due.
            if (remove) timer.due = now + timer.interval;
            return true;
        }
    }
    return false;
}

// Looks only at the front of the queue and does not poll, so input the back end still holds is not
// seen.
bool IsInputNext(WindowHandle window) {
    const SLayer& layer = Layer();
    if (!window || layer.queue.empty() || layer.queue.front().window != window) return false;
    const uint32_t next = layer.queue.front().message;
    return (next >= WM_KEYFIRST && next <= WM_KEYLAST) || (next >= WM_MOUSEFIRST && next <= WM_MOUSELAST);
}

bool TranslateMessage(const SMessage& message) {
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return false;
    SLayer& layer = Layer();
    // With SDL, typed text already arrives as text events that TranslateText turns into WM_CHAR,
    // so printable keys must not make a second character here.
    const bool printable = layer.backend != WindowBackend::Sdl;
    const bool shift = IsDown(layer.keyState, VK_SHIFT);
    // Ctrl together with Alt is how AltGr shows up, and that should not make control characters.
    const bool control = IsDown(layer.keyState, VK_CONTROL) && !IsDown(layer.keyState, VK_MENU);
    const int character =
        keymap::CharacterFromKey(static_cast<uint8_t>(message.wParam & 0xFF), shift, control, printable);
    if (character < 0) return false;
    const uint32_t kind = message.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // Put at the front so that the character follows its own key press, ahead of keys already
    // waiting behind it.
    layer.queue.push_front({message.window, kind, static_cast<uintptr_t>(character), message.lParam, message.time});
    return true;
}

intptr_t DispatchMessage(const SMessage& message) {
    if (message.message == WM_QUIT) return 0;
    return Deliver(message.window, message.message, message.wParam, message.lParam);
}

uintptr_t SetTimer(WindowHandle window, uintptr_t id, uint32_t intervalMs) {
    SLayer& layer = Layer();
    if (!Find(window) || id == 0) return 0;
    // Windows raises intervals below 10 ms to 10 ms.
    intervalMs = std::max<uint32_t>(intervalMs, 10);
    const uint64_t due = clock::Milliseconds() + intervalMs;
    // The same window and id restart the existing timer with the new interval, so there is one
    // entry for each pair.
    for (STimer& timer : layer.timers) {
        if (timer.window == window && timer.id == id) {
            timer.interval = intervalMs;
            timer.due = due;
            return id;
        }
    }
    layer.timers.push_back({window, id, intervalMs, due});
    return id;
}

// WM_TIMER is not stored in the queue by the layer, so removing the entry also stops a timer that
// is already due.
bool KillTimer(WindowHandle window, uintptr_t id) {
    SLayer& layer = Layer();
    const size_t removed =
        std::erase_if(layer.timers, [&](const STimer& timer) { return timer.window == window && timer.id == id; });
    return removed != 0;
}

bool SetTextInputPosition(WindowHandle window, int32_t x, int32_t y) {
    if (!Find(window)) return false;
    System().SetTextInputPoint(window, x, y);
    return true;
}

// The end message goes out only if a composition was open, and it is posted, so the procedure sees
// it when the loop takes it.
void CancelTextComposition(WindowHandle window) {
    if (!Find(window)) return;
    System().ClearTextComposition();
    EndComposition(window);
}

// The title is kept in the runtime's code page for GetWindowText, while the back end gets UTF-8.
bool SetWindowText(WindowHandle window, std::string_view text) {
    SWindowState* state = Find(window);
    if (!state) return false;
    state->title.assign(text);
    System().SetTitle(window, text::CodePageToUtf8Lossy(state->title));
    return true;
}

std::string GetWindowText(WindowHandle window) {
    SWindowState* state = Find(window);
    return state ? state->title : std::string();
}

// The result tells whether the window was visible before, not whether the call worked: showing a
// hidden window gives false.
bool ShowWindow(WindowHandle window, int command) {
    SWindowState* state = Find(window);
    if (!state) return false;
    const bool wasVisible = state->visible;
    if (command == SW_HIDE) {
        if (!wasVisible) return false;
        state->visible = false;
        state->style &= ~WS_VISIBLE;
        System().SetVisible(window, false);
        // With a window manager, the loss of activation comes as a Focus event; without one it has
        // to be made here.
        if (!System().HasWindowManager()) Deactivate(window);
        return true;
    }
    if (!wasVisible) {
        state->visible = true;
        state->style |= WS_VISIBLE;
        state->invalid = true;
        System().SetVisible(window, true);
    }
    ShowState(window, command, *state);
    const bool activates = command != SW_SHOWNOACTIVATE && command != SW_SHOWNA && command != SW_SHOWMINNOACTIVE &&
                           command != SW_MINIMIZE;
    // ShowState may have run a handler that destroyed the window, so it is looked up again and
    // state is not touched.
    if (activates && !System().HasWindowManager() && Find(window)) Activate(window);
    return wasVisible;
}

bool IsWindowVisible(WindowHandle window) {
    SWindowState* state = Find(window);
    return state && state->visible;
}

bool IsIconic(WindowHandle window) {
    SWindowState* state = Find(window);
    return state && state->minimized;
}

bool IsZoomed(WindowHandle window) {
    SWindowState* state = Find(window);
    return state && state->maximized;
}

bool GetClientRect(WindowHandle window, SRect& rect) {
    SWindowState* state = Find(window);
    if (!state) return false;
    rect = {0, 0, state->clientWidth, state->clientHeight};
    return true;
}

// Adds the frame back around the client area. A client area of 640 by 480 at (192, 127) with a
// caption and sizing frame gives 188, 100, 836, 611.
bool GetWindowRect(WindowHandle window, SRect& rect) {
    SWindowState* state = Find(window);
    if (!state) return false;
    const SFrame frame = FrameOf(state->style);
    rect = {state->clientX - frame.side, state->clientY - frame.top, state->clientX + state->clientWidth + frame.side,
            state->clientY + state->clientHeight + frame.bottom};
    return true;
}

bool MoveWindow(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) {
    SWindowState* state = Find(window);
    if (!state) return false;
    const SFrame frame = FrameOf(state->style);
    const int32_t clientWidth = ClientExtent(width, 2 * frame.side);
    const int32_t clientHeight = ClientExtent(height, int64_t{frame.top} + frame.bottom);
    // Compared before the fields are overwritten. A move that keeps the size sends no WM_SIZE.
    const bool resized = clientWidth != state->clientWidth || clientHeight != state->clientHeight;
    state->clientX = ClientPosition(x, frame.side);
    state->clientY = ClientPosition(y, frame.top);
    state->clientWidth = clientWidth;
    state->clientHeight = clientHeight;
    if (repaint) state->invalid = true;
    System().SetClientGeometry(window, state->clientX, state->clientY, clientWidth, clientHeight);
    if (resized) SendSize(window);
    return true;
}

// Turns a wanted client rectangle into the outer one to ask for: 0, 0, 640, 480 with a caption and
// sizing frame becomes -4, -27, 644, 484. The menu flag is ignored, as a menu takes no room from
// the frame.
bool AdjustWindowRectEx(SRect& rect, uint32_t style, bool, uint32_t) {
    const SFrame frame = FrameOf(style);
    rect.left -= frame.side;
    rect.right += frame.side;
    rect.top -= frame.top;
    rect.bottom += frame.bottom;
    return true;
}

bool ClientToScreen(WindowHandle window, SPoint& point) {
    SWindowState* state = Find(window);
    if (!state) return false;
    point.x += state->clientX;
    point.y += state->clientY;
    return true;
}

bool ScreenToClient(WindowHandle window, SPoint& point) {
    SWindowState* state = Find(window);
    if (!state) return false;
    point.x -= state->clientX;
    point.y -= state->clientY;
    return true;
}

uint32_t GetWindowStyle(WindowHandle window) {
    SWindowState* state = Find(window);
    return state ? state->style : 0;
}

bool SetWindowStyle(WindowHandle window, uint32_t style) {
    SWindowState* state = Find(window);
    if (!state) return false;
    // A caller cannot show or hide the window through its style; the bit stays as ShowWindow left
    // it.
    style = (style & ~WS_VISIBLE) | (state->style & WS_VISIBLE);
    state->style = style;
    System().SetFrame(window, (style & WS_CAPTION) != 0 || (style & WS_THICKFRAME) != 0, (style & WS_THICKFRAME) != 0);
    // The smallest client size depends on the frame, so a new style means asking the procedure
    // again.
    ApplyMinimumSize(window);
    return true;
}

bool SetFullScreen(WindowHandle window, bool on, int32_t modeWidth, int32_t modeHeight) {
    SWindowState* state = Find(window);
    if (!state) return false;
    int32_t width = 0, height = 0;
    if (!System().SetFullScreen(window, on, modeWidth, modeHeight, width, height)) return false;
    state = Find(window);
    if (!state) return false;
    state->fullScreen = on;
    // Leaving full screen sets no geometry here; the client fields keep their values until an
    // event or MoveWindow changes them.
    if (!on) return true;
    width = std::clamp(width, 1, kMaxClientSize);
    height = std::clamp(height, 1, kMaxClientSize);
    const bool resized = width != state->clientWidth || height != state->clientHeight;
    state->clientX = 0;
    state->clientY = 0;
    state->clientWidth = width;
    state->clientHeight = height;
    state->invalid = true;
    if (resized) SendSize(window);
    return true;
}

bool IsFullScreenWindow(WindowHandle window) {
    SWindowState* state = Find(window);
    return state && state->fullScreen;
}

bool SetMenu(WindowHandle window, const void* menu) {
    SWindowState* state = Find(window);
    if (!state) return false;
    state->menu = menu;
    return true;
}

const void* GetMenu(WindowHandle window) {
    SWindowState* state = Find(window);
    return state ? state->menu : nullptr;
}

// Succeeds even before any position is known and then gives 0, 0; GetKnownCursorPos is the one
// that can tell the difference.
bool GetCursorPos(SPoint& point) {
    point = Layer().cursor;
    return true;
}

bool GetKnownCursorPos(SPoint& point) {
    const SLayer& layer = Layer();
    if (!layer.cursorKnown) return false;
    point = layer.cursor;
    return true;
}

bool SetCursorPos(const SPoint& point) {
    SLayer& layer = Layer();
    // Warped within a window that holds the point (window systems may not
    // let a program place the pointer anywhere else), else on the screen.
    WindowHandle over = nullptr;
    // Runs through to the end, so where windows overlap the one created last is taken. The right
    // and bottom edges are outside: a client area at 100 with width 640 holds 100 to 739.
    for (auto& [id, state] : layer.windows) {
        if (state->visible && !state->minimized && point.x >= state->clientX && point.y >= state->clientY &&
            point.x < state->clientX + state->clientWidth && point.y < state->clientY + state->clientHeight)
            over = HandleOf(id);
    }
    if (SWindowState* state = Find(over)) {
        System().WarpPointer(over, point.x - state->clientX, point.y - state->clientY);
    } else {
        System().WarpPointer(nullptr, point.x, point.y);
    }
    // Recorded at once, so a GetCursorPos right after the warp does not have to wait for a mouse
    // event.
    layer.cursor = point;
    layer.cursorKnown = true;
    return true;
}

// The rectangle is ignored and the whole window is marked, so several calls before the next paint
// make one WM_PAINT.
bool InvalidateRect(WindowHandle window, const SRect*, bool) {
    SWindowState* state = Find(window);
    if (!state) return false;
    state->invalid = true;
    return true;
}

bool ValidateRect(WindowHandle window, const SRect*) {
    SWindowState* state = Find(window);
    if (!state) return false;
    state->invalid = false;
    return true;
}

// Paints at once by calling the procedure, without waiting for the queue to run empty. A hidden
// window stays invalid and is painted after it is shown.
bool UpdateWindow(WindowHandle window) {
    SWindowState* state = Find(window);
    if (!state) return false;
    if (state->invalid && state->visible) Deliver(window, WM_PAINT, 0, 0);
    return true;
}

bool BeginPaint(WindowHandle window, SRect& invalidRect) {
    SWindowState* state = Find(window);
    if (!state) return false;
    invalidRect = {0, 0, state->clientWidth, state->clientHeight};
    // Cleared before the caller draws, so an InvalidateRect made during painting asks for another
    // paint and is not lost.
    state->invalid = false;
    return true;
}

// Nothing to release, since BeginPaint only reads the size and clears a flag.
void EndPaint(WindowHandle) {}

bool FillRect(WindowHandle window, const SRect& rect, uint32_t color) {
    SWindowState* state = Find(window);
    if (!state) return false;
    // Only what lies in the client area.
    const SRect clipped{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, state->clientWidth),
                        std::min(rect.bottom, state->clientHeight)};
    // A rectangle wholly outside the client area, or an empty one, is a success with nothing to
    // draw.
    if (clipped.right <= clipped.left || clipped.bottom <= clipped.top) return true;
    System().Fill(window, clipped, color);
    return true;
}

bool ShowPicture(WindowHandle window, const void* pixels, int32_t width, int32_t height, int32_t pitch) {
    SWindowState* state = Find(window);
    // Pixels take 4 bytes each and pitch is counted in bytes. The product is made in 64 bits
    // because a width of 536870912 would already overflow 32.
    if (!state || !state->picture || !pixels || width <= 0 || height <= 0 || pitch < int64_t{width} * 4)
        return false;
    // A picture larger than the client area is cut off at the right and bottom, not scaled; pitch
    // stays that of the full picture, so the rows still line up.
    const int32_t shownWidth = std::min(width, state->clientWidth);
    const int32_t shownHeight = std::min(height, state->clientHeight);
    if (shownWidth > 0 && shownHeight > 0)
        System().ShowPicture(window, static_cast<const uint8_t*>(pixels), shownWidth, shownHeight, pitch);
    return true;
}

WindowHandle SetCapture(WindowHandle window) {
    SLayer& layer = Layer();
    // Null comes back both for a dead window and when nothing had the capture before.
    if (!Find(window)) return nullptr;
    const WindowHandle previous = layer.capture;
    layer.capture = window;
    System().SetCapture(window, true);
    return previous;
}

bool ReleaseCapture() {
    SLayer& layer = Layer();
    const WindowHandle previous = layer.capture;
    layer.capture = nullptr;
    if (previous) System().SetCapture(previous, false);
    return true;
}

WindowHandle GetCapture() { return Layer().capture; }

WindowHandle GetActiveWindow() { return Layer().active; }

// The same as the active window, and null once Deactivate has run because another application took
// over.
WindowHandle GetForegroundWindow() { return Layer().active; }

WindowHandle GetFocus() { return Layer().focus; }

WindowHandle SetFocus(WindowHandle window) {
    SLayer& layer = Layer();
    if (window && !Find(window)) return nullptr;
    const WindowHandle previous = layer.focus;
    if (previous == window) return previous;
    // Set before the messages, so GetFocus inside either handler gives the new window.
    layer.focus = window;
    if (Find(previous)) Deliver(previous, WM_KILLFOCUS, reinterpret_cast<uintptr_t>(window), 0);
    // The WM_KILLFOCUS handler may have moved the focus or destroyed the window; in both cases
    // layer.focus no longer matches and WM_SETFOCUS is left out.
    if (window && layer.focus == window) Deliver(window, WM_SETFOCUS, reinterpret_cast<uintptr_t>(previous), 0);
    return previous;
}

uint32_t GetWindowProcessId(WindowHandle window) {
    return Find(window) ? static_cast<uint32_t>(getpid()) : 0;
}

int16_t GetKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) return 0;
    const uint8_t value = Layer().keyState[virtualKey];
    // A key that is down fills the upper bits, so the result is negative and callers can test its
    // sign: 0x81 becomes 0xFF81, which is -127, and 0x01 stays 1.
    return static_cast<int16_t>(((value & 0x80) ? 0xFF80u : 0u) | (value & 0x01u));
}

void GetKeyboardState(uint8_t state[256]) { std::memcpy(state, Layer().keyState, 256); }

// Changes only what GetKeyState and TranslateMessage see. The physical state is left alone, so the
// flags of new mouse messages still follow the real keys.
void SetKeyboardState(const uint8_t state[256]) { std::memcpy(Layer().keyState, state, 256); }

int32_t GetSystemMetrics(int index) {
    int32_t width = 0, height = 0;
    switch (index) {
        case SM_CXSCREEN: ScreenSize(width, height); return width;
        case SM_CYSCREEN: ScreenSize(width, height); return height;
        case SM_CYCAPTION: return kCaptionHeight;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME: return kDialogFrame;
        case SM_CYMENU: return kMenuHeight;
        case SM_CXFRAME:
        case SM_CYFRAME: return kSizingFrame;
        case SM_CXMINTRACK: return kMinTrackWidth;
        case SM_CYMINTRACK: return kMinTrackHeight;
        // Somewhat larger than the screen, so that a window can cover it with its frame outside:
        // 1024 gives 1024 + 2 * (4 + 3) = 1038.
        case SM_CXMAXTRACK: ScreenSize(width, height); return width + 2 * (kSizingFrame + kDialogFrame);
        case SM_CYMAXTRACK: ScreenSize(width, height); return height + 2 * (kSizingFrame + kDialogFrame);
        default: return 0;
    }
}

intptr_t SetWindowUserData(WindowHandle window, intptr_t value) {
    SWindowState* state = Find(window);
    if (!state) return 0;
    // Hands back the old value. A 0 can also mean that the window does not exist.
    return std::exchange(state->userData, value);
}

intptr_t GetWindowUserData(WindowHandle window) {
    SWindowState* state = Find(window);
    return state ? state->userData : 0;
}

void DragAcceptFiles(WindowHandle window, bool accept) {
    // Looked at only when a drop is complete, so a change made while names are still coming in
    // applies to that drop.
    if (SWindowState* state = Find(window)) state->acceptFiles = accept;
}

uint32_t DragQueryFile(uintptr_t drop, uint32_t index, char* buffer, uint32_t size) {
    SLayer& layer = Layer();
    auto it = layer.drops.find(drop);
    if (it == layer.drops.end()) return 0;
    const std::vector<std::string>& names = it->second.names;
    // The index 0xFFFFFFFF asks for the number of names instead of a name.
    if (index == 0xFFFFFFFFu) return static_cast<uint32_t>(names.size());
    if (index >= names.size()) return 0;
    const std::string& name = names[index];
    // The length leaves out the closing zero, so a caller needs one byte more than this for the
    // buffer.
    if (!buffer) return static_cast<uint32_t>(name.size());
    if (size == 0) return 0;
    // Keeps room for the closing zero: "readme.txt" into 5 bytes stores "read" and returns 4. The
    // check for size 0 above keeps size - 1 from wrapping round.
    const size_t copied = std::min<size_t>(name.size(), size - 1);
    std::memcpy(buffer, name.data(), copied);
    buffer[copied] = '\0';
    return static_cast<uint32_t>(copied);
}

// Whoever takes a WM_DROPFILES has to call this, or the list stays in the layer. An unknown or
// already finished drop is ignored.
void DragFinish(uintptr_t drop) { Layer().drops.erase(drop); }

}  // namespace platform
