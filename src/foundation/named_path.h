// The one check for paths that scripts and data files name (archives, EX
// files, screen images, persistent libraries, file operations). Whatever such
// a name says, the runtime only touches game data and user data: the name is
// normalised, and then must lie in the game folder or in the user-data root
// (the save folder lies under it), links followed and names found in any
// case, as the file layer itself will find them. The user-data root and the
// save folder count only where they lie strictly below the user's documents
// or application-data folder (or inside the game folder).
#pragma once

#include <string>

namespace filesystem {

enum class ENamedPathForm {
    // A name below the folder it is taken from, as save names are: not
    // rooted, no ':' (drive letters, streams), no ".." name.
    Relative,
    // Any path: a relative one is taken from the folder, an absolute one
    // stands as written; "." and ".." are resolved first. A drive ("C:\...")
    // names no place here and is refused.
    Any,
};

// True with `fullPath` set to the normalised full internal path, which the
// caller uses in place of the name. Relative names are taken from `folder`
// (the game folder when empty). A name that holds a 0 byte, breaks the form's
// rules or lies outside both folders gives false; the first refusal of each
// name is written to the log.
bool CheckNamedPath(const std::string& name, ENamedPathForm form, std::string& fullPath,
                    const std::string& folder = std::string());

// The path as a notice or a log line shows it: control bytes (a 0 byte above
// all, which would cut the text short) become '?', and a full path (one that
// begins with a separator) is written as a Linux user writes it, '/' between
// its names. A relative name, the game's own, keeps its form.
std::string PrintablePath(std::string text);

// The refusals already logged are the process's; each test starts without
// them, so that it sees the line its own refusal writes.
void ForgetNamedPathRefusalsForTest();

}  // namespace filesystem
