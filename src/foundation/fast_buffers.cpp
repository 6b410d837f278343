/*
 * Implements the reallocating paths of two growable heap buffers, plus queries for resident memory
 * and processor features. The inline Resize and PushBack in the header come here only when the
 * capacity falls short. Storage comes from realloc and must be released with free, and moving
 * hands the block over and leaves the source empty.
 */
#include "foundation/fast_buffers.h"

#include <climits>
#include <cstdlib>
#include <utility>

#include "platform/sysinfo/sysinfo.h"

namespace memory {

// ---- CFastIntVector

CFastIntVector::CFastIntVector(CFastIntVector&& other) noexcept { *this = std::move(other); }

CFastIntVector& CFastIntVector::operator=(CFastIntVector&& other) noexcept {
    // Without this test a self-move would free the block and then keep the dangling pointer.
    if (&other == this) return *this;
    std::free(m_buffer);
    m_buffer = std::exchange(other.m_buffer, nullptr);
    m_count = std::exchange(other.m_count, 0);
    m_capacity = std::exchange(other.m_capacity, 0);
    return *this;
}

CFastIntVector::~CFastIntVector() { std::free(m_buffer); }

// Capacities past 32 bits, or whose byte size would not fit, fail like an
// allocation that the heap refuses.
bool CFastIntVector::Reallocate(uint64_t capacity) {
    if (capacity > UINT32_MAX || capacity > SIZE_MAX / sizeof(int32_t)) return false;
    void* p = std::realloc(m_buffer, static_cast<size_t>(capacity) * sizeof(int32_t));
    // When realloc fails the old block is still valid, so the members change only after this test.
    if (!p) return false;
    m_buffer = static_cast<int32_t*>(p);
    m_capacity = static_cast<uint32_t>(capacity);
    return true;
}

bool CFastIntVector::ResizeGrowing(uint32_t n) {
    // Growth adds n to the old capacity: from capacity 4, a resize to 6 gives capacity 10 and
    // count 6.
    if (m_capacity < n && !Reallocate(uint64_t(m_capacity) + n)) return false;
    m_count = n;
    return true;
}

bool CFastIntVector::PushBackGrowing(int32_t value) {
    // The sum is taken in 64 bits so that a full 32-bit count cannot wrap to 0. A full vector of 7
    // needs 8 and grows to 15.
    const uint64_t needed = uint64_t(m_count) + 1;
    if (m_capacity < needed && !Reallocate(uint64_t(m_capacity) + needed)) return false;
    m_buffer[m_count++] = value;
    return true;
}

// ---- CFastMemory

CFastMemory::CFastMemory(CFastMemory&& other) noexcept { MoveAssign(other); }

CFastMemory& CFastMemory::operator=(CFastMemory&& other) noexcept {
    MoveAssign(other);
    return *this;
}

CFastMemory::~CFastMemory() {
    std::free(m_buffer);
    m_buffer = nullptr;
    m_size = 0;
    m_capacity = 0;
}

bool CFastMemory::ResizeGrowing(uint32_t n) {
    const uint64_t capacity = uint64_t(m_capacity) + n;
    if (capacity > UINT32_MAX) return false;
    // A resize to 0 with no capacity skips realloc, whose result for size 0 varies and could pass
    // for a failure. With capacity 100, a resize to 100 grows to 200.
    if (capacity != 0) {
        void* p = std::realloc(m_buffer, static_cast<size_t>(capacity));
        if (!p) return false;
        m_buffer = static_cast<uint8_t*>(p);
    }
    m_capacity = static_cast<uint32_t>(capacity);
    m_size = n;
    return true;
}

void CFastMemory::MoveAssign(CFastMemory& other) {
    if (&other == this) return;
    std::free(m_buffer);
    m_buffer = std::exchange(other.m_buffer, nullptr);
    m_size = std::exchange(other.m_size, 0);
    m_capacity = std::exchange(other.m_capacity, 0);
}

// ---- process queries

int GetWorkingSetMB() {
    // The shift divides by 1048576 and rounds down, so 1.5 MB gives 1.
    const uint64_t mb = platform::sysinfo::ResidentSetBytes() >> 20;
    return mb > INT_MAX ? INT_MAX : static_cast<int>(mb);
}

}  // namespace memory

namespace {

// Leaf 0 tells how many leaves follow; without leaf 1 there are no feature bits.
bool FeatureBit(int bit) {
    if (platform::sysinfo::Cpuid(0).eax == 0) return false;
    return (platform::sysinfo::Cpuid(1).edx >> bit) & 1u;
}

}  // namespace

bool HasSSE() { return FeatureBit(25); }
bool HasSSE2() { return FeatureBit(26); }
