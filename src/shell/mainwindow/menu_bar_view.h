// The menu bar's picture, drawn by the graphics engine over the game's
// picture while the bar is down: a light strip with the menu's titles in a
// plain system font, sliding in from above the view.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/interface.h"
#include "foundation/surface.h"
#include "graphics/graph_interfaces.h"

namespace mainwindow {

class CMainWindow;

// The strip: the background and, from the left, each title (UTF-8, '&'
// access marks left out) in black. False when no font can be had.
bool DrawMenuBarStrip(ISurface& strip, const std::vector<std::string>& titlesUtf8);

// A draw plug-in of the engine that draws the window's menu bar while it is
// down. The engine's owner registers it and detaches it before the window
// goes.
class CMenuBarView final : public common::SuicideRefCounter<IGraphPlugin> {
public:
    CMenuBarView(CMainWindow* window, IGraphEngine* engine) : m_window(window), m_engine(engine) {}
    bool Prepare() override { return true; }
    bool Draw() override;
    bool Detach() override;
    bool RequiresDrawing() override;

private:
    CMainWindow* m_window;
    IGraphEngine* m_engine;
};

}  // namespace mainwindow
