// A zlib stream inflated a piece at a time into the caller's buffers, so that
// a decoder holds no more of a plane than it needs at once and learns that a
// stream ends short before it has built on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace decodecg {

// Deflate codes at most 258 bytes in two bits: a stream of n bytes never
// inflates to more than 1032 n. A plane larger than that cannot be filled by
// its stream, whatever the stream holds.
inline constexpr int64_t kMaxInflateRatio = 1032;

inline bool StreamCanFill(int64_t streamSize, int64_t planeSize) {
    return streamSize >= 0 && planeSize <= streamSize * kMaxInflateRatio;
}

class CInflateSteps {
public:
    // `ownCheck`: the stream's Adler-32 is compared here rather than by zlib
    // (the QNT planes' faster sum); either way a wrong check fails End.
    CInflateSteps(const uint8_t* in, int64_t inSize, bool ownCheck);
    ~CInflateSteps();
    CInflateSteps(const CInflateSteps&) = delete;
    CInflateSteps& operator=(const CInflateSteps&) = delete;

    // Inflates into out until it holds size bytes or the stream ends;
    // `produced` tells how many came. False for a broken or truncated stream
    // (and for a stream that could not be opened).
    bool Read(uint8_t* out, size_t size, size_t& produced);
    // Exactly size bytes, or false.
    bool ReadAll(uint8_t* out, size_t size) {
        size_t produced = 0;
        return Read(out, size, produced) && produced == size;
    }
    bool Ended() const { return m_ended; }
    // True when the stream ends here (no byte more) and its check holds.
    bool End();

private:
    struct SState;
    std::unique_ptr<SState> m_state;
    bool m_ended = false;
    bool m_failed = false;
};

}  // namespace decodecg
