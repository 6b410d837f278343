// Input devices the window messages do not carry: the pointer's visibility
// and game pads. Headless, the pads are what a test sets and the pointer's
// visibility is only recorded.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// The system cursor shown or hidden over the runtime's windows.
void ShowPointer(bool show);
bool IsPointerShown();

// One pad as the runtime reads it: four axes (X, Y, Z, Z rotation) in 0 to
// 65535 with 32768 at rest, and 32 buttons.
struct SJoypadState {
    int32_t axes[4] = {32768, 32768, 32768, 32768};
    bool buttons[32] = {};
};

// Opens every attached pad (again); the count of pads opened. Pads with a
// game-controller mapping give left stick X, Y, right stick X (as Z) and Y
// (as Z rotation), and buttons A, B, X, Y, left and right shoulder, Back,
// Start, left and right stick as 0 to 9; other pads their raw axes 0 to 3
// and raw buttons.
int OpenJoypads();
void CloseJoypads();
int GetJoypadCount();
// False for an index outside the opened pads or a pad that went away.
bool ReadJoypad(int index, SJoypadState& state);

namespace headless {
// The pads the headless back end offers from the next OpenJoypads on, and
// the current states of those already open.
void SetJoypads(const std::vector<SJoypadState>& pads);
}  // namespace headless

}  // namespace platform
