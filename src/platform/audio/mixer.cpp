#include "platform/audio/mixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#define TOVAR_MIXER_SSE2 1
#else
#define TOVAR_MIXER_SSE2 0
#endif

namespace platform::audio {

struct SVoice {
    SPcmFormat format;
    uint32_t blockAlign = 4;
    uint32_t frames = 0;  // ring length in frames
    // The ring's storage is 16-bit words, so that 16-bit rings are read as
    // what they hold; 8-bit rings and Lock use its bytes.
    std::vector<int16_t> words;
    uint32_t bytes = 0;
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(words.data()); }
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(words.data()); }
    bool playing = false;
    bool looping = false;
    // Read position: a frame and the 32-bit fraction toward the next one;
    // source frames advance by step (32.32) per mixed frame.
    uint32_t frame = 0;
    uint32_t fraction = 0;
    uint64_t step = uint64_t{1} << 32;
    int32_t volume = kVolumeFull;
    float gain = 1.0f;
    // Where the last mix began in this ring and how many frames it moved on:
    // the play cursor walks through them as the output is heard.
    uint32_t lastMixStart = 0;
    uint32_t lastMixAdvance = 0;
    std::shared_ptr<std::function<void()>> notify;
    std::shared_ptr<std::function<void()>> statusNotify;
    // Regions handed out by Lock and not yet unlocked. A playing ring is
    // written through a copy that Unlock puts in place under the mixer's
    // lock, so the owner never writes what the mixing thread may be reading;
    // a ring that is not playing is written in place, and while such a
    // region is open the mix reads nothing of this ring (it stays silent
    // but moves on, in case the ring is started before Unlock).
    struct SStagedRegion {
        uint32_t offset = 0;
        uint32_t bytes = 0;
        std::unique_ptr<uint8_t[]> copy;
    };
    std::vector<SStagedRegion> staged;
    uint32_t lockedInPlace = 0;
};

bool SPcmFormat::IsMixable() const {
    return (channels == 1 || channels == 2) && (bitsPerSample == 8 || bitsPerSample == 16) &&
           (samplesPerSec == 22050 || samplesPerSec == 44100);
}

float GainOfVolume(int32_t hundredthsDb) {
    if (hundredthsDb <= kVolumeSilent) return 0.0f;
    if (hundredthsDb >= kVolumeFull) return 1.0f;
    return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}

namespace {

// The largest buffer a sound card takes; sizes come from sound files.
constexpr uint32_t kMaxMixerBufferBytes = 0x0FFFFFFF;

uint64_t MixerNowNs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

template <int Bits>
using RingWord = std::conditional_t<Bits == 8, uint8_t, int16_t>;

template <int Bits>
const RingWord<Bits>* RingWords(const SVoice& v) {
    if constexpr (Bits == 8)
        return v.Bytes();
    else
        return v.words.data();
}

// One sample on the 16-bit scale: unsigned 8-bit data is centred on 128.
template <int Bits>
inline float RingSample(const RingWord<Bits>* __restrict words, size_t index) {
    if constexpr (Bits == 8)
        return (static_cast<float>(words[index]) - 128.0f) * 256.0f;
    else
        return static_cast<float>(words[index]);
}

#if TOVAR_MIXER_SSE2
// Four 16-bit samples from p on, as floats times the gain: the same values
// as RingSample<16> * gain one at a time, so that both paths mix alike to
// the bit.
inline __m128 MixerFour16(const int16_t* p, __m128 gain) {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    return _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16)), gain);
}

inline void MixerAddFour(float* acc, __m128 v) { _mm_storeu_ps(acc, _mm_add_ps(_mm_loadu_ps(acc), v)); }
#endif

// Frames at the ring's own rate: no interpolation; reads stay below the
// ring's end. The ring and the sum never overlap, which lets the loop run
// several frames at once.
template <int Bits, int Channels>
void MixSameRate(const RingWord<Bits>* __restrict data, uint32_t frame, uint32_t n, float gain,
                 float* __restrict acc) {
    const RingWord<Bits>* __restrict from = data + size_t{frame} * Channels;
    size_t k = 0;
    if constexpr (Channels == 2) {
        // Interleaved like the sum: one run of samples.
#if TOVAR_MIXER_SSE2
        if constexpr (Bits == 16) {
            const __m128 g = _mm_set1_ps(gain);
            for (; k + 4 <= 2 * size_t{n}; k += 4) MixerAddFour(acc + k, MixerFour16(from + k, g));
        }
#endif
        for (; k < 2 * size_t{n}; ++k) acc[k] += RingSample<Bits>(from, k) * gain;
    } else {
#if TOVAR_MIXER_SSE2
        if constexpr (Bits == 16) {
            const __m128 g = _mm_set1_ps(gain);
            for (; k + 4 <= n; k += 4) {
                const __m128 v = MixerFour16(from + k, g);
                MixerAddFour(acc + 2 * k, _mm_unpacklo_ps(v, v));
                MixerAddFour(acc + 2 * k + 4, _mm_unpackhi_ps(v, v));
            }
        }
#endif
        for (; k < n; ++k) {
            const float v = RingSample<Bits>(from, k) * gain;
            acc[2 * k] += v;
            acc[2 * k + 1] += v;
        }
    }
}

// Half the mixing rate (22050 Hz): every frame, then the midpoint to the
// next. pos starts on a frame or halfway between two.
template <int Bits, int Channels>
void MixHalfRate(const RingWord<Bits>* __restrict data, uint64_t pos, uint32_t n, float gain,
                 float* __restrict acc) {
    size_t i = static_cast<size_t>(pos >> 32);
    uint32_t k = 0;
    const auto left = [&](size_t f) { return RingSample<Bits>(data, Channels == 2 ? 2 * f : f) * gain; };
    const auto right = [&](size_t f) { return RingSample<Bits>(data, Channels == 2 ? 2 * f + 1 : f) * gain; };
    float l0 = left(i), r0 = right(i);
    if ((pos & 0xFFFFFFFFu) != 0 && n > 0) {
        const float l1 = left(i + 1), r1 = right(i + 1);
        acc[0] += (l0 + l1) * 0.5f;
        acc[1] += (r0 + r1) * 0.5f;
        l0 = l1;
        r0 = r1;
        ++i;
        k = 1;
    }
    // Each source frame is read once: it is this pair's first frame and the
    // last pair's second.
#if TOVAR_MIXER_SSE2
    if constexpr (Bits == 16) {
        // Several source frames at once, the midpoints in the same order of
        // operations as below.
        const __m128 g = _mm_set1_ps(gain);
        const __m128 half = _mm_set1_ps(0.5f);
        if constexpr (Channels == 1) {
            for (; k + 8 <= n; k += 8, i += 4) {
                const __m128 s0 = MixerFour16(data + i, g);
                const __m128 s1 = MixerFour16(data + i + 1, g);
                const __m128 m = _mm_mul_ps(_mm_add_ps(s0, s1), half);
                const __m128 a = _mm_unpacklo_ps(s0, m), b = _mm_unpackhi_ps(s0, m);
                MixerAddFour(acc + 2 * size_t{k}, _mm_unpacklo_ps(a, a));
                MixerAddFour(acc + 2 * size_t{k} + 4, _mm_unpackhi_ps(a, a));
                MixerAddFour(acc + 2 * size_t{k} + 8, _mm_unpacklo_ps(b, b));
                MixerAddFour(acc + 2 * size_t{k} + 12, _mm_unpackhi_ps(b, b));
            }
        } else {
            for (; k + 4 <= n; k += 4, i += 2) {
                const __m128 f0 = MixerFour16(data + 2 * i, g);
                const __m128 f1 = MixerFour16(data + 2 * i + 2, g);
                const __m128 m = _mm_mul_ps(_mm_add_ps(f0, f1), half);
                MixerAddFour(acc + 2 * size_t{k}, _mm_movelh_ps(f0, m));
                MixerAddFour(acc + 2 * size_t{k} + 4, _mm_movehl_ps(m, f0));
            }
        }
        l0 = left(i);
        r0 = right(i);
    }
#endif
    for (; k + 1 < n; k += 2, ++i) {
        const float l1 = left(i + 1), r1 = right(i + 1);
        acc[2 * k] += l0;
        acc[2 * k + 1] += r0;
        acc[2 * k + 2] += (l0 + l1) * 0.5f;
        acc[2 * k + 3] += (r0 + r1) * 0.5f;
        l0 = l1;
        r0 = r1;
    }
    if (k < n) {
        acc[2 * k] += l0;
        acc[2 * k + 1] += r0;
    }
}

// Linear interpolation between a frame and the next; the caller keeps every
// next frame inside the ring.
template <int Bits, int Channels>
void MixResampled(const RingWord<Bits>* __restrict data, uint64_t pos, uint64_t step, uint32_t n, float gain,
                  float* __restrict acc) {
    constexpr float kFractionScale = 1.0f / 4294967296.0f;
    for (uint32_t k = 0; k < n; ++k, pos += step) {
        const size_t i = static_cast<size_t>(pos >> 32);
        const float f = static_cast<float>(pos & 0xFFFFFFFFu) * kFractionScale;
        if constexpr (Channels == 2) {
            const float l0 = RingSample<Bits>(data, 2 * i), l1 = RingSample<Bits>(data, 2 * i + 2);
            const float r0 = RingSample<Bits>(data, 2 * i + 1), r1 = RingSample<Bits>(data, 2 * i + 3);
            acc[2 * k] += (l0 + (l1 - l0) * f) * gain;
            acc[2 * k + 1] += (r0 + (r1 - r0) * f) * gain;
        } else {
            const float s0 = RingSample<Bits>(data, i), s1 = RingSample<Bits>(data, i + 1);
            const float v = (s0 + (s1 - s0) * f) * gain;
            acc[2 * k] += v;
            acc[2 * k + 1] += v;
        }
    }
}

template <int Bits, int Channels>
void MixSegment(const SVoice& v, float gain, uint64_t pos, uint32_t n, float* acc) {
    const RingWord<Bits>* words = RingWords<Bits>(v);
    if (v.step == (uint64_t{1} << 32) && (pos & 0xFFFFFFFFu) == 0)
        MixSameRate<Bits, Channels>(words, static_cast<uint32_t>(pos >> 32), n, gain, acc);
    else if (v.step == (uint64_t{1} << 31) && (pos & 0x7FFFFFFFu) == 0)
        MixHalfRate<Bits, Channels>(words, pos, n, gain, acc);
    else
        MixResampled<Bits, Channels>(words, pos, v.step, n, gain, acc);
}

void MixSegmentOf(const SVoice& v, float gain, uint64_t pos, uint32_t n, float* acc) {
    const bool stereo = v.format.channels == 2;
    if (v.format.bitsPerSample == 8)
        stereo ? MixSegment<8, 2>(v, gain, pos, n, acc) : MixSegment<8, 1>(v, gain, pos, n, acc);
    else
        stereo ? MixSegment<16, 2>(v, gain, pos, n, acc) : MixSegment<16, 1>(v, gain, pos, n, acc);
}

// One frame at a ring boundary: the next frame wraps to the start of a
// looping ring and is silence after the end of a single play.
void MixBoundaryFrame(const SVoice& v, float gain, uint64_t pos, float* acc) {
    const uint32_t i = static_cast<uint32_t>(pos >> 32);
    const float f = static_cast<float>(pos & 0xFFFFFFFFu) / 4294967296.0f;
    const uint32_t next = i + 1 < v.frames ? i + 1 : 0;
    const bool nextSilent = i + 1 >= v.frames && !v.looping;
    for (uint32_t c = 0; c < 2; ++c) {
        const uint32_t channel = v.format.channels == 2 ? c : 0;
        const size_t i0 = static_cast<size_t>(i) * v.format.channels + channel;
        const size_t i1 = static_cast<size_t>(next) * v.format.channels + channel;
        float s0, s1;
        if (v.format.bitsPerSample == 8) {
            s0 = RingSample<8>(RingWords<8>(v), i0);
            s1 = nextSilent ? 0.0f : RingSample<8>(RingWords<8>(v), i1);
        } else {
            s0 = RingSample<16>(RingWords<16>(v), i0);
            s1 = nextSilent ? 0.0f : RingSample<16>(RingWords<16>(v), i1);
        }
        acc[c] += (s0 + (s1 - s0) * f) * gain;
    }
}

// Mixes up to n frames of a playing voice; false when a single play ended.
// A gain of 0 moves the voice on without reading its ring.
bool MixVoice(SVoice& v, uint32_t n, float gain, float* acc) {
    uint64_t pos = (uint64_t{v.frame} << 32) | v.fraction;
    const uint64_t end = uint64_t{v.frames} << 32;
    // Positions below the limit read their next frame inside the ring.
    const bool sameRate = v.step == (uint64_t{1} << 32) && v.fraction == 0;
    const uint64_t limit = sameRate ? end : uint64_t{v.frames - 1} << 32;
    uint32_t done = 0;
    while (done < n) {
        uint32_t run = 0;
        if (pos < limit) run = static_cast<uint32_t>(std::min<uint64_t>(n - done, (limit - pos + v.step - 1) / v.step));
        if (run > 0) {
            if (gain != 0.0f) MixSegmentOf(v, gain, pos, run, acc + 2 * size_t{done});
            pos += v.step * run;
        } else {
            if (gain != 0.0f) MixBoundaryFrame(v, gain, pos, acc + 2 * size_t{done});
            pos += v.step;
            run = 1;
        }
        done += run;
        if (pos >= end) {
            if (!v.looping) return false;
            pos -= end;
        }
    }
    v.frame = static_cast<uint32_t>(pos >> 32);
    v.fraction = static_cast<uint32_t>(pos);
    return true;
}

inline int16_t MixedToSample(float v) {
    const float r = std::floor(v + 0.5f);
    if (!(r > -32768.0f)) return -32768;  // also NaN
    if (r > 32767.0f) return 32767;
    return static_cast<int16_t>(r);
}

// The whole sum into samples, as MixedToSample one at a time.
void MixedToSamples(const float* sum, int16_t* out, size_t count) {
    size_t i = 0;
#if TOVAR_MIXER_SSE2
    // Clamped first (NaN to the low end), then floor(v + 0.5) by truncation
    // and a step down where that went up.
    const __m128 low = _mm_set1_ps(-32768.0f), high = _mm_set1_ps(32767.0f), half = _mm_set1_ps(0.5f);
    const auto round = [&](__m128 v) {
        v = _mm_min_ps(_mm_max_ps(_mm_add_ps(v, half), low), high);
        const __m128i t = _mm_cvttps_epi32(v);
        return _mm_add_epi32(t, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(t), v)));
    };
    for (; i + 8 <= count; i += 8) {
        const __m128i a = round(_mm_loadu_ps(sum + i)), b = round(_mm_loadu_ps(sum + i + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(a, b));
    }
#endif
    for (; i < count; ++i) out[i] = MixedToSample(sum[i]);
}

void ResetMixTrail(SVoice& v) {
    v.lastMixStart = v.frame;
    v.lastMixAdvance = 0;
}

}  // namespace

// ---- CMixer

CMixer::CMixer() = default;
CMixer::~CMixer() = default;

std::shared_ptr<CMixer> CMixer::Create() { return std::shared_ptr<CMixer>(new CMixer()); }

std::shared_ptr<CSecondaryBuffer> CMixer::CreateBuffer(const SPcmFormat& format, uint32_t bytes) {
    if (!format.IsMixable() || bytes == 0 || bytes > kMaxMixerBufferBytes || bytes % format.BlockAlign() != 0)
        return nullptr;
    std::unique_ptr<SVoice> voice;
    try {
        voice = std::make_unique<SVoice>();
        // A new ring holds silence in its own format.
        voice->words.assign((size_t{bytes} + 1) / 2, 0);
        if (format.bitsPerSample == 8) std::memset(voice->Bytes(), 0x80, bytes);
        voice->bytes = bytes;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    voice->format = format;
    voice->blockAlign = format.BlockAlign();
    voice->frames = bytes / voice->blockAlign;
    voice->step = (uint64_t{format.samplesPerSec} << 32) / kMixRate;
    SVoice* raw = voice.get();
    std::shared_ptr<CSecondaryBuffer> buffer(new CSecondaryBuffer(shared_from_this(), std::move(voice)));
    std::lock_guard lock(m_lock);
    m_voices.push_back(raw);
    return buffer;
}

void CMixer::RemoveVoice(SVoice* voice) {
    std::lock_guard lock(m_lock);
    m_voices.erase(std::remove(m_voices.begin(), m_voices.end(), voice), m_voices.end());
}

void CMixer::Mix(int16_t* out, uint32_t frames) {
    std::vector<std::shared_ptr<std::function<void()>>> ended;
    {
        std::lock_guard lock(m_lock);
        m_accumulator.assign(size_t{frames} * 2, 0.0f);
        for (SVoice* v : m_voices) {
            if (!v->playing) continue;
            const uint32_t start = v->frame;
            const float gain = v->lockedInPlace > 0 ? 0.0f : v->gain;
            if (MixVoice(*v, frames, gain, m_accumulator.data())) {
                v->lastMixStart = start;
                v->lastMixAdvance = v->frame >= start ? v->frame - start : v->frames - start + v->frame;
            } else {
                v->playing = false;
                v->frame = 0;
                v->fraction = 0;
                ResetMixTrail(*v);
                if (v->notify) ended.push_back(v->notify);
            }
        }
        MixedToSamples(m_accumulator.data(), out, m_accumulator.size());
        m_mixedFrames += frames;
        m_lastMixFrames = frames;
        m_lastMixNs = MixerNowNs();
    }
    for (auto& notify : ended)
        if (*notify) (*notify)();
}

void CMixer::SetHeardLater(bool later) {
    std::lock_guard lock(m_lock);
    m_heardLater = later;
}

void CMixer::SetDeviceLost(bool lost) {
    std::vector<std::shared_ptr<std::function<void()>>> told;
    {
        std::lock_guard lock(m_lock);
        if (m_deviceLost == lost) return;
        m_deviceLost = lost;
        for (SVoice* v : m_voices)
            if (v->statusNotify) told.push_back(v->statusNotify);
    }
    for (auto& notify : told)
        if (*notify) (*notify)();
}

bool CMixer::IsDeviceLost() const {
    std::lock_guard lock(m_lock);
    return m_deviceLost;
}

uint64_t CMixer::MixedFrames() const {
    std::lock_guard lock(m_lock);
    return m_mixedFrames;
}

size_t CMixer::VoiceCount() const {
    std::lock_guard lock(m_lock);
    return m_voices.size();
}

size_t CMixer::PlayingVoiceCount() const {
    std::lock_guard lock(m_lock);
    return static_cast<size_t>(std::count_if(m_voices.begin(), m_voices.end(), [](const SVoice* v) { return v->playing; }));
}

uint32_t CMixer::HeardFractionLocked() const {
    if (!m_heardLater || m_lastMixFrames == 0) return 65536;
    const uint64_t elapsedNs = MixerNowNs() - m_lastMixNs;
    const uint64_t durationNs = uint64_t{m_lastMixFrames} * 1000000000u / kMixRate;
    if (durationNs == 0 || elapsedNs >= durationNs) return 65536;
    return static_cast<uint32_t>(elapsedNs * 65536 / durationNs);
}

// ---- CSecondaryBuffer

CSecondaryBuffer::CSecondaryBuffer(std::shared_ptr<CMixer> mixer, std::unique_ptr<SVoice> voice)
    : m_mixer(std::move(mixer)), m_voice(std::move(voice)) {}

CSecondaryBuffer::~CSecondaryBuffer() { m_mixer->RemoveVoice(m_voice.get()); }

const SPcmFormat& CSecondaryBuffer::Format() const { return m_voice->format; }

uint32_t CSecondaryBuffer::Size() const { return m_voice->bytes; }

namespace {

// Copies between a ring and a run of bytes laid out from offset on, across
// the wrap.
void CopyMixerRingRegion(uint8_t* ring, uint32_t size, uint32_t offset, uint8_t* run, uint32_t bytes, bool toRing) {
    const uint32_t head = std::min(bytes, size - offset);
    if (toRing) {
        std::memcpy(ring + offset, run, head);
        std::memcpy(ring, run + head, bytes - head);
    } else {
        std::memcpy(run, ring + offset, head);
        std::memcpy(run + head, ring, bytes - head);
    }
}

}  // namespace

bool CSecondaryBuffer::Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
                            uint32_t* secondBytes) {
    std::lock_guard lock(m_mixer->m_lock);
    SVoice& v = *m_voice;
    const uint32_t size = Size();
    if (offset >= size || bytes == 0 || bytes > size || !first || !firstBytes) return false;
    const uint32_t head = std::min(bytes, size - offset);
    if (!second && head < bytes) return false;
    uint8_t* base = nullptr;
    if (v.playing) {
        // The copy starts as the ring is, so bytes the owner leaves alone
        // stay as they were.
        SVoice::SStagedRegion region{offset, bytes, nullptr};
        try {
            region.copy.reset(new uint8_t[bytes]);
            v.staged.reserve(v.staged.size() + 1);
        } catch (const std::bad_alloc&) {
            return false;
        }
        CopyMixerRingRegion(v.Bytes(), size, offset, region.copy.get(), bytes, false);
        base = region.copy.get();
        v.staged.push_back(std::move(region));
        *first = base;
        if (second) *second = head < bytes ? base + head : nullptr;
    } else {
        ++v.lockedInPlace;
        *first = v.Bytes() + offset;
        if (second) *second = head < bytes ? v.Bytes() : nullptr;
    }
    *firstBytes = head;
    if (secondBytes) *secondBytes = bytes - head;
    return true;
}

bool CSecondaryBuffer::Shorten(uint32_t bytes) {
    std::lock_guard lock(m_mixer->m_lock);
    SVoice& v = *m_voice;
    if (bytes == 0 || bytes > v.bytes || bytes % v.blockAlign != 0 || v.playing || !v.staged.empty() ||
        v.lockedInPlace > 0)
        return false;
    if (bytes == v.bytes) return true;
    try {
        std::vector<int16_t> kept(v.words.begin(), v.words.begin() + static_cast<ptrdiff_t>((size_t{bytes} + 1) / 2));
        v.words.swap(kept);
    } catch (const std::bad_alloc&) {
        return false;
    }
    v.bytes = bytes;
    v.frames = bytes / v.blockAlign;
    if (v.frame >= v.frames) {
        v.frame = 0;
        v.fraction = 0;
    }
    ResetMixTrail(v);
    return true;
}

bool CSecondaryBuffer::Unlock() {
    // Under the mixer's lock: the copies go into the ring between two
    // mixes, and bytes written in place are published to the mixing thread.
    std::vector<SVoice::SStagedRegion> done;
    {
        std::lock_guard lock(m_mixer->m_lock);
        SVoice& v = *m_voice;
        for (auto& region : v.staged)
            CopyMixerRingRegion(v.Bytes(), Size(), region.offset, region.copy.get(), region.bytes, true);
        done.swap(v.staged);
        v.lockedInPlace = 0;
    }
    // The copies are freed outside the lock.
    return true;
}

bool CSecondaryBuffer::Play(bool looping) {
    std::lock_guard lock(m_mixer->m_lock);
    if (!m_voice->playing) ResetMixTrail(*m_voice);
    m_voice->playing = true;
    m_voice->looping = looping;
    return true;
}

bool CSecondaryBuffer::Stop() {
    std::shared_ptr<std::function<void()>> notify;
    {
        std::lock_guard lock(m_mixer->m_lock);
        if (m_voice->playing) notify = m_voice->notify;
        m_voice->playing = false;
        ResetMixTrail(*m_voice);
    }
    if (notify && *notify) (*notify)();
    return true;
}

bool CSecondaryBuffer::SetCurrentPosition(uint32_t offset) {
    std::lock_guard lock(m_mixer->m_lock);
    if (offset >= Size()) return false;
    m_voice->frame = offset / m_voice->blockAlign;
    m_voice->fraction = 0;
    ResetMixTrail(*m_voice);
    return true;
}

bool CSecondaryBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) {
    std::lock_guard lock(m_mixer->m_lock);
    const SVoice& v = *m_voice;
    if (play) {
        uint32_t frame = v.frame;
        if (v.playing && v.lastMixAdvance > 0) {
            const uint64_t heard = uint64_t{v.lastMixAdvance} * m_mixer->HeardFractionLocked() / 65536;
            frame = static_cast<uint32_t>((uint64_t{v.lastMixStart} + heard) % v.frames);
        }
        *play = frame * v.blockAlign;
    }
    if (write) *write = static_cast<uint32_t>((uint64_t{v.frame} + (v.fraction ? 1 : 0)) % v.frames) * v.blockAlign;
    return true;
}

bool CSecondaryBuffer::SetVolume(int32_t hundredthsDb) {
    std::lock_guard lock(m_mixer->m_lock);
    m_voice->volume = std::clamp(hundredthsDb, kVolumeSilent, kVolumeFull);
    m_voice->gain = GainOfVolume(m_voice->volume);
    return true;
}

int32_t CSecondaryBuffer::GetVolume() const {
    std::lock_guard lock(m_mixer->m_lock);
    return m_voice->volume;
}

bool CSecondaryBuffer::GetStatus(uint32_t* status) {
    std::lock_guard lock(m_mixer->m_lock);
    if (m_mixer->m_deviceLost) return false;
    if (status) *status = (m_voice->playing ? kStatusPlaying : 0) | (m_voice->playing && m_voice->looping ? kStatusLooping : 0);
    return true;
}

void CSecondaryBuffer::SetStopNotification(std::function<void()> notify) {
    SetNotification(m_voice->notify, std::move(notify));
}

void CSecondaryBuffer::SetStatusNotification(std::function<void()> notify) {
    SetNotification(m_voice->statusNotify, std::move(notify));
}

// Shared, so that the mixer can call one after letting its lock go while
// the owner replaces it.
void CSecondaryBuffer::SetNotification(std::shared_ptr<std::function<void()>>& slot, std::function<void()> notify) {
    auto shared = notify ? std::make_shared<std::function<void()>>(std::move(notify)) : nullptr;
    std::lock_guard lock(m_mixer->m_lock);
    slot = std::move(shared);
}

}  // namespace platform::audio
