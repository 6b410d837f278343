/*
 * Routes the program's global new and delete through malloc and free, counting usable bytes in
 * shared atomic counters. Allocation raises a running total, the bytes in use and their peak;
 * freeing lowers only the bytes in use. The meters hold just a starting figure and subtract it
 * from those counters when read.
 */
#include "alloc_meter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> g_meterInUse{0};
std::atomic<size_t> g_meterPeak{0};
std::atomic<size_t> g_meterAllocated{0};

void* MeteredAllocate(size_t size) {
    // malloc(0) may return null, which would pass for a failed allocation.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p) return nullptr;
    g_meterAllocated.fetch_add(malloc_usable_size(p));
    const size_t now = g_meterInUse.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
    size_t peak = g_meterPeak.load();
    // A failed exchange reloads peak: with now 300, if another thread has stored 350, the loop
    // ends.
    while (now > peak && !g_meterPeak.compare_exchange_weak(peak, now)) {
    }
    return p;
}

void MeteredFree(void* p) {
    if (!p) return;
    // The size must be read while the block is still allocated.
    g_meterInUse.fetch_sub(malloc_usable_size(p));
    std::free(p);
}

void* MeteredAllocateOrThrow(size_t size) {
    void* p = MeteredAllocate(size);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(size_t size) { return MeteredAllocateOrThrow(size); }
void* operator new[](size_t size) { return MeteredAllocateOrThrow(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return MeteredAllocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return MeteredAllocate(size); }
void operator delete(void* p) noexcept { MeteredFree(p); }
void operator delete[](void* p) noexcept { MeteredFree(p); }
void operator delete(void* p, size_t) noexcept { MeteredFree(p); }
void operator delete[](void* p, size_t) noexcept { MeteredFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { MeteredFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { MeteredFree(p); }

namespace allocmeter {

// Restarts the shared peak, so making a second meter disturbs one still in use.
CPeakMeter::CPeakMeter() : m_base(g_meterInUse.load()) { g_meterPeak.store(m_base); }

size_t CPeakMeter::PeakBytes() const {
    const size_t peak = g_meterPeak.load();
    // From a base of 1000, rising to 1500 and falling to 1200 gives 500.
    return peak > m_base ? peak - m_base : 0;
}

CAllocatedMeter::CAllocatedMeter() : m_base(g_meterAllocated.load()) {}

size_t CAllocatedMeter::AllocatedBytes() const { return g_meterAllocated.load() - m_base; }

}  // namespace allocmeter
