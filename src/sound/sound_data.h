// Sources of PCM: WAV, Ogg Vorbis and a source passed through effects. A
// source delivers the raw PCM bytes of one sound front to back, from a byte
// position that can be moved; positions and sizes count PCM bytes from the
// first one. A source is used by one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/interface.h"
#include "sound/wave_format.h"

class ISoundData : public IInterface {
public:
    // size 0xFFFFFFFF: the rest of the file (Ogg); WAV ignores offset and size.
    virtual bool Open(const char* fileName, uint32_t offset, uint32_t size) = 0;
    // The bytes are copied.
    virtual bool OpenMemory(const void* data, uint32_t bytes) = 0;
    virtual bool Close() = 0;
    virtual bool Read(void* destination, uint32_t bytes, uint32_t* delivered) = 0;
    virtual bool Seek(uint32_t position) = 0;
    virtual bool IsOpen() = 0;
    virtual bool GetFormat(IWaveFormat* format) = 0;
    // -1 when closed.
    virtual int32_t GetPosition() = 0;
    virtual uint32_t GetSize() = 0;
    // The most PCM bytes the stored data can really give: the size stated,
    // believed only as far as the data goes (a WAV's bytes after its header,
    // what an Ogg's packets can decode to, an effect's tail as far as it is
    // kept). Buffers are sized by the smaller of the two.
    virtual uint32_t GetHeldSize() = 0;
    // What decoding makes beside the PCM, once it starts: an Ogg's codebooks
    // as its headers state them (up to 64 MiB from a few hundred bytes).
    virtual uint64_t GetDecoderBytes() { return 0; }

protected:
    ~ISoundData() = default;
};

namespace murrin {

// The size a buffer may be made for: what the source states, but no more
// than what it holds.
inline uint32_t BelievedSize(ISoundData& source) {
    const uint32_t stated = source.GetSize();
    const uint32_t held = source.GetHeldSize();
    return stated < held ? stated : held;
}

// 0 WAV, 1 Ogg, -1 neither (or 11 bytes or fewer).
int DetectSoundFormat(const void* data, uint32_t bytes);

// What a source over these bytes makes beside the PCM once it decodes (an
// Ogg's codebooks, counted from its headers; 0 for anything else), for a
// holder that is charged before it opens one.
uint64_t SoundDecoderBytes(const void* data, uint32_t bytes);

// True when the bytes alone keep every channel from playing them: they are
// no sound (neither a WAV nor an Ogg), or an Ogg whose codebooks pass their
// limits, or a WAV whose header does not parse or states a format no buffer
// plays. A holder may keep such a refusal for the file that gave the bytes.
bool SoundImageRefused(const void* data, uint32_t bytes);

struct SOggOpening;

// A WAV or Ogg source over a copy of the bytes, its format written into
// format; empty when the format record is missing, the kind unknown or the
// source cannot open. An Ogg refused for what its codebooks would cost is
// logged with the name given. opening, when given, is what an earlier open
// of the same bytes found (an Ogg opens from it), and receives what this
// open found. bytesCrc: the bytes' CRC when the caller has it.
common::CInterfacePtr<ISoundData> CreateSoundData(const void* data, uint32_t bytes, IWaveFormat* format,
                                                  const std::string& name = std::string(),
                                                  SOggOpening* opening = nullptr,
                                                  std::optional<uint32_t> bytesCrc = std::nullopt);

// The source itself for an empty effect name; otherwise the source through
// the named effect chain, which then owns and adjusts the format record. A
// chain past its budget, or a tail cut to its limit, is logged with the
// sound's name. chainWork, when given, receives what the chain costs a
// sample of each channel (0 without one).
common::CInterfacePtr<ISoundData> CreateFilteredSoundData(ISoundData* source, IWaveFormat* format,
                                                          const std::string& effectName,
                                                          const std::string& soundName = std::string(),
                                                          uint32_t* chainWork = nullptr);

}  // namespace murrin
