// The window layer: top-level windows with Win32-like window procedures, one
// message queue for the (main) thread, timers, mouse capture and the
// keyboard-state array, over one of two back ends chosen once:
//   sdl       real windows and input through SDL2;
//   headless  no window system; input comes from a script (headless_input.h).
// TOVAR_BACKEND=sdl|headless chooses; without it, sdl when a display is
// available (DISPLAY or WAYLAND_DISPLAY set), headless otherwise.
//
// Everything here runs on the main thread. Texts (titles, dropped file names,
// characters) are in the runtime's code page; the layer converts to and from
// UTF-8 at the window system.
//
// Messages the system would send (creation, activation, focus, size, close,
// WM_SYSCOMMAND) are delivered straight to the window procedure, during
// PeekMessage when they come from the window system. Input, WM_CHAR,
// WM_DROPFILES, posted messages, WM_QUIT, WM_PAINT and WM_TIMER come out of
// PeekMessage, in that order of priority: the posted queue (input included,
// in arrival order), then WM_QUIT, then WM_PAINT, then WM_TIMER.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/window/win_messages.h"

namespace platform {

enum class WindowBackend { Sdl, Headless };

// The back end in use; chosen from the environment at the first call.
WindowBackend ActiveWindowBackend();
// Switches the back end. Only while no window exists; false otherwise, or
// when SDL's video cannot start. Tears the layer's state down (queue, timers,
// key state, capture) so that the next user starts clean.
bool SelectWindowBackend(WindowBackend backend);

// Window classes are names: registering one twice fails, as does
// unregistering one that a window still uses.
struct SWindowClass {
    std::string name;
    WindowProcedure procedure = nullptr;
    uint32_t style = 0;
};
bool RegisterWindowClass(const SWindowClass& windowClass);
bool UnregisterWindowClass(std::string_view name);
bool IsWindowClassRegistered(std::string_view name);

// Creates a top-level window of a registered class; its procedure gets
// WM_NCCREATE (returning 0 fails the creation), WM_CREATE (returning -1
// destroys it again and fails), WM_GETMINMAXINFO (whose minimum tracking
// size becomes the window's minimum size), WM_SIZE and, with WS_VISIBLE, the
// showing. Both creation messages carry an SCreateStruct in
// lParam whose createParams is createParam. x/y/width/height give the window
// rectangle (frame included), CW_USEDEFAULT where the layer may choose. An
// overlapped window (neither WS_POPUP nor WS_CHILD) always gets a caption.
// Null on failure.
WindowHandle CreateWindowEx(uint32_t exStyle, std::string_view className, std::string_view title, uint32_t style,
                            int32_t x, int32_t y, int32_t width, int32_t height, WindowHandle parent,
                            const void* menu, void* instance, void* createParam);
// Sends WM_DESTROY then WM_NCDESTROY and forgets the window: its timers,
// queued messages, capture, focus and activation go with it. False for a
// handle that names no window.
bool DestroyWindow(WindowHandle window);
bool IsWindow(WindowHandle window);

// What a window procedure does with a message it does not handle:
// WM_NCCREATE → 1; WM_CLOSE → DestroyWindow; WM_SYSCOMMAND SC_CLOSE →
// WM_CLOSE, SC_MINIMIZE/SC_MAXIMIZE/SC_RESTORE → ShowWindow; Alt+F4
// (WM_SYSKEYDOWN) → WM_SYSCOMMAND SC_CLOSE; WM_ACTIVATE (active) → SetFocus;
// WM_PAINT → validates; everything else → 0.
intptr_t DefWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Calls the window procedure at once; 0 for a handle that names no window.
intptr_t SendMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Appends to the queue; a null window posts to the thread. False for a
// handle that names no window.
bool PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// WM_QUIT (wParam = exitCode) comes out once every message posted before
// this call has been taken.
void PostQuitMessage(int32_t exitCode);

// Takes (PM_REMOVE) or looks at (PM_NOREMOVE) the next message for window
// (null: any) within [filterMin, filterMax] (0, 0: any). Polls the back end
// first and delivers what the window system sends. Never blocks. Taking a
// key or mouse-button message updates the keyboard-state array.
bool PeekMessage(SMessage& message, WindowHandle window, uint32_t filterMin, uint32_t filterMax,
                 uint32_t removeFlags);
// Whether the next message already queued (the back end is not polled) is a
// key or mouse message for the window: a window answering input with a
// paint may leave it to the WM_PAINT that comes once they are taken, and
// paint once for a burst of them.
bool IsInputNext(WindowHandle window);
// WM_KEYDOWN/WM_SYSKEYDOWN of a key that yields a character queues WM_CHAR
// (or WM_SYSCHAR) to be taken next. With SDL, text-input events bring the
// printable characters, so keys make only the control characters (Return,
// Backspace, Tab, Escape, Ctrl+letter). True when something was queued.
bool TranslateMessage(const SMessage& message);
// Calls the procedure of the message's window; 0 without one.
intptr_t DispatchMessage(const SMessage& message);

// WM_TIMER (wParam = id) is made by PeekMessage once the interval has passed
// on the layer clock, only when nothing else is waiting, and at most one is
// pending per timer however long the pump was away. Setting an existing id
// restarts it. Returns id, 0 on failure (no window, id 0).
uintptr_t SetTimer(WindowHandle window, uintptr_t id, uint32_t intervalMs);
bool KillTimer(WindowHandle window, uintptr_t id);

// Text input: typed text arrives as WM_CHAR bytes in the code page (a
// two-byte character as two messages). While the input method composes,
// WM_IME_STARTCOMPOSITION comes first and WM_IME_ENDCOMPOSITION when the
// composition is committed or dropped. Text input stays on for the life of
// the window.
// Places the input method's composition at a point of the client area.
bool SetTextInputPosition(WindowHandle window, int32_t x, int32_t y);
// Drops the composition in progress, if any.
void CancelTextComposition(WindowHandle window);

// Titles are code-page text.
bool SetWindowText(WindowHandle window, std::string_view text);
std::string GetWindowText(WindowHandle window);

// SW_* commands; returns whether the window was visible before. Showing
// (other than the NOACTIVATE/NA/minimised forms) activates the window in
// the headless back end; with SDL the window manager decides.
bool ShowWindow(WindowHandle window, int command);
bool IsWindowVisible(WindowHandle window);
bool IsIconic(WindowHandle window);
bool IsZoomed(WindowHandle window);

// Geometry: the client rectangle is (0, 0, width, height); the window
// rectangle is in screen coordinates, frame included. The frame is counted
// from the style (caption, sizing or dialog frame) with the metrics of
// GetSystemMetrics. A menu bar takes no room of it: the runtime draws its
// menu bar over the picture.
bool GetClientRect(WindowHandle window, SRect& rect);
bool GetWindowRect(WindowHandle window, SRect& rect);
// Moves and sizes by the window rectangle; a changed client size sends
// WM_SIZE.
bool MoveWindow(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint);
// Grows a client rectangle to the window rectangle of that style; a menu
// adds nothing (see above).
bool AdjustWindowRectEx(SRect& rect, uint32_t style, bool hasMenu, uint32_t exStyle);
bool ClientToScreen(WindowHandle window, SPoint& point);
bool ScreenToClient(WindowHandle window, SPoint& point);
uint32_t GetWindowStyle(WindowHandle window);
// Changes the frame (caption, sizing) the window system shows.
bool SetWindowStyle(WindowHandle window, uint32_t style);
// Full screen: the window covers the screen without a frame. With a mode
// size the screen switches to the smallest display mode at least that large;
// with (0, 0) the desktop mode stays. Off gives the desktop mode back; the
// caller then puts its frame and rectangle back. The client size follows
// (WM_SIZE). False, nothing changed, when the window system refuses.
bool SetFullScreen(WindowHandle window, bool on, int32_t modeWidth, int32_t modeHeight);
bool IsFullScreenWindow(WindowHandle window);
// The menu bar is drawn by the runtime; the layer only records the menu,
// and no size changes.
bool SetMenu(WindowHandle window, const void* menu);
const void* GetMenu(WindowHandle window);

// The last cursor position the layer saw, in screen coordinates.
bool GetCursorPos(SPoint& point);
// The same, but false (point untouched) until a mouse event or a warp has
// given the cursor a position.
bool GetKnownCursorPos(SPoint& point);
// Moves the pointer to a point in screen coordinates.
bool SetCursorPos(const SPoint& point);

// WM_PAINT is made while a window's area is invalid; BeginPaint (or
// ValidateRect, or DefWindowProc of WM_PAINT) makes it valid again.
bool InvalidateRect(WindowHandle window, const SRect* rect, bool erase);
bool ValidateRect(WindowHandle window, const SRect* rect);
// Sends WM_PAINT at once when the area is invalid.
bool UpdateWindow(WindowHandle window);
bool BeginPaint(WindowHandle window, SRect& invalidRect);
void EndPaint(WindowHandle window);
// Paints a rectangle of the client area in one colour (0x00BBGGRR) on the
// system's window: what a window shows before a device presents its frames
// there. False for a handle that names no window.
bool FillRect(WindowHandle window, const SRect& rect, uint32_t color);

// Copies a picture (32-bit 0x00RRGGBB pixels, rows top-down, pitch bytes
// apart) to the top left of the client area of a window whose class has
// CS_SOFTWAREPICTURE; what lies outside the client area is cut. False for a
// handle that names no such window or a picture without pixels.
bool ShowPicture(WindowHandle window, const void* pixels, int32_t width, int32_t height, int32_t pitch);

// Mouse capture: the window keeps getting mouse messages while buttons are
// held outside it. SetCapture returns the window that had it.
WindowHandle SetCapture(WindowHandle window);
bool ReleaseCapture();
WindowHandle GetCapture();

// The active (foreground) window and the window with the keyboard focus.
WindowHandle GetActiveWindow();
WindowHandle GetForegroundWindow();
WindowHandle GetFocus();
// Moves the focus: WM_KILLFOCUS to the old window, WM_SETFOCUS to the new.
// Returns the old one.
WindowHandle SetFocus(WindowHandle window);
// The process that owns the window: this one, or 0 for no window.
uint32_t GetWindowProcessId(WindowHandle window);

// The keyboard-state array: bit 0x80 held, bit 0x01 toggled. The layer
// updates it as key and button messages are taken from the queue.
int16_t GetKeyState(int virtualKey);
void GetKeyboardState(uint8_t state[256]);
void SetKeyboardState(const uint8_t state[256]);

// Screen size (the desktop, or 1920 x 1080 headless) and the frame metrics
// the window rectangle is counted with; 0 for an index not listed in
// win_messages.h.
int32_t GetSystemMetrics(int index);

// An opaque per-window value for the window's owner (dialog wrappers keep
// their object here). Returns the previous value.
intptr_t SetWindowUserData(WindowHandle window, intptr_t value);
intptr_t GetWindowUserData(WindowHandle window);

// Dropped files: only windows that accept them get WM_DROPFILES, whose
// wParam is the drop handle. DragQueryFile with index 0xFFFFFFFF gives the
// count; with a null buffer the name's length; otherwise it copies at most
// size - 1 bytes and a 0 and returns the bytes copied. DragFinish frees it.
void DragAcceptFiles(WindowHandle window, bool accept);
uint32_t DragQueryFile(uintptr_t drop, uint32_t index, char* buffer, uint32_t size);
void DragFinish(uintptr_t drop);

}  // namespace platform
