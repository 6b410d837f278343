/*
 * Shows the log's text in a window of its own, drawing the menu bar, popups and scroll bars itself
 * into a picture that OnPaint puts on the screen. WindowProc hands messages to handlers, which
 * change the scroll states, the open menu or the settings and then ask for a Redraw. The same
 * geometry functions serve drawing and mouse hits, so what is drawn and what is clicked agree.
 * Refresh is how the list's growth reaches the scroll bars, and OnSize must have set the page
 * sizes before positions can settle at the end.
 */
#include "adv/lorrow/log_viewer_window.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "adv/adv_texts.h"
#include "adv/lorrow/log_list.h"
#include "adv/lorrow/log_viewer_setting.h"
#include "foundation/format.h"
#include "foundation/named_path.h"
#include "foundation/win32only/file_dialog.h"
#include "platform/fs/file_ops.h"
#include "platform/window/dialog.h"
#include "platform/window/window.h"

namespace lorrow {

namespace {

namespace ps = platform::services;
using advengine::AdvText;
using advengine::EAdvText;

constexpr uint32_t kMenuBarColor = 0xF0F0F0;
constexpr uint32_t kPopupBorder = 0x808080;
constexpr uint32_t kTrackColor = 0xE8E8E8;
constexpr uint32_t kArrowBoxColor = 0xD4D4D4;
constexpr uint32_t kArrowColor = 0x606060;
constexpr uint32_t kThumbColor = 0xA8A8A8;
constexpr int32_t kMenuItemHeight = 20;
constexpr int32_t kMinThumb = 8;
constexpr int kDragHorizontal = 1;
constexpr int kDragVertical = 2;

int32_t LowWord(uintptr_t value) { return static_cast<int32_t>(value & 0xFFFF); }
int32_t HighWord(uintptr_t value) { return static_cast<int32_t>((value >> 16) & 0xFFFF); }
// The halves are signed: 0xFFFF is -1, which a captured mouse reports when it is left of or above
// the client area.
int32_t PointX(intptr_t lParam) { return static_cast<int16_t>(static_cast<uintptr_t>(lParam) & 0xFFFF); }
int32_t PointY(intptr_t lParam) { return static_cast<int16_t>((static_cast<uintptr_t>(lParam) >> 16) & 0xFFFF); }

// Right and bottom edges are outside, so a point on the border of two touching areas belongs to
// one of them only.
bool Inside(const platform::SRect& r, int32_t x, int32_t y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// A menu text as shown: the access-key marks dropped.
std::string Shown(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The character after a mark is copied as it is, so "&&" gives one '&'; a mark at the very
        // end stays.
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        out.push_back(text[i]);
    }
    return out;
}

// Position 0xFFFFFFFF appends, so the entries keep the order of items, which is also the order the
// rows are drawn and clicked in.
ps::MenuHandle MakePopup(const std::vector<std::pair<uint32_t, EAdvText>>& items, bool radio) {
    ps::MenuHandle popup = ps::CreatePopupMenu();
    for (const auto& [command, text] : items) {
        ps::SMenuItem item;
        item.type = radio ? ps::MFT_RADIOCHECK : ps::MFT_STRING;
        item.id = command;
        item.text = AdvText(text);
        (void)ps::InsertMenuItem(popup, 0xFFFFFFFF, true, item);
    }
    return popup;
}

// The menu of the viewer: File (save as, close) and Window (auto-scroll).
ps::MenuHandle MakeMenu() {
    ps::MenuHandle bar = ps::CreateMenu();
    const std::pair<EAdvText, ps::MenuHandle> popups[] = {
        {EAdvText::ViewerMenuFile,
         MakePopup({{kCommandSaveAs, EAdvText::ViewerMenuSaveAs}, {kCommandClose, EAdvText::ViewerMenuClose}},
                   false)},
        {EAdvText::ViewerMenuWindow, MakePopup({{kCommandAutoScroll, EAdvText::ViewerMenuAutoScroll}}, true)},
    };
    for (const auto& [text, popup] : popups) {
        ps::SMenuItem item;
        item.text = AdvText(text);
        item.subMenu = popup;
        (void)ps::InsertMenuItem(bar, 0xFFFFFFFF, true, item);
    }
    return bar;
}

}  // namespace

// Wanted is 64 bits wide so that callers can add a page or a step to any position without
// overflow. With a maximum of 99 and a page of 20, last is 99 - 19 = 80, and asking for 99 gives
// first 98, then 80. A maximum of 0 yields -1 from the first step and 0 from the clamp.
void SScrollState::SetPosition(int64_t wanted) {
    const int32_t maximum = Maximum();
    if (wanted < 0) {
        wanted = 0;
    } else if (wanted >= maximum) {
        wanted = int64_t{maximum} - 1;
    }
    // A scroll bar keeps its position where the last page is still whole.
    const int64_t last = std::max<int64_t>(0, int64_t{maximum} - std::max(page - 1, 0));
    position = static_cast<int32_t>(std::clamp<int64_t>(wanted, 0, last));
}

CLogViewerWindow::CLogViewerWindow(CLogList* list, CLorrowSetting* setting, std::string caption,
                                   std::string settingFolder)
    : m_list(list), m_setting(setting), m_caption(std::move(caption)), m_settingFolder(std::move(settingFolder)) {
    m_menu.Attach(MakeMenu(), true);
}

// Destroying the window here, while the members still live, lets OnDestroy save the rectangle and
// free the view.
CLogViewerWindow::~CLogViewerWindow() { (void)Destroy(); }

bool CLogViewerWindow::Create(void* instance) {
    if (IsOpen()) return true;
    win32only::CWindow::CImpl& state = m_window.State();
    state.className = kWindowClassName;
    state.windowName = m_caption;
    state.windowClass.style = platform::CS_HREDRAW | platform::CS_VREDRAW | platform::CS_SOFTWAREPICTURE;
    state.style = platform::WS_OVERLAPPEDWINDOW | platform::WS_VISIBLE;
    state.exStyle = 0;
    state.instance = instance;
    state.menu = m_menu.GetHandle();
    state.callback = this;
    // A failed read leaves the defaults of SWindowPos, so the window opens at 0, 0 with 640 by
    // 480.
    SWindowPos pos;
    (void)ReadWindowPos(m_settingFolder, pos);
    state.x = pos.left;
    state.y = pos.top;
    state.width = pos.width;
    state.height = pos.height;
    // Set before the window exists, so OnDestroy has a rectangle to save even if the window is
    // never seen in its normal state.
    m_normalRect = {pos.left, pos.top, pos.left + pos.width, pos.top + pos.height};
    if (!m_window.Create()) return false;
    // Has to follow the creation, because OnCreate puts both scroll positions back to 0.
    if (m_setting->autoScroll) {
        m_vScroll.SetPosition(m_vScroll.Maximum());
        Redraw();
    }
    return true;
}

bool CLogViewerWindow::Destroy() {
    const platform::WindowHandle window = m_window.GetHandle();
    if (!window) return true;
    return platform::DestroyWindow(window);
}

void CLogViewerWindow::Redraw() {
    const platform::WindowHandle window = m_handle;
    if (!window) return;
    (void)platform::InvalidateRect(window, nullptr, false);
    // Input still waiting for the window is answered first and painted once
    // after it: a spun wheel or a dragged thumb is not a paint for each step.
    if (!platform::IsInputNext(window)) (void)platform::UpdateWindow(window);
}

void CLogViewerWindow::Refresh() {
    if (!IsOpen()) return;
    m_hScroll.count = static_cast<int32_t>(std::min<size_t>(m_list->GetWidest(), INT32_MAX));
    m_vScroll.count = static_cast<int32_t>(std::min<size_t>(m_list->GetLineCount(), INT32_MAX));
    // Setting a position to itself clamps it again, needed when the list was cleared or trimmed
    // and the old position now lies past the end.
    m_hScroll.SetPosition(m_hScroll.position);
    m_vScroll.SetPosition(m_setting->autoScroll ? m_vScroll.Maximum() : m_vScroll.position);
    Redraw();
}

// ---- geometry

platform::SRect CLogViewerWindow::TextArea() const {
    // The menu bar is drawn inside the client area, so the text starts below it. The lower bounds
    // keep right and bottom from passing left and top in a tiny window; the area is then empty,
    // never inverted.
    return {0, kMenuBarHeight, std::max(0, m_clientWidth - kScrollBarSize),
            std::max(kMenuBarHeight, m_clientHeight - kScrollBarSize)};
}

platform::SRect CLogViewerWindow::VBarArea() const {
    const platform::SRect text = TextArea();
    return {text.right, text.top, m_clientWidth, text.bottom};
}

platform::SRect CLogViewerWindow::HBarArea() const {
    const platform::SRect text = TextArea();
    return {text.left, text.bottom, text.right, m_clientHeight};
}

// The thumb's length is to the track as the page is to the count, and its start moves over what is
// left of the track. A track of 200, a count of 100 and a page of 20 give a length of 40 and a
// range of 80; position 40 then puts the start 160 * 40 / 80 = 80 past the origin. False, with
// start and length untouched, when the track is too short or everything fits.
bool CLogViewerWindow::Thumb(const SScrollState& bar, const platform::SRect& area, bool vertical, int32_t& start,
                             int32_t& length) const {
    const int32_t origin = (vertical ? area.top : area.left) + kScrollBarSize;
    const int32_t track = (vertical ? area.bottom - area.top : area.right - area.left) - 2 * kScrollBarSize;
    // The page counts as 1 at least, since it is 0 until the first OnSize and in a tiny window.
    const int32_t range = bar.count - std::max(bar.page, 1);
    if (track <= kMinThumb || bar.count < 2 || range <= 0) return false;
    length = std::clamp<int32_t>(static_cast<int32_t>(int64_t{track} * std::max(bar.page, 1) / bar.count),
                                 kMinThumb, track);
    start = origin + static_cast<int32_t>(int64_t{track - length} * bar.position / range);
    return true;
}

// Texts come back raw, with access-key marks and tabs; callers that measure or draw them pass them
// through Shown. A failed lookup gives an empty list.
std::vector<CLogViewerWindow::SMenuEntry> CLogViewerWindow::MenuEntries(int menu) const {
    ps::SMenuItem bar;
    if (!ps::GetMenuItemInfo(m_menu.GetHandle(), static_cast<uint32_t>(menu), true, ps::MIIM_SUBMENU, bar))
        return {};
    std::vector<SMenuEntry> entries;
    const int32_t count = ps::GetMenuItemCount(bar.subMenu);
    for (int32_t i = 0; i < count; ++i) {
        ps::SMenuItem item;
        if (ps::GetMenuItemInfo(bar.subMenu, static_cast<uint32_t>(i), true, ps::MIIM_ID | ps::MIIM_STRING, item))
            entries.push_back({item.id, item.text});
    }
    return entries;
}

std::string CLogViewerWindow::MenuTitle(int menu) const {
    ps::SMenuItem item;
    if (!ps::GetMenuItemInfo(m_menu.GetHandle(), static_cast<uint32_t>(menu), true, ps::MIIM_STRING, item)) return {};
    return Shown(item.text);
}

// Adds up the titles before this one, so an index one past the last title gives the right edge of
// the last; OnButtonDown relies on that for menu + 1.
int32_t CLogViewerWindow::MenuTitleLeft(int menu) const {
    int32_t x = kTextMargin;
    for (int i = 0; i < menu; ++i) x += CTextView::TextWidth(MenuTitle(i)) + 2 * kNarrowCell;
    return x;
}

platform::SRect CLogViewerWindow::PopupArea(int menu) const {
    int32_t width = 0;
    for (const SMenuEntry& entry : MenuEntries(menu))
        width = std::max(width, CTextView::TextWidth(Shown(entry.text)) + 2 * kWideCell);
    const int32_t left = MenuTitleLeft(menu);
    // The 4 are two pixels above the rows and two below, border included: two entries make 2 * 20
    // + 4 = 44.
    const auto height = static_cast<int32_t>(MenuEntries(menu).size()) * kMenuItemHeight + 4;
    return {left, kMenuBarHeight, left + width + 2 * kWideCell, kMenuBarHeight + height};
}

// ---- drawing

void CLogViewerWindow::DrawBar(const SScrollState& bar, const platform::SRect& area, bool vertical) {
    m_view.Fill(area, kTrackColor);
    const platform::SRect first =
        vertical ? platform::SRect{area.left, area.top, area.right, area.top + kScrollBarSize}
                 : platform::SRect{area.left, area.top, area.left + kScrollBarSize, area.bottom};
    const platform::SRect second =
        vertical ? platform::SRect{area.left, area.bottom - kScrollBarSize, area.right, area.bottom}
                 : platform::SRect{area.right - kScrollBarSize, area.top, area.right, area.bottom};
    for (int box = 0; box < 2; ++box) {
        const platform::SRect& r = box == 0 ? first : second;
        m_view.Fill(r, kArrowBoxColor);
        // A small triangle pointing away from the track.
        const int32_t cx = (r.left + r.right) / 2;
        const int32_t cy = (r.top + r.bottom) / 2;
        for (int32_t i = 0; i < 4; ++i) {
            // Slice i is 2 * step + 1 pixels wide: 1, 3, 5, 7 in the first box and 7, 5, 3, 1 in
            // the second, so the two point apart.
            const int32_t step = box == 0 ? i : 3 - i;
            if (vertical) {
                m_view.Fill({cx - step, cy - 2 + i, cx + step + 1, cy - 1 + i}, kArrowColor);
            } else {
                m_view.Fill({cx - 2 + i, cy - step, cx - 1 + i, cy + step + 1}, kArrowColor);
            }
        }
    }
    int32_t start = 0;
    int32_t length = 0;
    if (Thumb(bar, area, vertical, start, length)) {
        m_view.Fill(vertical ? platform::SRect{area.left + 2, start, area.right - 2, start + length}
                             : platform::SRect{start, area.top + 2, start + length, area.bottom - 2},
                    kThumbColor);
    }
}

void CLogViewerWindow::DrawMenuBar() {
    const platform::SRect strip{0, 0, m_clientWidth, kMenuBarHeight};
    m_view.Fill(strip, kMenuBarColor);
    for (int menu = 0; menu < 2; ++menu)
        m_view.DrawString(MenuTitle(menu), MenuTitleLeft(menu) + kNarrowCell / 2, 2, strip, kBlack);
    if (m_openMenu < 0) return;
    const platform::SRect popup = PopupArea(m_openMenu);
    m_view.Fill(popup, kPopupBorder);
    m_view.Fill({popup.left + 1, popup.top + 1, popup.right - 1, popup.bottom - 1}, kWhite);
    int32_t y = popup.top + 2;
    for (const SMenuEntry& entry : MenuEntries(m_openMenu)) {
        const std::string text = Shown(entry.text);
        // A tab parts the label from the text set against the right edge; without one, substr(0,
        // npos) takes the whole entry as the label.
        const size_t tab = text.find('\t');
        m_view.DrawString(text.substr(0, tab), popup.left + kWideCell, y + 2, popup, kBlack);
        if (tab != std::string::npos) {
            const std::string keys = text.substr(tab + 1);
            m_view.DrawString(keys, popup.right - kNarrowCell - CTextView::TextWidth(keys), y + 2, popup, kBlack);
        }
        if (m_menu.IsChecked(entry.command))
            m_view.Fill({popup.left + 5, y + 7, popup.left + 11, y + 13}, kBlack);
        y += kMenuItemHeight;
    }
}

void CLogViewerWindow::Render() {
    // The text goes first and the menu bar last, because an open popup lies over the text and
    // would be painted over otherwise.
    m_view.DrawText(*m_list, m_hScroll.position, m_vScroll.position, TextArea());
    DrawBar(m_vScroll, VBarArea(), true);
    DrawBar(m_hScroll, HBarArea(), false);
    const platform::SRect text = TextArea();
    m_view.Fill({text.right, text.bottom, m_clientWidth, m_clientHeight}, kMenuBarColor);
    DrawMenuBar();
}

// ---- messages

bool CLogViewerWindow::OnCreate() {
    // A false here makes WindowProc answer WM_CREATE with -1, which stops the creation.
    if (!m_view.CreateFont()) return false;
    m_hScroll = {static_cast<int32_t>(std::min<size_t>(m_list->GetWidest(), INT32_MAX)), 0, 0};
    m_vScroll = {static_cast<int32_t>(std::min<size_t>(m_list->GetLineCount(), INT32_MAX)), 0, 0};
    (void)m_menu.SetRadioCheck(kCommandAutoScroll, m_setting->autoScroll);
    // The object can be opened again after a close, so a menu or drag left from the last window
    // must not carry over.
    m_openMenu = -1;
    m_dragging = 0;
    return true;
}

void CLogViewerWindow::RememberNormalRect() {
    const platform::WindowHandle window = m_handle;
    // A minimised or maximised window has another rectangle; skipping it keeps the last normal one
    // for the next start.
    if (!window || platform::IsIconic(window) || platform::IsZoomed(window)) return;
    (void)platform::GetWindowRect(window, m_normalRect);
}

void CLogViewerWindow::OnDestroy() {
    if (!m_settingFolder.empty()) {
        // The file keeps width and height, not the far edges: left 100 and right 740 are saved as
        // 100 and 640.
        const SWindowPos pos{m_normalRect.left, m_normalRect.top, m_normalRect.right - m_normalRect.left,
                             m_normalRect.bottom - m_normalRect.top};
        (void)WriteWindowPos(m_settingFolder, pos);
    }
    m_view.FreeFont();
    m_view.FreeBuffer();
    m_openMenu = -1;
}

void CLogViewerWindow::OnSize() {
    platform::SRect client{};
    (void)platform::GetClientRect(m_handle, client);
    // The client size has to be stored first, since TextArea works from it, and the pages before
    // the positions, since SetPosition clamps by them.
    m_clientWidth = client.right - client.left;
    m_clientHeight = client.bottom - client.top;
    (void)m_view.Resize(m_clientWidth, m_clientHeight);
    const platform::SRect text = TextArea();
    m_hScroll.page = (text.right - text.left) / kNarrowCell;
    m_vScroll.page = (text.bottom - text.top) / kLineHeight;
    m_hScroll.SetPosition(m_hScroll.position);
    m_vScroll.SetPosition(m_vScroll.position);
}

void CLogViewerWindow::OnPaint() {
    const platform::WindowHandle window = m_handle;
    platform::SRect invalid{};
    (void)platform::BeginPaint(window, invalid);
    if (m_view.HasBuffer()) {
        Render();
        (void)platform::ShowPicture(window, m_view.GetPixels(), m_view.GetWidth(), m_view.GetHeight(),
                                    m_view.GetPitch());
    } else {
        (void)platform::FillRect(window, {0, 0, m_clientWidth, m_clientHeight}, kWhite);
    }
    platform::EndPaint(window);
}

void CLogViewerWindow::OnKeyDown(uint32_t key) {
    switch (key) {
        case platform::VK_PRIOR: m_vScroll.SetPosition(int64_t{m_vScroll.position} - m_vScroll.page); break;
        case platform::VK_NEXT: m_vScroll.SetPosition(int64_t{m_vScroll.position} + m_vScroll.page); break;
        case platform::VK_UP: m_vScroll.SetPosition(int64_t{m_vScroll.position} - 1); break;
        case platform::VK_DOWN: m_vScroll.SetPosition(int64_t{m_vScroll.position} + 1); break;
        case platform::VK_LEFT: m_hScroll.SetPosition(int64_t{m_hScroll.position} - 1); break;
        case platform::VK_RIGHT: m_hScroll.SetPosition(int64_t{m_hScroll.position} + 1); break;
        default: return;
    }
    Redraw();
}

// Serves scroll messages and thumb drags alike. Track matters only for SB_THUMBTRACK; a code not
// listed, such as SB_ENDSCROLL, leaves the position as it is, clamped again.
void CLogViewerWindow::OnScroll(SScrollState& bar, uint32_t code, int32_t track) {
    int64_t position = bar.position;
    switch (code) {
        case platform::SB_LINEUP:
        case platform::SB_TOP: position -= 1; break;
        case platform::SB_LINEDOWN:
        case platform::SB_BOTTOM: position += 1; break;
        case platform::SB_PAGEUP: position -= bar.page; break;
        case platform::SB_PAGEDOWN: position += bar.page; break;
        case platform::SB_THUMBTRACK: position = track; break;
        default: break;
    }
    bar.SetPosition(position);
    Redraw();
}

void CLogViewerWindow::OnCommand(uint32_t command) {
    switch (command) {
        case kCommandSaveAs: Save(); break;
        case kCommandClose: (void)Destroy(); break;
        case kCommandAutoScroll: {
            // The menu's own mark is the state being flipped, and the setting follows it, so the
            // two stay equal. Switching it on does not scroll by itself; the next Refresh goes to
            // the end.
            const bool on = !m_menu.IsChecked(kCommandAutoScroll);
            (void)m_menu.SetRadioCheck(kCommandAutoScroll, on);
            m_setting->autoScroll = on;
            Redraw();
            break;
        }
        default: break;
    }
}

void CLogViewerWindow::OnButtonDown(int32_t x, int32_t y) {
    const platform::WindowHandle window = m_handle;
    if (m_openMenu >= 0) {
        const int menu = m_openMenu;
        const platform::SRect popup = PopupArea(menu);
        // Any click ends the open popup, and only one on a title opens one again.
        m_openMenu = -1;
        if (Inside(popup, x, y)) {
            const std::vector<SMenuEntry> entries = MenuEntries(menu);
            // The first 2 pixels are the popup's padding: a click 25 below its top gives 23 / 20 =
            // 1, the second row. Padding above the rows rounds to row 0; padding below gives a row
            // past the entries, which the size check drops.
            const int32_t row = (y - popup.top - 2) / kMenuItemHeight;
            // Asked for before the command, since that may destroy the window or open a dialog.
            Redraw();
            if (row >= 0 && static_cast<size_t>(row) < entries.size()) OnCommand(entries[static_cast<size_t>(row)].command);
            return;
        }
        // A click beside the popup only closes it and does not reach the scroll bars; one in the
        // menu bar goes on to the titles.
        if (y >= kMenuBarHeight) {
            Redraw();
            return;
        }
    }
    if (y < kMenuBarHeight) {
        for (int menu = 1; menu >= 0; --menu) {
            if (x >= MenuTitleLeft(menu) && x < MenuTitleLeft(menu + 1)) {
                m_openMenu = menu;
                break;
            }
        }
        Redraw();
        return;
    }
    for (const bool vertical : {true, false}) {
        const platform::SRect area = vertical ? VBarArea() : HBarArea();
        if (!Inside(area, x, y)) continue;
        const uint32_t message = vertical ? platform::WM_VSCROLL : platform::WM_HSCROLL;
        const int32_t along = vertical ? y : x;
        const int32_t begin = vertical ? area.top : area.left;
        const int32_t end = vertical ? area.bottom : area.right;
        SScrollState& bar = vertical ? m_vScroll : m_hScroll;
        int32_t start = 0;
        int32_t length = 0;
        uint32_t code = platform::SB_ENDSCROLL;
        if (along < begin + kScrollBarSize) {
            code = platform::SB_LINEUP;
        } else if (along >= end - kScrollBarSize) {
            code = platform::SB_LINEDOWN;
        } else if (Thumb(bar, area, vertical, start, length)) {
            if (along < start) {
                code = platform::SB_PAGEUP;
            } else if (along >= start + length) {
                code = platform::SB_PAGEDOWN;
            } else {
                m_dragging = vertical ? kDragVertical : kDragHorizontal;
                // Remembers where in the thumb it was gripped, so it does not jump under the
                // mouse; the capture keeps the moves coming outside the window.
                m_dragOffset = along - start;
                (void)platform::SetCapture(window);
                return;
            }
        }
        (void)platform::SendMessage(window, message, code, 0);
        return;
    }
}

void CLogViewerWindow::OnMouseMove(int32_t x, int32_t y) {
    if (m_dragging == 0) return;
    const bool vertical = m_dragging == kDragVertical;
    const platform::SRect area = vertical ? VBarArea() : HBarArea();
    SScrollState& bar = vertical ? m_vScroll : m_hScroll;
    int32_t start = 0;
    int32_t length = 0;
    // The text can be cleared during a drag and leave no thumb; the move is then ignored until
    // there is one again.
    if (!Thumb(bar, area, vertical, start, length)) return;
    const int32_t origin = (vertical ? area.top : area.left) + kScrollBarSize;
    const int32_t track = (vertical ? area.bottom - area.top : area.right - area.left) - 2 * kScrollBarSize;
    const int32_t range = bar.count - std::max(bar.page, 1);
    const int32_t wantedStart = (vertical ? y : x) - m_dragOffset - origin;
    // The reverse of Thumb: with a track of 200, a length of 40 and a range of 80, a start of 80
    // gives 80 * 80 / 160 = 40. A thumb as long as the track has nowhere to go and would divide by
    // 0.
    const int64_t position = track > length ? int64_t{wantedStart} * range / (track - length) : 0;
    // Straight to the bar: a scroll message carries its thumb position in
    // 16 bits, and a log has more lines than that.
    OnScroll(bar, platform::SB_THUMBTRACK, static_cast<int32_t>(std::clamp<int64_t>(position, 0, range)));
}

void CLogViewerWindow::Save() {
    const std::time_t now = std::time(nullptr);
    // Main thread only, so the shared result of localtime is safe here.
    const std::tm* local = std::localtime(&now);
    // If the local time can't be had, the dialog starts with no proposed name.
    const std::string name =
        local ? common::Format(AdvText(EAdvText::ViewerSaveFileName), local->tm_year + 1900, local->tm_mon + 1,
                               local->tm_mday, local->tm_hour, local->tm_min)
              : std::string();
    win32only::CSaveFileDlg dialog;
    dialog.SetOwner(m_handle);
    dialog.SetInitialFolder(m_settingFolder);
    dialog.SetFileName(name);
    (void)dialog.AddFilter(AdvText(EAdvText::ViewerFilterText), "*.txt");
    (void)dialog.AddFilter(AdvText(EAdvText::ViewerFilterAll), "*.*");
    if (!dialog.Show()) return;
    const std::string path = dialog.GetFileName();
    const std::string text = m_list->MakeSaveText();
    const bool saved = platform::fs::WriteFileAtomic(path, text.data(), text.size());
    platform::SMessageBoxRequest box;
    box.owner = m_handle;
    box.caption = m_caption;
    box.text = common::Format(AdvText(saved ? EAdvText::ViewerSaved : EAdvText::ViewerSaveFailed),
                                  filesystem::PrintablePath(path));
    box.style = platform::MB_OK;
    (void)platform::GetDialogBackend().ShowMessageBox(box);
}

intptr_t CLogViewerWindow::WindowProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                                      intptr_t lParam) {
    // Kept from the first message on: OnCreate runs while m_window.Create() is still working, and
    // handlers such as OnSize need the handle.
    m_handle = window;
    switch (message) {
        case platform::WM_CREATE: return OnCreate() ? 0 : -1;
        case platform::WM_DESTROY:
            OnDestroy();
            m_handle = nullptr;
            return 0;
        case platform::WM_SIZE:
            OnSize();
            if (wParam == platform::SIZE_RESTORED) RememberNormalRect();
            return 0;
        case platform::WM_MOVE:
            RememberNormalRect();
            return 0;
        case platform::WM_PAINT:
            OnPaint();
            return 0;
        case platform::WM_KEYDOWN:
            OnKeyDown(static_cast<uint32_t>(wParam));
            return 0;
        case platform::WM_COMMAND:
            OnCommand(static_cast<uint32_t>(LowWord(wParam)));
            return 0;
        case platform::WM_HSCROLL:
            OnScroll(m_hScroll, static_cast<uint32_t>(LowWord(wParam)), HighWord(wParam));
            return 0;
        case platform::WM_VSCROLL:
            OnScroll(m_vScroll, static_cast<uint32_t>(LowWord(wParam)), HighWord(wParam));
            return 0;
        case platform::WM_MOUSEWHEEL: {
            // The cast gives the sign back: 0xFF88 is -120. One notch forward, 120, moves three
            // lines up, -240 six lines down, and a turn of less than a notch divides to 0.
            const int32_t delta = static_cast<int16_t>(HighWord(wParam));
            m_vScroll.SetPosition(int64_t{m_vScroll.position} + delta / platform::WHEEL_DELTA * -3);
            Redraw();
            return 0;
        }
        case platform::WM_LBUTTONDOWN:
            OnButtonDown(PointX(lParam), PointY(lParam));
            return 0;
        case platform::WM_MOUSEMOVE:
            OnMouseMove(PointX(lParam), PointY(lParam));
            return 0;
        case platform::WM_LBUTTONUP:
            // Capture is taken only when a drag starts, so it is given back only when one ends.
            if (m_dragging != 0) {
                m_dragging = 0;
                (void)platform::ReleaseCapture();
            }
            return 0;
        default: return platform::DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace lorrow
