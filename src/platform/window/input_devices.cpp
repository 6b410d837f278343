/*
 * Keeps the pointer's visibility and the list of opened game pads in one state shared by the
 * process. Each function locks that state, then takes the SDL path or the headless one according
 * to the active window back end. OpenJoypads fixes the pad numbers that ReadJoypad accepts, so it
 * has to run first, and again before newly attached pads appear.
 */
#include "platform/window/input_devices.h"

#include <SDL.h>

#include <algorithm>
#include <mutex>

#include "platform/window/window.h"

namespace platform {

namespace {

// controllers and joysticks run in parallel: each opened SDL pad adds one entry to both, a handle
// in one and null in the other, so one index serves both lists.
struct SInputDeviceState {
    std::mutex lock;
    bool pointerShown = true;
    std::vector<SJoypadState> headlessPads;
    int openedHeadless = 0;
    // Set while this code holds its own start of SDL's controller subsystem, so that it is quit
    // once for each start.
    bool sdlInitialised = false;
    std::vector<SDL_GameController*> controllers;
    std::vector<SDL_Joystick*> joysticks;  // pads without a mapping
};

SInputDeviceState& InputDevices() {
    static SInputDeviceState state;
    return state;
}

bool UsesSdl() { return ActiveWindowBackend() == WindowBackend::Sdl; }

// Shifts SDL's signed range to start at zero: -32768 gives 0, 0 gives 32768 and 32767 gives 65535.
int32_t RawFromSdlAxis(int16_t value) { return static_cast<int32_t>(value) + 32768; }

// The caller holds the lock. Null entries are the other list's pads.
void CloseSdlPads(SInputDeviceState& s) {
    for (SDL_GameController* c : s.controllers)
        if (c) SDL_GameControllerClose(c);
    for (SDL_Joystick* j : s.joysticks)
        if (j) SDL_JoystickClose(j);
    s.controllers.clear();
    s.joysticks.clear();
}

}  // namespace

void ShowPointer(bool show) {
    SInputDeviceState& s = InputDevices();
    std::lock_guard guard(s.lock);
    s.pointerShown = show;
    // SDL's cursor needs the video subsystem; until that is up only the flag changes.
    if (UsesSdl() && SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

bool IsPointerShown() {
    SInputDeviceState& s = InputDevices();
    std::lock_guard guard(s.lock);
    return s.pointerShown;
}

int OpenJoypads() {
    SInputDeviceState& s = InputDevices();
    std::lock_guard guard(s.lock);
    if (!UsesSdl()) {
        s.openedHeadless = static_cast<int>(s.headlessPads.size());
        return s.openedHeadless;
    }
    // Closing the old handles first keeps a repeated call from listing a pad twice.
    CloseSdlPads(s);
    if (!s.sdlInitialised) {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return 0;
        s.sdlInitialised = true;
    }
    const int count = SDL_NumJoysticks();
    // A device that fails to open is skipped, so pad numbers can differ from SDL's: if device 0
    // fails, device 1 becomes pad 0.
    for (int i = 0; i < count; ++i) {
        if (SDL_IsGameController(i)) {
            if (SDL_GameController* c = SDL_GameControllerOpen(i)) {
                s.controllers.push_back(c);
                s.joysticks.push_back(nullptr);
            }
        } else if (SDL_Joystick* j = SDL_JoystickOpen(i)) {
            s.controllers.push_back(nullptr);
            s.joysticks.push_back(j);
        }
    }
    return static_cast<int>(s.controllers.size());
}

void CloseJoypads() {
    SInputDeviceState& s = InputDevices();
    std::lock_guard guard(s.lock);
    s.openedHeadless = 0;
    // Handles are closed while their subsystem is still running.
    CloseSdlPads(s);
    if (s.sdlInitialised) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        s.sdlInitialised = false;
    }
}

int GetJoypadCount() {
    SInputDeviceState& s = InputDevices();
    std::lock_guard guard(s.lock);
    return UsesSdl() ? static_cast<int>(s.controllers.size()) : s.openedHeadless;
}

bool ReadJoypad(int index, SJoypadState& state) {
    SInputDeviceState& s = InputDevices();
    std::lock_guard guard(s.lock);
    // Reset before the checks, so a failed read leaves centred axes and no buttons down.
    state = SJoypadState{};
    if (index < 0) return false;
    if (!UsesSdl()) {
        // SetJoypads may shrink the list after opening: with two pads opened and one left, index 1
        // fails here.
        if (index >= s.openedHeadless || index >= static_cast<int>(s.headlessPads.size())) return false;
        state = s.headlessPads[static_cast<size_t>(index)];
        return true;
    }
    if (index >= static_cast<int>(s.controllers.size())) return false;
    // Refreshes the plain joysticks too, as SDL's controllers are built on them.
    SDL_GameControllerUpdate();
    if (SDL_GameController* c = s.controllers[static_cast<size_t>(index)]) {
        if (!SDL_GameControllerGetAttached(c)) return false;
        static constexpr SDL_GameControllerAxis kPadAxes[4] = {
            SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY, SDL_CONTROLLER_AXIS_RIGHTX,
            SDL_CONTROLLER_AXIS_RIGHTY};
        static constexpr SDL_GameControllerButton kPadButtons[10] = {
            SDL_CONTROLLER_BUTTON_A,         SDL_CONTROLLER_BUTTON_B,          SDL_CONTROLLER_BUTTON_X,
            SDL_CONTROLLER_BUTTON_Y,         SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
            SDL_CONTROLLER_BUTTON_BACK,      SDL_CONTROLLER_BUTTON_START,      SDL_CONTROLLER_BUTTON_LEFTSTICK,
            SDL_CONTROLLER_BUTTON_RIGHTSTICK};
        for (int a = 0; a < 4; ++a) state.axes[a] = RawFromSdlAxis(SDL_GameControllerGetAxis(c, kPadAxes[a]));
        for (int b = 0; b < 10; ++b) state.buttons[b] = SDL_GameControllerGetButton(c, kPadButtons[b]) != 0;
        return true;
    }
    SDL_Joystick* j = s.joysticks[static_cast<size_t>(index)];
    if (!j || !SDL_JoystickGetAttached(j)) return false;
    // A stick with two axes leaves the other two at rest.
    const int axes = std::min(SDL_JoystickNumAxes(j), 4);
    for (int a = 0; a < axes; ++a) state.axes[a] = RawFromSdlAxis(SDL_JoystickGetAxis(j, a));
    const int buttons = std::min(SDL_JoystickNumButtons(j), 32);
    for (int b = 0; b < buttons; ++b) state.buttons[b] = SDL_JoystickGetButton(j, b) != 0;
    return true;
}

namespace headless {

void SetJoypads(const std::vector<SJoypadState>& pads) {
    SInputDeviceState& s = InputDevices();
    std::lock_guard guard(s.lock);
    // The opened count stays as it was, so added pads wait for the next OpenJoypads.
    s.headlessPads = pads;
}

}  // namespace headless

}  // namespace platform
