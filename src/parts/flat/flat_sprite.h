// Sprite kind 28: the state sprite of a part that plays a flat animation. It
// owns the player and the name replacements, loads its flat through the flat
// file manager (at once, or on the manager's worker), and writes and reads
// its state in the GUI state image, the text dump and EX data.
//
// The part draws it in three moves each frame: Advance (an asynchronous load
// that finished is taken over, then the clock runs), Draw (the flat's draw
// state is prepared and the player steps, placing the pictures) and, when
// the part's pictures go to the frame, Update (the shown pictures are
// submitted, the first layer last so that it lies on top).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/interface.h"
#include "foundation/values.h"
#include "parts/core/gui_state_charge.h"
#include "parts/flat/flat_name_pairs.h"
#include "parts/flat/flat_player.h"
#include "parts/sprites/parts_sprite.h"
#include "parts/sprites/sprite_kinds.h"

namespace partsengine {

class CFlatFileManager;
class CFlatLoadRequest;
class CLLParts;
class CPartsResource;
struct SPartsContext;

class CFlatSprite final : public common::SuicideRefCounter<CSprite>,
                          public IFlatSpriteControl,
                          public IFlatPlayerHost {
public:
    // The part and the manager are not owned; either may be null.
    CFlatSprite(CLLParts* part, CPartsResource* context, CFlatFileManager* fileManager);
    ~CFlatSprite() override;
    CFlatSprite(const CFlatSprite&) = delete;
    CFlatSprite& operator=(const CFlatSprite&) = delete;

    // ---- the sprite operations
    int32_t GetKind() override { return kFlatSpriteKind; }
    bool IsDirty() override { return m_dirty; }
    void ClearDirty() override { m_dirty = false; }
    void Update() override { m_player.SubmitPictures(); }
    void Draw(SDrawState& state) override;
    void SetMipmap(bool) override {}
    bool HasSprite() override;
    bool HitTest(int32_t x, int32_t y, const SDrawState& state, bool pixelTest) override;
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    float GetScaleX() override { return 1.0f; }
    float GetScaleY() override { return 1.0f; }
    void SuspendTexture() override { m_player.Suspend(true); }
    void ResumeTexture() override { m_player.Suspend(false); }
    void Advance(int32_t milliseconds) override;
    void Restart() override { m_player.Restart(); }
    bool Save(fileimage::CFileImageMaker& maker) override;
    bool Load(int32_t dataVersion, fileimage::CFileImageAnalyser& reader, bool suspended) override;
    bool DumpText(const std::string& prefix, std::string& out) override;
    bool LoadEX(int32_t componentVersion, const common::CEXTreeReader& tree, bool suspended) override;
    void CollectSprites(std::vector<dalvet::CSprite*>& list) override { m_player.CollectSprites(list); }

    // ---- the flat operations of the parts view
    bool IsLoadPending() override;
    bool LoadFlat(const std::string& name) override;
    bool LoadFlatAsync(const std::string& name) override;
    std::string GetFlatName() override { return m_name; }
    void SetSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void GetSurfaceArea(int32_t& x, int32_t& y, int32_t& width, int32_t& height) override;
    void SetStartSeek(int32_t frame) override { m_startSeek = frame; }
    int32_t GetStartSeek() override { return m_startSeek; }
    void SetRate(float rate) override { m_namePairs.rate = rate; }
    float GetRate() override { return m_namePairs.rate; }
    void AddCGNamePair(const std::string& name, const std::string& replacement) override;
    std::string FindCGReplacement(const std::string& name) override { return m_namePairs.FindCGReplacement(name); }
    void RemoveCGNamePair(const std::string& name) override;
    void ClearCGNamePairs() override;
    void AddSoundNamePair(const std::string& name, const std::string& replacement) override;
    std::string FindSoundReplacement(const std::string& name) override {
        return m_namePairs.FindSoundReplacement(name);
    }
    void RemoveSoundNamePair(const std::string& name) override;
    void ClearSoundNamePairs() override;
    std::string GetInfoText() override;
    void SetPaused(bool paused) override { m_player.SetPaused(paused); }
    bool IsPaused() override { return m_player.IsPaused(); }
    bool SeekFrame(int32_t frame) override { return m_player.SeekFrame(frame); }
    bool SeekToNamedKey(const std::string& name) override;
    int32_t GetNamedKeyFrame(const std::string& name) override;
    bool SeekToEnd() override { return m_player.SeekToEnd(); }
    int32_t GetFrame() override { return m_player.GetFrame(); }
    int32_t GetEndFrame() override { return m_player.GetEndFrame(); }
    bool IsAtEnd() override { return m_player.IsAtEnd(); }
    void RestartFlat() override { m_player.Restart(); }
    void SetLayerEnabled(const std::string& name, bool enabled) override;
    bool IsLayerEnabled(const std::string& name) override;
    int32_t GetFlatFps() override;
    int32_t GetFlatViewWidth() override;
    int32_t GetFlatViewHeight() override;
    void GetCGNames(std::vector<std::string>& names) override;
    void GetSoundNames(std::vector<std::string>& names) override;

    // ---- the player's host
    const CGUIComponent* GetPartComponent() const override;
    void ReportNestingLimit() override;
    void ReportParticleLimit() override;
    void ReportParticleBudget(const std::string& emitterName, int64_t slots) override;
    void ReportLayerBudget(int64_t layers) override;
    void ReportFrameStepBudget() override;

    // Takes over a finished asynchronous load; always true.
    bool FinishAsyncLoad();
    CFlatPlayer& Player() { return m_player; }
    CFlatNamePairTable& NamePairs() { return m_namePairs; }

private:
    void SetTexturesSuspended(bool suspended);
    // Charged: the player the flat makes is charged to the innermost state
    // scope before it is made, and refused past it.
    bool LoadFlatCharged(const std::string& name, bool charged);
    // Registered without switching any picture: the flat comes after.
    bool ReadPairs(fileimage::CFileImageAnalyser& reader, bool cg);
    void ReadEXPairs(const common::CEXTreeReader& tree, bool cg);

    std::string m_name;
    // The name of the flat the player holds, from the moment it is set.
    std::string m_dataName;
    bool m_dirty = true;
    common::CRect m_surfaceArea;
    CFlatNamePairTable m_namePairs;
    CFlatFileManager* m_fileManager;
    CFlatPlayer m_player;
    // The latest asynchronous load asked for; an earlier one is dropped.
    std::shared_ptr<CFlatLoadRequest> m_request;
    int32_t m_startSeek = 0;
    CLLParts* m_part;
};

// What a part showing the flat makes for its player: each layer instance as
// the player counts it (see FlatPlayerWork), with its sprite. A
// saved record of a few dozen bytes names a flat of the game's, and each
// part builds a player of its own, so a load (and the writer, counting) is
// charged this for it.
int64_t FlatSpriteLoadCharge(const CFlatData& data);

// Charges the innermost scope for the pictures of the flat of that name
// from the context's flat files, as a part showing it is charged them (once
// a load, from their headers, refused before the picture past what the load
// has left is decoded), for a record or template of that kind: a control's
// view loads the flats its record names only once the load is over. Past
// the limit false, with a line naming the flat; true without a scope, a
// name, the flat files or such a flat. A flat read for it is added to
// `held` where given: the caller keeps it until its view has shown it, so
// that the view finds it cached rather than decoding it again.
bool ChargeShownFlat(const SPartsContext* context, StateChargeHold* held, const std::string& name, const char* kind,
                     const char* what, const char* made);

// Makes kind 28 a flat sprite in every part made from now on. Main thread, at
// start, after the parts view registers.
void RegisterFlatSprite();

}  // namespace partsengine
