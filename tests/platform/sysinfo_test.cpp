#include "platform/sysinfo/sysinfo.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cctype>
#include <cstring>
#include <vector>

namespace {

using platform::sysinfo::Cpuid;
using platform::sysinfo::ResidentSetBytes;

TEST(SysInfo, ResidentSetGrowsWithTouchedMemory) {
    // A mapping of its own: a block from the heap may be memory an earlier
    // test of the program freed and the allocator kept resident, whose
    // pages grow nothing when written again.
    constexpr size_t kSize = 64u << 20;
    void* const mapped = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* const block = static_cast<uint8_t*>(mapped);
    const uint64_t before = ResidentSetBytes();
    ASSERT_GT(before, 0u);
    std::memset(block, 1, kSize);  // every page written
    const uint64_t after = ResidentSetBytes();
    EXPECT_GE(after, before + kSize / 2) << "before " << before << " after " << after;
    EXPECT_EQ(block[kSize - 1], 1);
    ::munmap(mapped, kSize);
}

#if defined(__x86_64__) || defined(__i386__)
TEST(SysInfo, CpuidReportsVendorAndZerosPastTheLastLeaf) {
    const auto leaf0 = Cpuid(0);
    EXPECT_GE(leaf0.eax, 1u);
    char vendor[13] = {};
    std::memcpy(vendor, &leaf0.ebx, 4);
    std::memcpy(vendor + 4, &leaf0.edx, 4);
    std::memcpy(vendor + 8, &leaf0.ecx, 4);
    for (int i = 0; i < 12; ++i) EXPECT_TRUE(std::isprint(static_cast<unsigned char>(vendor[i]))) << vendor;

    const auto beyond = Cpuid(leaf0.eax + 1);
    EXPECT_EQ(beyond.eax | beyond.ebx | beyond.ecx | beyond.edx, 0u);
}
#else
TEST(SysInfo, CpuidIsAllZeroOffX86) {
    const auto r = Cpuid(0);
    EXPECT_EQ(r.eax | r.ebx | r.ecx | r.edx, 0u);
}
#endif

}  // namespace
