#include "parts/core/parts_host.h"

#include <utility>

namespace partsengine {

namespace {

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

}  // namespace partsengine
