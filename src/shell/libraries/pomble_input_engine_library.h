// The input engine: whether a key is held, the cursor in view coordinates,
// the wheel, the cursor's automatic hiding and the joypads, for the script's
// "PombleInputEngine" library and for other modules. The window owns the
// joypad reader and the input services; the engine binds them by GUID and
// owns the cursor object both sides share. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/interface.h"
#include "foundation/main_system.h"
#include "foundation/savedata.h"
#include "platform/window/handle.h"
#include "platform/window/win_messages.h"

namespace vant3vm {
struct SHLLArg;
struct SVMValue;
}  // namespace vant3vm

namespace mainwindow {
class IInputDevice;
class IMouseWheel;
class IMouseCursorPos;
class IDisableScreensaver;
}  // namespace mainwindow

namespace pomble {

// The joypad reader the window offers (GUID in the window's services).
class IJoystick : public IInterface {
public:
    // Reads every pad once; always true.
    virtual bool Poll() = 0;
    virtual int GetCount() = 0;
    // State 0 is always up; 1 left, 2 right, 3 up, 4 down; 5 to 36 buttons 0 to 31.
    virtual bool IsButtonDown(int pad, int state) = 0;
    // Axis 0 X, 1 Y, 2 Z, 5 Z rotation, in -1 to 1.
    virtual float GetAxis(int pad, int axis) = 0;

protected:
    ~IJoystick() = default;
};

class IHideMouseCursorByGame {
public:
    // False when nothing took the request.
    virtual bool SetHidden(bool hidden) = 0;
    virtual bool IsHidden() = 0;
    virtual ~IHideMouseCursorByGame() = default;
};

// The cursor's settings by index: 0 hide when idle, 1 hide on joypad input,
// 2 hide on key input.
class IMouseCursorConfig {
public:
    // False, changing nothing, for another index.
    virtual bool SetValue(int index, int value) = 0;
    virtual bool GetValue(int index, int* value) = 0;
    virtual ~IMouseCursorConfig() = default;
};

inline constexpr char kMouseCursorSettingFile[] = "MouseCursorSetting.sav";
inline constexpr int32_t kMouseCursorSettingVersion = 2;
inline constexpr int32_t kCursorIdleDelayMs = 3000;
inline constexpr int32_t kCursorRehideDelayMs = 1000;

// The cursor's hiding. It adds at most one step to the system's cursor
// display count: showing and hiding pass on only a change of its own flag.
class CMouseCursor final : public IMouseCursorConfig, public IHideMouseCursorByGame {
public:
    explicit CMouseCursor(common::CInterfacePtr<ISaveData> store);
    ~CMouseCursor() override;
    CMouseCursor(const CMouseCursor&) = delete;
    CMouseCursor& operator=(const CMouseCursor&) = delete;

    bool SetValue(int index, int value) override;
    bool GetValue(int index, int* value) override;
    bool SetHidden(bool hidden) override { SetHiddenByGame(hidden); return true; }
    bool IsHidden() override { return m_hiddenByGame; }

    // On the window's timer and on mouse movement.
    void Tick(platform::WindowHandle window);
    void HideByPad();
    void HideByKey();
    void SetHiddenByGame(bool hidden);
    void SetMenuOpen(bool open) { m_menuOpen = open; }
    void SetTimer(ITimer* timer) { m_timer = timer; }
    bool IsShown() const { return m_shown; }

    // True when the file is absent or read; a failed read is reported.
    bool Load();
    // Nothing before a load: the settings in hand are the defaults, not the
    // player's. A file that failed to load is moved aside first.
    bool Save();
    // The settings image; false (settings all off) for a wrong tag or version.
    bool ParseImage(const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> MakeImage() const;

private:
    uint32_t Now() const;
    void Show();
    void Hide();

    common::CInterfacePtr<ISaveData> m_store;
    std::string m_fileName = kMouseCursorSettingFile;
    bool m_loaded = false;
    bool m_loadFailed = false;
    std::array<bool, 3> m_settings = {};
    bool m_menuOpen = false;
    bool m_hiddenByIdle = false;
    platform::SPoint m_lastPosition{-1, -1};
    uint32_t m_lastMove = 0;
    uint32_t m_lastPadKeyHide = 0;
    bool m_hiddenByPad = false;
    bool m_hiddenByKey = false;
    bool m_hiddenByGame = false;
    bool m_shown = true;
    ITimer* m_timer = nullptr;
};

// The state the reader keeps of one pad.
struct SJoypadReading {
    std::array<int32_t, 37> states = {};
    std::array<float, 4> axes = {};  // X, Y, Z, Z rotation
};

// Turns a raw pad record into the states and axes; true when it counts as
// input (any state set or an axis beyond 0.2 either way).
bool ReadJoypadRecord(const int32_t rawAxes[4], const bool buttons[32], SJoypadReading& out);

class CJoystick final : public common::SuicideRefCounter<IJoystick> {
public:
    bool Poll() override;
    int GetCount() override { return static_cast<int>(m_devices.size()); }
    bool IsButtonDown(int pad, int state) override;
    float GetAxis(int pad, int axis) override;

    void SetEnabled(bool enabled) { m_enabled = enabled; }
    // Opens the attached pads; true at once when disabled.
    bool Init();
    // Pads are read only while the window is active.
    void SetAcquired(bool acquired) { m_acquired = acquired; }
    void ReleaseDevices();
    void SetScreensaver(mainwindow::IDisableScreensaver* screensaver) { m_screensaver = screensaver; }
    void SetMouseCursor(std::weak_ptr<CMouseCursor> cursor) { m_cursor = std::move(cursor); }

private:
    ~CJoystick() override;
    bool m_enabled = true;
    bool m_acquired = true;
    std::vector<SJoypadReading> m_devices;
    mainwindow::IDisableScreensaver* m_screensaver = nullptr;
    std::weak_ptr<CMouseCursor> m_cursor;
};

class CInputEngine {
public:
    ~CInputEngine();
    bool Bind();
    void Unbind();
    std::shared_ptr<CMouseCursor> GetMouseCursor();
    bool IsKeyDown(int virtualKey);
    // The pointer in the picture's pixels; false only while unbound or before
    // any position is known.
    bool GetMousePos(int& x, int& y);
    bool IsWindowActive();
    // The window's wheel counters (forward, backward); false without them.
    bool GetWheelCounts(int& forward, int& backward);
    void Dispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args);

    mainwindow::IInputDevice* InputDevice() const { return m_inputDevice; }
    IWindowActiveState* ActiveState() const { return m_activeState; }

private:
    void PollOnce();

    bool m_bound = false;
    common::CInterfacePtr<IJoystick> m_joystick;
    mainwindow::IInputDevice* m_inputDevice = nullptr;
    mainwindow::IMouseWheel* m_wheel = nullptr;
    mainwindow::IMouseCursorPos* m_cursorPos = nullptr;
    IHideMouseCursorByGame* m_hideByGame = nullptr;
    IWindowActiveState* m_activeState = nullptr;
    std::shared_ptr<CMouseCursor> m_cursor;
    bool m_joypadPolled = false;
};

enum EInputEngineFunction : unsigned {
    kPombleGetCursorPos = 0,
    kPombleSetCursorPos,
    kPombleSetHideCursorByGame,
    kPombleIsHideCursorByGame,
    kPombleHideCursorByKey,
    kPombleResetWheel,
    kPombleGetWheel,
    kPombleIsKeyDown,
    kPombleResetJoypad,
    kPombleGetJoypadCount,
    kPombleIsJoypadDown,
    kPombleGetJoypadAxis,
    kPombleFunctionCount,
};

// The factory step: a new engine for this generation of modules, serving the
// library. Always true.
bool CreateInputEngine();
void DestroyInputEngine();
// Null between generations.
CInputEngine* GetInputEngine();

void InputEngineDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args);
void RegisterInputEngineLibrary();

}  // namespace pomble
