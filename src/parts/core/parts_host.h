// What the parts engine needs of the main window and the main system, handed
// in by the shell (which sits above this module) when the engine starts: the
// size of the rendered picture, the window scale, the graphics back end's
// screen size, whether the runtime runs in debug mode, the main system's
// callback set, the input engine's answers and the read-message store. Until a host is set the picture reads 0 x 0, the scale 1.0,
// debug mode off and there is no callback set, which is what the engine sees
// before the window exists.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/interface.h"
#include "foundation/values.h"

namespace mainwindow {
class IInputString;
}

namespace partsengine {

struct SPartsEngineHost {
    // The view width and height: the picture the parts are laid out on. The
    // window can be larger (letterboxing), so its client size is never used.
    std::function<common::CSize()> viewSize;
    // Window pixels per view pixel.
    std::function<float()> windowScale;
    std::function<bool()> debugMode;
    // The graphics back end's current screen size.
    std::function<common::CSize()> screenSize;
    // Adds an object to the main system's callback set, which takes over the
    // caller's reference and releases it when a run of the script ends.
    std::function<void(IInterface*)> addCallback;

    // ---- input, through the input engine of the window layer
    // Whether the input engine could be bound; without it nothing below is read.
    std::function<bool()> inputBound;
    std::function<bool()> windowActive;
    // The window layer's key table (high bit: down), which changes only as
    // key and button messages are taken from the queue, so that every read
    // of one update sees the same state.
    std::function<int16_t(int32_t)> keyState;
    // The pointer in window pixels; false while no position is known.
    std::function<bool(int32_t&, int32_t&)> mousePos;
    // The window's wheel counters (forward, backward); the script resets
    // them, the parts engine only reads them. False without counters.
    std::function<bool(int32_t&, int32_t&)> wheelCounts;
    // The main window's text input and input method; null while there is
    // no window. Looked up at each use, since the window may come later.
    std::function<mainwindow::IInputString*()> inputString;

    // ---- the read-message store of the main system
    // Whether the message of that number was read; false while the store is
    // off or the number is outside its table.
    std::function<bool(int32_t)> isMessageRead;
    // Whether the named entry holds that id and reached the position.
    std::function<bool(const std::string&, int32_t, int32_t)> isMessageReadByName;
};

// Main thread only, like every reader below.
void SetPartsEngineHost(SPartsEngineHost host);
void ClearPartsEngineHost();

common::CSize GetViewSize();
float GetWindowScale();
bool IsDebugMode();
common::CSize GetScreenSize();
// The set keeps a reference of its own; false without a callback set.
bool AddMainSystemCallback(IInterface* object);

// Whether components keep the debug names given to them; set by the engine.
void SetDebugNamesKept(bool kept);
bool AreDebugNamesKept();

// Window pixels to view pixels: the value divided by the window scale, or the
// value itself when the scale is 1.
float ToViewFloat(float value);
// The same, truncated toward zero.
int32_t ToViewInt(int32_t value);

// A key or mouse button (by virtual-key code) counts as down only while the
// input engine is bound, the window is active and the key table's high bit
// is set.
bool IsInputKeyDown(int32_t code);
// False (x and y untouched) while the input engine is not bound or no
// position is known.
bool ReadMousePos(int32_t& x, int32_t& y);
// False without wheel counters; forward and backward are then 0.
bool ReadWheelCounts(int32_t& forward, int32_t& backward);

// The main window's text input, or null (no host, no window).
mainwindow::IInputString* GetInputString();

// The read-message store's answers; false without a store.
bool IsMessageRead(int32_t number);
bool IsMessageReadByName(const std::string& name, int32_t id, int32_t position);

}  // namespace partsengine
