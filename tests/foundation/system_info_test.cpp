/*
 * Checks the texts and numbers that describe the processor, the operating system, memory, the
 * screen and the country. Most tests replace the machine with a fake: a table of CPUID leaves, a
 * fixed version source, a fixed screen or a piece of meminfo text. The few that query the real
 * system assert only what must hold on the machine running them, such as ranges or the baseline
 * instruction set.
 */
#include "foundation/system_info.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "foundation/display_modes.h"
#include "platform/sysinfo/memory.h"
#include "support/fake_main_system.h"

namespace {

using testsupport::Cp;
using win32only::EProcessorArchitecture;

// ---- processor

using Registers = std::array<uint32_t, 4>;  // EAX, EBX, ECX, EDX

// Packs four characters in memory order, the way CPUID returns text in its registers. The array of
// five leaves room for the terminator, which is not copied.
uint32_t Chars(const char (&s)[5]) {
    uint32_t v;
    std::memcpy(&v, s, 4);
    return v;
}

// Answers from a table of leaves, zeros for any other, and notes what was asked.
struct SFakeProcessor {
    std::map<uint32_t, Registers> leaves;
    // Lets a test prove that a leaf above the reported maximum was not queried, which the returned
    // values alone might not show.
    std::set<uint32_t> asked;

    win32only::CpuidFunction Function() {
        // The function refers to this object, so the object must outlive it and must not be moved
        // or copied in between.
        return [this](uint32_t leaf, uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d) {
            asked.insert(leaf);
            const auto it = leaves.find(leaf);
            const Registers r = it == leaves.end() ? Registers{} : it->second;
            a = r[0];
            b = r[1];
            c = r[2];
            d = r[3];
        };
    }
};

SFakeProcessor TestProcessor(uint32_t maxLeaf, uint32_t maxExtended) {
    SFakeProcessor p;
    // The vendor text is read in the order EBX, EDX, ECX. The array holds EAX, EBX, ECX, EDX,
    // which is why "ntel" stands before "ineI" here and the result is still "GenuineIntel".
    p.leaves[0] = {maxLeaf, Chars("Genu"), Chars("ntel"), Chars("ineI")};
    p.leaves[1] = {0x000906EA, 0, 0, 0};
    p.leaves[7] = {0, 1u << 5, 0, 0};
    p.leaves[0x80000000u] = {maxExtended, 0, 0, 0};
    // These 16 bytes end in a zero, so the brand is complete after this leaf. The "junk" in the
    // next one must not appear in the result.
    p.leaves[0x80000002u] = {Chars("Test"), Chars(" CPU"), Chars(" @ 1"), Chars("GHz\0")};
    p.leaves[0x80000003u] = {Chars("junk"), 0, 0, 0};
    p.leaves[0x80000004u] = {0, 0, 0, 0};
    return p;
}

TEST(SystemInfo, CpuInfoReadsVendorSignatureAndBrand) {
    struct Case {
        uint32_t maxExtended;
        const char* brand;
    };
    const Case cases[] = {
        {0x80000004u, "Test CPU @ 1GHz"},
        {0x80000008u, "Test CPU @ 1GHz"},
        {0x80000003u, ""},  // the brand needs all three brand leaves
        {0, ""},
    };
    for (const Case& c : cases) {
        SFakeProcessor p = TestProcessor(7, c.maxExtended);
        std::string vendor, brand = "stale";
        int32_t signature = 0, features = 0;
        win32only::GetCPUInfo(p.Function(), vendor, signature, features, brand);
        EXPECT_EQ(vendor, "GenuineIntel");
        EXPECT_EQ(signature, 0x000906EA);
        EXPECT_EQ(brand, c.brand) << std::hex << c.maxExtended;
        // If the highest extended leaf is below 0x80000004, the brand leaves must not even be
        // asked for, and the old brand text must be cleared.
        EXPECT_EQ(p.asked.count(0x80000002u), c.brand[0] ? 1u : 0u);
    }
}

TEST(SystemInfo, FeatureBitsComeFromLeavesOneAndSeven) {
    struct Case {
        int word;  // 0: leaf 1 EDX, 1: leaf 1 ECX, 2: leaf 7 EBX
        int bit;
        int32_t feature;
    };
    const Case cases[] = {
        {0, 23, win32only::kCpuFeatureMMX},   {0, 25, win32only::kCpuFeatureSSE},
        {0, 26, win32only::kCpuFeatureSSE2},  {1, 0, win32only::kCpuFeatureSSE3},
        {1, 9, win32only::kCpuFeatureSSSE3},  {1, 19, win32only::kCpuFeatureSSE41},
        {1, 20, win32only::kCpuFeatureSSE42}, {1, 28, win32only::kCpuFeatureAVX},
        {2, 5, win32only::kCpuFeatureAVX2},   {0, 24, 0},  // other bits mean nothing
    };
    for (const Case& c : cases) {
        SFakeProcessor p = TestProcessor(7, 0);
        // Clears the signature and the AVX2 bit that the test processor sets by default, so that
        // the bit under test is the only one on.
        p.leaves[1] = {};
        p.leaves[7] = {};
        if (c.word == 0) p.leaves[1][3] = 1u << c.bit;
        if (c.word == 1) p.leaves[1][2] = 1u << c.bit;
        if (c.word == 2) p.leaves[7][1] = 1u << c.bit;
        std::string vendor, brand;
        // Starting at -1 shows that the feature word is built afresh and not merged into the old
        // value.
        int32_t signature = 0, features = -1;
        win32only::GetCPUInfo(p.Function(), vendor, signature, features, brand);
        EXPECT_EQ(features, c.feature) << c.word << ":" << c.bit;
    }
}

TEST(SystemInfo, WithoutLeafSevenThereIsNoAvx2) {
    SFakeProcessor p = TestProcessor(6, 0);  // leaf 7 would report AVX2
    // With every bit of ECX and EDX set, the eight features of leaf 1 together make 0xFF. AVX2
    // must be missing although the table has it, because leaf 6 is the highest reported.
    p.leaves[1] = {0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu};
    std::string vendor, brand;
    int32_t signature = 0, features = 0;
    win32only::GetCPUInfo(p.Function(), vendor, signature, features, brand);
    EXPECT_EQ(features, 0xFF);
    EXPECT_EQ(p.asked.count(7), 0u);
}

#if defined(__x86_64__)
TEST(SystemInfo, RealProcessorHasSse2) {
    std::string vendor, brand;
    int32_t signature = 0, features = 0;
    win32only::GetCPUInfo(vendor, signature, features, brand);
    EXPECT_EQ(vendor.size(), 12u);
    EXPECT_NE(signature, 0);
    // SSE2 is part of the x86-64 baseline, so any processor that runs this test has it.
    EXPECT_TRUE(features & win32only::kCpuFeatureSSE2);
}
#endif

// ---- operating system

class CFakeVersion final : public win32only::IOSVersionSource {
public:
    // Describes one system exactly: a query is true only for this version and this service pack
    // number, with 0 meaning no pack.
    CFakeVersion(bool server, int32_t major, int32_t minor, int32_t pack, EProcessorArchitecture arch)
        : m_server(server), m_major(major), m_minor(minor), m_pack(pack), m_arch(arch) {}
    bool IsWindowsVersion(int32_t major, int32_t minor) const override {
        return major == m_major && minor == m_minor;
    }
    bool IsServicePack(int32_t number) const override { return number == m_pack; }
    bool IsServerOS() const override { return m_server; }
    EProcessorArchitecture GetNativeArchitecture() const override { return m_arch; }

private:
    bool m_server;
    int32_t m_major, m_minor, m_pack;
    EProcessorArchitecture m_arch;
};

TEST(SystemInfo, OSNameJoinsNameServicePackAndArchitecture) {
    using A = EProcessorArchitecture;
    struct Case {
        bool server;
        int32_t major, minor, pack;
        A arch;
        const char* name;
    };
    // The text has three fields, each closed by a full-width colon: name, service pack,
    // architecture. Version 5.1 with pack 3 on X86 gives "WindowsXP：SP3：32：", and without a pack
    // the middle field stays empty. An unknown client version is named 不明, while an unknown server
    // version leaves the name empty.
    const Case cases[] = {
        {false, 10, 0, 0, A::X64, "Windows10：：64："},
        {true, 10, 0, 0, A::X64, "WindowsServer2016：64："},
        {false, 6, 4, 0, A::X64, "不明：：64："},
        {true, 6, 4, 0, A::X64, "：64："},  // a server of another version has no name
        {false, 5, 0, 4, A::X86, "Windows2000：SP4：32："},
        {false, 5, 1, 3, A::X86, "WindowsXP：SP3：32："},
        {false, 6, 0, 2, A::X86, "WindowsVista：SP2：32："},
        {false, 6, 1, 1, A::X64, "Windows7：SP1：64："},
        {false, 6, 2, 0, A::ARM, "Windows8：：ARM："},
        {false, 6, 3, 0, A::X64, "Windows8.1：：64："},
        {true, 6, 0, 5, A::IA64, "WindowsServer2008：SP5：IA64："},
        {true, 6, 1, 1, A::X64, "WindowsServer2008R2：SP1：64："},
        {true, 6, 2, 0, A::X64, "WindowsServer2012：：64："},
        {true, 6, 3, 0, A::X64, "WindowsServer2012R2：：64："},
        {false, 5, 1, 6, A::Other, "WindowsXP：SP6以上：etc："},
    };
    for (const Case& c : cases) {
        const CFakeVersion version(c.server, c.major, c.minor, c.pack, c.arch);
        EXPECT_EQ(win32only::GetOSName(version), Cp(c.name)) << c.name;
    }
}

TEST(SystemInfo, RunningSystemIsNoWindowsVersion) {
    EXPECT_FALSE(win32only::IsWindowsVersion(10, 0));
    EXPECT_FALSE(win32only::IsWindowsVersion(6, 1));
    EXPECT_TRUE(win32only::IsServicePack(0));
    EXPECT_FALSE(win32only::IsServicePack(1));
    EXPECT_FALSE(win32only::IsServerOS());
    const std::string name = win32only::GetOSName();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The architecture after it depends on the machine.
    EXPECT_EQ(name.rfind(Cp("不明：："), 0), 0u) << name;
#if defined(__x86_64__)
    EXPECT_EQ(name, Cp("不明：：64："));
#endif
}

// ---- memory, screen, country

TEST(SystemInfo, MemInfoNeedsTotalAndAvailable) {
    struct Case {
        const char* text;
        bool ok;
        uint64_t total, available;
    };
    // The lines may come in either order and the last may lack its newline. MemFree does not stand
    // in for MemAvailable, a longer key such as MemTotalX does not match, and the kB unit is
    // required. 4 kB gives 4096 bytes, while 2^54 kB would be 2^64 bytes, one more than 64 bits
    // can hold.
    const Case cases[] = {
        {"MemTotal:       24682196 kB\nMemFree:  1 kB\nMemAvailable:   23835264 kB\n", true, 24682196ull * 1024,
         23835264ull * 1024},
        {"MemAvailable: 2 kB\nMemTotal: 4 kB", true, 4096, 2048},
        {"MemTotal: 4 kB\nMemFree: 2 kB\n", false, 0, 0},
        {"MemTotalX: 4 kB\nMemAvailable: 2 kB\n", false, 0, 0},
        {"MemTotal: 4\nMemAvailable: 2 kB\n", false, 0, 0},
        {"MemTotal: x kB\nMemAvailable: 2 kB\n", false, 0, 0},
        {"MemTotal: 99999999999999999999999 kB\nMemAvailable: 2 kB\n", false, 0, 0},
        {"MemTotal: 18014398509481984 kB\nMemAvailable: 2 kB\n", false, 0, 0},  // 2^54 kB overflows bytes
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        // The sevens show that a failed parse changes neither field, even if one of the two lines
        // was readable.
        platform::sysinfo::SPhysicalMemory m{7, 7};
        EXPECT_EQ(platform::sysinfo::ParseMemInfo(c.text, m), c.ok) << c.text;
        EXPECT_EQ(m.totalBytes, c.ok ? c.total : 7u) << c.text;
        EXPECT_EQ(m.availableBytes, c.ok ? c.available : 7u) << c.text;
    }
}

TEST(SystemInfo, MemoryStatusIsInMebibytes) {
    // Starting at -1 makes a result that was never written fail the checks. The real amounts
    // differ between machines, so only their range and their order are tested.
    int32_t total = -1, inUse = -1;
    win32only::GetMemoryStatus(total, inUse);
    EXPECT_GT(total, 0);
    EXPECT_GE(inUse, 0);
    EXPECT_LE(inUse, total);
}

// Answers just the size and colour depth that the text is built from; the remaining calls report
// failure or do nothing.
class CFixedScreen final : public win32only::IDisplayModeProvider {
public:
    common::CSize GetPrimaryScreenSize() override { return common::CSize(1920, 1080); }
    int32_t GetDesktopBitsPerPixel() override { return 32; }
    std::unique_ptr<win32only::IDisplayModeDevice> CreateDevice() override { return nullptr; }
    bool EnumDisplaySettings(int32_t, win32only::SDisplayMode&) override { return false; }
    bool ChangeDisplaySettingsFullScreen(int32_t, int32_t) override { return false; }
    void RestoreDisplaySettings() override {}
};

TEST(SystemInfo, DisplayModeTextAndCountryCode) {
    CFixedScreen screen;
    EXPECT_EQ(win32only::GetDisplayModeText(screen), "1920 x 1080 (32bpp)");
    const std::string country = win32only::GetCountryCode();
    // An empty code passes as well, since the loop then has nothing to check.
    for (char ch : country) EXPECT_TRUE(ch >= '0' && ch <= '9') << country;
}

}  // namespace
