/*
 * Finds the format and the data chunk of a RIFF WAVE sound and hands out that chunk's bytes
 * unchanged, from an open file or from an in-memory copy of the caller's bytes. Both ways of
 * opening first close what was open, then walk the chunks up to the data chunk, which sets the
 * start, size and cursor that later reads and seeks work from. A non-empty image selects the
 * memory path; otherwise the file is used. The cursor is an absolute offset, while callers'
 * positions count from the data's start.
 */
#include "sound/sound_data_wav.h"

#include <algorithm>
#include <cstring>

namespace murrin {
namespace {

uint32_t WavLe32(const uint8_t* p) {
    // Each byte is widened before its shift: 0x80 or more shifted by 24 would not fit a signed
    // int.
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

uint16_t WavLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The 16 bytes of a "fmt " chunk's body into the record.
void ReadWavFormatBody(const uint8_t* body, IWaveFormat& format) {
    format.SetFormatTag(WavLe16(body));
    format.SetChannels(WavLe16(body + 2));
    format.SetSamplesPerSec(static_cast<int32_t>(WavLe32(body + 4)));
    format.SetAvgBytesPerSec(static_cast<int32_t>(WavLe32(body + 8)));
    format.SetBlockAlign(WavLe16(body + 12));
    format.SetBitsPerSample(WavLe16(body + 14));
}

}  // namespace

CSoundDataWav::~CSoundDataWav() { Close(); }

// The offset and size are ignored. A failed parse closes the file again, because IsOpen looks only
// at the file and the image, not at whether a data chunk was found.
bool CSoundDataWav::Open(const char* fileName, uint32_t, uint32_t) {
    if (!Close()) return false;
    if (!fileName || !m_file.Open(fileName)) return false;
    if (ParseFile()) return true;
    Close();
    return false;
}

bool CSoundDataWav::ParseFile() {
    uint8_t word[4];
    if (!m_file.Read(word, 4) || std::memcmp(word, "RIFF", 4) != 0) return false;
    // The RIFF size is read only to get past it; the chunk walk does not use it.
    if (!m_file.Read(word, 4)) return false;
    if (!m_file.Read(word, 4) || std::memcmp(word, "WAVE", 4) != 0) return false;
    for (;;) {
        uint8_t id[4];
        if (!m_file.Read(id, 4) || !m_file.Read(word, 4)) return false;
        const uint32_t size = WavLe32(word);
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (size != 16) return false;
            uint8_t body[16];
            if (!m_file.Read(body, 16)) return false;
            ReadWavFormatBody(body, m_format);
        } else if (std::memcmp(id, "data", 4) == 0) {
            m_dataSize = size;
            m_dataStart = static_cast<int32_t>(m_file.GetPosition());
            m_cursor = m_file.GetPosition();
            return true;
        } else {
            // Chunks are skipped by their stated size, without the pad byte
            // that odd sizes would carry.
            const uint64_t next = uint64_t{m_file.GetPosition()} + size;
            // The sum is made in 64 bits because a wrapped 32-bit one could point back to an
            // earlier chunk and repeat the walk.
            if (next > UINT32_MAX || !m_file.Seek(static_cast<uint32_t>(next))) return false;
        }
    }
}

bool CSoundDataWav::OpenMemory(const void* data, uint32_t bytes) {
    if (!Close()) return false;
    if (!data || bytes == 0) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    m_image.assign(p, p + bytes);
    if (ParseImage()) return true;
    Close();
    return false;
}

bool CSoundDataWav::ParseImage() {
    const uint64_t size = m_image.size();
    const uint8_t* b = m_image.data();
    if (size <= 3 || std::memcmp(b, "RIFF", 4) != 0) return false;
    if (size <= 11 || std::memcmp(b + 8, "WAVE", 4) != 0) return false;
    if (size <= 15) return false;
    uint64_t at = 12;
    while (at + 4 <= size) {
        // Every chunk's size word must lie inside the image.
        if (at + 8 > size) return false;
        const uint32_t chunkSize = WavLe32(b + at + 4);
        if (std::memcmp(b + at, "fmt ", 4) == 0) {
            if (chunkSize != 16 || at + 24 > size) return false;
            ReadWavFormatBody(b + at + 8, m_format);
            // 8 bytes of chunk header and 16 of body: a fmt chunk right after the 12-byte RIFF
            // header moves at from 12 to 36, and a data chunk there has its bytes start at 44.
            at += 24;
        } else if (std::memcmp(b + at, "data", 4) == 0) {
            // The stated size stands even beyond the image: reads past the
            // image's end fail.
            m_dataSize = chunkSize;
            m_dataStart = static_cast<int32_t>(at + 8);
            m_cursor = at + 8;
            return true;
        } else {
            // A chunk that reaches past the image ends the loop, and the open fails.
            at += 8 + uint64_t{chunkSize};
        }
    }
    return false;
}

bool CSoundDataWav::Close() {
    // When the file fails to close, the remaining state is kept and a new open gives up.
    if (m_file.IsOpen() && !m_file.Close()) return false;
    m_dataSize = 0;
    // -1 stands for no data chunk found; Read, Seek and GetPosition test for it.
    m_dataStart = -1;
    m_cursor = 0;
    m_format.SetFormatTag(0);
    m_format.SetChannels(0);
    m_format.SetSamplesPerSec(0);
    m_format.SetAvgBytesPerSec(0);
    m_format.SetBlockAlign(0);
    m_format.SetBitsPerSample(0);
    m_image.clear();
    m_image.shrink_to_fit();
    return true;
}

bool CSoundDataWav::Read(void* destination, uint32_t bytes, uint32_t* delivered) {
    if (delivered) *delivered = 0;
    if (!IsOpen() || m_dataStart < 0) return false;
    const uint64_t position = m_cursor - static_cast<uint64_t>(m_dataStart);
    if (position >= m_dataSize) return false;
    // The last read is cut short: with 100 bytes of data and the position at 90, a request for 20
    // delivers 10. The next read returns false with 0 delivered.
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(m_dataSize - position, bytes));
    if (!m_image.empty()) {
        // A read that would cross the image's end is refused whole, with nothing copied and the
        // cursor unmoved.
        if (m_cursor + n > m_image.size()) return false;
        if (n) std::memcpy(destination, m_image.data() + m_cursor, n);
    } else if (!m_file.Read(destination, n)) {
        return false;
    }
    m_cursor += n;
    if (delivered) *delivered = n;
    return true;
}

bool CSoundDataWav::Seek(uint32_t position) {
    // The end itself is refused, so an empty data chunk has no valid position.
    if (!IsOpen() || m_dataStart < 0 || position >= m_dataSize) return false;
    const uint64_t target = static_cast<uint64_t>(m_dataStart) + position;
    if (m_image.empty()) {
        if (target > UINT32_MAX || !m_file.Seek(static_cast<uint32_t>(target))) return false;
    }
    m_cursor = target;
    return true;
}

bool CSoundDataWav::IsOpen() { return m_file.IsOpen() || !m_image.empty(); }

bool CSoundDataWav::GetFormat(IWaveFormat* format) {
    if (!format || !IsOpen()) return false;
    CopyWaveFormat(m_format, *format);
    return true;
}

int32_t CSoundDataWav::GetPosition() {
    if (!IsOpen() || m_dataStart < 0) return -1;
    return static_cast<int32_t>(m_cursor - static_cast<uint64_t>(m_dataStart));
}

uint32_t CSoundDataWav::GetSize() { return m_dataSize; }

// The smaller of the stated size and what is stored after the data's start: 1000 stated bytes in a
// 544-byte image starting at 44 give 500.
uint32_t CSoundDataWav::GetHeldSize() {
    if (!IsOpen() || m_dataStart < 0) return 0;
    const uint64_t stored = m_image.empty() ? uint64_t{m_file.GetSize()} : m_image.size();
    const auto start = static_cast<uint64_t>(m_dataStart);
    return static_cast<uint32_t>(std::min<uint64_t>(m_dataSize, stored > start ? stored - start : 0));
}

}  // namespace murrin
