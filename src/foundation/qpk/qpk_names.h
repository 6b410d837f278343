// The name rules of the resource archives.
#pragma once

#include <string>

namespace qpkfactory {

// Every single-byte '/' becomes '\'; double-byte characters stay as they are.
std::string ToBackslashes(const std::string& name);

// The listed form of a name: '/' becomes '\', then the extension (from the
// last '.' after the last '\') is dropped and the letters A to Z are lowered.
// The slashes are turned first so that a dot in a folder name ("bg.old/a")
// never cuts off the names below it.
std::string NormalizeEntryName(const std::string& name);

// The byte substitution under which listed forms are stored; its own
// inverse. The result ends at the first 0 byte of the text.
std::string MirrorNameBytes(const std::string& text);

// The archive file of an archive name, relative to the game folder: the name
// without its extension, then ".qpk".
std::string MakeArchivePath(const std::string& name);

}  // namespace qpkfactory
