// Sprite kind 24: an integer shown as a row of digit sprites, from one CG per
// digit, from one strip CG cut by a width list, or from a font; with zero
// padding to a digit count (shown or hidden), a comma every three digits, a
// minus sign, spacing, and a surface area that clips the row.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cg/text/text_property.h"
#include "foundation/interface.h"
#include "foundation/values.h"
#include "parts/sprites/parts_sprite.h"
#include "parts/sprites/sprite_surface.h"

namespace partsengine {

inline constexpr int32_t kNumeralSpriteKind = 24;
inline constexpr int32_t kNumeralGlyphCount = 12;
inline constexpr int32_t kNumeralMinusCode = 10;
inline constexpr int32_t kNumeralCommaCode = 11;
// The zero padding reaches at most this many digits, whatever the count.
inline constexpr int32_t kMaxNumeralDigits = 64;

class CNumeralSprite final : public common::SuicideRefCounter<CSprite> {
public:
    CNumeralSprite();
    ~CNumeralSprite() override;

    int32_t GetKind() override { return kNumeralSpriteKind; }
    bool IsDirty() override { return m_dirty; }
    void ClearDirty() override { m_dirty = false; }
    void Update() override;
    void Draw(SDrawState& state) override;
    void SetMipmap(bool on) override;
    bool HasSprite() override { return !m_digits.empty(); }
    bool HitTest(int32_t x, int32_t y, const SDrawState& state, bool pixelTest) override;
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    float GetScaleX() override { return 1.0f; }
    float GetScaleY() override { return 1.0f; }
    void SuspendTexture() override;
    void ResumeTexture() override;
    void Advance(int32_t) override {}
    void Restart() override {}
    bool Save(fileimage::CFileImageMaker& maker) override;
    // A display type other than 0, 1 and 2 fails.
    bool Load(int32_t dataVersion, fileimage::CFileImageAnalyser& reader, bool suspended) override;
    bool DumpText(const std::string& prefix, std::string& out) override;
    bool LoadEX(int32_t componentVersion, const common::CEXTreeReader& tree, bool suspended) override;
    void CollectSprites(std::vector<dalvet::CSprite*>& list) override;

    // Display type 0: the name is a format text taking the digit code.
    void SetCGName(const std::string& name);
    // Display type 1: the strip CG and the widths of its 12 glyphs (cut or
    // padded with zeros to 12).
    void SetCGNameWithWidths(const std::string& name, const std::vector<int32_t>& widths);
    // Display type 2.
    void SetFont(const textsurface::CTextSurfaceProperty& property);
    void SetFullWidth(bool on);
    void SetCommaDisplay(bool on);
    void SetCharSpacing(int32_t spacing);
    void SetZeroPadding(bool on);
    // Below 1 is kept as 0; rebuilds whenever the count asked for differs
    // from the one kept.
    void SetDigitCount(int32_t count);
    // Always rebuilds.
    void SetValue(int32_t value);
    // Only 0, 1 and 2 are taken.
    void SetDisplayType(int32_t type);
    void SetSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height);

    const std::string& GetCGName() const { return m_cgName; }
    std::vector<int32_t> GetWidthList() const { return std::vector<int32_t>(m_widths.begin(), m_widths.end()); }
    const textsurface::CTextSurfaceProperty& GetFont() const { return m_font; }
    bool GetFullWidth() const { return m_fullWidth; }
    int32_t GetValue() const { return m_value; }
    bool GetCommaDisplay() const { return m_comma; }
    int32_t GetCharSpacing() const { return m_spacing; }
    int32_t GetDigitCount() const { return m_digitCount; }
    int32_t GetDisplayType() const { return m_displayType; }
    bool GetZeroPadding() const { return m_zeroPadding; }
    const common::CRect& GetSurfaceArea() const { return m_area; }

    // Most significant first: digits 0 to 9, the minus and comma codes.
    std::vector<int32_t> GetDigitCodes() const;
    const std::vector<std::unique_ptr<CSpriteSurface>>& Digits() const { return m_digits; }
    int32_t GetTotalWidth() const { return m_totalWidth; }
    int32_t GetTotalHeight() const { return m_totalHeight; }

private:
    void Rebuild();
    void StartLoad(bool suspended);

    int32_t m_minusCode = kNumeralMinusCode;
    int32_t m_commaCode = kNumeralCommaCode;
    std::string m_cgName;
    uint8_t m_displayType = 0;
    std::array<int32_t, kNumeralGlyphCount> m_widths{};
    textsurface::CTextSurfaceProperty m_font;
    bool m_fullWidth = false;
    int32_t m_value = 0;
    bool m_comma = false;
    int32_t m_spacing = 0;
    int32_t m_digitCount = 0;
    bool m_zeroPadding = true;
    std::vector<std::unique_ptr<CSpriteSurface>> m_digits;
    int32_t m_totalWidth = 0;
    int32_t m_totalHeight = 0;
    common::CRect m_area;
    bool m_dirty = true;
    bool m_textureSuspended = false;
};

}  // namespace partsengine
