// Where the log viewer window was: "LogViewerWindowPos.sav" in the settings
// folder, tag "CFL", version 0, then the normal window rectangle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lorrow {

inline constexpr char kWindowPosFileName[] = "LogViewerWindowPos.sav";

struct SWindowPos {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 640;
    int32_t height = 480;
};

std::vector<uint8_t> MakeWindowPosImage(const SWindowPos& pos);
// False, leaving pos as it was, unless the bytes read back completely.
bool ParseWindowPosImage(const uint8_t* data, size_t size, SWindowPos& pos);

// The file of a settings folder (a checked internal path); an empty folder
// reads nothing and writes nothing.
bool ReadWindowPos(const std::string& folder, SWindowPos& pos);
// Written whole or not at all.
bool WriteWindowPos(const std::string& folder, const SWindowPos& pos);

}  // namespace lorrow
