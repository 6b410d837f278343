// Sprite kind 20: a looping sequence of numbered CGs, one picture after
// another at a fixed time per picture. The whole sequence is loaded when it
// is set; the parts view's time steps then only move the shown picture.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/interface.h"
#include "foundation/values.h"
#include "parts/core/draw_state.h"
#include "parts/sprites/parts_sprite.h"
#include "parts/sprites/sprite_surface.h"

namespace partsengine {

inline constexpr int32_t kLoopCGSpriteKind = 20;
// A longer sequence is refused: its pictures are all loaded at once.
inline constexpr int64_t kMaxLoopCGPictures = 10000;
// Each picture of a sequence as a GUI state load or a script's build of a
// template charges it: its surface and sprite (about 1.7 KB and 5 us each,
// the CG shared with the frames that name it), twice over. A sequence of one
// CG 10,000 times is a few bytes of a record or a template.
inline constexpr int64_t kLoopCGPictureCharge = 4096;

// Charges a sequence for a record or template of that kind, before any of
// its pictures is loaded: each picture's kLoopCGPictureCharge, then its
// distinct CGs, each once a load (as ChargeShownCG). Past the scope's limit
// false, with a line naming the count or the CG. A sequence that cannot be
// loaded is refused unmade and charges nothing.
bool ChargeLoopCGs(const std::string& pattern, int32_t first, int32_t count, const char* kind, const char* what,
                   const char* made);

class CLoopCGSprite final : public common::SuicideRefCounter<CSprite> {
public:
    CLoopCGSprite();
    ~CLoopCGSprite() override;
    CLoopCGSprite(const CLoopCGSprite&) = delete;
    CLoopCGSprite& operator=(const CLoopCGSprite&) = delete;

    int32_t GetKind() override { return kLoopCGSpriteKind; }
    bool IsDirty() override { return m_dirty; }
    void ClearDirty() override { m_dirty = false; }
    void Update() override;
    // Only the current picture shows. A frame places it alone and hides the
    // one shown before: the rest keep the placement they had, which a
    // listing of the sprites brings up to date first.
    void Draw(SDrawState& state) override;
    void SetMipmap(bool on) override;
    bool HasSprite() override;
    bool HitTest(int32_t x, int32_t y, const SDrawState& state, bool pixelTest) override;
    // Of the current picture; 0 (and scales of 1) without one.
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    float GetScaleX() override;
    float GetScaleY() override;
    void SuspendTexture() override;
    void ResumeTexture() override;
    // A negative step changes nothing.
    void Advance(int32_t milliseconds) override;
    // Keeps the picture; the time of the next step is dropped.
    void Restart() override;
    bool Save(fileimage::CFileImageMaker& maker) override;
    bool Load(int32_t dataVersion, fileimage::CFileImageAnalyser& reader, bool suspended) override;
    bool DumpText(const std::string& prefix, std::string& out) override;
    bool LoadEX(int32_t componentVersion, const common::CEXTreeReader& tree, bool suspended) override;
    // Every picture, each placed as the last drawing placed the current one.
    void CollectSprites(std::vector<dalvet::CSprite*>& list) override;

    // Picture i is the CG named by the pattern (a format text) with the
    // number first + i. The same values reload nothing; either way the
    // sequence restarts at its first picture and drops the next step's time.
    // The new pictures are loaded aside: when one fails, or the sequence has
    // more than kMaxLoopCGPictures pictures, the old sequence, its values
    // and its timing stay as they were.
    bool SetLoopCG(const std::string& pattern, int32_t first, int32_t count, int32_t milliseconds);
    // Stored as given when any value differs.
    void SetSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height);
    const common::CRect& GetSurfaceArea() const { return m_area; }
    const std::string& GetPattern() const { return m_pattern; }
    int32_t GetFirst() const { return m_first; }
    int32_t GetCount() const { return m_count; }
    int32_t GetMilliseconds() const { return m_milliseconds; }
    int32_t GetCurrentIndex() const { return m_index; }
    const std::vector<std::unique_ptr<CSpriteSurface>>& Frames() const { return m_frames; }

private:
    CSpriteSurface* CurrentFrame() const;
    // Places every picture from the state the way a frame shows one,
    // the current one shown and the others hidden.
    void PlaceEveryFrame(const SDrawState& state);

    std::vector<std::unique_ptr<CSpriteSurface>> m_frames;
    std::string m_pattern;
    // The count and pattern of the last sequence refused for its count.
    std::string m_refused;
    int32_t m_first = 0;
    int32_t m_count = 0;
    int32_t m_milliseconds = 0;
    bool m_skipNextStep = true;
    int32_t m_carried = 0;
    int32_t m_index = 0;
    // The pictures up to the first without a sprite are those a drawing
    // reaches. After a whole placement only the one shown (m_shownIndex)
    // may show, and the state of the last drawing is kept for a listing.
    size_t m_drawable = 0;
    bool m_everyFramePlaced = false;
    bool m_othersPlaced = false;
    int32_t m_shownIndex = -1;
    SDrawState m_lastDrawn;
    // The mip-map setting every picture has; unknown (-1) once pictures are new.
    int32_t m_mipmap = -1;
    common::CRect m_area;
    bool m_dirty = true;
    bool m_textureSuspended = false;
};

}  // namespace partsengine
