// Sound fixtures: WAV images of every layout the readers meet (and broken
// ones), generated tones, and Ogg Vorbis streams encoded from PCM.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soundtools {

struct SWavSpec {
    uint16_t formatTag = 1;
    uint16_t channels = 2;
    uint32_t samplesPerSec = 44100;
    uint16_t bitsPerSample = 16;
    std::vector<uint8_t> pcm;
    // Layout knobs.
    uint32_t fmtSize = 16;        // 18 adds a zero cbSize word
    bool dataBeforeFmt = false;
    bool listChunk = false;       // a LIST chunk before "fmt " (odd size, no pad byte)
    bool smplLoop = false;        // a "smpl" chunk with one loop
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    int64_t statedDataSize = -1;  // the "data" size word; -1: the PCM's size
    size_t keepDataBytes = SIZE_MAX;  // PCM bytes actually written
};

std::vector<uint8_t> MakeWav(const SWavSpec& spec);

// A sine of the given frequency and peak (on the 16-bit scale, halved into
// the 8-bit range for 8-bit data), the same on every channel.
std::vector<uint8_t> MakeTonePcm(double hz, double peak, uint32_t frames, uint32_t samplesPerSec, uint16_t channels,
                                 uint16_t bitsPerSample);
// Several such sines of one peak each, added together.
std::vector<uint8_t> MakeTonesPcm(const std::vector<double>& hz, double peak, uint32_t frames, uint32_t samplesPerSec,
                                  uint16_t channels, uint16_t bitsPerSample);

// Interleaved 16-bit samples encoded as Ogg Vorbis (quality -0.1 .. 1);
// empty when the encoder refuses the format.
std::vector<uint8_t> MakeOgg(const std::vector<int16_t>& interleaved, uint32_t channels, uint32_t samplesPerSec,
                             float quality = 0.4f);

// The stream with its last page's granule (the length it states, in
// samples a channel) set to granule, its checksum made good again.
std::vector<uint8_t> OggWithLastGranule(std::vector<uint8_t> ogg, int64_t granule);

// The streams chained one after the other, each link's pages given a
// serial number of its own (its checksums made good again).
std::vector<uint8_t> OggChain(const std::vector<std::vector<uint8_t>>& links);

// One codebook of a hand-made Vorbis setup header. Its entries get the
// lengths of a complete code, as an encoder's do, listed one by one or in
// runs of one length (ordered); map type 1 or 2 reads one-bit values.
struct SVorbisBook {
    uint32_t dim = 1;
    uint32_t entries = 2;
    bool ordered = false;
    uint8_t mapType = 0;
};

// The residues of a setup header: the first, on the first book with one
// partition, is the one the mapping uses; the others, as many more as
// count says, classify into partitions through the group book and are
// never used by a packet.
struct SVorbisResidues {
    uint32_t count = 1;
    uint32_t partitions = 1;
    uint32_t groupBook = 0;
};

// A mono 44100 Hz stream whose setup header holds these books (the first
// serves the floor-less residue and should have dim 1), and packets of
// silence; with more links, that many streams chained, each with them.
std::vector<uint8_t> MakeOggOfBooks(const std::vector<SVorbisBook>& books, uint32_t links = 1,
                                    uint32_t silentPackets = 8, const SVorbisResidues& residues = {});

// Little-endian 16-bit samples of a PCM byte image.
std::vector<int16_t> Pcm16Of(const std::vector<uint8_t>& bytes);

}  // namespace soundtools
