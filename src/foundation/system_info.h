// A description of the machine for the game script: processor, memory,
// operating system, screen and country. Texts are in the runtime's code page.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace win32only {

class IDisplayModeProvider;

// The processor identification registers of a leaf (sub-leaf 0).
void CPUID(uint32_t leaf, uint32_t& eax, uint32_t& ebx, uint32_t& ecx, uint32_t& edx);

// Answers identification leaves as a processor would: the real one through
// CPUID, or a stand-in.
using CpuidFunction = std::function<void(uint32_t leaf, uint32_t& eax, uint32_t& ebx, uint32_t& ecx, uint32_t& edx)>;

// Bits of GetCPUInfo's feature word.
inline constexpr int32_t kCpuFeatureMMX = 1 << 0;
inline constexpr int32_t kCpuFeatureSSE = 1 << 1;
inline constexpr int32_t kCpuFeatureSSE2 = 1 << 2;
inline constexpr int32_t kCpuFeatureSSE3 = 1 << 3;
inline constexpr int32_t kCpuFeatureSSSE3 = 1 << 4;
inline constexpr int32_t kCpuFeatureSSE41 = 1 << 5;
inline constexpr int32_t kCpuFeatureSSE42 = 1 << 6;
inline constexpr int32_t kCpuFeatureAVX = 1 << 7;
inline constexpr int32_t kCpuFeatureAVX2 = 1 << 8;

// The 12-character vendor text, the signature (leaf 1 EAX), the feature bits
// and the brand text (empty when the processor has no brand leaves).
void GetCPUInfo(std::string& vendor, int32_t& signature, int32_t& features, std::string& brand);
void GetCPUInfo(const CpuidFunction& cpuid, std::string& vendor, int32_t& signature, int32_t& features,
                std::string& brand);

// Physical memory in MiB: the total, and the total less what is available.
// Both 0 when the system does not say.
void GetMemoryStatus(int32_t& totalMiB, int32_t& inUseMiB);

enum class EProcessorArchitecture { X86, ARM, IA64, X64, Other };

// What the operating system says of itself in the terms of the version
// checks. The running system answers as a workstation of no Windows version
// without a service pack, on the architecture its kernel reports.
class IOSVersionSource {
public:
    virtual ~IOSVersionSource() = default;
    virtual bool IsWindowsVersion(int32_t major, int32_t minor) const = 0;
    virtual bool IsServicePack(int32_t number) const = 0;
    virtual bool IsServerOS() const = 0;
    virtual EProcessorArchitecture GetNativeArchitecture() const = 0;
};

bool IsWindowsVersion(int32_t major, int32_t minor);
bool IsServicePack(int32_t number);
bool IsServerOS();

// Name, service pack and architecture labels, each ending in a full-width
// colon (except the newest server's name), e.g. "Windows10：" "：" "64：".
std::string GetOSName();
std::string GetOSName(const IOSVersionSource& source);

// "width x height (bitsbpp)" of the primary screen and the desktop.
std::string GetDisplayModeText(IDisplayModeProvider& display);

// The international calling code of the user's locale ("81" for Japan);
// empty when it cannot be read.
std::string GetCountryCode();

}  // namespace win32only
