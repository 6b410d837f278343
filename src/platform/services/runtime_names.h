// Where the stand-ins for the system's named objects live, and how a Windows
// object name becomes a file name.
//
// Windows names mutexes and mappings with any text but a backslash, in one
// namespace per session. Here they become files: lock files in the user's
// runtime folder, shared-memory objects in /dev/shm. Both are per-user.
#pragma once

#include <string>
#include <string_view>

namespace platform::services {

// An object name as one file name: ASCII letters, digits, '-', '.' (not
// leading) and '_' stay; every other byte becomes "%XX", so distinct names
// stay distinct. Long results keep a prefix and end in a hash of the whole
// name, so that they fit a file name. Empty for an empty name.
std::string ObjectNameToFileName(std::string_view name);

// The folder for lock files: $XDG_RUNTIME_DIR when it is an absolute folder,
// else $XDG_CACHE_HOME (or ~/.cache) with a "tovar" folder created below,
// else a folder of our own in /tmp. Empty when none can be used.
std::string LockFolder();

// The user's configuration folder: $XDG_CONFIG_HOME when absolute, else
// ~/.config. Empty when neither is known.
std::string ConfigFolder();

}  // namespace platform::services
