/*
 * Plays sounds by handing each object's stored channel set, name and image to the engine's player,
 * looked up anew on every call, so objects can be created before the engine exists.
 */
#include "parts/sprites/part_sound.h"

#include "sound/sound_engine.h"

namespace partsengine {

bool CSound::Play() {
    murrin::CMurrinSoundEngine* engine = murrin::GetSoundEngine();
    murrin::CSoundPlayer* player = engine ? engine->Player() : nullptr;
    if (!player) return false;
    // The pointer alone decides: a non-null image of size 0 still comes here, and a refusal does
    // not fall back to the name.
    if (m_image) return player->PlayMemoryMulti(m_channelSet, m_image, m_imageSize, 0, m_name);
    return player->PlayMulti(m_channelSet, m_name, std::string());
}

common::CInterfacePtr<ISound> CreatePartSound(const std::string& name) {
    return common::CInterfacePtr<ISound>(new CSound(kPartSoundChannelSet, name, nullptr, 0));
}

common::CInterfacePtr<ISound> CreateSoundByName(const std::string& name) {
    // The null image sends Play down its by-name path.
    return common::CInterfacePtr<ISound>(new CSound(kFlatSoundChannelSet, name, nullptr, 0));
}

common::CInterfacePtr<ISound> CreateSoundFromMemory(const void* image, int32_t size, const std::string& name) {
    return common::CInterfacePtr<ISound>(new CSound(kFlatSoundChannelSet, name, image, size));
}

}  // namespace partsengine
