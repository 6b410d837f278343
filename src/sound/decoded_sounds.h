// What sounds held whole decoded to, through their effect chains, kept for
// loads of the same bytes through the same chain. A channel holding a sound
// whole decodes all of it as it fills: a megabyte of small Ogg links takes
// 0.2 s to decode, and a chain may filter a sound for half a second, which a
// script preparing the sound every frame paid every frame.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sound/sound_data.h"

namespace murrin {

// A sound kept at most this many PCM bytes (a minute and a half of CD-quality
// stereo), and those kept together at most four times that: the decoding is
// read again from them, and a fill that decodes a sound to keep it holds what
// its buffer holds once more until it ends.
inline constexpr uint64_t kKeptDecodedSoundBytes = uint64_t{16} << 20;
inline constexpr uint64_t kKeptDecodedBytes = kKeptDecodedSoundBytes * 4;
inline constexpr size_t kKeptDecodedSounds = 32;

// What decides a decoding: the bytes (what their name finds, their size and
// CRC) and the effect chain (its name, and the count of changes to the
// definitions, the main EX data's list of files included, it was built
// under).
struct SDecodedSoundKey {
    std::string place;
    uint32_t fileBytes = 0;
    uint32_t fileCrc = 0;
    std::string filter;
    uint64_t definitionChanges = 0;

    bool operator==(const SDecodedSoundKey&) const = default;
};

class CDecodedSounds : public std::enable_shared_from_this<CDecodedSounds> {
public:
    // The source to fill a buffer from: the kept decoding of the key when
    // there is one (the source itself still answers for its format and
    // sizes); otherwise the source, whose decoding is kept once a fill has
    // read it whole, front to back, within the bounds.
    common::CInterfacePtr<ISoundData> Serve(ISoundData* source, const SDecodedSoundKey& key);

    // Fills that decoded their sound to keep it, since this was made.
    uint64_t Decodings() const;
    size_t KeptCount() const;
    uint64_t KeptBytes() const;

    // Called by a fill that read its sound whole.
    void Keep(const SDecodedSoundKey& key, std::vector<uint8_t> pcm);

private:
    struct SKept {
        SDecodedSoundKey key;
        std::shared_ptr<const std::vector<uint8_t>> pcm;
    };

    mutable std::mutex m_lock;
    std::vector<SKept> m_kept;  // most recent first
    uint64_t m_bytes = 0;
    uint64_t m_decodings = 0;
};

// Where a load finds, and keeps, the decoding of the sound it holds whole.
struct SDecodedSoundSlot {
    std::shared_ptr<CDecodedSounds> sounds;
    SDecodedSoundKey key;
};

}  // namespace murrin
