// Registry keys, read from an ini file.
//
// There is no registry here; the keys the runtime looks for (installations
// of the maker's games) are listed in $XDG_CONFIG_HOME/tovar/registry.ini,
// one section per key, named by its root and path:
//
//     ; a comment
//     [HKEY_CURRENT_USER\SOFTWARE\Maker\Game]
//     Name=value
//
// Keys compare without regard to the case of ASCII letters, as the registry
// does, and a key exists also when only keys below it are listed. The file is
// UTF-8; paths handed in are UTF-8 too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::services {

// The predefined root keys, with their Windows values.
enum class RegistryRoot : uint32_t {
    ClassesRoot = 0x80000000u,
    CurrentUser = 0x80000001u,
    LocalMachine = 0x80000002u,
    Users = 0x80000003u,
};

struct RegistryKeyTag;
// Null means none.
using RegistryKeyHandle = RegistryKeyTag*;

// The file the keys are read from; empty when no configuration folder is known.
std::string RegistryFilePath();

// A registry file is a short list written by hand; anything larger is not one.
inline constexpr int64_t kMaxRegistryFileBytes = int64_t{1} << 20;

// Opens the key below the root for reading. An empty path opens the root
// itself. Null when the key is not listed, the path is malformed (an empty
// name between backslashes), or the root is unknown. The file is read only
// when it is a plain file of at most kMaxRegistryFileBytes (a pipe, a device
// or a folder in its place is never read); one that is there and refused
// lists no key, and `refused` (cleared otherwise) says why.
RegistryKeyHandle OpenRegistryKey(RegistryRoot root, std::string_view subKey, std::string* refused = nullptr);

// The same, looking in the given file's text instead of the user's file.
RegistryKeyHandle OpenRegistryKeyIn(std::string_view iniText, RegistryRoot root, std::string_view subKey);

// Null is ignored.
void CloseRegistryKey(RegistryKeyHandle key);

}  // namespace platform::services
