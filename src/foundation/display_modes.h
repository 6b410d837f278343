// Full-screen display modes: switching the screen to a mode at least as large
// as the view when the main window goes full screen, and back to the desktop
// mode when it leaves full screen or closes. Main thread only.
//
// Two ways to switch are kept apart as the windowing system offers them: a
// mode-switching device with its own list of modes, and numbered display
// settings with a full-screen change. Both come from an IDisplayModeProvider.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/values.h"
#include "platform/window/handle.h"

namespace win32only {

struct SDisplayMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
};

// The mode-switching device. Destroying it releases it.
class IDisplayModeDevice {
public:
    virtual ~IDisplayModeDevice() = default;
    virtual bool Initialize() = 0;
    // Every mode the device reports, in its order.
    virtual bool EnumerateModes(std::vector<SDisplayMode>& modes) = 0;
    // Shares the screen with other programs instead of taking it over.
    virtual bool SetNormalCooperativeLevel() = 0;
    // At the default refresh rate.
    virtual bool SetMode(const SDisplayMode& mode) = 0;
    virtual bool RestoreMode() = 0;
};

// What the windowing system offers for changing the screen mode.
class IDisplayModeProvider {
public:
    virtual ~IDisplayModeProvider() = default;

    // The primary screen's current size and the desktop's bits per pixel.
    virtual common::CSize GetPrimaryScreenSize() = 0;
    virtual int32_t GetDesktopBitsPerPixel() = 0;

    // Null when no device can be made.
    virtual std::unique_ptr<IDisplayModeDevice> CreateDevice() = 0;

    // The display setting of the given number; false past the last one.
    virtual bool EnumDisplaySettings(int32_t number, SDisplayMode& mode) = 0;
    // A temporary full-screen change of width and height only.
    virtual bool ChangeDisplaySettingsFullScreen(int32_t width, int32_t height) = 0;
    // Back to the settings the user chose for the desktop.
    virtual void RestoreDisplaySettings() = 0;
};

// Switches through the mode-switching device. Failures show an error notice.
class CDisplayModeDD {
public:
    explicit CDisplayModeDD(IDisplayModeProvider& provider);
    // Restores the desktop mode and releases the device.
    virtual ~CDisplayModeDD();
    CDisplayModeDD(const CDisplayModeDD&) = delete;
    CDisplayModeDD& operator=(const CDisplayModeDD&) = delete;

    // Makes the device and lists its modes; true at once when the device
    // exists. A failure after the device was made keeps the device.
    bool Initialize();
    // Index of the smallest listed mode of at least the request in every
    // dimension, or -1. The walk keeps the first choice that a later mode
    // does not undercut in all three values, so it depends on list order.
    int32_t FindMode(int32_t width, int32_t height, int32_t bitsPerPixel) const;
    // Switches to the mode FindMode picks at the desktop's depth and writes
    // its size to the outputs.
    bool SetMode(int32_t width, int32_t height, int32_t& outWidth, int32_t& outHeight);
    // True at once when no mode of this object is in force.
    bool RestoreMode();
    // Appends a mode unless it is listed already or, while the small-mode
    // filter is on, narrower than 640 or lower than 480.
    void AddMode(const SDisplayMode& mode);

private:
    struct SState;
    std::unique_ptr<SState> m_state;
};

// Chooses how to go full screen: 0 through the device, 1 through the display
// settings, 2 by keeping the desktop mode.
class CDisplaySetting {
public:
    explicit CDisplaySetting(IDisplayModeProvider& provider);
    // Restores a change still in force.
    virtual ~CDisplaySetting();
    CDisplaySetting(const CDisplaySetting&) = delete;
    CDisplaySetting& operator=(const CDisplaySetting&) = delete;

    // Set before the first change; a device that fails to start on the first
    // change turns method 0 into 1 for the life of the object.
    void SetMethod(int32_t method);
    int32_t GetMethod() const;
    bool IsChanged() const;

    // Writes the screen size the view should lay out for. The owner is not read.
    bool ChangeResolution(platform::WindowHandle owner, int32_t width, int32_t height, int32_t& outWidth,
                          int32_t& outHeight);
    // True at once when no change is in force.
    bool Restore();

private:
    class CImpl;
    std::unique_ptr<CImpl> m_impl;
};

}  // namespace win32only
