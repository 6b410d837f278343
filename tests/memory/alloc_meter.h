// Allocation accounting for this test program: it replaces the global
// operator new and delete (the plain and array forms, which every standard
// container uses) with ones that keep the bytes in use and their peak. Kept
// to its own program so that the other tests keep the sanitizer's own
// operators and their mismatch checks.
#pragma once

#include <cstddef>

namespace allocmeter {

inline constexpr size_t kMiB = size_t(1) << 20;

// Measures the most bytes held at once, above what was held when it was made,
// by the operators above while it lives. One meter at a time.
class CPeakMeter {
public:
    CPeakMeter();
    ~CPeakMeter() = default;
    CPeakMeter(const CPeakMeter&) = delete;
    CPeakMeter& operator=(const CPeakMeter&) = delete;

    size_t PeakBytes() const;

private:
    size_t m_base;
};

// Counts every byte allocated while it lives, whether or not it was freed:
// what a call copied, even one piece at a time. One meter at a time.
class CAllocatedMeter {
public:
    CAllocatedMeter();
    ~CAllocatedMeter() = default;
    CAllocatedMeter(const CAllocatedMeter&) = delete;
    CAllocatedMeter& operator=(const CAllocatedMeter&) = delete;

    size_t AllocatedBytes() const;

private:
    size_t m_base;
};

}  // namespace allocmeter
