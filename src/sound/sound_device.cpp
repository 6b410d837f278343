/*
 * Converts volumes to mixer levels, owns the engine's audio device and hands it to the buffers it
 * makes. The factory needs a main system with a clock and a window; without an audio device it
 * still exists, but its buffers get an empty device and no silent buffer is started.
 */
#include "sound/sound_device.h"

#include <algorithm>
#include <cmath>

#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "foundation/usernotice.h"
#include "platform/audio/audio_device.h"
#include "sound/static_buffer.h"
#include "sound/streaming_buffer.h"

namespace murrin {
namespace {

// 400 ms of 16-bit stereo silence at 44100 Hz.
constexpr uint32_t kKeepAliveBytes = 70560;

}  // namespace

int32_t VolumeToDecibels(float x) {
    // The negated comparison also sends NaN to -10000.
    if (!(x > 0.0f)) return -10000;
    if (x >= 1.0f) return 0;
    // For 0.5 the logarithm gives about -602.06, less 0.5 is -602.56, and cutting toward zero
    // leaves -602.
    return static_cast<int32_t>(std::trunc(2000.0 * std::log10(static_cast<double>(x)) - 0.5));
}

void NoticeDeviceLost(std::atomic<bool>* shown) {
    // Test and set are one atomic step, so two threads losing the device at once show one notice.
    // With a null flag the notice shows at every call.
    if (shown && shown->exchange(true)) return;
    usernotice::Error(messages::Text(messages::Id::SoundDeviceLost));
}

CDirectSound::CDirectSound(ITimer* timer, std::shared_ptr<platform::audio::CAudioDevice> device)
    : m_device(std::move(device)), m_timer(timer) {
    if (!m_device) {
        if (!m_deviceErrorShown) {
            usernotice::Error(messages::Text(messages::Id::SoundDeviceInitFailed));
            m_deviceErrorShown = true;
        }
        return;
    }
    StartKeepAlive();
}

CDirectSound::~CDirectSound() {
    // The silent buffer came from the device, so it is let go first.
    m_keepAlive.reset();
    m_device.reset();
}

void CDirectSound::StartKeepAlive() {
    auto buffer = m_device->CreateBuffer({2, 44100, 16}, kKeepAliveBytes);
    if (!buffer) return;
    void *first = nullptr, *second = nullptr;
    uint32_t firstBytes = 0, secondBytes = 0;
    if (!buffer->Lock(0, kKeepAliveBytes, &first, &firstBytes, &second, &secondBytes)) return;
    std::fill_n(static_cast<uint8_t*>(first), firstBytes, uint8_t{0});
    buffer->Unlock();
    buffer->Play(true);
    m_keepAlive = std::move(buffer);
}

common::CInterfacePtr<ISoundBuffer> CDirectSound::CreateBuffer(bool streaming) {
    // Buffers share ownership of the device but only point at the flag.
    SSoundBufferContext context{m_device, m_timer, &m_deviceLostShown};
    if (streaming) return common::CInterfacePtr<ISoundBuffer>(new CDirectMusicBuffer(context));
    return common::CInterfacePtr<ISoundBuffer>(new CDirectSoundBuffer(context));
}

common::CInterfacePtr<ISoundBufferFactory> CreateDirectSoundFactory(IMainSystem* mainSystem) {
    if (!mainSystem) return {};
    auto* timer = static_cast<ITimer*>(mainSystem->QueryInterface(kIID_ITimer));
    auto* window = mainSystem->QueryInterface(kIID_IMainWindow);
    if (!timer || !window) return {};
    return common::CInterfacePtr<ISoundBufferFactory>(new CDirectSound(timer, platform::audio::CAudioDevice::Open()));
}

}  // namespace murrin
