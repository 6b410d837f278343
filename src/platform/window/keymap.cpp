/*
 * Translates between SDL scancodes, Windows virtual keys with their keyboard scan codes, key names
 * and typed characters. The functions keep no state and search constant tables from the top, so
 * where a virtual key has several rows the order of the rows decides the result. A name goes
 * through VirtualKeyFromName to a virtual key, which FromVirtualKey completes with a scan code and
 * CharacterFromKey turns into a character. The name and character lookups answer -1 when there is
 * no match, while the two key code lookups always return a structure.
 */
#include "platform/window/keymap.h"

#include "platform/window/win_messages.h"

#include <SDL_scancode.h>

#include <cctype>
#include <charconv>
#include <string>

namespace platform::keymap {
namespace {

// One physical key. The extended flag separates keys that share a scan code: 0x1C is the main
// Enter key without it and the keypad's Enter with it. A virtual key may stand in several rows,
// and FromVirtualKey takes the first, so the main or left-hand key has to come before its twin.
struct SEntry {
    int scancode;
    uint8_t virtualKey;
    uint8_t scanCode;
    bool extended;
};

// Virtual keys of the punctuation keys follow a US layout; the keys are
// named by position, so they keep their codes on other layouts as they do on
// Windows with the same physical keyboard.
constexpr SEntry kKeys[] = {
    {SDL_SCANCODE_A, 'A', 0x1E, false},
    {SDL_SCANCODE_B, 'B', 0x30, false},
    {SDL_SCANCODE_C, 'C', 0x2E, false},
    {SDL_SCANCODE_D, 'D', 0x20, false},
    {SDL_SCANCODE_E, 'E', 0x12, false},
    {SDL_SCANCODE_F, 'F', 0x21, false},
    {SDL_SCANCODE_G, 'G', 0x22, false},
    {SDL_SCANCODE_H, 'H', 0x23, false},
    {SDL_SCANCODE_I, 'I', 0x17, false},
    {SDL_SCANCODE_J, 'J', 0x24, false},
    {SDL_SCANCODE_K, 'K', 0x25, false},
    {SDL_SCANCODE_L, 'L', 0x26, false},
    {SDL_SCANCODE_M, 'M', 0x32, false},
    {SDL_SCANCODE_N, 'N', 0x31, false},
    {SDL_SCANCODE_O, 'O', 0x18, false},
    {SDL_SCANCODE_P, 'P', 0x19, false},
    {SDL_SCANCODE_Q, 'Q', 0x10, false},
    {SDL_SCANCODE_R, 'R', 0x13, false},
    {SDL_SCANCODE_S, 'S', 0x1F, false},
    {SDL_SCANCODE_T, 'T', 0x14, false},
    {SDL_SCANCODE_U, 'U', 0x16, false},
    {SDL_SCANCODE_V, 'V', 0x2F, false},
    {SDL_SCANCODE_W, 'W', 0x11, false},
    {SDL_SCANCODE_X, 'X', 0x2D, false},
    {SDL_SCANCODE_Y, 'Y', 0x15, false},
    {SDL_SCANCODE_Z, 'Z', 0x2C, false},
    {SDL_SCANCODE_1, '1', 0x02, false},
    {SDL_SCANCODE_2, '2', 0x03, false},
    {SDL_SCANCODE_3, '3', 0x04, false},
    {SDL_SCANCODE_4, '4', 0x05, false},
    {SDL_SCANCODE_5, '5', 0x06, false},
    {SDL_SCANCODE_6, '6', 0x07, false},
    {SDL_SCANCODE_7, '7', 0x08, false},
    {SDL_SCANCODE_8, '8', 0x09, false},
    {SDL_SCANCODE_9, '9', 0x0A, false},
    {SDL_SCANCODE_0, '0', 0x0B, false},
    {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C, false},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01, false},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E, false},
    {SDL_SCANCODE_TAB, VK_TAB, 0x0F, false},
    {SDL_SCANCODE_SPACE, VK_SPACE, 0x39, false},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS, 0x0C, false},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, 0x0D, false},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, 0x1A, false},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, 0x1B, false},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5, 0x2B, false},
    {SDL_SCANCODE_NONUSHASH, VK_OEM_5, 0x2B, false},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0x27, false},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, 0x28, false},
    {SDL_SCANCODE_GRAVE, VK_OEM_3, 0x29, false},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA, 0x33, false},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, 0x34, false},
    {SDL_SCANCODE_SLASH, VK_OEM_2, 0x35, false},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A, false},
    {SDL_SCANCODE_F1, VK_F1, 0x3B, false},
    {SDL_SCANCODE_F2, VK_F1 + 1, 0x3C, false},
    {SDL_SCANCODE_F3, VK_F1 + 2, 0x3D, false},
    {SDL_SCANCODE_F4, VK_F1 + 3, 0x3E, false},
    {SDL_SCANCODE_F5, VK_F1 + 4, 0x3F, false},
    {SDL_SCANCODE_F6, VK_F1 + 5, 0x40, false},
    {SDL_SCANCODE_F7, VK_F1 + 6, 0x41, false},
    {SDL_SCANCODE_F8, VK_F1 + 7, 0x42, false},
    {SDL_SCANCODE_F9, VK_F1 + 8, 0x43, false},
    {SDL_SCANCODE_F10, VK_F1 + 9, 0x44, false},
    {SDL_SCANCODE_F11, VK_F1 + 10, 0x57, false},
    {SDL_SCANCODE_F12, VK_F1 + 11, 0x58, false},
    {SDL_SCANCODE_F13, VK_F1 + 12, 0x64, false},
    {SDL_SCANCODE_F14, VK_F1 + 13, 0x65, false},
    {SDL_SCANCODE_F15, VK_F1 + 14, 0x66, false},
    {SDL_SCANCODE_F16, VK_F1 + 15, 0x67, false},
    {SDL_SCANCODE_F17, VK_F1 + 16, 0x68, false},
    {SDL_SCANCODE_F18, VK_F1 + 17, 0x69, false},
    {SDL_SCANCODE_F19, VK_F1 + 18, 0x6A, false},
    {SDL_SCANCODE_F20, VK_F1 + 19, 0x6B, false},
    {SDL_SCANCODE_F21, VK_F1 + 20, 0x6C, false},
    {SDL_SCANCODE_F22, VK_F1 + 21, 0x6D, false},
    {SDL_SCANCODE_F23, VK_F1 + 22, 0x6E, false},
    {SDL_SCANCODE_F24, VK_F1 + 23, 0x76, false},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0x37, true},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, 0x46, false},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, 0x45, false},
    {SDL_SCANCODE_INSERT, VK_INSERT, 0x52, true},
    {SDL_SCANCODE_HOME, VK_HOME, 0x47, true},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, 0x49, true},
    {SDL_SCANCODE_DELETE, VK_DELETE, 0x53, true},
    {SDL_SCANCODE_END, VK_END, 0x4F, true},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0x51, true},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, 0x4D, true},
    {SDL_SCANCODE_LEFT, VK_LEFT, 0x4B, true},
    {SDL_SCANCODE_DOWN, VK_DOWN, 0x50, true},
    {SDL_SCANCODE_UP, VK_UP, 0x48, true},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, 0x45, true},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0x35, true},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0x37, false},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, 0x4A, false},
    {SDL_SCANCODE_KP_PLUS, VK_ADD, 0x4E, false},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x1C, true},
    {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, 0x4F, false},
    {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, 0x50, false},
    {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, 0x51, false},
    {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, 0x4B, false},
    {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, 0x4C, false},
    {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, 0x4D, false},
    {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, 0x47, false},
    {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, 0x48, false},
    {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, 0x49, false},
    {SDL_SCANCODE_KP_0, VK_NUMPAD0, 0x52, false},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, 0x53, false},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102, 0x56, false},
    {SDL_SCANCODE_APPLICATION, VK_APPS, 0x5D, true},
    {SDL_SCANCODE_INTERNATIONAL1, 0xC1, 0x73, false},
    {SDL_SCANCODE_INTERNATIONAL2, VK_KANA, 0x70, false},
    {SDL_SCANCODE_INTERNATIONAL3, VK_OEM_5, 0x7D, false},
    {SDL_SCANCODE_INTERNATIONAL4, VK_CONVERT, 0x79, false},
    {SDL_SCANCODE_INTERNATIONAL5, VK_NONCONVERT, 0x7B, false},
    {SDL_SCANCODE_LCTRL, VK_CONTROL, 0x1D, false},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT, 0x2A, false},
    {SDL_SCANCODE_LALT, VK_MENU, 0x38, false},
    {SDL_SCANCODE_LGUI, VK_LWIN, 0x5B, true},
    {SDL_SCANCODE_RCTRL, VK_CONTROL, 0x1D, true},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT, 0x36, false},
    {SDL_SCANCODE_RALT, VK_MENU, 0x38, true},
    {SDL_SCANCODE_RGUI, VK_RWIN, 0x5C, true},
};

struct SName {
    const char* name;
    uint8_t virtualKey;
};

// Several names may lead to one key, as RETURN and ENTER do. Letters, digits, F1 to F24 and
// NUMPAD0 to NUMPAD9 are missing because VirtualKeyFromName works them out by rule. Names stand
// here without the VK_ prefix, which is removed before the search.
constexpr SName kNames[] = {
    {"LBUTTON", VK_LBUTTON}, {"RBUTTON", VK_RBUTTON},   {"MBUTTON", VK_MBUTTON},   {"BACK", VK_BACK},
    {"TAB", VK_TAB},         {"CLEAR", VK_CLEAR},       {"RETURN", VK_RETURN},     {"ENTER", VK_RETURN},
    {"SHIFT", VK_SHIFT},     {"CONTROL", VK_CONTROL},   {"CTRL", VK_CONTROL},      {"MENU", VK_MENU},
    {"ALT", VK_MENU},        {"PAUSE", VK_PAUSE},       {"CAPITAL", VK_CAPITAL},   {"ESCAPE", VK_ESCAPE},
    {"ESC", VK_ESCAPE},      {"SPACE", VK_SPACE},       {"PRIOR", VK_PRIOR},       {"NEXT", VK_NEXT},
    {"END", VK_END},         {"HOME", VK_HOME},         {"LEFT", VK_LEFT},         {"UP", VK_UP},
    {"RIGHT", VK_RIGHT},     {"DOWN", VK_DOWN},         {"SNAPSHOT", VK_SNAPSHOT}, {"INSERT", VK_INSERT},
    {"DELETE", VK_DELETE},   {"LWIN", VK_LWIN},         {"RWIN", VK_RWIN},         {"APPS", VK_APPS},
    {"MULTIPLY", VK_MULTIPLY}, {"ADD", VK_ADD},         {"SUBTRACT", VK_SUBTRACT}, {"DECIMAL", VK_DECIMAL},
    {"DIVIDE", VK_DIVIDE},   {"NUMLOCK", VK_NUMLOCK},   {"SCROLL", VK_SCROLL},     {"LSHIFT", VK_LSHIFT},
    {"RSHIFT", VK_RSHIFT},   {"LCONTROL", VK_LCONTROL}, {"RCONTROL", VK_RCONTROL}, {"LMENU", VK_LMENU},
    {"RMENU", VK_RMENU},     {"OEM_1", VK_OEM_1},       {"OEM_PLUS", VK_OEM_PLUS}, {"OEM_COMMA", VK_OEM_COMMA},
    {"OEM_MINUS", VK_OEM_MINUS}, {"OEM_PERIOD", VK_OEM_PERIOD}, {"OEM_2", VK_OEM_2}, {"OEM_3", VK_OEM_3},
    {"OEM_4", VK_OEM_4},     {"OEM_5", VK_OEM_5},       {"OEM_6", VK_OEM_6},       {"OEM_7", VK_OEM_7},
};

// Characters of the punctuation keys, unshifted and shifted.
struct SPunctuation {
    uint8_t virtualKey;
    char plain;
    char shifted;
};

// The space bar and the keypad operators repeat their character, so Shift does not change them. A
// key without a row, such as VK_OEM_102, gives no character.
constexpr SPunctuation kPunctuation[] = {
    {VK_OEM_1, ';', ':'},      {VK_OEM_PLUS, '=', '+'}, {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'},
    {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},    {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},
    {VK_OEM_5, '\\', '|'},     {VK_OEM_6, ']', '}'},    {VK_OEM_7, '\'', '"'},    {VK_SPACE, ' ', ' '},
    {VK_MULTIPLY, '*', '*'},   {VK_ADD, '+', '+'},      {VK_SUBTRACT, '-', '-'},  {VK_DECIMAL, '.', '.'},
    {VK_DIVIDE, '/', '/'},
};

// Indexed by the digit itself, so it starts with the character over 0, not the one over 1: index 0
// is ')' and index 2 is '@'.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

// Compares byte by byte. The sizes are checked first so that one index is valid in both, and the
// casts matter because toupper is undefined for negative char values.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace

// Each scancode has one row, so the order of the table does not matter here. The keypad's Enter
// gives VK_RETURN, 0x1C and the extended flag. A scancode without a row gives a default SKeyCode.
SKeyCode FromScancode(int scancode) {
    for (const SEntry& entry : kKeys) {
        if (entry.scancode == scancode) return {entry.virtualKey, entry.scanCode, entry.extended};
    }
    return {};
}

SKeyCode FromVirtualKey(uint8_t virtualKey) {
    // The table holds only the general Shift, Control and Alt keys, so the sided ones are answered
    // here. The result carries the general virtual key, and the side survives in the scan code or
    // the extended flag: VK_RSHIFT becomes VK_SHIFT with 0x36, VK_RCONTROL becomes VK_CONTROL with
    // 0x1D extended.
    switch (virtualKey) {
        case VK_LSHIFT: return {VK_SHIFT, 0x2A, false};
        case VK_RSHIFT: return {VK_SHIFT, 0x36, false};
        case VK_LCONTROL: return {VK_CONTROL, 0x1D, false};
        case VK_RCONTROL: return {VK_CONTROL, 0x1D, true};
        case VK_LMENU: return {VK_MENU, 0x38, false};
        case VK_RMENU: return {VK_MENU, 0x38, true};
        default: break;
    }
    // The first row wins: VK_RETURN gives the main Enter key, VK_CONTROL the left one, and
    // VK_OEM_5 gives 0x2B rather than the 0x7D of a later row.
    for (const SEntry& entry : kKeys) {
        if (entry.virtualKey == virtualKey) return {entry.virtualKey, entry.scanCode, entry.extended};
    }
    // Keys outside the table, such as VK_LBUTTON or VK_CLEAR, keep their virtual key and get scan
    // code 0.
    return {virtualKey, 0, false};
}

// Tries the forms in turn: one character, a number, a function key, a keypad digit, then the
// table. Case is ignored throughout. A result other than -1 lies between 1 and 254, so it fits the
// uint8_t the other functions take.
int VirtualKeyFromName(std::string_view name) {
    // A bare "VK_" is too short to be stripped; it matches nothing below and ends as -1.
    if (name.size() > 3 && EqualsIgnoringCase(name.substr(0, 3), "VK_")) name.remove_prefix(3);
    if (name.empty()) return -1;
    // A single digit names the key, not a code: "7" gives '7', which is 55, while "07" and "0x7"
    // reach the number branch and give 7.
    if (name.size() == 1) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
        return -1;
    }
    if (std::isdigit(static_cast<unsigned char>(name[0]))) {
        int base = 10;
        // from_chars does not accept a 0x prefix, so it is removed first. "0x0D" and "13" both
        // give 13. A lone "0x" stays decimal and fails below, because parsing stops at the x.
        if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
            name.remove_prefix(2);
            base = 16;
        }
        int value = -1;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), value, base);
        // The number has to use up the whole name, so "13x" is refused, as are 0 and 255.
        if (error != std::errc() || end != name.data() + name.size() || value < 1 || value > 254) return -1;
        return value;
    }
    // "F11" gives VK_F1 + 10. The letter F alone was answered above as a single character, and
    // "F25" falls through to the table, where it finds nothing.
    if (EqualsIgnoringCase(name.substr(0, 1), "F") && name.size() <= 3) {
        int number = 0;
        const auto [end, error] = std::from_chars(name.data() + 1, name.data() + name.size(), number);
        if (error == std::errc() && end == name.data() + name.size() && number >= 1 && number <= 24)
            return VK_F1 + number - 1;
    }
    // The exact length admits one digit only, so "NUMPAD10" does not match.
    if (name.size() == 7 && EqualsIgnoringCase(name.substr(0, 6), "NUMPAD") && name[6] >= '0' && name[6] <= '9')
        return VK_NUMPAD0 + (name[6] - '0');
    for (const SName& entry : kNames) {
        if (EqualsIgnoringCase(name, entry.name)) return entry.virtualKey;
    }
    return -1;
}

// The order of the tests sets their precedence: the four editing keys, then Control, then
// printable characters. Caps Lock plays no part; only the shift argument selects the case.
int CharacterFromKey(uint8_t virtualKey, bool shift, bool control, bool printable) {
    // These keys give their control character whatever the modifiers, and even when printable is
    // false.
    switch (virtualKey) {
        case VK_RETURN: return '\r';
        case VK_BACK: return '\b';
        case VK_TAB: return '\t';
        case VK_ESCAPE: return 0x1B;
        default: break;
    }
    // Control with a letter gives its place in the alphabet, so C gives 67 - 65 + 1 = 3. With
    // other keys it gives nothing, and Shift makes no difference.
    if (control) {
        if (virtualKey >= 'A' && virtualKey <= 'Z') return virtualKey - 'A' + 1;
        return -1;
    }
    // Without printable, only the results above are possible.
    if (!printable) return -1;
    // Virtual keys of letters equal their capitals, so Shift returns the code itself, and
    // otherwise 'A' (65) becomes 'a' (97).
    if (virtualKey >= 'A' && virtualKey <= 'Z') return shift ? virtualKey : virtualKey - 'A' + 'a';
    if (virtualKey >= '0' && virtualKey <= '9') return shift ? kShiftedDigits[virtualKey - '0'] : virtualKey;
    // Keypad digits ignore Shift.
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD9) return '0' + (virtualKey - VK_NUMPAD0);
    for (const SPunctuation& entry : kPunctuation) {
        if (entry.virtualKey == virtualKey) return shift ? entry.shifted : entry.plain;
    }
    return -1;
}

}  // namespace platform::keymap
