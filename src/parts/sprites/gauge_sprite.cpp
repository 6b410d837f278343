/*
 * Draws a CG as a bar that shows the fraction numerator / denominator of its length, horizontally
 * or vertically. FullRect gives the part of the CG in use, GaugeCutLength shortens one side of it,
 * and Draw passes the remaining area and a matching shift to the surface. Hit tests go through the
 * same Draw, so the clickable part follows the visible bar. The setters store the values and mark
 * the sprite dirty, and the record and EX tree readers fill the same members.
 */
#include "parts/sprites/gauge_sprite.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>

#include "cg/sprites/sprite.h"
#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "parts/core/draw_state.h"
#include "parts/core/game_texts.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/parts_names.h"
#include "parts/sprites/parts_sprite_texts.h"
#include "parts/sprites/text_sprite.h"

namespace partsengine {

namespace {

enum class EGaugeKey { Numerator, Denominator, Reverse, Count };

// The assertion catches a text missing from the table, but not a wrong order: the texts have to
// follow the order of EGaugeKey.
const std::string& GaugeKey(EGaugeKey id) {
    static const char* const utf8[] = {"分子", "分母", "反转"};
    static_assert(std::size(utf8) == size_t(EGaugeKey::Count));
    static const CGameTexts<size_t(EGaugeKey::Count)> texts(utf8);
    return texts[size_t(id)];
}

// Copies the float's bits into an integer, so the fraction is not lost; Load gets the value back
// with ReadFloat.
void WriteGaugeFloat(fileimage::CFileImageMaker& maker, float value) {
    int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    maker.WriteInt32(bits);
}

}  // namespace

// Gives how many pixels of a length are shown: 200 pixels at 30 of 100 give 6000 / 100 = 60. The
// result is rounded down, so 10 pixels at 1 of 3 give 3, and a very small value can give 0.
int32_t GaugeCutLength(int32_t length, float numerator, float denominator) {
    // Written as a negated test so that a NaN denominator also takes this path, along with zero
    // and negative ones; all of them show the full bar. Equal values return here too, free of
    // float rounding.
    if (!(denominator > 0.0f) || numerator == denominator) return length;
    float r = numerator;
    // The negated test also turns a NaN numerator into 0. A numerator above the denominator is
    // lowered to it, so 150 of 100 shows a full bar.
    if (!(r > 0.0f))
        r = 0.0f;
    else if (r > denominator)
        r = denominator;
    // The product can pass the float range for huge values whose ratio is
    // small; dividing first then keeps a finite result.
    const float product = float(length) * r;
    // With length 200 and the value 1e37 of 2e37, the product 2e39 is infinite as a float. The
    // other form takes 200 * 0.5 and gives 100.
    const float cut = std::isfinite(product) ? product / denominator : float(length) * (r / denominator);
    // The ratio is at most 1, but a float past the length (or NaN) must not
    // reach the integer conversion.
    if (!(cut < float(length))) return length;
    return cut > 0.0f ? int32_t(cut) : 0;
}

// ---- the sprite operations

common::CRect CHGaugeSprite::FullRect() const {
    // The area is stored as it was given and cut against the current CG here, so the area and the
    // CG can be set in either order.
    return ClipSurfaceArea(m_surface.GetWidth(), m_surface.GetHeight(), m_area);
}

void CHGaugeSprite::Draw(SDrawState& state) {
    if (!m_surface.sprite) return;
    const common::CRect full = FullRect();
    int32_t x = full.pos.x, w = full.size.width;
    const int32_t h = full.size.height;
    const int32_t fullWidth = w;
    if (w > 0 && h > 0) {
        // With a full width of 200 and a cut of 60, the normal bar keeps x at 0. In reverse, x
        // moves to 140, so the right-hand end of the picture is the part kept.
        const int32_t cut = GaugeCutLength(w, m_numerator, m_denominator);
        if (m_reverse) x = int32_t(int64_t(x) + w - cut);
        w = cut;
    }
    if (w == 0 || h == 0) {
        // An empty bar is hidden by the flag, and the area fields keep the values the caller gave
        // them.
        state.Visible = false;
    } else {
        state.AreaX = x;
        state.AreaY = full.pos.y;
        state.AreaWidth = w;
        state.AreaHeight = h;
    }
    // The kept right-hand end stays where it stood in the full picture.
    if (m_reverse) state.Translate(float(int64_t(fullWidth) - w), 0.0f);
    // Also reached when nothing is visible, so that the surface receives the hidden state too.
    m_surface.Draw(state);
}

// The same steps as the horizontal Draw, applied to the height, but with the meaning of reverse
// turned round: here the plain direction is the one that moves the start of the area and shifts
// the picture.
void CVGaugeSprite::Draw(SDrawState& state) {
    if (!m_surface.sprite) return;
    const common::CRect full = FullRect();
    const int32_t w = full.size.width;
    int32_t y = full.pos.y, h = full.size.height;
    const int32_t fullHeight = h;
    if (w > 0 && h > 0) {
        // With a height of 80 at 1 of 4 the cut is 20. Without reverse, y becomes 60 and the
        // translation below is also 60, so the lowest 20 rows stay in place.
        const int32_t cut = GaugeCutLength(h, m_numerator, m_denominator);
        // Without reverse the bar fills from the bottom.
        if (!m_reverse) y = int32_t(int64_t(y) + h - cut);
        h = cut;
    }
    if (w == 0 || h == 0) {
        state.Visible = false;
    } else {
        state.AreaX = full.pos.x;
        state.AreaY = y;
        state.AreaWidth = w;
        state.AreaHeight = h;
    }
    if (!m_reverse) state.Translate(0.0f, float(int64_t(fullHeight) - h));
    m_surface.Draw(state);
}

void CHGaugeSprite::SetMipmap(bool on) {
    if (m_surface.sprite) m_surface.sprite->SetMipMap(on ? 1 : 0);
}

bool CHGaugeSprite::HitTest(int32_t x, int32_t y, const SDrawState& state, bool pixelTest) {
    // Draw changes the state, so it gets a copy. It has to come first, because the surface's test
    // uses the placement Draw made.
    SDrawState placed = state;
    Draw(placed);
    return m_surface.HitTest(x, y, pixelTest);
}

// Both sizes are those of the uncut bar, so the part's size does not change with the value.
int32_t CHGaugeSprite::GetWidth() { return FullRect().size.width; }
int32_t CHGaugeSprite::GetHeight() { return FullRect().size.height; }

void CHGaugeSprite::SuspendTexture() { m_surface.SuspendTexture(); }

void CHGaugeSprite::ResumeTexture() { m_surface.ResumeTexture(); }

// Called at the start of both readers, before SetCG, so that the surface is already suspended or
// resumed when a CG is loaded into it.
void CHGaugeSprite::StartLoad(bool suspended) {
    if (suspended)
        SuspendTexture();
    else
        ResumeTexture();
}

// The list borrows the pointer and the surface keeps its hold on the sprite. Without a loaded CG
// the entry is null.
void CHGaugeSprite::CollectSprites(std::vector<dalvet::CSprite*>& list) { list.push_back(m_surface.sprite.get()); }

// ---- its own operations

bool CHGaugeSprite::SetCG(const std::string& name) {
    if (name == m_name) return true;
    // Keeps the shown picture until the new one is in place; the name and the dirty flag follow
    // after success.
    CSpriteSurface::SInstalled previous = m_surface.KeepInstalled();
    if (!m_surface.LoadCG(name, true)) {
        // A CG that loaded but could not be installed must not leave a
        // picture that disagrees with the name.
        m_surface.RestoreInstalled(std::move(previous));
        return false;
    }
    m_name = name;
    m_dirty = true;
    return true;
}

void CHGaugeSprite::SetValue(float numerator, float denominator) {
    // An exact comparison, so setting the same value again does not make the sprite dirty. A NaN
    // differs from itself and does so each time.
    if (numerator == m_numerator && denominator == m_denominator) return;
    m_numerator = numerator;
    m_denominator = denominator;
    m_dirty = true;
}

void CHGaugeSprite::SetReverse(bool on) {
    if (on == m_reverse) return;
    m_reverse = on;
    m_dirty = true;
}

void CHGaugeSprite::SetSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height) {
    const common::CRect area(x, y, width, height);
    if (area == m_area) return;
    m_area = area;
    m_dirty = true;
}

// ---- records

bool CHGaugeSprite::Save(fileimage::CFileImageMaker& maker) {
    // The writer counts what loading the record will charge.
    if (IsStateCharging()) (void)ChargeShownCG(m_name);
    // Load reads the fields in exactly this order: name, numerator, denominator, reverse, then the
    // area as x, y, width, height.
    maker.WriteString(m_name);
    WriteGaugeFloat(maker, m_numerator);
    WriteGaugeFloat(maker, m_denominator);
    maker.WriteUInt8(m_reverse ? 1 : 0);
    maker.WriteInt32(m_area.pos.x);
    maker.WriteInt32(m_area.pos.y);
    maker.WriteInt32(m_area.size.width);
    maker.WriteInt32(m_area.size.height);
    return true;
}

bool CHGaugeSprite::Load(int32_t, fileimage::CFileImageAnalyser& reader, bool suspended) {
    StartLoad(suspended);
    std::string name;
    float numerator = 0.0f, denominator = 0.0f;
    bool reverse = false;
    int32_t x = 0, y = 0, w = 0, h = 0;
    // All fields go into locals first, so a short record changes none of the sprite's values,
    // though the surface has already been suspended or resumed.
    if (!reader.ReadString(name) || !reader.ReadFloat(numerator) || !reader.ReadFloat(denominator) ||
        !reader.ReadBool(reverse) || !reader.ReadInt32(x) || !reader.ReadInt32(y) || !reader.ReadInt32(w) ||
        !reader.ReadInt32(h))
        return false;
    // A GUI state load charges the CG before it is loaded: a record of a
    // few dozen bytes names any of the game's pictures.
    if (!ChargeShownCG(name, "gauge sprite", "record", "image")) return false;
    m_reverse = reverse;
    SetSurfaceArea(x, y, w, h);
    // Here a CG that cannot be loaded fails the whole record, while LoadEX carries on. By this
    // point the direction and the area are already taken, but the value is not.
    if (!SetCG(name)) return false;
    SetValue(numerator, denominator);
    return true;
}

bool CHGaugeSprite::DumpText(const std::string& prefix, std::string& out) {
    const SDumpWriter writer{&prefix, &out};
    writer.WriteLine(SpriteText(ESpriteText::CGNameKey) + " = \"" + EscapeDumpText(m_name) + "\"");
    // The line order differs from the binary record; each line carries its own key.
    writer.WriteLine(GaugeKey(EGaugeKey::Denominator) + common::Format(" = %f", double(m_denominator)));
    writer.WriteLine(GaugeKey(EGaugeKey::Numerator) + common::Format(" = %f", double(m_numerator)));
    writer.WriteLine(GaugeKey(EGaugeKey::Reverse) + common::Format(" = %d", m_reverse ? 1 : 0));
    writer.WriteLine(SpriteText(ESpriteText::SurfaceAreaKey) +
                     common::Format(" = [%d, %d, %d, %d]", m_area.pos.x, m_area.pos.y, m_area.size.width,
                                    m_area.size.height));
    return true;
}

bool CHGaugeSprite::LoadEX(int32_t, const common::CEXTreeReader& tree, bool suspended) {
    StartLoad(suspended);
    const common::CEXArrayReader area(tree.GetArray(SpriteText(ESpriteText::SurfaceAreaKey).c_str()));
    SetSurfaceArea(area.GetInt(0, 0), area.GetInt(1, 0), area.GetInt(2, 0), area.GetInt(3, 0));
    const std::string name = tree.GetString(SpriteText(ESpriteText::CGNameKey).c_str(), std::string());
    // A script's build of a template charges the CG before it is loaded.
    if (IsTemplateBuildCharging() && !ChargeShownCG(name, "gauge sprite", "data", "template")) return false;
    // A CG that cannot be shown does not stop the reading.
    (void)SetCG(name);
    // A missing key reads as 0. A denominator of 0 makes GaugeCutLength return the full length, so
    // a gauge without values shows its whole picture.
    SetValue(tree.GetFloat(GaugeKey(EGaugeKey::Numerator).c_str(), 0.0f),
             tree.GetFloat(GaugeKey(EGaugeKey::Denominator).c_str(), 0.0f));
    m_reverse = tree.GetInt(GaugeKey(EGaugeKey::Reverse).c_str(), 0) != 0;
    return true;
}

}  // namespace partsengine
