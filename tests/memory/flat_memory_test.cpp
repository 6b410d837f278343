// What a FLAT file costs to read: a stated body size is refused before
// anything is allocated for it, and a legal file holds at most the file, its
// inflated body, its decoded picture and its copied sound, each once. Small
// flats that fan out into emitters or inflate into millions of records stay
// within 256 MiB, read and played for a few frames, or are refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "alloc_meter.h"
#include "parts/core/draw_state.h"
#include "parts/core/projection.h"
#include "parts/flat/flat_emitter.h"
#include "parts/flat/flat_file_reader.h"
#include "parts/flat/flat_fixture.h"
#include "parts/flat/flat_name_pairs.h"
#include "parts/flat/flat_player.h"
#include "tools/cg/cg_writers.h"
#include "tools/flat/flat_costly.h"
#include "tools/flat/flat_writer.h"
#include "tools/sound/sound_fixtures.h"

namespace {

using allocmeter::kMiB;

class FlatMemory : public flattest::PictureModules {
protected:
    struct SRead {
        bool ok = false;
        size_t peak = 0;
        partsengine::EFlatReadFault fault = partsengine::EFlatReadFault::None;
        int64_t particleSlots = 0;
    };

    // The peak from the copy of the file into memory, through its reading and
    // `frames` updates of a player, to the end of both.
    static SRead ReadAndPlay(const std::string& file, int frames) {
        partsengine::ResetGlobalProjection(1280, 720);
        SRead result;
        allocmeter::CPeakMeter meter;
        {
            std::vector<uint8_t> bytes(file.begin(), file.end());
            auto flat = std::make_shared<partsengine::CFlatData>();
            result.ok = partsengine::ReadFlatFile(*flat, bytes.data(), int64_t(bytes.size()), &result.fault);
            if (result.ok) {
                partsengine::CFlatNamePairTable pairs(nullptr);
                partsengine::CFlatPlayer player(nullptr, nullptr, &pairs);
                player.SetData(flat);
                flattest::PlayFlatFrames(player, frames);
                if (player.GetRoot()) result.particleSlots = player.GetRoot()->GetParticleSlotTotal();
            }
        }
        result.peak = meter.PeakBytes();
        return result;
    }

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
    capped.statedSize = uint32_t(partsengine::kMaxFlatInflatedBytes + 1);
    capped.rawStream = std::string(size_t(partsengine::kMaxFlatInflatedBytes / partsengine::kMaxFlatBodyRatio + 4096), 'x');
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

// The game's own memory aside, a file of at most 1 MB as stored may cost no
// more than this to read and play for a few frames.
constexpr size_t kHostileFileBound = 256 * kMiB;

TEST_F(FlatMemory, EmittersFannedOutByNestedTimelinesStayWithinTheParticleBudget) {
    for (const int32_t n : {16, 64, 256}) {
        const std::string file = flattools::EmitterFanOutFlat(n);
        ASSERT_LT(file.size(), size_t(4096)) << n;
        const SRead read = ReadAndPlay(file, 3);
        ASSERT_TRUE(read.ok) << n;
        EXPECT_LE(read.particleSlots, partsengine::kFlatMaxPlayerParticleSlots) << n;
        // A slot is about 1.7 KB; the nested timelines' layers come beside.
        EXPECT_LE(read.peak, size_t(partsengine::kFlatMaxPlayerParticleSlots) * 2048 + 32 * kMiB)
            << "n " << n << ": " << read.peak / kMiB << " MiB";
        EXPECT_LE(read.peak, kHostileFileBound) << n;
    }
}

TEST_F(FlatMemory, AMainTimelineAtTheLayerInstanceLimitPlaysWithinTheBoundAndOneLayerMoreIsRefusedUnmade) {
    const auto limit = int32_t(partsengine::kFlatMaxLayerInstances);
    const struct {
        int32_t layers;
        bool shown;
    } cases[] = {{limit, true}, {limit + 1, false}};
    for (const auto& c : cases) {
        const std::string file = flattools::PictureLayersFlat(c.layers);
        ASSERT_LT(file.size(), 1000000u) << c.layers;
        partsengine::ResetGlobalProjection(1280, 720);
        size_t peak = 0;
        size_t shown = 0;
        {
            std::vector<uint8_t> bytes(file.begin(), file.end());
            auto flat = std::make_shared<partsengine::CFlatData>();
            ASSERT_TRUE(partsengine::ReadFlatFile(*flat, bytes.data(), int64_t(bytes.size()))) << c.layers;
            partsengine::CFlatNamePairTable pairs(nullptr);
            allocmeter::CPeakMeter meter;
            {
                partsengine::CFlatPlayer player(nullptr, nullptr, &pairs);
                player.SetData(flat);
                flattest::PlayFlatFrames(player, 3);
                shown = player.GetRoot()->GetLayers().size();
            }
            peak = meter.PeakBytes();
        }
        EXPECT_EQ(shown, c.shown ? size_t(c.layers) : 0u) << c.layers;
        // Without a sprite (about 7 KB a layer more in a game) a layer
        // instance costs about 1.5 KB; refused, nothing is made for it.
        EXPECT_LE(peak, c.shown ? size_t(c.layers) * 2048 : kMiB) << c.layers << ": " << peak / kMiB << " MiB";
        std::printf("%d picture layers played: %zu KiB\n", c.layers, peak / 1024);
    }
}

TEST_F(FlatMemory, BodiesThatInflateIntoMillionsOfRecordsAreRefusedOrHeldWithinTheBound) {
    const struct {
        const char* what;
        std::string file;
        partsengine::EFlatReadFault fault;
    } cases[] = {
        // The bodies are refused by their stated size, before inflating.
        {"13,000,001 empty layers", flattools::EmptyLayersFlat(13000001), partsengine::EFlatReadFault::InflatedSize},
        {"five bodies of 16 MiB", flattools::ManyBodiesFlat(5, 16 * kMiB), partsengine::EFlatReadFault::InflatedSize},
        // Inflated, and refused by their record counts.
        {"3,000,000 empty layers", flattools::EmptyLayersFlat(3000000), partsengine::EFlatReadFault::Records},
        {"8,000,000 script keys", flattools::ScriptKeysFlat(8000000, false), partsengine::EFlatReadFault::Records},
        // Near the bound, either way.
        {"400,000 empty layers", flattools::EmptyLayersFlat(400000), partsengine::EFlatReadFault::None},
        {"500,000 script keys", flattools::ScriptKeysFlat(500000), partsengine::EFlatReadFault::None},
    };
    for (const auto& c : cases) {
        ASSERT_LT(c.file.size(), 1000000u) << c.what;
        const SRead read = ReadAndPlay(c.file, 3);
        if (c.fault != partsengine::EFlatReadFault::None) {
            EXPECT_FALSE(read.ok) << c.what;
            EXPECT_EQ(read.fault, c.fault) << c.what;
        }
        EXPECT_LE(read.peak, kHostileFileBound) << c.what << ": " << read.peak / kMiB << " MiB";
        if (c.fault == partsengine::EFlatReadFault::InflatedSize) {
            EXPECT_LE(read.peak, c.file.size() + 16 * kMiB + kMiB) << c.what << ": " << read.peak / kMiB << " MiB";
        }
    }
}

}  // namespace
