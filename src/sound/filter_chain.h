// Effect chains built from EX trees, and what the effects share: the delay
// ring, the millisecond conversions, tail extension and running a chain.
//
// An effect definition is a tree whose string "种类" names the kind; its
// other entries are the kind's parameters. A chain is a tree whose child
// trees, in order, are effects. Effects whose parameters cannot work (a
// delay of no samples, a negative or oversized delay, a filter without
// width, a window no wider than its fade) are left out of the chain, with a
// line in the log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exdata/ex_interfaces.h"
#include "sound/filter_process.h"

namespace murrin {

// The longest delay, pre-delay or tap an effect may have: ten seconds, and
// never more samples than ten seconds at 192 kHz.
inline constexpr int32_t kMaxFilterDelayMs = 10000;
inline constexpr uint32_t kMaxFilterDelaySamples = 1920000;

// The tail kept after a sound's end. Effects state how long they ring on
// (a feedback effect 40 dB of decay, hundreds of delays for a gain near 1);
// what is made of it is at most 10 s, or four times the sound when that is
// longer (a sound slowed down), so that a tail costs in proportion to its
// sound.
inline constexpr uint32_t kMaxKeptTailMs = 10000;
inline constexpr uint32_t kKeptTailPerSound = 4;
uint32_t KeptTailFrames(uint32_t statedTail, uint32_t soundFrames, uint32_t rate);

// A power-of-two ring of floats; index i is data[i & mask].
struct SDelayRing {
    uint32_t position = 0;
    uint32_t length = 0;
    uint32_t capacity = 0;
    uint32_t mask = 0;
    std::vector<float> data;

    // length must be at least 1.
    void Init(uint32_t requested);
    float& At(uint32_t index) { return data[index & mask]; }
};

// What one chain may build, its sub-chains included: the delay memory of
// its effects, the work each sample costs (an effect, a comb of a bank, a
// tap of a delay counting one each) and how deep chains nest. Real chains
// (a reverb of a few combs and all-passes) use a small part of each; a
// definition past any of them is refused whole, with a log line, before the
// effect that would pass it is made.
inline constexpr uint64_t kMaxChainDelayBytes = uint64_t{64} << 20;
inline constexpr uint32_t kMaxChainWork = 128;
inline constexpr int32_t kMaxChainDepth = 8;

struct SFilterBudget {
    uint64_t delayBytes = 0;
    uint32_t work = 0;
    // What was passed, for the log line; empty while within the budget.
    std::string exceeded;

    // Charges an effect; false (and exceeded set) when it does not fit.
    bool Charge(uint64_t bytes, uint32_t units);
};

// ms × samples per second / 1000, in wrapping 32-bit unsigned arithmetic.
uint32_t FilterMsToSamples(int32_t ms, IWaveFormat* format);
// A time the data gives for a delay: false when it is negative or longer than
// the longest delay; otherwise its samples.
bool FilterDelaySamples(int32_t ms, IWaveFormat* format, uint32_t& samples);

// The int array named key, each element a delay in ms, as samples (empty when
// absent). False when an element is not a usable delay.
bool ReadDelayTaps(IEXTreeReader* effect, IWaveFormat* format, const char* key, std::vector<uint32_t>& taps);
// The ring a multi-tap delay keeps for these taps: one past the longest,
// whatever order a definition lists them in; 1 for none.
uint32_t TapRingLength(const std::vector<uint32_t>& taps);
// The "ratio" of the chain's first effect; 1.0 without one.
float ReadFirstRatio(IEXTreeReader* chainTree);

// The effect the tree defines; empty for a null tree or format, a kind not
// known, or parameters the effect refuses.
common::CInterfacePtr<IFilterProcess> CreateFilterProcess(IEXTreeReader* effect, IWaveFormat* format);
// One effect per child tree that makes one, in order; empty (with a log
// line naming the definition) when the chain passes its budget.
CFilterChain BuildFilterChain(IEXTreeReader* chainTree, IWaveFormat* format);
// The same within a budget shared with the chains around it, depth levels
// down: empty once the budget is passed (budget.exceeded says how).
CFilterChain BuildFilterChain(IEXTreeReader* chainTree, IWaveFormat* format, SFilterBudget& budget, int32_t depth);

// The children of chain definitions looked at for their kind since the
// process started.
uint64_t ChainChildrenLookedAt();

// Appends silence for the tail, but never past the requested count.
void ExtendForTail(std::vector<float>& block, uint32_t tail, uint32_t requested);
// The longest tail of the chain's effects.
uint32_t LongestTail(const CFilterChain& chain, uint32_t blockLength);
void RunFilterChain(const CFilterChain& chain, std::vector<float>& block, uint32_t requested);
void RunFilterChainStereo(const CFilterChain& chain, std::vector<float>& left, std::vector<float>& right,
                          uint32_t requested);

}  // namespace murrin
