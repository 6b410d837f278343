#include "tools/sound/sound_fixtures.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace soundtools {
namespace {

void PutFixtureU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutFixtureU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutFixtureId(std::vector<uint8_t>& out, const char* id) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(id[i]));
}

void AppendFmtChunk(std::vector<uint8_t>& out, const SWavSpec& spec) {
    PutFixtureId(out, "fmt ");
    PutFixtureU32(out, spec.fmtSize);
    const uint16_t blockAlign = static_cast<uint16_t>(spec.channels * spec.bitsPerSample / 8);
    PutFixtureU16(out, spec.formatTag);
    PutFixtureU16(out, spec.channels);
    PutFixtureU32(out, spec.samplesPerSec);
    PutFixtureU32(out, blockAlign * spec.samplesPerSec);
    PutFixtureU16(out, blockAlign);
    PutFixtureU16(out, spec.bitsPerSample);
    for (uint32_t i = 16; i < spec.fmtSize; ++i) out.push_back(0);
}

void AppendDataChunk(std::vector<uint8_t>& out, const SWavSpec& spec) {
    PutFixtureId(out, "data");
    PutFixtureU32(out, spec.statedDataSize >= 0 ? static_cast<uint32_t>(spec.statedDataSize)
                                                : static_cast<uint32_t>(spec.pcm.size()));
    const size_t keep = std::min(spec.keepDataBytes, spec.pcm.size());
    out.insert(out.end(), spec.pcm.begin(), spec.pcm.begin() + static_cast<ptrdiff_t>(keep));
}

}  // namespace

std::vector<uint8_t> MakeWav(const SWavSpec& spec) {
    std::vector<uint8_t> out;
    out.reserve(64 + spec.pcm.size());
    PutFixtureId(out, "RIFF");
    PutFixtureU32(out, 0);
    PutFixtureId(out, "WAVE");
    if (spec.listChunk) {
        PutFixtureId(out, "LIST");
        PutFixtureU32(out, 5);
        for (char c : std::string("INFOx")) out.push_back(static_cast<uint8_t>(c));
    }
    if (spec.smplLoop) {
        PutFixtureId(out, "smpl");
        PutFixtureU32(out, 60);
        const size_t body = out.size();
        out.resize(body + 60, 0);
        out[body + 28] = 1;  // one loop
        auto put = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) out[body + at + i] = static_cast<uint8_t>(v >> (8 * i));
        };
        put(36 + 8, spec.loopStart);
        put(36 + 12, spec.loopEnd);
    }
    if (spec.dataBeforeFmt) {
        AppendDataChunk(out, spec);
        AppendFmtChunk(out, spec);
    } else {
        AppendFmtChunk(out, spec);
        AppendDataChunk(out, spec);
    }
    const uint32_t riffSize = static_cast<uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(riffSize >> (8 * i));
    return out;
}

std::vector<uint8_t> MakeTonePcm(double hz, double peak, uint32_t frames, uint32_t samplesPerSec, uint16_t channels,
                                 uint16_t bitsPerSample) {
    return MakeTonesPcm({hz}, peak, frames, samplesPerSec, channels, bitsPerSample);
}

std::vector<uint8_t> MakeTonesPcm(const std::vector<double>& hz, double peak, uint32_t frames, uint32_t samplesPerSec,
                                  uint16_t channels, uint16_t bitsPerSample) {
    std::vector<uint8_t> out;
    out.reserve(size_t{frames} * channels * bitsPerSample / 8);
    for (uint32_t i = 0; i < frames; ++i) {
        double v = 0.0;
        for (double f : hz) v += peak * std::sin(2.0 * std::numbers::pi * f * i / samplesPerSec);
        for (uint16_t c = 0; c < channels; ++c) {
            if (bitsPerSample == 8) {
                out.push_back(static_cast<uint8_t>(std::clamp(std::lround(v / 256.0) + 128, 0L, 255L)));
            } else {
                const auto s = static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
                PutFixtureU16(out, static_cast<uint16_t>(s));
            }
        }
    }
    return out;
}

std::vector<int16_t> Pcm16Of(const std::vector<uint8_t>& bytes) {
    std::vector<int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

std::vector<uint8_t> MakeOgg(const std::vector<int16_t>& interleaved, uint32_t channels, uint32_t samplesPerSec,
                             float quality) {
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, static_cast<long>(channels), static_cast<long>(samplesPerSec), quality) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 20261212);
    auto putPage = [&](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) putPage(page);

    const size_t frames = interleaved.size() / channels;
    constexpr size_t kStep = 1024;
    bool ended = false;
    for (size_t at = 0; !ended;) {
        const size_t n = std::min(kStep, frames - at);
        if (n == 0) {
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                for (uint32_t c = 0; c < channels; ++c)
                    buffer[c][i] = static_cast<float>(interleaved[(at + i) * channels + c]) / 32768.0f;
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            at += n;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    putPage(page);
                    if (ogg_page_eos(&page)) ended = true;
                }
            }
        }
        if (n == 0 && !ended) {
            while (ogg_stream_flush(&stream, &page) != 0) {
                putPage(page);
                if (ogg_page_eos(&page)) ended = true;
            }
            ended = true;
        }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

}  // namespace soundtools

namespace soundtools {

std::vector<uint8_t> OggWithLastGranule(std::vector<uint8_t> ogg, int64_t granule) {
    size_t last = SIZE_MAX;
    for (size_t at = 0; at + 27 <= ogg.size(); ++at)
        if (std::memcmp(ogg.data() + at, "OggS", 4) == 0) last = at;
    if (last == SIZE_MAX) return ogg;
    uint8_t* header = ogg.data() + last;
    for (int i = 0; i < 8; ++i) header[6 + i] = static_cast<uint8_t>(static_cast<uint64_t>(granule) >> (8 * i));
    const size_t headerBytes = 27 + size_t{header[26]};
    ogg_page page{};
    page.header = header;
    page.header_len = static_cast<long>(headerBytes);
    page.body = header + headerBytes;
    page.body_len = static_cast<long>(ogg.size() - last - headerBytes);
    ogg_page_checksum_set(&page);
    return ogg;
}

}  // namespace soundtools
