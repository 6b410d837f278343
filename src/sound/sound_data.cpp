/*
 * Recognizes WAV and Ogg images by their first bytes and builds PCM sources over them. The cost
 * count, the refusal test and the source factory all branch on that one detection, so they agree
 * on what a sound is. The first two let a caller judge bytes before a source is made for playing.
 */
#include "sound/sound_data.h"

#include <cstring>

#include "foundation/format.h"
#include "foundation/logline.h"
#include "platform/text/codepage.h"
#include "sound/buffer_thread.h"
#include "sound/sound_data_ogg.h"
#include "sound/sound_data_wav.h"
#include "sound/sound_told_lines.h"
#include "sound/wave_format.h"

namespace murrin {

int DetectSoundFormat(const void* data, uint32_t bytes) {
    // The WAVE tag fills bytes 8 to 11, so 12 bytes are the least that can be compared.
    if (!data || bytes <= 11) return -1;
    const auto* b = static_cast<const uint8_t*>(data);
    if (std::memcmp(b, "Ogg", 3) == 0) return 1;
    if (std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "WAVE", 4) == 0) return 0;
    return -1;
}

uint64_t SoundDecoderBytes(const void* data, uint32_t bytes) {
    if (DetectSoundFormat(data, bytes) != 1) return 0;
    return VorbisCodebookCost(static_cast<const uint8_t*>(data), bytes).bytes;
}

bool SoundImageRefused(const void* data, uint32_t bytes) {
    const int format = DetectSoundFormat(data, bytes);
    if (format < 0) return true;
    // Only the codebook cost is judged, so false does not promise that the Ogg opens.
    if (format == 1) return !VorbisBooksFit(VorbisCodebookCost(static_cast<const uint8_t*>(data), bytes));
    // A WAV is told by its header alone: one that does not parse, or states
    // a format no buffer plays, is refused by every channel.
    CSoundDataWav wav;
    common::CInterfacePtr<CWaveFormat> stated(new CWaveFormat());
    return !wav.OpenMemory(data, bytes) || !wav.GetFormat(stated.Get()) || !IsBufferFormat(*stated.Get());
}

common::CInterfacePtr<ISoundData> CreateSoundData(const void* data, uint32_t bytes, IWaveFormat* format,
                                                  const std::string& name, SOggOpening* opening,
                                                  std::optional<uint32_t> bytesCrc) {
    if (!format) return {};
    common::CInterfacePtr<ISoundData> source;
    // Borrowed view of the object source owns, for the calls only an Ogg has; null means a WAV.
    CSoundDataOgg* ogg = nullptr;
    switch (DetectSoundFormat(data, bytes)) {
        case 0: source.Attach(new CSoundDataWav()); break;
        case 1: source.Attach(ogg = new CSoundDataOgg()); break;
        default: return {};
    }
    const bool opened =
        ogg && opening ? ogg->OpenMemoryKnown(data, bytes, *opening, bytesCrc) : source->OpenMemory(data, bytes);
    // Runs after a failed open too, when an Ogg gives an empty record, so findings from an earlier
    // open do not linger.
    if (opening) *opening = ogg ? ogg->Opening() : SOggOpening{};
    if (!opened) {
        const SVorbisBookCost refused = ogg ? ogg->RefusedCodebooks() : SVorbisBookCost{};
        const std::string shown = name.empty() ? platform::text::Utf8ToCodePageLossy("（メモリ上のデータ）") : name;
        // The entry limit is tested first: an image past both limits gets one line, about its
        // largest book.
        if (refused.largestBook > kVorbisBookEntries)
            WriteSoundLine(common::Format(
                platform::text::Utf8ToCodePageLossy("サウンド【%s】の Vorbis 符号帳に %u 項目のものがあるため（上限 %u 項目）、読み込みません"),
                shown.c_str(), refused.largestBook, kVorbisBookEntries));
        else if (refused.bytes > kVorbisCodebookBytes)
            WriteSoundLine(common::Format(
                platform::text::Utf8ToCodePageLossy("サウンド【%s】の Vorbis 符号帳と残差の分類表は %llu バイトになるため（上限 %llu バイト）、読み込みません"),
                shown.c_str(), static_cast<unsigned long long>(refused.bytes),
                static_cast<unsigned long long>(kVorbisCodebookBytes)));
        return {};
    }
    // The caller's record is first written here, so the earlier failures leave it untouched.
    if (!source->GetFormat(format)) return {};
    return source;
}

}  // namespace murrin
