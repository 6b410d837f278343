// The window settings that persist between runs, with their defaults. The
// file they are kept in ("WindowSetting.sav") is read and written by the
// window's size handling.
#pragma once

#include <cstdint>

namespace mainwindow {

class CWindowSettings {
public:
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
};

}  // namespace mainwindow
