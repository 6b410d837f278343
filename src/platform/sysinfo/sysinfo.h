// Facts about the running process and processor.
#pragma once

#include <cstdint>

namespace platform::sysinfo {

struct SCpuidResult {
    uint32_t eax = 0;
    uint32_t ebx = 0;
    uint32_t ecx = 0;
    uint32_t edx = 0;
};

// The processor identification registers for a leaf and sub-leaf. All zero
// for a leaf beyond what the processor reports and on processors other than x86.
SCpuidResult Cpuid(uint32_t leaf, uint32_t subLeaf = 0);

// Bytes of the process resident in physical memory; 0 when it cannot be read.
uint64_t ResidentSetBytes();

}  // namespace platform::sysinfo
