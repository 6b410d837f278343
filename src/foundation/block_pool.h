// Blocks of one size carved from chunks that stay for the process, for the
// small objects a frame walks by the thousand (sprites, input targets):
// made from a pool of their own they lie together in memory, whatever else
// was made between them, instead of sharing cache lines and pages with the
// heap's other objects. A block let go is the next one handed out. Safe
// from any thread; under the address sanitizer a block held back cannot be
// read.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace common {

class CBlockPool {
public:
    // Blocks start at multiples of lineAlign (and their size is one), so that
    // what a walk reads of a record spans no more cache lines than it must.
    explicit CBlockPool(size_t lineAlign = 0) : m_lineAlign(lineAlign) {}
    CBlockPool(const CBlockPool&) = delete;
    CBlockPool& operator=(const CBlockPool&) = delete;

    // The first request sets the block's size; a larger or more aligned one
    // comes from the heap.
    void* Allocate(size_t size, size_t align);
    void Deallocate(void* block, size_t size, size_t align);

private:
    void Grow();

    std::mutex m_mutex;
    size_t m_lineAlign;
    size_t m_size = 0;
    size_t m_align = 0;
    std::vector<void*> m_free;
    std::vector<std::byte*> m_chunks;
};

// The allocator std::allocate_shared takes; Pool names a pool that is never
// destroyed, so that an object let go at exit still has it.
template <class T, CBlockPool& (*Pool)()>
struct TBlockPoolAllocator {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = TBlockPoolAllocator<U, Pool>;
    };
    TBlockPoolAllocator() = default;
    template <class U>
    explicit TBlockPoolAllocator(const TBlockPoolAllocator<U, Pool>&) {}
    T* allocate(size_t n) { return static_cast<T*>(Pool().Allocate(sizeof(T) * n, alignof(T))); }
    void deallocate(T* block, size_t n) { Pool().Deallocate(block, sizeof(T) * n, alignof(T)); }
    template <class U>
    bool operator==(const TBlockPoolAllocator<U, Pool>&) const {
        return true;
    }
};

}  // namespace common
