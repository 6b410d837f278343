// The effect interface of the DSP chain, and the chain itself. Effects work
// in place on blocks of float samples on the 16-bit scale (not normalised),
// one block per channel; every call also gets the frame count the caller
// asked its source for in this read. Effects with a tail may lengthen a
// block; the caller takes whatever length comes back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/interface.h"
#include "sound/wave_format.h"

namespace murrin {

class IFilterProcess : public IInterface {
public:
    virtual void Process(std::vector<float>& block, uint32_t requestedFrames) = 0;
    virtual void ProcessStereo(std::vector<float>& left, std::vector<float>& right, uint32_t requestedFrames) = 0;
    // Frames the effect can still produce after its input ends.
    virtual uint32_t GetTailLength(uint32_t blockLength) = 0;
    // True for an effect that works only on stereo (its Process does
    // nothing): a mono sound is then played as stereo.
    virtual bool NeedsStereo() = 0;

protected:
    ~IFilterProcess() = default;
};

// What an effect does unless it says otherwise: stereo is the left block,
// then the right, through Process; no tail; mono is fine.
class CFilterProcess : public common::SuicideRefCounter<IFilterProcess> {
public:
    void ProcessStereo(std::vector<float>& left, std::vector<float>& right, uint32_t requestedFrames) override {
        Process(left, requestedFrames);
        Process(right, requestedFrames);
    }
    uint32_t GetTailLength(uint32_t) override { return 0; }
    bool NeedsStereo() override { return false; }
};

using CFilterChain = std::vector<common::CInterfacePtr<IFilterProcess>>;

// The chain named by an effect name, from the main EX data, for a source of
// the given format; empty when there is no such effect, or when it passes
// the chain budget (logged with the effect's and the sound's names). work,
// when given, receives what the chain costs a sample of each channel.
CFilterChain BuildNamedFilterChain(const std::string& effectName, IWaveFormat* format,
                                   const std::string& soundName = std::string(), uint32_t* work = nullptr);

}  // namespace murrin
