// The window settings that persist between runs, with their defaults, and
// the file they are kept in ("WindowSetting.sav" in the save folder): read
// when the window is made, written only by the orderly end of the game, so
// that a run that ends otherwise leaves the defaults for the next one.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/savedata.h"

namespace mainwindow {

inline constexpr char kWindowSettingFileName[] = "WindowSetting.sav";
inline constexpr int32_t kWindowSettingVersion = 8;

class CWindowSettings {
public:
    // A missing file is no failure (the defaults stay). A file that cannot be
    // read shows the read-failure notice; one that is not a settings image
    // (wrong tag, newer version, cut short) is refused quietly, keeping what
    // was read before the fault.
    bool Load(ISaveData& store);
    // The newest image; a failed write shows the write-failure notice.
    bool Save(ISaveData& store) const;

    // The image as written, and its parse (false at the first fault).
    std::vector<uint8_t> MakeImage() const;
    bool ParseImage(const std::vector<uint8_t>& bytes);

    // Full screen keeps the desktop resolution instead of changing the
    // display mode.
    bool keepDesktopMode = true;
    // 1: bicubic scaling of the picture, 0: linear stretch.
    int32_t scalingMode = 1;
    // In full screen, give the display back and minimise when a window of
    // another process is activated.
    bool minimizeOnDeactivate = true;
    bool confirmReturnToTitle = true;
    bool confirmExit = true;
    bool fullScreen = false;
    // The last window rectangle: position of the window, size of the client
    // area; a client size of 0 means none was saved.
    int32_t windowX = -1;
    int32_t windowY = -1;
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    float scale = 1.0f;
    bool resizable = true;

    bool HasSavedRect() const { return clientWidth > 0 && clientHeight > 0; }
};

}  // namespace mainwindow
