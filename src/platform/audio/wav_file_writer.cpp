/*
 * Writes a fixed 44-byte header first, then appends sample bytes behind it and goes back to patch
 * the two size fields. Open, Append and Close share the file handle, a running count of data bytes
 * and a sticky failure flag. That flag stops further appends until another Open creates a file.
 */
#include "platform/audio/wav_file_writer.h"

#include <cstring>
#include <limits>

#include "platform/audio/mixer.h"

namespace platform::audio {
namespace {

void PutWavU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutWavU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

constexpr uint32_t kWavHeaderBytes = 44;

}  // namespace

CWavFileWriter::~CWavFileWriter() { Close(); }

bool CWavFileWriter::Open(const std::string& path) {
    Close();
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file) return false;
    m_dataBytes = 0;
    m_failed = false;
    uint8_t header[kWavHeaderBytes] = {};
    std::memcpy(header, "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file, so a header without samples counts
    // 36.
    PutWavU32(header + 4, kWavHeaderBytes - 8);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutWavU32(header + 16, 16);
    PutWavU16(header + 20, 1);
    PutWavU16(header + 22, 2);
    PutWavU32(header + 24, kMixRate);
    PutWavU32(header + 28, kMixRate * 4);
    PutWavU16(header + 32, 4);
    PutWavU16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    PutWavU32(header + 40, 0);
    if (std::fwrite(header, 1, sizeof header, m_file) != sizeof header || std::fflush(m_file) != 0) {
        m_failed = true;
        return false;
    }
    return true;
}

bool CWavFileWriter::Append(const int16_t* samples, uint32_t frames) {
    if (!m_file || m_failed) return false;
    // Both size fields are 32 bits wide, so the header is counted in too: an empty file has room
    // for 1073741812 frames. The 64-bit sum avoids wrapping.
    const uint64_t room = (uint64_t{std::numeric_limits<uint32_t>::max()} - kWavHeaderBytes - m_dataBytes) / 4;
    if (frames > room) frames = static_cast<uint32_t>(room);
    if (frames == 0) return true;
    // The file is little-endian, as is every machine the runtime runs on.
    if (std::fwrite(samples, 4, frames, m_file) != frames) {
        m_failed = true;
        return false;
    }
    m_dataBytes += frames * 4;
    return WriteSizes();
}

// Patches offsets 4 and 40; after one frame they hold 40 and 4. The last seek returns to the end,
// 48 here, or the next Append would overwrite the start of the file.
bool CWavFileWriter::WriteSizes() {
    uint8_t riff[4], data[4];
    PutWavU32(riff, kWavHeaderBytes - 8 + m_dataBytes);
    PutWavU32(data, m_dataBytes);
    const long end = static_cast<long>(kWavHeaderBytes + uint64_t{m_dataBytes});
    const bool ok = std::fseek(m_file, 4, SEEK_SET) == 0 && std::fwrite(riff, 1, 4, m_file) == 4 &&
                    std::fseek(m_file, 40, SEEK_SET) == 0 && std::fwrite(data, 1, 4, m_file) == 4 &&
                    std::fseek(m_file, end, SEEK_SET) == 0 && std::fflush(m_file) == 0;
    if (!ok) m_failed = true;
    return ok;
}

bool CWavFileWriter::Close() {
    if (!m_file) return !m_failed;
    // After a failed write the sizes are left alone, but the file is still closed.
    bool ok = !m_failed && WriteSizes();
    if (std::fclose(m_file) != 0) ok = false;
    m_file = nullptr;
    return ok;
}

}  // namespace platform::audio
