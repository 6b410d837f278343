// Where the user's folders, the executable and the current folder are. The
// results are native paths (UTF-8, '/'), without a trailing slash; callers
// turn them into internal form.
#pragma once

#include <cstdint>
#include <string>

namespace platform::fs {

// The most of user-dirs.dirs read: a dozen lines as written, 64 KiB.
inline constexpr int64_t kMaxUserDirsBytes = int64_t{64} << 10;

// The documents folder: XDG_DOCUMENTS_DIR of $XDG_CONFIG_HOME/user-dirs.dirs
// (read only as a plain file of at most kMaxUserDirsBytes), else
// $HOME/Documents. Created with its parents when missing, unless
// `create` is false (then it need not exist).
bool GetDocumentsFolder(std::string& native, bool create = true);

// The application-data folder: $XDG_DATA_HOME, else $HOME/.local/share.
// Created with its parents when missing, unless `create` is false.
bool GetAppDataFolder(std::string& native, bool create = true);

// The running executable's full path.
bool GetExecutablePath(std::string& native);

bool GetCurrentFolder(std::string& native);
// Takes an internal path. Relative paths change meaning, so the case lookup
// forgets what it remembered.
bool SetCurrentFolder(const std::string& internalPath);

}  // namespace platform::fs
