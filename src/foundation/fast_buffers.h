// The two growable buffers on which the script VM builds its stacks and heap
// pages, and the process queries that go with them. Both buffers live on the
// process heap and leave storage past the previous count uninitialised.
#pragma once

#include <cstdint>

namespace memory {

// 32-bit values. A failed allocation leaves the vector as it was and is
// reported by false.
class CFastIntVector {
public:
    CFastIntVector() = default;
    CFastIntVector(const CFastIntVector&) = delete;
    CFastIntVector& operator=(const CFastIntVector&) = delete;
    CFastIntVector(CFastIntVector&& other) noexcept;
    CFastIntVector& operator=(CFastIntVector&& other) noexcept;
    virtual ~CFastIntVector();

    // The count becomes n; when the capacity is below n it grows by n.
    // Inline while the capacity suffices: the script machine's value stack
    // shrinks and pushes through these on every instruction.
    [[nodiscard]] bool Resize(uint32_t n) {
        if (n <= m_capacity) [[likely]] {
            m_count = n;
            return true;
        }
        return ResizeGrowing(n);
    }
    // When full, the capacity grows by count + 1 (1, 3, 7, 15, ...). On false
    // nothing was stored.
    bool PushBack(int32_t value) {
        if (m_count < m_capacity) [[likely]] {
            m_buffer[m_count++] = value;
            return true;
        }
        return PushBackGrowing(value);
    }

    int32_t* GetData() { return m_buffer; }
    const int32_t* GetData() const { return m_buffer; }
    uint32_t GetCount() const { return m_count; }
    uint32_t GetCapacity() const { return m_capacity; }
    // Unchecked: i must be below the count.
    int32_t& operator[](uint32_t i) { return m_buffer[i]; }
    const int32_t& operator[](uint32_t i) const { return m_buffer[i]; }

private:
    // The paths of Resize and PushBack that reallocate.
    bool ResizeGrowing(uint32_t n);
    bool PushBackGrowing(int32_t value);
    bool Reallocate(uint64_t capacity);

    int32_t* m_buffer = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
};

// Bytes. A failed allocation leaves the buffer as it was.
class CFastMemory {
public:
    CFastMemory() = default;
    CFastMemory(const CFastMemory&) = delete;
    CFastMemory& operator=(const CFastMemory&) = delete;
    CFastMemory(CFastMemory&& other) noexcept;
    CFastMemory& operator=(CFastMemory&& other) noexcept;
    virtual ~CFastMemory();

    // The size becomes n. When n is at least the capacity (equal too) the
    // capacity first grows by n; false when that allocation fails. Inline
    // while the capacity suffices: every script call sizes a page this way.
    [[nodiscard]] bool Resize(uint32_t n) {
        if (n < m_capacity) [[likely]] {
            m_size = n;
            return true;
        }
        return ResizeGrowing(n);
    }
    // Frees this buffer and takes other's, leaving other empty; nothing when
    // other is this object.
    void MoveAssign(CFastMemory& other);

    uint8_t* GetData() { return m_buffer; }
    const uint8_t* GetData() const { return m_buffer; }
    uint32_t GetSize() const { return m_size; }
    uint32_t GetCapacity() const { return m_capacity; }

private:
    bool ResizeGrowing(uint32_t n);

    uint8_t* m_buffer = nullptr;
    uint32_t m_size = 0;
    uint32_t m_capacity = 0;
};

// The process's resident memory in whole megabytes; 0 when unknown.
int GetWorkingSetMB();

}  // namespace memory

// Whether the processor offers SSE and SSE2; the software pixel routines pick
// their SIMD paths with these.
bool HasSSE();
bool HasSSE2();
