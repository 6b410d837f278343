// A main system that offers its timer and nothing else, for code that looks
// the timer up through the main system and never reloads.
#pragma once

#include "foundation/interface.h"
#include "foundation/main_system.h"

namespace testsupport {

template <class TTimer>
class CTimerMainSystem final : public IMainSystem {
public:
    void* QueryInterface(const GUID& id) override { return IsEqualGUID(id, kIID_ITimer) ? &timer : nullptr; }
    const char* GetVersionText() override { return ""; }
    void ReleaseCallbacks() override {}
    void RequestReload() override {}
    bool IsReloadRequested() override { return false; }
    void SetReloaded(bool) override {}
    bool IsReloaded() override { return false; }

    TTimer timer;
};

}  // namespace testsupport
