// The parts engine's shared names: the GUI event names, the component type
// names, the activity root's name and the motion definition's name; and the
// dump writer through which every model writes its key-and-value lines, with
// the escaping of quoted values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace partsengine {

inline constexpr int32_t kGUIEventCount = 31;
// Types 0 to 18 are views (18 the plain parts view), 19 to 30 sprite kinds.
inline constexpr int32_t kPartsTypeCount = 31;
inline constexpr int32_t kPartsViewType = 18;

// By event code; plain ASCII, the same in every code page.
inline constexpr const char* GUIEventNames[kGUIEventCount] = {
    "MouseEnter", "MouseMove",  "MouseLeave", "MouseWheel",  "MouseClick", "MouseDoubleClick", "MouseOnCursor",
    "DragBegin",  "Draging",    "Dragged",    "DragEnd",     "DropEnter",  "DropOn",           "Dropped",
    "DropLeave",  "KeyTrigger", "KeyDown",    "KeyPress",    "KeyUp",      "Focus",            "LostFocus",
    "Scroll",     "Changed",    "ChangedFlg", "Created",     "Selected",   "Fixed",            "SwipeBegin",
    "Swiping",    "SwipeEnd",   "Closing",
};

// The 31 names, index = type code, in the game's code page; a new list each call.
std::vector<std::string> GetPartsTypeNames();
// Empty for a negative code or one of 31 or more.
std::string GetPartsTypeName(int32_t code);
// The index of the name in the list, compared byte for byte; 31 when absent.
int32_t FindPartsTypeByName(const std::string& name);

// The name under which an activity template lists its root component.
const std::string& RootComponentName();
// The EX definition whose tables hold the parts motion keys.
const std::string& PartsMotionDefinitionName();

// Where a dump goes: every line is the indent, the line and CR LF. Neither
// string is owned.
struct SDumpWriter {
    const std::string* indent = nullptr;
    std::string* output = nullptr;

    void WriteLine(const std::string& line) const;
};

// A text made safe between double quotes: backslash doubled, line feed as
// backslash and n, double quote as backslash and quote; two-byte characters
// are copied whole, so a trail byte 0x5C stays as it is.
std::string EscapeDumpText(const std::string& text);

}  // namespace partsengine
