// The particles of an emitter layer. The emitter keeps no particle from one
// frame to the next: every update re-simulates each living particle from
// its emission frame, with the random words of a generator chosen by that
// frame, so a frame reached by seeking, by a jump key or by a replay shows
// what it shows when played. All that carries over between frames is the
// parent history (the layer's draw states of the last frames), which only
// the parent modes that follow an earlier state read.
//
// Each particle slot is a picture of its own, reused from frame to frame and
// only hidden when unused. The slots of one emitter are capped, since the
// count comes from the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "parts/core/draw_state.h"
#include "parts/core/rand_manager.h"
#include "parts/flat/flat_data.h"
#include "parts/flat/flat_transform_chain.h"

namespace dalvet {
class CSprite;
}

namespace partsengine {

class CFlatLayerInstance;
class CFlatNamePairTable;
class CFlatStopMotionInstance;

inline constexpr int32_t kFlatMaxParticleSlots = 65536;
inline constexpr int32_t kFlatMaxParticleGenerators = 1024;

// The slot cap of emitters bound from now on (the fuzz target plays with a
// smaller one); values below 1 count as 1.
void SetFlatParticleSlotCap(int32_t cap);
int32_t GetFlatParticleSlotCap();

class CFlatEmitter {
public:
    CFlatEmitter(CFlatLayerInstance* layer, const CFlatNamePairTable* namePairs);
    ~CFlatEmitter();
    CFlatEmitter(const CFlatEmitter&) = delete;
    CFlatEmitter& operator=(const CFlatEmitter&) = delete;

    // Nothing happens when either is null.
    void Bind(std::shared_ptr<const CFlatData> data, std::shared_ptr<const CFlatEmitterData> emitter);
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
    int32_t m_slotCap = kFlatMaxParticleSlots;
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
