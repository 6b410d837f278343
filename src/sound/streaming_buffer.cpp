#include "sound/streaming_buffer.h"

#include <algorithm>
#include <cstring>

#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "platform/audio/audio_device.h"

namespace murrin {

namespace {
constexpr size_t kStreamStopSignal = 0;
constexpr size_t kStreamPauseSignal = 1;
constexpr size_t kStreamSeekSignal = 2;
// No next lap written yet: a source offset is never negative.
constexpr int64_t kNoPendingBase = -1;
}  // namespace

struct SStreamingBufferCore : SSoundBufferCoreBase {
    explicit SStreamingBufferCore(const SSoundBufferContext& context) : SSoundBufferCoreBase(context) {}

    uint32_t FrameBytes() {
        common::CInterfacePtr<IWaveFormat> f = format;
        return f.IsValid() ? static_cast<uint32_t>(f->GetBitsPerSample() * f->GetChannels() / 8) : 0;
    }

    std::atomic<uint32_t> ringSize{1};
    std::shared_ptr<platform::audio::CSecondaryBuffer> ring;  // under ringLock
    common::CInterfacePtr<ISoundData> source;
    std::atomic<int32_t> loopCount{0};
    int32_t passesDone = 0;  // under loopLock
    std::atomic<uint32_t> loopStart{0};
    std::atomic<uint32_t> loopEnd{0};
    // The last position worked out, kept for when it cannot be (paused, a
    // seek not yet taken). Under positionLock.
    uint32_t position = 0;
    // Under positionLock too: the position is worked out again on every
    // read, so a seek target kept in it could be lost before it is taken.
    uint32_t seekTarget = 0;
    bool seekPending = false;
    common::CInterfacePtr<IWaveFormat> format;
    std::atomic<int32_t> paused{0};
    std::atomic<uint32_t> length{0};
    CBufferSignals signals{3};
    thread::CCriticalSection ringLock;
    thread::CCriticalSection positionLock;
    thread::CCriticalSection loopLock;
    // The refill thread's own.
    uint32_t startTime = 0;
    uint32_t pauseStart = 0;
    uint32_t pauseLength = 0;
    int32_t nextHalf = 0;
    // Source offsets at ring offset 0: of the lap playing, and of the next
    // once its first half is written (kNoPendingBase: none; 0 is the start
    // of a lap like any other place). Written by the refill thread under
    // positionLock, read by anyone under it.
    int64_t base = 0;
    int64_t pendingBase = kNoPendingBase;
    // Ring offset where the last pass's sound ends, once written (-1: not
    // yet), and whether the play cursor has been in its half since.
    int64_t finalEnd = -1;
    bool finalHalfEntered = false;
    bool silenced = false;
    // Where the source's data really ends when it ends before the loop end
    // (a file cut short), in source bytes; -1 while not seen.
    std::atomic<int64_t> dataEnd{-1};
};

namespace {

void FillWithSilence(SStreamingBufferCore& core, uint8_t* destination, uint32_t bytes) {
    common::CInterfacePtr<IWaveFormat> format = core.format;
    const bool eightBit = format.IsValid() && format->GetBitsPerSample() == 8;
    std::memset(destination, eightBit ? 0x80 : 0x00, bytes);
}

// Reads up to bytes from the source at position at and returns how many it
// delivered. A source cut short (a WAV whose data ends before its header
// says) fails the whole read that crosses its real end, so a failed read is
// tried again in halves down to one frame: what the source does hold is
// all delivered. A short delivery is the source's end.
uint32_t ReadWhatTheSourceHolds(ISoundData& source, uint8_t* destination, uint32_t bytes, int64_t at,
                                uint32_t frame) {
    uint32_t done = 0;
    uint32_t piece = bytes;
    while (done < bytes && piece > 0) {
        const uint32_t asked = std::min(piece, bytes - done);
        uint32_t delivered = 0;
        const bool read = source.Read(destination + done, asked, &delivered);
        delivered = std::min(delivered, asked);
        done += delivered;
        if (read && delivered == asked) continue;
        if (delivered > 0) break;
        // Nothing came: the source stays where it was for a smaller piece.
        if (!source.Seek(static_cast<uint32_t>(at + done))) break;
        piece = asked / 2 / std::max(frame, 1u) * std::max(frame, 1u);
    }
    return done;
}

// The sound's end is written at this ring offset: the rest of the region is
// the format's silence. Under the loop lock.
void EndSoundAt(SStreamingBufferCore& core, uint8_t* destination, uint32_t ringOffset, uint32_t filled, uint32_t n) {
    if (core.finalEnd < 0) {
        core.finalEnd = int64_t{ringOffset} + filled;
        core.finalHalfEntered = false;
    }
    FillWithSilence(core, destination + filled, n - filled);
}

// Fills n bytes at a ring offset from the source, looping from end back to
// start; after the last pass the rest is the format's silence. Where the
// source's data ends before the loop end, that is the pass's end: an endless
// loop wraps from there, a counted pass ends there (a source that only ever
// failed would otherwise leave what the ring held before, heard again on
// every lap). Under the loop lock.
bool FillFromSource(SStreamingBufferCore& core, uint8_t* destination, uint32_t ringOffset, uint32_t n,
                    uint32_t loopStartBytes, uint32_t loopEndBytes) {
    ISoundData* source = core.source.Get();
    if (!source) return false;
    const int32_t at = source->GetPosition();
    if (at < 0) return false;
    const uint32_t frame = std::max(core.FrameBytes(), 1u);
    int64_t p = at;
    uint32_t filled = 0;
    while (filled < n) {
        const uint32_t k = static_cast<uint32_t>(std::clamp<int64_t>(int64_t{loopEndBytes} - p, 0, n - filled));
        bool cut = false;
        if (k > 0) {
            const uint32_t delivered = ReadWhatTheSourceHolds(*source, destination + filled, k, p, frame);
            p += delivered;
            filled += delivered;
            cut = delivered < k;
            if (cut) core.dataEnd = p;
        }
        if (p < loopEndBytes && !cut) continue;
        // Data that ends at or before the loop start has nothing to loop.
        const bool nothingToLoop = cut && p <= loopStartBytes;
        if (core.loopCount > 0) ++core.passesDone;
        if (nothingToLoop || (core.loopCount > 0 && core.passesDone >= core.loopCount) ||
            !source->Seek(loopStartBytes)) {
            EndSoundAt(core, destination, ringOffset, filled, n);
            return true;
        }
        p = loopStartBytes;
    }
    return true;
}

bool FillRingRegion(SStreamingBufferCore& core, uint32_t offset, uint32_t bytes) {
    const uint32_t frame = core.FrameBytes();
    const uint32_t s = core.loopStart * frame, e = core.loopEnd * frame;
    thread::CCriticalLock loopLock(core.loopLock);
    thread::CCriticalLock ringLock(core.ringLock);
    if (!core.ring) return false;
    void *first = nullptr, *second = nullptr;
    uint32_t firstBytes = 0, secondBytes = 0;
    if (!core.ring->Lock(offset, bytes, &first, &firstBytes, &second, &secondBytes)) return true;
    // A failed read leaves the region as far as it was filled.
    if (FillFromSource(core, static_cast<uint8_t*>(first), offset, firstBytes, s, e) && second && secondBytes)
        FillFromSource(core, static_cast<uint8_t*>(second), 0, secondBytes, s, e);
    return core.ring->Unlock();
}

bool FillNextHalf(SStreamingBufferCore& core) {
    if (!core.device) return true;
    const uint32_t size = core.ringSize;
    const uint32_t offset = core.nextHalf == 0 ? 0 : size / 2;
    const uint32_t bytes = core.nextHalf == 0 ? size / 2 : (size + 1) / 2;
    return FillRingRegion(core, offset, bytes);
}

// After the last pass the half that would be refilled next holds sound
// already played: it becomes silence (once), so that nothing stale plays
// before the thread stops the ring.
bool SilenceNextHalfOnce(SStreamingBufferCore& core) {
    if (core.silenced) return false;
    core.silenced = true;
    const uint32_t size = core.ringSize;
    const uint32_t offset = core.nextHalf == 0 ? 0 : size / 2;
    const uint32_t bytes = core.nextHalf == 0 ? size / 2 : (size + 1) / 2;
    thread::CCriticalLock lock(core.ringLock);
    if (!core.ring) return false;
    void *first = nullptr, *second = nullptr;
    uint32_t firstBytes = 0, secondBytes = 0;
    if (!core.ring->Lock(offset, bytes, &first, &firstBytes, &second, &secondBytes)) return false;
    FillWithSilence(core, static_cast<uint8_t*>(first), firstBytes);
    if (second && secondBytes) FillWithSilence(core, static_cast<uint8_t*>(second), secondBytes);
    core.ring->Unlock();
    return true;
}

bool StartStreamingRing(SStreamingBufferCore& core) {
    if (core.device) {
        thread::CCriticalLock lock(core.ringLock);
        if (!core.ring || !core.ring->SetCurrentPosition(0) || !core.ring->Play(true)) return false;
    }
    core.startTime = core.Now();
    core.pauseStart = 0;
    return true;
}

// Where the play cursor is in the sound: the source offset of the lap it
// plays plus its ring offset, wrapped from the loop's end to its start. Kept
// as it stands while that lands before the sound (a seek's target is still
// ahead of the cursor). Under positionLock.
void TakeHeardPosition(SStreamingBufferCore& core, uint32_t cursor) {
    // Back in the first half, the next lap's base is the one playing, even
    // before the refill thread has taken it.
    const int64_t base =
        cursor < core.ringSize / 2 && core.pendingBase != kNoPendingBase ? core.pendingBase : core.base;
    if (base + cursor < 0) return;
    const uint32_t frame = core.FrameBytes();
    const int64_t s = int64_t{core.loopStart} * frame;
    // A loop wraps where the source's data ends, when that comes first.
    const int64_t dataEnd = core.dataEnd;
    const int64_t e = dataEnd >= 0 ? std::min<int64_t>(dataEnd, int64_t{core.loopEnd} * frame)
                                   : int64_t{core.loopEnd} * frame;
    int64_t heard = base + cursor;
    if (heard > e) heard = heard - e + s;
    core.position = static_cast<uint32_t>(heard);
}

// The play cursor, 0 without a device; false when there is no ring.
bool ReadPlayCursor(SStreamingBufferCore& core, uint32_t& cursor) {
    cursor = 0;
    if (!core.device) return true;
    thread::CCriticalLock lock(core.ringLock);
    return core.ring && core.ring->GetCurrentPosition(&cursor, nullptr);
}

bool HandleStreamingPause(SStreamingBufferCore& core) {
    thread::CCriticalLock lock(core.ringLock);
    if (core.device && !core.ring) return false;
    if (core.paused) {
        // The position stands where the cursor was when the ring stopped.
        uint32_t cursor = 0;
        if (core.ring && core.ring->GetCurrentPosition(&cursor, nullptr)) {
            thread::CCriticalLock position(core.positionLock);
            if (!core.seekPending) TakeHeardPosition(core, cursor);
        }
        if (core.ring) core.ring->Stop();
        core.pauseStart = core.Now();
    } else {
        if (core.ring) core.ring->Play(true);
        core.pauseLength = core.Now() - core.pauseStart;
        core.startTime += core.pauseLength;
        core.pauseLength = 0;
    }
    return true;
}

bool HandleStreamingSeek(SStreamingBufferCore& core) {
    ISoundData* source = core.source.Get();
    if (!source) return false;
    uint32_t target;
    {
        thread::CCriticalLock lock(core.positionLock);
        target = core.seekTarget;
    }
    // Until the seek is in place the position read is its target.
    struct STaken {
        SStreamingBufferCore& core;
        ~STaken() {
            thread::CCriticalLock lock(core.positionLock);
            core.seekPending = false;
        }
    } taken{core};
    if (target >= core.loopEnd * core.FrameBytes()) return true;
    if (!source->Seek(target)) return false;
    // The loop lock before the ring's, as every fill takes them.
    thread::CCriticalLock loopLock(core.loopLock);
    // A seek after the last pass's end was written plays that pass again
    // from the target, rather than ending at the end written before.
    if (core.finalEnd >= 0) {
        core.passesDone = core.loopCount - 1;
        core.finalEnd = -1;
        core.finalHalfEntered = false;
        core.silenced = false;
    }
    thread::CCriticalLock ringLock(core.ringLock);
    if (!core.ring) return true;
    uint32_t write = 0;
    core.ring->GetCurrentPosition(nullptr, &write);
    const uint32_t size = core.ringSize;
    uint32_t end;
    if (write < size / 2) {
        core.nextHalf = 1;
        end = size / 2;
    } else {
        core.nextHalf = 0;
        end = size;
    }
    {
        thread::CCriticalLock lock(core.positionLock);
        core.pendingBase = kNoPendingBase;
        core.base = int64_t{target} - write;
    }
    // What is ahead of the mixer is replaced at once; what it is playing
    // now plays out. The other half still holds what played before the
    // seek: its refill is due at once, in this step unless paused, else on
    // the first step after Resume.
    FillRingRegion(core, write, end - write);
    return true;
}

// True once the play cursor has passed the end of the last pass: it is in
// the half that holds the end and at or past it, or has left that half
// after being in it.
bool LastPassHeard(SStreamingBufferCore& core, uint32_t cursor) {
    const uint32_t half = core.ringSize / 2;
    // An end on a half's last byte belongs to that half; offset 0 is the
    // end of the ring.
    const int64_t end = core.finalEnd == 0 ? int64_t{core.ringSize} : core.finalEnd;
    const bool endInFirst = end <= half;
    const bool cursorInFirst = cursor < half;
    if (cursorInFirst == endInFirst) {
        core.finalHalfEntered = true;
        const int64_t halfEnd = endInFirst ? half : int64_t{core.ringSize.load()};
        return end < halfEnd && cursor >= end;
    }
    return core.finalHalfEntered;
}

// How long the refill thread may sleep: until the play cursor reaches the
// next place where it has something to do (a half's end, where the refill
// of the half it leaves is due, or the end of the last pass). Without a
// device, or without a format to time it by, only a signal wakes it.
uint32_t StreamingWaitMs(SStreamingBufferCore& core, uint32_t cursor) {
    common::CInterfacePtr<IWaveFormat> format = core.format;
    if (!core.device || !format.IsValid()) return kBufferUntimedWaitMs;
    const uint32_t size = core.ringSize;
    uint32_t ahead = size;
    const auto toward = [&](int64_t offset) {
        const auto bytes = static_cast<uint32_t>(((offset - cursor) % size + size) % size);
        if (bytes > 0) ahead = std::min(ahead, bytes);
    };
    toward(size / 2);
    toward(0);
    if (core.finalEnd >= 0) toward(core.finalEnd);
    return BufferWaitMs(BytesToMsRoundUp(*format.Get(), ahead), 0);
}

// One pass of the refill thread: on a signal (stop, pause or resume, seek)
// or at the time waitMs names. False ends it; waitMs is then the next wait.
bool StreamingStep(SStreamingBufferCore& core, uint32_t& waitMs) {
    const int signal = core.signals.WaitAny({kStreamStopSignal, kStreamPauseSignal, kStreamSeekSignal}, waitMs);
    waitMs = kBufferUntimedWaitMs;
    if (signal == static_cast<int>(kStreamStopSignal)) return false;
    if (signal == static_cast<int>(kStreamPauseSignal) && !HandleStreamingPause(core)) return true;
    if (signal == static_cast<int>(kStreamSeekSignal) && !HandleStreamingSeek(core)) return true;
    // Paused, nothing moves until Resume signals.
    if (core.paused) return true;
    uint32_t cursor = 0;
    if (!ReadPlayCursor(core, cursor)) return true;
    const uint32_t half = core.ringSize / 2;
    {
        thread::CCriticalLock lock(core.positionLock);
        if (cursor < half && core.pendingBase != kNoPendingBase) {
            core.base = core.pendingBase;
            core.pendingBase = kNoPendingBase;
        }
        if (!core.seekPending) TakeHeardPosition(core, cursor);
    }
    if (core.finalEnd >= 0 && LastPassHeard(core, cursor)) return false;
    // A refill writes the half behind the cursor, so a sound's end it
    // writes lies past the next half's end: the wait need not be worked
    // out again after it.
    waitMs = StreamingWaitMs(core, cursor);
    if (core.nextHalf == 0 ? cursor < half : cursor >= half) return true;
    ISoundData* source = core.source.Get();
    const int32_t p = source ? source->GetPosition() : -1;
    if (p < 0) return false;
    thread::CCriticalLock lock(core.loopLock);
    // After the sound's end is written no more sound is; the thread ends
    // once that end has been heard.
    if (core.finalEnd >= 0) {
        if (SilenceNextHalfOnce(core)) core.nextHalf = 1 - core.nextHalf;
        return true;
    }
    if (!FillNextHalf(core)) return true;
    if (core.nextHalf == 0) {
        thread::CCriticalLock position(core.positionLock);
        core.pendingBase = p;
        core.nextHalf = 1;
    } else {
        core.nextHalf = 0;
    }
    return true;
}

bool BeginStreaming(SStreamingBufferCore& core) {
    ISoundData* source = core.source.Get();
    bool ringReady;
    {
        thread::CCriticalLock lock(core.ringLock);
        ringReady = core.ring || !core.device;
    }
    if (!source || !ringReady) return false;
    {
        thread::CCriticalLock lock(core.positionLock);
        core.base = 0;
        core.pendingBase = kNoPendingBase;
    }
    {
        thread::CCriticalLock lock(core.loopLock);
        core.passesDone = 0;
        core.finalEnd = -1;
        core.dataEnd = -1;
    }
    const uint32_t frame = core.FrameBytes();
    const uint32_t s = core.loopStart * frame, e = core.loopEnd * frame;
    if (e <= s) {
        WriteLogString(common::Format(messages::Text(messages::Id::SoundStreamLoopRangeError), s, e));
        return false;
    }
    if (source->GetPosition() < 0) return false;
    core.nextHalf = 0;
    {
        thread::CCriticalLock lock(core.loopLock);
        core.silenced = false;
        if (!FillNextHalf(core)) return false;
    }
    core.nextHalf = 1;
    if (!StartStreamingRing(core)) return false;
    {
        thread::CCriticalLock lock(core.loopLock);
        if (!FillNextHalf(core)) return false;
    }
    core.nextHalf = 0;
    return true;
}

void RunStreaming(const std::shared_ptr<SStreamingBufferCore>& core) {
    if (BeginStreaming(*core)) {
        // The first wake looks at once where the cursor stands.
        uint32_t waitMs = 0;
        while (StreamingStep(*core, waitMs)) {
        }
    }
    thread::CCriticalLock lock(core->ringLock);
    if (core->ring) core->ring->Stop();
}

}  // namespace

CDirectMusicBuffer::CDirectMusicBuffer(const SSoundBufferContext& context)
    : m_context(context), m_core(std::make_shared<SStreamingBufferCore>(context)) {}

CDirectMusicBuffer::~CDirectMusicBuffer() { ReleaseBuffer(); }

bool CDirectMusicBuffer::Create(ISoundData* source, IWaveFormat* format) {
    ReleaseBuffer();
    if (!source || !format) return false;
    m_core->source.Assign(source);
    m_core->format.Assign(format);
    if (!IsBufferFormat(*format)) return false;
    // What the source can give, not what its header states.
    const uint32_t believed = BelievedSize(*source);
    m_core->length = BytesToMsRoundUp(*format, believed);
    if (m_core->device) {
        const platform::audio::SPcmFormat pcm = PcmFormatOf(*format);
        const uint32_t size = pcm.BlockAlign() * pcm.samplesPerSec;
        thread::CCriticalLock lock(m_core->ringLock);
        m_core->ring.reset();
        m_core->ring = m_core->device->CreateBuffer(pcm, size);
        if (!m_core->ring) {
            NoticeDeviceLost(m_core->deviceLostShown);
            return false;
        }
        m_core->ringSize = size;
    }
    SetLoopRange(0, believed / m_core->FrameBytes());
    return true;
}

bool CDirectMusicBuffer::ReleaseBuffer() {
    Stop();
    {
        thread::CCriticalLock lock(m_core->positionLock);
        m_core->position = 0;
    }
    m_core->length = 0;
    m_core->source.Reset();
    m_core->format.Reset();
    {
        thread::CCriticalLock lock(m_core->ringLock);
        m_core->ring.reset();
    }
    SetLoopCount(0);
    return true;
}

bool CDirectMusicBuffer::Play() {
    {
        thread::CCriticalLock lock(m_core->ringLock);
        if (!m_core->ring && m_core->device) return false;
    }
    Stop();
    m_core->signals.Reset(kStreamStopSignal);
    m_core->signals.Reset(kStreamPauseSignal);
    m_core->signals.Reset(kStreamSeekSignal);
    m_core->paused = 0;
    {
        thread::CCriticalLock lock(m_core->positionLock);
        m_core->seekPending = false;
    }
    return StartThread();
}

bool CDirectMusicBuffer::Stop() {
    thread::CCriticalLock control(m_controlLock);
    if (m_thread.IsRunning()) {
        m_core->signals.Set(kStreamStopSignal);
        const bool ended = m_thread.Finish(kBufferStopWaitMs);
        if (!ended) {
            // Never waits forever: the thread is let go with the sound it
            // holds, and the buffer goes on empty.
            WriteLogString(messages::Text(messages::Id::SoundStreamStopTimeout));
            m_core = std::make_shared<SStreamingBufferCore>(m_context);
            return true;
        }
        m_core->paused = 0;
        m_core->signals.Reset(kStreamSeekSignal);
        m_core->signals.Reset(kStreamPauseSignal);
        m_core->signals.Reset(kStreamStopSignal);
        if (ISoundData* source = m_core->source.Get()) source->Seek(0);
        return true;
    }
    m_thread.Finish(0);
    return true;
}

bool CDirectMusicBuffer::IsPlaying() { return !m_core->paused && m_thread.IsRunning(); }

bool CDirectMusicBuffer::SetVolume(float volume) {
    thread::CCriticalLock lock(m_core->ringLock);
    if (!m_core->ring && m_core->device) return false;
    m_core->volume = volume;
    if (!m_core->device) return true;
    return m_core->ring->SetVolume(VolumeToDecibels(volume));
}

float CDirectMusicBuffer::GetVolume() { return m_core->volume; }

uint32_t CDirectMusicBuffer::GetPosition() {
    if (!m_thread.IsRunning()) return 0;
    common::CInterfacePtr<IWaveFormat> format = m_core->format;
    if (!format.IsValid()) return 0;
    // Worked out from the play cursor now: the refill thread sleeps between
    // the places where it has work, and the cursor moves on meanwhile.
    SStreamingBufferCore& core = *m_core;
    uint32_t cursor = 0;
    thread::CCriticalLock ringLock(core.ringLock);
    const bool live = !core.paused && (!core.device || (core.ring && core.ring->GetCurrentPosition(&cursor, nullptr)));
    thread::CCriticalLock lock(core.positionLock);
    if (live && !core.seekPending) TakeHeardPosition(core, cursor);
    return BytesToMsRoundUp(*format.Get(), core.position);
}

uint32_t CDirectMusicBuffer::GetLength() { return m_thread.IsRunning() ? m_core->length.load() : 0; }

bool CDirectMusicBuffer::SetLoopCount(int32_t count) {
    thread::CCriticalLock lock(m_core->loopLock);
    m_core->loopCount = count;
    return true;
}

int32_t CDirectMusicBuffer::GetLoopCount() { return m_core->loopCount; }

bool CDirectMusicBuffer::SetLoopRange(uint32_t startFrame, uint32_t endFrame) {
    m_core->loopStart = startFrame;
    m_core->loopEnd = endFrame;
    return true;
}

bool CDirectMusicBuffer::Pause() {
    if (m_core->paused || !m_thread.IsRunning()) return false;
    m_core->paused = 1;
    m_core->signals.Set(kStreamPauseSignal);
    return true;
}

bool CDirectMusicBuffer::Resume() {
    if (!m_core->paused || !m_thread.IsRunning()) return false;
    m_core->paused = 0;
    m_core->signals.Set(kStreamPauseSignal);
    return true;
}

bool CDirectMusicBuffer::IsPaused() { return m_core->paused != 0; }

bool CDirectMusicBuffer::Seek(uint32_t ms) {
    common::CInterfacePtr<IWaveFormat> format = m_core->format;
    if (!format.IsValid()) return false;
    const uint32_t target = MsToBytes(*format.Get(), ms);
    if (uint64_t{target} >= uint64_t{m_core->loopEnd} * m_core->FrameBytes()) return false;
    {
        thread::CCriticalLock lock(m_core->positionLock);
        m_core->position = target;
        m_core->seekTarget = target;
        m_core->seekPending = true;
    }
    m_core->signals.Set(kStreamSeekSignal);
    return true;
}

bool CDirectMusicBuffer::StartThread() {
    std::shared_ptr<SStreamingBufferCore> core = m_core;
    return m_thread.Start(core->signals, [core] { RunStreaming(core); });
}

bool CDirectMusicBuffer::IsThreadRunning() { return m_thread.IsRunning(); }

}  // namespace murrin
