// A short sound held whole in one mixer buffer. Create makes the buffer and
// fills it on a task of its own, so loading never blocks the caller; a play
// thread waits for the fill, plays the buffer, restarts it for every further
// pass of the loop count on its end notification, and stops it at the end.
#pragma once

#include <memory>

#include "sound/buffer_thread.h"
#include "sound/sound_device.h"

namespace murrin {

// The most PCM bytes a sound held whole may come to: 16 MiB (a minute and a
// half of CD-quality stereo), or 48 for each byte the file stores when that
// is more (an Ogg decodes to 10 to 30 times its size), and never more than
// one mixer buffer holds. A longer sound streams.
inline constexpr uint32_t kStaticSoundFloorBytes = 16u << 20;
inline constexpr uint32_t kStaticSoundBytesPerStored = 48;
inline constexpr uint32_t kStaticSoundMaxBytes = 0x0FFFFFFF;
uint32_t StaticSoundLimit(uint32_t storedBytes);
// A sound held whole is filtered whole before it plays: its samples (of
// every channel, the kept tail's included) times its effect chain's work a
// sample may come to this much, about half a second in the plain build. A
// minute of stereo through a reverb of a few combs and all-passes is within
// it; a streamed sound is filtered as it plays and has no such limit.
inline constexpr uint64_t kStaticFilterWork = uint64_t{1} << 27;

struct SStaticBufferCore;

class CDirectSoundBuffer : public common::SuicideRefCounter<ISoundBuffer> {
public:
    explicit CDirectSoundBuffer(const SSoundBufferContext& context);
    ~CDirectSoundBuffer() override;

    bool Create(ISoundData* source, IWaveFormat* format) override;
    bool ReleaseBuffer() override;
    bool Play() override;
    bool Stop() override;
    bool IsPlaying() override;
    bool SetVolume(float volume) override;
    float GetVolume() override;
    // Milliseconds since the current pass started, less stalls.
    uint32_t GetPosition() override;
    uint32_t GetLength() override;
    // 0: endless; a negative count plays once.
    bool SetLoopCount(int32_t count) override;
    int32_t GetLoopCount() override;
    bool SetLoopRange(uint32_t startFrame, uint32_t endFrame) override;
    bool Pause() override;
    bool Resume() override;
    bool IsPaused() override;
    bool Seek(uint32_t ms) override;
    bool StartThread() override;
    bool IsThreadRunning() override;

private:
    // The play thread holds the core too. A thread that Stop lets go keeps
    // it, and the buffer goes on empty with a fresh one.
    SSoundBufferContext m_context;
    std::shared_ptr<SStaticBufferCore> m_core;
    CBufferWorker m_thread;
};

}  // namespace murrin
