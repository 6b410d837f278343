#include "parts/sprites/numeral_sprite.h"

#include <algorithm>
#include <cstring>

#include "cg/manager/cg_manager.h"
#include "cg/sprites/sprite.h"
#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "parts/core/draw_state.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/parts_names.h"
#include "parts/core/screen_geometry.h"
#include "parts/sprites/text_decoration.h"
#include "parts/sprites/text_line_sprite.h"
#include "parts/sprites/text_sprite.h"
#include "parts/sprites/text_sprite_texts.h"

namespace partsengine {

namespace {

constexpr int32_t kByteTypeVersion = 39;
constexpr int32_t kStripHeight = 65535;
constexpr int32_t kLastDisplayType = 2;

const char* const kHalfWidthGlyphs[kNumeralGlyphCount] = {"0", "1", "2", "3", "4", "5",
                                                          "6", "7", "8", "9", "-", ","};

const std::string& NumeralLine(ETextSpriteText id) { return TextSpriteText(id); }
const char* NumeralKey(ETextSpriteText id) { return TextSpriteText(id).c_str(); }

const std::string& FullWidthGlyph(int32_t code) {
    return TextSpriteText(ETextSpriteText(int32_t(ETextSpriteText::FullWidthDigit0) + code));
}

int32_t NumeralFloatBits(float value) {
    int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Most significant first: digits 0 to 9, the minus and comma codes.
std::vector<int32_t> DigitCodes(int32_t value, int32_t digitCount, bool comma, int32_t commaCode, int32_t minusCode) {
    // In 64 bits the smallest int32 has its magnitude too.
    int64_t magnitude = value < 0 ? -int64_t(value) : int64_t(value);
    std::vector<int32_t> digits;
    do {
        digits.push_back(int32_t(magnitude % 10));
        magnitude /= 10;
    } while (magnitude > 0);
    const auto padded = size_t(std::clamp(digitCount, 0, kMaxNumeralDigits));
    while (digits.size() < padded) digits.push_back(0);
    std::vector<int32_t> codes;
    codes.reserve(digits.size() * 2 + 1);
    for (size_t i = 0; i < digits.size(); ++i) {
        if (comma && i > 0 && i % 3 == 0) codes.push_back(commaCode);
        codes.push_back(digits[i]);
    }
    if (value < 0) codes.push_back(minusCode);
    std::reverse(codes.begin(), codes.end());
    return codes;
}

// What drawing those glyphs in that font costs, as a text part's characters
// are charged: each its sprite, each glyph new to the numeral its picture,
// and a picture for each of the builds before the value is set (a
// template's setters draw the half-width 0, and the full-width one after it
// when full width is set; a saved record builds once, with its value).
int64_t NumeralFontCharge(const textsurface::CTextSurfaceProperty& font, const std::vector<int32_t>& codes,
                          int64_t earlierBuilds) {
    std::array<bool, kNumeralGlyphCount> seen{};
    int64_t distinct = 0;
    for (const int32_t code : codes)
        if (code >= 0 && code < kNumeralGlyphCount && !seen[size_t(code)]) {
            seen[size_t(code)] = true;
            ++distinct;
        }
    return SaturatingSum(SaturatingCharge(kTextCharCharge, int64_t(codes.size())),
                         SaturatingCharge(TextPictureCharge(font), distinct + earlierBuilds));
}

// A strip's width list as the numeral keeps it: cut or padded with zeros
// to one width a glyph.
std::array<int32_t, kNumeralGlyphCount> StripWidths(const std::vector<int32_t>& widths) {
    std::array<int32_t, kNumeralGlyphCount> strip{};
    std::copy_n(widths.begin(), std::min(widths.size(), strip.size()), strip.begin());
    return strip;
}

// The part of the strip a glyph is cut from: its x after the widths of the
// glyphs before it, its own width, the strip's whole height.
common::CRect StripClip(const std::array<int32_t, kNumeralGlyphCount>& widths, size_t glyph) {
    int64_t x = 0;
    for (size_t i = 0; i < glyph; ++i) x += widths[i];
    return common::CRect(SaturateToInt32(x), 0, widths[glyph], kStripHeight);
}

// What cutting those digits out of the strip CG of that name costs before
// any is cut: each digit a copy of its glyph's part (a width of 0, or a
// part past the strip, cuts the whole CG), from the CG's information. A CG
// not found cuts nothing.
int64_t NumeralStripCharge(const std::string& name, const std::array<int32_t, kNumeralGlyphCount>& widths,
                           const std::vector<int32_t>& codes) {
    if (name.empty()) return 0;
    const common::CInterfacePtr<ICGInfo> info = cgmanager::GetCGInfo(name);
    if (!info.IsValid()) return 0;
    std::array<int64_t, kNumeralGlyphCount> each{};
    std::array<bool, kNumeralGlyphCount> known{};
    int64_t charge = 0;
    for (const int32_t code : codes) {
        if (code < 0 || code >= kNumeralGlyphCount) continue;
        const auto glyph = size_t(code);
        if (!known[glyph]) {
            const SCGPart cut = CutCGPart(*info.Get(), StripClip(widths, glyph));
            each[glyph] = SaturatingCharge(cut.totalWidth * cut.totalHeight, kCGCopyChargePerPixel);
            known[glyph] = true;
        }
        charge = SaturatingSum(charge, each[glyph]);
    }
    return charge;
}

// Charges the digits cut from a strip before any is cut (with the 0 a
// template's first build cuts before the value is set, where `firstZero`);
// past the scope's limit false, with a line naming the CG.
bool ChargeNumeralStrip(const std::string& name, const std::array<int32_t, kNumeralGlyphCount>& widths,
                        const std::vector<int32_t>& codes, bool firstZero, const char* what, const char* made) {
    std::vector<int32_t> cut = codes;
    if (firstZero) cut.push_back(0);
    if (ChargeState(NumeralStripCharge(name, widths, cut))) return true;
    WriteLogString(common::Format("numeral sprite %s: %d digits cut from %s refused: past what the %s may make", what,
                                  int32_t(codes.size()), name, made));
    return false;
}

// Charges the game's CGs a numeral shows before it loads any, each once a
// load as every picture shown as it is: a CG for each distinct digit,
// comma and minus by its pattern, or the strip its digits are cut from
// (with the 0 a template's first build shows before the value is set,
// where `firstZero`); past the scope's limit false, with a line naming
// the CG. A record of a hundred bytes names twelve CGs of any size.
bool ChargeNumeralCGs(int32_t type, const std::string& name, const std::vector<int32_t>& codes, bool firstZero,
                      const char* what, const char* made) {
    if (type == 1) return ChargeShownCG(name, "numeral sprite", what, made);
    if (type != 0 || name.empty()) return true;
    std::vector<int32_t> shown = codes;
    if (firstZero) shown.push_back(0);
    for (const int32_t code : shown)
        if (!ChargeShownCG(common::Format(name, code), "numeral sprite", what, made)) return false;
    return true;
}

// Charges the glyphs a numeral in a font draws before it draws any; past the
// scope's limit false, with a line naming the size.
bool ChargeNumeralFont(const textsurface::CTextSurfaceProperty& font, const std::vector<int32_t>& codes,
                       int64_t earlierBuilds, const char* what, const char* made) {
    if (ChargeState(NumeralFontCharge(font, codes, earlierBuilds))) return true;
    WriteLogString(common::Format("numeral sprite %s: %d glyphs at size %d refused: drawing them passes what the %s "
                                  "may make",
                                  what, int32_t(codes.size()), font.GetSize(), made));
    return false;
}

}  // namespace

CNumeralSprite::CNumeralSprite() = default;
CNumeralSprite::~CNumeralSprite() = default;

// ---- the sprite operations

void CNumeralSprite::Update() {
    for (const std::unique_ptr<CSpriteSurface>& digit : m_digits) digit->AddToDrawList();
}

void CNumeralSprite::Draw(SDrawState& state) {
    const common::CRect visible = ClipSurfaceArea(m_totalWidth, m_totalHeight, m_area);
    const int32_t ox = GetAlignOffsetX(state.OriginType, visible.size.width);
    const int32_t oy = GetAlignOffsetY(state.OriginType, visible.size.height);
    // Whole pixels in 64 bits: a spacing near the int range, added once a
    // digit, leaves the int range after a few digits.
    int64_t penX = 0;
    for (const std::unique_ptr<CSpriteSurface>& digit : m_digits) {
        const int32_t pen = SaturateToInt32(penX);
        const int32_t sx = std::max(pen, visible.pos.x);
        const int32_t visibleWidth = SaturateToInt32(std::min<int64_t>(int64_t(visible.size.width) - sx, digit->GetWidth()));
        const int32_t visibleHeight =
            SaturateToInt32(std::min<int64_t>(int64_t(visible.size.height) - visible.pos.y, digit->GetHeight()));
        SDrawState placed = state;
        placed.Translate(float(penX) + float(ox), float(oy));
        placed.AreaX = SaturateToInt32(int64_t(sx) - pen);
        placed.AreaY = visible.pos.y;
        placed.AreaWidth = visibleWidth;
        placed.AreaHeight = visibleHeight;
        placed.Visible = state.Visible && visibleWidth > 0;
        placed.OriginType = 1;
        digit->Draw(placed);
        penX += int64_t(visibleWidth) + m_spacing;
    }
}

void CNumeralSprite::SetMipmap(bool on) {
    for (const std::unique_ptr<CSpriteSurface>& digit : m_digits)
        if (digit->sprite) digit->sprite->SetMipMap(on ? 1 : 0);
}

bool CNumeralSprite::HitTest(int32_t x, int32_t y, const SDrawState& state, bool pixelTest) {
    SDrawState placed = state;
    Draw(placed);
    return std::any_of(m_digits.begin(), m_digits.end(), [&](const std::unique_ptr<CSpriteSurface>& digit) {
        return digit->HitTest(x, y, pixelTest);
    });
}

int32_t CNumeralSprite::GetWidth() { return ClipSurfaceArea(m_totalWidth, m_totalHeight, m_area).size.width; }

int32_t CNumeralSprite::GetHeight() { return ClipSurfaceArea(m_totalWidth, m_totalHeight, m_area).size.height; }

void CNumeralSprite::SuspendTexture() {
    m_textureSuspended = true;
    for (const std::unique_ptr<CSpriteSurface>& digit : m_digits) digit->SuspendTexture();
}

void CNumeralSprite::ResumeTexture() {
    m_textureSuspended = false;
    for (const std::unique_ptr<CSpriteSurface>& digit : m_digits) digit->ResumeTexture();
}

void CNumeralSprite::CollectSprites(std::vector<dalvet::CSprite*>& list) {
    for (const std::unique_ptr<CSpriteSurface>& digit : m_digits)
        if (digit->sprite) list.push_back(digit->sprite.get());
}

// ---- settings

void CNumeralSprite::SetCGName(const std::string& name) {
    if (name == m_cgName && m_displayType == 0) return;
    m_cgName = name;
    m_displayType = 0;
    Rebuild();
}

void CNumeralSprite::SetCGNameWithWidths(const std::string& name, const std::vector<int32_t>& widths) {
    if (name == m_cgName && m_displayType == 1 && widths.size() == m_widths.size() &&
        std::equal(widths.begin(), widths.end(), m_widths.begin()))
        return;
    m_cgName = name;
    m_widths = StripWidths(widths);
    m_displayType = 1;
    Rebuild();
}

void CNumeralSprite::SetFont(const textsurface::CTextSurfaceProperty& property) {
    const textsurface::CTextSurfaceProperty capped = CapFontSize(property);
    if (SameTextProperty(capped, m_font) && m_displayType == 2) return;
    m_font = capped;
    m_displayType = 2;
    Rebuild();
}

void CNumeralSprite::SetFullWidth(bool on) {
    if (on == m_fullWidth) return;
    m_fullWidth = on;
    Rebuild();
}

void CNumeralSprite::SetCommaDisplay(bool on) {
    if (on == m_comma) return;
    m_comma = on;
    Rebuild();
}

void CNumeralSprite::SetCharSpacing(int32_t spacing) {
    if (spacing == m_spacing) return;
    m_spacing = spacing;
    Rebuild();
}

void CNumeralSprite::SetZeroPadding(bool on) {
    if (on == m_zeroPadding) return;
    m_zeroPadding = on;
    Rebuild();
}

void CNumeralSprite::SetDigitCount(int32_t count) {
    // The count asked for is what is compared: a count below 1 asked for
    // again rebuilds again, though 0 is what was kept.
    if (count == m_digitCount) return;
    m_digitCount = count < 1 ? 0 : count;
    Rebuild();
}

void CNumeralSprite::SetValue(int32_t value) {
    m_value = value;
    Rebuild();
}

void CNumeralSprite::SetDisplayType(int32_t type) {
    if (type == m_displayType || type < 0 || type > kLastDisplayType) return;
    m_displayType = uint8_t(type);
    Rebuild();
}

void CNumeralSprite::SetSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height) {
    const common::CRect area(x, y, width, height);
    if (area == m_area) return;
    m_area = area;
    m_dirty = true;
}

// ---- building

std::vector<int32_t> CNumeralSprite::GetDigitCodes() const {
    return DigitCodes(m_value, m_digitCount, m_comma, m_commaCode, m_minusCode);
}

void CNumeralSprite::Rebuild() {
    m_digits.clear();
    int64_t totalWidth = 0;
    int32_t totalHeight = 0;
    for (const int32_t code : GetDigitCodes()) {
        auto digit = std::make_unique<CSpriteSurface>();
        if (m_textureSuspended) digit->textureSuspended = true;
        const auto glyph = size_t(code);
        switch (m_displayType) {
            case 0:
                digit->LoadCG(common::Format(m_cgName, code), true);
                break;
            case 1:
                digit->LoadCGForPart(m_cgName, StripClip(m_widths, glyph));
                break;
            case 2:
                digit->textProperty = m_font;
                digit->CreateTextSurface(m_fullWidth ? FullWidthGlyph(code) : std::string(kHalfWidthGlyphs[glyph]));
                break;
            default:
                break;
        }
        totalWidth += digit->GetWidth();
        totalHeight = std::max(totalHeight, digit->GetHeight());
        m_digits.push_back(std::move(digit));
    }
    if (!m_digits.empty()) totalWidth += (int64_t(m_digits.size()) - 1) * m_spacing;
    m_totalWidth = SaturateToInt32(totalWidth);
    m_totalHeight = totalHeight;
    const std::vector<int32_t> codes = GetDigitCodes();
    for (size_t i = 0; i < codes.size() && (codes[i] == 0 || codes[i] == m_commaCode); ++i) {
        m_digits[i]->shown = m_zeroPadding;
        if (m_digits[i]->sprite) m_digits[i]->sprite->SetShown(m_zeroPadding ? 1 : 0);
    }
    if (!m_digits.empty()) {
        m_digits.back()->shown = true;
        if (m_digits.back()->sprite) m_digits.back()->sprite->SetShown(1);
    }
    m_dirty = true;
}

// ---- records

void CNumeralSprite::StartLoad(bool suspended) { m_textureSuspended = suspended; }

bool CNumeralSprite::Save(fileimage::CFileImageMaker& maker) {
    // The writer counts what loading the record will charge.
    if (IsStateCharging() && m_displayType == 1)
        (void)ChargeState(NumeralStripCharge(m_cgName, m_widths, GetDigitCodes()));
    if (IsStateCharging() && m_displayType == 2) (void)ChargeState(NumeralFontCharge(m_font, GetDigitCodes(), 0));
    if (IsStateCharging()) (void)ChargeNumeralCGs(m_displayType, m_cgName, GetDigitCodes(), false, "record", "image");
    maker.WriteString(m_cgName);
    maker.WriteUInt8(m_displayType);
    maker.WriteInt32(int32_t(m_widths.size()));
    for (const int32_t w : m_widths) maker.WriteInt32(w);
    maker.WriteInt32(m_value);
    maker.WriteBool(m_comma);
    maker.WriteInt32(m_spacing);
    const common::SColor& c = m_font.GetColor();
    const common::SColor& e = m_font.GetEdgeColor();
    maker.WriteInt32(m_font.GetFontType());
    maker.WriteInt32(m_font.GetSize());
    maker.WriteInt32(c.b);
    maker.WriteInt32(c.g);
    maker.WriteInt32(c.r);
    maker.WriteInt32(NumeralFloatBits(m_font.GetBoldWeight()));
    maker.WriteInt32(NumeralFloatBits(m_font.GetEdgeWeight()));
    maker.WriteInt32(e.b);
    maker.WriteInt32(e.g);
    maker.WriteInt32(e.r);
    maker.WriteBool(m_fullWidth);
    maker.WriteInt32(m_digitCount);
    maker.WriteBool(m_zeroPadding);
    maker.WriteInt32(m_area.pos.x);
    maker.WriteInt32(m_area.pos.y);
    maker.WriteInt32(m_area.size.width);
    maker.WriteInt32(m_area.size.height);
    return true;
}

bool CNumeralSprite::Load(int32_t dataVersion, fileimage::CFileImageAnalyser& reader, bool suspended) {
    StartLoad(suspended);
    std::string name;
    if (!reader.ReadString(name)) return false;
    int32_t type = 0;
    if (dataVersion < kByteTypeVersion) {
        if (!reader.ReadInt32(type)) return false;
        type &= 0xFF;
    } else {
        uint8_t stored = 0;
        if (!reader.ReadUInt8(stored)) return false;
        type = stored;
    }
    int32_t count = 0;
    if (!reader.ReadInt32(count)) return false;
    std::vector<int32_t> widths;
    for (int32_t i = 0; i < count; ++i) {
        int32_t w = 0;
        if (!reader.ReadInt32(w)) return false;
        widths.push_back(w);
    }
    int32_t value = 0, spacing = 0, fontType = 0, size = 0, b = 0, g = 0, r = 0, eb = 0, eg = 0, er = 0;
    int32_t digitCount = 0, x = 0, y = 0, w = 0, h = 0;
    float bold = 0.0f, edge = 0.0f;
    bool comma = false, fullWidth = false, zeroPadding = false;
    if (!reader.ReadInt32(value) || !reader.ReadBool(comma) || !reader.ReadInt32(spacing) ||
        !reader.ReadInt32(fontType) || !reader.ReadInt32(size) || !reader.ReadInt32(b) || !reader.ReadInt32(g) ||
        !reader.ReadInt32(r) || !reader.ReadFloat(bold) || !reader.ReadFloat(edge) || !reader.ReadInt32(eb) ||
        !reader.ReadInt32(eg) || !reader.ReadInt32(er) || !reader.ReadBool(fullWidth) ||
        !reader.ReadInt32(digitCount) || !reader.ReadBool(zeroPadding) || !reader.ReadInt32(x) ||
        !reader.ReadInt32(y) || !reader.ReadInt32(w) || !reader.ReadInt32(h))
        return false;
    // A GUI state load charges the glyphs a numeral in a font draws, and the
    // digits a numeral cuts from a strip copy, before it draws any: a record
    // of a hundred bytes names 86 digits and twelve glyphs at the largest
    // size (eight such numerals took 3 s), or 86 copies of a CG of any size.
    const textsurface::CTextSurfaceProperty font =
        CapFontSize(textsurface::CTextSurfaceProperty(fontType, size, r, g, b, bold, edge, er, eg, eb));
    const std::array<int32_t, kNumeralGlyphCount> strip = StripWidths(widths);
    const std::vector<int32_t> codes = DigitCodes(value, digitCount, comma, m_commaCode, m_minusCode);
    if (!ChargeNumeralCGs(type, name, codes, false, "record", "image")) return false;
    if (type == 1 && !ChargeNumeralStrip(name, strip, codes, false, "record", "image")) return false;
    if (type == 2 && !ChargeNumeralFont(font, codes, 0, "record", "image")) return false;
    m_area = common::CRect(x, y, w, h);
    // Every setting is taken first and the digits built once: built after
    // each one, as the setters do, a numeral would be cut from its CG three
    // or four times over on every load of a saved state.
    switch (type) {
        case 0:
            m_cgName = name;
            break;
        case 1:
            m_cgName = name;
            m_widths = strip;
            break;
        case 2:
            m_font = font;
            m_fullWidth = fullWidth;
            break;
        default:
            return false;
    }
    m_displayType = uint8_t(type);
    m_value = value;
    m_comma = comma;
    m_spacing = spacing;
    m_digitCount = digitCount < 1 ? 0 : digitCount;
    m_zeroPadding = zeroPadding;
    Rebuild();
    return true;
}

bool CNumeralSprite::DumpText(const std::string& prefix, std::string& out) {
    const SDumpWriter writer{&prefix, &out};
    const common::SColor& c = m_font.GetColor();
    const common::SColor& e = m_font.GetEdgeColor();
    writer.WriteLine(NumeralLine(ETextSpriteText::NumeralCGNameKey) + " = \"" + EscapeDumpText(m_cgName) + "\"");
    writer.WriteLine(NumeralLine(ETextSpriteText::NumeralDisplayTypeKey) + common::Format(" = %d", int32_t(m_displayType)));
    std::string list;
    for (const int32_t w : m_widths) list += common::Format("%d, ", w);
    writer.WriteLine(NumeralLine(ETextSpriteText::NumeralWidthListKey) + " = [" + list + "]");
    writer.WriteLine(NumeralLine(ETextSpriteText::NumeralValueKey) + common::Format(" = %d", m_value));
    writer.WriteLine(NumeralLine(ETextSpriteText::NumeralCommaKey) + common::Format(" = %d", m_comma ? 1 : 0));
    writer.WriteLine(NumeralLine(ETextSpriteText::CharSpaceKey) + common::Format(" = %d", m_spacing));
    writer.WriteLine(NumeralLine(ETextSpriteText::FontTypeKey) + common::Format(" = %d", m_font.GetFontType()));
    writer.WriteLine(NumeralLine(ETextSpriteText::FontSizeKey) + common::Format(" = %d", m_font.GetSize()));
    writer.WriteLine(NumeralLine(ETextSpriteText::FontColorKey) + common::Format(" = [%d, %d, %d]", c.r, c.g, c.b));
    writer.WriteLine(NumeralLine(ETextSpriteText::FontBoldKey) + common::Format(" = %f", double(m_font.GetBoldWeight())));
    writer.WriteLine(NumeralLine(ETextSpriteText::FontEdgeKey) + common::Format(" = %f", double(m_font.GetEdgeWeight())));
    writer.WriteLine(NumeralLine(ETextSpriteText::FontEdgeColorKey) + common::Format(" = [%d, %d, %d]", e.r, e.g, e.b));
    writer.WriteLine(NumeralLine(ETextSpriteText::NumeralFullWidthKey) + common::Format(" = %d", m_fullWidth ? 1 : 0));
    writer.WriteLine(NumeralLine(ETextSpriteText::NumeralDigitCountKey) + common::Format(" = %d", m_digitCount));
    writer.WriteLine(NumeralLine(ETextSpriteText::NumeralZeroPaddingKey) + common::Format(" = %d", m_zeroPadding ? 1 : 0));
    writer.WriteLine(NumeralLine(ETextSpriteText::SurfaceAreaKey) + common::Format(" = [%d, %d, %d, %d]", m_area.pos.x,
                                                                            m_area.pos.y, m_area.size.width,
                                                                            m_area.size.height));
    return true;
}

bool CNumeralSprite::LoadEX(int32_t, const common::CEXTreeReader& tree, bool suspended) {
    StartLoad(suspended);
    const std::string name = tree.GetString(NumeralKey(ETextSpriteText::NumeralCGNameKey), std::string());
    // What the numeral shows once every setting below is taken.
    const std::vector<int32_t> codes = DigitCodes(
        tree.GetInt(NumeralKey(ETextSpriteText::NumeralValueKey), 0),
        tree.GetInt(NumeralKey(ETextSpriteText::NumeralDigitCountKey), 0),
        tree.GetInt(NumeralKey(ETextSpriteText::NumeralCommaKey), 0) == 1, m_commaCode, m_minusCode);
    switch (tree.GetInt(NumeralKey(ETextSpriteText::NumeralDisplayTypeKey), 0)) {
        case 0:
            // A script's build of a template charges the CGs of the digits
            // it shows, and of the 0 its first build shows, before any is
            // loaded.
            if (IsTemplateBuildCharging() && !ChargeNumeralCGs(0, name, codes, true, "data", "template")) return false;
            SetCGName(name);
            break;
        case 1: {
            const common::CEXArrayReader list(tree.GetArray(NumeralKey(ETextSpriteText::NumeralWidthListKey)));
            std::vector<int32_t> widths;
            for (int32_t i = 0; i < list.GetSize(); ++i) widths.push_back(list.GetInt(i, 0));
            // A script's build of a template charges the digits cut from the
            // strip before any is cut, and the 0 its first build cuts before
            // the value is set: a few bytes name 86 copies of a CG of any
            // size.
            if (IsTemplateBuildCharging() &&
                (!ChargeNumeralCGs(1, name, codes, true, "data", "template") ||
                 !ChargeNumeralStrip(name, StripWidths(widths), codes, true, "data", "template")))
                return false;
            SetCGNameWithWidths(name, widths);
            break;
        }
        case 2: {
            const common::CEXArrayReader color(tree.GetArray(NumeralKey(ETextSpriteText::FontColorKey)));
            const common::CEXArrayReader edge(tree.GetArray(NumeralKey(ETextSpriteText::FontEdgeColorKey)));
            const textsurface::CTextSurfaceProperty font(
                tree.GetInt(NumeralKey(ETextSpriteText::FontTypeKey), 0), tree.GetInt(NumeralKey(ETextSpriteText::FontSizeKey), 0),
                color.GetInt(0, 0), color.GetInt(1, 0), color.GetInt(2, 0),
                tree.GetFloat(NumeralKey(ETextSpriteText::FontBoldKey), 0.0f),
                tree.GetFloat(NumeralKey(ETextSpriteText::FontEdgeKey), 0.0f), edge.GetInt(0, 0), edge.GetInt(1, 0),
                edge.GetInt(2, 0));
            // A script's build of a template charges the glyphs the numeral
            // draws before it draws any: a few hundred bytes name 85 glyphs
            // at the largest size, and eight such numerals took 5 s.
            if (IsTemplateBuildCharging() &&
                !ChargeNumeralFont(CapFontSize(font), codes,
                                   tree.GetInt(NumeralKey(ETextSpriteText::NumeralFullWidthKey), 0) == 1 ? 2 : 1,
                                   "data", "template"))
                return false;
            SetFont(font);
            SetFullWidth(tree.GetInt(NumeralKey(ETextSpriteText::NumeralFullWidthKey), 0) == 1);
            break;
        }
        default:
            break;
    }
    const common::CEXArrayReader area(tree.GetArray(NumeralKey(ETextSpriteText::SurfaceAreaKey)));
    SetSurfaceArea(area.GetInt(0, 0), area.GetInt(1, 0), area.GetInt(2, 0), area.GetInt(3, 0));
    SetValue(tree.GetInt(NumeralKey(ETextSpriteText::NumeralValueKey), 0));
    SetCommaDisplay(tree.GetInt(NumeralKey(ETextSpriteText::NumeralCommaKey), 0) == 1);
    SetCharSpacing(tree.GetInt(NumeralKey(ETextSpriteText::CharSpaceKey), 0));
    SetDigitCount(tree.GetInt(NumeralKey(ETextSpriteText::NumeralDigitCountKey), 0));
    SetZeroPadding(tree.GetInt(NumeralKey(ETextSpriteText::NumeralZeroPaddingKey), 0) == 1);
    return true;
}

}  // namespace partsengine
