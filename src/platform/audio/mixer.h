// Our own sound mixer, standing in for the sound card's secondary buffers.
//
// A secondary buffer is a byte ring in its sound's own format (8 or 16 bit,
// mono or stereo, 22050 or 44100 Hz). The sound code locks regions of it,
// writes PCM, and plays it once or looping at a volume in hundredths of a
// decibel. The mixer sums every playing buffer into 44100 Hz 16-bit stereo
// for one output (the SDL audio device, the runtime's clock, or a test that
// advances it by hand; audio_device.h). It never waits for the sound code's
// threads: on the virtual clock the clock's steps let them act before each
// mix (platform/proc/clock.h).
//
// Positions: the play cursor is the byte the listener hears now; it moves in
// steps of at most 10 ms and never runs ahead of what the mixer has read
// (movies take their clock from it). The write cursor is the mixer's read
// position rounded up to a frame: bytes behind it are not read again before
// the ring wraps, bytes from it on may be rewritten.
//
// Locked regions of a playing buffer are copies of the ring: the owner
// writes them on its own thread, however long a decode takes, and Unlock puts
// them in place between two mixes (a late refill is heard as the old bytes,
// as a sound card would play them). A buffer that is not playing is written
// in place. Lock, Unlock and the cursor reads pass through the mixer's lock,
// which orders those writes against the mixer's reads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::audio {

inline constexpr uint32_t kMixRate = 44100;
inline constexpr int32_t kVolumeSilent = -10000;  // hundredths of a decibel
inline constexpr int32_t kVolumeFull = 0;

// Status bits, as GetStatus reports them.
inline constexpr uint32_t kStatusPlaying = 0x1;
inline constexpr uint32_t kStatusLooping = 0x4;

struct SPcmFormat {
    uint32_t channels = 2;
    uint32_t samplesPerSec = kMixRate;
    uint32_t bitsPerSample = 16;

    uint32_t BlockAlign() const { return channels * bitsPerSample / 8; }
    // 1 or 2 channels, 8 or 16 bits, 22050 or 44100 Hz.
    bool IsMixable() const;
};

// Linear gain of a volume in hundredths of a decibel: 10^(v / 2000), with
// kVolumeSilent (and below) exactly 0 and 0 (and above) exactly 1.
float GainOfVolume(int32_t hundredthsDb);

class CMixer;
struct SVoice;

class CSecondaryBuffer {
public:
    ~CSecondaryBuffer();
    CSecondaryBuffer(const CSecondaryBuffer&) = delete;
    CSecondaryBuffer& operator=(const CSecondaryBuffer&) = delete;

    const SPcmFormat& Format() const;
    uint32_t Size() const;

    // Up to two regions from offset on, across the wrap; bytes up to the
    // ring's size. False for an offset outside the ring or a request larger
    // than the ring. The regions hold the ring's bytes; what is written to
    // them is heard from Unlock on, which ends every region locked before.
    bool Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
              uint32_t* secondBytes);
    bool Unlock();
    // Cuts the ring to its first bytes (whole frames, at least one) and gives
    // the rest back: for a sound found shorter than the ring made for it.
    // False while it plays or a region is locked, and for a size that is not
    // whole frames or not within the ring.
    bool Shorten(uint32_t bytes);

    // Plays from the current position; a playing buffer only changes its
    // looping. A non-looping play stops at the end of the ring, rewinds to 0
    // and raises the stop notification.
    bool Play(bool looping);
    // Stops where it is; a buffer that was playing raises its stop
    // notification before Stop returns.
    bool Stop();
    bool SetCurrentPosition(uint32_t offset);
    bool GetCurrentPosition(uint32_t* play, uint32_t* write);
    // Clamped to kVolumeSilent..kVolumeFull.
    bool SetVolume(int32_t hundredthsDb);
    int32_t GetVolume() const;
    // Fails while the output reports the device lost.
    bool GetStatus(uint32_t* status);
    // Called, without any lock of the mixer held, when a play ends: at the
    // end of a non-looping play (on the mixing thread) or inside Stop.
    void SetStopNotification(std::function<void()> notify);
    // Called, without any lock of the mixer held, when GetStatus starts or
    // stops failing (the device lost or back), so that an owner timing its
    // play need not ask again and again.
    void SetStatusNotification(std::function<void()> notify);

private:
    friend class CMixer;
    CSecondaryBuffer(std::shared_ptr<CMixer> mixer, std::unique_ptr<SVoice> voice);
    void SetNotification(std::shared_ptr<std::function<void()>>& slot, std::function<void()> notify);

    std::shared_ptr<CMixer> m_mixer;
    std::unique_ptr<SVoice> m_voice;
};

// The mixer and its buffers. Outputs call Mix; everybody else makes buffers.
class CMixer : public std::enable_shared_from_this<CMixer> {
public:
    static std::shared_ptr<CMixer> Create();
    ~CMixer();
    CMixer(const CMixer&) = delete;
    CMixer& operator=(const CMixer&) = delete;

    // Null for a format the mixer cannot play, a size of 0, above 256 MiB
    // (a sound card's limit) or not whole frames, or when memory runs out.
    std::shared_ptr<CSecondaryBuffer> CreateBuffer(const SPcmFormat& format, uint32_t bytes);

    // Mixes the next frames into out (interleaved stereo, frames * 2 values).
    void Mix(int16_t* out, uint32_t frames);

    // For an output whose listener hears a mix later than it is made (the
    // SDL device): the play cursors then move through the last mix with the
    // time that has passed since it, frames per second as mixed.
    void SetHeardLater(bool later);
    // For the test output: buffers fail GetStatus while lost.
    void SetDeviceLost(bool lost);
    bool IsDeviceLost() const;
    // Frames mixed since the mixer was made.
    uint64_t MixedFrames() const;
    size_t VoiceCount() const;
    size_t PlayingVoiceCount() const;

private:
    friend class CSecondaryBuffer;
    CMixer();
    // Fraction of the last mix heard by now, in 1/65536; all of it unless the
    // output hears later.
    uint32_t HeardFractionLocked() const;
    void RemoveVoice(SVoice* voice);

    mutable std::mutex m_lock;
    std::vector<SVoice*> m_voices;
    std::vector<float> m_accumulator;
    uint64_t m_mixedFrames = 0;
    uint32_t m_lastMixFrames = 0;
    uint64_t m_lastMixNs = 0;
    bool m_heardLater = false;
    bool m_deviceLost = false;
};

}  // namespace platform::audio
