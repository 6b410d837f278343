/*
 * Gives a part a clickable shape and answers its size, its hit tests and its storage, for two
 * kinds of sprite. The rectangle kind works from four corners, a mode flag and a surface area; the
 * CG kind works from a loaded picture, its name and an area. Setters store new values and report
 * the change, sizes are worked out from the stored values on request, and a hit test first places
 * the shape with the part's draw state. Both kinds have a binary record, a text dump and an EX
 * tree form, and the small helpers at the top keep field order and key texts the same across
 * these.
 */
#include "parts/sprites/detection_sprites.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <iterator>
#include <utility>

#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "foundation/float_to_int.h"
#include "foundation/format.h"
#include "parts/core/draw_state.h"
#include "parts/core/frame_update.h"
#include "parts/core/game_texts.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/parts_host.h"
#include "parts/core/parts_names.h"
#include "parts/core/projection.h"
#include "parts/core/screen_geometry.h"

namespace partsengine {

namespace {

// The values are indexes into kDetectionTextsUtf8, so a new key has to go in at the same position
// in both lists.
enum EDetectionText : size_t {
    kDetectionModeKey,
    kDetectionTopLeftKey,
    kDetectionTopRightKey,
    kDetectionBottomLeftKey,
    kDetectionBottomRightKey,
    kDetectionAreaKey,
    kDetectionNameKey,
};

constexpr const char* kDetectionTextsUtf8[] = {
    "矩形模式", "左上", "右上", "左下", "右下", "サーフェイス区域", "ＣＧ名",
};

// The table is built once, at the first call, and lives to the end of the program, so the
// references handed out stay good.
const std::string& DetectionText(EDetectionText id) {
    static const CGameTexts<std::size(kDetectionTextsUtf8)> texts(kDetectionTextsUtf8);
    return texts[id];
}

const char* DetectionKey(EDetectionText id) { return DetectionText(id).c_str(); }

// Follows the order of Corners, because the dump and LoadEX use one index for both the key and the
// corner.
constexpr EDetectionText kDetectionCornerKeys[] = {kDetectionTopLeftKey, kDetectionTopRightKey,
                                                   kDetectionBottomLeftKey, kDetectionBottomRightKey};

// The part of a width x height source that a surface area selects: the
// whole without an area of both width and height, else the area from its
// corner raised to 0, cut at the source's right and bottom edges.
common::CRect ClipDetectionArea(int32_t width, int32_t height, const common::CRect& area) {
    if (area.size.width < 1 || area.size.height < 1) return common::CRect(0, 0, width, height);
    // Raising a negative corner to 0 does not shorten the area. With a 100 x 80 source, the area
    // (-10, 20, 50, 100) becomes x 0, y 20, width 50, and height 60 because 20 + 100 passes 80.
    const int32_t x = std::max(area.pos.x, 0);
    const int32_t y = std::max(area.pos.y, 0);
    // The sum is taken in 64 bits, since a corner and a size near the int32 limit would overflow
    // before the comparison.
    const int32_t w = int64_t(x) + area.size.width > width ? int32_t(int64_t(width) - x) : area.size.width;
    const int32_t h = int64_t(y) + area.size.height > height ? int32_t(int64_t(height) - y) : area.size.height;
    return common::CRect(x, y, w, h);
}

// Brings a 64-bit difference of two int32 values back into range before narrowing. For example, -5
// - 2147483647 gives -2147483652, which becomes INT32_MIN instead of wrapping round to a positive
// offset.
int32_t ClampDetectionOffset(int64_t value) {
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The order x, y, width, height is part of the save format; ReadDetectionArea and the rectangle
// sprite's Load both read it back this way.
void WriteDetectionArea(fileimage::CFileImageMaker& maker, const common::CRect& area) {
    maker.WriteInt32(area.pos.x);
    maker.WriteInt32(area.pos.y);
    maker.WriteInt32(area.size.width);
    maker.WriteInt32(area.size.height);
}

// Stops at the first failed read, with the earlier values already stored in the array. The caller
// therefore passes a local array and applies it after success.
bool ReadDetectionArea(fileimage::CFileImageAnalyser& reader, int32_t (&values)[4]) {
    for (int32_t& v : values)
        if (!reader.ReadInt32(v)) return false;
    return true;
}

std::string DetectionAreaDumpLine(const common::CRect& area) {
    return DetectionText(kDetectionAreaKey) +
           common::Format(" = [%d, %d, %d, %d]", area.pos.x, area.pos.y, area.size.width, area.size.height);
}

// The EX area array; all four 0 when the key is missing.
common::CRect ReadDetectionEXArea(const common::CEXTreeReader& tree) {
    const common::CEXArrayReader area(tree.GetArray(DetectionKey(kDetectionAreaKey)));
    return common::CRect(area.GetInt(0, 0), area.GetInt(1, 0), area.GetInt(2, 0), area.GetInt(3, 0));
}

}  // namespace

// ---- the rectangle detection sprite, kind 25

namespace {

// The comparison is exact, with no tolerance. A NaN corner differs even from itself, so it counts
// as a change.
bool SameDetectionCorners(const CRectangleDetectionSprite::Corners& a, const CRectangleDetectionSprite::Corners& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
    return true;
}

}  // namespace

void CRectangleDetectionSprite::SetRectangle(int32_t width, int32_t height) {
    // Nothing is drawn, but the part's size places its origin and its hits.
    // The input fits the auxiliary root to the window, and parts fit their
    // shapes to their panels, at every update: the same rectangle is no
    // change.
    const float w = float(width), h = float(height);
    // A size of 200 x 50 gives (0,0), (200,0), (0,50), (200,50). GetWidth and GetHeight rely on
    // this layout: they take the width from corner 1 and the height from corner 2.
    const Corners corners = {Vector2{0.0f, 0.0f}, Vector2{w, 0.0f}, Vector2{0.0f, h}, Vector2{w, h}};
    // The mode is part of the test, because a quadrilateral with these very corners still has to
    // switch to rectangle mode.
    if (m_rectangleMode && SameDetectionCorners(m_corners, corners)) return;
    MarkSpriteChanged();
    m_rectangleMode = true;
    m_corners = corners;
}

void CRectangleDetectionSprite::SetCorners(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                           int32_t x3, int32_t y3) {
    // Unlike SetRectangle, this reports a change at each call, even when the corners are the same
    // as before.
    MarkSpriteChanged();
    m_rectangleMode = false;
    m_corners = {Vector2{float(x0), float(y0)}, Vector2{float(x1), float(y1)}, Vector2{float(x2), float(y2)},
                 Vector2{float(x3), float(y3)}};
}

// The area cuts the size in rectangle mode. A quadrilateral ignores it, but it is stored and saved
// in both modes.
void CRectangleDetectionSprite::SetSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height) {
    const common::CRect area(x, y, width, height);
    if (area == m_area) return;
    MarkSpriteChanged();
    m_area = area;
}

// In rectangle mode the size is what the surface area leaves: width 200 with an area from x 150,
// 100 wide, gives 50. In quadrilateral mode it is the span between the outermost corners, so x
// values 10, 60, 0 and 80 give 80.
int32_t CRectangleDetectionSprite::GetWidth() {
    if (m_rectangleMode) {
        const int32_t w = common::FloatToInt(m_corners[1].x), h = common::FloatToInt(m_corners[2].y);
        return ClipDetectionArea(w, h, m_area).size.width;
    }
    float low = m_corners[0].x, high = m_corners[0].x;
    for (const Vector2& c : m_corners) low = std::min(low, c.x), high = std::max(high, c.x);
    return common::FloatToInt(high - low);
}

int32_t CRectangleDetectionSprite::GetHeight() {
    if (m_rectangleMode) {
        const int32_t w = common::FloatToInt(m_corners[1].x), h = common::FloatToInt(m_corners[2].y);
        return ClipDetectionArea(w, h, m_area).size.height;
    }
    float low = m_corners[0].y, high = m_corners[0].y;
    for (const Vector2& c : m_corners) low = std::min(low, c.y), high = std::max(high, c.y);
    return common::FloatToInt(high - low);
}

bool CRectangleDetectionSprite::HitTest(int32_t x, int32_t y, const SDrawState& state, bool) {
    // The width and height are the cut ones, so a surface area makes the clickable rectangle
    // smaller; the area's own corner is not passed on and does not move it.
    if (m_rectangleMode) return IsPointInProjectedRect(x, y, state, GetWidth(), GetHeight());
    // The corners are screen pixels around the projected origin: the part's
    // turn and scale move the origin but leave the shape as it is.
    const CProjection& projection = state.GetProjection();
    // This is where the part's pixel (0, 0) lands on screen after its transform. Subtracting it
    // from the point lets the test run in the corners' own coordinates.
    const Vector3 origin =
        ScreenOfPlanePoint(projection, PlanePointOfPixel(projection, 0.0f, 0.0f), state.Transform.Matrix);
    const int32_t px = ClampDetectionOffset(int64_t(x) - common::FloatToInt(origin.x));
    const int32_t py = ClampDetectionOffset(int64_t(y) - common::FloatToInt(origin.y));
    const float scale = GetWindowScale();
    Vector2 quad[4];
    // Corners are in unscaled window units. With the origin at (300, 200) and a scale of 2, the
    // corner (40, 10) lies at (380, 220) on screen.
    for (size_t i = 0; i < 4; ++i) quad[i] = Vector2{m_corners[i].x * scale, m_corners[i].y * scale};
    return IsPointInQuad(px, py, quad);
}

bool CRectangleDetectionSprite::Save(fileimage::CFileImageMaker& maker) {
    maker.WriteUInt8(m_rectangleMode ? 1 : 0);
    for (const Vector2& c : m_corners) {
        // Floats are stored as their bit pattern, not converted to whole numbers, so fractional
        // corners from an EX tree survive a save and load.
        maker.WriteInt32(std::bit_cast<int32_t>(c.x));
        maker.WriteInt32(std::bit_cast<int32_t>(c.y));
    }
    WriteDetectionArea(maker, m_area);
    return true;
}

bool CRectangleDetectionSprite::Load(int32_t, fileimage::CFileImageAnalyser& reader, bool) {
    uint8_t mode = 0;
    if (!reader.ReadUInt8(mode)) return false;
    // A byte other than 1 selects the quadrilateral mode.
    m_rectangleMode = mode == 1;
    for (Vector2& c : m_corners)
        if (!reader.ReadFloat(c.x) || !reader.ReadFloat(c.y)) return false;
    for (int32_t* v : {&m_area.pos.x, &m_area.pos.y, &m_area.size.width, &m_area.size.height})
        if (!reader.ReadInt32(*v)) return false;
    return true;
}

bool CRectangleDetectionSprite::DumpText(const std::string& prefix, std::string& out) {
    const SDumpWriter writer{&prefix, &out};
    // The dump uses the key texts that LoadEX looks up, so a change to one of them affects both.
    writer.WriteLine(DetectionText(kDetectionModeKey) + common::Format(" = %d", m_rectangleMode ? 1 : 0));
    for (size_t i = 0; i < 4; ++i)
        writer.WriteLine(DetectionText(kDetectionCornerKeys[i]) +
                         common::Format(" = [%f, %f]", double(m_corners[i].x), double(m_corners[i].y)));
    writer.WriteLine(DetectionAreaDumpLine(m_area));
    return true;
}

bool CRectangleDetectionSprite::LoadEX(int32_t, const common::CEXTreeReader& tree, bool) {
    m_rectangleMode = tree.GetInt(DetectionKey(kDetectionModeKey), 0) == 1;
    for (size_t i = 0; i < 4; ++i) {
        const common::CEXArrayReader corner(tree.GetArray(DetectionKey(kDetectionCornerKeys[i])));
        // A missing corner array or element reads as 0, which puts that corner on the part's
        // origin.
        m_corners[i] = Vector2{corner.GetFloat(0, 0.0f), corner.GetFloat(1, 0.0f)};
    }
    m_area = ReadDetectionEXArea(tree);
    return true;
}

// ---- the CG detection sprite, kind 27

bool CCGDetectionSprite::SetCG(const std::string& name) {
    if (name == m_name) return true;
    // The current picture is held until the load has succeeded. The name changes last, so name and
    // picture always change together.
    CSpriteSurface::SInstalled previous = m_surface.KeepInstalled();
    if (!m_surface.LoadCG(name, true)) {
        // A load that failed half way must not leave a picture the name does
        // not describe.
        m_surface.RestoreInstalled(std::move(previous));
        return false;
    }
    m_name = name;
    m_dirty = true;
    MarkSpriteChanged();
    return true;
}

void CCGDetectionSprite::SetSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height) {
    const common::CRect area(x, y, width, height);
    if (area == m_area) return;
    m_area = area;
    m_dirty = true;
    MarkSpriteChanged();
}

void CCGDetectionSprite::Draw(SDrawState& state) {
    if (!m_surface.sprite) return;
    // The area is handed over uncut.
    state.AreaX = m_area.pos.x;
    state.AreaY = m_area.pos.y;
    state.AreaWidth = m_area.size.width;
    state.AreaHeight = m_area.size.height;
    m_surface.Draw(state);
}

bool CCGDetectionSprite::HitTest(int32_t x, int32_t y, const SDrawState& state, bool) {
    // Draw writes the area into the state it gets, so it works on a copy and the caller's state
    // stays unchanged. It has to run before the surface's test, which takes no state and depends
    // on this placement.
    SDrawState placed = state;
    Draw(placed);
    return m_surface.HitTest(x, y, true);
}

int32_t CCGDetectionSprite::GetWidth() {
    // The size comes from the same cut as the rectangle sprite's: a 64 x 64 CG with the area (16,
    // 0, 32, 64) is 32 wide.
    return ClipDetectionArea(m_surface.GetWidth(), m_surface.GetHeight(), m_area).size.width;
}

int32_t CCGDetectionSprite::GetHeight() {
    return ClipDetectionArea(m_surface.GetWidth(), m_surface.GetHeight(), m_area).size.height;
}

bool CCGDetectionSprite::Save(fileimage::CFileImageMaker& maker) {
    // The writer counts what loading the record will charge.
    if (IsStateCharging()) (void)ChargeShownCG(m_name);
    maker.WriteString(m_name);
    WriteDetectionArea(maker, m_area);
    return true;
}

bool CCGDetectionSprite::Load(int32_t, fileimage::CFileImageAnalyser& reader, bool) {
    std::string name;
    int32_t area[4] = {};
    // Everything is read into locals first, so a short record or a refused charge leaves the
    // sprite as it was.
    if (!reader.ReadString(name) || !ReadDetectionArea(reader, area)) return false;
    // A GUI state load charges the CG before it is loaded: a record of a
    // few dozen bytes names any of the game's pictures.
    if (!ChargeShownCG(name, "CG detection sprite", "record", "image")) return false;
    SetSurfaceArea(area[0], area[1], area[2], area[3]);
    (void)SetCG(name);
    return true;
}

bool CCGDetectionSprite::DumpText(const std::string& prefix, std::string& out) {
    const SDumpWriter writer{&prefix, &out};
    writer.WriteLine(DetectionText(kDetectionNameKey) + " = \"" + EscapeDumpText(m_name) + "\"");
    writer.WriteLine(DetectionAreaDumpLine(m_area));
    return true;
}

bool CCGDetectionSprite::LoadEX(int32_t, const common::CEXTreeReader& tree, bool) {
    const common::CRect area = ReadDetectionEXArea(tree);
    // Going through the setter raises the dirty flag and reports the change when the area differs.
    SetSurfaceArea(area.pos.x, area.pos.y, area.size.width, area.size.height);
    const std::string name = tree.GetString(DetectionKey(kDetectionNameKey), std::string());
    // A script's build of a template charges the CG before it is loaded.
    if (IsTemplateBuildCharging() && !ChargeShownCG(name, "CG detection sprite", "data", "template")) return false;
    (void)SetCG(name);
    return true;
}

}  // namespace partsengine
