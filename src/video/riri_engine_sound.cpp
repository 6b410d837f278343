/*
 * Forwards the movie player's sound calls to the player inside the sound engine, numbered channels
 * and all. The player is asked for anew on each call and not kept, so the engine may start or drop
 * it between calls; without one the channel calls return false, or 0 for the position.
 */
#include "video/riri_engine_sound.h"

#include "sound/sound_data.h"
#include "sound/sound_engine.h"

namespace riri {

namespace {

murrin::CSoundPlayer* RiriEnginePlayer(murrin::CMurrinSoundEngine* engine) {
    return engine ? engine->Player() : nullptr;
}

}  // namespace

bool CRiriEngineSound::LoadMemory(int32_t channel, const uint8_t* data, uint32_t size, int32_t group) {
    auto* player = RiriEnginePlayer(m_engine);
    return player && player->LoadMemory(channel, data, size, group);
}

bool CRiriEngineSound::SetLoop(int32_t channel, int32_t count) {
    // The player is only checked for here; the loop count goes through the engine itself.
    return RiriEnginePlayer(m_engine) && m_engine->SetLoop(channel, count);
}

bool CRiriEngineSound::Play(int32_t channel) {
    auto* player = RiriEnginePlayer(m_engine);
    return player && player->Play(channel);
}

bool CRiriEngineSound::Stop(int32_t channel) {
    auto* player = RiriEnginePlayer(m_engine);
    return player && player->Stop(channel);
}

bool CRiriEngineSound::IsPlaying(int32_t channel) {
    auto* player = RiriEnginePlayer(m_engine);
    return player && player->IsPlaying(channel);
}

bool CRiriEngineSound::Seek(int32_t channel, uint32_t ms) {
    auto* player = RiriEnginePlayer(m_engine);
    return player && player->Seek(channel, ms);
}

int32_t CRiriEngineSound::GetPosition(int32_t channel) {
    auto* player = RiriEnginePlayer(m_engine);
    return player ? player->GetPosition(channel) : 0;
}

bool CRiriEngineSound::ReleaseChannel(int32_t channel) {
    auto* player = RiriEnginePlayer(m_engine);
    return player && player->ReleaseChannel(channel);
}

// Judges the bytes alone, so it answers even while the engine has no player.
bool CRiriEngineSound::RefusesImage(const uint8_t* data, uint32_t size) {
    return murrin::SoundImageRefused(data, size);
}

}  // namespace riri
