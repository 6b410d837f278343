// The main window's menu bar, system-menu item and keyboard accelerators as
// the window loads them when it is created. What each command does belongs
// to the window's command handling.
#pragma once

#include <cstdint>
#include <span>

#include "platform/services/menu.h"
#include "platform/window/accelerator.h"

namespace mainwindow {

// Menu bar commands.
inline constexpr uint32_t kCommandSaveImage = 40101;
inline constexpr uint32_t kCommandReturnToTitle = 40102;
inline constexpr uint32_t kCommandExit = 40103;
inline constexpr uint32_t kCommandManual = 40104;
inline constexpr uint32_t kCommandVersion = 40105;
// The system-menu item that resets the window placement.
inline constexpr uint32_t kCommandResetPlacement = 40112;
// Keyboard accelerators.
inline constexpr uint32_t kAccelToggleFullScreen = 40001;
inline constexpr uint32_t kAccelReturnToTitle = 40002;
inline constexpr uint32_t kAccelSaveImage = 40003;
inline constexpr uint32_t kAccelFullScreenKey = 40004;
inline constexpr uint32_t kAccelReload = 43014;

// The menu bar: the System popup (save image, return to title, end game)
// and the Help popup (manual, version). Null when a menu cannot be made.
platform::services::MenuHandle LoadMainMenu();

// F11, Alt+Enter, Alt+L, Alt+R, Alt+S.
std::span<const platform::SAccelerator> MainAccelerators();

// Puts the placement-reset item first in the system menu, with a separator
// after it.
bool AddSystemMenuItems(platform::services::MenuHandle systemMenu);

}  // namespace mainwindow
