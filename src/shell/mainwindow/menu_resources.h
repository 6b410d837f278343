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
// Debug mode.
inline constexpr uint32_t kCommandReload = 43011;
inline constexpr uint32_t kCommandSnapshot = 43012;
inline constexpr uint32_t kCommandSnapshotLoad = 43013;
inline constexpr uint32_t kCommandDebugPluginFirst = 40120;
// Plug-ins past the tenth get an item but no command.
inline constexpr uint32_t kDebugPluginCommandCount = 10;

// The game's manual, in the game folder; its item is grey without it.
inline constexpr char kManualRelativePath[] = "Manual\\index.html";

// The menu bar: the System popup (save image, return to title, end game)
// and the Help popup (manual, version). Null when a menu cannot be made.
platform::services::MenuHandle LoadMainMenu();

// The debug items of the System popup: reload, snapshot and snapshot load,
// between return-to-title and end-game, with their separators.
bool InsertDebugMenuItems(platform::services::MenuHandle bar);

// F11, Alt+Enter, Alt+L, Alt+R, Alt+S.
std::span<const platform::SAccelerator> MainAccelerators();

// Puts the placement-reset item first in the system menu, with a separator
// after it.
bool AddSystemMenuItems(platform::services::MenuHandle systemMenu);

}  // namespace mainwindow
