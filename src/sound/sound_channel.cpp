/*
 * Holds one sound buffer, fills it from a file's bytes and fades its volume on a separate thread.
 * Load ends any fade, empties the buffer, opens the source, wraps it in an effect chain if one is
 * named, checks the limits for a sound held whole and only then creates the buffer. FadeTo stores
 * the fade in members and starts the thread, which sets the volume by the clock until the time is
 * up or StopFade signals it. The thread shares those members and the buffer, so a running fade is
 * stopped before they change.
 */
#include "sound/sound_channel.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "platform/text/codepage.h"
#include "sound/buffer_thread.h"
#include "sound/decoded_sounds.h"
#include "sound/sound_data.h"
#include "sound/sound_told_lines.h"
#include "sound/static_buffer.h"

namespace murrin {

namespace {

// How long the fade thread waits on its stop signal between two steps: the
// fade follows the clock, so a step missed costs nothing. On the virtual
// clock that is one step at every step of the clock.
constexpr uint32_t kFadeStepWaitMs = 1;
constexpr size_t kFadeStopSignal = 0;

}  // namespace

float FadeCurve(int32_t curve, float x) {
    // The ends are returned exactly, which also keeps log(0) out of curve 1.
    if (x <= 0.0f) return 0.0f;
    if (x >= 1.0f) return 1.0f;
    const float u = 1.0f - x;
    // At x = 0.5 curves 1 to 6 give about 0.099, 0.75, 0.909, 0.293, 0.5 and 0.293: 2 and 3 rise
    // early, 1, 4 and 6 late, and 5 is symmetric.
    switch (curve) {
    case 1: return std::log(u) * -0.14285715f;
    case 2: return 1.0f - u * u;
    case 3: return 1.0f - (std::pow(100.0f, u) - 1.0f) * 0.01010101f;
    case 4: return 1.0f - std::sin(u * 1.5707964f);
    case 5: return 0.5f - std::sin(x * 3.1415927f + 1.5707964f) * 0.5f;
    case 6: return 1.0f - std::sqrt(u);
    case 7:
        // Three pieces that nearly meet: about 0.044 and 0.045 at x = 0.05, then 0.367 and 0.354
        // at x = 0.12.
        if (x < 0.05f) return x * x * x * x * 7000.0f;
        if (x <= 0.12f) return (x - 0.05f) * 4.6f + 0.045f;
        return 1.0f - std::exp((x - 0.065f) * -5.614973f) * u;
    default: return x;
    }
}

CSoundChannel::CSoundChannel(common::CInterfacePtr<ISoundBuffer> buffer, ITimer* timer, bool streaming)
    : m_buffer(std::move(buffer)), m_timer(timer), m_streaming(streaming) {
    m_group = m_streaming ? 1 : 2;
}

CSoundChannel::~CSoundChannel() {
    // The fade thread uses the buffer, so it must end before the buffer is released and dropped.
    StopFade();
    if (ISoundBuffer* buffer = m_buffer.Get()) {
        buffer->Stop();
        buffer->ReleaseBuffer();
    }
    m_fadeThread.Join();
    m_name.clear();
    m_buffer.Reset();
}

bool CSoundChannel::Load(const void* data, uint32_t size, const std::string& filter, const std::string& name,
                         uint64_t room, SOggOpening* opening, const SDecodedSoundSlot* decoded) {
    // Cleared first, so that a failed load leaves no held bytes and no refusal from an earlier
    // one.
    m_heldBytes = 0;
    m_refusedForRoom = false;
    StopFade();
    ISoundBuffer* buffer = m_buffer.Get();
    if (!buffer) return false;
    buffer->Stop();
    buffer->ReleaseBuffer();
    common::CInterfacePtr<CWaveFormat> format(new CWaveFormat());
    const std::string shown = name.empty() ? platform::text::Utf8ToCodePageLossy("（メモリ上のデータ）") : name;
    CSoundLoadLines lines(m_told, shown);
    const auto bytesCrc = decoded ? std::optional<uint32_t>(decoded->key.fileCrc) : std::nullopt;
    common::CInterfacePtr<ISoundData> source = CreateSoundData(data, size, format.Get(), shown, opening, bytesCrc);
    if (!source.IsValid()) return false;
    // A format no buffer plays is refused before an effect chain is made for it.
    if (!IsBufferFormat(*format.Get())) {
        WriteSoundLine(common::Format(
            platform::text::Utf8ToCodePageLossy("サウンド【%s】の形式（%d チャンネル、%d Hz、%d ビット）は再生できません"),
            shown.c_str(), format->GetChannels(), format->GetSamplesPerSec(), format->GetBitsPerSample()));
        return false;
    }
    const uint32_t stated = source->GetSize(), held = source->GetHeldSize();
    if (held < stated)
        WriteSoundLine(common::Format(
            platform::text::Utf8ToCodePageLossy("サウンド【%s】は %u バイトの音声とありますが、データは %u バイト分しかないため、そこまで再生します"),
            shown.c_str(), stated, held));
    // Stays 0 without an effect, so the work check below then passes.
    uint32_t chainWork = 0;
    if (!filter.empty()) {
        source = CreateFilteredSoundData(source.Get(), format.Get(), filter, shown, &chainWork);
        if (!source.IsValid()) return false;
    }
    uint64_t wholeBytes = 0;
    if (!m_streaming) {
        // A sound held whole is made before it plays: one that would come to
        // more than its file can honestly hold is refused before that.
        const uint32_t believed = BelievedSize(*source.Get());
        // The decoder's tables live while the sound is filled, beside it: a
        // room counts them too, or one small Ogg of dense codebooks started
        // under many names makes them for each start at once.
        wholeBytes = uint64_t{believed} + source->GetDecoderBytes();
        const uint32_t limit = StaticSoundLimit(size);
        if (believed > limit) {
            WriteSoundLine(common::Format(
                platform::text::Utf8ToCodePageLossy("サウンド【%s】は %u バイトの音声になるため（上限 %u バイト）、読み込みません"),
                shown.c_str(), believed, limit));
            return false;
        }
        // 1,764,000 bytes in 4-byte frames of 2 channels are 441,000 frames, or 882,000 samples; a
        // chain work of 10 makes that 8,820,000.
        const uint64_t samples = uint64_t{believed} / GetFrameBytes(*format.Get()) *
                                 static_cast<uint64_t>(std::max(format->GetChannels(), 1));
        if (samples * chainWork > kStaticFilterWork) {
            WriteSoundLine(common::Format(
                platform::text::Utf8ToCodePageLossy(
                    "サウンド【%s】はエフェクト【%s】の処理量が %llu になるため（上限 %llu）、読み込みません"),
                shown.c_str(), filter.c_str(), static_cast<unsigned long long>(samples * chainWork),
                static_cast<unsigned long long>(kStaticFilterWork)));
            return false;
        }
        if (wholeBytes > room) {
            // The flag sets this refusal apart from the others, which also return false. The check
            // comes last, so the sound has already passed the size and work limits.
            m_refusedForRoom = true;
            return false;
        }
    }
    if (!m_streaming && decoded && decoded->sounds) source = decoded->sounds->Serve(source.Get(), decoded->key);
    if (!buffer->Create(source.Get(), format.Get())) return false;
    // Set only once the buffer is created; a streamed sound counts 0.
    m_heldBytes = wholeBytes;
    m_group = m_streaming ? 1 : 2;
    buffer->SetLoopCount(m_streaming ? 0 : 1);
    m_name.clear();
    lines.Loaded();
    return true;
}

bool CSoundChannel::LoadNamed(const std::string& name, IMemory* file, const std::string& filter, uint64_t room,
                              SOggOpening* opening, const SDecodedSoundSlot* decoded) {
    if (!file) return false;
    if (!Load(file->GetBuffer(), static_cast<uint32_t>(file->GetSize()), filter, name, room, opening, decoded))
        return false;
    // Set after Load, which clears the name when it succeeds.
    m_name = name;
    return true;
}

bool CSoundChannel::FadeTo(float target, int32_t time, bool stopAtEnd, int32_t curve) {
    // The old thread reads the fields set below, so it must end first.
    if (m_fadeThread.IsRunning()) StopFade();
    m_fadeTime = time;
    // A NaN target fails both comparisons and becomes 0.
    m_fadeTarget = target >= 1.0f ? 1.0f : (target > 0.0f ? target : 0.0f);
    m_stopAtEnd = stopAtEnd;
    if (curve < 0) {
        m_fadeCurve = 0;
    } else if (curve >= 8) {
        WriteLogString(common::Format(messages::Text(messages::Id::SoundFadeCurveInvalid), curve));
        m_fadeCurve = 0;
    } else {
        m_fadeCurve = curve;
    }
    ISoundBuffer* buffer = m_buffer.Get();
    if (!buffer) return false;
    if (time >= 1) {
        // A stop still set would end the new fade at its first step.
        m_stopSignal.Reset(kFadeStopSignal);
        // Taken here rather than on the new thread, so that the fade runs
        // from the moment it was asked for however late the thread starts.
        m_fadeStart = buffer->GetVolume();
        m_fadeStartTime = m_timer ? m_timer->GetTime() : 0;
        return StartFadeThread();
    }
    buffer->SetVolume(m_fadeTarget);
    if (m_stopAtEnd) buffer->Stop();
    return true;
}

bool CSoundChannel::StartFadeThread() {
    // The thread gets a bare pointer to the channel, which must outlive it; the destructor joins
    // it for that reason.
    return m_fadeThread.Start(&CSoundChannel::FadeThreadEntry, this, m_stopSignal);
}

unsigned CSoundChannel::FadeThreadEntry(void* argument) {
    static_cast<CSoundChannel*>(argument)->RunFade();
    return 0;
}

void CSoundChannel::RunFade() {
    ISoundBuffer* buffer = m_buffer.Get();
    if (!buffer) return;
    const float delta = m_fadeTarget - m_fadeStart;
    while (FadeStep(m_fadeStart, delta, m_fadeStartTime)) {
        // Sleeps on the stop signal rather than spinning; a stop wakes it at once.
        if (m_stopSignal.WaitAny({kFadeStopSignal}, kFadeStepWaitMs) >= 0) break;
    }
    if (m_stopAtEnd) buffer->Stop();
}

bool CSoundChannel::FadeStep(float start, float delta, uint32_t startTime) {
    ISoundBuffer* buffer = m_buffer.Get();
    if (!buffer) return false;
    if (m_stopSignal.IsSet(kFadeStopSignal)) return false;
    // Unsigned subtraction survives a wrap of the timer: from 0xFFFFFF00 to 0x10 is 272 ms.
    const auto elapsed = static_cast<int32_t>((m_timer ? m_timer->GetTime() : startTime) - startTime);
    if (elapsed >= m_fadeTime) {
        buffer->SetVolume(m_fadeTarget);
        return false;
    }
    // FadeTo starts the thread only for a time of at least 1, so this cannot divide by zero.
    // Fading from 1 to 0 in 2000 ms on curve 2, 500 ms gives x = 0.25, a share of 0.4375 and a
    // volume of 0.5625.
    const float x = static_cast<float>(elapsed) / static_cast<float>(m_fadeTime);
    buffer->SetVolume(start + FadeCurve(m_fadeCurve, x) * delta);
    return true;
}

bool CSoundChannel::StopFade() {
    if (m_fadeThread.IsRunning()) {
        m_stopSignal.Set(kFadeStopSignal);
        m_fadeThread.Join();
        // Reset only after the join, or the thread could miss the signal.
        m_stopSignal.Reset(kFadeStopSignal);
    }
    // Covers a fade that ended by itself and so skipped the branch above.
    m_fadeThread.Join();
    return true;
}

bool CSoundChannel::StopAndRelease() {
    // A fade step could otherwise still set the volume while the buffer is being released.
    StopFade();
    ISoundBuffer* buffer = m_buffer.Get();
    if (!buffer) return false;
    buffer->Stop();
    return buffer->ReleaseBuffer();
}

bool CSoundChannel::Play() {
    ISoundBuffer* buffer = m_buffer.Get();
    return buffer && buffer->Play();
}

bool CSoundChannel::Seek(uint32_t ms) {
    ISoundBuffer* buffer = m_buffer.Get();
    return buffer && buffer->Seek(ms);
}

}  // namespace murrin
