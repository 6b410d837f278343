// Sprite kinds 25 and 27: shapes a part can be clicked by without anything
// being drawn. The rectangle detection sprite is a rectangle of a size
// (placed like any part's rectangle) or a free quadrilateral around the
// part's projected origin; the CG detection sprite is the shape of a CG's
// opaque pixels. Neither ever hands a 2D sprite to the frame's draw list, and
// both always count as having something to show, so that a state holding one
// is the shown state and is hit.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "foundation/interface.h"
#include "foundation/math3d.h"
#include "foundation/values.h"
#include "parts/sprites/parts_sprite.h"
#include "parts/sprites/sprite_surface.h"

namespace partsengine {

inline constexpr int32_t kRectangleDetectionSpriteKind = 25;
inline constexpr int32_t kCGDetectionSpriteKind = 27;

class CRectangleDetectionSprite final : public common::SuicideRefCounter<CSprite> {
public:
    // Corners in this order: top left, top right, bottom left, bottom right.
    using Corners = std::array<Vector2, 4>;

    CRectangleDetectionSprite() = default;
    ~CRectangleDetectionSprite() override = default;

    int32_t GetKind() override { return kRectangleDetectionSpriteKind; }
    bool IsSteady() override { return true; }
    // The kind keeps no dirty flag: nothing of it is ever drawn.
    bool IsDirty() override { return false; }
    void ClearDirty() override {}
    void Update() override {}
    void Draw(SDrawState&) override {}
    void SetMipmap(bool) override {}
    bool HasSprite() override { return true; }
    // The pixel-test flag means nothing to a shape without pixels.
    bool HitTest(int32_t x, int32_t y, const SDrawState& state, bool pixelTest) override;
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    float GetScaleX() override { return 1.0f; }
    float GetScaleY() override { return 1.0f; }
    void SuspendTexture() override {}
    void ResumeTexture() override {}
    void Advance(int32_t) override {}
    void Restart() override {}
    bool Save(fileimage::CFileImageMaker& maker) override;
    // Reads straight into the members: a short record fails with what was
    // read already stored.
    bool Load(int32_t dataVersion, fileimage::CFileImageAnalyser& reader, bool suspended) override;
    bool DumpText(const std::string& prefix, std::string& out) override;
    // Without the mode key the sprite is a quadrilateral.
    bool LoadEX(int32_t componentVersion, const common::CEXTreeReader& tree, bool suspended) override;
    void CollectSprites(std::vector<dalvet::CSprite*>&) override {}

    // Rectangle mode, width x height; the surface area stays.
    void SetRectangle(int32_t width, int32_t height);
    // Quadrilateral mode, the corners in the order of Corners.
    void SetCorners(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3);
    const Corners& GetCorners() const { return m_corners; }
    bool IsRectangleMode() const { return m_rectangleMode; }
    void SetSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height);
    const common::CRect& GetSurfaceArea() const { return m_area; }

private:
    Corners m_corners{};
    common::CRect m_area;
    bool m_rectangleMode = true;
};

class CCGDetectionSprite final : public common::SuicideRefCounter<CSprite> {
public:
    CCGDetectionSprite() = default;
    ~CCGDetectionSprite() override = default;

    int32_t GetKind() override { return kCGDetectionSpriteKind; }
    bool IsSteady() override { return true; }
    bool IsDirty() override { return m_dirty; }
    void ClearDirty() override { m_dirty = false; }
    // The CG is kept for hit tests only: it never reaches the draw list.
    void Update() override {}
    // Places the CG (cut by the surface area) so that hit tests find it
    // where the part is.
    void Draw(SDrawState& state) override;
    void SetMipmap(bool) override {}
    bool HasSprite() override { return true; }
    // Always by the pixels' alpha, whatever the flag.
    bool HitTest(int32_t x, int32_t y, const SDrawState& state, bool pixelTest) override;
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    float GetScaleX() override { return 1.0f; }
    float GetScaleY() override { return 1.0f; }
    void SuspendTexture() override {}
    void ResumeTexture() override {}
    void Advance(int32_t) override {}
    void Restart() override {}
    bool Save(fileimage::CFileImageMaker& maker) override;
    // A CG that cannot be loaded does not fail the record.
    bool Load(int32_t dataVersion, fileimage::CFileImageAnalyser& reader, bool suspended) override;
    bool DumpText(const std::string& prefix, std::string& out) override;
    bool LoadEX(int32_t componentVersion, const common::CEXTreeReader& tree, bool suspended) override;
    void CollectSprites(std::vector<dalvet::CSprite*>&) override {}

    // The same name answers true without loading; a CG that cannot be
    // loaded keeps the previous name and picture.
    bool SetCG(const std::string& name);
    const std::string& GetCGName() const { return m_name; }
    void SetSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height);
    const common::CRect& GetSurfaceArea() const { return m_area; }
    CSpriteSurface& Surface() { return m_surface; }

private:
    std::string m_name;
    CSpriteSurface m_surface;
    common::CRect m_area;
    bool m_dirty = true;
};

}  // namespace partsengine
