// What the flat playback tests share: flats written by our FLAT writer from
// short layer descriptions, a sound that counts its plays, and a fixture with
// the picture modules and the CG manager (for CG replacements).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cg/sprites/sprite.h"
#include "flat_fixture.h"
#include "parts/core/draw_state.h"
#include "parts/core/frame_update.h"
#include "parts/flat/flat_name_pairs.h"
#include "parts/flat/flat_player.h"
#include "parts/flat/flat_stop_motion.h"
#include "parts/sprites/part_sound.h"
#include "parts/sprites/sprite_surface.h"
#include "parts/sprites/sprites_fixture.h"

namespace flattest {

// The flats these tests draw straight onto the sprite engine are drawn
// outside any layer update, where the count of layer updates stands as the
// program's earlier tests left it. For its lifetime it stands at 0, as in a
// game before its first layer update, whatever ran before.
class CBeforeAnyLayerUpdate {
public:
    CBeforeAnyLayerUpdate() : m_saved(partsengine::frame_detail::g_layerUpdates) {
        partsengine::frame_detail::g_layerUpdates = 0;
    }
    ~CBeforeAnyLayerUpdate() { partsengine::frame_detail::g_layerUpdates = m_saved; }
    CBeforeAnyLayerUpdate(const CBeforeAnyLayerUpdate&) = delete;
    CBeforeAnyLayerUpdate& operator=(const CBeforeAnyLayerUpdate&) = delete;

private:
    uint64_t m_saved;
};

inline flattools::SKeySpec KeyAt(float x, float y) {
    flattools::SKeySpec k;
    k.x = x;
    k.y = y;
    return k;
}

// A picture layer with one plain key on each of its frames.
inline flattools::SLayerSpec PictureLayer(const std::string& name, const std::string& resource, int32_t begin,
                                          int32_t count) {
    flattools::SLayerSpec layer;
    layer.name = name;
    layer.resourceName = resource;
    layer.kind = 3;
    layer.beginFrame = begin;
    layer.frameCount = count;
    for (int32_t i = 0; i < count; ++i) layer.frames.push_back({KeyAt(0.0f, 0.0f)});
    return layer;
}

struct SScriptKey {
    int32_t frame = 0;
    int32_t jump = -1;  // -1: none
    bool stop = false;
    std::string name;
};

inline flattools::SLayerSpec ScriptLayer(const std::string& name, const std::vector<SScriptKey>& keys) {
    flattools::SLayerSpec layer;
    layer.name = name;
    layer.kind = 5;
    layer.beginFrame = 0;
    int32_t last = 0;
    for (const SScriptKey& key : keys) {
        flattools::SScriptKeySpec spec;
        spec.frame = key.frame;
        if (key.jump != -1) spec.tags.push_back({1, key.jump, ""});
        if (key.stop) spec.tags.push_back({2, 0, ""});
        if (!key.name.empty()) spec.tags.push_back({3, 0, key.name});
        layer.scriptKeys.push_back(spec);
        last = std::max(last, key.frame);
    }
    layer.frameCount = last + 1;
    return layer;
}

inline flattools::SLayerSpec SoundLayer(const std::string& name, const std::string& sound,
                                        std::vector<int32_t> frames) {
    flattools::SLayerSpec layer;
    layer.name = name;
    layer.resourceName = sound;
    layer.kind = 4;
    layer.beginFrame = 0;
    int32_t last = 0;
    for (int32_t f : frames) last = std::max(last, f);
    layer.frameCount = last + 1;
    layer.soundFrames = std::move(frames);
    return layer;
}

// A flat of the main timeline and the library entries (version 15).
inline std::shared_ptr<partsengine::CFlatData> MakeFlat(const std::vector<flattools::SLayerSpec>& layers,
                                                        const std::vector<flattools::SLibraryEntrySpec>& library = {},
                                                        int32_t fps = 30,
                                                        const std::vector<flattools::SAtlasSpec>& atlases = {}) {
    flattools::CFlatWriter w(15, true);
    w.Header().fps = fps;
    w.AddHeader();
    flattools::STimeLineSpec t;
    t.layers = layers;
    w.AddTimeLine(t);
    if (!library.empty()) w.AddLibrary(library);
    if (!atlases.empty()) w.AddAtlases(atlases);
    auto flat = ReadNew(w.Build());
    EXPECT_NE(flat, nullptr);
    return flat;
}

inline std::string TimeLinePayload(const std::vector<flattools::SLayerSpec>& layers) {
    flattools::CFlatWriter w(15, true);
    flattools::STimeLineSpec t;
    t.layers = layers;
    return w.TimeLinePayload(t);
}

inline flattools::SLibraryEntrySpec CGEntry(const std::string& name, int32_t width = 4, int32_t height = 4,
                                            uint32_t seed = 1) {
    flattools::CFlatWriter w(15, true);
    return {name, flattools::kEntryCG, w.CGPayload(PNG(width, height, seed), 0), {}, {}};
}

// Levels of ten layers each showing the next level's timeline ("L0" on
// top, "L<levels>" missing): ten times as many nested timelines a level.
inline std::vector<flattools::SLibraryEntrySpec> FanOutLibrary(int levels) {
    std::vector<flattools::SLibraryEntrySpec> library;
    for (int level = 0; level < levels; ++level) {
        std::vector<flattools::SLayerSpec> layers;
        for (int k = 0; k < 10; ++k)
            layers.push_back(PictureLayer("n" + std::to_string(k), "L" + std::to_string(level + 1), 0, 2));
        library.push_back({"L" + std::to_string(level), flattools::kEntryTimeLine, TimeLinePayload(layers), {}, {}});
    }
    return library;
}

// A player's host that hears nothing and has no part; a test's host
// overrides what it listens to.
class CQuietFlatHost : public partsengine::IFlatPlayerHost {
public:
    const partsengine::CGUIComponent* GetPartComponent() const override { return nullptr; }
    void ReportNestingLimit() override {}
    void ReportParticleLimit() override {}
    void ReportParticleBudget(const std::string&, int64_t) override {}
    void ReportLayerBudget(int64_t) override {}
    void ReportFrameStepBudget() override {}

protected:
    ~CQuietFlatHost() = default;
};

// Counts the plays of every sound made from it.
class CCountingSound final : public common::SuicideRefCounter<partsengine::ISound> {
public:
    explicit CCountingSound(std::shared_ptr<std::atomic<int>> plays) : m_plays(std::move(plays)) {}
    bool Play() override {
        ++*m_plays;
        return true;
    }

private:
    std::shared_ptr<std::atomic<int>> m_plays;
};

// The index of the picture shown, -1 when none is.
inline int ShownPicture(const partsengine::CFlatStopMotionInstance& motion) {
    int shown = -1;
    for (size_t i = 0; i < motion.GetPictureCount(); ++i) {
        const partsengine::CSpriteSurface* p = motion.GetPicture(i);
        if (p->sprite && p->sprite->Shown()) {
            if (shown != -1) return -2;
            shown = int(i);
        }
    }
    return shown;
}

class FlatPlayback : public spritestest::CSpritesFixture {
protected:
    partsengine::CFlatNamePairTable pairs{nullptr};
    partsengine::SDrawState state;
};

}  // namespace flattest
