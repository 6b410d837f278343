// Plays one movie into surfaces: a decode thread fills up to 30 frame slots
// ahead of time, queued by time stamp; the main thread packs the picture due
// at the clock's time into the caller's surface. The clock is the play
// position of the movie's sound channel, or the main clock for a silent
// movie. Every public call comes from the main thread.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <map>
#include <string>

#include "foundation/interface.h"
#include "foundation/surface.h"
#include "foundation/thread.h"
#include "platform/proc/clock.h"
#include "video/riri_decoder.h"

class ITimer;

namespace riri {

// The sound player's channel calls a movie makes, each addressed by the
// channel's number. Positions are milliseconds.
class IRiriSoundPlayer {
public:
    virtual bool LoadMemory(int32_t channel, const uint8_t* data, uint32_t size, int32_t group) = 0;
    virtual bool SetLoop(int32_t channel, int32_t count) = 0;
    virtual bool Play(int32_t channel) = 0;
    virtual bool Stop(int32_t channel) = 0;
    virtual bool IsPlaying(int32_t channel) = 0;
    virtual bool Seek(int32_t channel, uint32_t ms) = 0;
    virtual int32_t GetPosition(int32_t channel) = 0;
    virtual bool ReleaseChannel(int32_t channel) = 0;
    // After a load failed: true when the image's own bytes keep every
    // channel from taking it, so that the movie that holds it may be kept
    // as refused while its file stands. Asked again by default.
    virtual bool RefusesImage(const uint8_t* /*data*/, uint32_t /*size*/) { return false; }

protected:
    ~IRiriSoundPlayer() = default;
};

constexpr int32_t kRiriFrameSlots = 30;
// What a stop may decode to reach its picture from the key picture before
// it: at most kRiriStopPixels pixels (256 pictures of 2048 x 2048, about
// 0.8 s) and kRiriStopPictures pictures. Past either the stop shows the last
// picture it decoded, with a line naming the movie.
constexpr int64_t kRiriStopPixels = int64_t{1} << 30;
constexpr int32_t kRiriStopPictures = 1024;
// The pictures a stop of a movie of this size decodes at most.
int32_t RiriStopPictureCount(int32_t width, int32_t height);
// The slots a player of a picture of this size keeps: as many as
// kRiriSlotBudget holds, at least 2 and at most kRiriFrameSlots.
int32_t RiriFrameSlotCount(int32_t width, int32_t height);
// What those slots hold once the decoder has read that far ahead.
int64_t RiriFrameSlotBytes(int32_t width, int32_t height);
// What one wake of the decode thread (one each frame the movie is shown)
// decodes at most: kRiriWakePixels of pictures (two of 2048 x 2048, four of
// 1920 x 1080, nine of 1280 x 720), at least one and no more than the
// slots. A picture of a few bytes may ask for the work of its whole size,
// and pictures may come a millisecond apart, or at one time, so that every
// frame would otherwise decode the whole queue. A movie of pictures coming
// faster than that shows them late, with a line naming it. The players
// decoding at once share it: a saved state may start dozens of players, and
// each wake of each one comes at every frame.
constexpr int64_t kRiriWakePixels = int64_t{1} << 23;
int32_t RiriWakePictureCount(int32_t width, int32_t height, int32_t players = 1);
// The players that started their decode thread and have not stopped it.
int32_t RiriDecodingPlayers();

class CRiriPlayer {
public:
    // sound: the sound player, or null when there is none (a movie with
    // sound then fails to open). It must outlive the player.
    explicit CRiriPlayer(IRiriSoundPlayer* sound);
    virtual ~CRiriPlayer();
    CRiriPlayer(const CRiriPlayer&) = delete;
    CRiriPlayer& operator=(const CRiriPlayer&) = delete;

    bool Open(const std::string& path, int32_t channel, int32_t group);
    void Close();
    bool Play(int32_t start);
    bool SetPosition(int32_t time);
    int32_t GetPosition();
    bool IsEnd();
    void StopAt(int32_t time);
    // True only when it wrote the surface.
    bool UpdateSurface(ISurface* surface);

    int32_t GetWidth() const { return m_decoder.Width(); }
    // The movie's length in milliseconds as its header gives it.
    int32_t GetLength() const {
        const uint32_t duration = m_decoder.Duration();
        return duration > uint32_t(INT32_MAX) ? INT32_MAX : int32_t(duration);
    }
    int32_t GetHeight() const { return m_decoder.Height(); }

    // For tests: the queued time stamps, oldest first, and the reader.
    std::vector<int32_t> QueuedTimes();
    const CRiriDecoder& Decoder() const { return m_decoder; }

private:
    static unsigned DecodeThreadEntry(void* self);
    int32_t DecodeThread();
    // Starts the decode thread unless it runs and goes on running.
    bool StartDecodeThread();
    // Under the queue lock: whether the decode thread ends now (it does not
    // while a seek waits for it); once it does, a seek starts a new one.
    bool EndsDecoding();
    // Ends a running decode thread and waits for it.
    void StopDecodeThread();
    void Sync();
    // The time of the index entry that a seek to time lands on.
    uint32_t SeekLandingTime(uint32_t time) const;
    void DropPastFrames(int32_t position);
    SFrameSlot* FindFreeSlot();
    bool PackFrameToSurface(ISurface* surface, const SFrameSlot& slot);
    bool CopyStillToSurface(ISurface* target, ISurface* still);
    bool HasSound() const { return !m_decoder.SoundImage().empty(); }

    thread::CThread m_thread;
    // Wakes the decode thread; it keeps step with the runtime's clock
    // through it, so that on the virtual clock what a wake asks for is
    // decoded before the clock moves on.
    platform::clock::CClockedSignals m_wake{1};
    thread::CCriticalSection m_queueLock;
    CRiriDecoder m_decoder;
    IRiriSoundPlayer* m_sound;
    int32_t m_channel = -1;
    // Named in the line a stop that ends short writes.
    std::string m_path;
    ITimer* m_timer = nullptr;
    int32_t m_stillPosition = 0;
    uint32_t m_timerBase = 0;
    std::atomic<bool> m_stopped{false};
    // Asks the decode thread to end (Play, Close and StopAt).
    std::atomic<bool> m_quit{false};
    // Play started the thread, and neither Close nor StopAt stopped it.
    bool m_decoding = false;
    common::CInterfacePtr<ISurface> m_still;
    SFrameSlot m_slots[kRiriFrameSlots];
    std::map<int32_t, SFrameSlot*> m_queue;
    // Counts the seeks that emptied the queue (under the queue lock): a
    // picture decoded from before one is not queued after it.
    uint32_t m_seekCount = 0;
    // The decode thread has decided to end (under the queue lock).
    bool m_decodeEnding = false;
    // The last wake stopped at its picture count, and whether the line
    // telling that the movie falls behind for it was written since Open.
    std::atomic<bool> m_wakeCut{false};
    // The pictures the last wake might read, named in that line.
    std::atomic<int32_t> m_wakeCount{0};
    bool m_lateTold = false;
};

}  // namespace riri
