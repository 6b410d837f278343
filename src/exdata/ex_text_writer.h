// Writes the definitions of one set back as EX text that the text reader
// reads back to an equal set: scalars, then arrays, tables and trees, lines
// ending in CR LF, floats as the shortest text that reads back to the same
// value. A name or value that no text can give back (a carriage return, a
// quote or backslash in a name, a double-byte character cut short, a float
// that is no number, a top-level name the reader refuses, a table cell the
// reader would take as another type) makes the whole write fail rather than
// give text that does not read back; so does a document the reader refuses
// as a whole (a short row, an empty table, tree or array, a node with both a
// value and children, a duplicate key), which the text is read back to find.
#pragma once

#include <string>

namespace exfile {

class CDefineDataFactory;

// False with text emptied when some definition cannot be written.
bool WriteEXText(const CDefineDataFactory& set, std::string& text);
// The text as the whole file, replaced atomically (a failed write leaves the
// old file as it was); false when it cannot be written.
bool WriteEXTextFile(const CDefineDataFactory& set, const std::string& path);

}  // namespace exfile
