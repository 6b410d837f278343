// A developer tool's representative inside the runtime. The plug-in host
// makes one of each kind at every boot in debug mode, gives each a menu item
// and hands every main-window message from WM_USER up to all of them.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/interface.h"
#include "platform/window/handle.h"

class IStrellDebugPlugin : public IInterface {
public:
    // Binds to the running system; false makes the plug-in's load fail.
    virtual bool Initialize() = 0;
    // True while the plug-in knows its tool's connection.
    virtual bool IsToolRunning() = 0;
    // Starts the tool, or asks it to come forward when it runs.
    virtual bool Activate() = 0;
    // Tells the tool to close and forgets it.
    virtual bool Close() = 0;
    virtual std::string GetMenuText() = 0;
    // Adds no reference to the answer.
    virtual void* QueryInterface(const GUID& id) = 0;
    virtual void OnWindowMessage(platform::WindowHandle window, uint32_t message, int64_t wParam,
                                 int64_t lParam) = 0;

protected:
    ~IStrellDebugPlugin() = default;
};
