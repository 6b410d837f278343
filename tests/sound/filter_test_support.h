// Helpers of the effect tests: effect definitions written as EX text, the
// format of a source, blocks of tones, and a reference feedback comb.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "exdata/ex_create.h"
#include "platform/text/codepage.h"
#include "sound/filter_chain.h"
#include "sound/wave_format.h"

namespace filtertest {

// EX text written as UTF-8 here, read in the runtime's code page.
inline common::CInterfacePtr<IEXReader> EffectText(const std::string& utf8) {
    const std::string text = platform::text::Utf8ToCodePageLossy(utf8);
    return exfile::CreateTextEXReader(text.data(), text.size());
}

inline common::CInterfacePtr<murrin::CWaveFormat> FormatOf(int32_t rate, int32_t channels = 2, int32_t bits = 16) {
    common::CInterfacePtr<murrin::CWaveFormat> format(new murrin::CWaveFormat());
    format->SetFormatTag(1);
    format->SetChannels(channels);
    format->SetSamplesPerSec(rate);
    format->SetBitsPerSample(bits);
    format->SetBlockAlign(channels * bits / 8);
    format->SetAvgBytesPerSec(rate * channels * bits / 8);
    return format;
}

// One effect from a tree "E" of these lines (each a "* key = value" line).
inline common::CInterfacePtr<murrin::IFilterProcess> EffectFrom(const std::string& body, int32_t rate = 44100,
                                                                int32_t bits = 16) {
    auto reader = EffectText("E\n" + body);
    auto format = FormatOf(rate, 2, bits);
    return murrin::CreateFilterProcess(reader->Find("E"), format.Get());
}

inline std::vector<float> ToneBlock(double hz, double peak, size_t count, double rate = 44100.0) {
    std::vector<float> block(count);
    for (size_t i = 0; i < count; ++i)
        block[i] = static_cast<float>(peak * std::sin(2.0 * 3.14159265358979 * hz * static_cast<double>(i) / rate));
    return block;
}

inline std::vector<double> AsDouble(const std::vector<float>& v) { return {v.begin(), v.end()}; }

// The strength of one frequency in a block (Goertzel power, normalised to
// the amplitude of a sine).
inline double ToneLevel(const std::vector<double>& samples, double hz, double rate) {
    const double k = 2.0 * std::cos(2.0 * 3.14159265358979 * hz / rate);
    double s1 = 0.0, s2 = 0.0;
    for (double x : samples) {
        const double s = x + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(samples.size());
}

}  // namespace filtertest
