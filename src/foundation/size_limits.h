// Bounds that follow what a file stores (docs/hostile-files.md): a reader
// may make so many bytes for each byte stored, at least a floor, so that a
// small file stays readable, and never more than a cap.
#pragma once

#include <algorithm>
#include <cstdint>

namespace common {

// stored x perByte, at least `floor`, at most `cap`. The stored size is held
// to the cap first, so the product stays far inside the type.
constexpr uint64_t ProportionalLimit(uint64_t stored, uint64_t perByte, uint64_t floor, uint64_t cap) {
    return std::min(std::max(std::min(stored, cap) * perByte, floor), cap);
}

// A byte count in whole KiB for a refusal's log line, held inside its int.
constexpr int32_t KiBForLog(uint64_t bytes) {
    return static_cast<int32_t>(std::min<uint64_t>(bytes >> 10, INT32_MAX));
}

// What loading a saved file may make in all (its bytes and what is built
// from them) whatever its size: the hostile-file rule holds a file of 1 MB
// to 256 MB, and so any smaller one. A save is held to its stored share
// (256 bytes for each byte) only above it: saves written before their
// writers padded for what loading makes, whose zeros pack 230 to 1 and
// load as more than their unpacked bytes, must keep loading.
inline constexpr uint64_t kLoadCostFloor = uint64_t{256} << 20;

// What a block from the heap costs, as the allocator lays it out: its size
// rounded up to 16 bytes plus 16 of the allocator's own.
inline constexpr uint64_t kHeapBlockOverhead = 16;
constexpr uint64_t HeapBlockCost(uint64_t bytes) {
    return bytes == 0 ? 0 : ((bytes + 15) & ~uint64_t{15}) + kHeapBlockOverhead;
}

// What a std::string of this length holds on the heap: it keeps up to 15
// bytes in itself.
inline constexpr uint64_t kStringInlineLength = 15;
constexpr uint64_t StringHeapCost(uint64_t length) {
    return length <= kStringInlineLength ? 0 : HeapBlockCost(length + 1);
}

// The budget of one load: what it makes is charged before it is made. A
// charge that would pass the limit fails, and so does every one after it:
// the load is refused, and the budget keeps the figure that passed the
// limit so that the refusal can say why. Without a limit it only counts
// (a writer counting what loading its file will make).
class CLoadBudget {
public:
    static constexpr uint64_t kUnlimited = UINT64_MAX;

    explicit CLoadBudget(uint64_t limit = kUnlimited) : m_limit(limit) {}

    bool Charge(uint64_t bytes) {
        if (!HasRoom(bytes)) return false;
        m_used += bytes;
        return true;
    }
    bool ChargeBlock(uint64_t bytes) { return Charge(HeapBlockCost(bytes)); }
    bool ChargeString(uint64_t length) { return Charge(StringHeapCost(length)); }
    // Whether that much more still fits, charging nothing: a count is
    // checked so before anything is made for it, where what it makes is
    // charged later as a whole. One that does not fit passes the budget as
    // a charge would.
    bool HasRoom(uint64_t bytes) {
        if (m_exceeded) return false;
        if (bytes <= m_limit - m_used) return true;
        m_exceeded = true;
        m_passedAt = bytes > UINT64_MAX - m_used ? UINT64_MAX : m_used + bytes;
        return false;
    }

    // Passed by something the budget did not see the size of.
    void MarkExceeded() { m_exceeded = true; }

    uint64_t GetLimit() const { return m_limit; }
    uint64_t GetUsed() const { return m_used; }
    uint64_t GetRemaining() const { return m_limit - m_used; }
    bool IsExceeded() const { return m_exceeded; }
    // What the charge that passed the limit would have made of the total;
    // 0 when nothing has, or it was marked passed without a figure.
    uint64_t GetPassedAt() const { return m_passedAt; }

private:
    uint64_t m_limit;
    uint64_t m_used = 0;
    uint64_t m_passedAt = 0;
    bool m_exceeded = false;
};

} // namespace common
