// Accelerator tables: keys that stand for menu commands, matched on key-down
// before the message is dispatched.
#pragma once

#include <cstdint>
#include <span>

#include "platform/window/win_messages.h"

namespace platform {

struct AcceleratorTableTag;
using AcceleratorHandle = AcceleratorTableTag*;

// flags: FVIRTKEY with any of FSHIFT, FCONTROL, FALT; key: a virtual-key
// code; command: the id WM_COMMAND carries. Entries without FVIRTKEY (keys
// by character) are not supported and never match.
struct SAccelerator {
    uint8_t flags = FVIRTKEY;
    uint16_t key = 0;
    uint16_t command = 0;
};

// Null for an empty table.
AcceleratorHandle CreateAcceleratorTable(std::span<const SAccelerator> entries);
bool DestroyAcceleratorTable(AcceleratorHandle table);

// When message is a WM_KEYDOWN or WM_SYSKEYDOWN whose key and held Shift,
// Ctrl and Alt (from the keyboard-state array) match an entry exactly, sends
// WM_COMMAND (LOWORD: command, HIWORD: 1) to window and returns 1, so that
// the key-down is not dispatched; 0 otherwise.
int TranslateAccelerator(WindowHandle window, AcceleratorHandle table, const SMessage& message);

}  // namespace platform
