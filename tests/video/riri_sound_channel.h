// The movie player's sound channel over real sound buffers, for tests until
// the sound engine's player serves it: one streaming buffer per channel,
// made by a buffer factory (the test output's device).
#pragma once

#include <map>

#include "sound/sound_data.h"
#include "sound/sound_device.h"
#include "sound/wave_format.h"
#include "video/riri_player.h"

namespace riritest {

// Maps each channel number to a wave format, a decoded source and the streaming buffer that plays
// it. LoadMemory builds the three, and the playback calls find the buffer through Buffer() and
// pass the request on. A channel that was not loaded answers false, or 0 for its position. The
// factory is borrowed, so it must outlive the loads.
class CRiriBufferChannels final : public riri::IRiriSoundPlayer {
public:
    explicit CRiriBufferChannels(murrin::ISoundBufferFactory* factory) : m_factory(factory) {}

    bool LoadMemory(int32_t channel, const uint8_t* data, uint32_t size, int32_t) override {
        SChannel c;
        c.format.Attach(new murrin::CWaveFormat());
        c.source = murrin::CreateSoundData(data, size, c.format.Get());
        if (!c.source.IsValid()) return false;
        c.buffer = m_factory->CreateBuffer(true);
        if (!c.buffer->Create(c.source.Get(), c.format.Get())) return false;
        // Stored only once each step has succeeded, so a failed load leaves the map as it was.
        m_channels[channel] = std::move(c);
        return true;
    }
    bool SetLoop(int32_t channel, int32_t count) override {
        auto* b = Buffer(channel);
        return b != nullptr && b->SetLoopCount(count);
    }
    bool Play(int32_t channel) override {
        auto* b = Buffer(channel);
        return b != nullptr && b->Play();
    }
    bool Stop(int32_t channel) override {
        auto* b = Buffer(channel);
        return b != nullptr && b->Stop();
    }
    bool IsPlaying(int32_t channel) override {
        auto* b = Buffer(channel);
        return b != nullptr && b->IsPlaying();
    }
    bool Seek(int32_t channel, uint32_t ms) override {
        auto* b = Buffer(channel);
        return b != nullptr && b->Seek(ms);
    }
    int32_t GetPosition(int32_t channel) override {
        auto* b = Buffer(channel);
        return b != nullptr ? int32_t(b->GetPosition()) : 0;
    }
    bool ReleaseChannel(int32_t channel) override {
        auto it = m_channels.find(channel);
        if (it == m_channels.end()) return false;
        // The buffer is stopped and released while the entry still owns its source and format;
        // erasing comes last.
        it->second.buffer->Stop();
        it->second.buffer->ReleaseBuffer();
        m_channels.erase(it);
        return true;
    }

private:
    // Members are destroyed in reverse order, so the buffer goes before the source and format it
    // was created from.
    struct SChannel {
        common::CInterfacePtr<murrin::CWaveFormat> format;
        common::CInterfacePtr<ISoundData> source;
        common::CInterfacePtr<murrin::ISoundBuffer> buffer;
    };
    murrin::ISoundBuffer* Buffer(int32_t channel) {
        auto it = m_channels.find(channel);
        return it == m_channels.end() ? nullptr : it->second.buffer.Get();
    }

    murrin::ISoundBufferFactory* m_factory;
    std::map<int32_t, SChannel> m_channels;
};

}  // namespace riritest
