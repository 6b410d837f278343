/*
 * Reports facts about the machine as text and numbers: processor, memory, system name, display
 * mode and country code. The raw facts come from the platform layer or from a provider passed in,
 * and nothing is remembered between calls. The processor and system name queries come in two
 * forms: one takes its source as an argument and does the work, the other hands it the real
 * machine.
 */
#include "foundation/system_info.h"

#include <cstring>
#include <initializer_list>
#include <limits>

#include "foundation/display_modes.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "platform/sysinfo/host.h"
#include "platform/sysinfo/memory.h"
#include "platform/sysinfo/sysinfo.h"

namespace win32only {
namespace {

using messages::Id;

constexpr uint32_t kLeafVendor = 0;
constexpr uint32_t kLeafFeatures = 1;
constexpr uint32_t kLeafExtendedFeatures = 7;
// Extended leaves are numbered from here, and this one reports the highest of them, as leaf 0 does
// for the basic ones.
constexpr uint32_t kLeafExtendedMax = 0x80000000u;
constexpr uint32_t kLeafBrandFirst = 0x80000002u;
constexpr uint32_t kLeafBrandLast = 0x80000004u;

// Ties one of the public feature flags to the register bit that reports it; word is an index into
// the words array of GetCPUInfo.
struct SFeatureBit {
    int32_t feature;
    int word;  // 0: leaf 1 EDX, 1: leaf 1 ECX, 2: leaf 7 EBX
    int bit;
};

constexpr SFeatureBit kFeatureBits[] = {
    {kCpuFeatureMMX, 0, 23},   {kCpuFeatureSSE, 0, 25},   {kCpuFeatureSSE2, 0, 26},
    {kCpuFeatureSSE3, 1, 0},   {kCpuFeatureSSSE3, 1, 9},  {kCpuFeatureSSE41, 1, 19},
    {kCpuFeatureSSE42, 1, 20}, {kCpuFeatureAVX, 1, 28},   {kCpuFeatureAVX2, 2, 5},
};

// Register bytes in the order given, as processors lay out their texts.
void AppendRegisters(std::string& text, std::initializer_list<uint32_t> registers) {
    for (uint32_t r : registers) {
        char bytes[4];
        // Copies the bytes as they lie in memory, so on a little-endian processor the lowest comes
        // first: 0x64636261 appends "abcd".
        std::memcpy(bytes, &r, 4);
        text.append(bytes, 4);
    }
}

// Without a zero, find returns npos and the whole text is kept.
std::string UpToFirstZero(const std::string& text) { return text.substr(0, text.find('\0')); }

struct SVersionLabel {
    int32_t major;
    int32_t minor;
    const char* name;
    // Whether the separator follows the name; when false, the service pack part is joined on
    // directly.
    bool colon;
};

constexpr SVersionLabel kServerVersions[] = {
    {6, 0, "WindowsServer2008", true},   {6, 1, "WindowsServer2008R2", true}, {6, 2, "WindowsServer2012", true},
    {6, 3, "WindowsServer2012R2", true}, {10, 0, "WindowsServer2016", false},
};

constexpr SVersionLabel kDesktopVersions[] = {
    {5, 0, "Windows2000", true}, {5, 1, "WindowsXP", true}, {6, 0, "WindowsVista", true},
    {6, 1, "Windows7", true},    {6, 2, "Windows8", true},  {6, 3, "Windows8.1", true},
    {10, 0, "Windows10", true},
};

EProcessorArchitecture ArchitectureOfMachine(const std::string& machine) {
    if (machine == "x86_64" || machine == "amd64") return EProcessorArchitecture::X64;
    // Accepts "x86" and "i386" to "i686". The length is tested first, so the single characters are
    // read only from a text that has them.
    if (machine == "x86" || (machine.size() == 4 && machine[0] == 'i' && machine.compare(2, 2, "86") == 0 &&
                             machine[1] >= '3' && machine[1] <= '6'))
        return EProcessorArchitecture::X86;
    if (machine == "ia64") return EProcessorArchitecture::IA64;
    // 32-bit ARM only: 64-bit ARM is an architecture of its own.
    if (machine.compare(0, 3, "arm") == 0 && machine != "arm64") return EProcessorArchitecture::ARM;
    // "arm64", "aarch64" and an empty name end up here, while "armv7l" was taken as ARM above.
    return EProcessorArchitecture::Other;
}

// This system is no version of Windows: it passes no version test, has no
// service pack and is a workstation.
class CRunningSystem final : public IOSVersionSource {
public:
    bool IsWindowsVersion(int32_t, int32_t) const override { return false; }
    // Answering true for 0 ends the search in GetOSName at "no pack"; false for every number would
    // be reported as pack six or later.
    bool IsServicePack(int32_t number) const override { return number == 0; }
    bool IsServerOS() const override { return false; }
    EProcessorArchitecture GetNativeArchitecture() const override {
        return ArchitectureOfMachine(platform::sysinfo::MachineName());
    }
};

const IOSVersionSource& RunningSystem() {
    // Built on first use and kept until the process ends, so the reference stays valid; it holds
    // no data and can be shared.
    static const CRunningSystem system;
    return system;
}

int32_t ToMiB(uint64_t bytes) {
    // Rounds down: one byte less than 3 MiB gives 2. Counts too large for the result are held at
    // its maximum rather than wrapping negative.
    const uint64_t mib = bytes >> 20;
    return mib > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                              : static_cast<int32_t>(mib);
}

}  // namespace

void CPUID(uint32_t leaf, uint32_t& eax, uint32_t& ebx, uint32_t& ecx, uint32_t& edx) {
    // The subleaf is fixed at 0, which is where leaf 7 keeps the feature bits read here.
    const platform::sysinfo::SCpuidResult r = platform::sysinfo::Cpuid(leaf, 0);
    eax = r.eax;
    ebx = r.ebx;
    ecx = r.ecx;
    edx = r.edx;
}

void GetCPUInfo(std::string& vendor, int32_t& signature, int32_t& features, std::string& brand) {
    GetCPUInfo(CpuidFunction(&CPUID), vendor, signature, features, brand);
}

void GetCPUInfo(const CpuidFunction& cpuid, std::string& vendor, int32_t& signature, int32_t& features,
                std::string& brand) {
    uint32_t a = 0, b = 0, c = 0, d = 0;
    cpuid(kLeafVendor, a, b, c, d);
    // Saved now because the next query overwrites a.
    const uint32_t maxLeaf = a;
    std::string vendorBytes;
    // The vendor text is spread over EBX, EDX and ECX in that order, not in register order.
    AppendRegisters(vendorBytes, {b, d, c});
    vendor = UpToFirstZero(vendorBytes);

    // Starts at zero so that the leaf 7 features count as absent when that leaf is not queried.
    uint32_t words[3] = {};
    cpuid(kLeafFeatures, a, b, c, d);
    signature = static_cast<int32_t>(a);
    words[0] = d;
    words[1] = c;
    // A processor may answer a leaf above its highest with the data of another one, whose bits
    // would then pass for features.
    if (maxLeaf >= kLeafExtendedFeatures) {
        cpuid(kLeafExtendedFeatures, a, b, c, d);
        words[2] = b;
    }
    features = 0;
    // For AVX2 this shifts the leaf 7 EBX word right by 5 and tests the lowest bit.
    for (const SFeatureBit& f : kFeatureBits)
        if ((words[f.word] >> f.bit) & 1u) features |= f.feature;

    cpuid(kLeafExtendedMax, a, b, c, d);
    brand.clear();
    // The brand text needs all three of its leaves, 16 bytes from each and 48 in all; a processor
    // without them leaves brand empty.
    if (a >= kLeafBrandLast) {
        std::string text;
        for (uint32_t leaf = kLeafBrandFirst; leaf <= kLeafBrandLast; ++leaf) {
            cpuid(leaf, a, b, c, d);
            AppendRegisters(text, {a, b, c, d});
        }
        brand = UpToFirstZero(text);
    }
}

void GetMemoryStatus(int32_t& totalMiB, int32_t& inUseMiB) {
    platform::sysinfo::SPhysicalMemory memory;
    platform::sysinfo::GetPhysicalMemory(memory);
    // The values are unsigned, so an available figure above the total would wrap to a huge number;
    // it counts as nothing in use. The difference is taken in bytes, before any rounding to MiB.
    const uint64_t inUse = memory.totalBytes > memory.availableBytes ? memory.totalBytes - memory.availableBytes : 0;
    totalMiB = ToMiB(memory.totalBytes);
    inUseMiB = ToMiB(inUse);
}

bool IsWindowsVersion(int32_t major, int32_t minor) { return RunningSystem().IsWindowsVersion(major, minor); }
bool IsServicePack(int32_t number) { return RunningSystem().IsServicePack(number); }
bool IsServerOS() { return RunningSystem().IsServerOS(); }

std::string GetOSName() { return GetOSName(RunningSystem()); }

// Joins version, service pack and architecture, in that order. Writing | for the separator,
// Windows 7 with pack 1 on x64 gives Windows7|SP1|64| and without a pack Windows7||64|, the pack's
// field left empty.
std::string GetOSName(const IOSVersionSource& source) {
    const std::string& colon = messages::Text(Id::OSNameSeparator);
    std::string text;

    if (source.IsServerOS()) {
        // A server of a version not listed adds no name at all.
        for (const SVersionLabel& v : kServerVersions)
            if (source.IsWindowsVersion(v.major, v.minor)) {
                text += v.name;
                if (v.colon) text += colon;
                break;
            }
    } else {
        bool named = false;
        for (const SVersionLabel& v : kDesktopVersions)
            if (source.IsWindowsVersion(v.major, v.minor)) {
                text += v.name;
                text += colon;
                named = true;
                break;
            }
        // No separator is added here; the one after this text comes from the service pack part.
        if (!named) text += messages::Text(Id::OSNameUnknown);
    }

    bool packNamed = false;
    // Counts down so that the highest pack wins if a source confirms several. Pack 0 adds only the
    // separator.
    for (int32_t pack = 5; pack >= 0; --pack)
        if (source.IsServicePack(pack)) {
            if (pack > 0) text += common::Format("SP%d", pack);
            text += colon;
            packNamed = true;
            break;
        }
    // Reached when the source denies every pack from 5 to 0, which leaves only later ones.
    if (!packNamed) text += messages::Text(Id::OSServicePackSixOrLater);

    switch (source.GetNativeArchitecture()) {
        case EProcessorArchitecture::X86: text += "32"; break;
        case EProcessorArchitecture::ARM: text += "ARM"; break;
        case EProcessorArchitecture::IA64: text += "IA64"; break;
        case EProcessorArchitecture::X64: text += "64"; break;
        case EProcessorArchitecture::Other: text += "etc"; break;
    }
    text += colon;
    return text;
}

std::string GetDisplayModeText(IDisplayModeProvider& display) {
    const common::CSize screen = display.GetPrimaryScreenSize();
    // For example "1920 x 1080 (32bpp)"; the size is the primary screen's, the depth the
    // desktop's.
    return common::Format("%d x %d (%dbpp)", screen.width, screen.height, display.GetDesktopBitsPerPixel());
}

std::string GetCountryCode() { return platform::sysinfo::CountryCallingCode(); }

}  // namespace win32only
