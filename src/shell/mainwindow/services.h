// The small services of the main window that other modules find by GUID
// through the main system's lookup. Each is a member object of the window
// with a plain pointer back to it; none is reference counted, and a pointer
// handed out stays valid while the window lives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/interface.h"
#include "foundation/main_system.h"
#include "graphics/graph_interfaces.h"
#include "platform/window/win_messages.h"

namespace mainwindow {

class CMainWindow;

// The persisted window settings by index: 0 keepDesktopMode, 1 scalingMode,
// 2 minimizeOnDeactivate, 3 confirmReturnToTitle, 4 confirmExit.
class IWindowSetting {
public:
    // False, changing nothing, for an index not listed above.
    virtual bool SetValue(int index, int value) = 0;
    virtual bool GetValue(int index, int* value) = 0;
    virtual ~IWindowSetting() = default;
};

// The cursor in view coordinates.
class IInputDevice {
public:
    // Writes the position and answers whether it lies inside the view; (0, 0)
    // and false while the window is inactive or the cursor cannot be read.
    virtual bool GetCursorPos(int* x, int* y) = 0;
    // The pointer in the picture's pixels, mapped like a client point and not
    // clamped: also while the window is inactive and when the pointer is
    // outside it (its last known position). False only before any position
    // is known.
    virtual bool GetMousePos(int* x, int* y) = 0;
    virtual ~IInputDevice() = default;
};

class IMouseCursorPos {
public:
    // Moves the cursor to a view point; false while the window is inactive
    // or the point lies outside the picture.
    virtual bool SetCursorPos(int x, int y) = 0;
    virtual ~IMouseCursorPos() = default;
};

// The view's options by index; 0 is the anti-aliasing level the graphics
// engine reads.
class IDXOption {
public:
    // False, changing nothing, for an index other than 0; a changed value
    // rebuilds the device, whose result is the answer.
    virtual bool SetValue(int index, int value) = 0;
    virtual bool GetValue(int index, int* value) = 0;
    virtual ~IDXOption() = default;
};

// Wheel notches counted since the last Reset.
class IMouseWheel {
public:
    virtual void Reset() = 0;
    virtual int GetUpCount() = 0;
    virtual int GetDownCount() = 0;
    virtual ~IMouseWheel() = default;
};

// Holds the screensaver off while the game says it is active and reports
// activity.
class IDisableScreensaver {
public:
    // On also counts as a report of activity.
    virtual void SetActive(bool on) = 0;
    // False when off, or when 30 s have passed since the last report.
    virtual bool IsBlocking() = 0;
    virtual ~IDisableScreensaver() = default;
};

inline constexpr GUID kIID_IWindowSetting = common::GuidFromString("{F66E7994-A2E7-4CA4-80E2-B96D709364DF}");
// Declared beside the graphics back end, which the 3D engine looks up too.
using ::kIID_IGraphEngine;
inline constexpr GUID kIID_IDXOption = common::GuidFromString("{7D53FB48-B44D-4D8A-AAD7-307EB0837501}");
inline constexpr GUID kIID_IInputDevice = common::GuidFromString("{BB684490-CB5A-4F65-87C1-759495155205}");
inline constexpr GUID kIID_IMouseWheel = common::GuidFromString("{A7DA89EA-C1BB-48C9-BD0D-7F1EBD5A042A}");
inline constexpr GUID kIID_IJoystick = common::GuidFromString("{6693000C-EFA5-43F5-9E77-DED9398F1422}");
inline constexpr GUID kIID_IMouseCursorPos = common::GuidFromString("{4C59A2AD-2752-4E0B-86DD-C27400D32963}");
inline constexpr GUID kIID_IMouseCursorConfig = common::GuidFromString("{D0B5F8ED-8B8C-4992-A336-1E18E2013475}");
inline constexpr GUID kIID_IHideMouseCursorByGame = common::GuidFromString("{CA7B00C8-DBF5-4419-8686-860493EFC5C4}");
inline constexpr GUID kIID_IDisableScreensaver = common::GuidFromString("{CD76455F-53E4-4589-B94E-6B87172FCD76}");

// ---- the window's service objects

class CWinMsg final : public IWinMsg {
public:
    explicit CWinMsg(CMainWindow* window) : m_window(window) {}
    // False without pumping once the window is closing.
    bool Pump(bool breakOnInput) override;

private:
    CMainWindow* m_window;
};

class CShutdown final : public IShutdown {
public:
    explicit CShutdown(CMainWindow* window) : m_window(window) {}
    void Shutdown() override;

private:
    CMainWindow* m_window;
};

class CWindowSettingProxy final : public IWindowSetting {
public:
    explicit CWindowSettingProxy(CMainWindow* window) : m_window(window) {}
    bool SetValue(int index, int value) override;
    bool GetValue(int index, int* value) override;

private:
    CMainWindow* m_window;
};

class CWindowActiveState final : public IWindowActiveState {
public:
    bool IsActive() override { return m_active; }
    void SetActive(bool active) { m_active = active; }

private:
    bool m_active = false;
};

class CInputDevice final : public IInputDevice {
public:
    explicit CInputDevice(CMainWindow* window) : m_window(window) {}
    bool GetCursorPos(int* x, int* y) override;
    bool GetMousePos(int* x, int* y) override;

private:
    CMainWindow* m_window;
};

class CMouseCursorPos final : public IMouseCursorPos {
public:
    explicit CMouseCursorPos(CMainWindow* window) : m_window(window) {}
    bool SetCursorPos(int x, int y) override;

private:
    CMainWindow* m_window;
};

class CDXOption final : public IDXOption {
public:
    explicit CDXOption(CMainWindow* window) : m_window(window) {}
    bool SetValue(int index, int value) override;
    bool GetValue(int index, int* value) override;

private:
    CMainWindow* m_window;
    int m_antialiasLevel = 0;
};

// Web pages open in the user's browser and local documents in their
// program, through the desktop's opener; only http and https addresses are
// taken as web pages.
class COpenWeb final : public IOpenWeb {
public:
    explicit COpenWeb(CMainWindow* window) : m_window(window) {}
    void OpenWeb(const char* parameters) override;
    void OpenDocument(const char* path) override;

private:
    CMainWindow* m_window;
};

// True for an http or https address the opener may be given: the scheme
// (any case), "://", something after it, and no control character or blank.
bool IsWebAddress(const std::string& address);

// Keeps the screensaver and the monitor's power saving away while the game
// reports activity at least every 30 seconds.
class CDisableScreensaver final : public IDisableScreensaver {
public:
    CDisableScreensaver();
    void SetActive(bool on) override;
    bool IsBlocking() override;

private:
    bool m_active = false;
    uint32_t m_lastReport = 0;
};

class CMouseWheel final : public IMouseWheel {
public:
    void Reset() override { m_up = m_down = 0; }
    int GetUpCount() override { return m_up; }
    int GetDownCount() override { return m_down; }
    // Adds a wheel delta to the remainder and counts every whole notch (120)
    // it holds; the rest stays for the next delta.
    void AddDelta(int32_t& remainder, int delta);

private:
    int m_up = 0;
    int m_down = 0;
};

// The input method here is the window system's: typed text always arrives
// (as it does on Windows with the input method closed), so the open state is
// only kept; the composition font cannot be chosen, so it is kept as it
// would be applied; no candidate list is offered.
class CInputString final : public IInputString {
public:
    // What the composition font would be: the height in client pixels
    // (negative, a character height), the weight and the face.
    struct SCompositionFont {
        int32_t height = 0;
        int32_t weight = 0;
        std::string face;
    };

    void AppendText(const char* text) override;
    void SetTransform(int offsetX, int offsetY, float scaleX, float scaleY) override;
    void SetFont(int size, const char* face, int weight) override;
    void SetPosition(int x, int y) override;
    void Enable() override;
    void Disable() override { m_enabled = false; }
    void Open() override { m_open = true; }
    void Close() override;
    bool IsOpen() override { return m_window != nullptr && m_open; }
    const char* GetText() override { return m_text.c_str(); }
    void Clear() override { m_text.clear(); }
    bool IsComposing() override { return m_composing; }
    bool UpdateCandidates() override;

    void SetComposing(bool composing) { m_composing = composing; }
    void SetWindow(platform::WindowHandle window) { m_window = window; }
    // Applies the font and the place again (a dialog may have moved them).
    void Reapply();

    const SCompositionFont& GetCompositionFont() const { return m_appliedFont; }
    // The client point the composition was last placed at.
    platform::SPoint GetCompositionPoint() const { return m_appliedPoint; }

private:
    void ApplyFont();
    void ApplyPosition();

    std::string m_text;
    std::vector<std::string> m_candidates;
    bool m_enabled = false;
    bool m_composing = false;
    int m_offsetX = 0;
    int m_offsetY = 0;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    bool m_fontSet = false;
    int m_fontSize = 0;
    std::string m_fontFace;
    int m_fontWeight = 0;
    bool m_positionSet = false;
    int m_positionX = 0;
    int m_positionY = 0;
    bool m_open = false;
    platform::WindowHandle m_window = nullptr;
    SCompositionFont m_appliedFont;
    platform::SPoint m_appliedPoint;
};

}  // namespace mainwindow
