#include "sound/sound_data_ogg.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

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

bool CSoundDataOgg::StartDecoder() {
    m_decoder = std::make_unique<SDecoder>();
    m_readPointer = 0;
    const ov_callbacks hooks{&OggReadHook, &OggSeekHook, &OggCloseHook, &OggTellHook};
    if (ov_open_callbacks(this, &m_decoder->file, nullptr, 0, hooks) != 0) {
        m_decoder.reset();
        return false;
    }
    m_decoder->open = true;
    const ogg_int64_t total = ov_pcm_total(&m_decoder->file, -1);
    const vorbis_info* info = ov_info(&m_decoder->file, -1);
    if (total < 0 || !info || info->channels < 1) {
        m_decoder.reset();
        return false;
    }
    const int32_t channels = info->channels;
    const int32_t rate = static_cast<int32_t>(info->rate);
    m_format.SetFormatTag(1);
    m_format.SetChannels(channels);
    m_format.SetSamplesPerSec(rate);
    m_format.SetBitsPerSample(16);
    m_format.SetBlockAlign(channels * 16 / 8);
    m_format.SetAvgBytesPerSec(channels * 2 * rate);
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
    const uint64_t held = CountOggPackets(m_compressed) * halfBlock * widest * 2;
    m_heldBytes = static_cast<uint32_t>(std::min<uint64_t>(held / frameBytes * frameBytes, m_totalBytes));
    m_delivered = 0;
    m_opened = true;
    m_exhausted = false;
    return true;
}

void CSoundDataOgg::DecodeAhead(uint32_t bytes) {
    while (!m_exhausted && m_queuedBytes < bytes) {
        std::vector<uint8_t> chunk(kOggDecodeStep);
        int section = 0;
        const long got = ov_read(&m_decoder->file, reinterpret_cast<char*>(chunk.data()), kOggDecodeStep, 0, 2, 1,
                                 &section);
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
    DecodeAhead(n);
    auto* out = static_cast<uint8_t*>(destination);
    uint32_t copied = 0;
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
    // A stream that ends before its stated length ends there: what it does
    // not hold is not made up as silence.
    m_delivered += copied;
    if (delivered) *delivered = copied;
    return copied > 0;
}

bool CSoundDataOgg::Seek(uint32_t position) {
    if (!m_opened) return false;
    const int32_t bitsTimesChannels = m_format.GetBitsPerSample() * m_format.GetChannels();
    const uint64_t sample = uint64_t{position} * 8 / static_cast<uint64_t>(bitsTimesChannels ? bitsTimesChannels : 32);
    ov_pcm_seek(&m_decoder->file, static_cast<ogg_int64_t>(sample));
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
    m_compressed.clear();
    m_compressed.shrink_to_fit();
    m_decoder.reset();
    m_opened = false;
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
