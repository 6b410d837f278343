#include "sound/sound_data_ogg.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "foundation/compression.h"
#include "foundation/filesystem.h"

namespace murrin {

struct CSoundDataOgg::SDecoder {
    OggVorbis_File file{};
    bool open = false;
    ~SDecoder() {
        if (open) ov_clear(&file);
    }
};

namespace {

constexpr uint32_t kOggDecodeStep = 4096;

std::atomic<uint64_t> g_streamsWalked{0};
std::atomic<uint64_t> g_crcBytesRead{0};

// The packets that end on a page whose checksum holds: the decoder reads no
// others. The last page's granule states the stream's length, but a packet
// decodes to at most half the long block, so what the packets can hold
// bounds what is believed.
uint64_t CountOggPackets(const std::vector<uint8_t>& bytes) {
    constexpr size_t kFeed = 65536;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    uint64_t packets = 0;
    size_t at = 0;
    for (;;) {
        ogg_page page;
        const int found = ogg_sync_pageout(&sync, &page);
        if (found == 1) {
            packets += static_cast<uint64_t>(std::max(ogg_page_packets(&page), 0));
            continue;
        }
        if (found < 0) continue;
        if (at >= bytes.size()) break;
        const size_t n = std::min(kFeed, bytes.size() - at);
        char* buffer = ogg_sync_buffer(&sync, static_cast<long>(n));
        if (!buffer) break;
        std::memcpy(buffer, bytes.data() + at, n);
        ogg_sync_wrote(&sync, static_cast<long>(n));
        at += n;
    }
    ogg_sync_clear(&sync);
    return packets;
}

// Bits in v, as the library counts them.
int VorbisBits(uint64_t v) {
    int bits = 0;
    for (; v != 0; v >>= 1) ++bits;
    return bits;
}

// The values a lattice book (map type 1) reads: the largest v whose dim-th
// power is at most the entries.
uint64_t VorbisLatticeValues(uint64_t entries, uint64_t dim) {
    if (dim == 0 || entries == 0) return 0;
    const auto fits = [&](uint64_t base) {
        uint64_t power = 1;
        for (uint64_t i = 0; i < dim; ++i) {
            if (power > entries / base) return false;
            power *= base;
        }
        return true;
    };
    uint64_t v = std::max<uint64_t>(1, static_cast<uint64_t>(std::pow(static_cast<double>(entries), 1.0 / static_cast<double>(dim))));
    while (v > 1 && !fits(v)) --v;
    while (fits(v + 1)) ++v;
    return v;
}

// One book of a setup header, read as the library reads it, charged with
// what the library makes for it: its length list and quantized values as
// parsed, then for each used entry its code, list, index and length, and
// its value vector of dim floats. False where the library stops reading.
// A book's shape, which the residues that classify through it read.
struct SVorbisBookShape {
    long dim = 0;
    long entries = 0;
};

bool ChargeVorbisBook(oggpack_buffer& bits, SVorbisBookCost& cost, std::vector<SVorbisBookShape>& shapes) {
    constexpr uint64_t kBookRecordBytes = 1024;  // the records and the first lookup table
    if (oggpack_read(&bits, 24) != 0x564342) return false;
    const long dim = oggpack_read(&bits, 16);
    const long entries = oggpack_read(&bits, 24);
    if (dim < 0 || entries < 0 || VorbisBits(static_cast<uint64_t>(dim)) + VorbisBits(static_cast<uint64_t>(entries)) > 24)
        return false;
    shapes.push_back({dim, entries});
    cost.bytes += kBookRecordBytes + static_cast<uint64_t>(entries);
    uint64_t used = 0;
    const long ordered = oggpack_read(&bits, 1);
    if (ordered == 0) {
        const long sparse = oggpack_read(&bits, 1);
        if (sparse < 0) return false;
        // The library finds the lengths' bits in the packet before it makes their list.
        if ((entries * (sparse ? 1 : 5) + 7) >> 3 > bits.storage - oggpack_bytes(&bits)) return false;
        for (long i = 0; i < entries; ++i) {
            if (sparse && oggpack_read(&bits, 1) == 0) continue;
            if (oggpack_read(&bits, 5) < 0) return false;
            ++used;
        }
    } else if (ordered == 1) {
        // Runs of entries of one length each, the length one more a run.
        long length = oggpack_read(&bits, 5) + 1;
        if (length == 0) return false;
        for (long i = 0; i < entries;) {
            const long run = oggpack_read(&bits, VorbisBits(static_cast<uint64_t>(entries - i)));
            if (run < 0 || length > 32 || run > entries - i || (run > 0 && ((run - 1) >> (length - 1)) > 1)) return false;
            i += run;
            ++length;
        }
        used = static_cast<uint64_t>(entries);
    } else {
        return false;
    }
    cost.largestBook = std::max(cost.largestBook, static_cast<uint32_t>(used));
    cost.bytes += used * 16;
    const long mapType = oggpack_read(&bits, 4);
    if (mapType == 0) return true;
    if (mapType != 1 && mapType != 2) return false;
    oggpack_read(&bits, 32);
    oggpack_read(&bits, 32);
    const long quantBits = oggpack_read(&bits, 4) + 1;
    if (oggpack_read(&bits, 1) < 0) return false;
    const uint64_t values = mapType == 1 ? VorbisLatticeValues(static_cast<uint64_t>(entries), static_cast<uint64_t>(dim))
                                         : static_cast<uint64_t>(entries) * static_cast<uint64_t>(dim);
    if ((values * static_cast<uint64_t>(quantBits) + 7) >> 3 > static_cast<uint64_t>(bits.storage - oggpack_bytes(&bits)))
        return false;
    cost.bytes += values * 8 + used * static_cast<uint64_t>(dim) * 4;
    oggpack_adv(&bits, static_cast<int>(values * static_cast<uint64_t>(quantBits)));
    return true;
}

// A floor of the setup header read past as the library reads it; false
// where the library stops.
bool SkipVorbisFloor(oggpack_buffer& bits, long books) {
    const long type = oggpack_read(&bits, 16);
    if (type == 0) {
        oggpack_adv(&bits, 8 + 16 + 16 + 6 + 8);
        const long count = oggpack_read(&bits, 4) + 1;
        for (long i = 0; i < count; ++i)
            if (oggpack_read(&bits, 8) < 0) return false;
        return true;
    }
    if (type != 1) return false;
    const long partitions = oggpack_read(&bits, 5);
    if (partitions < 0) return false;
    long classOf[32] = {};
    long maxClass = -1;
    for (long j = 0; j < partitions; ++j) {
        classOf[j] = oggpack_read(&bits, 4);
        if (classOf[j] < 0) return false;
        maxClass = std::max(maxClass, classOf[j]);
    }
    long classDim[16] = {};
    for (long j = 0; j <= maxClass; ++j) {
        classDim[j] = oggpack_read(&bits, 3) + 1;
        const long subs = oggpack_read(&bits, 2);
        if (subs < 0) return false;
        if (subs != 0) {
            const long book = oggpack_read(&bits, 8);
            if (book < 0 || book >= books) return false;
        }
        for (long k = 0; k < (1L << subs); ++k) {
            const long book = oggpack_read(&bits, 8) - 1;
            if (book < -1 || book >= books) return false;
        }
    }
    oggpack_adv(&bits, 2);
    const long rangeBits = oggpack_read(&bits, 4);
    if (rangeBits < 0) return false;
    long posts = 0;
    for (long j = 0; j < partitions; ++j) {
        posts += classDim[classOf[j]];
        if (posts > 63) return false;
        oggpack_adv(&bits, static_cast<int>(classDim[classOf[j]] * rangeBits));
    }
    return oggpack_bytes(&bits) <= bits.storage;
}

// A residue, charged with the classification table each decoder makes for
// it as it starts (the groupbook's dim words for each of partitions^dim
// classes, every one its own allocation): a setup header of a few hundred
// bytes may state 64 residues of 65,536 classes of 16 words, hundreds of MB
// made again by every decoder and every link met. False where the library
// stops.
bool ChargeVorbisResidue(oggpack_buffer& bits, SVorbisBookCost& cost, const std::vector<SVorbisBookShape>& books) {
    constexpr uint64_t kAllocationBytes = 32;  // an allocation's own record and its pointer
    const long type = oggpack_read(&bits, 16);
    if (type < 0 || type > 2) return false;
    oggpack_adv(&bits, 24 * 3);
    const long partitions = oggpack_read(&bits, 6) + 1;
    const long groupBook = oggpack_read(&bits, 8);
    if (partitions <= 0 || groupBook < 0) return false;
    long stages = 0;
    for (long j = 0; j < partitions; ++j) {
        long cascade = oggpack_read(&bits, 3);
        const long more = oggpack_read(&bits, 1);
        if (more < 0) return false;
        if (more) {
            const long high = oggpack_read(&bits, 5);
            if (high < 0) return false;
            cascade |= high << 3;
        }
        stages += __builtin_popcountl(static_cast<unsigned long>(cascade));
    }
    for (long j = 0; j < stages; ++j)
        if (oggpack_read(&bits, 8) < 0) return false;
    if (groupBook >= static_cast<long>(books.size())) return false;
    const SVorbisBookShape& shape = books[static_cast<size_t>(groupBook)];
    if (shape.dim < 1) return false;
    uint64_t classes = 1;
    for (long d = 0; d < shape.dim; ++d) {
        classes *= static_cast<uint64_t>(partitions);
        if (classes > static_cast<uint64_t>(shape.entries)) return false;
    }
    cost.bytes += classes * (kAllocationBytes + static_cast<uint64_t>(shape.dim) * 4) +
                  static_cast<uint64_t>(partitions) * kAllocationBytes;
    return true;
}

void ChargeVorbisSetup(const ogg_packet& packet, SVorbisBookCost& cost) {
    oggpack_buffer bits;
    oggpack_readinit(&bits, packet.packet, static_cast<int>(packet.bytes));
    if (packet.bytes < 7 || packet.packet[0] != 5 || std::memcmp(packet.packet + 1, "vorbis", 6) != 0) return;
    oggpack_adv(&bits, 7 * 8);
    const long books = oggpack_read(&bits, 8) + 1;
    std::vector<SVorbisBookShape> shapes;
    for (long i = 0; i < books; ++i)
        if (!ChargeVorbisBook(bits, cost, shapes)) return;
    const long times = oggpack_read(&bits, 6) + 1;
    for (long i = 0; i < times; ++i)
        if (oggpack_read(&bits, 16) != 0) return;
    const long floors = oggpack_read(&bits, 6) + 1;
    for (long i = 0; i < floors; ++i)
        if (floors <= 0 || !SkipVorbisFloor(bits, books)) return;
    const long residues = oggpack_read(&bits, 6) + 1;
    for (long i = 0; i < residues; ++i)
        if (residues <= 0 || !ChargeVorbisResidue(bits, cost, shapes)) return;
}

bool IsVorbisFirstPage(const ogg_page& page) {
    return ogg_page_bos(&page) && page.body_len >= 7 && page.body[0] == 1 &&
           std::memcmp(page.body + 1, "vorbis", 6) == 0;
}

}  // namespace

// Pages as the decoder meets them front to back: each link's first Vorbis
// stream (the first of a link's opening pages that is one) up to its third
// packet, the setup header. One stream is followed at a time, as the
// decoder does.
SVorbisBookCost VorbisCodebookCost(const uint8_t* data, size_t size) {
    constexpr size_t kFeed = 65536;
    SVorbisBookCost cost;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    ogg_stream_state stream;
    bool following = false, previousOpening = false;
    int packets = 0;
    size_t at = 0;
    for (;;) {
        ogg_page page;
        const int found = ogg_sync_pageout(&sync, &page);
        if (found < 0) continue;
        if (found == 0) {
            if (at >= size) break;
            const size_t n = std::min(kFeed, size - at);
            char* buffer = ogg_sync_buffer(&sync, static_cast<long>(n));
            if (!buffer) break;
            std::memcpy(buffer, data + at, n);
            ogg_sync_wrote(&sync, static_cast<long>(n));
            at += n;
            continue;
        }
        const bool opening = ogg_page_bos(&page) != 0;
        // A new link, or the first Vorbis stream among a link's opening pages.
        if (IsVorbisFirstPage(page) && (!previousOpening || !following || packets >= 3)) {
            if (following) ogg_stream_clear(&stream);
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            following = true;
            packets = 0;
        }
        previousOpening = opening;
        if (!following || packets >= 3 || ogg_stream_pagein(&stream, &page) != 0) continue;
        ogg_packet packet;
        int out;
        while (packets < 3 && (out = ogg_stream_packetout(&stream, &packet)) != 0) {
            if (out < 0) continue;
            if (++packets == 3) ChargeVorbisSetup(packet, cost);
        }
    }
    if (following) ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return cost;
}

namespace {

size_t OggReadHook(void* destination, size_t size, size_t count, void* source) {
    return static_cast<CSoundDataOgg*>(source)->ReadCompressed(destination, size, count);
}

int OggSeekHook(void* source, ogg_int64_t offset, int origin) {
    return static_cast<CSoundDataOgg*>(source)->SeekCompressed(offset, origin);
}

int OggCloseHook(void*) { return 0; }

long OggTellHook(void* source) { return static_cast<CSoundDataOgg*>(source)->TellCompressed(); }

}  // namespace

CSoundDataOgg::CSoundDataOgg() = default;

CSoundDataOgg::~CSoundDataOgg() { Close(); }

size_t CSoundDataOgg::ReadCompressed(void* destination, size_t size, size_t count) {
    if (size == 0) return 0;
    const size_t left = m_compressed.size() - m_readPointer;
    const size_t items = std::min(count, left / size);
    std::memcpy(destination, m_compressed.data() + m_readPointer, items * size);
    m_readPointer += items * size;
    return items;
}

int CSoundDataOgg::SeekCompressed(int64_t offset, int origin) {
    int64_t base;
    switch (origin) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = static_cast<int64_t>(m_readPointer); break;
        case SEEK_END: base = static_cast<int64_t>(m_compressed.size()); break;
        default: return -1;
    }
    const int64_t target = std::clamp<int64_t>(base + offset, 0, static_cast<int64_t>(m_compressed.size()));
    m_readPointer = static_cast<size_t>(target);
    return 0;
}

long CSoundDataOgg::TellCompressed() const { return static_cast<long>(m_readPointer); }

bool CSoundDataOgg::Open(const char* fileName, uint32_t offset, uint32_t size) {
    Close();
    filesystem::CFile file;
    if (!fileName || !file.Open(fileName)) return false;
    if (size == 0xFFFFFFFFu) size = file.GetSize();
    // The copy is never larger than the file holds from the offset.
    if (size == 0 || offset >= file.GetSize() || uint64_t{offset} + size > file.GetSize()) return false;
    m_compressed.resize(size);
    const bool read = file.Seek(offset) && file.Read(m_compressed.data(), size);
    file.Close();
    if (!read) {
        m_compressed.clear();
        return false;
    }
    return StartDecoder();
}

bool CSoundDataOgg::OpenMemory(const void* data, uint32_t bytes) {
    Close();
    if (!data || bytes == 0) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    m_compressed.assign(p, p + bytes);
    return StartDecoder();
}

uint64_t OggStreamsWalked() { return g_streamsWalked.load(std::memory_order_relaxed); }

uint32_t SoundBytesCrc(const void* data, uint32_t bytes) {
    g_crcBytesRead.fetch_add(bytes, std::memory_order_relaxed);
    return quibb::ComputeCrc32(data, bytes);
}

uint64_t SoundBytesCrcRead() { return g_crcBytesRead.load(std::memory_order_relaxed); }

bool CSoundDataOgg::OpenDecoder(bool seekable) {
    if (seekable) g_streamsWalked.fetch_add(1, std::memory_order_relaxed);
    m_decoder = std::make_unique<SDecoder>();
    m_readPointer = 0;
    // Without a seek hook the library reads the first link's headers only.
    const ov_callbacks hooks = seekable ? ov_callbacks{&OggReadHook, &OggSeekHook, &OggCloseHook, &OggTellHook}
                                        : ov_callbacks{&OggReadHook, nullptr, &OggCloseHook, nullptr};
    if (ov_open_callbacks(this, &m_decoder->file, nullptr, 0, hooks) != 0) {
        m_decoder.reset();
        return false;
    }
    m_decoder->open = true;
    m_seekable = seekable;
    m_link = m_decoder->file.current_link;
    return true;
}

void CSoundDataOgg::SetFormat(int32_t channels, int32_t rate) {
    m_format.SetFormatTag(1);
    m_format.SetChannels(channels);
    m_format.SetSamplesPerSec(rate);
    m_format.SetBitsPerSample(16);
    m_format.SetBlockAlign(channels * 16 / 8);
    m_format.SetAvgBytesPerSec(channels * 2 * rate);
}

bool CSoundDataOgg::CodebooksFit() {
    // The library decodes every codebook a setup header states as it opens
    // the stream, and sorts a book's entries on the stack.
    const SVorbisBookCost books = VorbisCodebookCost(m_compressed.data(), m_compressed.size());
    if (!VorbisBooksFit(books)) {
        m_refusedBooks = books;
        m_compressed.clear();
        m_compressed.shrink_to_fit();
        return false;
    }
    m_bookBytes = books.bytes;
    return true;
}

bool CSoundDataOgg::StartDecoder() {
    if (!CodebooksFit() || !OpenDecoder(true)) return false;
    const ogg_int64_t total = ov_pcm_total(&m_decoder->file, -1);
    const vorbis_info* info = ov_info(&m_decoder->file, -1);
    if (total < 0 || !info || info->channels < 1) {
        m_decoder.reset();
        return false;
    }
    const int32_t channels = info->channels;
    SetFormat(channels, static_cast<int32_t>(info->rate));
    m_totalSamples = static_cast<uint64_t>(total);
    // Positions are 32-bit: a longer stream is delivered up to that limit.
    const uint64_t frameBytes = static_cast<uint64_t>(channels) * 2;
    const uint64_t limit = 0xFFFFFFFFu / frameBytes * frameBytes;
    m_totalBytes = static_cast<uint32_t>(std::min<uint64_t>(m_totalSamples * frameBytes, limit));
    // Every link's long block and channels, the largest of each.
    uint64_t halfBlock = 0, widest = static_cast<uint64_t>(channels);
    const long links = ov_streams(&m_decoder->file);
    for (long link = 0; link < links; ++link) {
        vorbis_info* linkInfo = ov_info(&m_decoder->file, static_cast<int>(link));
        if (!linkInfo) continue;
        halfBlock = std::max<uint64_t>(halfBlock, static_cast<uint64_t>(std::max(vorbis_info_blocksize(linkInfo, 1), 0)) / 2);
        widest = std::max<uint64_t>(widest, static_cast<uint64_t>(std::max(linkInfo->channels, 0)));
    }
    // Opening a chained stream leaves the library past its first link when
    // that link's sound fits one page, as a short one does: the first read
    // would start at the second. A seek to the start decodes every link.
    if (links > 1) ov_pcm_seek(&m_decoder->file, 0);
    const uint64_t held = CountOggPackets(m_compressed) * halfBlock * widest * 2;
    m_heldBytes = static_cast<uint32_t>(std::min<uint64_t>(held / frameBytes * frameBytes, m_totalBytes));
    m_delivered = 0;
    m_opened = true;
    m_exhausted = false;
    return true;
}

bool CSoundDataOgg::OpenMemoryKnown(const void* data, uint32_t bytes, const SOggOpening& known,
                                    std::optional<uint32_t> bytesCrc) {
    Close();
    if (!data || bytes == 0) return false;
    const bool mayBeKnown = known.channels >= 1 && bytes == known.fileBytes;
    if (mayBeKnown && !bytesCrc) bytesCrc = SoundBytesCrc(data, bytes);
    if (!mayBeKnown || *bytesCrc != known.fileCrc) {
        // What this open finds is then kept under the CRC already had.
        const bool opened = OpenMemory(data, bytes);
        m_compressedCrc = bytesCrc;
        return opened;
    }
    const auto* p = static_cast<const uint8_t*>(data);
    m_compressed.assign(p, p + bytes);
    // Checked as at every open: a CRC is no proof that the bytes are those.
    if (!CodebooksFit()) return false;
    const vorbis_info* info = OpenDecoder(false) ? ov_info(&m_decoder->file, -1) : nullptr;
    // Bytes that are not those it was known for open as new.
    if (!info || info->channels != known.channels || info->rate != known.rate) {
        m_decoder.reset();
        return StartDecoder();
    }
    SetFormat(known.channels, known.rate);
    m_compressedCrc = known.fileCrc;
    m_totalSamples = known.totalSamples;
    m_totalBytes = known.totalBytes;
    m_heldBytes = known.heldBytes;
    m_delivered = 0;
    m_opened = true;
    m_exhausted = false;
    return true;
}

SOggOpening CSoundDataOgg::Opening() {
    if (!m_opened) return {};
    if (!m_compressedCrc)
        m_compressedCrc = SoundBytesCrc(m_compressed.data(), static_cast<uint32_t>(m_compressed.size()));
    return SOggOpening{m_format.GetChannels(),
                       m_format.GetSamplesPerSec(),
                       m_totalSamples,
                       m_totalBytes,
                       m_heldBytes,
                       static_cast<uint32_t>(m_compressed.size()),
                       *m_compressedCrc};
}

bool CSoundDataOgg::MakeSeekable() {
    m_decoder.reset();
    return OpenDecoder(true);
}

void CSoundDataOgg::DecodeAhead(uint32_t bytes) {
    while (!m_exhausted && m_queuedBytes < bytes) {
        std::vector<uint8_t> chunk(kOggDecodeStep);
        int section = 0;
        const long got = ov_read(&m_decoder->file, reinterpret_cast<char*>(chunk.data()), kOggDecodeStep, 0, 2, 1,
                                 &section);
        // A decoder without seeks tells a hole as it enters each new link,
        // where one that seeks steps from link to link: only that one is
        // passed over.
        if (got == OV_HOLE && !m_seekable && m_decoder->file.current_link != m_link) {
            m_link = m_decoder->file.current_link;
            continue;
        }
        if (got < 1) {
            m_exhausted = true;
            break;
        }
        chunk.resize(static_cast<size_t>(got));
        m_queuedBytes += chunk.size();
        m_queue.push_back(std::move(chunk));
    }
}

bool CSoundDataOgg::Read(void* destination, uint32_t bytes, uint32_t* delivered) {
    if (delivered) *delivered = 0;
    if (!m_opened || m_delivered >= m_totalBytes) return false;
    const uint32_t n = std::min(bytes, m_totalBytes - m_delivered);
    auto* out = static_cast<uint8_t*>(destination);
    uint32_t copied = 0;
    if (m_anchored && m_delivered - m_anchor < m_replay.size()) {
        const size_t at = m_delivered - m_anchor;
        copied = static_cast<uint32_t>(std::min<size_t>(n, m_replay.size() - at));
        std::memcpy(out, m_replay.data() + at, copied);
    }
    // The decoder stands where the bytes read again end.
    const uint32_t decoded = copied;
    if (copied < n) DecodeAhead(n - copied);
    while (copied < n && !m_queue.empty()) {
        std::vector<uint8_t>& head = m_queue.front();
        const size_t take = std::min<size_t>(n - copied, head.size() - m_headOffset);
        std::memcpy(out + copied, head.data() + m_headOffset, take);
        copied += static_cast<uint32_t>(take);
        m_headOffset += take;
        m_queuedBytes -= take;
        if (m_headOffset == head.size()) {
            m_queue.pop_front();
            m_headOffset = 0;
        }
    }
    if (m_anchored && copied > decoded) {
        if (m_replay.size() + (copied - decoded) > kOggReplayBytes) {
            m_anchored = false;
            m_replay.clear();
        } else {
            m_replay.insert(m_replay.end(), out + decoded, out + copied);
        }
    }
    // A stream that ends before its stated length ends there: what it does
    // not hold is not made up as silence.
    m_delivered += copied;
    if (delivered) *delivered = copied;
    return copied > 0;
}

bool CSoundDataOgg::Seek(uint32_t position) {
    if (!m_opened) return false;
    if (!m_seekable) {
        // Nothing read yet: the decoder stands where a seek of it to the
        // start would leave it.
        if (position == 0 && m_delivered == 0 && m_queue.empty()) {
            m_anchored = true;
            m_anchor = 0;
            m_replay.clear();
            return true;
        }
        if (!MakeSeekable()) {
            m_opened = false;
            return false;
        }
    }
    // Back to the place of the last seek: the bytes read since are what a
    // seek of the decoder would decode again.
    if (m_anchored && position == m_anchor) {
        m_delivered = position;
        return true;
    }
    const int32_t bitsTimesChannels = m_format.GetBitsPerSample() * m_format.GetChannels();
    const uint64_t sample = uint64_t{position} * 8 / static_cast<uint64_t>(bitsTimesChannels ? bitsTimesChannels : 32);
    ++m_decoderSeeks;
    // Only a seek that landed decodes the same bytes each time.
    m_anchored = ov_pcm_seek(&m_decoder->file, static_cast<ogg_int64_t>(sample)) == 0;
    m_anchor = position;
    m_replay.clear();
    m_queue.clear();
    m_headOffset = 0;
    m_queuedBytes = 0;
    m_exhausted = false;
    m_delivered = position;
    return true;
}

bool CSoundDataOgg::IsOpen() { return m_opened; }

bool CSoundDataOgg::GetFormat(IWaveFormat* format) {
    if (!format) return false;
    CopyWaveFormat(m_format, *format);
    return true;
}

int32_t CSoundDataOgg::GetPosition() { return static_cast<int32_t>(m_delivered); }

uint32_t CSoundDataOgg::GetSize() { return m_totalBytes; }

uint32_t CSoundDataOgg::GetHeldSize() { return m_heldBytes; }

bool CSoundDataOgg::Close() {
    m_refusedBooks = {};
    m_bookBytes = 0;
    m_decoderSeeks = 0;
    m_anchored = false;
    m_replay.clear();
    m_compressed.clear();
    m_compressed.shrink_to_fit();
    m_decoder.reset();
    m_opened = false;
    m_seekable = false;
    m_compressedCrc.reset();
    m_exhausted = false;
    m_queue.clear();
    m_headOffset = 0;
    m_queuedBytes = 0;
    m_delivered = 0;
    m_totalBytes = 0;
    m_heldBytes = 0;
    m_totalSamples = 0;
    m_readPointer = 0;
    return true;
}

}  // namespace murrin
