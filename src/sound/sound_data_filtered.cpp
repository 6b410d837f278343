#include "sound/sound_data_filtered.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/format.h"
#include "foundation/logline.h"
#include "platform/audio/flushed_subnormals.h"
#include "platform/text/codepage.h"
#include "sound/filter_chain.h"
#include "sound/sound_told_lines.h"

namespace murrin {
namespace {

// A processed sample back into the sample range; what cannot be a sample
// (NaN, infinities) is silence.
int32_t FilteredToSample(float v, int32_t low, int32_t high) {
    if (!std::isfinite(v)) return 0;
    const float t = std::trunc(v);
    if (t < static_cast<float>(low)) return low;
    if (t > static_cast<float>(high)) return high;
    return static_cast<int32_t>(t);
}

// 8-bit data is unsigned around 128; effects see it centred on 0.
float FilteredSampleAt(const uint8_t* data, size_t index, int bits) {
    if (bits == 8) return static_cast<float>(static_cast<int32_t>(data[index]) - 128);
    int16_t v;
    std::memcpy(&v, data + index * 2, 2);
    return static_cast<float>(v);
}

void PutFilteredSample(uint8_t* data, size_t index, int bits, float v) {
    if (bits == 8) {
        data[index] = static_cast<uint8_t>(FilteredToSample(v, -128, 127) + 128);
    } else {
        const auto s = static_cast<int16_t>(FilteredToSample(v, -32768, 32767));
        std::memcpy(data + index * 2, &s, 2);
    }
}

}  // namespace

common::CInterfacePtr<ISoundData> CreateFilteredSoundData(ISoundData* source, IWaveFormat* format,
                                                          const std::string& effectName, const std::string& soundName,
                                                          uint32_t* chainWork) {
    if (chainWork) *chainWork = 0;
    if (effectName.empty()) return common::CInterfacePtr<ISoundData>(source, common::kAddRef);
    std::string named = platform::text::Utf8ToCodePageLossy("Ｅ＿语音加工.") + effectName;
    if (!soundName.empty()) named += common::Format(platform::text::Utf8ToCodePageLossy("（サウンド【%s】）"), soundName.c_str());
    return common::CInterfacePtr<ISoundData>(
        new CSoundDataFiltered(source, format, BuildNamedFilterChain(effectName, format, soundName, chainWork), named));
}

CSoundDataFiltered::CSoundDataFiltered(ISoundData* source, IWaveFormat* format, CFilterChain chain,
                                       const std::string& loggedName)
    : m_source(source, common::kAddRef), m_format(format, common::kAddRef), m_chain(std::move(chain)) {
    if (!format || !source) return;
    if (format->GetChannels() == 1) {
        for (auto& filter : m_chain) {
            if (filter.IsValid() && filter->NeedsStereo()) {
                m_expand = true;
                format->SetChannels(2);
                // Doubled as the file states them, in wrapping arithmetic: a
                // file may state any rate at all.
                format->SetBlockAlign(static_cast<int32_t>(static_cast<uint32_t>(format->GetBlockAlign()) * 2u));
                format->SetAvgBytesPerSec(static_cast<int32_t>(static_cast<uint32_t>(format->GetAvgBytesPerSec()) * 2u));
                break;
            }
        }
    }
    // The tail is measured against the sound as GetSize measures it, and
    // kept in proportion to what the source holds; both in the source's own
    // frames, which an expanded mono source has half as wide as the format's.
    const uint32_t frameBytes = GetFrameBytes(*format);
    const uint32_t widening = m_expand ? 2 : 1;
    const uint32_t stated = LongestTail(m_chain, source->GetSize() / frameBytes * widening);
    const uint32_t heldFrames = BelievedSize(*source) / frameBytes * widening;
    const auto rate = static_cast<uint32_t>(std::max(format->GetSamplesPerSec(), 0));
    m_keptTail = KeptTailFrames(stated, heldFrames, rate);
    m_tailLeft = m_keptTail;
    if (m_keptTail < stated)
        WriteSoundLine(common::Format(
            platform::text::Utf8ToCodePageLossy("音声加工：エフェクト【%s】の余韻（%u フレーム）が上限（%u フレーム）を超えるため、切り詰めます"),
            loggedName.c_str(), stated, m_keptTail));
}

bool CSoundDataFiltered::Open(const char*, uint32_t, uint32_t) { return false; }

bool CSoundDataFiltered::OpenMemory(const void*, uint32_t) { return false; }

bool CSoundDataFiltered::Close() {
    m_source.Reset();
    m_format.Reset();
    m_chain.clear();
    return true;
}

bool CSoundDataFiltered::Read(void* destination, uint32_t bytes, uint32_t* delivered) {
    ISoundData* source = m_source.Get();
    IWaveFormat* format = m_format.Get();
    if (!source || !format) return false;
    const int32_t channels = format->GetChannels();
    const int32_t bits = format->GetBitsPerSample();
    uint32_t got = 0;
    const uint32_t asked = m_expand ? bytes / 2 : bytes;
    source->Read(destination, asked, &got);
    got = std::min(got, asked);
    if (delivered) *delivered = got;
    if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16)) return false;

    auto* data = static_cast<uint8_t*>(destination);
    const uint32_t sampleBytes = static_cast<uint32_t>(bits) / 8;
    const uint32_t frameBytes = GetFrameBytes(*format);
    // The effects' tails decay through subnormal numbers while the sound is
    // silent; flushed, a silent block costs what a loud one does.
    const platform::audio::CFlushedSubnormals flushed;
    uint32_t requestedFrames = frameBytes ? bytes / frameBytes : 0;
    const size_t samples = got / sampleBytes;
    // A source that gives less than asked has ended: from there on the
    // effects may ring on for the kept tail only, and then the sound ends.
    const auto gotFrames = static_cast<uint32_t>(m_expand || channels == 1 ? samples : samples / 2);
    if (got < asked) m_sourceEnded = true;
    if (m_sourceEnded) requestedFrames = std::min(requestedFrames, gotFrames + m_tailLeft);
    size_t produced = 0;
    if (channels == 1) {
        m_left.resize(samples);
        for (size_t i = 0; i < samples; ++i) m_left[i] = FilteredSampleAt(data, i, bits);
        for (auto& filter : m_chain)
            if (filter.IsValid()) filter->Process(m_left, requestedFrames);
        if (m_left.empty()) return false;
        // Never more than the caller's room: effects may return more
        // samples than were asked for, and the excess is dropped.
        produced = std::min<size_t>({m_left.size(), bytes / sampleBytes, size_t{gotFrames} + TailAllowance()});
        if (produced == 0) return false;
        SpendTail(produced, gotFrames);
        for (size_t i = 0; i < produced; ++i) PutFilteredSample(data, i, bits, m_left[i]);
        if (delivered) *delivered = static_cast<uint32_t>(produced * sampleBytes);
        return true;
    }
    const size_t frames = m_expand ? samples : samples / 2;
    m_left.resize(frames);
    m_right.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
        if (m_expand) {
            m_left[i] = m_right[i] = FilteredSampleAt(data, i, bits);
        } else {
            m_left[i] = FilteredSampleAt(data, 2 * i, bits);
            m_right[i] = FilteredSampleAt(data, 2 * i + 1, bits);
        }
    }
    for (auto& filter : m_chain)
        if (filter.IsValid()) filter->ProcessStereo(m_left, m_right, requestedFrames);
    const size_t outFrames = std::min({m_left.size(), m_right.size(), size_t{bytes / (2 * sampleBytes)},
                                       size_t{gotFrames} + TailAllowance()});
    if (outFrames == 0) return false;
    SpendTail(outFrames, gotFrames);
    // Every sample is in the blocks before any is written back, so the
    // expanded mono data in the first half of the destination may go.
    for (size_t i = 0; i < outFrames; ++i) {
        PutFilteredSample(data, 2 * i, bits, m_left[i]);
        PutFilteredSample(data, 2 * i + 1, bits, m_right[i]);
    }
    if (delivered) *delivered = static_cast<uint32_t>(outFrames * 2 * sampleBytes);
    return true;
}

size_t CSoundDataFiltered::TailAllowance() const { return m_sourceEnded ? m_tailLeft : SIZE_MAX / 2; }

void CSoundDataFiltered::SpendTail(size_t produced, uint32_t gotFrames) {
    if (!m_sourceEnded || produced <= gotFrames) return;
    m_tailLeft -= static_cast<uint32_t>(std::min<size_t>(produced - gotFrames, m_tailLeft));
}

bool CSoundDataFiltered::Seek(uint32_t position) {
    ISoundData* source = m_source.Get();
    if (!source) return false;
    m_sourceEnded = false;
    m_tailLeft = m_keptTail;
    return source->Seek(m_expand ? position / 2 : position);
}

bool CSoundDataFiltered::IsOpen() {
    ISoundData* source = m_source.Get();
    return source && source->IsOpen();
}

bool CSoundDataFiltered::GetFormat(IWaveFormat* format) {
    IWaveFormat* own = m_format.Get();
    if (!format || !own) return false;
    CopyWaveFormat(*own, *format);
    return true;
}

int32_t CSoundDataFiltered::GetPosition() {
    ISoundData* source = m_source.Get();
    if (!source) return -1;
    const int32_t position = source->GetPosition();
    return m_expand && position >= 0 ? position * 2 : position;
}

uint32_t CSoundDataFiltered::GetHeldSize() {
    ISoundData* source = m_source.Get();
    return source ? WithKeptTail(BelievedSize(*source)) : 0;
}

uint32_t CSoundDataFiltered::WithKeptTail(uint32_t sourceBytes) {
    IWaveFormat* format = m_format.Get();
    if (!format) return 0;
    const uint64_t size =
        uint64_t{m_keptTail} * GetFrameBytes(*format) + (m_expand ? uint64_t{sourceBytes} * 2 : sourceBytes);
    return static_cast<uint32_t>(std::min<uint64_t>(size, 0xFFFFFFFFu));
}

uint64_t CSoundDataFiltered::GetDecoderBytes() {
    ISoundData* source = m_source.Get();
    return source ? source->GetDecoderBytes() : 0;
}

// The tail counted is the one Read gives (the stated one cut to its limit),
// so that the size is never more than the sound delivers.
uint32_t CSoundDataFiltered::GetSize() {
    ISoundData* source = m_source.Get();
    return source ? WithKeptTail(source->GetSize()) : 0;
}

}  // namespace murrin
