/*
 * Lays out the menu's titles and popup rows, paints them in software into 32-bit surfaces and
 * hands those to the engine as textured quads. The layout functions serve the window's input
 * handling as well as the painting, so a click is tested against the same rectangles that are
 * shown. Each draw reads the window's menu and bar state again and builds its pictures anew, so
 * nothing here has to be told of a change. An error text takes the place of the bar and its popup
 * while it has a picture.
 */
#include "shell/mainwindow/menu_bar_view.h"

#include <algorithm>
#include <cstring>

#include "foundation/clock.h"
#include "graphics/surface_factory.h"
#include "platform/services/font.h"
#include "platform/services/menu.h"
#include "platform/text/codepage.h"
#include "shell/mainwindow/main_window.h"
#include "shell/mainwindow/plain_text.h"

namespace mainwindow {

namespace {

constexpr uint8_t kMenuBarBackground = 0xF0;
constexpr int32_t kMenuBarPadding = 8;
constexpr int32_t kMenuBarTitleGap = 14;
// The vertex layout of the screen quad: position (x, y, z, w), colour, uv.
struct SMenuBarVertex {
    float x, y, z, w;
    uint8_t color[4];
    float u, v;
};
constexpr int32_t kMenuBarVertexCodes[] = {0, 4, 6};

constexpr uint8_t kMenuPopupBorder = 0x80;
constexpr uint8_t kMenuHighlight = 0x40;
constexpr uint8_t kMenuGreyText = 0xA0;
constexpr uint8_t kMenuGreyHighlightText = 0x90;
constexpr int32_t kMenuPopupMargin = 2;

// The em of the plain font the bar and its popups write with.
int32_t MenuBarEm(int32_t barHeight) { return std::max(6, barHeight - 6); }

// Latin letters of a CJK face take a little over half its em.
SPlainTextMetrics MenuBarMetrics(int32_t em) { return {em, (em * 3 + 4) / 5}; }

// The surface must have four bytes a pixel, which both painters check first. The three equal bytes
// make a grey whatever the channel order, and a position without an address is passed over, so
// strokes may run past the edge.
void SetMenuBarPixel(ISurface& picture, int32_t x, int32_t y, uint8_t shade) {
    uint8_t* pixel = picture.GetPixelAddress(x, y);
    if (!pixel) return;
    pixel[0] = pixel[1] = pixel[2] = shade;
    pixel[3] = 0xFF;
}

}  // namespace

// Titles are read by position, and an entry whose text cannot be read is left out, so the list can
// be shorter than the menu. A text such as "&Help" comes out as "Help".
std::vector<std::string> MenuBarTitles(platform::services::MenuHandle bar) {
    std::vector<std::string> titles;
    const int32_t count = platform::services::GetMenuItemCount(bar);
    for (int32_t i = 0; i < count; ++i) {
        platform::services::SMenuItem item;
        if (!platform::services::GetMenuItemInfo(bar, static_cast<uint32_t>(i), true, platform::services::MIIM_STRING,
                                                 item))
            continue;
        std::string title = platform::text::CodePageToUtf8Lossy(item.text);
        title.erase(std::remove(title.begin(), title.end(), '&'), title.end());
        titles.push_back(title);
    }
    return titles;
}

// Each title answers clicks for half the gap on both sides, so neighbouring spans meet without
// overlapping. With a first title 40 pixels wide, its text starts at 8 and its span runs from 1 to
// 55; the pen moves to 62 and the next span starts at 62 - 7 = 55. The right edge is exclusive, so
// pixel 55 belongs to the second title alone.
std::vector<SMenuTitleSpan> LayoutMenuBarTitles(const std::vector<std::string>& titlesUtf8, int32_t barHeight) {
    const int32_t em = MenuBarEm(barHeight);
    std::vector<SMenuTitleSpan> spans;
    int32_t penX = kMenuBarPadding;
    for (const std::string& title : titlesUtf8) {
        const int32_t width = MenuBarMetrics(em).Width(title);
        spans.push_back({penX - kMenuBarTitleGap / 2, penX + width + kMenuBarTitleGap / 2, penX});
        penX += width + kMenuBarTitleGap;
    }
    return spans;
}

SMenuPopupLayout LayoutMenuPopup(platform::services::MenuHandle bar, int32_t title, int32_t barHeight,
                                 int32_t barBottom) {
    namespace ps = platform::services;
    SMenuPopupLayout layout;
    layout.em = MenuBarEm(barHeight);
    ps::SMenuItem titleItem;
    // A negative index, an unreadable title or one without a submenu returns the layout with only
    // `em` set; callers recognise this by the empty rows.
    if (title < 0 || !ps::GetMenuItemInfo(bar, static_cast<uint32_t>(title), true, ps::MIIM_SUBMENU, titleItem) ||
        !titleItem.subMenu)
        return layout;
    const std::vector<SMenuTitleSpan> spans = LayoutMenuBarTitles(MenuBarTitles(bar), barHeight);
    const int32_t count = ps::GetMenuItemCount(titleItem.subMenu);
    // Row tops count from the popup's own top edge, so the same values serve for painting into its
    // picture and, with `y` added, for hit tests in the view.
    int32_t top = kMenuPopupMargin;
    int32_t textWidth = 0;
    for (int32_t i = 0; i < count; ++i) {
        ps::SMenuItem item;
        if (!ps::GetMenuItemInfo(titleItem.subMenu, static_cast<uint32_t>(i), true,
                                 ps::MIIM_FTYPE | ps::MIIM_STATE | ps::MIIM_ID | ps::MIIM_SUBMENU | ps::MIIM_STRING,
                                 item))
            continue;
        SMenuPopupRow row;
        row.separator = (item.type & ps::MFT_SEPARATOR) != 0;
        row.grey = (item.state & ps::MFS_GRAYED) != 0;
        row.checked = (item.state & ps::MFS_CHECKED) != 0;
        row.subMenu = item.subMenu != nullptr;
        row.id = item.id;
        std::string text = platform::text::CodePageToUtf8Lossy(item.text);
        // A menu text holds its shortcut after a tab: "&Save\tAlt+S" gives the label "Save" and
        // the accelerator "Alt+S". The split comes before the marks are removed, so only the label
        // loses its '&'.
        const size_t tab = text.find('\t');
        if (tab != std::string::npos) {
            row.accelerator = text.substr(tab + 1);
            text.resize(tab);
        }
        text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
        row.label = text;
        row.top = top;
        // A separator takes half a row but at least 3 pixels: 10 for a bar of 20.
        row.height = row.separator ? std::max(3, barHeight / 2) : barHeight;
        top += row.height;
        int32_t width = MenuBarMetrics(layout.em).Width(row.label);
        // Two ems keep the label and the right-aligned accelerator apart. The widest row then sets
        // the width of the whole popup.
        if (!row.accelerator.empty()) width += 2 * layout.em + MenuBarMetrics(layout.em).Width(row.accelerator);
        textWidth = std::max(textWidth, width);
        layout.rows.push_back(std::move(row));
    }
    // A column for the check mark on the left, a margin on the right.
    layout.width = 2 * kMenuPopupMargin + layout.em + textWidth + layout.em;
    layout.height = top + kMenuPopupMargin;
    // The title list may have skipped an entry, so the index is checked against it before use;
    // without a span the popup hangs at the left edge.
    layout.x = static_cast<size_t>(title) < spans.size() ? std::max(0, spans[static_cast<size_t>(title)].left) : 0;
    layout.y = barBottom;
    return layout;
}

// The margins above and below the rows belong to no row, so -1 does not mean that the point is
// outside the popup; the click handling tests the rectangle itself for that. Separators are
// returned like other rows, and callers have to pass over them.
int32_t SMenuPopupLayout::RowAt(int32_t px, int32_t py) const {
    if (px < x || px >= x + width) return -1;
    for (size_t i = 0; i < rows.size(); ++i)
        if (py >= y + rows[i].top && py < y + rows[i].top + rows[i].height) return static_cast<int32_t>(i);
    return -1;
}

int32_t SMenuPopupLayout::NextRow(int32_t from, int32_t step) const {
    const auto count = static_cast<int32_t>(rows.size());
    if (count == 0) return -1;
    // With nothing highlighted the search starts just outside the list, so a step down lands on
    // row 0 and a step up on the last row.
    int32_t row = from < 0 ? (step > 0 ? -1 : count) : from;
    for (int32_t tries = 0; tries < count; ++tries) {
        // The remainder of a negative number is negative in C++, hence the added count: from row 0
        // of 5 a step of -1 gives (-1 + 5) % 5 = 4. After `count` steps the search is back at its
        // start, so a lone selectable row finds itself. Grey rows are not skipped.
        row = ((row + step) % count + count) % count;
        if (!rows[static_cast<size_t>(row)].separator) return row;
    }
    return -1;
}

// Works in two passes: the text of all rows is first gathered as coverage, then border, background
// and rows are painted, with the coverage mixing each row's text shade into its background. The
// font is needed only for the first pass and is released before the second. The picture is
// expected to have the layout's size, since the rows' tops are used in it unchanged.
bool DrawMenuPopup(ISurface& picture, const SMenuPopupLayout& layout, int32_t highlight) {
    const int32_t width = picture.GetWidth();
    const int32_t height = picture.GetHeight();
    if (width <= 0 || height <= 0 || picture.GetBitsPerPixel() != 32) return false;
    const int32_t em = layout.em;
    platform::services::FontHandle font = MakePlainTextFont(em);
    if (!font) return false;
    CPlainTextCoverage coverage(width, height);
    // The text begins after the margin and a check-mark column one em wide: at 2 + 14 = 16 for an
    // em of 14.
    const int32_t textX = kMenuPopupMargin + em;
    for (const SMenuPopupRow& row : layout.rows) {
        if (row.separator) continue;
        const int32_t textY = row.top + (row.height - em) / 2;
        coverage.Write(font, MenuBarMetrics(em), row.label, textX, textY, width - kMenuPopupMargin);
        // Accelerators end half an em before the right margin. In a popup 200 wide with an em of
        // 14, one 50 wide starts at 200 - 2 - 7 - 50 = 141 and ends at 191.
        if (!row.accelerator.empty())
            coverage.Write(font, MenuBarMetrics(em), row.accelerator,
                           width - kMenuPopupMargin - em / 2 - MenuBarMetrics(em).Width(row.accelerator), textY,
                           width - kMenuPopupMargin);
    }
    platform::services::DestroyFontFace(font);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const bool border = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            SetMenuBarPixel(picture, x, y, border ? kMenuPopupBorder : kMenuBarBackground);
        }
    for (size_t i = 0; i < layout.rows.size(); ++i) {
        const SMenuPopupRow& row = layout.rows[i];
        // This limit, the lower bound of 1 for y and the x range below keep the row fill off the
        // one-pixel border painted before.
        const int32_t rowEnd = std::min(row.top + row.height, height - 1);
        if (row.separator) {
            const int32_t middle = row.top + row.height / 2;
            for (int32_t x = kMenuPopupMargin + 2; x < width - kMenuPopupMargin - 2; ++x)
                SetMenuBarPixel(picture, x, middle, kMenuPopupBorder);
            continue;
        }
        // A highlight of -1 equals no index, so no row is lit.
        const bool lit = static_cast<int32_t>(i) == highlight;
        const uint8_t background = lit ? kMenuHighlight : kMenuBarBackground;
        // A lit row has a dark background, so its text turns from black to white; grey rows have a
        // middle shade for each background.
        const uint8_t text = row.grey ? (lit ? kMenuGreyHighlightText : kMenuGreyText) : (lit ? 0xFF : 0x00);
        for (int32_t y = std::max(row.top, 1); y < rowEnd; ++y)
            for (int32_t x = 1; x < width - 1; ++x) SetMenuBarPixel(picture, x, y, PlainTextShade(background, text, coverage.At(x, y)));
        if (row.checked) {
            // A tick in the left column: down to the bottom of a short
            // stroke, then up to the right.
            const int32_t size = std::max(4, em / 2);
            const int32_t left = kMenuPopupMargin + (em - size) / 2;
            const int32_t bottom = row.top + (row.height + size) / 2;
            for (int32_t k = 0; k <= size; ++k) {
                // For an em of 14 the size is 7 and the short stroke 7 / 3 = 2: y goes from bottom
                // - 2 at k = 0 to bottom at k = 2, then climbs to bottom - 5 at k = 7. The second
                // pixel above each makes the stroke two pixels thick.
                const int32_t y = k <= size / 3 ? bottom - size / 3 + k : bottom - (k - size / 3);
                SetMenuBarPixel(picture, left + k, y, text);
                SetMenuBarPixel(picture, left + k, y - 1, text);
            }
        }
    }
    return true;
}

// The strip's own height stands for the bar height, so the surface must be made as high as the bar
// for the titles to lie where the click handling looks for them.
bool DrawMenuBarStrip(ISurface& strip, const std::vector<std::string>& titlesUtf8) {
    const int32_t width = strip.GetWidth();
    const int32_t height = strip.GetHeight();
    if (width <= 0 || height <= 0 || strip.GetBitsPerPixel() != 32) return false;
    const int32_t em = MenuBarEm(height);
    platform::services::FontHandle font = MakePlainTextFont(em);
    if (!font) return false;
    CPlainTextCoverage coverage(width, height);
    const std::vector<SMenuTitleSpan> spans = LayoutMenuBarTitles(titlesUtf8, height);
    // Centres the em in the strip: a height of 20 gives an em of 14 and a top of 3.
    const int32_t top = (height - em) / 2;
    for (size_t i = 0; i < spans.size(); ++i) coverage.Write(font, MenuBarMetrics(em), titlesUtf8[i], spans[i].textX, top, width);
    platform::services::DestroyFontFace(font);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            // Black text over the light strip: the coverage darkens it.
            SetMenuBarPixel(strip, x, y, PlainTextShade(kMenuBarBackground, 0, coverage.At(x, y)));
    return true;
}

// Covers both things Draw can show, so an error text is drawn even while the bar is closed.
bool CMenuBarView::RequiresDrawing() {
    return !m_window->MenuBar().IsClosed() || m_window->ErrorText().HasPicture();
}

// Clearing the engine makes a second call do nothing and a later Draw return at once. The window
// also compares GetEngine with its current engine to decide whether it needs a new view.
bool CMenuBarView::Detach() {
    if (m_engine) m_engine->RemovePlugin(this);
    m_engine = nullptr;
    return true;
}

// False is returned only when the engine refuses a step of the drawing. Having nothing to show, or
// getting no surface or font, counts as success and merely leaves the picture out.
bool CMenuBarView::Draw() {
    if (!m_engine) return true;
    if (m_window->ErrorText().HasPicture()) return DrawErrorText();
    CMenuBar& bar = m_window->MenuBar();
    if (bar.IsClosed()) return true;
    const int32_t width = m_engine->GetViewWidth();
    const int32_t height = bar.GetHeight();
    common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
    if (width <= 0 || height <= 0 || !factory.IsValid()) return true;
    const platform::services::MenuHandle menu = m_window->GetMainMenu();
    common::CInterfacePtr<ISurface> strip(factory->CreateSurface(width, height, 32));
    if (!strip.IsValid() || !DrawMenuBarStrip(*strip.Get(), MenuBarTitles(menu))) return true;
    // The top is read once and used for both strip and popup, so the two stay joined while the bar
    // slides.
    const int32_t top = bar.GetTop(thread::GetMonotonicTime());
    if (!DrawPicture(strip.Get(), 0, static_cast<float>(top))) return false;
    if (bar.GetPopup() < 0) return true;
    const SMenuPopupLayout popup = LayoutMenuPopup(menu, bar.GetPopup(), height, top + height);
    // A title without a submenu has a layout of zero size, for which no surface should be
    // requested.
    if (popup.rows.empty()) return true;
    common::CInterfacePtr<ISurface> picture(factory->CreateSurface(popup.width, popup.height, 32));
    if (!picture.IsValid() || !DrawMenuPopup(*picture.Get(), popup, bar.GetItem())) return true;
    return DrawPicture(picture.Get(), static_cast<float>(popup.x), static_cast<float>(popup.y));
}

// The error text's box on black, as the window shows it in place of the
// game while it waits for the player.
bool CMenuBarView::DrawErrorText() {
    const CMessageTextView& text = m_window->ErrorText();
    common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
    if (!factory.IsValid()) return true;
    common::CInterfacePtr<ISurface> picture(factory->CreateSurface(text.GetWidth(), text.GetHeight(), 32));
    if (!picture.IsValid()) return true;
    for (int32_t y = 0; y < text.GetHeight(); ++y)
        for (int32_t x = 0; x < text.GetWidth(); ++x) SetMenuBarPixel(*picture.Get(), x, y, text.At(x, y));
    // The view is cleared only once the box is ready, so when no surface can be had the picture
    // below stays as it is.
    if (!m_engine->ClearColor(0xFF000000)) return false;
    return DrawPicture(picture.Get(), static_cast<float>(text.GetLeft()), static_cast<float>(text.GetTop()));
}

// Texture and vertex buffer are made for this one draw and let go on return. The quad is as large
// as the picture, so one texel falls on one view pixel.
bool CMenuBarView::DrawPicture(ISurface* picture, float x, float y) {
    common::CInterfacePtr<ITexture> texture(m_engine->CreateTexture());
    if (!texture.IsValid() || !texture->Create(picture, false) || !texture->SetToStage(0, 0, 0, true)) return false;
    const float right = x + static_cast<float>(picture->GetWidth());
    const float bottom = y + static_cast<float>(picture->GetHeight());
    // The corners go top left, top right, bottom left, bottom right, the order in which a triangle
    // strip forms a rectangle from two triangles sharing a diagonal.
    const SMenuBarVertex quad[4] = {{x, y, 0, 1, {255, 255, 255, 255}, 0, 0},
                                    {right, y, 0, 1, {255, 255, 255, 255}, 1, 0},
                                    {x, bottom, 0, 1, {255, 255, 255, 255}, 0, 1},
                                    {right, bottom, 0, 1, {255, 255, 255, 255}, 1, 1}};
    common::CInterfacePtr<IVertexBuffer> vertices(m_engine->CreateVertexBuffer());
    if (!vertices.IsValid() || !vertices->CreateStatic(4, kMenuBarVertexCodes, 3, quad)) return false;
    if (!m_engine->SetupScreenShader(true, false, false, false, true, 0xFFFFFFFF)) return false;
    return vertices->Bind() && vertices->DrawTriangleStrip();
}

}  // namespace mainwindow
