/*
 * Hands out blocks from a stack of free ones, under one mutex, and Grow refills the stack with a
 * whole chunk when it is empty. The first Allocate fixes the block's size and alignment. Allocate
 * and Deallocate then make the same test to tell pool blocks from heap ones, so a block must come
 * back with the size and alignment it was requested with.
 */
#include "foundation/block_pool.h"

#include <algorithm>
#include <new>

#include "foundation/address_sanitizer.h"

namespace common {

namespace {

constexpr size_t kChunkBlocks = 256;

}  // namespace

void* CBlockPool::Allocate(size_t size, size_t align) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_size == 0) {
        m_align = std::max({align, alignof(std::max_align_t), m_lineAlign});
        // Rounded up so that neighbours in a chunk stay aligned: 40 bytes at alignment 16 take 48.
        m_size = (size + m_align - 1) / m_align * m_align;
    }
    if (size > m_size || align > m_align) return ::operator new(size, std::align_val_t(align));
    if (m_free.empty()) Grow();
    void* block = m_free.back();
    m_free.pop_back();
#ifdef TOVAR_ADDRESS_SANITIZER
    ASAN_UNPOISON_MEMORY_REGION(block, m_size);
#endif
    return block;
}

void CBlockPool::Deallocate(void* block, size_t size, size_t align) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (size > m_size || align > m_align) {
        ::operator delete(block, std::align_val_t(align));
        return;
    }
#ifdef TOVAR_ADDRESS_SANITIZER
    ASAN_POISON_MEMORY_REGION(block, m_size);
#endif
    m_free.push_back(block);
}

void CBlockPool::Grow() {
    auto* chunk = static_cast<std::byte*>(::operator new(m_size * kChunkBlocks, std::align_val_t(m_align)));
    m_chunks.push_back(chunk);
    // Handed out in address order.
    for (size_t i = kChunkBlocks; i-- > 0;) {
        m_free.push_back(chunk + i * m_size);
#ifdef TOVAR_ADDRESS_SANITIZER
        ASAN_POISON_MEMORY_REGION(chunk + i * m_size, m_size);
#endif
    }
}

}  // namespace common
