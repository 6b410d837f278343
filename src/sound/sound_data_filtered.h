// A source passed through a chain of DSP effects. A mono source in front of
// an effect that needs stereo is delivered as stereo.
#pragma once

#include "sound/filter_process.h"
#include "sound/sound_data.h"

#include <string>

namespace murrin {

class CSoundDataFiltered : public common::SuicideRefCounter<ISoundData> {
public:
    // Takes references on source and format; the format record becomes the
    // output format and is adjusted when mono is expanded to stereo. A tail
    // cut to its limit is logged under that name.
    CSoundDataFiltered(ISoundData* source, IWaveFormat* format, CFilterChain chain,
                       const std::string& loggedName = std::string());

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
    uint64_t GetDecoderBytes() override;

    // The frames of tail kept after the source's end.
    uint32_t KeptTail() const { return m_keptTail; }

private:
    // Bytes of the source's as delivered (doubled when mono is expanded),
    // and the kept tail after them.
    uint32_t WithKeptTail(uint32_t sourceBytes);
    // Output frames the tail may still add: no limit until the source ends.
    size_t TailAllowance() const;
    void SpendTail(size_t produced, uint32_t gotFrames);

    common::CInterfacePtr<ISoundData> m_source;
    common::CInterfacePtr<IWaveFormat> m_format;
    CFilterChain m_chain;
    bool m_expand = false;
    // The tail kept (the longest the effects state, cut to the limit), and
    // what of it is left to give once the source has ended.
    uint32_t m_keptTail = 0;
    uint32_t m_tailLeft = 0;
    bool m_sourceEnded = false;
    std::vector<float> m_left;
    std::vector<float> m_right;
};

}  // namespace murrin
