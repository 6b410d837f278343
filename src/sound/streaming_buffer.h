// A sound of any length played through a one-second mixer ring used as two
// halves: a refill thread pulls PCM from the source into the half that has
// just played, loops between a loop start and end for a number of passes,
// and answers pause, resume and seek through signals.
#pragma once

#include <memory>

#include "foundation/thread.h"
#include "sound/buffer_thread.h"
#include "sound/sound_device.h"

namespace murrin {

struct SStreamingBufferCore;

class CDirectMusicBuffer : public common::SuicideRefCounter<ISoundBuffer> {
public:
    explicit CDirectMusicBuffer(const SSoundBufferContext& context);
    ~CDirectMusicBuffer() override;

    bool Create(ISoundData* source, IWaveFormat* format) override;
    bool ReleaseBuffer() override;
    // Stops (a running buffer is rewound), then plays from the source's
    // position.
    bool Play() override;
    bool Stop() override;
    bool IsPlaying() override;
    bool SetVolume(float volume) override;
    float GetVolume() override;
    // The source position of what is heard now, while the thread runs.
    uint32_t GetPosition() override;
    uint32_t GetLength() override;
    // 0 or less: endless.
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
    SSoundBufferContext m_context;
    // The refill thread holds the core too. A thread that Stop lets go keeps
    // it, and the buffer goes on empty with a fresh one.
    std::shared_ptr<SStreamingBufferCore> m_core;
    CBufferWorker m_thread;
    thread::CCriticalSection m_controlLock;
};

}  // namespace murrin
