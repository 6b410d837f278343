/*
 * Keeps one host record for the whole process and answers questions about the window, input and
 * messages through its hooks. A hook that is not set gives a neutral answer, such as a default
 * size, scale 1 or false. Setting a host replaces the whole record, so hooks it leaves out are
 * gone.
 */
#include "parts/core/parts_host.h"

#include <utility>

#include "foundation/float_to_int.h"

namespace partsengine {

namespace {

// Built at the first call, so it can be used during static initialisation too.
SPartsEngineHost& Host() {
    static SPartsEngineHost host;
    return host;
}

bool g_debugNamesKept = false;

}  // namespace

void SetPartsEngineHost(SPartsEngineHost host) { Host() = std::move(host); }

void ClearPartsEngineHost() { Host() = SPartsEngineHost{}; }

common::CSize GetViewSize() {
    const SPartsEngineHost& host = Host();
    return host.viewSize ? host.viewSize() : common::CSize();
}

float GetWindowScale() {
    const SPartsEngineHost& host = Host();
    return host.windowScale ? host.windowScale() : 1.0f;
}

bool IsDebugMode() {
    const SPartsEngineHost& host = Host();
    return host.debugMode && host.debugMode();
}

common::CSize GetScreenSize() {
    const SPartsEngineHost& host = Host();
    return host.screenSize ? host.screenSize() : common::CSize();
}

// The reference is taken before the object is handed over, and only if there is a hook to take it:
// on false the count is untouched.
bool AddMainSystemCallback(IInterface* object) {
    const SPartsEngineHost& host = Host();
    if (!host.addCallback || !object) return false;
    object->AddRef();
    host.addCallback(object);
    return true;
}

void SetDebugNamesKept(bool kept) { g_debugNamesKept = kept; }

bool AreDebugNamesKept() { return g_debugNamesKept; }

float ToViewFloat(float value) {
    const float scale = GetWindowScale();
    return scale == 1.0f ? value : value / scale;
}

// At scale 2, 300 becomes 150. Scale 1 skips the float, which could not hold every large integer
// exactly.
int32_t ToViewInt(int32_t value) {
    const float scale = GetWindowScale();
    return scale == 1.0f ? value : common::FloatToInt(float(value) / scale);
}

namespace {

bool InputBound() {
    const SPartsEngineHost& host = Host();
    return host.inputBound && host.inputBound();
}

}  // namespace

bool IsInputKeyDown(int32_t code) {
    const SPartsEngineHost& host = Host();
    if (!InputBound() || !host.windowActive || !host.windowActive() || !host.keyState) return false;
    // The top bit of the 16-bit state means down; the lower bits are ignored.
    return (uint16_t(host.keyState(code)) & 0x8000u) != 0;
}

bool ReadMousePos(int32_t& x, int32_t& y) {
    const SPartsEngineHost& host = Host();
    if (!InputBound() || !host.mousePos) return false;
    // Read into locals, so x and y keep the caller's values on failure.
    int32_t readX = 0;
    int32_t readY = 0;
    if (!host.mousePos(readX, readY)) return false;
    x = readX;
    y = readY;
    return true;
}

mainwindow::IInputString* GetInputString() {
    const SPartsEngineHost& host = Host();
    return host.inputString ? host.inputString() : nullptr;
}

bool IsMessageRead(int32_t number) {
    const SPartsEngineHost& host = Host();
    return host.isMessageRead && host.isMessageRead(number);
}

bool IsMessageReadByName(const std::string& name, int32_t id, int32_t position) {
    const SPartsEngineHost& host = Host();
    return host.isMessageReadByName && host.isMessageReadByName(name, id, position);
}

// Unlike ReadMousePos, a failure leaves zeros, even if the hook had written something.
bool ReadWheelCounts(int32_t& forward, int32_t& backward) {
    forward = backward = 0;
    const SPartsEngineHost& host = Host();
    if (!InputBound() || !host.wheelCounts) return false;
    if (host.wheelCounts(forward, backward)) return true;
    forward = backward = 0;
    return false;
}

}  // namespace partsengine
