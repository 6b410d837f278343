#include "sound/static_buffer.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "foundation/thread.h"
#include "platform/audio/audio_device.h"

namespace murrin {

uint32_t StaticSoundLimit(uint32_t storedBytes) {
    const uint64_t proportional = uint64_t{storedBytes} * kStaticSoundBytesPerStored;
    return static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(kStaticSoundFloorBytes, proportional),
                                                    kStaticSoundMaxBytes));
}

namespace {
constexpr size_t kStaticStopSignal = 0;
constexpr size_t kStaticEndSignal = 1;
// The buffer started or stopped answering: a stall begins or ends.
constexpr size_t kStaticStatusSignal = 2;
}  // namespace

struct SStaticBufferCore : SSoundBufferCoreBase {
    explicit SStaticBufferCore(const SSoundBufferContext& context) : SSoundBufferCoreBase(context) {}

    ~SStaticBufferCore() {
        // The fill task works on this object until it ends.
        if (fillResult.valid()) fillResult.wait();
    }

    std::atomic<int32_t> loopCount{1};
    std::atomic<int32_t> startTime{-1};
    int32_t stallStart = -1;  // the play thread's own
    std::atomic<uint32_t> length{0};
    std::atomic<uint32_t> size{0};
    CBufferSignals signals{3};
    // Guards buffer, format, the fill result and the pending message, and
    // every call on the buffer.
    thread::CCriticalSection lock;
    std::shared_ptr<platform::audio::CSecondaryBuffer> buffer;
    common::CInterfacePtr<IWaveFormat> format;
    std::shared_future<bool> fillResult;
    std::string pendingMessage;
};

namespace {

// Copies one piece of the sound into the ring at its place.
bool PutStaticPiece(SStaticBufferCore* core, platform::audio::CSecondaryBuffer& ring, uint32_t at,
                    const uint8_t* bytes, uint32_t count) {
    void *first = nullptr, *second = nullptr;
    uint32_t firstBytes = 0, secondBytes = 0;
    if (!ring.Lock(at, count, &first, &firstBytes, &second, &secondBytes)) {
        core->pendingMessage = messages::Text(messages::Id::SoundBufferLockFailed);
        NoticeDeviceLost(core->deviceLostShown);
        return false;
    }
    std::memcpy(first, bytes, firstBytes);
    if (second && secondBytes) std::memcpy(second, bytes + firstBytes, secondBytes);
    return ring.Unlock();
}

// Reads the source and copies it into the buffer it was made for, piece by
// piece. A source that ends before the size believed (an Ogg whose packets
// decode to less than its last page states) ends the sound there: the ring
// is cut to it, rather than playing silence to the size it was made for.
bool FillStaticBuffer(SStaticBufferCore* core, common::CInterfacePtr<ISoundData> source,
                      std::shared_ptr<platform::audio::CSecondaryBuffer> ring, uint32_t size) {
    constexpr uint32_t kFillStepBytes = 1u << 20;
    std::vector<uint8_t> piece;
    uint32_t at = 0;
    try {
        piece.resize(std::min(kFillStepBytes, size));
        while (at < size) {
            const uint32_t want = std::min(kFillStepBytes, size - at);
            uint32_t delivered = 0;
            const bool read = source->Read(piece.data(), want, &delivered);
            delivered = std::min(delivered, want);
            if (delivered > 0 && ring) {
                thread::CCriticalLock lock(core->lock);
                if (!PutStaticPiece(core, *ring, at, piece.data(), delivered)) return false;
            }
            at += delivered;
            if (!read || delivered < want) break;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    source.Reset();
    if (at == 0) return false;
    if (at == size) return true;
    common::CInterfacePtr<IWaveFormat> format = core->format;
    if (!format.IsValid()) return false;
    const uint32_t frameBytes = GetFrameBytes(*format.Get());
    const uint32_t kept = (at + frameBytes - 1) / frameBytes * frameBytes;
    thread::CCriticalLock lock(core->lock);
    if (ring && kept < ring->Size() && !ring->Shorten(kept)) return false;
    core->size = at;
    core->length = BytesToMs(*format.Get(), at);
    return true;
}

bool LoadStaticBuffer(SStaticBufferCore& core, ISoundData* source, IWaveFormat* format) {
    if (!source || !format) return false;
    // Sized by what the source can give, not by what its header states.
    const uint32_t size = BelievedSize(*source);
    if (size == 0) return false;
    core.format.Assign(format);
    if (!IsBufferFormat(*format)) return false;
    core.size = size;
    core.length = BytesToMs(*format, size);
    std::shared_ptr<platform::audio::CSecondaryBuffer> ring;
    if (core.device) {
        const platform::audio::SPcmFormat pcm = PcmFormatOf(*format);
        // The ring holds whole frames; a sound's odd tail byte is followed by silence.
        const uint64_t frameBytes = pcm.BlockAlign();
        const uint64_t ringBytes = (uint64_t{size} + frameBytes - 1) / frameBytes * frameBytes;
        if (ringBytes <= UINT32_MAX) ring = core.device->CreateBuffer(pcm, static_cast<uint32_t>(ringBytes));
        if (!ring) {
            thread::CCriticalLock lock(core.lock);
            core.pendingMessage = messages::Text(messages::Id::SoundBufferCreateFailed);
            NoticeDeviceLost(core.deviceLostShown);
            return false;
        }
    }
    // A fill still running for an earlier sound ends before this one starts.
    std::shared_future<bool> previous;
    {
        thread::CCriticalLock lock(core.lock);
        core.buffer = ring;
        previous = core.fillResult;
    }
    if (previous.valid()) previous.wait();
    common::CInterfacePtr<ISoundData> held(source, common::kAddRef);
    std::shared_future<bool> fill;
    try {
        fill = std::async(std::launch::async, &FillStaticBuffer, &core, std::move(held), ring, size).share();
    } catch (const std::system_error&) {
        return false;
    }
    thread::CCriticalLock lock(core.lock);
    core.fillResult = std::move(fill);
    return true;
}

// ---- The play thread

bool StartStaticPass(SStaticBufferCore& core, uint32_t* cursor) {
    if (core.device) {
        thread::CCriticalLock lock(core.lock);
        if (!core.buffer) return false;
        core.buffer->Stop();
        if (cursor) core.buffer->GetCurrentPosition(cursor, nullptr);
    }
    core.signals.Reset(kStaticEndSignal);
    core.stallStart = -1;
    core.startTime = static_cast<int32_t>(core.Now());
    if (core.device) {
        thread::CCriticalLock lock(core.lock);
        if (!core.buffer) return false;
        core.buffer->Play(core.loopCount == 0);
    }
    return true;
}

// A buffer that does not answer has stalled: the stall does not count as
// play time. True while stalled.
bool AccountStaticStall(SStaticBufferCore& core) {
    if (!core.device) return false;
    bool answered;
    {
        thread::CCriticalLock lock(core.lock);
        uint32_t status = 0;
        answered = !core.buffer || core.buffer->GetStatus(&status);
    }
    const int32_t now = static_cast<int32_t>(core.Now());
    if (core.stallStart != -1) core.startTime = core.startTime + (now - core.stallStart);
    if (answered) {
        core.stallStart = -1;
        return false;
    }
    core.stallStart = now;
    return true;
}

void StopStaticPass(SStaticBufferCore& core) {
    if (!core.device) return;
    thread::CCriticalLock lock(core.lock);
    if (!core.buffer) return;
    core.buffer->Stop();
    core.buffer->SetCurrentPosition(0);
}

// Bytes of play after which a pass that has not reported its end is given
// up: 100 ms past the sound, from where the pass started.
uint32_t StaticGiveUpBytes(SStaticBufferCore& core, IWaveFormat& format, uint32_t passStart) {
    return core.size + MsToBytes(format, 100) - std::min<uint32_t>(passStart, core.size);
}

// How long a pass lasts on the clock without a device.
uint32_t StaticPassMs(const SStaticBufferCore& core) { return std::max(core.length.load(), 1u); }

// How long the play thread may sleep before the clock asks something of it:
// without a device until the pass's end, with one until the pass would be
// given up. Stalled, the play time stands still, and only the buffer's
// answering again (a signal) moves things on.
uint32_t StaticWaitMs(SStaticBufferCore& core, IWaveFormat& format, uint32_t passStart, uint32_t elapsed) {
    if (core.stallStart != -1) return kBufferUntimedWaitMs;
    const uint32_t due =
        core.device ? BytesToMsRoundUp(format, StaticGiveUpBytes(core, format, passStart)) : StaticPassMs(core);
    return BufferWaitMs(due, elapsed);
}

// What the play thread of a counted play keeps from wake to wake.
struct SStaticCountedPlay {
    // The ring's byte the pass started at: where the first was sought to,
    // the start for the passes after it.
    uint32_t passStart = 0;
    // The play cursor when the clock was last set by it.
    uint32_t lastCursor = 0;
    int32_t passes = 0;
    bool stalled = false;
    uint32_t waitMs = 0;
};

// The play time as the device played it: a clock that jumped ahead (the
// process stopped and continued, the device's output leaving the gap out as
// a pause) is set back to the cursor, so that the pass is not given up for
// time it never played. Only a cursor that moved since the last look counts:
// one standing still lets the clock run on to the give-up.
uint32_t StaticPlayedMs(SStaticBufferCore& core, IWaveFormat& format, SStaticCountedPlay& play, uint32_t elapsed) {
    uint32_t cursor = 0;
    {
        thread::CCriticalLock lock(core.lock);
        if (!core.buffer || !core.buffer->GetCurrentPosition(&cursor, nullptr)) return elapsed;
    }
    if (cursor == play.lastCursor || cursor < play.passStart) return elapsed;
    play.lastCursor = cursor;
    const uint32_t played = BytesToMs(format, cursor - play.passStart);
    if (played >= elapsed) return elapsed;
    core.startTime = static_cast<int32_t>(core.Now() - played);
    return played;
}

// One wake of a counted play: on a signal (stop, the pass's end, the
// buffer's answering changed) or at the time play.waitMs names. False once
// the play is over; play.waitMs is then the next wait.
bool StaticCountedStep(SStaticBufferCore& core, SStaticCountedPlay& play) {
    const int signal = core.signals.WaitAny({kStaticStopSignal, kStaticEndSignal, kStaticStatusSignal}, play.waitMs);
    if (signal == static_cast<int>(kStaticStopSignal)) return false;
    if (signal == static_cast<int>(kStaticEndSignal)) {
        if (play.stalled) {
            // The end that a stalled buffer reports is not a pass.
            play.stalled = false;
            return true;
        }
        ++play.passes;
        if (play.passes >= core.loopCount) return false;
        if (core.device) {
            thread::CCriticalLock lock(core.lock);
            if (core.buffer) {
                core.buffer->Stop();
                core.buffer->SetCurrentPosition(0);
                core.buffer->Play(false);
            }
        }
        play.passStart = 0;
        play.lastCursor = 0;
        core.startTime = static_cast<int32_t>(core.Now());
    }
    if (AccountStaticStall(core)) play.stalled = true;
    uint32_t elapsed = core.Now() - static_cast<uint32_t>(core.startTime.load());
    // Without a device the passes are timed by the clock, a millisecond
    // at least: a sound shorter than that would end a pass at every wake,
    // and a count of millions would keep the thread busy that many times
    // within one tick.
    if (!core.device && core.startTime != -1 && elapsed >= StaticPassMs(core))
        core.signals.Set(kStaticEndSignal);
    common::CInterfacePtr<IWaveFormat> format = core.format;
    if (!format.IsValid()) return false;
    // A pass that runs 100 ms past the sound without its end ends the thread.
    const uint32_t giveUp = StaticGiveUpBytes(core, *format.Get(), play.passStart);
    if (core.device && !play.stalled && MsToBytes(*format.Get(), elapsed) >= giveUp)
        elapsed = StaticPlayedMs(core, *format.Get(), play, elapsed);
    if (MsToBytes(*format.Get(), elapsed) >= giveUp) return false;
    play.waitMs = StaticWaitMs(core, *format.Get(), play.passStart, elapsed);
    return true;
}

void PlayStaticPasses(const std::shared_ptr<SStaticBufferCore>& core) {
    std::shared_future<bool> fill;
    {
        thread::CCriticalLock lock(core->lock);
        fill = core->fillResult;
    }
    // A buffer whose fill never started plays nothing, as a failed fill.
    if (!fill.valid()) return;
    try {
        if (!fill.get()) return;
    } catch (...) {
        return;
    }
    if (core->loopCount == 0) {
        if (!StartStaticPass(*core, nullptr)) return;
        // Nothing is timed in an endless loop: the thread wakes to stop, and
        // to account a stall when the buffer stops or starts answering.
        do {
            AccountStaticStall(*core);
        } while (core->signals.WaitAny({kStaticStopSignal, kStaticStatusSignal}, kBufferUntimedWaitMs) !=
                 static_cast<int>(kStaticStopSignal));
        StopStaticPass(*core);
        return;
    }
    SStaticCountedPlay play;
    if (!StartStaticPass(*core, &play.passStart)) return;
    play.lastCursor = play.passStart;
    // The first wake (waitMs 0) looks for a buffer already stalled, and for
    // a sound over before it started.
    while (StaticCountedStep(*core, play)) {
    }
    StopStaticPass(*core);
}

}  // namespace

CDirectSoundBuffer::CDirectSoundBuffer(const SSoundBufferContext& context)
    : m_context(context), m_core(std::make_shared<SStaticBufferCore>(context)) {}

CDirectSoundBuffer::~CDirectSoundBuffer() {
    Stop();
    ReleaseBuffer();
}

bool CDirectSoundBuffer::Create(ISoundData* source, IWaveFormat* format) {
    ReleaseBuffer();
    if (!LoadStaticBuffer(*m_core, source, format)) return false;
    if (m_core->device) {
        thread::CCriticalLock lock(m_core->lock);
        if (!m_core->buffer) return false;
        std::weak_ptr<SStaticBufferCore> weak = m_core;
        m_core->buffer->SetStopNotification([weak] {
            if (auto core = weak.lock()) core->signals.Set(kStaticEndSignal);
        });
        m_core->buffer->SetStatusNotification([weak] {
            if (auto core = weak.lock()) core->signals.Set(kStaticStatusSignal);
        });
    }
    SetLoopCount(1);
    return true;
}

bool CDirectSoundBuffer::ReleaseBuffer() {
    {
        thread::CCriticalLock lock(m_core->lock);
        m_core->buffer.reset();
    }
    m_core->format.Reset();
    m_core->length = 0;
    m_core->size = 0;
    m_core->startTime = -1;
    return true;
}

bool CDirectSoundBuffer::Play() {
    std::string pending;
    bool unloaded;
    {
        thread::CCriticalLock lock(m_core->lock);
        pending.swap(m_core->pendingMessage);
        unloaded = m_core->device && !m_core->buffer;
    }
    if (!pending.empty()) WriteLogString(pending);
    if (unloaded) {
        WriteLogString(messages::Text(messages::Id::SoundBufferPlayUnloaded));
        return false;
    }
    if (IsPlaying()) return true;
    m_core->signals.Reset(kStaticStopSignal);
    m_core->signals.Reset(kStaticEndSignal);
    m_core->signals.Reset(kStaticStatusSignal);
    if (!StartThread()) {
        WriteLogString(messages::Text(messages::Id::SoundPlayThreadCreateFailed));
        return false;
    }
    return true;
}

bool CDirectSoundBuffer::Stop() {
    if (m_thread.IsRunning()) {
        m_core->signals.Set(kStaticStopSignal);
        // Never waits forever: a thread that does not end is let go with the
        // state it holds.
        if (!m_thread.Finish(kBufferStopWaitMs)) {
            WriteLogString(messages::Text(messages::Id::SoundStaticStopTimeout));
            m_core = std::make_shared<SStaticBufferCore>(m_context);
        }
        m_core->signals.Reset(kStaticStopSignal);
        return true;
    }
    m_thread.Finish(0);
    return true;
}

bool CDirectSoundBuffer::IsPlaying() { return m_thread.IsRunning(); }

bool CDirectSoundBuffer::SetVolume(float volume) {
    {
        thread::CCriticalLock lock(m_core->lock);
        if (m_core->buffer) m_core->buffer->SetVolume(VolumeToDecibels(volume));
    }
    m_core->volume = volume;
    return true;
}

float CDirectSoundBuffer::GetVolume() { return m_core->volume; }

uint32_t CDirectSoundBuffer::GetPosition() {
    const int32_t start = m_core->startTime;
    if (!IsPlaying() || start == -1) return 0;
    return m_core->Now() - static_cast<uint32_t>(start);
}

uint32_t CDirectSoundBuffer::GetLength() { return m_core->length; }

bool CDirectSoundBuffer::SetLoopCount(int32_t count) {
    m_core->loopCount = count;
    return true;
}

int32_t CDirectSoundBuffer::GetLoopCount() { return m_core->loopCount; }

bool CDirectSoundBuffer::SetLoopRange(uint32_t, uint32_t) { return false; }

bool CDirectSoundBuffer::Pause() { return false; }

bool CDirectSoundBuffer::Resume() { return false; }

bool CDirectSoundBuffer::IsPaused() { return false; }

bool CDirectSoundBuffer::Seek(uint32_t ms) {
    if (!m_core->device) return true;
    thread::CCriticalLock lock(m_core->lock);
    common::CInterfacePtr<IWaveFormat> format = m_core->format;
    if (!m_core->buffer || !format.IsValid()) return false;
    return m_core->buffer->SetCurrentPosition(MsToBytes(*format.Get(), ms));
}

bool CDirectSoundBuffer::StartThread() {
    std::shared_ptr<SStaticBufferCore> core = m_core;
    return m_thread.Start(core->signals, [core] { PlayStaticPasses(core); });
}

bool CDirectSoundBuffer::IsThreadRunning() { return m_thread.IsRunning(); }

}  // namespace murrin
