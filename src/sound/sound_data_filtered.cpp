#include "sound/sound_data_filtered.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
                                                          const std::string& effectName) {
    if (effectName.empty()) return common::CInterfacePtr<ISoundData>(source, common::kAddRef);
    return common::CInterfacePtr<ISoundData>(
        new CSoundDataFiltered(source, format, BuildNamedFilterChain(effectName, format)));
}

CSoundDataFiltered::CSoundDataFiltered(ISoundData* source, IWaveFormat* format, CFilterChain chain)
    : m_source(source, common::kAddRef), m_format(format, common::kAddRef), m_chain(std::move(chain)) {
    if (!format || format->GetChannels() != 1) return;
    for (auto& filter : m_chain) {
        if (filter.IsValid() && filter->NeedsStereo()) {
            m_expand = true;
            format->SetChannels(2);
            format->SetBlockAlign(format->GetBlockAlign() * 2);
            format->SetAvgBytesPerSec(format->GetAvgBytesPerSec() * 2);
            break;
        }
    }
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
    source->Read(destination, m_expand ? bytes / 2 : bytes, &got);
    if (delivered) *delivered = got;
    if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16)) return false;

    auto* data = static_cast<uint8_t*>(destination);
    const uint32_t sampleBytes = static_cast<uint32_t>(bits) / 8;
    const uint32_t frameBytes = GetFrameBytes(*format);
    const uint32_t requestedFrames = frameBytes ? bytes / frameBytes : 0;
    const size_t samples = got / sampleBytes;
    size_t produced = 0;
    if (channels == 1) {
        m_left.resize(samples);
        for (size_t i = 0; i < samples; ++i) m_left[i] = FilteredSampleAt(data, i, bits);
        for (auto& filter : m_chain)
            if (filter.IsValid()) filter->Process(m_left, requestedFrames);
        if (m_left.empty()) return false;
        // Never more than the caller's room: effects may return more
        // samples than were asked for, and the excess is dropped.
        produced = std::min<size_t>(m_left.size(), bytes / sampleBytes);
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
    const size_t outFrames = std::min({m_left.size(), m_right.size(), size_t{bytes / (2 * sampleBytes)}});
    if (outFrames == 0) return false;
    // Every sample is in the blocks before any is written back, so the
    // expanded mono data in the first half of the destination may go.
    for (size_t i = 0; i < outFrames; ++i) {
        PutFilteredSample(data, 2 * i, bits, m_left[i]);
        PutFilteredSample(data, 2 * i + 1, bits, m_right[i]);
    }
    if (delivered) *delivered = static_cast<uint32_t>(outFrames * 2 * sampleBytes);
    return true;
}

bool CSoundDataFiltered::Seek(uint32_t position) {
    ISoundData* source = m_source.Get();
    if (!source) return false;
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

uint32_t CSoundDataFiltered::GetSize() {
    ISoundData* source = m_source.Get();
    IWaveFormat* format = m_format.Get();
    if (!source || !format) return 0;
    const uint32_t sourceSize = source->GetSize();
    const uint32_t frameBytes = GetFrameBytes(*format);
    uint32_t tail = 0;
    for (auto& filter : m_chain)
        if (filter.IsValid()) tail = std::max(tail, filter->GetTailLength(sourceSize / frameBytes));
    const uint64_t size = uint64_t{tail} * frameBytes + (m_expand ? uint64_t{sourceSize} * 2 : sourceSize);
    return static_cast<uint32_t>(std::min<uint64_t>(size, 0xFFFFFFFFu));
}

}  // namespace murrin
