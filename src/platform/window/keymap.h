// The one table between SDL's scancodes (USB usage ids, independent of the
// keyboard layout), virtual-key codes and the set-1 scan codes that key
// messages carry in lParam; key names for input scripts; the characters keys
// make for TranslateMessage (a US layout).
#pragma once

#include <cstdint>
#include <string_view>

namespace platform::keymap {

struct SKeyCode {
    uint8_t virtualKey = 0;  // 0: no virtual key
    uint8_t scanCode = 0;
    bool extended = false;
};

// By SDL scancode; virtualKey 0 for keys the runtime has no code for.
SKeyCode FromScancode(int scancode);
// The key of a virtual-key code (the left one of a pair, the main block
// before the keypad); just the code when no scancode makes it.
SKeyCode FromVirtualKey(uint8_t virtualKey);

// "A", "F11", "RETURN", "VK_RETURN", "0x0D", "13", ...; -1 when unknown.
int VirtualKeyFromName(std::string_view name);

// The character a key makes, or -1: with printable false only the control
// characters (Return, Backspace, Tab, Escape, Ctrl+letter).
int CharacterFromKey(uint8_t virtualKey, bool shift, bool control, bool printable);

}  // namespace platform::keymap
