// The wave-format record through which sources, buffers and effects agree
// on a sound's format, and the conversions between milliseconds and bytes.
#pragma once

#include <cstdint>

#include "foundation/interface.h"

class IWaveFormat : public IInterface {
public:
    virtual int32_t GetFormatTag() = 0;
    virtual int32_t GetChannels() = 0;
    virtual int32_t GetSamplesPerSec() = 0;
    virtual int32_t GetAvgBytesPerSec() = 0;
    virtual int32_t GetBlockAlign() = 0;
    virtual int32_t GetBitsPerSample() = 0;
    virtual void SetFormatTag(int32_t value) = 0;
    virtual void SetChannels(int32_t value) = 0;
    virtual void SetSamplesPerSec(int32_t value) = 0;
    virtual void SetAvgBytesPerSec(int32_t value) = 0;
    virtual void SetBlockAlign(int32_t value) = 0;
    virtual void SetBitsPerSample(int32_t value) = 0;

protected:
    ~IWaveFormat() = default;
};

namespace murrin {

// Six plain fields, all 0 at first; setters store what they are given.
class CWaveFormat : public common::SuicideRefCounter<IWaveFormat> {
public:
    int32_t GetFormatTag() override { return m_formatTag; }
    int32_t GetChannels() override { return m_channels; }
    int32_t GetSamplesPerSec() override { return m_samplesPerSec; }
    int32_t GetAvgBytesPerSec() override { return m_avgBytesPerSec; }
    int32_t GetBlockAlign() override { return m_blockAlign; }
    int32_t GetBitsPerSample() override { return m_bitsPerSample; }
    void SetFormatTag(int32_t value) override { m_formatTag = value; }
    void SetChannels(int32_t value) override { m_channels = value; }
    void SetSamplesPerSec(int32_t value) override { m_samplesPerSec = value; }
    void SetAvgBytesPerSec(int32_t value) override { m_avgBytesPerSec = value; }
    void SetBlockAlign(int32_t value) override { m_blockAlign = value; }
    void SetBitsPerSample(int32_t value) override { m_bitsPerSample = value; }

private:
    int32_t m_formatTag = 0;
    int32_t m_channels = 0;
    int32_t m_samplesPerSec = 0;
    int32_t m_avgBytesPerSec = 0;
    int32_t m_blockAlign = 0;
    int32_t m_bitsPerSample = 0;
};

// Copies the six fields of one record into another through its setters.
void CopyWaveFormat(IWaveFormat& from, IWaveFormat& to);

// Bytes of one sample frame: the block align, else bits x channels / 8 when
// that is at least 1 byte, else 4.
uint32_t GetFrameBytes(IWaveFormat& format);
// ms x rate / 1000 whole frames (44100 Hz when the rate is 0), in bytes.
uint32_t MsToBytes(IWaveFormat& format, uint32_t ms);
// bytes x 1000 / average bytes per second; without that field, as
// BytesToMsRoundUp.
uint32_t BytesToMs(IWaveFormat& format, uint32_t bytes);
// Whole frames rounded up, x 1000 / rate (44100 Hz when the rate is 0).
uint32_t BytesToMsRoundUp(IWaveFormat& format, uint32_t bytes);

}  // namespace murrin
