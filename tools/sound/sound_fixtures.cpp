/*
 * Builds WAV and Ogg Vorbis byte images in memory. WAV images grow field by field in one vector,
 * and the RIFF size is patched in once the chunks are in place. Ogg streams come either from
 * libvorbis encoding real samples or from hand-written header bits around given codebooks, and
 * both go through libogg to become pages. Two helpers edit finished pages and then renew the
 * checksum, which covers the edited header fields.
 */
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
    // Bytes of one frame: 2 channels of 16 bits give 4, so the byte rate at 44100 Hz is 176400.
    const uint16_t blockAlign = static_cast<uint16_t>(spec.channels * spec.bitsPerSample / 8);
    PutFixtureU16(out, spec.formatTag);
    PutFixtureU16(out, spec.channels);
    PutFixtureU32(out, spec.samplesPerSec);
    PutFixtureU32(out, blockAlign * spec.samplesPerSec);
    PutFixtureU16(out, blockAlign);
    PutFixtureU16(out, spec.bitsPerSample);
    // The fields above take 16 bytes whatever fmtSize says; a size of 18 adds two zeros here.
    for (uint32_t i = 16; i < spec.fmtSize; ++i) out.push_back(0);
}

void AppendDataChunk(std::vector<uint8_t>& out, const SWavSpec& spec) {
    PutFixtureId(out, "data");
    // The stated size is independent of the bytes written: 100 bytes of PCM with keepDataBytes 40
    // and statedDataSize -1 state 100 and carry 40.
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
        // The next chunk follows these five bytes directly, so a reader that skips a pad byte
        // after an odd size lands one byte too far.
        PutFixtureU32(out, 5);
        for (char c : std::string("INFOx")) out.push_back(static_cast<uint8_t>(c));
    }
    if (spec.smplLoop) {
        PutFixtureId(out, "smpl");
        PutFixtureU32(out, 60);
        const size_t body = out.size();
        // 36 bytes of fixed fields and one loop record of 24, zeroed so that only the loop count
        // and bounds need setting.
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
    // RIFF counts what follows its id and size word, and the total is known only now.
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
        // Tones are summed before clamping, so two of peak 20000 can reach 40000 and are clipped
        // to 32767 in 16-bit output.
        for (double f : hz) v += peak * std::sin(2.0 * std::numbers::pi * f * i / samplesPerSec);
        for (uint16_t c = 0; c < channels; ++c) {
            if (bitsPerSample == 8) {
                // 8-bit samples are unsigned around 128. A value of 32767 rounds to 128 + 128 =
                // 256, and the clamp makes it 255 where the cast alone would wrap to 0.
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
    // An odd last byte is dropped; the bytes are copied as they lie, which suits a little-endian
    // host.
    std::vector<int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

std::vector<uint8_t> MakeOgg(const std::vector<int16_t>& interleaved, uint32_t channels, uint32_t samplesPerSec,
                             float quality) {
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    // On refusal the info still needs clearing, and the empty vector is the caller's only sign of
    // failure.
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
    // Flushing writes out the header pages though they are not full, so that audio starts on a
    // fresh page, as Ogg Vorbis requires.
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) putPage(page);

    const size_t frames = interleaved.size() / channels;
    constexpr size_t kStep = 1024;
    bool ended = false;
    for (size_t at = 0; !ended;) {
        const size_t n = std::min(kStep, frames - at);
        if (n == 0) {
            // Zero frames signals the end of input: the encoder drains what it holds and marks its
            // last packet as the stream's end.
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                for (uint32_t c = 0; c < channels; ++c)
                    buffer[c][i] = static_cast<float>(interleaved[(at + i) * channels + c]) / 32768.0f;
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            at += n;
        }
        // One submission may complete no block or several, so blocks, packets and pages are each
        // drained before more input goes in.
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
        // Flushes whatever pageout held back. ended is set even without an end mark, or the loop
        // would repeat with n = 0 for ever.
        if (n == 0 && !ended) {
            while (ogg_stream_flush(&stream, &page) != 0) {
                putPage(page);
                if (ogg_page_eos(&page)) ended = true;
            }
            ended = true;
        }
    }
    // The block and encoder state refer to the info, so it is cleared last.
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
    // A page header has 27 fixed bytes, so a mark nearer the end is ignored; later matches replace
    // earlier ones. Without a match the stream returns unchanged.
    for (size_t at = 0; at + 27 <= ogg.size(); ++at)
        if (std::memcmp(ogg.data() + at, "OggS", 4) == 0) last = at;
    if (last == SIZE_MAX) return ogg;
    uint8_t* header = ogg.data() + last;
    // Bytes 6 to 13 hold the granule, lowest byte first; -1 becomes eight 0xFF bytes.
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

std::vector<uint8_t> OggChain(const std::vector<std::vector<uint8_t>>& links) {
    std::vector<uint8_t> out;
    for (size_t link = 0; link < links.size(); ++link) {
        const std::vector<uint8_t>& ogg = links[link];
        const size_t first = out.size();
        out.insert(out.end(), ogg.begin(), ogg.end());
        // Pages are walked by their own lengths, not by searching for their mark.
        for (size_t at = first; at + 27 <= out.size() && std::memcmp(out.data() + at, "OggS", 4) == 0;) {
            uint8_t* header = out.data() + at;
            const size_t headerBytes = 27 + size_t{header[26]};
            // A page cut short ends the walk, and its bytes stay as copied, old serial included.
            if (at + headerBytes > out.size()) break;
            size_t bodyBytes = 0;
            // The lacing values add up to the body's length: 255, 255 and 40 make 550 bytes.
            for (size_t i = 0; i < header[26]; ++i) bodyBytes += header[27 + i];
            if (at + headerBytes + bodyBytes > out.size()) break;
            // One serial for the whole link, distinct between links: link 0 gets 20261215 and link
            // 1 gets 20269134.
            const uint32_t serial = 20261215u + 7919u * static_cast<uint32_t>(link);
            for (int i = 0; i < 4; ++i) header[14 + i] = static_cast<uint8_t>(serial >> (8 * i));
            ogg_page page{};
            page.header = header;
            page.header_len = static_cast<long>(headerBytes);
            page.body = header + headerBytes;
            page.body_len = static_cast<long>(bodyBytes);
            ogg_page_checksum_set(&page);
            at += headerBytes + bodyBytes;
        }
    }
    return out;
}

}  // namespace soundtools

namespace soundtools {
namespace {

void PutVorbisText(oggpack_buffer& bits, const char* text) {
    for (; *text; ++text) oggpack_write(&bits, static_cast<unsigned char>(*text), 8);
}

// Copies the bytes, since the callers clear the bit buffer right afterwards; a partly filled last
// byte is included.
std::vector<uint8_t> VorbisPacketBytes(oggpack_buffer& bits) {
    const unsigned char* at = oggpack_get_buffer(&bits);
    return std::vector<uint8_t>(at, at + oggpack_bytes(&bits));
}

// The position of the highest set bit, counted from 1: 0 gives 0, 4 gives 3, 8 gives 4.
unsigned VorbisFixtureBits(uint64_t v) {
    unsigned n = 0;
    for (; v != 0; v >>= 1) ++n;
    return n;
}

void PutVorbisBook(oggpack_buffer& bits, const SVorbisBook& book) {
    oggpack_write(&bits, 0x564342, 24);
    oggpack_write(&bits, book.dim, 16);
    oggpack_write(&bits, book.entries, 24);
    // A complete code of n entries: 2^(k+1) - n of length k, the rest k + 1.
    const uint32_t n = std::max<uint32_t>(book.entries, 1);
    // k is log2 of n rounded down. Five entries give k = 2, so 8 - 5 = 3 codes have length 2 and
    // two have length 3: 3/4 + 2/8 = 1 fills the code tree.
    const unsigned k = std::max(1u, VorbisFixtureBits(n) - 1);
    const uint32_t shorter = n == (1u << k) ? n : (2u << k) - n;
    oggpack_write(&bits, book.ordered ? 1 : 0, 1);
    if (book.ordered) {
        oggpack_write(&bits, k - 1, 5);
        uint32_t at = 0;
        for (const uint32_t run : {shorter, n - shorter}) {
            // A power of two is used up by the first run; a further empty run would be misread as
            // the next field.
            if (at == n) break;
            // The width depends on the entries still unassigned, as in the decoder: for five, 3
            // goes in 3 bits, then 2 in 2 bits.
            oggpack_write(&bits, run, static_cast<int>(VorbisFixtureBits(n - at)));
            at += run;
        }
    } else {
        oggpack_write(&bits, 0, 1);
        for (uint32_t i = 0; i < book.entries; ++i) oggpack_write(&bits, i < shorter ? k - 1 : k, 5);
    }
    oggpack_write(&bits, book.mapType, 4);
    if (book.mapType == 0) return;
    oggpack_write(&bits, 0, 32);
    oggpack_write(&bits, 0x60000000u, 32);
    oggpack_write(&bits, 0, 4);  // one bit a value
    oggpack_write(&bits, 0, 1);
    uint64_t values = uint64_t{book.entries} * book.dim;
    if (book.mapType == 1) {
        // The largest v whose dim-th power is at most the entries.
        values = 1;
        for (;;) {
            uint64_t power = 1;
            // Stopping once past the entries keeps power from overflowing. Ten entries of dim 2
            // give 3 values, as 9 fits and 16 does not.
            for (uint32_t i = 0; i < book.dim && power <= book.entries; ++i) power *= values + 1;
            if (power > book.entries) break;
            ++values;
        }
    }
    for (uint64_t i = 0; i < values; ++i) oggpack_write(&bits, i & 1, 1);
}

}  // namespace

// The three header packets are built once and reused by each link. books must hold 1 to 256 items,
// as the count is stored less one in 8 bits.
std::vector<uint8_t> MakeOggOfBooks(const std::vector<SVorbisBook>& books, uint32_t links, uint32_t silentPackets,
                                    const SVorbisResidues& residues) {
    oggpack_buffer bits;
    oggpack_writeinit(&bits);
    oggpack_write(&bits, 1, 8);
    PutVorbisText(bits, "vorbis");
    oggpack_write(&bits, 0, 32);
    oggpack_write(&bits, 1, 8);
    oggpack_write(&bits, 44100, 32);
    for (int i = 0; i < 3; ++i) oggpack_write(&bits, 0, 32);
    oggpack_write(&bits, 8, 4);   // blocks of 256
    oggpack_write(&bits, 11, 4);  // and 2048 samples
    oggpack_write(&bits, 1, 1);
    const auto identification = VorbisPacketBytes(bits);
    oggpack_writeclear(&bits);

    oggpack_writeinit(&bits);
    oggpack_write(&bits, 3, 8);
    PutVorbisText(bits, "vorbis");
    oggpack_write(&bits, 7, 32);
    PutVorbisText(bits, "fixture");
    oggpack_write(&bits, 0, 32);
    oggpack_write(&bits, 1, 1);
    const auto comment = VorbisPacketBytes(bits);
    oggpack_writeclear(&bits);

    oggpack_writeinit(&bits);
    oggpack_write(&bits, 5, 8);
    PutVorbisText(bits, "vorbis");
    oggpack_write(&bits, static_cast<unsigned long>(books.size() - 1), 8);
    for (const SVorbisBook& book : books) PutVorbisBook(bits, book);
    oggpack_write(&bits, 0, 6);  // one time slot
    oggpack_write(&bits, 0, 16);
    oggpack_write(&bits, 0, 6);  // one floor of type 1 without partitions
    oggpack_write(&bits, 1, 16);
    oggpack_write(&bits, 0, 5);
    oggpack_write(&bits, 0, 2);
    oggpack_write(&bits, 4, 4);
    // The first residue of type 0 on the first book, empty; the rest alike
    // but classified through the group book, without second stages.
    oggpack_write(&bits, std::max(residues.count, 1u) - 1, 6);
    for (uint32_t r = 0; r < std::max(residues.count, 1u); ++r) {
        // Stored less one in 6 bits, so further residues need 1 to 64 partitions; groupBook must
        // name a book in the list.
        const uint32_t partitions = r == 0 ? 1 : residues.partitions;
        oggpack_write(&bits, 0, 16);
        for (int i = 0; i < 3; ++i) oggpack_write(&bits, 0, 24);
        oggpack_write(&bits, partitions - 1, 6);
        oggpack_write(&bits, r == 0 ? 0 : residues.groupBook, 8);
        for (uint32_t j = 0; j < partitions; ++j) oggpack_write(&bits, 0, 4);
    }
    oggpack_write(&bits, 0, 6);  // one mapping
    oggpack_write(&bits, 0, 16);
    oggpack_write(&bits, 0, 4);
    for (int i = 0; i < 3; ++i) oggpack_write(&bits, 0, 8);
    oggpack_write(&bits, 0, 6);  // one mode of short blocks
    oggpack_write(&bits, 0, 1);
    oggpack_write(&bits, 0, 32);
    oggpack_write(&bits, 0, 8);
    oggpack_write(&bits, 1, 1);
    const auto setup = VorbisPacketBytes(bits);
    oggpack_writeclear(&bits);

    std::vector<uint8_t> out;
    for (uint32_t link = 0; link < links; ++link) {
        ogg_stream_state stream;
        ogg_stream_init(&stream, static_cast<int>(20261215 + link));
        const auto putPages = [&](bool flush) {
            ogg_page page;
            while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
                out.insert(out.end(), page.header, page.header + page.header_len);
                out.insert(out.end(), page.body, page.body + page.body_len);
            }
        };
        int64_t number = 0;
        for (const auto* header : {&identification, &comment, &setup}) {
            ogg_packet packet{};
            // libogg copies the packet's bytes on packetin, so the shared header is not changed.
            packet.packet = const_cast<unsigned char*>(header->data());
            packet.bytes = static_cast<long>(header->size());
            packet.b_o_s = number == 0;
            packet.packetno = number++;
            ogg_stream_packetin(&stream, &packet);
            // The identification header must sit alone on the first page, so it is flushed before
            // the others are added.
            if (number == 1) putPages(true);
        }
        putPages(true);
        // A packet of one byte: an audio packet whose floor is unused.
        unsigned char silence = 0;
        for (uint32_t i = 0; i < silentPackets; ++i) {
            ogg_packet packet{};
            packet.packet = &silence;
            packet.bytes = 1;
            packet.packetno = number++;
            // Each packet moves the granule on by half its 256-sample block, so the default 8
            // packets end at 1024.
            packet.granulepos = int64_t{i + 1} * 128;
            packet.e_o_s = i + 1 == silentPackets;
            ogg_stream_packetin(&stream, &packet);
            putPages(false);
        }
        putPages(true);
        ogg_stream_clear(&stream);
    }
    return out;
}

}  // namespace soundtools
