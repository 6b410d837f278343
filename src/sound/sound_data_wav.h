// A WAV source: RIFF/WAVE read from a file on demand, or from a copy of a
// memory image.
#pragma once

#include <vector>

#include "foundation/filesystem.h"
#include "sound/sound_data.h"

namespace murrin {

class CSoundDataWav : public common::SuicideRefCounter<ISoundData> {
public:
    CSoundDataWav() = default;
    ~CSoundDataWav() override;

    bool Open(const char* fileName, uint32_t offset, uint32_t size) override;
    bool OpenMemory(const void* data, uint32_t bytes) override;
    bool Close() override;
    bool Read(void* destination, uint32_t bytes, uint32_t* delivered) override;
    bool Seek(uint32_t position) override;
    bool IsOpen() override;
    bool GetFormat(IWaveFormat* format) override;
    int32_t GetPosition() override;
    uint32_t GetSize() override;
    uint32_t GetHeldSize() override;

private:
    bool ParseFile();
    bool ParseImage();

    filesystem::CFile m_file;
    std::vector<uint8_t> m_image;
    uint32_t m_dataSize = 0;
    int32_t m_dataStart = -1;
    uint64_t m_cursor = 0;
    CWaveFormat m_format;
};

}  // namespace murrin
