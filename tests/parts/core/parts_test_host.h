// The host record the shell hands the parts engine, for the life of a test:
// a view size, a window scale, the debug-mode answer, a callback set that
// the test runs and the input engine's answers (keys, pointer, wheel, the
// window's activity), the read-message store's answers and the main window's
// text input as the test sets them; the global projection is set up for the
// same view.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/interface.h"
#include "parts/core/parts_host.h"
#include "parts/core/projection.h"

namespace partstest {

// What the input engine answers.
struct SInputState {
    bool bound = true;
    bool active = true;
    // A pointer position is known.
    bool known = true;
    int32_t x = 0;
    int32_t y = 0;
    bool hasWheel = true;
    int32_t forward = 0;
    int32_t backward = 0;
    bool down[256] = {};
};

class CPartsTestHost {
public:
    explicit CPartsTestHost(int32_t width = 1280, int32_t height = 720, float scale = 1.0f, bool debugMode = false)
        : m_width(width), m_height(height), m_scale(scale), m_debugMode(debugMode) {
        Apply();
    }
    ~CPartsTestHost() {
        partsengine::ClearPartsEngineHost();
        RunCallbacks();
        partsengine::ResetGlobalProjection(1, 1);
    }
    CPartsTestHost(const CPartsTestHost&) = delete;
    CPartsTestHost& operator=(const CPartsTestHost&) = delete;

    void SetScale(float scale) {
        m_scale = scale;
        Apply();
    }
    void SetDebugMode(bool on) {
        m_debugMode = on;
        Apply();
    }
    // Without one the engine's start-up fails.
    void SetHasCallbackSet(bool on) {
        m_hasCallbacks = on;
        Apply();
    }
    // Releases what the callback set holds, as the main system does after a
    // run of the script, and empties it.
    void RunCallbacks() {
        std::vector<IInterface*> objects = std::move(m_callbacks);
        m_callbacks.clear();
        for (IInterface* object : objects) object->Release();
    }
    size_t CallbackCount() const { return m_callbacks.size(); }

    SInputState input;
    // The read-message store's answers; none: nothing was read.
    std::function<bool(int32_t)> messageRead;
    std::function<bool(const std::string&, int32_t, int32_t)> messageReadByName;
    // The main window's text input; none without a window.
    mainwindow::IInputString* inputString = nullptr;

private:
    void Apply() {
        partsengine::SPartsEngineHost host;
        host.viewSize = [this] { return common::CSize(m_width, m_height); };
        host.windowScale = [this] { return m_scale; };
        host.debugMode = [this] { return m_debugMode; };
        host.inputBound = [this] { return input.bound; };
        host.windowActive = [this] { return input.active; };
        host.keyState = [this](int32_t code) -> int16_t {
            return code >= 0 && code < 256 && input.down[code] ? int16_t(0x8000 - 0x10000) : int16_t(0);
        };
        host.mousePos = [this](int32_t& x, int32_t& y) {
            x = input.x;
            y = input.y;
            return input.known;
        };
        host.wheelCounts = [this](int32_t& forward, int32_t& backward) {
            forward = input.forward;
            backward = input.backward;
            return input.hasWheel;
        };
        host.isMessageRead = [this](int32_t number) { return messageRead && messageRead(number); };
        host.isMessageReadByName = [this](const std::string& name, int32_t id, int32_t position) {
            return messageReadByName && messageReadByName(name, id, position);
        };
        host.inputString = [this] { return inputString; };
        if (m_hasCallbacks) host.addCallback = [this](IInterface* object) { m_callbacks.push_back(object); };
        partsengine::SetPartsEngineHost(std::move(host));
        partsengine::ResetGlobalProjection(m_width, m_height);
    }

    int32_t m_width;
    int32_t m_height;
    float m_scale;
    bool m_debugMode;
    bool m_hasCallbacks = true;
    std::vector<IInterface*> m_callbacks;
};

}  // namespace partstest
