// Sprite kind 19, the default kind: one CG, optionally mirrored, shown whole
// or as the rectangle of it that the surface area selects. Every new part
// object holds four of them, and the part object makes one for any kind
// number it does not know.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/interface.h"
#include "foundation/values.h"
#include "parts/sprites/parts_sprite.h"
#include "parts/sprites/sprite_surface.h"

namespace partsengine {

// Each pixel of a mirrored CG as a GUI state load or a script's build of a
// template charges it: a copy of the CG for each part that names it.
inline constexpr int64_t kMirroredPictureChargePerPixel = kCGCopyChargePerPixel;

class CCGSprite final : public common::SuicideRefCounter<CSprite> {
public:
    CCGSprite() = default;
    ~CCGSprite() override = default;

    int32_t GetKind() override { return kCGSpriteKind; }
    bool IsSteady() override { return true; }
    bool IsDirty() override { return m_dirty; }
    // Written only when set: an unchanged sprite's line stays clean.
    void ClearDirty() override {
        if (m_dirty) m_dirty = false;
    }
    void Update() override { m_surface.AddToDrawList(); }
    // Shows the surface area instead of the state's own area.
    void Draw(SDrawState& state) override;
    // Draw of a copy of the state with the visibility given: the state
    // itself is left as it is.
    void DrawShown(const SDrawState& state, bool visible);
    void SetMipmap(bool on) override;
    bool HasSprite() override { return m_surface.sprite != nullptr; }
    bool HitTest(int32_t x, int32_t y, const SDrawState& state, bool pixelTest) override;
    // The part of the CG the surface area leaves visible.
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    // The CG's declared scale.
    float GetScaleX() override { return m_surface.scaleX; }
    float GetScaleY() override { return m_surface.scaleY; }
    void SuspendTexture() override;
    void ResumeTexture() override;
    void Advance(int32_t) override {}
    void Restart() override {}
    bool Save(fileimage::CFileImageMaker& maker) override;
    bool Load(int32_t dataVersion, fileimage::CFileImageAnalyser& reader, bool suspended) override;
    bool DumpText(const std::string& prefix, std::string& out) override;
    bool LoadEX(int32_t componentVersion, const common::CEXTreeReader& tree, bool suspended) override;
    void CollectSprites(std::vector<dalvet::CSprite*>& list) override;

    // Loads at once. The same name and mode keep what is shown; an empty name
    // drops the picture. Modes other than 0 (none), 1 (mirrored left-right)
    // and 2 (top-bottom) are refused before anything is loaded, and a mirror
    // that fails puts the previous picture back, so that the picture and the
    // stored name always agree. Failures change nothing.
    bool SetCG(const std::string& name, int32_t mode);
    // Loads on the CG manager's worker; the picture shows once decoded.
    bool SetCGAsync(const std::string& name);
    const std::string& GetName() const { return m_name; }
    int32_t GetTransform() const { return m_mode; }
    const common::CRect& GetSurfaceArea() const { return m_area; }
    // A negative value leaves the area as it was.
    void SetSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height);
    CSpriteSurface& Surface() { return m_surface; }

private:
    // False, with the log line, for a name the CG manager cannot find.
    static bool CGExists(const std::string& name);
    void StartLoad(bool suspended);

    // What every frame reads comes first, beside the object's own header:
    // a part holds four of these and mostly shows one, and an empty one is
    // then visited in a single cache line.
    bool m_dirty = true;
    uint8_t m_mode = 0;
    common::CRect m_area;
    CSpriteSurface m_surface;
    std::string m_name;
};

}  // namespace partsengine
