/*
 * Converts between milliseconds and bytes of PCM, filling in zero format fields so that the
 * divisions never meet a zero divisor.
 */
#include "sound/wave_format.h"

namespace murrin {
namespace {

uint32_t RateOrDefault(IWaveFormat& format) {
    const int32_t rate = format.GetSamplesPerSec();
    return rate != 0 ? static_cast<uint32_t>(rate) : 44100u;
}

}  // namespace

void CopyWaveFormat(IWaveFormat& from, IWaveFormat& to) {
    to.SetFormatTag(from.GetFormatTag());
    to.SetChannels(from.GetChannels());
    to.SetSamplesPerSec(from.GetSamplesPerSec());
    to.SetAvgBytesPerSec(from.GetAvgBytesPerSec());
    to.SetBlockAlign(from.GetBlockAlign());
    to.SetBitsPerSample(from.GetBitsPerSample());
}

uint32_t GetFrameBytes(IWaveFormat& format) {
    const int32_t blockAlign = format.GetBlockAlign();
    if (blockAlign != 0) return static_cast<uint32_t>(blockAlign);
    const int32_t bits = format.GetBitsPerSample() * format.GetChannels();
    // 16 bits in 2 channels give 4 bytes; a total below 8 bits would give zero, so it falls back
    // to 4.
    return bits > 7 ? static_cast<uint32_t>(bits / 8) : 4u;
}

uint32_t MsToBytes(IWaveFormat& format, uint32_t ms) {
    // Dividing before scaling by the frame size keeps the result on a frame boundary: 10 ms at
    // 22050 Hz is 220 frames, or 880 bytes at 4 each.
    const uint64_t frames = uint64_t{ms} * RateOrDefault(format) / 1000u;
    return static_cast<uint32_t>(frames * GetFrameBytes(format));
}

uint32_t BytesToMs(IWaveFormat& format, uint32_t bytes) {
    const int32_t perSecond = format.GetAvgBytesPerSec();
    if (perSecond != 0) return static_cast<uint32_t>(uint64_t{bytes} * 1000u / static_cast<uint32_t>(perSecond));
    return BytesToMsRoundUp(format, bytes);
}

uint32_t BytesToMsRoundUp(IWaveFormat& format, uint32_t bytes) {
    const uint32_t frameBytes = GetFrameBytes(format);
    // A partial frame counts as whole, so 5 bytes of 4-byte frames make 2; the milliseconds are
    // still rounded down.
    const uint64_t frames = (uint64_t{bytes} + frameBytes - 1) / frameBytes;
    return static_cast<uint32_t>(frames * 1000u / RateOrDefault(format));
}

}  // namespace murrin
