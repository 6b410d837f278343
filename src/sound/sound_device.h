// The playing buffers behind one interface, and the output device that makes
// them. Volumes are floats 0..1 here and hundredths of a decibel at the
// mixer; positions and lengths are milliseconds; loop points are frames.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "foundation/interface.h"
#include "sound/sound_data.h"

class IMainSystem;
class ITimer;

namespace platform::audio {
class CAudioDevice;
}

namespace murrin {

class ISoundBuffer : public IInterface {
public:
    virtual bool Create(ISoundData* source, IWaveFormat* format) = 0;
    virtual bool ReleaseBuffer() = 0;
    virtual bool Play() = 0;
    virtual bool Stop() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool SetVolume(float volume) = 0;
    virtual float GetVolume() = 0;
    virtual uint32_t GetPosition() = 0;
    virtual uint32_t GetLength() = 0;
    virtual bool SetLoopCount(int32_t count) = 0;
    virtual int32_t GetLoopCount() = 0;
    virtual bool SetLoopRange(uint32_t startFrame, uint32_t endFrame) = 0;
    virtual bool Pause() = 0;
    virtual bool Resume() = 0;
    virtual bool IsPaused() = 0;
    virtual bool Seek(uint32_t ms) = 0;
    virtual bool StartThread() = 0;
    virtual bool IsThreadRunning() = 0;

protected:
    ~ISoundBuffer() = default;
};

class ISoundBufferFactory : public IInterface {
public:
    // A streaming buffer (a one-second ring refilled from its source) or a
    // static one (the whole sound); never empty.
    virtual common::CInterfacePtr<ISoundBuffer> CreateBuffer(bool streaming) = 0;

protected:
    ~ISoundBufferFactory() = default;
};

// What every buffer gets from the device that made it. The device outlives
// its buffers, so the flag may be pointed to.
struct SSoundBufferContext {
    std::shared_ptr<platform::audio::CAudioDevice> device;  // empty: no audio device
    ITimer* timer = nullptr;
    std::atomic<bool>* deviceLostShown = nullptr;
};

// x <= 0: -10000; x >= 1: 0; otherwise trunc(2000 log10 x - 0.5).
int32_t VolumeToDecibels(float x);

// Shows the device-lost notice unless this device has shown it already.
void NoticeDeviceLost(std::atomic<bool>* shown);

// The output device: opens the audio device once for the engine and keeps
// it busy with a silent looping buffer.
class CDirectSound : public common::SuicideRefCounter<ISoundBufferFactory> {
public:
    // device: the opened audio device, or empty when none could be opened
    // (the failure notice is then shown, once). timer: the main clock.
    CDirectSound(ITimer* timer, std::shared_ptr<platform::audio::CAudioDevice> device);
    ~CDirectSound() override;

    common::CInterfacePtr<ISoundBuffer> CreateBuffer(bool streaming) override;
    bool HasDevice() const { return m_device != nullptr; }
    platform::audio::CAudioDevice* Device() const { return m_device.get(); }

private:
    void StartKeepAlive();

    bool m_deviceErrorShown = false;
    std::atomic<bool> m_deviceLostShown{false};
    std::shared_ptr<platform::audio::CAudioDevice> m_device;
    ITimer* m_timer = nullptr;
    std::shared_ptr<void> m_keepAlive;
};

// Looks up the main clock and the main window and opens the audio device;
// empty without the main system or either service.
common::CInterfacePtr<ISoundBufferFactory> CreateDirectSoundFactory(IMainSystem* mainSystem);

}  // namespace murrin
