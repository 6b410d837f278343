// The boundary between the runtime's paths and the system's.
//
// Inside the runtime a path is 8-bit code-page text with backslash separators,
// scanned double-byte-aware (a byte from 0x81 to 0xFE starts a two-byte
// character, whose second byte, 0x40 or above, may be 0x5C). Games come from
// case-insensitive file systems and name their files in any case, so a name
// that does not exist as written is looked up case-insensitively (ASCII
// letters only), one folder at a time. Every function of the file layer that takes a path takes it in the
// internal form and maps it here.
#pragma once

#include <string>
#include <string_view>

namespace platform::fs {

// Native (UTF-8, '/') to internal form: each name converted to the code page,
// kept as its raw bytes when it has no code-page form. Names are joined with
// '\', or with '/' after a name ending in a lone lead byte.
std::string NativeToInternal(std::string_view native);

// One native file name (no separators) to its internal form.
std::string NativeNameToInternal(std::string_view name);

// Whether an internal name reads as one that NativeNameToInternal kept as its
// UTF-8 bytes: UTF-8 beyond ASCII that has no code-page form. (A code-page
// name whose bytes happen to read so is taken for one as well.)
bool IsNameKeptAsUtf8(std::string_view internalName);

// Internal to native form, each name converted from the code page (its raw
// bytes when it is no code-page text). When the path does not exist as
// converted, each missing name is looked up case-insensitively in its parent
// folder; names that are found nowhere stay as converted, so the result also
// serves to create.
std::string ToNativePath(std::string_view internal);

// As ToNativePath, except that the last name stays as converted and is never
// matched to an existing name that differs from it in letter case: a file
// made there lands beside such a file, not over it.
std::string ToNativePathKeepingLastName(std::string_view internal);

// The internal path written plainly: one separator between names, no "."
// names, each ".." resolved against the name before it (an absolute path
// stops at the root; a relative one keeps the ".." names that climb above
// its start). Names keep their bytes and case. Separators become '\', except
// after a name ending in a lone lead byte, where '/' keeps the two apart.
// False for a path that holds a 0 byte, which the system would cut short.
bool NormaliseInternalPath(std::string_view path, std::string& out);

// The folder that holds the entry named by a native path: "." for a bare
// name, "/" for an entry of the root.
std::string NativeParentOf(std::string_view native);

// Drops what is remembered about the folder that holds the entry named by the
// native path; called after we create, delete or rename something in it.
void ForgetFolderOf(std::string_view nativePath);

// Drops every remembered folder (relative paths change meaning with the
// current folder).
void ForgetAllFolders();

// ASCII letters lowered, double-byte characters left whole: the comparison key
// of the case-insensitive lookup.
std::string FoldCase(std::string_view internalName);

}  // namespace platform::fs
