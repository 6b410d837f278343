// The message numbers, key codes, styles and records of the window layer,
// with their documented Windows values, so that window procedures written
// against those shapes read the same here.
#pragma once

#include <cstdint>

#include "platform/window/handle.h"

namespace platform {

// A window procedure: the window, the message, wParam, lParam; the result.
using WindowProcedure = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// One message as the queue holds it. time: the layer clock's milliseconds
// (low 32 bits) when it was queued.
struct SMessage {
    WindowHandle window = nullptr;
    // Pointer-wide wParam and lParam let a message carry an address, such as that of an
    // SCreateStruct; the packing helpers at the end of the header fill only the low 32 bits.
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    // Wraps to 0 after about 49.7 days, so ages must come from unsigned subtraction: 0x00000010 -
    // 0xFFFFFFF0 gives 0x20, which is 32 ms.
    uint32_t time = 0;
};

// Doubles as a size in SMinMaxInfo, with x the width and y the height.
struct SPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// The right and bottom edges lie outside the area: {10, 20, 110, 70} covers 100 by 50 pixels. The
// SDL backend's Fill skips a rectangle whose right <= left or bottom <= top.
struct SRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// What WM_NCCREATE and WM_CREATE carry in lParam; createParams comes first,
// where window wrappers look for it.
struct SCreateStruct {
    // At offset 0 the address in lParam is also the address of this field, so a wrapper can read
    // it through a void** without knowing the struct. A field added before it would break that.
    void* createParams = nullptr;
    void* instance = nullptr;
    const void* menu = nullptr;
    WindowHandle parent = nullptr;
    // Height comes before width and y before x, the reverse of SPoint. A positional initialiser
    // ending its geometry with 480, 640, 20, 10 describes a 640 by 480 window at (10, 20).
    int32_t cy = 0;
    int32_t cx = 0;
    int32_t y = 0;
    int32_t x = 0;
    uint32_t style = 0;
    // Bare pointers that the struct never frees; the strings must stay alive while a window
    // procedure reads them.
    const char* name = nullptr;
    const char* className = nullptr;
    uint32_t exStyle = 0;
};

// What WM_GETMINMAXINFO fills in (lParam points to it).
struct SMinMaxInfo {
    // Holds the place of the documented first member, which keeps maxSize at byte 8.
    SPoint reserved;
    SPoint maxSize;
    SPoint maxPosition;
    SPoint minTrackSize;
    SPoint maxTrackSize;
};

// Messages.
inline constexpr uint32_t WM_NULL = 0x0000;
inline constexpr uint32_t WM_CREATE = 0x0001;
inline constexpr uint32_t WM_DESTROY = 0x0002;
// In Windows lParam packs the client area's position, which can be negative on either axis, so it
// is read with GetXLParam and GetYLParam.
inline constexpr uint32_t WM_MOVE = 0x0003;
// In Windows lParam packs the new client width (low) and height (high) as unsigned words, so
// LoWord and HiWord read them.
inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_ACTIVATE = 0x0006;
inline constexpr uint32_t WM_SETFOCUS = 0x0007;
inline constexpr uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr uint32_t WM_SETTEXT = 0x000C;
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_SHOWWINDOW = 0x0018;
inline constexpr uint32_t WM_GETMINMAXINFO = 0x0024;
inline constexpr uint32_t WM_SETFONT = 0x0030;
inline constexpr uint32_t WM_NOTIFY = 0x004E;
inline constexpr uint32_t WM_NCCREATE = 0x0081;
inline constexpr uint32_t WM_NCDESTROY = 0x0082;
// A bound for filtering ranges, not a message of its own. It equals WM_KEYDOWN, so the two cannot
// both be case labels in one switch. The range runs up to and including WM_KEYLAST and leaves out
// the WM_IME_ messages from 0x010D on.
inline constexpr uint32_t WM_KEYFIRST = 0x0100;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_CHAR = 0x0102;
// The WM_SYS variants sit 4 above their plain forms; in Windows they report keys pressed with Alt
// held, and F10.
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr uint32_t WM_SYSCHAR = 0x0106;
inline constexpr uint32_t WM_KEYLAST = 0x0109;
inline constexpr uint32_t WM_IME_STARTCOMPOSITION = 0x010D;
inline constexpr uint32_t WM_IME_ENDCOMPOSITION = 0x010E;
inline constexpr uint32_t WM_IME_COMPOSITION = 0x010F;
inline constexpr uint32_t WM_INITDIALOG = 0x0110;
inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr uint32_t WM_TIMER = 0x0113;
inline constexpr uint32_t WM_HSCROLL = 0x0114;
inline constexpr uint32_t WM_VSCROLL = 0x0115;
inline constexpr uint32_t WM_MENUSELECT = 0x011F;
inline constexpr uint32_t WM_MOUSEFIRST = 0x0200;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
// Buttons run left, right, middle in steps of 3, each as down, up, double click. That is the order
// of the SDL backend's button numbers 0, 1, 2, so a press is 0x0201 + 3 * button: the middle one
// gives 0x0207.
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
// Also the upper bound WM_MOUSELAST, so a mouse range filter includes the wheel. In Windows its
// lParam holds screen coordinates, while the other mouse messages here use client ones.
inline constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr uint32_t WM_MOUSELAST = 0x020A;
inline constexpr uint32_t WM_SIZING = 0x0214;
inline constexpr uint32_t WM_CAPTURECHANGED = 0x0215;
inline constexpr uint32_t WM_DROPFILES = 0x0233;
// In Windows, numbers from here up to 0x7FFF are left to window classes for their own messages;
// lower ones belong to the system.
inline constexpr uint32_t WM_USER = 0x0400;

// WM_ACTIVATE: LOWORD(wParam); HIWORD(wParam) is non-zero while minimised.
inline constexpr uint32_t WA_INACTIVE = 0;
// Take LoWord before comparing: a wParam of 0x00010000 is non-zero, yet its low word is
// WA_INACTIVE.
inline constexpr uint32_t WA_ACTIVE = 1;
inline constexpr uint32_t WA_CLICKACTIVE = 2;

// WM_SIZE: wParam.
inline constexpr uint32_t SIZE_RESTORED = 0;
inline constexpr uint32_t SIZE_MINIMIZED = 1;
inline constexpr uint32_t SIZE_MAXIMIZED = 2;

// WM_SYSCOMMAND: wParam & 0xFFF0.
inline constexpr uint32_t SC_SIZE = 0xF000;
// The mask matters because Windows uses the low four bits itself: 0xF012 & 0xFFF0 gives 0xF010, a
// move, which a plain comparison would miss.
inline constexpr uint32_t SC_MOVE = 0xF010;
inline constexpr uint32_t SC_MINIMIZE = 0xF020;
inline constexpr uint32_t SC_MAXIMIZE = 0xF030;
inline constexpr uint32_t SC_CLOSE = 0xF060;
inline constexpr uint32_t SC_KEYMENU = 0xF100;
inline constexpr uint32_t SC_RESTORE = 0xF120;
inline constexpr uint32_t SC_SCREENSAVE = 0xF140;
inline constexpr uint32_t SC_MONITORPOWER = 0xF170;

// WM_HSCROLL and WM_VSCROLL: LOWORD(wParam), the track position in HIWORD.
inline constexpr uint32_t SB_LINEUP = 0;
inline constexpr uint32_t SB_LINEDOWN = 1;
inline constexpr uint32_t SB_PAGEUP = 2;
inline constexpr uint32_t SB_PAGEDOWN = 3;
// In Windows only this code and SB_THUMBTRACK carry a position in HIWORD: tracking repeats during
// the drag, and this one ends it.
inline constexpr uint32_t SB_THUMBPOSITION = 4;
inline constexpr uint32_t SB_THUMBTRACK = 5;
inline constexpr uint32_t SB_TOP = 6;
inline constexpr uint32_t SB_BOTTOM = 7;
inline constexpr uint32_t SB_ENDSCROLL = 8;

// Mouse messages: the buttons and modifiers held, in wParam.
inline constexpr uint32_t MK_LBUTTON = 0x0001;
// These are bits to be combined: left button with Shift is 0x0005. Wheel messages keep their delta
// in the high word, so test the low word there.
inline constexpr uint32_t MK_RBUTTON = 0x0002;
inline constexpr uint32_t MK_SHIFT = 0x0004;
inline constexpr uint32_t MK_CONTROL = 0x0008;
// Not next to the other two buttons, so 1 << button does not work: for button 2 it would give
// 0x0004, which is MK_SHIFT.
inline constexpr uint32_t MK_MBUTTON = 0x0010;

// One notch of the wheel.
inline constexpr int32_t WHEEL_DELTA = 120;

// GetSystemMetrics.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
// Second names for the DLGFRAME indices, as SIZEFRAME is for FRAME below; a switch may list only
// one name of each pair.
inline constexpr int SM_CXFIXEDFRAME = 7;
inline constexpr int SM_CYFIXEDFRAME = 8;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CXSIZEFRAME = 32;
inline constexpr int SM_CYSIZEFRAME = 33;
inline constexpr int SM_CXMINTRACK = 34;
inline constexpr int SM_CYMINTRACK = 35;
inline constexpr int SM_CXMAXTRACK = 59;
inline constexpr int SM_CYMAXTRACK = 60;

// Equals INT32_MIN, a marker rather than a coordinate. Check for it before doing arithmetic, since
// subtracting even 1 from it overflows.
inline constexpr int32_t CW_USEDEFAULT = static_cast<int32_t>(0x80000000u);

// Window styles.
inline constexpr uint32_t WS_OVERLAPPED = 0x00000000;
// WS_OVERLAPPED is 0 and cannot be tested with &; a window is overlapped when neither this bit nor
// WS_CHILD is set.
inline constexpr uint32_t WS_POPUP = 0x80000000;
inline constexpr uint32_t WS_CHILD = 0x40000000;
inline constexpr uint32_t WS_MINIMIZE = 0x20000000;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_DISABLED = 0x08000000;
inline constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000;
inline constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
inline constexpr uint32_t WS_MAXIMIZE = 0x01000000;
// Two bits, WS_BORDER | WS_DLGFRAME. Test with (style & WS_CAPTION) == WS_CAPTION, because a bare
// border alone already makes the & non-zero.
inline constexpr uint32_t WS_CAPTION = 0x00C00000;
inline constexpr uint32_t WS_BORDER = 0x00800000;
inline constexpr uint32_t WS_DLGFRAME = 0x00400000;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;
inline constexpr uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;
// The sum of WS_CAPTION (0x00C00000), WS_SYSMENU, WS_THICKFRAME and both box bits (together
// 0x000F0000).
inline constexpr uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000;

// Class styles (kept with the class; the layer redraws whole windows anyway).
inline constexpr uint32_t CS_VREDRAW = 0x0001;
inline constexpr uint32_t CS_HREDRAW = 0x0002;
// In Windows a class without this bit gets a second ordinary button-down message in place of the
// double-click one.
inline constexpr uint32_t CS_DBLCLKS = 0x0008;
// The layer's own: windows of the class show pictures the runtime draws
// itself (ShowPicture) and never get an OpenGL context.
inline constexpr uint32_t CS_SOFTWAREPICTURE = 0x40000000;

// PeekMessage.
inline constexpr uint32_t PM_NOREMOVE = 0x0000;
inline constexpr uint32_t PM_REMOVE = 0x0001;

// ShowWindow.
inline constexpr int SW_HIDE = 0;
// Commands, not bits: SW_MAXIMIZE (3) is not a mix of 1 and 2, so compare the whole value.
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_MAXIMIZE = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;

// Accelerator entry flags.
inline constexpr uint8_t FVIRTKEY = 0x01;
// Set when the entry's key is a virtual-key code rather than a character. Ctrl+S as a virtual key
// has flags 0x01 | 0x08 = 0x09 and key 0x53.
inline constexpr uint8_t FSHIFT = 0x04;
inline constexpr uint8_t FCONTROL = 0x08;
inline constexpr uint8_t FALT = 0x10;

// Virtual-key codes.
inline constexpr uint8_t VK_LBUTTON = 0x01;
inline constexpr uint8_t VK_RBUTTON = 0x02;
inline constexpr uint8_t VK_CANCEL = 0x03;
inline constexpr uint8_t VK_MBUTTON = 0x04;
inline constexpr uint8_t VK_BACK = 0x08;
inline constexpr uint8_t VK_TAB = 0x09;
inline constexpr uint8_t VK_CLEAR = 0x0C;
inline constexpr uint8_t VK_RETURN = 0x0D;
// Shift, Control and Menu (the Alt key) name no side; the codes from VK_LSHIFT on do.
inline constexpr uint8_t VK_SHIFT = 0x10;
inline constexpr uint8_t VK_CONTROL = 0x11;
inline constexpr uint8_t VK_MENU = 0x12;
inline constexpr uint8_t VK_PAUSE = 0x13;
inline constexpr uint8_t VK_CAPITAL = 0x14;
inline constexpr uint8_t VK_KANA = 0x15;
inline constexpr uint8_t VK_KANJI = 0x19;
inline constexpr uint8_t VK_ESCAPE = 0x1B;
inline constexpr uint8_t VK_CONVERT = 0x1C;
inline constexpr uint8_t VK_NONCONVERT = 0x1D;
inline constexpr uint8_t VK_SPACE = 0x20;
// Page Up, with VK_NEXT as Page Down.
inline constexpr uint8_t VK_PRIOR = 0x21;
inline constexpr uint8_t VK_NEXT = 0x22;
inline constexpr uint8_t VK_END = 0x23;
inline constexpr uint8_t VK_HOME = 0x24;
inline constexpr uint8_t VK_LEFT = 0x25;
inline constexpr uint8_t VK_UP = 0x26;
inline constexpr uint8_t VK_RIGHT = 0x27;
inline constexpr uint8_t VK_DOWN = 0x28;
inline constexpr uint8_t VK_SELECT = 0x29;
inline constexpr uint8_t VK_PRINT = 0x2A;
inline constexpr uint8_t VK_EXECUTE = 0x2B;
inline constexpr uint8_t VK_SNAPSHOT = 0x2C;
inline constexpr uint8_t VK_INSERT = 0x2D;
inline constexpr uint8_t VK_DELETE = 0x2E;
inline constexpr uint8_t VK_HELP = 0x2F;
// '0'..'9' and 'A'..'Z' are their own codes.
inline constexpr uint8_t VK_LWIN = 0x5B;
inline constexpr uint8_t VK_RWIN = 0x5C;
inline constexpr uint8_t VK_APPS = 0x5D;
inline constexpr uint8_t VK_SLEEP = 0x5F;
// Keypad digits are 0x60 + digit, apart from the main row: keypad 7 is 0x67, while '7' is 0x37.
inline constexpr uint8_t VK_NUMPAD0 = 0x60;
inline constexpr uint8_t VK_NUMPAD1 = 0x61;
inline constexpr uint8_t VK_NUMPAD2 = 0x62;
inline constexpr uint8_t VK_NUMPAD3 = 0x63;
inline constexpr uint8_t VK_NUMPAD4 = 0x64;
inline constexpr uint8_t VK_NUMPAD5 = 0x65;
inline constexpr uint8_t VK_NUMPAD6 = 0x66;
inline constexpr uint8_t VK_NUMPAD7 = 0x67;
inline constexpr uint8_t VK_NUMPAD8 = 0x68;
inline constexpr uint8_t VK_NUMPAD9 = 0x69;
inline constexpr uint8_t VK_MULTIPLY = 0x6A;
inline constexpr uint8_t VK_ADD = 0x6B;
inline constexpr uint8_t VK_SEPARATOR = 0x6C;
inline constexpr uint8_t VK_SUBTRACT = 0x6D;
inline constexpr uint8_t VK_DECIMAL = 0x6E;
inline constexpr uint8_t VK_DIVIDE = 0x6F;
// Function keys are contiguous, F(n) = 0x70 + n - 1, so F11 is 0x7A. Lowercase letters are not key
// codes: 'p' is 0x70 and would read as F1.
inline constexpr uint8_t VK_F1 = 0x70;
inline constexpr uint8_t VK_F2 = 0x71;
inline constexpr uint8_t VK_F3 = 0x72;
inline constexpr uint8_t VK_F4 = 0x73;
inline constexpr uint8_t VK_F5 = 0x74;
inline constexpr uint8_t VK_F6 = 0x75;
inline constexpr uint8_t VK_F7 = 0x76;
inline constexpr uint8_t VK_F8 = 0x77;
inline constexpr uint8_t VK_F9 = 0x78;
inline constexpr uint8_t VK_F10 = 0x79;
inline constexpr uint8_t VK_F11 = 0x7A;
inline constexpr uint8_t VK_F12 = 0x7B;
inline constexpr uint8_t VK_F13 = 0x7C;
inline constexpr uint8_t VK_F14 = 0x7D;
inline constexpr uint8_t VK_F15 = 0x7E;
inline constexpr uint8_t VK_F16 = 0x7F;
inline constexpr uint8_t VK_F17 = 0x80;
inline constexpr uint8_t VK_F18 = 0x81;
inline constexpr uint8_t VK_F19 = 0x82;
inline constexpr uint8_t VK_F20 = 0x83;
inline constexpr uint8_t VK_F21 = 0x84;
inline constexpr uint8_t VK_F22 = 0x85;
inline constexpr uint8_t VK_F23 = 0x86;
inline constexpr uint8_t VK_F24 = 0x87;
inline constexpr uint8_t VK_NUMLOCK = 0x90;
inline constexpr uint8_t VK_SCROLL = 0x91;
// Each left code is followed by its right one, in the order of the sideless codes: 0x10 + (code -
// 0xA0) / 2 turns VK_RCONTROL (0xA3) into VK_CONTROL (0x11).
inline constexpr uint8_t VK_LSHIFT = 0xA0;
inline constexpr uint8_t VK_RSHIFT = 0xA1;
inline constexpr uint8_t VK_LCONTROL = 0xA2;
inline constexpr uint8_t VK_RCONTROL = 0xA3;
inline constexpr uint8_t VK_LMENU = 0xA4;
inline constexpr uint8_t VK_RMENU = 0xA5;
// The numbered OEM keys change character with the layout; on a US one this is the semicolon key.
// The codes jump from 0xC0 to 0xDB, so they cannot be walked as one range.
inline constexpr uint8_t VK_OEM_1 = 0xBA;
inline constexpr uint8_t VK_OEM_PLUS = 0xBB;
inline constexpr uint8_t VK_OEM_COMMA = 0xBC;
inline constexpr uint8_t VK_OEM_MINUS = 0xBD;
inline constexpr uint8_t VK_OEM_PERIOD = 0xBE;
inline constexpr uint8_t VK_OEM_2 = 0xBF;
inline constexpr uint8_t VK_OEM_3 = 0xC0;
inline constexpr uint8_t VK_OEM_4 = 0xDB;
inline constexpr uint8_t VK_OEM_5 = 0xDC;
inline constexpr uint8_t VK_OEM_6 = 0xDD;
inline constexpr uint8_t VK_OEM_7 = 0xDE;
inline constexpr uint8_t VK_OEM_102 = 0xE2;

// Packing of wParam and lParam.
constexpr uint16_t LoWord(uintptr_t value) { return static_cast<uint16_t>(value & 0xFFFFu); }
// Reads bits 16 to 31 only, so the sign extension MakeLParam leaves in a 64-bit value does not
// disturb it.
constexpr uint16_t HiWord(uintptr_t value) { return static_cast<uint16_t>((value >> 16) & 0xFFFFu); }
// Each half is cut to 16 bits so that a negative low part cannot spill into the high one: (-5, 10)
// packs to 0x000AFFFB, and GetXLParam gives back -5. Coordinates outside -32768..32767 do not
// survive: 40000 comes back as -25536.
constexpr intptr_t MakeLParam(int32_t low, int32_t high) {
    // Passing through int32_t sign-extends the result where intptr_t is 64 bits wide, so a
    // negative high part makes the whole lParam negative.
    return static_cast<intptr_t>(static_cast<int32_t>((static_cast<uint32_t>(low) & 0xFFFFu) |
                                                      ((static_cast<uint32_t>(high) & 0xFFFFu) << 16)));
}
// Unlike MakeLParam this stays unsigned and is zero-extended.
constexpr uintptr_t MakeWParam(uint32_t low, uint32_t high) {
    return static_cast<uintptr_t>((low & 0xFFFFu) | ((high & 0xFFFFu) << 16));
}
// Signed coordinates of mouse messages (windows may report points left of
// or above the client area while the mouse is captured).
constexpr int32_t GetXLParam(intptr_t lParam) { return static_cast<int16_t>(LoWord(static_cast<uintptr_t>(lParam))); }
// The int16_t cast restores the sign: 0xFFFE0005 gives y = -2, where HiWord alone would give
// 65534.
constexpr int32_t GetYLParam(intptr_t lParam) { return static_cast<int16_t>(HiWord(static_cast<uintptr_t>(lParam))); }
// A wParam of 0xFF880000 gives -120, one notch back towards the user. Sixteen bits hold at most
// 273 whole notches either way.
constexpr int32_t GetWheelDelta(uintptr_t wParam) { return static_cast<int16_t>(HiWord(wParam)); }

}  // namespace platform
