// What the tool link does with breakpoints: it reloads the list from the
// shared file, adds the entries of a point, and toggles a line's point and
// its enabled state in both the list and the file.
#pragma once

#include <cstdint>
#include <string>

namespace zelkanalysis {

class CModel;

// The file read again, the list rebuilt from its points in file order. A
// point whose file the debug information does not name, or whose line has
// no code, stays in the file without an entry.
void ReloadBreakPoints(CModel& model);
// An entry for every debug-information file whose name matches by key and
// that has code at or above the line, within the list's bound (the rest left
// out with one line naming the breakpoint file and how many); the number of
// entries added.
int AddBreakPoints(CModel& model, const std::string& fileName, int32_t line, bool enabled,
                   const std::string& condition, int32_t mode);
// Removes the line's entries and point when the list has an entry there;
// else adds them. A line without code has no entry, so its point toggles in
// the file alone.
void ToggleBreakPoint(CModel& model, int32_t fileIndex, int32_t line);
// Flips the enabled state of the line's entries and point; nothing when the
// list has no entry there.
void ToggleBreakPointEnabled(CModel& model, int32_t fileIndex, int32_t line);

}  // namespace zelkanalysis
