// The host record the shell hands the parts engine, for the life of a test:
// a view size, a window scale and the debug-mode answer; the global
// projection is set up for the same view.
#pragma once

#include <utility>

#include "parts/core/parts_host.h"
#include "parts/core/projection.h"

namespace partstest {

class CPartsTestHost {
public:
    explicit CPartsTestHost(int32_t width = 1280, int32_t height = 720, float scale = 1.0f, bool debugMode = false)
        : m_width(width), m_height(height), m_scale(scale), m_debugMode(debugMode) {
        Apply();
    }
    ~CPartsTestHost() {
        partsengine::ClearPartsEngineHost();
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

private:
    void Apply() {
        partsengine::SPartsEngineHost host;
        host.viewSize = [this] { return common::CSize(m_width, m_height); };
        host.windowScale = [this] { return m_scale; };
        host.debugMode = [this] { return m_debugMode; };
        partsengine::SetPartsEngineHost(std::move(host));
        partsengine::ResetGlobalProjection(m_width, m_height);
    }

    int32_t m_width;
    int32_t m_height;
    float m_scale;
    bool m_debugMode;
};

}  // namespace partstest
