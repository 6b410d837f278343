// One voice of the sound engine: a sound buffer with the sound's name, group
// and own volume, and a thread of its own that moves the buffer's volume
// along a curve over time.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/imemory.h"
#include "foundation/thread.h"
#include "platform/proc/clock.h"
#include "sound/sound_device.h"
#include "sound/sound_told_lines.h"

class ITimer;

namespace murrin {

struct SOggOpening;
struct SDecodedSoundSlot;

// The fraction of a volume change applied at progress x (0..1) of a fade.
float FadeCurve(int32_t curve, float x);

class CSoundChannel {
public:
    CSoundChannel(common::CInterfacePtr<ISoundBuffer> buffer, ITimer* timer, bool streaming);
    virtual ~CSoundChannel();
    CSoundChannel(const CSoundChannel&) = delete;
    CSoundChannel& operator=(const CSoundChannel&) = delete;

    // A WAV or Ogg image (copied by the source) into the buffer, through the
    // named effect chain when filter is not empty. A failed load leaves the
    // buffer stopped and released. What the image is refused for, or held
    // to, is logged under name (an image from memory when empty). A sound
    // held whole that would come to more than room bytes, with what its
    // decoder makes while it is filled, is refused without a line
    // (RefusedForRoom tells): the caller names what the room was for.
    // opening: as CreateSoundData takes it. decoded: where a sound held
    // whole is filled from a decoding kept for its bytes and chain, or keeps
    // the one its fill makes; its key's CRC is that of the image, which the
    // opening then does not compute again.
    bool Load(const void* data, uint32_t size, const std::string& filter, const std::string& name = std::string(),
              uint64_t room = UINT64_MAX, SOggOpening* opening = nullptr, const SDecodedSoundSlot* decoded = nullptr);
    bool LoadNamed(const std::string& name, IMemory* file, const std::string& filter, uint64_t room = UINT64_MAX,
                   SOggOpening* opening = nullptr, const SDecodedSoundSlot* decoded = nullptr);
    bool RefusedForRoom() const { return m_refusedForRoom; }
    // Where the lines of its loads are told once a name (null: each load
    // writes its own). The channels of one list share it.
    void SetToldLines(common::CToldLines* told) { m_told = told; }
    // The bytes of the sound the last load holds whole, with what its
    // decoder makes; 0 for a stream or after a failed load.
    uint64_t HeldBytes() const { return m_heldBytes; }

    // Moves the buffer's volume to target (clamped to 0..1) over time ms on
    // the curve; time 0 sets it at once. A running fade is stopped first.
    bool FadeTo(float target, int32_t time, bool stopAtEnd, int32_t curve);
    bool StopFade();
    bool IsFading() const { return m_fadeThread.IsRunning(); }
    bool StopAndRelease();

    bool Play();
    bool Seek(uint32_t ms);

    // Null only after destruction began.
    ISoundBuffer* Buffer() const { return m_buffer.Get(); }
    bool IsStreaming() const { return m_streaming; }
    int32_t GetGroup() const { return m_group; }
    void SetGroup(int32_t group) { m_group = group; }
    float GetVolume() const { return m_volume; }
    void SetVolume(float volume) { m_volume = volume; }
    const std::string& GetName() const { return m_name; }

protected:
    virtual bool StartFadeThread();

private:
    static unsigned FadeThreadEntry(void* argument);
    void RunFade();
    // One step of the fade; false when it is over.
    bool FadeStep(float start, float delta, uint32_t startTime);

    common::CInterfacePtr<ISoundBuffer> m_buffer;
    ITimer* m_timer;
    bool m_streaming;
    int32_t m_group = 0;
    float m_volume = 1.0f;
    std::string m_name;
    uint64_t m_heldBytes = 0;
    bool m_refusedForRoom = false;
    common::CToldLines* m_told = nullptr;
    bool m_stopAtEnd = false;
    int32_t m_fadeTime = 0;
    float m_fadeTarget = 0.0f;
    int32_t m_fadeCurve = 0;
    float m_fadeStart = 0.0f;
    uint32_t m_fadeStartTime = 0;
    thread::CThread m_fadeThread;
    // The fade thread's stop signal: it keeps step with the runtime's clock
    // through it, one fade step at every step of the virtual clock.
    platform::clock::CClockedSignals m_stopSignal{1};
};

}  // namespace murrin
