// Sprite kinds 22 and 23: a CG cut to the fraction numerator / denominator of
// its width (the horizontal gauge) or of its height (the vertical gauge).
// The value is stored as given and only clamped when drawing, so that a
// script can read back what it set. The two kinds share everything but the
// axis they cut.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/interface.h"
#include "foundation/values.h"
#include "parts/sprites/parts_sprite.h"
#include "parts/sprites/sprite_surface.h"

namespace partsengine {

inline constexpr int32_t kHGaugeSpriteKind = 22;
inline constexpr int32_t kVGaugeSpriteKind = 23;

// The part of a length that a gauge keeps: (length x numerator /
// denominator) truncated, in single precision, with the numerator held to
// 0..denominator. The whole length for a denominator of 0 or less (or NaN)
// and when the numerator equals the denominator.
int32_t GaugeCutLength(int32_t length, float numerator, float denominator);

class CHGaugeSprite : public common::SuicideRefCounter<CSprite> {
public:
    CHGaugeSprite() = default;
    ~CHGaugeSprite() override = default;
    CHGaugeSprite(const CHGaugeSprite&) = delete;
    CHGaugeSprite& operator=(const CHGaugeSprite&) = delete;

    int32_t GetKind() override { return kHGaugeSpriteKind; }
    bool IsDirty() override { return m_dirty; }
    void ClearDirty() override { m_dirty = false; }
    void Update() override { m_surface.AddToDrawList(); }
    // Shows the cut part of the full rectangle; an empty cut hides the part.
    void Draw(SDrawState& state) override;
    void SetMipmap(bool on) override;
    bool HasSprite() override { return m_surface.sprite != nullptr; }
    bool HitTest(int32_t x, int32_t y, const SDrawState& state, bool pixelTest) override;
    // The full rectangle's, whatever the value.
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    float GetScaleX() override { return 1.0f; }
    float GetScaleY() override { return 1.0f; }
    void SuspendTexture() override;
    void ResumeTexture() override;
    void Advance(int32_t) override {}
    void Restart() override {}
    bool Save(fileimage::CFileImageMaker& maker) override;
    bool Load(int32_t dataVersion, fileimage::CFileImageAnalyser& reader, bool suspended) override;
    bool DumpText(const std::string& prefix, std::string& out) override;
    bool LoadEX(int32_t componentVersion, const common::CEXTreeReader& tree, bool suspended) override;
    void CollectSprites(std::vector<dalvet::CSprite*>& list) override;

    // The same name loads nothing; a CG that cannot be loaded keeps the old
    // name and picture.
    bool SetCG(const std::string& name);
    const std::string& GetCGName() const { return m_name; }
    // Floats compare as floats: a NaN always counts as a change.
    void SetValue(float numerator, float denominator);
    float GetNumerator() const { return m_numerator; }
    float GetDenominator() const { return m_denominator; }
    void SetReverse(bool on);
    bool GetReverse() const { return m_reverse; }
    // Stored as given, negative values included.
    void SetSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height);
    const common::CRect& GetSurfaceArea() const { return m_area; }
    CSpriteSurface& Surface() { return m_surface; }

protected:
    // The CG's rectangle that the surface area leaves visible.
    common::CRect FullRect() const;
    void StartLoad(bool suspended);

    std::string m_name;
    float m_numerator = 100.0f;
    float m_denominator = 100.0f;
    bool m_reverse = false;
    CSpriteSurface m_surface;
    common::CRect m_area;
    bool m_dirty = true;
};

// Cuts the height instead, and fills from the bottom unless reversed.
class CVGaugeSprite final : public CHGaugeSprite {
public:
    int32_t GetKind() override { return kVGaugeSpriteKind; }
    void Draw(SDrawState& state) override;
};

}  // namespace partsengine
