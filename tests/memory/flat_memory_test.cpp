// What a FLAT file costs to read: a stated body size is refused before
// anything is allocated for it, and a legal file holds at most the file, its
// inflated body, its decoded picture and its copied sound, each once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alloc_meter.h"
#include "parts/flat/flat_file_reader.h"
#include "parts/flat/flat_fixture.h"
#include "tools/cg/cg_writers.h"
#include "tools/flat/flat_writer.h"
#include "tools/sound/sound_fixtures.h"

namespace {

using allocmeter::kMiB;

class FlatMemory : public flattest::PictureModules {
protected:
    struct SRead {
        bool ok = false;
        size_t peak = 0;
    };

    // The peak from the copy of the file into memory to the flat's end.
    static SRead Read(const std::string& file) {
        SRead result;
        allocmeter::CPeakMeter meter;
        {
            std::vector<uint8_t> bytes(file.begin(), file.end());
            partsengine::CFlatData flat;
            result.ok = partsengine::ReadFlatFile(flat, bytes.data(), int64_t(bytes.size()));
        }
        result.peak = meter.PeakBytes();
        return result;
    }
};

TEST_F(FlatMemory, AStatedBodyBeyondTheBoundsIsRefusedBeforeAnythingIsAllocated) {
    flattools::STimeLineSpec small;
    small.statedSize = 0xFFFFFFFFu;  // 4 GiB
    // Just above the cap, with a stream long enough for the ratio.
    flattools::STimeLineSpec capped;
    capped.statedSize = uint32_t(partsengine::kMaxFlatBodySize + 1);
    capped.rawStream = std::string(size_t(partsengine::kMaxFlatBodySize / partsengine::kMaxFlatBodyRatio + 4096), 'x');
    for (const flattools::STimeLineSpec& timeLine : {small, capped}) {
        flattools::CFlatWriter w(5);
        w.AddHeader();
        w.AddTimeLine(timeLine);
        const std::string file = w.Build();
        const SRead read = Read(file);
        EXPECT_FALSE(read.ok);
        EXPECT_LE(read.peak, file.size() + 64 * 1024) << read.peak;
    }
}

TEST_F(FlatMemory, ALegalFileHoldsItsPartsOnce) {
    // A timeline of 16 MiB: one layer whose name block is that long and
    // reads as an empty name, so that what the body parses into is small.
    flattools::CFlatWriter w(15);
    w.AddHeader();
    size_t body = 0;
    {
        flattools::SLayerSpec layer;
        layer.kind = 4;
        layer.frameCount = 1;
        layer.soundFrames = {0};
        layer.name.assign(16 * kMiB, '\0');
        flattools::STimeLineSpec timeLine;
        timeLine.layers.push_back(std::move(layer));
        const std::string bodyBytes = w.TimeLineBody(timeLine);
        body = bodyBytes.size();
        const uint32_t stated = uint32_t(body);
        w.AddChunk("MTLC", std::string(reinterpret_cast<const char*>(&stated), 4) + flattools::ZlibCompress(bodyBytes));
    }
    const std::vector<uint8_t> picture = cgtools::WritePNG(cgtools::MakePattern(512, 256));
    soundtools::SWavSpec wav;
    wav.pcm.assign(4 * kMiB, 3);
    const std::vector<uint8_t> sound = soundtools::MakeWav(wav);
    w.AddLibrary({{"picture", flattools::kEntryCG, w.CGPayload(std::string(picture.begin(), picture.end()))},
                  {"sound", flattools::kEntrySound, std::string(sound.begin(), sound.end())}});
    const std::string file = w.Build();

    const SRead read = Read(file);
    ASSERT_TRUE(read.ok);
    const size_t pixels = size_t(512) * 256 * 4;
    const size_t parts = file.size() + body + pixels + sound.size();
    // The objects the reader makes take a little beside them.
    EXPECT_LE(read.peak, parts + kMiB) << "peak " << read.peak / 1024 << " KiB, parts " << parts / 1024 << " KiB";
    // The body was inflated while the file was held.
    EXPECT_GE(read.peak, file.size() + body);
}

}  // namespace
