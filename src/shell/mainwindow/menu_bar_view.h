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
#include "platform/services/menu.h"

namespace mainwindow {

class CMainWindow;

// A title's place on the bar of the height, in view pixels: it answers
// clicks from `left` to `right` and its text starts at `textX`.
struct SMenuTitleSpan {
    int32_t left = 0;
    int32_t right = 0;
    int32_t textX = 0;
};
std::vector<SMenuTitleSpan> LayoutMenuBarTitles(const std::vector<std::string>& titlesUtf8, int32_t barHeight);
// The bar's titles as shown: UTF-8 without the access marks.
std::vector<std::string> MenuBarTitles(platform::services::MenuHandle bar);

struct SMenuPopupRow {
    bool separator = false;
    bool grey = false;
    bool checked = false;
    // Items that open a further popup choose nothing.
    bool subMenu = false;
    uint32_t id = 0;
    std::string label;        // UTF-8, access marks left out
    std::string accelerator;  // the text after the tab
    int32_t top = 0;          // within the popup
    int32_t height = 0;
};

// A title's popup as it hangs below the bar, in view pixels.
struct SMenuPopupLayout {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t em = 0;
    std::vector<SMenuPopupRow> rows;

    // The row under a view point, -1 for none.
    int32_t RowAt(int32_t px, int32_t py) const;
    // The next row from `from` in the direction (+1 or -1) that is not a
    // separator, wrapping round; -1 when there is none.
    int32_t NextRow(int32_t from, int32_t step) const;
};
// The popup of the bar's title at the index, hanging from `barBottom`; no
// rows when the title has no popup.
SMenuPopupLayout LayoutMenuPopup(platform::services::MenuHandle bar, int32_t title, int32_t barHeight,
                                 int32_t barBottom);
// The popup's picture, the row at `highlight` (-1: none) marked. False when
// no font can be had.
bool DrawMenuPopup(ISurface& picture, const SMenuPopupLayout& layout, int32_t highlight);

// The strip: the background and, from the left, each title (UTF-8, '&'
// access marks left out) in black. False when no font can be had.
bool DrawMenuBarStrip(ISurface& strip, const std::vector<std::string>& titlesUtf8);

// A draw plug-in of the engine that draws the window's menu bar while it is
// down, and the window's error text while it waits. The window registers it
// on its view's engine, which detaches it before the window goes.
class CMenuBarView final : public common::SuicideRefCounter<IGraphPlugin> {
public:
    CMenuBarView(CMainWindow* window, IGraphEngine* engine) : m_window(window), m_engine(engine) {}
    bool Prepare() override { return true; }
    bool Draw() override;
    bool Detach() override;
    bool RequiresDrawing() override;
    // Null once detached.
    IGraphEngine* GetEngine() const { return m_engine; }

private:
    bool DrawErrorText();
    // The picture with its top left corner at the view point.
    bool DrawPicture(ISurface* picture, float x, float y);

    CMainWindow* m_window;
    IGraphEngine* m_engine;
};

}  // namespace mainwindow
