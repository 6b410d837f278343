// The movie player's sound channels on the process-wide sound engine: a
// movie's sound is loaded into one of the engine's numbered channels, so it
// is mixed, grouped and set in volume like every other sound, and the
// movie's clock is that channel's play position.
#pragma once

#include <cstdint>

#include "video/riri_player.h"

namespace murrin {
class CMurrinSoundEngine;
}

namespace riri {

class CRiriEngineSound final : public IRiriSoundPlayer {
public:
    // The engine must outlive this object; every call fails while it has no
    // player (not started, or finalized).
    explicit CRiriEngineSound(murrin::CMurrinSoundEngine* engine) : m_engine(engine) {}

    bool LoadMemory(int32_t channel, const uint8_t* data, uint32_t size, int32_t group) override;
    bool SetLoop(int32_t channel, int32_t count) override;
    bool Play(int32_t channel) override;
    bool Stop(int32_t channel) override;
    bool IsPlaying(int32_t channel) override;
    bool Seek(int32_t channel, uint32_t ms) override;
    int32_t GetPosition(int32_t channel) override;
    bool ReleaseChannel(int32_t channel) override;
    // Bytes of no sound format, an Ogg whose codebooks pass their limits, or a
    // WAV whose header does not parse or states a format no buffer plays.
    bool RefusesImage(const uint8_t* data, uint32_t size) override;

private:
    murrin::CMurrinSoundEngine* m_engine;
};

}  // namespace riri
