// What a flat may cost: the particle slots of one player's emitters, nested
// timelines included, stay within the player's budget, an emitter they
// would not fit being refused whole, reported once, with the rest played on;
// the bodies of a file inflate within one budget for the file and their
// records are counted against what they become before any list is made, a
// refused file being named in the log while the game goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "flat_sprite_fixture.h"
#include "parts/flat/flat_emitter.h"
#include "parts/flat/flat_file_reader.h"
#include "parts/flat/flat_particle.h"
#include "parts/flat/flat_player.h"
#include "tools/flat/flat_costly.h"

namespace flattest {
namespace {

using partsengine::CFlatPlayer;
using partsengine::CFlatTimeLineInstance;
using partsengine::EFlatReadFault;
using partsengine::kFlatMaxPlayerParticleSlots;

class CBudgetHost final : public CQuietFlatHost {
public:
    void ReportNestingLimit() override { ++nestingReports; }
    void ReportParticleBudget(const std::string& emitterName, int64_t slots) override {
        reports.push_back(emitterName + " " + std::to_string(slots));
    }
    void ReportLayerBudget(int64_t layers) override { reports.push_back("layers " + std::to_string(layers)); }
    std::vector<std::string> reports;
    int nestingReports = 0;
};

struct SEmitterCount {
    int64_t bound = 0;
    int64_t placed = 0;
};

// Every emitter of every level below the instance.
void CountEmitters(const CFlatTimeLineInstance& timeLine, SEmitterCount& count) {
    for (const auto& layer : timeLine.GetLayers()) {
        if (const partsengine::CFlatEmitter* emitter = layer->GetEmitter()) {
            ++count.bound;
            count.placed += emitter->GetUsedSlotCount();
        }
        if (const CFlatTimeLineInstance* nested = layer->GetNested()) CountEmitters(*nested, count);
    }
}

class FlatBudget : public FlatPlayback {};

// An emitter of "dot" particles at unit scale that live one frame.
flattools::SEmitterSpec DotsLivingAFrame(int32_t count) {
    flattools::SEmitterSpec spec;
    spec.pictureName = "dot";
    spec.life = 1;
    spec.scaleStart = spec.scaleEnd = spec.scaleXStart = spec.scaleXEnd = spec.scaleYStart = spec.scaleYEnd = 1.0f;
    spec.count = count;
    return spec;
}

TEST_F(FlatBudget, AnEmittersSlotNeedIsNeverBelowTheMostParticlesAliveAndNotFarAbove) {
    // The schedule's rounding differs with the share a frame gets: fewer
    // particles than frames, exactly as many, a few more, many more.
    const struct {
        int32_t count;
        int32_t life;
        int32_t frames;
    } cases[] = {{1, 1, 1},      {7, 3, 40},   {40, 5, 40},    {41, 5, 40},     {200, 30, 100},
                 {4096, 1, 4},   {4096, 3, 4}, {1000, 999, 1000}, {99991, 7, 613}, {12345, 100, 101},
                 {0, 5, 10},     {5, 0, 10},   {5, 11, 10}};
    for (const auto& c : cases) {
        flattools::CFlatWriter w(15, true);
        flattools::SEmitterSpec spec;
        spec.count = c.count;
        spec.life = c.life;
        const auto flat = MakeFlat({}, {{"e", flattools::kEntryEmitter, w.EmitterPayload(spec), {}, {}}});
        ASSERT_TRUE(flat);
        const auto emitter = flat->GetEmitter("e");
        ASSERT_TRUE(emitter);
        const int32_t emitting = c.frames - c.life + 1;
        const std::vector<int32_t> schedule = partsengine::BuildFlatEmissionSchedule(c.count, std::max(emitting, 0));
        int64_t most = 0;
        for (size_t end = 0; end < schedule.size(); ++end) {
            int64_t alive = 0;
            for (size_t k = end + 1 > size_t(c.life) ? end + 1 - size_t(c.life) : 0; k <= end; ++k) alive += schedule[k];
            most = std::max(most, alive);
        }
        const int64_t need = partsengine::FlatEmitterSlotNeed(*emitter, c.frames, INT32_MAX);
        EXPECT_GE(need, most) << c.count << " " << c.life << " " << c.frames;
        EXPECT_LE(need, most + 3 * int64_t(std::min(c.life, std::max(emitting, 1))) + 2)
            << c.count << " " << c.life << " " << c.frames;
        EXPECT_EQ(partsengine::FlatEmitterSlotNeed(*emitter, c.frames, 100), std::min<int64_t>(need, 100));
    }
}

TEST_F(FlatBudget, EmittersPastThePlayersBudgetAreRefusedWholeOnceAndTheRestPlayOn) {
    // About 1,026 slots an emitter: 4 fit, 256 do not.
    const struct {
        int32_t n;
        bool refused;
    } cases[] = {{2, false}, {16, true}};
    for (const auto& c : cases) {
        const auto flat = ReadNew(flattools::EmitterFanOutFlat(c.n));
        ASSERT_TRUE(flat);
        CBudgetHost reporter;
        CFlatPlayer player(&reporter, nullptr, &pairs);
        ASSERT_TRUE(player.SetData(flat));
        PlayFlatFrames(player, 3);
        SEmitterCount count;
        CountEmitters(*player.GetRoot(), count);
        const int64_t total = player.GetRoot()->GetParticleSlotTotal();
        EXPECT_LE(total, kFlatMaxPlayerParticleSlots) << c.n;
        // Each bound emitter has its 1,024 particles of the frame.
        const int64_t perEmitter = flattools::kFanOutEmitterCount / flattools::kFanOutFrames;
        EXPECT_EQ(count.placed, count.bound * perEmitter) << c.n;
        if (c.refused) {
            ASSERT_EQ(reporter.reports.size(), 1u);
            EXPECT_EQ(reporter.reports[0].substr(0, 2), "E ");
            const int64_t need = std::stoll(reporter.reports[0].substr(2));
            EXPECT_GE(need, perEmitter);
            EXPECT_EQ(count.bound, kFlatMaxPlayerParticleSlots / need);
            EXPECT_GT(total + need, kFlatMaxPlayerParticleSlots);
        } else {
            EXPECT_TRUE(reporter.reports.empty());
            EXPECT_EQ(count.bound, int64_t(c.n) * c.n);
        }
        EXPECT_EQ(player.GetRoot()->GetCurrentFrame(), 2) << c.n;

        // A replay gives every slot back before taking them again, and
        // reports nothing more.
        player.Restart();
        PlayFlatFrames(player, 2);
        EXPECT_EQ(player.GetRoot()->GetParticleSlotTotal(), total) << c.n;
        EXPECT_LE(reporter.reports.size(), 1u);
    }
}

// A nested timeline's script and sound layers are made for every layer that
// shows it: 16 showings of a timeline of n such layers take 16 + 16 n layer
// instances, the limit exactly at n = 1,023; at 1,024 the last showing is
// left empty, reported once, and the others play on. A replay counts the
// same again.
// A part's load is charged what its player's emitters can come to before
// the player is built: counted from the flat, the slots are those a player
// takes, nested emitters for each showing and curved particles at their
// weight, and at most the player's budget.
TEST_F(FlatBudget, TheSlotsCountedFromTheFlatAreThoseAPlayerTakes) {
    const struct {
        const char* name;
        std::string file;
        bool pastTheBudget;
    } cases[] = {
        {"one emitter", flattools::LongEmitterFlat(512, 300, 2), false},
        {"four showings of a nested emitter", flattools::EmitterFanOutFlat(2), false},
        {"curved particles", flattools::CostlyParticlesFlat(300, 8), false},
        {"256 showings", flattools::EmitterFanOutFlat(16), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto flat = ReadNew(c.file);
        ASSERT_TRUE(flat);
        const int64_t counted = partsengine::FlatPlayerWork(*flat).emitters.slots;
        CBudgetHost reporter;
        CFlatPlayer player(&reporter, nullptr, &pairs);
        ASSERT_TRUE(player.SetData(flat));
        PlayFlatFrames(player, 3);
        const int64_t taken = player.GetRoot()->GetParticleSlotTotal();
        EXPECT_GT(taken, 0);
        if (c.pastTheBudget) {
            EXPECT_EQ(counted, kFlatMaxPlayerParticleSlots);
            EXPECT_LE(taken, counted);
        } else {
            EXPECT_EQ(counted, taken);
        }
    }
}

TEST_F(FlatBudget, KeyLayersOfANestedTimelineCountForEveryShowing) {
    const int64_t limit = partsengine::kFlatMaxLayerInstances;
    const struct {
        int32_t kind;
        int32_t keyLayers;
        int32_t shown;
        int64_t total;
    } cases[] = {{5, 1023, 16, limit}, {5, 1024, 15, 16 + 15 * 1024}, {4, 1023, 16, limit},
                 {4, 1024, 15, 16 + 15 * 1024}};
    for (const auto& c : cases) {
        const auto flat = ReadNew(flattools::NestedKeyLayersFlat(16, c.keyLayers, c.kind));
        ASSERT_TRUE(flat);
        CBudgetHost reporter;
        CFlatPlayer player(&reporter, nullptr, &pairs);
        ASSERT_TRUE(player.SetData(flat));
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) player.Restart();
            PlayFlatFrames(player, 3);
            const CFlatTimeLineInstance& root = *player.GetRoot();
            int32_t shown = 0;
            for (const auto& layer : root.GetLayers())
                if (layer->GetNested() && layer->GetNested()->GetTimeLine()) ++shown;
            EXPECT_EQ(shown, c.shown) << c.kind << " " << c.keyLayers << " pass " << pass;
            EXPECT_EQ(root.GetLayerInstanceTotal(), c.total) << c.kind << " " << c.keyLayers << " pass " << pass;
            EXPECT_EQ(root.GetCurrentFrame(), 2);
        }
        EXPECT_EQ(reporter.nestingReports, c.shown < 16 ? 1 : 0) << c.kind << " " << c.keyLayers;
    }
}

// Emitters whose slots fill the player's budget to the last one all bind;
// one slot more and the later emitter is refused.
TEST_F(FlatBudget, EmittersFillingTheBudgetExactlyBindAndOneSlotMoreIsRefused) {
    for (const int64_t extra : {0, 1}) {
        SCOPED_TRACE(extra);
        // A life of one frame on a layer of one frame: an emitter needs its count.
        flattools::CFlatWriter w(15, true);
        flattools::SEmitterSpec spec = DotsLivingAFrame(9000);
        const std::string first = w.EmitterPayload(spec);
        spec.count = int32_t(kFlatMaxPlayerParticleSlots - 9000 + extra);
        const std::string second = w.EmitterPayload(spec);
        const auto flat = MakeFlat({PictureLayer("a", "first", 0, 1), PictureLayer("b", "second", 0, 1)},
                                   {CGEntry("dot"),
                                    {"first", flattools::kEntryEmitter, first, {}, {}},
                                    {"second", flattools::kEntryEmitter, second, {}, {}}});
        ASSERT_TRUE(flat);
        CBudgetHost reporter;
        CFlatPlayer player(&reporter, nullptr, &pairs);
        ASSERT_TRUE(player.SetData(flat));
        PlayFlatFrames(player, 1);
        CFlatTimeLineInstance& root = *player.GetRoot();
        EXPECT_NE(root.GetLayers()[0]->GetEmitter(), nullptr);
        EXPECT_EQ(root.GetLayers()[1]->GetEmitter() != nullptr, extra == 0);
        EXPECT_EQ(root.GetParticleSlotTotal(), extra == 0 ? kFlatMaxPlayerParticleSlots : 9000);
        EXPECT_EQ(reporter.reports, extra == 0 ? std::vector<std::string>{} : std::vector<std::string>{"second 7385"});
    }
}

// A particle flying a curve takes kFlatCurvedParticleWeight slots of the
// player's budget, since measuring its curve when it is drawn costs about two
// placements: one emitter shows at most the budget over the weight, and a
// straight and a curved emitter filling the budget at that weight both bind
// while one slot more refuses the curved one, reported with the slots it
// would take. Each layer has one frame, so an emitter needs its count.
TEST_F(FlatBudget, CurvedParticlesTakeTheirWeightOfTheBudgetAndAnEmitterShowsAtMostItsShare) {
    constexpr int64_t kWeight = partsengine::kFlatCurvedParticleWeight;
    constexpr auto kMost = int32_t(kFlatMaxPlayerParticleSlots / kWeight);
    constexpr auto kBeside = int32_t(kFlatMaxPlayerParticleSlots - 1000 * kWeight);
    const struct {
        const char* what;
        int32_t straight;  // particles of a straight emitter first (0: none)
        int32_t curved;
        bool curvedBound;
        int32_t shown;  // curved particles placed
        bool capped;
        std::vector<std::string> reports;
    } cases[] = {
        {"the most curved particles of an emitter", 0, kMost, true, kMost, false, {}},
        {"one more", 0, kMost + 1, true, kMost, true, {}},
        {"straight and curved filling the budget", kBeside, 1000, true, 1000, false, {}},
        {"one slot more", kBeside + 1, 1000, false, 0, false, {"second " + std::to_string(1000 * kWeight)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        flattools::CFlatWriter w(15, true);
        flattools::SEmitterSpec spec = DotsLivingAFrame(std::max(c.straight, 1));
        const std::string first = w.EmitterPayload(spec);
        spec.count = c.curved;
        spec.pathMode = 1;
        spec.speed = 1.0f;
        spec.targetX = 300.0f;
        spec.targetY = 50.0f;
        const std::string second = w.EmitterPayload(spec);
        std::vector<flattools::SLayerSpec> layers = {PictureLayer("b", "second", 0, 1)};
        if (c.straight > 0) layers.insert(layers.begin(), PictureLayer("a", "first", 0, 1));
        const auto flat = MakeFlat(layers, {CGEntry("dot"),
                                            {"first", flattools::kEntryEmitter, first, {}, {}},
                                            {"second", flattools::kEntryEmitter, second, {}, {}}});
        ASSERT_TRUE(flat);
        CBudgetHost reporter;
        CFlatPlayer player(&reporter, nullptr, &pairs);
        ASSERT_TRUE(player.SetData(flat));
        PlayFlatFrames(player, 2);
        CFlatTimeLineInstance& root = *player.GetRoot();
        const partsengine::CFlatEmitter* curved = root.GetLayers().back()->GetEmitter();
        ASSERT_EQ(curved != nullptr, c.curvedBound);
        EXPECT_LE(root.GetParticleSlotTotal(), kFlatMaxPlayerParticleSlots);
        EXPECT_EQ(reporter.reports, c.reports);
        if (c.straight > 0) {
            ASSERT_NE(root.GetLayers()[0]->GetEmitter(), nullptr);
            EXPECT_EQ(root.GetLayers()[0]->GetEmitter()->GetUsedSlotCount(), c.straight);
        }
        if (!curved) continue;
        EXPECT_EQ(curved->GetUsedSlotCount(), c.shown);
        EXPECT_EQ(curved->IsCapped(), c.capped);
        // Each particle shown was measured once, whatever its count asked.
        EXPECT_EQ(curved->GetDrawnParticleCount(), c.shown);
        EXPECT_LE(curved->GetPathSampleCount(),
                  int64_t{c.shown} * (partsengine::CFlatBezierPath::kSamples + 2 * (partsengine::CFlatBezierPath::kStride + 3)));
    }
}

TEST_F(FlatBudget, SlotsComeBackWhenAnEmitterLayerLosesItsKeys) {
    // "big" (9,000 alive on its one frame) binds first; "wide" (9,000 a frame
    // over 3 frames) does not fit beside it, and takes its slots once "big"
    // has lost its keys.
    flattools::CFlatWriter w(15, true);
    flattools::SEmitterSpec spec = DotsLivingAFrame(9000);
    const std::string big = w.EmitterPayload(spec);
    spec.count = 27000;
    const std::string wide = w.EmitterPayload(spec);
    const auto flat = MakeFlat({PictureLayer("a", "big", 0, 1), PictureLayer("b", "wide", 0, 3)},
                               {CGEntry("dot"),
                                {"big", flattools::kEntryEmitter, big, {}, {}},
                                {"wide", flattools::kEntryEmitter, wide, {}, {}}});
    ASSERT_TRUE(flat);
    CBudgetHost reporter;
    CFlatPlayer player(&reporter, nullptr, &pairs);
    ASSERT_TRUE(player.SetData(flat));
    PlayFlatFrames(player, 1);
    CFlatTimeLineInstance& root = *player.GetRoot();
    ASSERT_EQ(root.GetCurrentFrame(), 0);
    ASSERT_NE(root.GetLayers()[0]->GetEmitter(), nullptr);
    EXPECT_EQ(root.GetLayers()[0]->GetEmitter()->GetUsedSlotCount(), 9000);
    EXPECT_EQ(root.GetLayers()[1]->GetEmitter(), nullptr);
    EXPECT_EQ(root.GetParticleSlotTotal(), 9000);
    EXPECT_EQ(reporter.reports, std::vector<std::string>{"wide 9002"});
    PlayFlatFrames(player, 2);
    ASSERT_EQ(root.GetCurrentFrame(), 2);
    EXPECT_EQ(root.GetLayers()[0]->GetEmitter(), nullptr);
    ASSERT_NE(root.GetLayers()[1]->GetEmitter(), nullptr);
    EXPECT_EQ(root.GetLayers()[1]->GetEmitter()->GetUsedSlotCount(), 9000);
    EXPECT_EQ(root.GetParticleSlotTotal(), 9002);
    EXPECT_EQ(reporter.reports.size(), 1u);
}

// The crafted flat that played at 6 frames a second: thousands of particles
// alive, each new one trying a thousand spread directions and every one
// walking the 1,024 samples of its curve again at every step. A particle's
// curve is measured once for its life and a place looks at one stretch of it
// (kStride samples and the two around it), and the particles of one emission
// frame try kFlatOldSpreadFrameCandidates directions between them.
TEST_F(FlatBudget, AStepOfOlderCurvedNarrowlySpreadParticlesHasBoundedWork) {
    using partsengine::CFlatBezierPath;
    constexpr int kSteps = 12;
    const auto flat = ReadNew(flattools::CostlyParticlesFlat(16384, 32));
    ASSERT_TRUE(flat);
    CBudgetHost reporter;
    CFlatPlayer player(&reporter, nullptr, &pairs);
    ASSERT_TRUE(player.SetData(flat));
    int64_t placed = 0;
    const partsengine::CFlatEmitter* emitter = nullptr;
    for (int step = 0; step < kSteps; ++step) {
        PlayFlatFrames(player, 1);
        emitter = player.GetRoot()->GetLayers()[0]->GetEmitter();
        ASSERT_NE(emitter, nullptr);
        placed += emitter->GetUsedSlotCount();
    }
    const int64_t drawn = emitter->GetDrawnParticleCount();
    EXPECT_GT(drawn, 16384 / 33 * (kSteps - 1)) << "the particles of every frame were drawn";
    EXPECT_GT(placed, drawn * 4) << "the particles alive are placed at every step";
    EXPECT_LE(emitter->GetPathSampleCount(), drawn * CFlatBezierPath::kSamples + placed * (CFlatBezierPath::kStride + 3));
    EXPECT_LE(emitter->GetSpreadTryCount(), int64_t(kSteps) * partsengine::kFlatOldSpreadFrameCandidates);
    // No try lies in a cone of a hundredth of a degree: every particle tries
    // all its frame's share (a frame has 496 or 497 particles).
    EXPECT_LE(emitter->GetSpreadTryCount(), drawn * partsengine::FlatOldSpreadCandidates(496));
    EXPECT_GE(emitter->GetSpreadTryCount(), drawn * partsengine::FlatOldSpreadCandidates(497));
}

TEST_F(FlatBudget, BodiesAndRecordsPastTheFilesBudgetsAreRefusedAndTheRestRead) {
    constexpr uint32_t kMiBytes = 1u << 20;
    // A timeline stating its inflated size over a stream that is no zlib: a
    // size the bounds let through fails only as it inflates (Broken), a
    // refused one is refused from the size; past the ratio nothing is said.
    const auto stating = [](int64_t stated, size_t stream) {
        flattools::CFlatWriter w(5);
        w.AddHeader();
        flattools::STimeLineSpec timeLine;
        timeLine.statedSize = uint32_t(stated);
        timeLine.rawStream = std::string(stream, 'x');
        w.AddTimeLine(timeLine);
        return w.Build();
    };
    constexpr int64_t kBudget = partsengine::kMaxFlatInflatedBytes, kRatio = partsengine::kMaxFlatBodyRatio;
    constexpr size_t kStream = size_t(kBudget / kRatio) + 64;
    const struct {
        const char* what;
        std::string file;
        EFlatReadFault fault;
    } cases[] = {
        {"a thousand empty layers", flattools::EmptyLayersFlat(1000), EFlatReadFault::None},
        {"a million empty layers", flattools::EmptyLayersFlat(1000000), EFlatReadFault::Records},
        {"ten thousand script keys", flattools::ScriptKeysFlat(10000), EFlatReadFault::None},
        {"two million script keys", flattools::ScriptKeysFlat(2000000, false), EFlatReadFault::Records},
        {"three bodies of 16 MiB", flattools::ManyBodiesFlat(3, 16 * kMiBytes), EFlatReadFault::None},
        {"five bodies of 16 MiB", flattools::ManyBodiesFlat(5, 16 * kMiBytes), EFlatReadFault::InflatedSize},
        {"a body stating the whole budget", stating(kBudget, kStream), EFlatReadFault::Broken},
        {"a body stating a byte past the budget", stating(kBudget + 1, kStream), EFlatReadFault::InflatedSize},
        {"a body stating 1032 times its stream", stating(kRatio * kStream, kStream), EFlatReadFault::InflatedSize},
        {"a body stating a byte past 1032 times its stream", stating(kRatio * kStream + 1, kStream),
         EFlatReadFault::Broken},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes(c.file.begin(), c.file.end());
        partsengine::CFlatData flat;
        EFlatReadFault fault = EFlatReadFault::Broken;
        const bool ok = partsengine::ReadFlatFile(flat, bytes.data(), int64_t(bytes.size()), &fault);
        EXPECT_EQ(ok, c.fault == EFlatReadFault::None) << c.what;
        EXPECT_EQ(fault, c.fault) << c.what;
        // Each of them is far below 1 MB as stored.
        EXPECT_LT(c.file.size(), size_t(kMiBytes)) << c.what;
    }
    std::vector<uint8_t> junk = {'F', 'L', 'A', 'T', 9, 0, 0, 0};
    partsengine::CFlatData flat;
    EFlatReadFault fault = EFlatReadFault::None;
    EXPECT_FALSE(partsengine::ReadFlatFile(flat, junk.data(), int64_t(junk.size()), &fault));
    EXPECT_EQ(fault, EFlatReadFault::Broken);
}

class FlatPictureBudget : public PictureModules {
protected:
    // A flat of `library` library pictures p0, p1, ... and `atlases` atlases
    // of one region each, every one of them that picture.
    static std::string FlatOf(const std::string& picture, int library, int atlases) {
        flattools::CFlatWriter w(15, true);
        w.AddHeader();
        w.AddTimeLine({});
        std::vector<flattools::SLibraryEntrySpec> entries;
        for (int i = 0; i < library; ++i)
            entries.push_back({"p" + std::to_string(i), flattools::kEntryCG, w.CGPayload(picture, 1)});
        w.AddLibrary(entries);
        std::vector<flattools::SAtlasSpec> atlasSpecs;
        for (int i = 0; i < atlases; ++i) atlasSpecs.push_back({picture, {{"a" + std::to_string(i), 0, 0, 8, 8}}});
        if (atlases > 0) w.AddAtlases(atlasSpecs);
        return w.Build();
    }
};

// 512 x 512 pictures hold 1 MiB each of a 3 MiB ledger. Library and atlas
// pictures count alike, what others hold of the file counts, and what only
// a cache keeps is let go first; the picture past the budget refuses the
// flat, naming it and the total it would make. Whatever a read took, the
// flat gives back when it goes.
TEST_F(FlatPictureBudget, PicturesPastTheFilesBudgetRefuseTheFlatNamingTheFirstAndGoBackWithIt) {
    constexpr uint64_t kMiB = uint64_t{1} << 20;
    const std::string picture = PNG(512, 512);
    const struct {
        const char* what;
        int library;
        int atlases;
        uint64_t heldElsewhere;  // by pictures of the file held outside any cache
        uint64_t cachedOnly;     // by pictures only a cache keeps
        EFlatReadFault fault;
        const char* refused;
    } cases[] = {
        {"two library pictures and an atlas", 2, 1, 0, 0, EFlatReadFault::None, ""},
        {"a fourth library picture", 4, 0, 0, 0, EFlatReadFault::Pictures, "p3"},
        {"an atlas past three library pictures", 3, 1, 0, 0, EFlatReadFault::Pictures, "TALT[0]"},
        {"a third atlas past one library picture", 1, 3, 0, 0, EFlatReadFault::Pictures, "TALT[2]"},
        {"three pictures beside one held", 3, 0, kMiB, 0, EFlatReadFault::Pictures, "p2"},
        {"three pictures beside one only a cache keeps", 3, 0, 0, kMiB, EFlatReadFault::None, ""},
    };
    for (const auto& c : cases) {
        std::string file = FlatOf(picture, c.library, c.atlases);
        partsengine::SFlatPictureCharge charge;
        charge.ledger = std::make_shared<cgmanager::CArchivePictureLedger>("pictures.qpk", 3 * kMiB);
        ASSERT_TRUE(charge.ledger->Take(c.heldElsewhere + c.cachedOnly)) << c.what;
        int roomMade = 0;
        charge.makeRoom = [&] {
            ++roomMade;
            charge.ledger->Give(c.cachedOnly);
        };
        EFlatReadFault fault = EFlatReadFault::Broken;
        {
            partsengine::CFlatData flat;
            const bool ok = partsengine::ReadFlatFile(flat, reinterpret_cast<uint8_t*>(file.data()),
                                                      int64_t(file.size()), &fault, &charge);
            EXPECT_EQ(ok, c.fault == EFlatReadFault::None) << c.what;
            EXPECT_EQ(fault, c.fault) << c.what;
            EXPECT_EQ(charge.refusedPicture, c.refused) << c.what;
            if (ok) {
                EXPECT_EQ(charge.ledger->GetHeld(), c.heldElsewhere + uint64_t(c.library + c.atlases) * kMiB) << c.what;
                EXPECT_EQ(roomMade, c.cachedOnly ? 1 : 0) << c.what;
            } else {
                EXPECT_EQ(charge.refusedTotal, 4 * kMiB) << c.what;
                EXPECT_EQ(charge.budget, 3 * kMiB) << c.what;
                EXPECT_EQ(roomMade, 1) << c.what;
            }
        }
        EXPECT_EQ(charge.ledger->GetHeld(), c.heldElsewhere) << c.what;
    }
}

// A real flat's pictures, a few of a few MB in a file far smaller than its
// floor of 256 MiB, read with a ledger of its own: every one of them as
// decoded, mipmap flags kept.
TEST_F(FlatPictureBudget, ARealFlatsPicturesLoadAsDecodedUnderItsOwnFilesBudget) {
    const std::string picture = PNG(1024, 1024, 7);
    std::string file = FlatOf(picture, 3, 2);
    partsengine::CFlatData flat;
    EFlatReadFault fault = EFlatReadFault::Broken;
    ASSERT_TRUE(partsengine::ReadFlatFile(flat, reinterpret_cast<uint8_t*>(file.data()), int64_t(file.size()), &fault));
    EXPECT_EQ(fault, EFlatReadFault::None);
    std::string bytes = picture;
    const common::CInterfacePtr<IDecodeCG2> decoder = decodecg::GetDecodeCG();
    const common::CInterfacePtr<ICGSurface> direct(
        decoder->Decode(reinterpret_cast<uint8_t*>(bytes.data()), int32_t(bytes.size())));
    ASSERT_TRUE(direct.IsValid());
    for (const char* name : {"p0", "p1", "p2", "a0", "a1"}) {
        ICGSurface* cg = flat.GetCG(name);
        ASSERT_NE(cg, nullptr) << name;
        EXPECT_TRUE(flat.IsMipmapped(cg)) << name;
        ASSERT_EQ(cg->GetWidth(), 1024) << name;
        ASSERT_EQ(cg->GetHeight(), 1024) << name;
        for (int32_t y = 0; y < 1024; ++y)
            ASSERT_EQ(std::memcmp(cg->GetPixelAddress(0, y), direct->GetPixelAddress(0, y), 1024 * 4), 0) << name;
    }
}

class FlatBudgetSprite : public FlatSpriteFixture {
protected:
    void Frame(partsengine::CFlatSprite& sprite, int32_t ms) {
        sprite.Advance(ms);
        partsengine::SDrawState record;
        sprite.Draw(record);
    }
};

struct SReleased {
    explicit SReleased(partsengine::CFlatSprite* s) : sprite(s) {}
    ~SReleased() { sprite->Release(); }
    partsengine::CFlatSprite* sprite;
};

TEST_F(FlatBudgetSprite, RefusalsAreLoggedNamingTheFlatInEveryModeAndTheGameGoesOn) {
    for (const bool development : {false, true}) {
        manager.reset();
        OpenFlats({{"fan", flattools::EmitterFanOutFlat(16)},
                   {"layers", flattools::EmptyLayersFlat(1000000)},
                   {"wide", flattools::PictureLayersFlat(int32_t(partsengine::kFlatMaxLayerInstances) + 1)},
                   {"keys", flattools::NestedKeyLayersFlat(16, 1024, 5)},
                   {"walk", FlatFile(10)}},
                  development);
        if (HasFatalFailure()) return;
        TakeLog();
        {
            SReleased fan(NewSprite());
            ASSERT_TRUE(fan.sprite->LoadFlat("fan"));
            Frame(*fan.sprite, 0);
            Frame(*fan.sprite, 40);
            Frame(*fan.sprite, 40);
            const std::string written = TakeLog();
            EXPECT_EQ(written.rfind("FLAT【fan】のパーティクルが上限16384個を超えるため、エミッタ【E】（", 0), 0u) << written;
            EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written;
            EXPECT_EQ(fan.sprite->Player().GetRoot()->GetCurrentFrame(), 2);
        }
        {
            SReleased layers(NewSprite());
            EXPECT_FALSE(layers.sprite->LoadFlat("layers"));
            const std::string written = TakeLog();
            EXPECT_NE(written.find("FLAT文件【 codeFlat.qpk\\layers 】はレコードが多すぎる（上限128MB）ため、読み込みません\n"),
                      std::string::npos)
                << written;
            // The next flat loads and plays.
            ASSERT_TRUE(layers.sprite->LoadFlat("walk"));
            Frame(*layers.sprite, 0);
            Frame(*layers.sprite, 40);
            EXPECT_EQ(layers.sprite->Player().GetRoot()->GetCurrentFrame(), 1);
        }
        {
            // A main timeline whose picture layers alone pass the limit
            // shows nothing; the next flat plays.
            SReleased wide(NewSprite());
            EXPECT_TRUE(wide.sprite->LoadFlat("wide"));
            Frame(*wide.sprite, 0);
            Frame(*wide.sprite, 40);
            EXPECT_TRUE(wide.sprite->Player().GetRoot()->GetLayers().empty());
            EXPECT_EQ(TakeLog(), "FLAT【wide】のレイヤーが上限16384個を超える（16385個）ため、表示しません\n");
            ASSERT_TRUE(wide.sprite->LoadFlat("walk"));
            Frame(*wide.sprite, 0);
            Frame(*wide.sprite, 40);
            EXPECT_EQ(wide.sprite->Player().GetRoot()->GetCurrentFrame(), 1);
        }
        {
            // A nested timeline whose layers would pass the limit is left
            // out, told in development mode as the nesting limit is; the
            // rest plays.
            SReleased keys(NewSprite());
            ASSERT_TRUE(keys.sprite->LoadFlat("keys"));
            Frame(*keys.sprite, 0);
            Frame(*keys.sprite, 40);
            Frame(*keys.sprite, 40);
            EXPECT_EQ(TakeLog(), development ? "FLAT【keys】の入れ子タイムラインが多すぎるため、一部を表示しません\n" : "")
                << development;
            EXPECT_EQ(keys.sprite->Player().GetRoot()->GetCurrentFrame(), 2);
        }
    }
}

TEST_F(FlatBudgetSprite, ARateAboveTheHighestIsRefusedNamingTheFlatAndTheHighestPlays) {
    OpenFlats({{"highest", FlatFile(4000, {}, partsengine::kMaxFlatFps)},
               {"past", FlatFile(4000, {}, partsengine::kMaxFlatFps + 1)},
               {"wild", FlatFile(4000, {}, 1000000000)}});
    if (HasFatalFailure()) return;
    TakeLog();
    for (const char* name : {"past", "wild"}) {
        SReleased refused(NewSprite());
        EXPECT_FALSE(refused.sprite->LoadFlat(name)) << name;
        const std::string written = TakeLog();
        EXPECT_EQ(written.rfind(std::string("FLAT文件【 codeFlat.qpk\\") + name + " 】はフレームレート", 0), 0u) << written;
        EXPECT_NE(written.find("が上限1000を超えるため、読み込みません\n"), std::string::npos) << written;
        // Once, before the sprite's own line for a flat it could not load.
        EXPECT_EQ(written.find("フレームレート"), written.rfind("フレームレート")) << written;
    }
    SReleased highest(NewSprite());
    ASSERT_TRUE(highest.sprite->LoadFlat("highest"));
    Frame(*highest.sprite, 0);
    Frame(*highest.sprite, 40);
    EXPECT_EQ(highest.sprite->Player().GetRoot()->GetCurrentFrame(), 40);
    EXPECT_EQ(TakeLog(), "");
}

}  // namespace
}  // namespace flattest
