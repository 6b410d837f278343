// A part's sound effect: a small counted object that plays one sound on one
// multi-channel set of the sound engine's player whenever asked, each time
// on a free channel of the set, so that repeated plays overlap. Part objects
// keep one for the cursor-over sound and one for the click sound; flat
// animations keep them for their sound keys, by name or as an image in
// memory. Sounds already playing belong to the player's channels and outlive
// the object.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "foundation/interface.h"

namespace partsengine {

// The player's multi-channel sets of part sounds and of flat sounds.
inline constexpr int32_t kPartSoundChannelSet = 3;
inline constexpr int32_t kFlatSoundChannelSet = 2;

class ISound : public IInterface {
public:
    // False without the sound engine's player, or when it refuses.
    virtual bool Play() = 0;

protected:
    ~ISound() = default;
};

class CSound final : public common::SuicideRefCounter<ISound> {
public:
    // An image that is not null is played in place of the name, which then
    // only names it in log lines; it is not owned.
    CSound(int32_t channelSet, std::string name, const void* image, int32_t imageSize)
        : m_channelSet(channelSet), m_name(std::move(name)), m_image(image), m_imageSize(imageSize) {}
    ~CSound() override = default;

    bool Play() override;

private:
    int32_t m_channelSet;
    std::string m_name;
    const void* m_image;
    int32_t m_imageSize;
};

// Each holds the one reference of a new object.
common::CInterfacePtr<ISound> CreatePartSound(const std::string& name);
common::CInterfacePtr<ISound> CreateSoundByName(const std::string& name);
// The caller keeps the image alive as long as the sound; the name is what the
// sound engine's log lines call it.
common::CInterfacePtr<ISound> CreateSoundFromMemory(const void* image, int32_t size, const std::string& name = {});

}  // namespace partsengine
