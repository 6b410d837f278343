// The particles of an emitter layer. The emitter keeps no particle from one
// frame to the next: every update re-simulates each living particle from
// its emission frame, with the random words of a generator chosen by that
// frame, so a frame reached by seeking, by a jump key or by a replay shows
// what it shows when played. What carries over between frames is the parent
// history (the layer's draw states of the last frames), which only the
// parent modes that follow an earlier state read, and the words each living
// particle drew, which its emission frame alone decides: a particle takes
// its words once (the older spread may take 6,000) and is only placed again
// as it ages.
//
// Each particle slot is a picture of its own, reused from frame to frame and
// only hidden when unused. The slots of one emitter are capped, since the
// count comes from the file; and since a few hundred bytes of nested
// timelines can show thousands of emitters, the emitters of one player share
// a budget of slots: an emitter is bound only once the most slots it can
// fill are taken from it, and an emitter they would not fit is refused
// whole (the layer shows nothing) before any slot is made.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "parts/core/draw_state.h"
#include "parts/core/rand_manager.h"
#include "parts/flat/flat_data.h"
#include "parts/flat/flat_particle.h"
#include "parts/flat/flat_transform_chain.h"

namespace dalvet {
class CSprite;
}

namespace partsengine {

class CFlatLayerInstance;
class CFlatNamePairTable;
class CFlatStopMotionInstance;

// A slot costs about 1.7 KB, and a particle of the older spread up to
// 6,000 random words an update: 16,384 slots are about 28 MB and, at worst,
// a few tenths of a second an update.
inline constexpr int32_t kFlatMaxParticleSlots = 16384;
inline constexpr int64_t kFlatMaxPlayerParticleSlots = 16384;
inline constexpr int32_t kFlatMaxParticleGenerators = 1024;

// A particle flying a curve (path mode other than 0) takes this many slots of
// the player's budget: measuring its curve when it is drawn (1,024 samples;
// every particle alive is drawn afresh at the step after a seek or a loop,
// and at every step when particles live one frame) costs about two
// placements, so that a step of a player costs at most what its budget of
// straight particles costs. One emitter shows at most the slot cap over this
// many curved particles.
inline constexpr int64_t kFlatCurvedParticleWeight = 3;
// The slots of the player's budget one particle of the emitter takes.
int64_t FlatEmitterSlotWeight(const CFlatEmitterData& emitter);

// The parent history keeps a draw state (or a captured chain) for each frame
// a particle may look back, about 256 bytes and more an entry: at most a
// particle's life, the layer's frames and this many (a particle older than
// this many frames reads the oldest kept), so that a long emitter playing
// for hours holds no more than a load's play-through fills.
inline constexpr int64_t kFlatMaxParentHistory = 65536;
// The entries the parent history of an emitter on a layer of that many
// frames keeps at most; 0 where particles follow the current state (one
// entry, which its slots' charge covers).
int64_t FlatEmitterHistoryNeed(const CFlatEmitterData& emitter, int64_t frameCount);

// The slot cap of emitters bound from now on (the fuzz target plays with a
// smaller one); values below 1 count as 1.
void SetFlatParticleSlotCap(int32_t cap);
int32_t GetFlatParticleSlotCap();

// The most particles an emitter on a layer of that many frames can have
// alive at once, never above the cap (for curved particles, the cap over
// their weight): what its slots can come to. The player's budget is charged
// that many times the emitter's slot weight.
int64_t FlatEmitterSlotNeed(const CFlatEmitterData& emitter, int64_t frameCount, int32_t cap);

class CFlatEmitter {
public:
    CFlatEmitter(CFlatLayerInstance* layer, const CFlatNamePairTable* namePairs);
    ~CFlatEmitter();
    CFlatEmitter(const CFlatEmitter&) = delete;
    CFlatEmitter& operator=(const CFlatEmitter&) = delete;

    // Nothing happens when either is null. The emitter's slots stop at
    // `slots`, which its layer has taken from the player's budget at the
    // emitter's slot weight; the emitter gives them back when it is reset.
    void Bind(std::shared_ptr<const CFlatData> data, std::shared_ptr<const CFlatEmitterData> emitter, int64_t slots);
    void Reset();
    // The parent history follows every step; the particles are placed only
    // on the final step of an update.
    void Update(int32_t frame, const SDrawState& parent, bool final);
    void SuspendTextures();
    void ResumeTextures();
    void CollectSprites(std::vector<dalvet::CSprite*>& list) const;
    void SubmitPictures();
    bool HitTest(int32_t x, int32_t y, bool pixelTest) const;
    void ApplyCGNameReplacement(const std::string& name);
    bool HasPictures() const;

    // ---- looking in (tests, benchmarks)
    size_t GetSlotCount() const { return m_pictures.size(); }
    // Slots placed by the last simulation.
    int32_t GetUsedSlotCount() const { return m_usedSlots; }
    CFlatStopMotionInstance* GetSlot(size_t i) const { return m_pictures[i].get(); }
    size_t GetHistorySize() const { return m_historyCount; }
    const CRandManager& GetGenerators() const { return m_generators; }
    // Particles drawn from their words since binding.
    int64_t GetDrawnParticleCount() const { return m_drawnParticles; }
    // The work of the particles since binding: spread directions tried by
    // an older file's particles, and samples of curved paths worked out.
    int64_t GetSpreadTryCount() const { return m_spreadTries; }
    int64_t GetPathSampleCount() const { return m_pathSamples; }
    // Whether the cap has cut the particles since binding.
    bool IsCapped() const { return m_capReported; }
    // The point of the particle picture placed on the particle, from the
    // anchor and the picture's size at the last update.
    int32_t GetPictureOriginX() const { return m_originX; }
    int32_t GetPictureOriginY() const { return m_originY; }

private:
    void UpdateParentHistory(const SDrawState& parent, bool repeats);
    void Simulate(int32_t frame);
    // False once the slots are full: later emission frames are not visited.
    bool SimulateEmissionFrame(int32_t frame, int32_t emission, int32_t count, const SDrawState& entryState);
    CFlatStopMotionInstance& SlotPicture(int32_t slot);
    void HideAll();

    CFlatLayerInstance* m_layer;
    const CFlatNamePairTable* m_namePairs;
    int32_t m_version = 0;
    std::shared_ptr<const CFlatData> m_data;
    std::shared_ptr<const CFlatEmitterData> m_emitter;
    std::vector<std::unique_ptr<CFlatStopMotionInstance>> m_pictures;
    int32_t m_lastFrame = -1;
    // The parent history: a ring of m_historyCount entries from
    // m_historyStart, oldest first, whose storage grows to the most entries
    // kept and is then reused, so that a step allocates nothing. Parent
    // modes 1 and 2 use only the draw state; in the chained mode each entry
    // is the chained state captured at its step.
    CFlatTransformChain& HistoryEntry(size_t i) { return m_history[(m_historyStart + i) % m_history.size()]; }
    std::vector<CFlatTransformChain> m_history;
    size_t m_historyStart = 0;
    size_t m_historyCount = 0;
    CRandManager m_generators;
    bool m_suspended = false;
    // The draws of the emission frames placed by the last simulation, each
    // no longer than what it placed, so that they never outnumber the slots;
    // and the mask they were drawn with, as the mask tries take words too.
    using DrawMap = std::map<int32_t, std::vector<SFlatParticleDraws>>;
    void RecycleDraws(DrawMap::iterator from, DrawMap::iterator to);
    DrawMap m_draws;
    // The storage of draws gone, which the next frame drawn takes.
    std::vector<SFlatParticleDraws> m_spareDraws;
    const ISurface* m_drawMask = nullptr;
    int64_t m_drawnParticles = 0;
    int64_t m_spreadTries = 0;
    int64_t m_pathSamples = 0;
    int32_t m_slotCap = kFlatMaxParticleSlots;
    // Slots taken from the player's budget.
    int64_t m_reservedSlots = 0;
    bool m_capReported = false;
    int32_t m_usedSlots = 0;

    // What the particles show, settled per update.
    std::string m_pictureName;
    int32_t m_framesPerPicture = 0;
    int32_t m_loopMode = 3;
    int32_t m_originX = 0;
    int32_t m_originY = 0;
};

}  // namespace partsengine
