/*
 * Turns an effect definition into a chain of filter objects and runs sample blocks through it.
 * Building goes from the definition to its children of a known kind, and from each kind to a maker
 * that reads the parameters, charges any extra cost and creates the effect; makers with inner
 * chains come back to BuildFilterChain one level deeper with the same budget. A refused parameter
 * drops one effect, while passing the budget drops the entire chain. The positions of known
 * children are shared between builds under a lock. Helpers for delays, taps and tails serve the
 * effects as well.
 */
#include "sound/filter_chain.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <unordered_map>

#include "exdata/define_tree.h"
#include "exdata/main_ex_file.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/strings.h"
#include "foundation/thread.h"
#include "platform/text/codepage.h"
#include "sound/filter_biquad.h"
#include "sound/filter_pitch.h"
#include "sound/filter_reverb.h"
#include "sound/sound_told_lines.h"

namespace murrin {

// The capacity is a power of two so that an index wraps with a mask: 1000 gives capacity 1024 and
// mask 1023, and 0 gives capacity 1 and mask 0. length keeps the request unrounded.
void SDelayRing::Init(uint32_t requested) {
    position = 0;
    length = requested;
    capacity = 1;
    while (capacity < requested) capacity <<= 1;
    mask = capacity - 1;
    data.assign(capacity, 0.0f);
}

// Both limits are checked before either total moves, so a refused charge adds nothing. The first
// overrun sticks: later charges fail too, and the message keeps naming the first cause.
bool SFilterBudget::Charge(uint64_t bytes, uint32_t units) {
    if (!exceeded.empty()) return false;
    // Compared by subtraction, so that a huge request cannot wrap the sum and slip under the
    // limit.
    if (bytes > kMaxChainDelayBytes - delayBytes) {
        exceeded = common::Format(platform::text::Utf8ToCodePageLossy("遅延メモリ（%llu バイト超、上限 %llu バイト）"),
                                  static_cast<unsigned long long>(delayBytes + bytes),
                                  static_cast<unsigned long long>(kMaxChainDelayBytes));
        return false;
    }
    if (units > kMaxChainWork - work) {
        exceeded = common::Format(platform::text::Utf8ToCodePageLossy("処理量（%llu 超、上限 %u）"),
                                  static_cast<unsigned long long>(uint64_t{work} + units), kMaxChainWork);
        return false;
    }
    delayBytes += bytes;
    work += units;
    return true;
}

// The limit is the longer of a fixed time and a multiple of the sound's own length. The products
// are 64 bits wide; the result is at most statedTail and so fits 32.
uint32_t KeptTailFrames(uint32_t statedTail, uint32_t soundFrames, uint32_t rate) {
    const uint64_t limit = std::max(uint64_t{rate} * kMaxKeptTailMs / 1000, uint64_t{soundFrames} * kKeptTailPerSound);
    return static_cast<uint32_t>(std::min<uint64_t>(statedTail, limit));
}

// Without a format the rate counts as 0 and so does the result. Fractions are cut: 15 ms at 44100
// is 661 samples.
uint32_t FilterMsToSamples(int32_t ms, IWaveFormat* format) {
    const auto rate = format ? static_cast<uint32_t>(format->GetSamplesPerSec()) : 0u;
    return static_cast<uint32_t>(ms) * rate / 1000u;
}

// Unlike FilterMsToSamples this checks the range and multiplies in 64 bits. On false, samples
// keeps its old value.
bool FilterDelaySamples(int32_t ms, IWaveFormat* format, uint32_t& samples) {
    if (ms < 0 || ms > kMaxFilterDelayMs || !format) return false;
    const auto rate = static_cast<uint32_t>(format->GetSamplesPerSec());
    const uint64_t count = uint64_t{static_cast<uint32_t>(ms)} * rate / 1000u;
    if (count > kMaxFilterDelaySamples) return false;
    samples = static_cast<uint32_t>(count);
    return true;
}

// A missing array means no taps and is no error, but one bad time fails the list; taps may then
// hold the ones read before it.
bool ReadDelayTaps(IEXTreeReader* effect, IWaveFormat* format, const char* key, std::vector<uint32_t>& taps) {
    taps.clear();
    IEXArrayReader* array = effect ? effect->GetArray(key) : nullptr;
    if (!array) return true;
    const int count = array->GetSize();
    for (int i = 0; i < count; ++i) {
        uint32_t samples = 0;
        if (!FilterDelaySamples(array->GetInt(i, 0), format, samples)) return false;
        taps.push_back(samples);
    }
    return true;
}

// The current sample takes an element too, so taps 3 and 7 need 8. With no taps the length of 1
// makes the multi-tap's tail 0.
uint32_t TapRingLength(const std::vector<uint32_t>& taps) {
    return taps.empty() ? 1 : *std::max_element(taps.begin(), taps.end()) + 1;
}

float ReadFirstRatio(IEXTreeReader* chainTree) {
    if (!chainTree || chainTree->GetTreeCount() < 1) return 1.0f;
    common::CStringWrapper name;
    if (!chainTree->GetTreeName(&name, 0)) return 1.0f;
    IEXTreeReader* first = chainTree->Find(name.GetString());
    return first ? first->GetFloat("ratio", 1.0f) : 1.0f;
}

void ExtendForTail(std::vector<float>& block, uint32_t tail, uint32_t requested) {
    // Never past the request: the caller has room for that much only.
    if (requested <= block.size()) return;
    // With 1000 frames, 1500 requested and a tail of 300 the block grows to 1300; a tail of 800
    // stops at 1500. The return above keeps the subtraction from wrapping.
    const size_t extra = std::min<size_t>(tail, requested - block.size());
    if (extra != 0) block.resize(block.size() + extra, 0.0f);
}

uint32_t LongestTail(const CFilterChain& chain, uint32_t blockLength) {
    uint32_t tail = 0;
    for (const auto& effect : chain)
        if (IFilterProcess* e = effect.Get()) tail = std::max(tail, e->GetTailLength(blockLength));
    return tail;
}

// Effects run in chain order on the same block, so each gets the former's output with any tail it
// added. requested is a total, not an increase, and so goes to each unchanged. Multi-comb and
// multi-tap effects leave a mono block as it is and need the stereo call.
void RunFilterChain(const CFilterChain& chain, std::vector<float>& block, uint32_t requested) {
    for (const auto& effect : chain)
        if (IFilterProcess* e = effect.Get()) e->Process(block, requested);
}

void RunFilterChainStereo(const CFilterChain& chain, std::vector<float>& left, std::vector<float>& right,
                          uint32_t requested) {
    for (const auto& effect : chain)
        if (IFilterProcess* e = effect.Get()) e->ProcessStereo(left, right, requested);
}

namespace {

// What one effect kind needs to be built: its definition, the source's
// format and the place a refusal is reported.
struct SFilterBuild {
    IEXTreeReader* tree;
    IWaveFormat* format;
    // kind and budget refer to the caller's objects, so this struct must not be kept beyond the
    // maker's call.
    const std::string& kind;
    SFilterBudget& budget;
    int32_t depth;

    uint32_t Rate() const { return static_cast<uint32_t>(format->GetSamplesPerSec()); }
    float Float(const char* key, float fallback) const { return tree->GetFloat(key, fallback); }
    int32_t Int(const char* key, int32_t fallback) const { return tree->GetInt(key, fallback); }
    // Inner chains charge the same budget, so nesting cannot stretch the limits. After an overrun
    // the result is empty; WithinBudget tells that from a chain with no effects.
    CFilterChain Chain(const char* key) const { return BuildFilterChain(tree->Find(key), format, budget, depth + 1); }
    // What the effect will hold and cost a sample, charged before it is made.
    bool Charge(uint64_t bytes, uint32_t units) const { return budget.Charge(bytes, units); }
    // Sub-chains built within the budget: false once it was passed in them.
    bool WithinBudget() const { return budget.exceeded.empty(); }

    // Logs that the effect is left out because of that parameter.
    common::CInterfacePtr<IFilterProcess> Refuse(const char* key) const {
        // The budget is left alone here, so the rest of the chain is still built.
        static const std::string before = platform::text::Utf8ToCodePageLossy("音声加工：エフェクト【");
        static const std::string middle = platform::text::Utf8ToCodePageLossy("】のパラメータ【");
        static const std::string after = platform::text::Utf8ToCodePageLossy("】が不正なため、使用しません\n");
        WriteLogString(before + kind + middle + key + after);
        return {};
    }
    // A delay of at least minimum samples from the time under key.
    bool Delay(const char* key, uint32_t minimum, uint32_t& samples) const {
        // The fallback of 0 fails a minimum of 1 but passes the minimum of 0 that the reverbs'
        // pre-delays use.
        return FilterDelaySamples(Int(key, 0), format, samples) && samples >= minimum;
    }
    // A biquad's centre frequency lies strictly between 0 and half the rate.
    bool GoodFrequency(float freq) const { return freq > 0.0f && freq < static_cast<float>(Rate()) * 0.5f; }
};

using FilterMaker = common::CInterfacePtr<IFilterProcess> (*)(const SFilterBuild&);
using EffectPtr = common::CInterfacePtr<IFilterProcess>;

// The bytes of a delay ring of that length: its capacity of floats.
uint64_t RingBytesOf(uint32_t length) {
    // Must round as SDelayRing::Init does, or the charge no longer matches the memory: 1000
    // samples count as 1024 floats, 4096 bytes.
    uint64_t capacity = 1;
    while (capacity < length) capacity <<= 1;
    return capacity * sizeof(float);
}

// What a bank of combs or a multi-tap delay holds for its taps.
uint64_t TapBytesOf(const std::vector<uint32_t>& taps) {
    uint64_t bytes = 0;
    for (uint32_t tap : taps) bytes += uint64_t{tap} * 2 * sizeof(float);
    return bytes;
}

// Serves the low-pass and the high-pass, whose constructors are alike. SetPass divides by q; the
// negated test refuses NaN along with 0 and below.
template <class TPass>
EffectPtr MakePass(const SFilterBuild& b) {
    const float freq = b.Float("freq", 0.0f), q = b.Float("qFactor", 0.0f);
    if (!b.GoodFrequency(freq)) return b.Refuse("freq");
    if (!(q > 0.0f)) return b.Refuse("qFactor");
    return EffectPtr(new TPass(freq, q, b.Rate()));
}

EffectPtr MakeBandPass(const SFilterBuild& b) {
    const float freq = b.Float("freq", 0.0f), bandwidth = b.Float("bandwidth", 0.0f);
    if (!b.GoodFrequency(freq)) return b.Refuse("freq");
    if (!(bandwidth > 0.0f)) return b.Refuse("bandwidth");
    return EffectPtr(new CBandPassFilterProcess(freq, bandwidth, b.Rate()));
}

EffectPtr MakeEqualizer(const SFilterBuild& b) {
    // The width is read from qFactor but used as octaves, so a larger value makes a wider peak.
    const float freq = b.Float("freq", 0.0f), bandwidth = b.Float("qFactor", 0.0f), ratio = b.Float("ratio", 1.0f);
    if (!b.GoodFrequency(freq)) return b.Refuse("freq");
    if (!(bandwidth > 0.0f)) return b.Refuse("qFactor");
    if (!(ratio > 0.0f)) return b.Refuse("ratio");
    return EffectPtr(new CEqualizerProcess(freq, bandwidth, ratio, b.Rate()));
}

EffectPtr MakeAllPass(const SFilterBuild& b) {
    uint32_t delay = 0;
    if (!b.Delay("delayTime", 1, delay)) return b.Refuse("delayTime");
    // Four rings: input and output for two channels. The units are 0 because CreateBudgetedFilter
    // has already charged the effect's own step. An empty return without Refuse leaves the report
    // to the reader of budget.exceeded.
    if (!b.Charge(4 * RingBytesOf(delay), 0)) return {};
    return EffectPtr(new CAllPassFilterProcess(delay, b.Float("a", 0.0f)));
}

EffectPtr MakeComb(const SFilterBuild& b) {
    uint32_t delay = 0;
    if (!b.Delay("delayTime", 1, delay)) return b.Refuse("delayTime");
    if (!b.Charge(uint64_t{delay} * 2 * sizeof(float), 0)) return {};
    return EffectPtr(new CCombFilterProcess(delay, b.Float("inputRatio", 1.0f), b.Float("feedbackRatio", 0.0f)));
}

EffectPtr MakeMultiComb(const SFilterBuild& b) {
    std::vector<uint32_t> left, right;
    // A comb of delay 0 would take a remainder by 0 in its Run, so a single zero tap refuses the
    // bank.
    auto noZero = [](const std::vector<uint32_t>& taps) {
        return std::find(taps.begin(), taps.end(), 0u) == taps.end();
    };
    if (!ReadDelayTaps(b.tree, b.format, "tapL", left) || !noZero(left)) return b.Refuse("tapL");
    if (!ReadDelayTaps(b.tree, b.format, "tapR", right) || !noZero(right)) return b.Refuse("tapR");
    const uint64_t combs = left.size() + right.size();
    // One unit for each comb on top of the effect's own. The clamp keeps a huge count from
    // wrapping to a small charge.
    if (!b.Charge(TapBytesOf(left) + TapBytesOf(right), static_cast<uint32_t>(std::min<uint64_t>(combs, UINT32_MAX))))
        return {};
    return EffectPtr(new CMultiCombFilterProcess(left, right, b.Float("inputRatio", 1.0f),
                                                 b.Float("feedbackRatio", 0.0f)));
}

EffectPtr MakeMultiTap(const SFilterBuild& b) {
    std::vector<uint32_t> left, right;
    // Zero taps are allowed, unlike in the comb bank: the ring stores a sample before reading it.
    if (!ReadDelayTaps(b.tree, b.format, "tapL", left)) return b.Refuse("tapL");
    if (!ReadDelayTaps(b.tree, b.format, "tapR", right)) return b.Refuse("tapR");
    const uint64_t taps = left.size() + right.size();
    const uint64_t rings = RingBytesOf(TapRingLength(left)) + RingBytesOf(TapRingLength(right));
    if (!b.Charge(rings + taps * sizeof(uint32_t), static_cast<uint32_t>(std::min<uint64_t>(taps, UINT32_MAX))))
        return {};
    return EffectPtr(new CMultiTapDelayProcess(std::move(left), std::move(right), b.Float("inputRatio", 1.0f),
                                               b.Float("delaySignalRatio", 0.0f)));
}

EffectPtr MakeReverb(const SFilterBuild& b) {
    uint32_t preDelay = 0;
    if (!b.Delay("preDelay", 0, preDelay)) return b.Refuse("preDelay");
    // Four copies of the blocks besides its chains.
    if (!b.Charge(0, 3)) return {};
    CFilterChain reverb = b.Chain("reverb");
    CFilterChain early = b.Chain("earlyReflection");
    // An overrun inside comes back as an empty chain, so it has to be asked about before the
    // effect is made from it.
    if (!b.WithinBudget()) return {};
    return EffectPtr(new CReverbProcess(std::move(reverb), std::move(early), b.Float("reverbSignalRatio", 0.0f),
                                        preDelay));
}

EffectPtr MakeReverbNoER(const SFilterBuild& b) {
    uint32_t preDelay = 0;
    if (!b.Delay("preDelay", 0, preDelay)) return b.Refuse("preDelay");
    if (!b.Charge(0, 1)) return {};
    CFilterChain reverb = b.Chain("reverb");
    if (!b.WithinBudget()) return {};
    return EffectPtr(new CReverbNoERProcess(std::move(reverb), b.Float("reverbSignalRatio", 0.0f), preDelay));
}

EffectPtr MakeGain(const SFilterBuild& b) { return EffectPtr(new CGainProcess(b.Float("ratio", 1.0f))); }

EffectPtr MakeLimit(const SFilterBuild& b) {
    const float level = FilterLevelOf(b.format->GetBitsPerSample(), b.Float("ratio", 1.0f));
    return EffectPtr(new CLimitProcess(level, FilterMsToSamples(b.Int("returnTime", 0), b.format)));
}

EffectPtr MakeClip(const SFilterBuild& b) {
    return EffectPtr(new CClipProcess(FilterLevelOf(b.format->GetBitsPerSample(), b.Float("ratio", 1.0f))));
}

// A grain window wider than its fade, so that grains move on.
bool GoodGrainWindow(const SFilterBuild& b, int32_t& window, int32_t& fade) {
    window = b.Int("windowWidth", 2048);
    fade = b.Int("fadeWidth", 1024);
    return window > 0 && window > fade;
}

// Grains overlap window / (window - fade) deep: each sample is worked on
// that often (twice with the defaults).
bool ChargeGrains(const SFilterBuild& b, int32_t window, int32_t fade) {
    // GoodGrainWindow must have passed, or hop could be 0 and the next line would divide by it.
    // The quotient is rounded up: 2048 and 1024 give 3071 / 1024 = 2, while a fade of 2047 leaves
    // a hop of 1 and costs 2048 units.
    const int64_t hop = int64_t{window} - fade;
    const int64_t overlap = (int64_t{window} + hop - 1) / hop;
    return b.Charge(0, static_cast<uint32_t>(std::min<int64_t>(overlap, UINT32_MAX)));
}

EffectPtr MakePitchShift(const SFilterBuild& b) {
    int32_t window = 0, fade = 0;
    if (!GoodGrainWindow(b, window, fade)) return b.Refuse("windowWidth");
    if (!ChargeGrains(b, window, fade)) return {};
    return EffectPtr(new CPitchShiftProcess(b.Float("stretch", 0.5f), window, fade));
}

EffectPtr MakeTimeStretch(const SFilterBuild& b) {
    const float ratio = b.Float("ratio", 1.0f);
    if (!(ratio > 0.0f)) return b.Refuse("ratio");
    int32_t window = 0, fade = 0;
    if (!GoodGrainWindow(b, window, fade)) return b.Refuse("windowWidth");
    if (!ChargeGrains(b, window, fade)) return {};
    return EffectPtr(new CTimeStretchProcess(ratio, window, fade));
}

EffectPtr MakeSpeed(const SFilterBuild& b) {
    const float ratio = b.Float("ratio", 1.0f);
    if (!(ratio > 0.0f)) return b.Refuse("ratio");
    return EffectPtr(new CSpeedProcess(ratio));
}

EffectPtr MakePitch(const SFilterBuild& b) {
    if (!b.Charge(0, 1)) return {};
    CFilterChain shift = b.Chain("pitchShift");
    CFilterChain clip = b.Chain("clip");
    if (!b.WithinBudget()) return {};
    // The clip's ratio is read from its definition, apart from the chain built under the same key.
    return EffectPtr(new CPitchProcess(std::move(shift), std::move(clip), b.Float("ratio", 0.5f),
                                       ReadFirstRatio(b.tree->Find("clip"))));
}

EffectPtr MakePitchDual(const SFilterBuild& b) {
    // Two units besides the effect's own step; the inner pitch chains charge theirs on top.
    if (!b.Charge(0, 2)) return {};
    CFilterChain pitch1 = b.Chain("pitch1");
    CFilterChain pitch2 = b.Chain("pitch2");
    if (!b.WithinBudget()) return {};
    return EffectPtr(new CPitchDualProcess(std::move(pitch1), std::move(pitch2), b.Float("ratio", 0.0f),
                                           b.Float("ratio1", 0.0f), b.Float("ratio2", 0.0f)));
}

// The kinds by their names in the runtime's code page, made once.
const std::unordered_map<std::string, FilterMaker>& FilterKinds() {
    static const std::unordered_map<std::string, FilterMaker> kinds = [] {
        const std::pair<const char*, FilterMaker> utf8[] = {
            {"ローパスフィルタ", MakePass<CLowPassFilterProcess>}, {"ハイパスフィルタ", MakePass<CHighPassFilterProcess>},
            {"バンドパスフィルタ", MakeBandPass},    {"イコライザ", MakeEqualizer},
            {"オールパスフィルタ", MakeAllPass},     {"コムフィルタ", MakeComb},
            {"マルチコムフィルタ", MakeMultiComb},   {"マルチタップディレイ", MakeMultiTap},
            {"リバーブ", MakeReverb},                {"リバーブ（軽量）", MakeReverbNoER},
            {"ゲイン", MakeGain},                    {"リミット", MakeLimit},
            {"クリップ", MakeClip},                  {"ピッチシフト", MakePitchShift},
            {"ピッチ", MakePitch},                   {"ピッチデュアル", MakePitchDual},
            {"スピード", MakeSpeed},                 {"タイムストレッチ", MakeTimeStretch},
        };
        std::unordered_map<std::string, FilterMaker> map;
        // MakerOf compares bytes with the definition's text, so the names have to be in the same
        // code page.
        for (const auto& [name, maker] : utf8) map.emplace(platform::text::Utf8ToCodePageLossy(name), maker);
        return map;
    }();
    return kinds;
}

const std::string& FilterKindKey() {
    static const std::string key = platform::text::Utf8ToCodePageLossy("种类");
    return key;
}

}  // namespace

namespace {

// The maker of the effect's kind, the kind's name into kind; null for an
// effect of no kind this runtime makes.
FilterMaker MakerOf(IEXTreeReader* effect, std::string& kind) {
    common::CStringWrapper name;
    effect->GetString(&name, FilterKindKey().c_str(), "");
    kind = name.GetString();
    const auto& kinds = FilterKinds();
    const auto found = kinds.find(kind);
    return found == kinds.end() ? nullptr : found->second;
}

// An empty pointer can mean nothing to make, a refused parameter or a spent budget; the caller
// tells the last apart by budget.exceeded.
EffectPtr CreateBudgetedFilter(IEXTreeReader* effect, IWaveFormat* format, SFilterBudget& budget, int32_t depth) {
    if (!effect || !format) return {};
    std::string name;
    const FilterMaker maker = MakerOf(effect, name);
    // Comes before the charge, so an unknown kind costs nothing.
    if (!maker) return {};
    // Whatever else it costs, an effect is a step of every sample.
    if (!budget.Charge(0, 1)) return {};
    return maker(SFilterBuild{effect, format, name, budget, depth});
}

// A chain is built for every channel a script prepares with it, and a
// definition may list a million children of no kind this runtime makes
// (which make nothing): the positions of those of a kind it makes are
// looked for once for the tree as it stands. No build reaches past the
// effect its budget refuses, so no more of them are kept.
constexpr size_t kKeptChainTrees = 16;
// A known effect costs at least one unit, even if its parameters are then refused, so at most
// kMaxChainWork of them can pass. The one more is needed for the overrun to be noticed and
// reported instead of the list just ending.
constexpr size_t kKeptEffectsATree = kMaxChainWork + 1;

// The address alone does not say that a definition is unchanged, so an entry is used only while
// changes equals the current count.
struct SKeptEffects {
    IEXTreeReader* tree = nullptr;
    uint64_t changes = 0;
    std::vector<int> known;
};

thread::CCriticalSection g_keptLock;
std::vector<SKeptEffects> g_kept;  // oldest first
std::atomic<uint64_t> g_childrenLookedAt{0};

std::vector<int> KnownEffects(IEXTreeReader* chainTree) {
    // Read before the scan: if the definitions change meanwhile, the entry is stored under the old
    // count and a lookup with the new one passes it by.
    const uint64_t changes = exfile::DefinitionChanges();
    {
        thread::CCriticalLock lock(g_keptLock);
        for (const SKeptEffects& k : g_kept)
            if (k.tree == chainTree && k.changes == changes) return k.known;
    }
    // The scan runs without the lock, so a long definition does not hold up other builds. Two
    // threads may scan the same tree at once; the later one replaces the entry.
    std::vector<int> known;
    const int count = chainTree->GetTreeCount();
    int i = 0;
    for (; i < count && known.size() < kKeptEffectsATree; ++i) {
        common::CStringWrapper name;
        std::string kind;
        if (!chainTree->GetTreeName(&name, i)) continue;
        IEXTreeReader* effect = chainTree->Find(name.GetString());
        if (effect && MakerOf(effect, kind)) known.push_back(i);
    }
    g_childrenLookedAt.fetch_add(static_cast<uint64_t>(i), std::memory_order_relaxed);
    thread::CCriticalLock lock(g_keptLock);
    // This tree's old entry and those of another change count go first; only if the list is still
    // full does the one stored longest go.
    std::erase_if(g_kept, [&](const SKeptEffects& k) { return k.tree == chainTree || k.changes != changes; });
    if (g_kept.size() >= kKeptChainTrees) g_kept.erase(g_kept.begin());
    g_kept.push_back(SKeptEffects{chainTree, changes, known});
    return known;
}

// The chain, or nothing with a line naming what the definition passed.
CFilterChain BuildLoggedChain(IEXTreeReader* chainTree, IWaveFormat* format, const std::string& named,
                              uint32_t* work) {
    // A fresh budget for each outermost chain, shared by everything nested in it.
    SFilterBudget budget;
    CFilterChain chain = BuildFilterChain(chainTree, format, budget, 0);
    if (work) *work = budget.exceeded.empty() ? budget.work : 0;
    if (budget.exceeded.empty()) return chain;
    WriteSoundLine(common::Format(platform::text::Utf8ToCodePageLossy("音声加工：エフェクト【%s】が%sを超えるため、使用しません"),
                                  named.c_str(), budget.exceeded.c_str()));
    return {};
}

}  // namespace

// The budget is local and its message is not read, so an overrun gives an empty pointer without a
// line from here.
common::CInterfacePtr<IFilterProcess> CreateFilterProcess(IEXTreeReader* effect, IWaveFormat* format) {
    SFilterBudget budget;
    return CreateBudgetedFilter(effect, format, budget, 0);
}

CFilterChain BuildFilterChain(IEXTreeReader* chainTree, IWaveFormat* format, SFilterBudget& budget, int32_t depth) {
    CFilterChain chain;
    // An overrun already recorded stops further inner chains, such as a reverb's second one.
    if (!chainTree || !format || !budget.exceeded.empty()) return chain;
    // The outermost chain is depth 0. Nesting too deep counts as an overrun, so the entire chain
    // goes and not just the inner part.
    if (depth > kMaxChainDepth) {
        budget.exceeded = common::Format(platform::text::Utf8ToCodePageLossy("入れ子の深さ（上限 %d）"), kMaxChainDepth);
        return chain;
    }
    // The positions rise in the definition's order, which becomes the order of processing.
    for (const int i : KnownEffects(chainTree)) {
        common::CStringWrapper name;
        if (!chainTree->GetTreeName(&name, i)) continue;
        auto effect = CreateBudgetedFilter(chainTree->Find(name.GetString()), format, budget, depth);
        // Asked before the pointer: an overrun throws away the effects made so far, while an empty
        // pointer within the budget is merely skipped.
        if (!budget.exceeded.empty()) return {};
        if (effect.IsValid()) chain.push_back(std::move(effect));
    }
    return chain;
}

uint64_t ChainChildrenLookedAt() { return g_childrenLookedAt.load(std::memory_order_relaxed); }

CFilterChain BuildFilterChain(IEXTreeReader* chainTree, IWaveFormat* format) {
    return BuildLoggedChain(chainTree, format, std::string(), nullptr);
}

CFilterChain BuildNamedFilterChain(const std::string& effectName, IWaveFormat* format, const std::string& soundName,
                                   uint32_t* work) {
    // Set first, so that the early return leaves a defined count.
    if (work) *work = 0;
    const common::CInterfacePtr<IEXReaderList> ex = mainexfile::GetMainEXFile();
    if (!ex.IsValid()) return {};
    static const std::string prefix = platform::text::Utf8ToCodePageLossy("Ｅ＿语音加工.");
    // This copy is for the log line and may gain the sound's name, which the lookup below must not
    // carry.
    std::string named = prefix + effectName;
    if (!soundName.empty()) named += common::Format(platform::text::Utf8ToCodePageLossy("（サウンド【%s】）"), soundName.c_str());
    // A null definition gives an empty chain, a work of 0 and no line.
    return BuildLoggedChain(ex->Find((prefix + effectName).c_str()), format, named, work);
}

}  // namespace murrin
