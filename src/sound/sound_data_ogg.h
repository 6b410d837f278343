// An Ogg Vorbis source, decoded on demand by libvorbisfile from a copy of
// the compressed bytes into 16-bit little-endian PCM.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "sound/sound_data.h"

namespace murrin {

// What the decoder makes for the codebooks of a stream's setup headers,
// every link's: libvorbis keeps each link's books once decoded, and a book
// of a few bytes may state millions of entries or a value vector of 32,768
// floats for each of them. Also the largest book's used entries, which the
// library sorts on the decoding thread's stack (12 bytes each). The
// classification tables of the residues count with the books: every decoder
// makes them again as it starts.
struct SVorbisBookCost {
    uint64_t bytes = 0;
    uint32_t largestBook = 0;
};
SVorbisBookCost VorbisCodebookCost(const uint8_t* data, size_t size);

// Real encoders' books hold at most a few thousand entries and their tables
// a few hundred KB a link.
constexpr uint64_t kVorbisCodebookBytes = uint64_t{64} << 20;
constexpr uint32_t kVorbisBookEntries = 65536;
// Within both limits: a decoder may open over such books.
inline bool VorbisBooksFit(const SVorbisBookCost& books) {
    return books.bytes <= kVorbisCodebookBytes && books.largestBook <= kVorbisBookEntries;
}

// The bytes read since a seek that a seek back to the same place gives again
// without moving the decoder: a stream's loop range (a sound archive's table
// gives it) passes as a seek to its start and a read of its length, and a
// decoder's seek costs tens of microseconds, so a loop of a few frames cost
// a second of decoding a second of sound. Loops longer than this seek once
// a pass, as before.
constexpr uint32_t kOggReplayBytes = 64 * 1024;

// What opening a whole stream finds, which its bytes alone decide: the
// decoder walks every link of a chain for its headers and end as it opens
// (half a second for a megabyte of small links), so a holder that opens the
// same bytes again gives this back and the walk is not made again.
struct SOggOpening {
    int32_t channels = 0;  // 0: nothing found yet
    int32_t rate = 0;
    uint64_t totalSamples = 0;
    uint32_t totalBytes = 0;
    uint32_t heldBytes = 0;
    // The bytes it was found for: an archive entry is kept under its name,
    // and other bytes under that name (another archive, an entry replaced)
    // open as new. Their codebooks are checked before the decoder reads them
    // either way.
    uint32_t fileBytes = 0;
    uint32_t fileCrc = 0;
};

// How many times decoders opened a whole stream, walking its chain, since
// the process started.
uint64_t OggStreamsWalked();
// The CRC-32 of a sound's bytes, which kept openings and decodings are known
// by: about 0.3 ms a megabyte, so a Prepare reads them once.
uint32_t SoundBytesCrc(const void* data, uint32_t bytes);
// How many bytes SoundBytesCrc has read since the process started.
uint64_t SoundBytesCrcRead();

class CSoundDataOgg : public common::SuicideRefCounter<ISoundData> {
public:
    CSoundDataOgg();
    ~CSoundDataOgg() override;

    bool Open(const char* fileName, uint32_t offset, uint32_t size) override;
    bool OpenMemory(const void* data, uint32_t bytes) override;
    // The same bytes as an earlier open that found known: the decoder reads
    // the first link's headers only, and the others as it meets them; it
    // walks the chain only if the stream is sought somewhere else than its
    // start. What it plays is what a fresh open plays. bytesCrc: the bytes'
    // CRC when the caller has it, so that it is not computed again.
    bool OpenMemoryKnown(const void* data, uint32_t bytes, const SOggOpening& known,
                         std::optional<uint32_t> bytesCrc = std::nullopt);
    // What the last open found (channels 0 when it failed).
    SOggOpening Opening();
    bool Close() override;
    bool Read(void* destination, uint32_t bytes, uint32_t* delivered) override;
    bool Seek(uint32_t position) override;
    bool IsOpen() override;
    bool GetFormat(IWaveFormat* format) override;
    int32_t GetPosition() override;
    uint32_t GetSize() override;
    uint32_t GetHeldSize() override;
    uint64_t GetDecoderBytes() override { return m_bookBytes; }

    // The codebooks' cost when the last open was refused for it; zero
    // otherwise.
    const SVorbisBookCost& RefusedCodebooks() const { return m_refusedBooks; }
    // How often the decoder itself was sought since the stream opened.
    uint64_t GetDecoderSeekCount() const { return m_decoderSeeks; }

    // The library's read hooks over the copy.
    size_t ReadCompressed(void* destination, size_t size, size_t count);
    int SeekCompressed(int64_t offset, int origin);
    long TellCompressed() const;

private:
    struct SDecoder;
    // The setup headers' codebooks within what the decoder may make; the
    // copy let go otherwise.
    bool CodebooksFit();
    bool StartDecoder();
    // The decoder over the copy; seekable walks the whole chain.
    bool OpenDecoder(bool seekable);
    // A decoder opened from what was known, made able to seek.
    bool MakeSeekable();
    void SetFormat(int32_t channels, int32_t rate);
    // Decodes until at least bytes are queued or the stream ends.
    void DecodeAhead(uint32_t bytes);

    std::vector<uint8_t> m_compressed;
    // Decoded chunks, oldest first; the head chunk is used from m_headOffset on.
    std::deque<std::vector<uint8_t>> m_queue;
    size_t m_headOffset = 0;
    uint64_t m_queuedBytes = 0;
    std::unique_ptr<SDecoder> m_decoder;
    bool m_opened = false;
    bool m_seekable = false;
    // The link a decoder without seeks last read in.
    int m_link = 0;
    // The decoder gave out before the stream's stated end: that is the
    // sound's end until a seek.
    bool m_exhausted = false;
    CWaveFormat m_format;
    uint64_t m_totalSamples = 0;
    uint32_t m_totalBytes = 0;
    // What the stream's packets can decode to at most.
    uint32_t m_heldBytes = 0;
    uint32_t m_delivered = 0;
    size_t m_readPointer = 0;
    SVorbisBookCost m_refusedBooks;
    uint64_t m_bookBytes = 0;
    // The copy's CRC once Opening worked it out or the open knew it.
    std::optional<uint32_t> m_compressedCrc;
    uint64_t m_decoderSeeks = 0;
    // The bytes read since the last seek to m_anchor, while they stay
    // within kOggReplayBytes: the decoder stands where they end, and a seek
    // to m_anchor reads them again before it.
    bool m_anchored = false;
    uint32_t m_anchor = 0;
    std::vector<uint8_t> m_replay;
};

}  // namespace murrin
