// Feeds arbitrary bytes as EX text whose tree "C" is an effect chain, as a
// sound names one: the chain is built (within its budget) for a short mono
// tone and the tone is read through it to the end of its kept tail, as a
// channel holding the sound whole fills its buffer (and, as it does, not
// when filtering it whole would pass the limit).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "exdata/ex_create.h"
#include "fuzz_support.h"
#include "sound/filter_chain.h"
#include "sound/sound_data.h"
#include "sound/sound_data_filtered.h"
#include "sound/static_buffer.h"

namespace {

// 50 ms of a mono 16-bit 44100 Hz WAV.
const std::vector<uint8_t>& EffectChainFuzzTone() {
    static const std::vector<uint8_t> wav = [] {
        const uint32_t frames = 2205;
        std::vector<uint8_t> out;
        auto put32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        auto put16 = [&](uint16_t v) {
            out.push_back(static_cast<uint8_t>(v));
            out.push_back(static_cast<uint8_t>(v >> 8));
        };
        out.insert(out.end(), {'R', 'I', 'F', 'F'});
        put32(36 + frames * 2);
        out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
        put32(16);
        put16(1);
        put16(1);
        put32(44100);
        put32(88200);
        put16(2);
        put16(16);
        out.insert(out.end(), {'d', 'a', 't', 'a'});
        put32(frames * 2);
        for (uint32_t i = 0; i < frames; ++i)
            put16(static_cast<uint16_t>(static_cast<int16_t>((i * 37) % 16000 - 8000)));
        return out;
    }();
    return wav;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::InstallQuietDialogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    common::CInterfacePtr<IEXReader> reader = exfile::CreateTextEXReader(data, size);
    if (!reader.IsValid()) return 0;
    const std::vector<uint8_t>& tone = EffectChainFuzzTone();
    common::CInterfacePtr<murrin::CWaveFormat> format(new murrin::CWaveFormat());
    auto source = murrin::CreateSoundData(tone.data(), static_cast<uint32_t>(tone.size()), format.Get());
    if (!source.IsValid()) return 0;
    murrin::SFilterBudget budget;
    murrin::CFilterChain chain = murrin::BuildFilterChain(reader->Find("C"), format.Get(), budget, 0);
    common::CInterfacePtr<ISoundData> filtered(
        new murrin::CSoundDataFiltered(source.Get(), format.Get(), std::move(chain), "C"));
    const uint64_t samples = uint64_t{murrin::BelievedSize(*filtered.Get())} / murrin::GetFrameBytes(*format.Get()) *
                             static_cast<uint64_t>(format->GetChannels());
    if (samples * budget.work > murrin::kStaticFilterWork) return 0;
    std::vector<uint8_t> block(1u << 16);
    uint32_t got = 0;
    while (filtered->Read(block.data(), static_cast<uint32_t>(block.size()), &got) && got > 0) {
    }
    return 0;
}
