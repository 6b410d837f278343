// The script machine's call stacks: 256 int32 entries in the object itself,
// so that calls allocate nothing for their bookkeeping. Pushing onto a full
// stack and popping an empty one are refused rather than trusted.
#pragma once

#include <cstdint>

namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace vant3vm {

class CFixedIntStack {
public:
    static constexpr int32_t kCapacity = 256;

    void Reset() { m_depth = 0; }
    // Copies the other stack's used entries.
    void Assign(const CFixedIntStack& other);

    // False (nothing stored) when the stack is full.
    bool Push(int32_t value) {
        if (m_depth >= kCapacity) return false;
        m_entries[m_depth++] = value;
        return true;
    }
    // False (value untouched) when the stack is empty.
    bool Pop(int32_t& value) {
        if (m_depth <= 0) return false;
        value = m_entries[--m_depth];
        return true;
    }
    bool Pop() {
        if (m_depth <= 0) return false;
        --m_depth;
        return true;
    }
    // Pop, Push and Top for a caller that has seen the stack is not empty
    // (not full).
    void DropTop() { --m_depth; }
    void PushNotFull(int32_t value) { m_entries[m_depth++] = value; }
    int32_t TopNotEmpty() const { return m_entries[m_depth - 1]; }
    // The top entry; `empty` when there is none.
    int32_t Top(int32_t empty = -1) const { return m_depth > 0 ? m_entries[m_depth - 1] : empty; }
    // Entry i counted from the bottom; `empty` outside the used entries.
    int32_t At(int32_t i, int32_t empty = -1) const { return i >= 0 && i < m_depth ? m_entries[i] : empty; }

    int32_t GetDepth() const { return m_depth; }
    bool IsEmpty() const { return m_depth == 0; }
    bool IsFull() const { return m_depth >= kCapacity; }

    // int32 depth, then the entries from the bottom.
    void Save(fileimage::CFileImageMaker& image) const;
    // Refuses an image that ends early or whose depth is negative or above
    // the capacity; the stack is unchanged on failure.
    bool Load(fileimage::CFileImageAnalyser& image);

private:
    int32_t m_entries[kCapacity] = {};
    int32_t m_depth = 0;
};

}  // namespace vant3vm
