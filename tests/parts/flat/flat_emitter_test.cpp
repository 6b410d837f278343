// Emitter layers played through timelines: the particles a frame shows are
// the same bit for bit whether the frame is reached by stepping, by a seek,
// by a replay or by a jump-key loop (as far as the parent history allows);
// missing keys, the slot cap, the generator limit and the wrapped generator
// id; the anchor, suspension, sprite collection and hit tests.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cg/sprites/sprite.h"
#include "flat_playback_fixture.h"
#include "parts/flat/flat_emitter.h"
#include "parts/flat/flat_timeline.h"

namespace flattest {
namespace {

using partsengine::CFlatEmitter;
using partsengine::CFlatLayerInstance;
using partsengine::CFlatTimeLineInstance;

// A picture layer showing the emitter, keyed on every frame but the
// missing ones; a moving layer walks right by 3 pixels a frame.
flattools::SLayerSpec EmitterLayer(int32_t begin, int32_t count, bool moving, std::vector<int32_t> missing = {}) {
    flattools::SLayerSpec layer = PictureLayer("sparks", "sparks", begin, count);
    for (int32_t i = 0; i < count; ++i) {
        layer.frames[size_t(i)][0].x = moving ? 3.0f * float(i) : 40.0f;
        layer.frames[size_t(i)][0].y = 50.0f;
    }
    for (int32_t m : missing) layer.frames[size_t(m)].clear();
    return layer;
}

flattools::SEmitterSpec Sparks(int32_t parentMode) {
    flattools::SEmitterSpec e;
    e.pictureName = "dot";
    e.shape = 2;
    e.shapeSizeA = 0.5f;
    e.shapeSizeB = 0.1f;
    e.count = 200;
    e.life = 30;
    e.scaleStart = e.scaleEnd = 1.0f;
    e.scaleStartRange = 0.5f;
    e.scaleXStart = e.scaleXEnd = e.scaleYStart = e.scaleYEnd = 1.0f;
    e.directionMode = 1;
    e.directionY = -1.0f;
    e.spread = 40.0f;
    e.parentMode = parentMode;
    e.speed = 3.0f;
    e.speedRange = 30.0f;
    e.gravity = 1;
    e.rotateZStartRange = 90.0f;
    e.fadeIn = 3;
    e.fadeOut = 5;
    e.seed = 77;
    return e;
}

flattools::SLibraryEntrySpec EmitterEntry(const flattools::SEmitterSpec& spec) {
    flattools::CFlatWriter w(15, true);
    return {"sparks", flattools::kEntryEmitter, w.EmitterPayload(spec), {}, {}};
}

// Everything the sprite engine is handed for a placed particle, as bits.
void AppendSlotBits(const partsengine::CFlatStopMotionInstance& slot, std::vector<uint32_t>& out) {
    for (size_t p = 0; p < slot.GetPictureCount(); ++p) {
        const dalvet::CSprite* s = slot.GetPicture(p)->sprite.get();
        if (!s || !s->Shown()) continue;
        for (int32_t k = 0; k < 4; ++k) {
            const Vector4& c = s->Corner(k);
            for (float v : {c.x, c.y, c.z, c.w}) out.push_back(std::bit_cast<uint32_t>(v));
        }
        out.push_back(uint32_t(s->Alpha()));
        out.push_back(std::bit_cast<uint32_t>(s->ScaleX()));
        out.push_back(std::bit_cast<uint32_t>(s->ScaleY()));
        for (int32_t i = 0; i < 4; ++i) out.push_back(uint32_t(s->Color(i)));
    }
}

// The same for every placed particle.
std::vector<uint32_t> Snapshot(const CFlatEmitter& emitter) {
    std::vector<uint32_t> out;
    out.push_back(uint32_t(emitter.GetUsedSlotCount()));
    for (int32_t i = 0; i < emitter.GetUsedSlotCount(); ++i) AppendSlotBits(*emitter.GetSlot(size_t(i)), out);
    return out;
}

class FlatEmitter : public FlatPlayback {
protected:
    std::shared_ptr<partsengine::CFlatData> Flat(const flattools::SEmitterSpec& spec, bool moving,
                                                 std::vector<int32_t> missing = {},
                                                 std::vector<flattools::SLayerSpec> more = {}) {
        std::vector<flattools::SLayerSpec> layers = {EmitterLayer(0, 100, moving, std::move(missing))};
        layers.insert(layers.end(), more.begin(), more.end());
        return MakeFlat(layers, {CGEntry("dot", 8, 6), EmitterEntry(spec)});
    }
    std::unique_ptr<CFlatTimeLineInstance> Play(const std::shared_ptr<partsengine::CFlatData>& flat) {
        auto root = std::make_unique<CFlatTimeLineInstance>(nullptr, nullptr, nullptr, &pairs);
        EXPECT_TRUE(root->SetData(flat, flat->TimeLine));
        return root;
    }
    void Steps(CFlatTimeLineInstance& root, int n) {
        for (int i = 0; i < n; ++i) root.Advance(true, state, true);
    }
    static CFlatEmitter* EmitterOf(const CFlatTimeLineInstance& root) { return root.GetLayers()[0]->GetEmitter(); }
    std::vector<uint32_t> Stepped(const std::shared_ptr<partsengine::CFlatData>& flat, int frame) {
        auto root = Play(flat);
        Steps(*root, frame + 1);
        EXPECT_EQ(root->GetCurrentFrame(), frame);
        return EmitterOf(*root) ? Snapshot(*EmitterOf(*root)) : std::vector<uint32_t>();
    }
    std::vector<uint32_t> Sought(const std::shared_ptr<partsengine::CFlatData>& flat, int frame) {
        auto root = Play(flat);
        root->SetFrame(frame);
        Steps(*root, 1);
        return EmitterOf(*root) ? Snapshot(*EmitterOf(*root)) : std::vector<uint32_t>();
    }
};

TEST_F(FlatEmitter, ASeekShowsTheSteppedParticlesWheneverTheHistoryAgrees) {
    // Parent mode 1 with a moving and an unmoving layer; modes 2 and chained
    // (0) with the layer unmoving.
    const struct {
        int32_t parentMode;
        bool moving;
    } cases[] = {{1, true}, {1, false}, {2, false}, {0, false}, {5, false}};
    for (const auto& c : cases) {
        const auto flat = Flat(Sparks(c.parentMode), c.moving);
        const std::vector<uint32_t> stepped = Stepped(flat, 50);
        // 200 over 71 frames, 30 frames alive: about 84 particles.
        ASSERT_GT(stepped[0], 80u) << c.parentMode;
        EXPECT_EQ(stepped, Sought(flat, 50)) << "mode " << c.parentMode << " moving " << c.moving;
    }
    // A moving layer in parent mode 2 follows where each particle was born,
    // which a seek does not know.
    const auto flat = Flat(Sparks(2), true);
    EXPECT_NE(Stepped(flat, 50), Sought(flat, 50));
}

TEST_F(FlatEmitter, ARestartReplaysTheSameParticlesAndAJumpLoopShowsThemOnEveryPass) {
    for (int32_t mode : {1, 2, 0}) {
        for (bool moving : {false, true}) {
            const auto flat = Flat(Sparks(mode), moving, {}, {ScriptLayer("loop", {{60, 20}})});
            auto root = Play(flat);
            Steps(*root, 41);
            ASSERT_EQ(root->GetCurrentFrame(), 40);
            const std::vector<uint32_t> first = Snapshot(*EmitterOf(*root));
            // Through frame 59 and the jump back to 20, to 40 again.
            Steps(*root, 40);
            ASSERT_EQ(root->GetCurrentFrame(), 40);
            // Each pass differs only by the history the jump leaves, which
            // parent mode 1 and an unmoving layer never read.
            if (mode == 1 || !moving) {
                EXPECT_EQ(Snapshot(*EmitterOf(*root)), first) << mode << " " << moving;
            }

            ASSERT_TRUE(root->Restart());
            Steps(*root, 41);
            EXPECT_EQ(Snapshot(*EmitterOf(*root)), first) << "replay, mode " << mode << " moving " << moving;
        }
    }
}

TEST_F(FlatEmitter, AnEmissionFrameWithoutAKeyEmitsNothingAndTheOthersStay) {
    flattools::SEmitterSpec spec = Sparks(1);
    // One particle a frame.
    spec.count = 71;
    const auto whole = Flat(spec, false);
    const auto gap = Flat(spec, false, {10});
    const std::vector<uint32_t> all = Stepped(whole, 20);
    const std::vector<uint32_t> holed = Stepped(gap, 20);
    ASSERT_EQ(all[0], 21u);
    ASSERT_EQ(holed[0], 20u);
    // Slots are filled oldest emission first: frame 10's particle is the
    // eleventh, and the rest move up by one.
    const size_t per = (all.size() - 1) / 21;
    std::vector<uint32_t> expected(all.begin(), all.begin() + 1 + 10 * per);
    expected.insert(expected.end(), all.begin() + 1 + 11 * per, all.end());
    expected[0] = 20;
    EXPECT_EQ(holed, expected);
}

TEST_F(FlatEmitter, CountsAndLivesFromTheFileAreBounded) {
    // Nothing to emit.
    for (const auto& [count, life] : {std::pair{0, 30}, {200, 0}, {-4, 30}, {200, -1}, {200, 101}}) {
        flattools::SEmitterSpec spec = Sparks(1);
        spec.count = count;
        spec.life = life;
        const auto flat = Flat(spec, false);
        auto root = Play(flat);
        Steps(*root, 40);
        ASSERT_NE(EmitterOf(*root), nullptr);
        EXPECT_EQ(EmitterOf(*root)->GetSlotCount(), 0u) << count << " " << life;
    }
    // A billion particles stop at the slot cap, the same at every replay.
    partsengine::SetFlatParticleSlotCap(300);
    {
        flattools::SEmitterSpec spec = Sparks(1);
        spec.count = 1000000000;
        const auto flat = Flat(spec, false);
        const std::vector<uint32_t> capped = Stepped(flat, 12);
        EXPECT_EQ(capped[0], 300u);
        EXPECT_EQ(capped, Sought(flat, 12));
        auto root = Play(flat);
        Steps(*root, 3);
        EXPECT_TRUE(EmitterOf(*root)->IsCapped());
        EXPECT_EQ(EmitterOf(*root)->GetSlotCount(), 300u);
    }
    partsengine::SetFlatParticleSlotCap(partsengine::kFlatMaxParticleSlots);
    // A life of a million keeps at most 1,024 generators.
    {
        flattools::SEmitterSpec spec = Sparks(2);
        spec.life = 1000000;
        const auto flat = Flat(spec, false);
        auto root = Play(flat);
        Steps(*root, 5);
        EXPECT_EQ(EmitterOf(*root)->GetGenerators().GetLimit(), partsengine::kFlatMaxParticleGenerators);
        EXPECT_LE(EmitterOf(*root)->GetHistorySize(), 100u);
    }
    // The history a player keeps is what the load charges, and a long life
    // on a long layer keeps no more than a bound however long the part plays
    // (a ring of a million entries would hold hundreds of MB).
    const int64_t most = partsengine::kFlatMaxParentHistory;
    struct SHistoryCase {
        int32_t parentMode, life, frames;
        int64_t kept;
    };
    const SHistoryCase histories[] = {
        {0, 30, 100, 30},
        {2, 30, 100, 30},
        {0, 1000000, 100, 100},
        {1, 30, 100, 0},
        {0, 0, 100, 1},
        {0, 1000000, 2000000, most},
        {2, 1000000, 2000000, most},
        {0, int32_t(most) + 1, int32_t(most) + 1, most},
    };
    for (const SHistoryCase& c : histories) {
        partsengine::CFlatEmitterData data;
        data.ParentMode = c.parentMode;
        data.Life = c.life;
        EXPECT_EQ(partsengine::FlatEmitterHistoryNeed(data, c.frames), c.kept) << c.parentMode << " " << c.life;
        if (c.frames > 100) continue;
        // Played to its end, the ring holds that, and the charge counts it.
        flattools::SEmitterSpec spec = Sparks(c.parentMode);
        spec.life = c.life;
        const auto flat = Flat(spec, false);
        auto root = Play(flat);
        Steps(*root, c.frames);
        ASSERT_NE(EmitterOf(*root), nullptr);
        EXPECT_EQ(EmitterOf(*root)->GetHistorySize(), size_t(std::max<int64_t>(c.kept, 1)));
        EXPECT_EQ(partsengine::FlatPlayerWork(*flat).emitters.historyEntries, c.kept);
    }
}

TEST_F(FlatEmitter, EachParticleIsDrawnOnceWhileItLivesAndShowsWhatAFreshDrawShows) {
    // One particle a frame, 30 frames alive; the older rule with a narrow
    // spread takes hundreds of candidates a particle.
    for (const int32_t version : {13, 15}) {
        flattools::SEmitterSpec spec = Sparks(1);
        spec.count = 71;
        spec.spread = version >= 14 ? 40.0f : 2.0f;
        flattools::CFlatWriter w(version, true);
        w.AddHeader();
        flattools::STimeLineSpec t;
        t.layers = {EmitterLayer(0, 100, false)};
        w.AddTimeLine(t);
        w.AddLibrary({{"dot", flattools::kEntryCG, w.CGPayload(PNG(8, 6, 1), 0), {}, {}},
                      {"sparks", flattools::kEntryEmitter, w.EmitterPayload(spec), {}, {}}});
        const auto flat = ReadNew(w.Build());
        ASSERT_TRUE(flat) << version;

        auto root = Play(flat);
        Steps(*root, 51);
        ASSERT_EQ(root->GetCurrentFrame(), 50);
        const CFlatEmitter& emitter = *EmitterOf(*root);
        // Frames 0 to 50 each drew their one particle once.
        EXPECT_EQ(emitter.GetDrawnParticleCount(), 51) << version;
        EXPECT_EQ(emitter.GetUsedSlotCount(), 30) << version;
        // A player that seeks there draws the 30 alive afresh, the same.
        auto sought = Play(flat);
        sought->SetFrame(50);
        Steps(*sought, 1);
        EXPECT_EQ(EmitterOf(*sought)->GetDrawnParticleCount(), 30) << version;
        EXPECT_EQ(Snapshot(emitter), Snapshot(*EmitterOf(*sought))) << version;

        // Back to 40: frames 21 to 40 are still drawn, 11 to 20 are drawn again.
        root->SetFrame(40);
        Steps(*root, 1);
        EXPECT_EQ(emitter.GetDrawnParticleCount(), 51 + 10) << version;
        auto at40 = Play(flat);
        at40->SetFrame(40);
        Steps(*at40, 1);
        EXPECT_EQ(Snapshot(emitter), Snapshot(*EmitterOf(*at40))) << version;
    }
}

TEST_F(FlatEmitter, TheGeneratorIdWrapsToThirtyTwoBits) {
    flattools::SEmitterSpec spec = Sparks(1);
    spec.seed = 1 << 30;
    spec.life = 1;
    spec.count = 100;
    // Layer from frame 5: emission frame 8 is the fourth, and 2^30 x 4 wraps to 0.
    const auto flat = MakeFlat({EmitterLayer(5, 100, false)}, {CGEntry("dot", 8, 6), EmitterEntry(spec)});
    auto root = Play(flat);
    Steps(*root, 9);
    ASSERT_EQ(root->GetCurrentFrame(), 8);
    const partsengine::CRandManager& generators = EmitterOf(*root)->GetGenerators();
    EXPECT_TRUE(generators.Keeps(0));
    EXPECT_EQ(generators.GetKeptCount(), 1u);
}

TEST_F(FlatEmitter, TheAnchorPlacesThePictureOriginAndTheParticlesSuspendCollectAndHit) {
    const struct {
        int32_t anchor;
        int32_t x;
        int32_t y;
    } anchors[] = {{1, 0, 0}, {2, 4, 0}, {3, 8, 0}, {4, 0, 3}, {5, 4, 3}, {6, 8, 3},
                   {7, 0, 6}, {8, 4, 6}, {9, 8, 6}, {0, 0, 0}, {10, 0, 0}, {-1, 0, 0}};
    for (const auto& a : anchors) {
        flattools::SEmitterSpec spec = Sparks(1);
        spec.anchor = a.anchor;
        const auto flat = Flat(spec, false);
        auto root = Play(flat);
        Steps(*root, 2);
        EXPECT_EQ(EmitterOf(*root)->GetPictureOriginX(), a.x) << a.anchor;
        EXPECT_EQ(EmitterOf(*root)->GetPictureOriginY(), a.y) << a.anchor;
    }

    flattools::SEmitterSpec still = Sparks(1);
    still.speed = 0.0f;
    still.gravity = 0;
    still.shape = 0;
    still.count = 71;
    still.fadeIn = 0;
    const auto flat = Flat(still, false);
    auto root = Play(flat);
    Steps(*root, 5);
    CFlatEmitter& emitter = *EmitterOf(*root);
    ASSERT_EQ(emitter.GetUsedSlotCount(), 5);
    std::vector<dalvet::CSprite*> sprites;
    root->CollectSprites(sprites);
    EXPECT_EQ(sprites.size(), emitter.GetSlotCount());
    EXPECT_TRUE(root->HasPictures());
    // Every particle sits on the layer's key at (40, 50), centred.
    EXPECT_TRUE(root->HitTest(40, 50, false));
    EXPECT_FALSE(root->HitTest(400, 300, false));

    root->Suspend();
    for (size_t i = 0; i < emitter.GetSlotCount(); ++i)
        EXPECT_TRUE(emitter.GetSlot(i)->GetPicture(0)->textureSuspended);
    Steps(*root, 3);
    // Slots made while suspended start suspended.
    EXPECT_TRUE(emitter.GetSlot(emitter.GetSlotCount() - 1)->GetPicture(0)->textureSuspended);
    root->Resume();
    for (size_t i = 0; i < emitter.GetSlotCount(); ++i)
        EXPECT_FALSE(emitter.GetSlot(i)->GetPicture(0)->textureSuspended);

    // A disabled layer drops its emitter; it comes back with an empty history.
    root->SetLayerEnabled("sparks", false);
    Steps(*root, 1);
    EXPECT_EQ(EmitterOf(*root), nullptr);
    root->SetLayerEnabled("sparks", true);
    Steps(*root, 1);
    ASSERT_NE(EmitterOf(*root), nullptr);
    EXPECT_EQ(EmitterOf(*root)->GetHistorySize(), 1u);
}

TEST_F(FlatEmitter, HiddenParticlesAreNeitherShownNorHit) {
    flattools::SEmitterSpec still = Sparks(1);
    still.speed = 0.0f;
    still.gravity = 0;
    still.shape = 0;
    still.fadeIn = 0;
    const auto flat = Flat(still, false);
    auto root = Play(flat);
    Steps(*root, 10);
    ASSERT_GT(EmitterOf(*root)->GetUsedSlotCount(), 0);
    ASSERT_TRUE(root->HitTest(40, 50, false));
    state.Visible = false;
    Steps(*root, 1);
    EXPECT_EQ(EmitterOf(*root)->GetUsedSlotCount(), 0);
    for (size_t i = 0; i < EmitterOf(*root)->GetSlotCount(); ++i)
        EXPECT_EQ(ShownPicture(*EmitterOf(*root)->GetSlot(i)), -1);
    // The hidden slots keep their last places, but nothing is there to hit.
    EXPECT_FALSE(root->HitTest(40, 50, false));
}


// Chained particles (parent mode 0) of an emitter layer one timeline down:
// the layer showing the nested timeline ("outer") and the emitter layer
// ("sparks") keyed each frame as the functions say.
class FlatEmitterChain : public FlatEmitter {
protected:
    using KeyOf = std::function<flattools::SKeySpec(int32_t)>;

    std::shared_ptr<partsengine::CFlatData> NestedFlat(const flattools::SEmitterSpec& spec, const KeyOf& outer,
                                                       const KeyOf& sparks) {
        flattools::SLayerSpec outerLayer = PictureLayer("outer", "inner", 0, 100);
        flattools::SLayerSpec sparksLayer = PictureLayer("sparks", "sparks", 0, 100);
        for (int32_t f = 0; f < 100; ++f) {
            outerLayer.frames[size_t(f)] = {outer(f)};
            sparksLayer.frames[size_t(f)] = {sparks(f)};
        }
        return MakeFlat({outerLayer}, {CGEntry("dot", 8, 6), EmitterEntry(spec),
                                       {"inner", flattools::kEntryTimeLine, TimeLinePayload({sparksLayer}), {}, {}}});
    }
    // The emitter, stepped from frame 0 to the frame.
    std::unique_ptr<CFlatTimeLineInstance> SteppedTo(const std::shared_ptr<partsengine::CFlatData>& flat, int32_t frame) {
        auto root = Play(flat);
        Steps(*root, frame + 1);
        EXPECT_EQ(root->GetCurrentFrame(), frame);
        return root;
    }
    static const CFlatEmitter* NestedEmitter(const CFlatTimeLineInstance& root) {
        const CFlatTimeLineInstance* nested = root.GetLayers()[0]->GetNested();
        return nested && !nested->GetLayers().empty() ? nested->GetLayers()[0]->GetEmitter() : nullptr;
    }
    static std::vector<uint32_t> NestedSnapshot(const CFlatTimeLineInstance& root) {
        const CFlatEmitter* emitter = NestedEmitter(root);
        return emitter ? Snapshot(*emitter) : std::vector<uint32_t>();
    }

    static flattools::SEmitterSpec Chained(int32_t positionMode, int32_t inheritOrigin, int32_t inherit) {
        flattools::SEmitterSpec spec = Sparks(0);
        spec.positionMode = positionMode;
        spec.inheritOrigin = inheritOrigin;
        spec.inherit.fill(inherit);
        return spec;
    }
    // Turned, scaled, faded, tinted, offset and placed; moving right by
    // `step` a frame.
    static KeyOf Busy(float x, float step, float turn) {
        return [=](int32_t f) {
            flattools::SKeySpec k;
            k.x = x + step * float(f);
            k.y = 50.0f;
            k.scaleX = 1.5f;
            k.scaleY = 0.75f;
            k.rotateZ = turn;
            k.rotateY = 20.0f;
            k.alpha = 150;
            k.mulColor = {200, 100, 50};
            k.addColor = {10, 20, 30};
            k.originX = 7;
            k.originY = 3;
            k.flipHorizontal = 1;
            return k;
        };
    }
    static KeyOf Plain(float x, float y) {
        return [=](int32_t) { return KeyAt(x, y); };
    }
};

TEST_F(FlatEmitterChain, WithoutInheritFlagsParticlesKeepZeroPlaceUnitScaleNoTurnAndPlainColourAtEveryLevel) {
    // Everything the two layers do is dropped: the particles are those of
    // plain layers at the origin.
    const auto none = Chained(0, 0, 0);
    const auto busy = SteppedTo(NestedFlat(none, Busy(30.0f, 2.0f, 25.0f), Busy(40.0f, 3.0f, -15.0f)), 50);
    const auto plain = SteppedTo(NestedFlat(none, Plain(0.0f, 0.0f), Plain(0.0f, 0.0f)), 50);
    const std::vector<uint32_t> expected = NestedSnapshot(*plain);
    ASSERT_GT(expected.size(), 1u);
    ASSERT_GT(expected[0], 80u);
    EXPECT_EQ(NestedSnapshot(*busy), expected);
    // With every flag the same layers show.
    const auto all = Chained(1, 1, 1);
    EXPECT_NE(NestedSnapshot(*SteppedTo(NestedFlat(all, Busy(30.0f, 2.0f, 25.0f), Busy(40.0f, 3.0f, -15.0f)), 50)),
              NestedSnapshot(*SteppedTo(NestedFlat(all, Plain(0.0f, 0.0f), Plain(0.0f, 0.0f)), 50)));
}

TEST_F(FlatEmitterChain, PositionModeOneFollowsTheLayersLaterMovesAtEveryLevel) {
    // Both layers move; every particle stands as if they had always been
    // where they are on frame 50.
    const auto follows = Chained(1, 0, 0);
    const KeyOf outerMoving = [](int32_t f) { return KeyAt(2.0f * float(f), 20.0f); };
    const KeyOf sparksMoving = [](int32_t f) { return KeyAt(40.0f + 3.0f * float(f), 50.0f); };
    const std::vector<uint32_t> moved = NestedSnapshot(*SteppedTo(NestedFlat(follows, outerMoving, sparksMoving), 50));
    ASSERT_GT(moved.size(), 1u);
    EXPECT_EQ(moved, NestedSnapshot(*SteppedTo(NestedFlat(follows, Plain(100.0f, 20.0f), Plain(190.0f, 50.0f)), 50)));
    // The default keeps where each was born: not where the layers are now.
    const auto kept = Chained(2, 2, 0);
    EXPECT_NE(NestedSnapshot(*SteppedTo(NestedFlat(kept, outerMoving, sparksMoving), 50)),
              NestedSnapshot(*SteppedTo(NestedFlat(kept, Plain(100.0f, 20.0f), Plain(190.0f, 50.0f)), 50)));
}

TEST_F(FlatEmitterChain, TheDefaultPositionAndOriginModesKeepWhatEachParticleCaptured) {
    // One particle a frame: on frame 50, slot k was born on frame 21 + k
    // and stands as it would under layers that never left that frame's
    // places.
    flattools::SEmitterSpec kept = Chained(2, 2, 0);
    kept.count = 71;
    const KeyOf outerMoving = [](int32_t f) { return KeyAt(2.0f * float(f), 20.0f); };
    const KeyOf sparksMoving = [](int32_t f) { return KeyAt(40.0f + 3.0f * float(f), 50.0f); };
    const auto moving = SteppedTo(NestedFlat(kept, outerMoving, sparksMoving), 50);
    const CFlatEmitter* emitter = NestedEmitter(*moving);
    ASSERT_NE(emitter, nullptr);
    ASSERT_EQ(emitter->GetUsedSlotCount(), 30);
    for (int32_t k : {0, 9, 28, 29}) {
        const int32_t born = 21 + k;
        const auto still = SteppedTo(
            NestedFlat(kept, Plain(2.0f * float(born), 20.0f), Plain(40.0f + 3.0f * float(born), 50.0f)), 50);
        const CFlatEmitter* stillEmitter = NestedEmitter(*still);
        ASSERT_NE(stillEmitter, nullptr);
        ASSERT_EQ(stillEmitter->GetUsedSlotCount(), 30);
        std::vector<uint32_t> a, b;
        AppendSlotBits(*emitter->GetSlot(size_t(k)), a);
        AppendSlotBits(*stillEmitter->GetSlot(size_t(k)), b);
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(a, b) << "the particle born on frame " << born;
    }
}

}  // namespace
}  // namespace flattest
