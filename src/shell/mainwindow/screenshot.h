// Pictures of the window written to files: BMP (24-bit, bottom-up) or JPEG,
// the two small settings files that remember the screenshot folder and
// type, and the names screenshots and snapshots are proposed under.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/savedata.h"
#include "foundation/surface.h"

namespace mainwindow {

inline constexpr char kScreenshotFolderFileName[] = "ScreenshotFolderPath.sav";
inline constexpr char kScreenshotTypeFileName[] = "ScreenshotSaveType.sav";
inline constexpr int32_t kScreenshotTypeBmp = 0;
inline constexpr int32_t kScreenshotTypeJpeg = 1;

struct SLocalTime {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
};

// The local time the names are made from; a test's time while one is set.
SLocalTime CurrentLocalTime();
// Null goes back to the system's clock.
void SetLocalTimeForTest(const SLocalTime* time);

// "<game>_YYYYMMDD_hhmmss.<extension>"
std::string ScreenshotFileName(const std::string& gameName, const SLocalTime& time, const std::string& extension);
// The snapshot name handed to the script (code page).
std::string SnapshotFileName(const SLocalTime& time);

// Bytes per BMP row: three per pixel, rounded up to a multiple of 4.
int32_t BmpStride(int32_t width);
// A 32-bit (red first) or 24-bit surface as a BMP file; false when the file
// cannot be written whole or the surface has another depth. Written as a save
// is: whole or not at all, a refusal told in a line naming the file.
bool WriteBmpFile(const std::string& path, ISurface& surface);
bool WriteJpegFile(const std::string& path, ISurface& surface);

// The remembered folder ("SSF") and type ("SST"); false, leaving the
// outputs alone, when the file is missing or not one of these images.
bool LoadScreenshotFolder(ISaveData& store, std::string& folder);
bool SaveScreenshotFolder(ISaveData& store, const std::string& folder);
bool LoadScreenshotType(ISaveData& store, int32_t& type);
bool SaveScreenshotType(ISaveData& store, int32_t type);

}  // namespace mainwindow
