// Writes the definitions of one set back as EX text that the text reader
// reads back to an equal set: scalars, then arrays, tables and trees, lines
// ending in CR LF. A name or value that no text can give back (a carriage
// return, a quote or backslash in a name, a double-byte character cut
// short, a float that is no number, a top-level name the reader refuses)
// makes the whole write fail rather than give text that does not read back.
#pragma once

#include <string>

namespace exfile {

class CDefineDataFactory;

// False with text emptied when some definition cannot be written.
bool WriteEXText(const CDefineDataFactory& set, std::string& text);
// The text as the whole file; false when it cannot be written.
bool WriteEXTextFile(const CDefineDataFactory& set, const std::string& path);

}  // namespace exfile
