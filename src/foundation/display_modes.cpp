/*
 * Switches the primary screen to a mode that covers a requested size and switches it back.
 * CDisplaySetting picks the way by a method number and remembers which way made the last change,
 * because undoing it goes through the same way. CDisplayModeDD is the device way: it makes the
 * device on first need, keeps a filtered mode list, and restores its earlier mode before setting
 * another. The other way walks the provider's numbered settings. The provider is held by reference
 * throughout, so it must outlive both classes.
 */
#include "foundation/display_modes.h"

#include <limits>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/usernotice.h"

namespace win32only {
namespace {

using messages::Id;

// Modes below this size are too small for any view and are never listed.
constexpr int32_t kMinimumModeWidth = 640;
constexpr int32_t kMinimumModeHeight = 480;

// The display-settings choice starts above any real screen.
constexpr int32_t kNoSettingsChoice = 9999;

// The full-screen change is retried a few times: it can fail while the
// display is still busy with an earlier change.
constexpr int kChangeAttempts = 3;

// Callers return this result as their own, so a failing step shows its notice and ends in one
// statement.
bool Notice(Id id) { return usernotice::Error(messages::Text(id)); }

bool NoticeMode(Id id, int32_t width, int32_t height, int32_t bits) {
    return usernotice::Error(common::Format(messages::Text(id), width, height, bits));
}

}  // namespace

// ---- the mode-switching device

struct CDisplayModeDD::SState {
    explicit SState(IDisplayModeProvider& p) : provider(p) {}

    IDisplayModeProvider& provider;
    std::unique_ptr<IDisplayModeDevice> device;
    std::vector<SDisplayMode> modes;
    // Set by a successful SetMode and cleared only when the device has restored the mode.
    bool modeSet = false;
    bool smallModeFilter = true;
};

CDisplayModeDD::CDisplayModeDD(IDisplayModeProvider& provider) : m_state(std::make_unique<SState>(provider)) {}

CDisplayModeDD::~CDisplayModeDD() {
    // The restore goes through the device, so it has to come before the device is released.
    RestoreMode();
    m_state->device.reset();
}

bool CDisplayModeDD::Initialize() {
    SState& s = *m_state;
    if (s.device) return true;
    s.device = s.provider.CreateDevice();
    if (!s.device) return Notice(Id::DisplayDeviceCreateFailed);
    if (!s.device->Initialize()) return Notice(Id::DisplayDeviceInitializeFailed);
    s.smallModeFilter = true;
    s.modes.clear();
    std::vector<SDisplayMode> reported;
    const bool enumerated = s.device->EnumerateModes(reported);
    // The modes reported before a failed enumeration are listed too, since the result is checked
    // only after this loop.
    for (const SDisplayMode& mode : reported) AddMode(mode);
    if (!enumerated) return Notice(Id::DisplayModeEnumerationFailed);
    return true;
}

void CDisplayModeDD::AddMode(const SDisplayMode& mode) {
    SState& s = *m_state;
    if (s.smallModeFilter && (mode.width < kMinimumModeWidth || mode.height < kMinimumModeHeight)) return;
    // The same size at another depth is a separate entry; only a match in all three values is
    // dropped.
    for (const SDisplayMode& listed : s.modes)
        if (listed.width == mode.width && listed.height == mode.height && listed.bitsPerPixel == mode.bitsPerPixel)
            return;
    s.modes.push_back(mode);
}

int32_t CDisplayModeDD::FindMode(int32_t width, int32_t height, int32_t bitsPerPixel) const {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    int32_t choice = -1;
    // Starting at the largest values lets the first mode that is big enough become the choice.
    SDisplayMode bound{kMax, kMax, kMax};
    const std::vector<SDisplayMode>& modes = m_state->modes;
    for (size_t i = 0; i < modes.size(); ++i) {
        const SDisplayMode& m = modes[i];
        if (m.width < width || m.height < height || m.bitsPerPixel < bitsPerPixel) continue;
        // For a request of 800x600x32, the list 1280x720x32, 1024x768x32, 800x600x32 gives index
        // 2: the second mode is narrower but taller than the first and is passed over, the third
        // is within the bound in every value. Without the third, the first would stay the choice.
        if (m.width <= bound.width && m.height <= bound.height && m.bitsPerPixel <= bound.bitsPerPixel) {
            choice = static_cast<int32_t>(i);
            bound = m;
        }
    }
    return choice;
}

bool CDisplayModeDD::SetMode(int32_t width, int32_t height, int32_t& outWidth, int32_t& outHeight) {
    // An earlier mode is undone first, and if that fails no new mode is tried. The outputs are
    // written only once the new mode is set.
    if (!RestoreMode()) return false;
    SState& s = *m_state;
    if (!s.device && !Initialize()) return false;
    // The desktop depth is a lower bound for FindMode, so the mode chosen may be deeper but never
    // shallower.
    const int32_t bits = s.provider.GetDesktopBitsPerPixel();
    const int32_t index = FindMode(width, height, bits);
    if (index < 0) return NoticeMode(Id::DisplayModeNotFound, width, height, bits);
    if (!s.device->SetNormalCooperativeLevel()) return Notice(Id::DisplayCooperativeLevelFailed);
    const SDisplayMode mode = s.modes[static_cast<size_t>(index)];
    if (!s.device->SetMode(mode))
        return NoticeMode(Id::DisplayModeSetFailed, mode.width, mode.height, mode.bitsPerPixel);
    outWidth = mode.width;
    outHeight = mode.height;
    s.modeSet = true;
    return true;
}

bool CDisplayModeDD::RestoreMode() {
    SState& s = *m_state;
    if (!s.modeSet) return true;
    // On failure modeSet stays true, so a later call, or the destructor, tries the restore again.
    if (s.device && !s.device->RestoreMode()) return Notice(Id::DisplayModeRestoreFailed);
    s.modeSet = false;
    return true;
}

// ---- the choice of method

class CDisplaySetting::CImpl {
public:
    explicit CImpl(IDisplayModeProvider& p) : provider(p), displayMode(p) {}

    bool ChangeByDirectDraw(int32_t width, int32_t height, int32_t& outWidth, int32_t& outHeight);
    bool ChangeByDisplaySettings(int32_t width, int32_t height, int32_t& outWidth, int32_t& outHeight);
    // True when the screen has the size afterwards, changed or not.
    bool SetFullScreenSize(int32_t width, int32_t height);

    IDisplayModeProvider& provider;
    // Set by the first ChangeResolution, whatever the method, so the switch from method 0 to 1 is
    // considered only once.
    bool initialised = false;
    int32_t method = 0;
    bool changed = false;
    // Kept apart from method, which SetMethod may alter while a change is in force; Restore goes
    // by this value.
    int32_t methodUsed = 0;
    CDisplayModeDD displayMode;
};

bool CDisplaySetting::CImpl::ChangeByDirectDraw(int32_t width, int32_t height, int32_t& outWidth,
                                                int32_t& outHeight) {
    if (!displayMode.SetMode(width, height, outWidth, outHeight)) return false;
    changed = true;
    methodUsed = 0;
    return true;
}

bool CDisplaySetting::CImpl::ChangeByDisplaySettings(int32_t width, int32_t height, int32_t& outWidth,
                                                     int32_t& outHeight) {
    SDisplayMode setting;
    int32_t number = 0;
    int32_t choiceWidth = kNoSettingsChoice, choiceHeight = kNoSettingsChoice;
    bool taken = false;
    // Only width and height count; depth and refresh rate stay as they are.
    for (; provider.EnumDisplaySettings(number, setting); ++number) {
        // A setting replaces the choice only when it is smaller in both dimensions. For 800x600,
        // the settings 1280x1024, 1024x768, 1024x600 end at 1024x768, because the last one is no
        // narrower.
        if (setting.width >= width && setting.height >= height && setting.width < choiceWidth &&
            setting.height < choiceHeight) {
            choiceWidth = setting.width;
            choiceHeight = setting.height;
            taken = true;
        }
    }
    // This is the only failure here. A refused change still returns true, with the size the screen
    // really has.
    if (number == 0 || !taken) return false;
    if (SetFullScreenSize(choiceWidth, choiceHeight)) {
        outWidth = choiceWidth;
        outHeight = choiceHeight;
    } else {
        // The caller lays out for what is on the screen, not for the size it
        // asked for and did not get.
        const common::CSize screen = provider.GetPrimaryScreenSize();
        outWidth = screen.width;
        outHeight = screen.height;
    }
    return true;
}

bool CDisplaySetting::CImpl::SetFullScreenSize(int32_t width, int32_t height) {
    const common::CSize screen = provider.GetPrimaryScreenSize();
    // When the size is right already, changed is left alone, so Restore has nothing new to undo.
    if (screen.width == width && screen.height == height) return true;
    for (int attempt = 0; attempt < kChangeAttempts; ++attempt) {
        if (provider.ChangeDisplaySettingsFullScreen(width, height)) {
            changed = true;
            methodUsed = 1;
            return true;
        }
    }
    return false;
}

CDisplaySetting::CDisplaySetting(IDisplayModeProvider& provider) : m_impl(std::make_unique<CImpl>(provider)) {}

CDisplaySetting::~CDisplaySetting() {
    // If restoring the device's mode fails here, the destructor of displayMode tries once more
    // when m_impl goes.
    if (m_impl->changed) Restore();
}

void CDisplaySetting::SetMethod(int32_t method) { m_impl->method = method; }
int32_t CDisplaySetting::GetMethod() const { return m_impl->method; }
bool CDisplaySetting::IsChanged() const { return m_impl->changed; }

bool CDisplaySetting::ChangeResolution(platform::WindowHandle, int32_t width, int32_t height, int32_t& outWidth,
                                       int32_t& outHeight) {
    CImpl& d = *m_impl;
    if (!d.initialised) {
        // The failure has shown its notice already; the display settings
        // serve from now on.
        if (d.method == 0 && !d.displayMode.Initialize()) d.method = 1;
        d.initialised = true;
    }
    switch (d.method) {
        case 0: return d.ChangeByDirectDraw(width, height, outWidth, outHeight);
        case 1: return d.ChangeByDisplaySettings(width, height, outWidth, outHeight);
        // Nothing is switched and changed is not touched; the view is laid out for the current
        // screen.
        case 2: {
            const common::CSize screen = d.provider.GetPrimaryScreenSize();
            outWidth = screen.width;
            outHeight = screen.height;
            return true;
        }
        // An unknown method fails and leaves the outputs unwritten.
        default: return false;
    }
}

bool CDisplaySetting::Restore() {
    CImpl& d = *m_impl;
    if (!d.changed) return true;
    // The display-settings restore reports no result and counts as done. A failed device restore
    // returns before changed is cleared, so the change still counts as in force.
    if (d.methodUsed == 1)
        d.provider.RestoreDisplaySettings();
    else if (!d.displayMode.RestoreMode())
        return false;
    d.changed = false;
    return true;
}

}  // namespace win32only
