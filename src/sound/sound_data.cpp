#include "sound/sound_data.h"

#include <cstring>

#include "sound/sound_data_ogg.h"
#include "sound/sound_data_wav.h"

namespace murrin {

int DetectSoundFormat(const void* data, uint32_t bytes) {
    if (!data || bytes <= 11) return -1;
    const auto* b = static_cast<const uint8_t*>(data);
    if (std::memcmp(b, "Ogg", 3) == 0) return 1;
    if (std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "WAVE", 4) == 0) return 0;
    return -1;
}

common::CInterfacePtr<ISoundData> CreateSoundData(const void* data, uint32_t bytes, IWaveFormat* format) {
    if (!format) return {};
    common::CInterfacePtr<ISoundData> source;
    switch (DetectSoundFormat(data, bytes)) {
        case 0: source.Attach(new CSoundDataWav()); break;
        case 1: source.Attach(new CSoundDataOgg()); break;
        default: return {};
    }
    if (!source->OpenMemory(data, bytes) || !source->GetFormat(format)) return {};
    return source;
}

}  // namespace murrin
