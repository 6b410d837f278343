/*
 * Reports total and available memory in bytes. GetPhysicalMemory reads /proc/meminfo into a
 * string, lets ParseMemInfo pick two lines from it, and turns to the sysinfo call if either step
 * fails.
 */
#include "platform/sysinfo/memory.h"

#include <sys/sysinfo.h>

#include <cstdio>
#include <limits>
#include <string>

namespace platform::sysinfo {
namespace {

// /proc/meminfo is a few kilobytes; anything longer is not the file we know.
constexpr size_t kMaxMemInfoBytes = 64 * 1024;

// The kB value of the line "key:   value kB", or false.
bool FindKilobytes(std::string_view text, std::string_view key, uint64_t& bytes) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // The colon must follow directly, so that a key does not match a longer one it begins.
        if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ':') continue;
        size_t i = key.size() + 1;
        while (i < line.size() && line[i] == ' ') ++i;
        if (i == line.size() || line[i] < '0' || line[i] > '9') return false;
        uint64_t value = 0;
        for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
            const uint64_t digit = static_cast<uint64_t>(line[i] - '0');
            // Tests before multiplying that value * 10 + digit still fits 64 bits.
            if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return false;
            value = value * 10 + digit;
        }
        if (line.substr(i) != " kB") return false;
        if (value > std::numeric_limits<uint64_t>::max() / 1024) return false;
        // "MemTotal:   2048 kB" gives 2048 * 1024 = 2097152.
        bytes = value * 1024;
        return true;
    }
    return false;
}

// Appends blocks of up to 4096 bytes and stops once the limit is reached, keeping what it has.
bool ReadMemInfo(std::string& text) {
    std::FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f) return false;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() < kMaxMemInfoBytes) text.append(buffer, n);
    std::fclose(f);
    return !text.empty();
}

}  // namespace

bool ParseMemInfo(std::string_view text, SPhysicalMemory& out) {
    // Filled aside, so that a text with only one of the two lines leaves out as it was.
    SPhysicalMemory m;
    if (!FindKilobytes(text, "MemTotal", m.totalBytes) || !FindKilobytes(text, "MemAvailable", m.availableBytes))
        return false;
    out = m;
    return true;
}

bool GetPhysicalMemory(SPhysicalMemory& out) {
    out = SPhysicalMemory{};
    std::string text;
    if (ReadMemInfo(text) && ParseMemInfo(text, out)) return true;
    // Kernels without MemAvailable: free memory and buffers are what is
    // surely available.
    struct sysinfo info {};
    if (::sysinfo(&info) != 0) return false;
    // The counters are in units of mem_unit bytes; 0 is taken as 1. With a unit of 4096, a
    // totalram of 1000 means 4096000 bytes.
    const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    out.totalBytes = static_cast<uint64_t>(info.totalram) * unit;
    out.availableBytes = (static_cast<uint64_t>(info.freeram) + info.bufferram) * unit;
    return true;
}

}  // namespace platform::sysinfo
