// Writes 16-bit stereo 44100 Hz PCM to a WAV file as it comes. The header's
// sizes are brought up to date after every append, so that the file is a
// complete WAV whenever the runtime ends, in order or not.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace platform::audio {

class CWavFileWriter {
public:
    CWavFileWriter() = default;
    ~CWavFileWriter();
    CWavFileWriter(const CWavFileWriter&) = delete;
    CWavFileWriter& operator=(const CWavFileWriter&) = delete;

    // Creates (or empties) the file; false when it cannot be written.
    bool Open(const std::string& path);
    // Interleaved stereo frames. Frames beyond what a WAV can count are
    // dropped; false once writing has failed.
    bool Append(const int16_t* samples, uint32_t frames);
    // Completes the header and closes; false when a write failed.
    bool Close();
    bool IsOpen() const { return m_file != nullptr; }
    uint32_t DataBytes() const { return m_dataBytes; }

private:
    bool WriteSizes();

    std::FILE* m_file = nullptr;
    uint32_t m_dataBytes = 0;
    bool m_failed = false;
};

}  // namespace platform::audio
