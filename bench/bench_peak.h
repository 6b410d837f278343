// The resident bytes a benchmark row adds at its peak (Linux): the peak is
// reset when the meter is made and read when asked, beside what was resident
// before. Unlike an allocation count it sees what the row really touched.
#pragma once

#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace benchpeak {

class CPeakAbove {
public:
    CPeakAbove() {
        if (std::FILE* reset = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", reset);
            std::fclose(reset);
        }
        m_before = Field("VmRSS:");
    }
    double MegabytesAbove() const { return static_cast<double>(Field("VmHWM:") - m_before) / 1024.0; }

private:
    static int64_t Field(const char* name) {
        int64_t kilobytes = 0;
        if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
            char line[256];
            const size_t length = std::strlen(name);
            while (std::fgets(line, sizeof line, status))
                if (std::strncmp(line, name, length) == 0) kilobytes = std::atoll(line + length);
            std::fclose(status);
        }
        return kilobytes;
    }
    int64_t m_before = 0;
};

// The heap the process holds now (glibc): what a row keeps once its work is
// over, beside what it held before, where the resident peak says nothing.
inline double HeapMegabytes() { return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0); }

// The same in bytes with the blocks mapped apart from the heap's arena, as
// glibc maps each large one (a long list's storage), which the heap alone
// leaves out.
inline double HeapAndMappedBytes() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

}  // namespace benchpeak
