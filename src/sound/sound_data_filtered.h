// A source passed through a chain of DSP effects. A mono source in front of
// an effect that needs stereo is delivered as stereo.
#pragma once

#include "sound/filter_process.h"
#include "sound/sound_data.h"

namespace murrin {

class CSoundDataFiltered : public common::SuicideRefCounter<ISoundData> {
public:
    // Takes references on source and format; the format record becomes the
    // output format and is adjusted when mono is expanded to stereo.
    CSoundDataFiltered(ISoundData* source, IWaveFormat* format, CFilterChain chain);

    bool Open(const char* fileName, uint32_t offset, uint32_t size) override;
    bool OpenMemory(const void* data, uint32_t bytes) override;
    bool Close() override;
    bool Read(void* destination, uint32_t bytes, uint32_t* delivered) override;
    bool Seek(uint32_t position) override;
    bool IsOpen() override;
    bool GetFormat(IWaveFormat* format) override;
    int32_t GetPosition() override;
    uint32_t GetSize() override;

private:
    common::CInterfacePtr<ISoundData> m_source;
    common::CInterfacePtr<IWaveFormat> m_format;
    CFilterChain m_chain;
    bool m_expand = false;
    std::vector<float> m_left;
    std::vector<float> m_right;
};

}  // namespace murrin
