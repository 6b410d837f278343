// The headless device the 3D benchmarks make targets and fill buffers on,
// made once for the program behind a small window of its own.
#pragma once

#include "graphics/graph_engine.h"
#include "platform/window/window.h"

namespace benchscene3d {

// Null when the headless engine cannot be created.
inline IGraphEngine* HeadlessDevice() {
    static const common::CInterfacePtr<graphengined3d11::CGraphEngine> engine = [] {
        platform::SelectWindowBackend(platform::WindowBackend::Headless);
        platform::SWindowClass windowClass;
        windowClass.name = "Scene3DBenchWindow";
        windowClass.procedure = &platform::DefWindowProc;
        if (!platform::IsWindowClassRegistered(windowClass.name)) platform::RegisterWindowClass(windowClass);
        const platform::WindowHandle window = platform::CreateWindowEx(
            0, windowClass.name, "bench", platform::WS_POPUP, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
        common::CInterfacePtr<graphengined3d11::CGraphEngine> made;
        made.Attach(new graphengined3d11::CGraphEngine(window, 64, 48));
        if (!made->Create()) made.Reset();
        return made;
    }();
    return engine.Get();
}

}  // namespace benchscene3d
