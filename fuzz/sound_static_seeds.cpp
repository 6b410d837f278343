// Writes the seed corpus of the sound fuzz target: WAV images of every
// layout the reader meets and Ogg streams from the test encoder, one with a
// last page stating more than it holds, each behind the byte that picks the
// effect chain.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "tools/sound/sound_fixtures.h"

// Gathers named sound images in one list, then writes each of them six times, once behind each
// chain byte. The WAV images come from a spec filled with tone samples, the Ogg ones from 16-bit
// samples or lists of books. The program exits with 2 when no folder is given, 1 when an image is
// empty or a write fails, and 0 otherwise.
int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    std::vector<std::pair<std::string, std::vector<uint8_t>>> sounds;
    for (uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
        for (uint16_t bits : {uint16_t{8}, uint16_t{16}}) {
            soundtools::SWavSpec spec;
            spec.channels = channels;
            spec.bitsPerSample = bits;
            spec.samplesPerSec = bits == 8 ? 22050 : 44100;
            spec.pcm = soundtools::MakeTonePcm(440, 8000, 2205, spec.samplesPerSec, channels, bits);
            sounds.emplace_back("wav_" + std::to_string(channels) + "_" + std::to_string(bits),
                                soundtools::MakeWav(spec));
        }
    }
    soundtools::SWavSpec layout;
    layout.pcm = soundtools::MakeTonePcm(300, 6000, 441, 44100, 2, 16);
    layout.listChunk = true;
    layout.smplLoop = true;
    layout.loopEnd = 400;
    sounds.emplace_back("wav_chunks", soundtools::MakeWav(layout));
    // Copied from layout, so the list chunk and the loop stay and only the stated data size
    // differs.
    soundtools::SWavSpec claim = layout;
    claim.statedDataSize = 0x0FFFFFFC;
    sounds.emplace_back("wav_claim", soundtools::MakeWav(claim));
    const auto tone = soundtools::Pcm16Of(soundtools::MakeTonePcm(440, 9000, 11025, 44100, 2, 16));
    const auto ogg = soundtools::MakeOgg(tone, 2, 44100);
    sounds.emplace_back("ogg_stereo", ogg);
    // The last page states 66,150,000 samples, 25 minutes at 44100 a second.
    sounds.emplace_back("ogg_claim", soundtools::OggWithLastGranule(ogg, int64_t{44100} * 60 * 25));
    const auto mono = soundtools::Pcm16Of(soundtools::MakeTonePcm(660, 9000, 11025, 22050, 1, 16));
    sounds.emplace_back("ogg_mono", soundtools::MakeOgg(mono, 1, 22050));
    sounds.emplace_back("ogg_books", soundtools::MakeOggOfBooks({{}, {4, 81, false, 1}, {1, 300, true, 2}}, 2));
    sounds.emplace_back("ogg_residues", soundtools::MakeOggOfBooks({{}, {2, 81, false, 1}}, 1, 8, {3, 3, 1}));
    bool ok = true;
    for (const auto& [name, image] : sounds) {
        if (image.empty()) return 1;
        // The target takes this byte modulo its six chain names, so 0 to 5 reach each name once, 0
        // being no chain. A chain added there needs a higher bound here.
        for (uint8_t chain = 0; chain < 6; ++chain)
            ok = ok && fuzzsupport::WriteKindSeed(folder, name + "_fx" + std::to_string(chain), chain, image);
    }
    return ok ? 0 : 1;
}
