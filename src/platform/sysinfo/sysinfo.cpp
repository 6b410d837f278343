#include "platform/sysinfo/sysinfo.h"

#include <unistd.h>

#include <cstdio>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace platform::sysinfo {

SCpuidResult Cpuid(uint32_t leaf, uint32_t subLeaf) {
    SCpuidResult r;
#if defined(__x86_64__) || defined(__i386__)
    unsigned int a = 0, b = 0, c = 0, d = 0;
    // Checks the highest leaf of the standard or extended range first.
    if (__get_cpuid_count(leaf, subLeaf, &a, &b, &c, &d)) {
        r.eax = a;
        r.ebx = b;
        r.ecx = c;
        r.edx = d;
    }
#else
    (void)leaf;
    (void)subLeaf;
#endif
    return r;
}

uint64_t ResidentSetBytes() {
    // The second field of statm is the resident set in pages.
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long long totalPages = 0, residentPages = 0;
    const int fields = std::fscanf(f, "%llu %llu", &totalPages, &residentPages);
    std::fclose(f);
    if (fields != 2) return 0;
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0) return 0;
    return static_cast<uint64_t>(residentPages) * static_cast<uint64_t>(pageSize);
}

}  // namespace platform::sysinfo
