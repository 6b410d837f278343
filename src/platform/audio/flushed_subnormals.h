// Numbers below the smallest normal float taken as zero, in and out, on
// the calling thread while a CFlushedSubnormals lives. The tails of effects
// that feed back (filters, all-passes, combs) decay through such numbers for
// as long as their input is silent, and many processors take tens of times
// longer over each of them; what they could add to a sample is far below its
// last bit. The thread's mode before is put back at the end.
#pragma once

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace platform::audio {

class CFlushedSubnormals {
public:
#if defined(__SSE2__)
    // Flush to zero (results) and denormals are zero (inputs).
    static constexpr unsigned kFlushBits = 0x8040;
    static constexpr bool kFlushes = true;
    CFlushedSubnormals() : m_saved(_mm_getcsr()) { _mm_setcsr(m_saved | kFlushBits); }
    ~CFlushedSubnormals() { _mm_setcsr(m_saved); }
#else
    // Left as they are where the build knows no way to flush them.
    static constexpr bool kFlushes = false;
    CFlushedSubnormals() = default;
#endif
    CFlushedSubnormals(const CFlushedSubnormals&) = delete;
    CFlushedSubnormals& operator=(const CFlushedSubnormals&) = delete;

private:
#if defined(__SSE2__)
    unsigned m_saved;
#endif
};

}  // namespace platform::audio
