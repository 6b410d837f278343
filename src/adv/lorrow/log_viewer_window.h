// The log viewer's window: a top-level window of its own with a window
// procedure, showing the text view through the window layer's pictures, with
// the menu (save as, close, auto-scroll) and both scroll bars drawn by the
// window itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "adv/lorrow/text_view.h"
#include "foundation/win32only/menu.h"
#include "foundation/win32only/window.h"

namespace lorrow {

class CLogList;

inline constexpr uint32_t kCommandSaveAs = 41001;
inline constexpr uint32_t kCommandClose = 41002;
inline constexpr uint32_t kCommandAutoScroll = 41003;
inline constexpr char kWindowClassName[] = "LorrowLogViewerWindowClass";

struct CLorrowSetting {
    virtual ~CLorrowSetting() = default;
    // Keep the view at the end after each change.
    bool autoScroll = true;
};

// One scroll bar: range 0 to count - 1, a page, a position.
struct SScrollState {
    int32_t count = 0;
    int32_t page = 0;
    int32_t position = 0;

    int32_t Maximum() const { return count < 1 ? 0 : count - 1; }
    // Clamped as a scroll bar keeps it: never past the last full page.
    void SetPosition(int64_t wanted);
};

class CLogViewerWindow final : public win32only::CWindowCallback {
public:
    CLogViewerWindow(CLogList* list, CLorrowSetting* setting, std::string caption, std::string settingFolder);
    ~CLogViewerWindow() override;
    CLogViewerWindow(const CLogViewerWindow&) = delete;
    CLogViewerWindow& operator=(const CLogViewerWindow&) = delete;

    // Creates and shows the window at the saved (or default) rectangle.
    bool Create(void* instance);
    // True also when there is no window.
    bool Destroy();
    bool IsOpen() const { return m_window.GetHandle() != nullptr; }
    platform::WindowHandle GetHandle() const { return m_window.GetHandle(); }
    // After a change of the text: counts, auto-scroll, redraw.
    void Refresh();

    intptr_t WindowProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                        intptr_t lParam) override;

    const SScrollState& GetHScroll() const { return m_hScroll; }
    const SScrollState& GetVScroll() const { return m_vScroll; }
    const std::string& GetCaption() const { return m_caption; }
    // The menu opened from the bar: -1 none, 0 file, 1 window.
    int GetOpenMenu() const { return m_openMenu; }

private:
    struct SMenuEntry {
        uint32_t command;
        std::string text;
    };

    bool OnCreate();
    void OnDestroy();
    void OnSize();
    void OnPaint();
    void OnKeyDown(uint32_t key);
    void OnScroll(SScrollState& bar, uint32_t code, int32_t track);
    void OnCommand(uint32_t command);
    void OnButtonDown(int32_t x, int32_t y);
    void OnMouseMove(int32_t x, int32_t y);
    void Save();
    void Redraw();
    void Render();
    void RememberNormalRect();

    // The text area and the bars in client coordinates.
    platform::SRect TextArea() const;
    platform::SRect VBarArea() const;
    platform::SRect HBarArea() const;
    void DrawBar(const SScrollState& bar, const platform::SRect& area, bool vertical);
    void DrawMenuBar();
    // The thumb of a bar: its start and length along the track; false without one.
    bool Thumb(const SScrollState& bar, const platform::SRect& area, bool vertical, int32_t& start,
               int32_t& length) const;
    std::vector<SMenuEntry> MenuEntries(int menu) const;
    std::string MenuTitle(int menu) const;
    int32_t MenuTitleLeft(int menu) const;
    platform::SRect PopupArea(int menu) const;

    // The window the procedure works on: its messages come before the
    // wrapper knows the handle (creation) and after it forgot it (WM_DESTROY).
    platform::WindowHandle m_handle = nullptr;
    win32only::CMenu m_menu;
    win32only::CWindow m_window;
    SScrollState m_hScroll;
    SScrollState m_vScroll;
    CTextView m_view;
    CLogList* m_list;
    CLorrowSetting* m_setting;
    std::string m_caption;
    std::string m_settingFolder;
    int32_t m_clientWidth = 0;
    int32_t m_clientHeight = 0;
    int m_openMenu = -1;
    // Dragging a thumb: the bar (0 none, 1 horizontal, 2 vertical) and where
    // in the thumb it was taken.
    int m_dragging = 0;
    int32_t m_dragOffset = 0;
    // The window rectangle while neither minimised nor maximised.
    platform::SRect m_normalRect{};
};

}  // namespace lorrow
