// Physical memory of the machine.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform::sysinfo {

struct SPhysicalMemory {
    uint64_t totalBytes = 0;
    // What programs can still get without swapping, page cache included.
    uint64_t availableBytes = 0;
};

// From /proc/meminfo, or from the kernel's sysinfo counters when that cannot
// be read. False, with out zeroed, when neither answers.
bool GetPhysicalMemory(SPhysicalMemory& out);

// The MemTotal and MemAvailable lines (kB) of a /proc/meminfo text. False,
// with out untouched, when either is missing or malformed.
bool ParseMemInfo(std::string_view text, SPhysicalMemory& out);

}  // namespace platform::sysinfo
