// The outline and fill commands (codes 10, 18 and 30 to 127): twenty shapes
// in five drawing modes each, run by one handler from two tables. The shape
// table gives each shape's codes, its guard, the rasteriser entry and the
// fields of its failure text; the mode table gives the target check, the
// colour mode and whether the shape is drawn on a temporary surface and
// blended onto the target.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "foundation/format.h"
#include "foundation/logline.h"
#include "parts/construction/construction_handlers.h"
#include "parts/construction/construction_texts.h"
#include "parts/construction/rasteriser.h"
#include "parts/core/game_texts.h"
#include "parts/sprites/construction_process.h"
#include "parts/sprites/sprite_surface.h"

namespace partsengine {

namespace {

namespace rs = rasteriser;

// Turns a shape's command code into a drawing on the target. GetShapeHandler hands out a function
// bound to one code, which calls ExecuteShape; that looks up the row and mode in ShapeCommands, a
// table built once from ShapeRows. After the target check and the guard, the row's entry picks the
// rasteriser call for the colour mode. The first three modes draw on the target itself, while the
// two blend modes draw on a scratch surface and then compose its dirty rectangle. The order of the
// modes is binding, since their values index both kModeRows and the codes of each shape row.
enum class EShapeMode { Pixel, PixelAlpha, AlphaOnly, Blend, AlphaBlend };
// Has to equal the number of EShapeMode values, as it sizes the mode table and each row's code
// list and bounds the loop that fills ShapeCommands.
constexpr size_t kModeCount = 5;

// None means the shape is drawn on the target directly. The other two choose which of the target's
// blend methods takes the scratch surface at the end.
enum class EShapeCompose { None, Blend, AlphaBlend };

// The two blend modes use the pixel-and-alpha colour mode, so that the scratch surface carries
// both the colour and the alpha that the composing step reads. Only the alpha-only mode insists on
// an alpha map in the target.
struct SShapeModeRow {
    bool needsAlphaMap;
    int32_t colourMode;
    EShapeCompose compose;
};

// Index = EShapeMode.
constexpr SShapeModeRow kModeRows[kModeCount] = {
    {false, kColourModePixel, EShapeCompose::None},
    {false, kColourModePixelAlpha, EShapeCompose::None},
    {true, kColourModeAlpha, EShapeCompose::None},
    {false, kColourModePixelAlpha, EShapeCompose::Blend},
    {false, kColourModePixelAlpha, EShapeCompose::AlphaBlend},
};

// The test a step has to pass before its shape is drawn. ShapeGuard turns it into one of three
// answers: draw, succeed without drawing, or refuse.
enum class EShapeGuard {
    None,
    // Fewer than 2 vertices: refused without a text.
    Vertices,
    // W or H not above 0: nothing to draw.
    Rect,
    // As Rect, but the pixel mode draws unless both are 0 or less.
    RectUnlessPixel,
    // Looks at the first radius only; the second plays no part in a circle.
    Radius,
    // Both radii have to be above 0.
    Radii,
};

// Names a value of the step that a failure text can print. A new name needs a case in ValueOf, and
// one in DropsField if some mode leaves it out.
enum class EShapeValue { X, Y, X2, Y2, W, H, R, G, B, A, R1, R2, Width, EndRound, CornerRound, Rotation, Start, Sweep, Vertices };

// One entry of a failure text. The label is built into a format string in front of a %d, so it
// must not contain a percent sign itself.
struct SShapeField {
    const char* label;
    EShapeValue value;
};

// The colour as the mode hands it on: the channels a mode does not use are 0.
struct SShapeColour {
    int32_t r, g, b, a;
};

using ShapeEntry = bool (*)(CSpriteSurface& surface, const CConstructionProcess& step, int32_t mode, SShapeColour c);

// The codes stand in the order of EShapeMode: in the row {18, 30, 31, 32, 33}, 18 draws the line
// in Pixel mode, 31 in AlphaOnly and 33 in AlphaBlend. The fields stand in the order in which they
// are printed.
struct SShapeRow {
    std::array<int32_t, kModeCount> codes;
    EShapeGuard guard;
    ShapeEntry entry;
    std::vector<SShapeField> fields;
};

// The points are stored as a flat list of x and y values, two to a vertex. A lone last value is
// not counted: 5 values make 2 vertices.
int32_t Vertices(const CConstructionProcess& step) { return step.GetPointValueCount() / 2; }

// Everything is brought to int32 because the failure formats use %d throughout; the two rounding
// flags become 1 or 0. Colours come from the step itself, not from the SShapeColour in which
// unused channels are cleared.
int32_t ValueOf(const CConstructionProcess& step, EShapeValue value) {
    switch (value) {
        case EShapeValue::X: return step.dest.x;
        case EShapeValue::Y: return step.dest.y;
        case EShapeValue::X2: return step.dest.x2;
        case EShapeValue::Y2: return step.dest.y2;
        case EShapeValue::W: return step.dest.w;
        case EShapeValue::H: return step.dest.h;
        case EShapeValue::R: return step.color1.r;
        case EShapeValue::G: return step.color1.g;
        case EShapeValue::B: return step.color1.b;
        case EShapeValue::A: return step.color1.a;
        case EShapeValue::R1: return step.radius1;
        case EShapeValue::R2: return step.radius2;
        case EShapeValue::Width: return step.lineWidth;
        case EShapeValue::EndRound: return step.endRounding ? 1 : 0;
        case EShapeValue::CornerRound: return step.cornerRounding ? 1 : 0;
        case EShapeValue::Rotation: return step.rotation;
        case EShapeValue::Start: return step.arcStart;
        case EShapeValue::Sweep: return step.arcSweep;
        case EShapeValue::Vertices: return Vertices(step);
    }
    return 0;
}

// ---- the entries, one per shape over the three colour modes

// Centre and radius of a circle given by its centre pixel, or by a bounding
// square of side max(W, H) at (X, Y).
struct SShapeCircle {
    double cx, cy, radius;
};

// The half pixel moves the centre from the pixel's corner to its middle: (10, 20) with radius 5
// gives a centre of (10.5, 20.5).
SShapeCircle CircleByRadius(const CConstructionProcess& s) { return {s.dest.x + 0.5, s.dest.y + 0.5, double(s.radius1)}; }

// For X = 10, Y = 20, W = 8 and H = 4 the side is 8, so the centre is (14.5, 24.5) and the radius
// 4; the circle is not fitted to the shorter side. With H = 0, which the guard lets through in
// Pixel mode, the result is the same.
SShapeCircle CircleInRect(const CConstructionProcess& s) {
    const double d = s.dest.w >= s.dest.h ? s.dest.w : s.dest.h;
    return {s.dest.x + 0.5 + d * 0.5, s.dest.y + 0.5 + d * 0.5, d * 0.5};
}

// The pixel call takes no alpha and the alpha call no colour, so each mode has its own call.
// Pixel-and-alpha is what remains after the two tests, a pattern that the other entries with
// separate calls share.
bool Line(CSpriteSurface& t, const CConstructionProcess& s, int32_t mode, SShapeColour c) {
    const SStepDestination& d = s.dest;
    if (mode == kColourModePixel)
        return rs::DrawLinePixel(&t, d.x, d.y, d.x2, d.y2, c.r, c.g, c.b, s.lineWidth, s.endRounding, s.rotation);
    if (mode == kColourModeAlpha)
        return rs::DrawLineAlpha(&t, d.x, d.y, d.x2, d.y2, c.a, s.lineWidth, s.endRounding, s.rotation);
    return rs::DrawLinePixelAlpha(&t, d.x, d.y, d.x2, d.y2, c.r, c.g, c.b, c.a, s.lineWidth, s.endRounding,
                                  s.rotation);
}

// The mode is passed on here, so one call serves all three and is given all four channels. The
// channels the mode does not use have been set to 0 by ExecuteShape.
bool Polyline(CSpriteSurface& t, const CConstructionProcess& s, int32_t mode, SShapeColour c) {
    return rs::DrawPolyline(&t, mode, s.points, c.r, c.g, c.b, c.a, s.lineWidth, s.endRounding, s.cornerRounding,
                            s.rotation);
}

// Takes the corner rounding but no end rounding, because a closed outline has corners and no ends;
// PolygonOutline does the same.
bool RectOutline(CSpriteSurface& t, const CConstructionProcess& s, int32_t mode, SShapeColour c) {
    return rs::DrawRectOutline(&t, mode, s.dest.x, s.dest.y, s.dest.w, s.dest.h, c.r, c.g, c.b, c.a, s.lineWidth,
                               s.cornerRounding, s.rotation);
}

bool PolygonOutline(CSpriteSurface& t, const CConstructionProcess& s, int32_t mode, SShapeColour c) {
    return rs::DrawPolygonOutline(&t, mode, s.points, c.r, c.g, c.b, c.a, s.lineWidth, s.cornerRounding,
                                  s.rotation);
}

// The parameters have no field for the mode, so it reaches the rasteriser only through the
// callback. Surface and colour go into both and have to be the same in each. The step's rotation
// is left out, as turning a circle about its centre changes nothing.
bool CircleOutline(CSpriteSurface& t, const SShapeCircle& circle, int32_t width, int32_t mode, SShapeColour c) {
    const SCircleOutlineParams params{&t, circle.cx, circle.cy, circle.radius, c.r, c.g, c.b, c.a, width};
    return rs::DrawCircleOutline(params, MakeColourModeCallback(mode, &t, c.r, c.g, c.b, c.a));
}

bool CircleOutlineByRadius(CSpriteSurface& t, const CConstructionProcess& s, int32_t mode, SShapeColour c) {
    return CircleOutline(t, CircleByRadius(s), s.lineWidth, mode, c);
}

bool CircleOutlineInRect(CSpriteSurface& t, const CConstructionProcess& s, int32_t mode, SShapeColour c) {
    return CircleOutline(t, CircleInRect(s), s.lineWidth, mode, c);
}

// The centre goes over as whole pixels, without the half pixel that CircleByRadius adds; the
// surface's own methods take the integer position.
bool EllipseOutlineByRadii(CSpriteSurface& t, const CConstructionProcess& s, int32_t mode, SShapeColour c) {
    const SStepDestination& d = s.dest;
    if (mode == kColourModePixel)
        return t.DrawEllipseOutlinePixel(d.x, d.y, s.radius1, s.radius2, c.r, c.g, c.b, s.lineWidth, s.rotation);
    if (mode == kColourModeAlpha)
        return t.DrawEllipseOutlineAlpha(d.x, d.y, s.radius1, s.radius2, c.a, s.lineWidth, s.rotation);
    return t.DrawEllipseOutlineRGBA(d.x, d.y, s.radius1, s.radius2, c.r, c.g, c.b, c.a, s.lineWidth, s.rotation);
}

bool EllipseOutlineInRect(CSpriteSurface& t, const CConstructionProcess& s, int32_t mode, SShapeColour c) {
    const SStepDestination& d = s.dest;
    if (mode == kColourModePixel)
        return t.DrawEllipseOutlineInRectPixel(d.x, d.y, d.w, d.h, c.r, c.g, c.b, s.lineWidth, s.rotation);
    if (mode == kColourModeAlpha)
        return t.DrawEllipseOutlineInRectAlpha(d.x, d.y, d.w, d.h, c.a, s.lineWidth, s.rotation);
    return t.DrawEllipseOutlineInRectRGBA(d.x, d.y, d.w, d.h, c.r, c.g, c.b, c.a, s.lineWidth, s.rotation);
}

// Serves both arc entries in alpha mode. They differ only in how the ellipse frame is made, from a
// centre and radii or from a rectangle, and are alike from there on. The colour is fixed at 0
// because only the alpha is written.
bool ArcAlpha(CSpriteSurface& t, const rs::SEllipseFrame& f, const CConstructionProcess& s, SShapeColour c) {
    SArcParams params{&t,          f.cx, f.cy, f.rx, f.ry, s.arcStart, s.arcSweep, 0, 0, 0, c.a, s.lineWidth,
                      s.endRounding, s.rotation};
    return rs::DrawArc(params, kColourModeAlpha);
}

// Pixel and pixel-and-alpha go to the surface's methods with the raw centre and radii; only the
// alpha case has to turn them into a frame first.
bool ArcByRadii(CSpriteSurface& t, const CConstructionProcess& s, int32_t mode, SShapeColour c) {
    const SStepDestination& d = s.dest;
    if (mode == kColourModePixel)
        return t.DrawArcPixel(d.x, d.y, s.radius1, s.radius2, s.arcStart, s.arcSweep, c.r, c.g, c.b, s.lineWidth,
                              s.endRounding, s.rotation);
    if (mode == kColourModeAlpha) return ArcAlpha(t, rs::FrameByRadii(d.x, d.y, s.radius1, s.radius2), s, c);
    return t.DrawArcRGBA(d.x, d.y, s.radius1, s.radius2, s.arcStart, s.arcSweep, c.r, c.g, c.b, c.a, s.lineWidth,
                         s.endRounding, s.rotation);
}

// The same split as in ArcByRadii, with the frame taken from the rectangle.
bool ArcInRect(CSpriteSurface& t, const CConstructionProcess& s, int32_t mode, SShapeColour c) {
    const SStepDestination& d = s.dest;
    if (mode == kColourModePixel)
        return t.DrawArcInRectPixel(d.x, d.y, d.w, d.h, s.arcStart, s.arcSweep, c.r, c.g, c.b, s.lineWidth,
                                    s.endRounding, s.rotation);
    if (mode == kColourModeAlpha) return ArcAlpha(t, rs::FrameInRect(d.x, d.y, d.w, d.h), s, c);
    return t.DrawArcInRectRGBA(d.x, d.y, d.w, d.h, s.arcStart, s.arcSweep, c.r, c.g, c.b, c.a, s.lineWidth,
                               s.endRounding, s.rotation);
}

// Unlike the arcs, a pie outline goes through one call for all colour modes, so both entries only
// have to supply the frame. No end rounding is passed, since the outline is closed.
bool PieOutline(CSpriteSurface& t, const rs::SEllipseFrame& f, const CConstructionProcess& s, int32_t mode,
                SShapeColour c) {
    SPieParams params{&t, f.cx, f.cy, f.rx, f.ry, s.arcStart, s.arcSweep, c.r, c.g, c.b, c.a, s.lineWidth,
                      s.rotation};
    return rs::DrawPie(params, mode);
}

bool PieOutlineByRadii(CSpriteSurface& t, const CConstructionProcess& s, int32_t mode, SShapeColour c) {
    return PieOutline(t, rs::FrameByRadii(s.dest.x, s.dest.y, s.radius1, s.radius2), s, mode, c);
}

bool PieOutlineInRect(CSpriteSurface& t, const CConstructionProcess& s, int32_t mode, SShapeColour c) {
    return PieOutline(t, rs::FrameInRect(s.dest.x, s.dest.y, s.dest.w, s.dest.h), s, mode, c);
}

// The rectangle is turned into a point list so that corner rounding and rotation can be applied to
// it. Both have to be in place before the fill, which receives the list and a colour but no angle.
bool RectFill(CSpriteSurface& t, const CConstructionProcess& s, int32_t mode, SShapeColour c) {
    CPointList outline;
    outline.AddRect(s.dest.x, s.dest.y, s.dest.w, s.dest.h, s.cornerRounding);
    SetRotationDegrees(outline, s.rotation);
    if (mode == kColourModePixel) return t.FillPointListPixel(outline, c.r, c.g, c.b);
    if (mode == kColourModeAlpha) return t.FillPointListAlpha(outline, c.a);
    return t.FillPointListRGBA(outline, c.r, c.g, c.b, c.a);
}

// Takes the step's points as they are and leaves rounding and rotation to the surface's methods,
// where RectFill has to build its outline first.
bool PolygonFill(CSpriteSurface& t, const CConstructionProcess& s, int32_t mode, SShapeColour c) {
    if (mode == kColourModePixel) return t.FillPolygonPixel(s.points, c.r, c.g, c.b, s.cornerRounding, s.rotation);
    if (mode == kColourModeAlpha) return t.FillPolygonAlpha(s.points, c.a, s.cornerRounding, s.rotation);
    return t.FillPolygonRGBA(s.points, c.r, c.g, c.b, c.a, s.cornerRounding, s.rotation);
}

// The filled counterpart of CircleOutline: the mode again travels in the callback alone, and there
// is no line width.
bool CircleFill(CSpriteSurface& t, const SShapeCircle& circle, int32_t mode, SShapeColour c) {
    const SCircleFillParams params{&t, circle.cx, circle.cy, circle.radius, c.r, c.g, c.b, c.a, nullptr};
    return rs::FillCircle(params, MakeColourModeCallback(mode, &t, c.r, c.g, c.b, c.a));
}

bool CircleFillByRadius(CSpriteSurface& t, const CConstructionProcess& s, int32_t mode, SShapeColour c) {
    return CircleFill(t, CircleByRadius(s), mode, c);
}

bool CircleFillInRect(CSpriteSurface& t, const CConstructionProcess& s, int32_t mode, SShapeColour c) {
    return CircleFill(t, CircleInRect(s), mode, c);
}

bool EllipseFillByRadii(CSpriteSurface& t, const CConstructionProcess& s, int32_t mode, SShapeColour c) {
    const SStepDestination& d = s.dest;
    if (mode == kColourModePixel) return t.FillEllipsePixel(d.x, d.y, s.radius1, s.radius2, c.r, c.g, c.b, s.rotation);
    if (mode == kColourModeAlpha) return t.FillEllipseRadiiAlpha(d.x, d.y, s.radius1, s.radius2, c.a, s.rotation);
    return t.FillEllipseRGBA(d.x, d.y, s.radius1, s.radius2, c.r, c.g, c.b, c.a, s.rotation);
}

bool EllipseFillInRect(CSpriteSurface& t, const CConstructionProcess& s, int32_t mode, SShapeColour c) {
    const SStepDestination& d = s.dest;
    if (mode == kColourModePixel) return t.FillEllipseInRectPixel(d.x, d.y, d.w, d.h, c.r, c.g, c.b, s.rotation);
    if (mode == kColourModeAlpha) return t.FillEllipseInRectAlpha(d.x, d.y, d.w, d.h, c.a, s.rotation);
    return t.FillEllipseInRectRGBA(d.x, d.y, d.w, d.h, c.r, c.g, c.b, c.a, s.rotation);
}

// Starts from the initial state for this surface and sets only what the step decides. The colour
// fields keep their initial values, as the callback is made for alpha mode and gets 0 for all
// three. The alpha is set in the record and in the callback alike.
bool PieFillAlpha(CSpriteSurface& t, const rs::SEllipseFrame& f, const CConstructionProcess& s, SShapeColour c) {
    SPieRasterState record = InitPieRasterState(&t);
    record.params.cx = f.cx;
    record.params.cy = f.cy;
    record.params.rx = f.rx;
    record.params.ry = f.ry;
    record.params.start = s.arcStart;
    record.params.sweep = s.arcSweep;
    record.params.a = c.a;
    record.params.rotation = s.rotation;
    return rs::FillPie(record, MakeColourModeCallback(kColourModeAlpha, &t, 0, 0, 0, c.a));
}

// Splits the modes as ArcByRadii does: two go to the surface's methods, and the alpha mode goes
// through a frame to PieFillAlpha.
bool PieFillByRadii(CSpriteSurface& t, const CConstructionProcess& s, int32_t mode, SShapeColour c) {
    const SStepDestination& d = s.dest;
    if (mode == kColourModePixel)
        return t.FillPiePixel(d.x, d.y, s.radius1, s.radius2, s.arcStart, s.arcSweep, c.r, c.g, c.b, s.rotation);
    if (mode == kColourModeAlpha) return PieFillAlpha(t, rs::FrameByRadii(d.x, d.y, s.radius1, s.radius2), s, c);
    return t.FillPieRGBA(d.x, d.y, s.radius1, s.radius2, s.arcStart, s.arcSweep, c.r, c.g, c.b, c.a, s.rotation);
}

bool PieFillInRect(CSpriteSurface& t, const CConstructionProcess& s, int32_t mode, SShapeColour c) {
    const SStepDestination& d = s.dest;
    if (mode == kColourModePixel)
        return t.FillPieInRectPixel(d.x, d.y, d.w, d.h, s.arcStart, s.arcSweep, c.r, c.g, c.b, s.rotation);
    if (mode == kColourModeAlpha) return PieFillAlpha(t, rs::FrameInRect(d.x, d.y, d.w, d.h), s, c);
    return t.FillPieInRectRGBA(d.x, d.y, d.w, d.h, s.arcStart, s.arcSweep, c.r, c.g, c.b, c.a, s.rotation);
}

// ---- the shape table

using V = EShapeValue;

// Built on the first call and kept until the program ends, which ShapeCommands relies on when it
// stores pointers to the rows. Each code may appear once and has to lie below
// kConstructionCommandCount, because it indexes that table. The codes are written out since they
// follow no single pattern: for circles and ellipses, arcs and pies, the centre form and the
// rectangle form alternate, as in 48, 50, 52 against 49, 51, 53.
const std::vector<SShapeRow>& ShapeRows() {
    static const std::vector<SShapeRow> rows = {
        // Outlines.
        {{18, 30, 31, 32, 33}, EShapeGuard::None, Line,
         {{"Ｘ１", V::X}, {"Ｙ１", V::Y}, {"Ｘ２", V::X2}, {"Ｙ２", V::Y2}, {"Ｒ", V::R}, {"Ｇ", V::G}, {"Ｂ", V::B},
          {"Ａ", V::A}, {"線幅", V::Width}, {"丸め", V::EndRound}, {"角度", V::Rotation}}},
        {{34, 35, 36, 37, 38}, EShapeGuard::Vertices, Polyline,
         {{"頂点数", V::Vertices}, {"Ｒ", V::R}, {"Ｇ", V::G}, {"Ｂ", V::B}, {"Ａ", V::A}, {"線幅", V::Width},
          {"端丸め", V::EndRound}, {"角丸め", V::CornerRound}, {"角度", V::Rotation}}},
        {{10, 39, 40, 41, 42}, EShapeGuard::Rect, RectOutline,
         {{"Ｘ", V::X}, {"Ｙ", V::Y}, {"幅", V::W}, {"高さ", V::H}, {"Ｒ", V::R}, {"Ｇ", V::G}, {"Ｂ", V::B},
          {"Ａ", V::A}, {"線幅", V::Width}, {"角丸め", V::CornerRound}, {"角度", V::Rotation}}},
        {{43, 44, 45, 46, 47}, EShapeGuard::Vertices, PolygonOutline,
         {{"頂点数", V::Vertices}, {"Ｒ", V::R}, {"Ｇ", V::G}, {"Ｂ", V::B}, {"Ａ", V::A}, {"線幅", V::Width},
          {"角丸め", V::CornerRound}, {"角度", V::Rotation}}},
        {{48, 50, 52, 54, 56}, EShapeGuard::Radius, CircleOutlineByRadius,
         {{"Ｘ", V::X}, {"Ｙ", V::Y}, {"半径", V::R1}, {"Ｒ", V::R}, {"Ｇ", V::G}, {"Ｂ", V::B}, {"Ａ", V::A},
          {"線幅", V::Width}}},
        {{49, 51, 53, 55, 57}, EShapeGuard::RectUnlessPixel, CircleOutlineInRect,
         {{"Ｘ", V::X}, {"Ｙ", V::Y}, {"幅", V::W}, {"高さ", V::H}, {"Ｒ", V::R}, {"Ｇ", V::G}, {"Ｂ", V::B},
          {"Ａ", V::A}, {"線幅", V::Width}}},
        {{58, 60, 62, 64, 66}, EShapeGuard::Radii, EllipseOutlineByRadii,
         {{"Ｘ", V::X}, {"Ｙ", V::Y}, {"長径", V::R1}, {"短径", V::R2}, {"Ｒ", V::R}, {"Ｇ", V::G}, {"Ｂ", V::B},
          {"Ａ", V::A}, {"線幅", V::Width}, {"角度", V::Rotation}}},
        {{59, 61, 63, 65, 67}, EShapeGuard::RectUnlessPixel, EllipseOutlineInRect,
         {{"Ｘ", V::X}, {"Ｙ", V::Y}, {"幅", V::W}, {"高さ", V::H}, {"Ｒ", V::R}, {"Ｇ", V::G}, {"Ｂ", V::B},
          {"Ａ", V::A}, {"線幅", V::Width}, {"角度", V::Rotation}}},
        {{68, 70, 72, 74, 76}, EShapeGuard::Radii, ArcByRadii,
         {{"Ｘ", V::X}, {"Ｙ", V::Y}, {"長径", V::R1}, {"短径", V::R2}, {"开始角度", V::Start}, {"移动角度", V::Sweep},
          {"Ｒ", V::R}, {"Ｇ", V::G}, {"Ｂ", V::B}, {"Ａ", V::A}, {"線幅", V::Width}, {"丸め", V::EndRound},
          {"角度", V::Rotation}}},
        {{69, 71, 73, 75, 77}, EShapeGuard::RectUnlessPixel, ArcInRect,
         {{"Ｘ", V::X}, {"Ｙ", V::Y}, {"幅", V::W}, {"高さ", V::H}, {"开始角度", V::Start}, {"移动角度", V::Sweep},
          {"Ｒ", V::R}, {"Ｇ", V::G}, {"Ｂ", V::B}, {"Ａ", V::A}, {"線幅", V::Width}, {"丸め", V::EndRound},
          {"角度", V::Rotation}}},
        {{78, 80, 82, 84, 86}, EShapeGuard::Radii, PieOutlineByRadii,
         {{"Ｘ", V::X}, {"Ｙ", V::Y}, {"長径", V::R1}, {"短径", V::R2}, {"开始角度", V::Start}, {"移动角度", V::Sweep},
          {"Ｒ", V::R}, {"Ｇ", V::G}, {"Ｂ", V::B}, {"Ａ", V::A}, {"線幅", V::Width}, {"角度", V::Rotation}}},
        {{79, 81, 83, 85, 87}, EShapeGuard::RectUnlessPixel, PieOutlineInRect,
         {{"Ｘ", V::X}, {"Ｙ", V::Y}, {"幅", V::W}, {"高さ", V::H}, {"开始角度", V::Start}, {"移动角度", V::Sweep},
          {"Ｒ", V::R}, {"Ｇ", V::G}, {"Ｂ", V::B}, {"Ａ", V::A}, {"線幅", V::Width}, {"角度", V::Rotation}}},
        // Fills.
        {{88, 89, 90, 91, 92}, EShapeGuard::Rect, RectFill,
         {{"Ｘ", V::X}, {"Ｙ", V::Y}, {"幅", V::W}, {"高さ", V::H}, {"Ｒ", V::R}, {"Ｇ", V::G}, {"Ｂ", V::B},
          {"Ａ", V::A}, {"角丸め", V::CornerRound}, {"角度", V::Rotation}}},
        {{93, 94, 95, 96, 97}, EShapeGuard::Vertices, PolygonFill,
         {{"頂点数", V::Vertices}, {"Ｒ", V::R}, {"Ｇ", V::G}, {"Ｂ", V::B}, {"Ａ", V::A}, {"丸め", V::CornerRound},
          {"角度", V::Rotation}}},
        {{98, 100, 102, 104, 106}, EShapeGuard::Radius, CircleFillByRadius,
         {{"Ｘ", V::X}, {"Ｙ", V::Y}, {"半径", V::R1}, {"Ｒ", V::R}, {"Ｇ", V::G}, {"Ｂ", V::B}, {"Ａ", V::A}}},
        {{99, 101, 103, 105, 107}, EShapeGuard::RectUnlessPixel, CircleFillInRect,
         {{"Ｘ", V::X}, {"Ｙ", V::Y}, {"幅", V::W}, {"高さ", V::H}, {"Ｒ", V::R}, {"Ｇ", V::G}, {"Ｂ", V::B},
          {"Ａ", V::A}}},
        {{108, 110, 112, 114, 116}, EShapeGuard::Radii, EllipseFillByRadii,
         {{"Ｘ", V::X}, {"Ｙ", V::Y}, {"長径", V::R1}, {"短径", V::R2}, {"Ｒ", V::R}, {"Ｇ", V::G}, {"Ｂ", V::B},
          {"Ａ", V::A}, {"角度", V::Rotation}}},
        {{109, 111, 113, 115, 117}, EShapeGuard::RectUnlessPixel, EllipseFillInRect,
         {{"Ｘ", V::X}, {"Ｙ", V::Y}, {"幅", V::W}, {"高さ", V::H}, {"Ｒ", V::R}, {"Ｇ", V::G}, {"Ｂ", V::B},
          {"Ａ", V::A}, {"角度", V::Rotation}}},
        {{118, 120, 122, 124, 126}, EShapeGuard::Radii, PieFillByRadii,
         {{"Ｘ", V::X}, {"Ｙ", V::Y}, {"長径", V::R1}, {"短径", V::R2}, {"开始角度", V::Start}, {"移动角度", V::Sweep},
          {"Ｒ", V::R}, {"Ｇ", V::G}, {"Ｂ", V::B}, {"Ａ", V::A}, {"角度", V::Rotation}}},
        {{119, 121, 123, 125, 127}, EShapeGuard::RectUnlessPixel, PieFillInRect,
         {{"Ｘ", V::X}, {"Ｙ", V::Y}, {"幅", V::W}, {"高さ", V::H}, {"开始角度", V::Start}, {"移动角度", V::Sweep},
          {"Ｒ", V::R}, {"Ｇ", V::G}, {"Ｂ", V::B}, {"Ａ", V::A}, {"角度", V::Rotation}}},
    };
    return rows;
}

// What runs a code: its row, its mode, and its failure text's format with
// the values it prints.
struct SShapeCommand {
    // Null marks a code that is no shape; GetShapeHandler tests this before it hands out a
    // handler.
    const SShapeRow* row = nullptr;
    EShapeMode mode = EShapeMode::Pixel;
    std::string failureFormat;
    // Holds one value for each %d of failureFormat, in the same order.
    std::vector<EShapeValue> failureValues;
};

// Mirrors the channels that ExecuteShape clears: Pixel has no alpha and AlphaOnly no colour. Both
// blend modes print all four, since they draw with colour and alpha.
bool DropsField(EShapeMode mode, EShapeValue value) {
    if (mode == EShapeMode::Pixel) return value == EShapeValue::A;
    if (mode == EShapeMode::AlphaOnly) return value == EShapeValue::R || value == EShapeValue::G || value == EShapeValue::B;
    return false;
}

const std::array<SShapeCommand, kConstructionCommandCount>& ShapeCommands() {
    // The lambda runs once, on the first call, and fills the table for every shape in every mode.
    // Codes that no row names keep their default entry with a null row.
    static const auto commands = [] {
        std::array<SShapeCommand, kConstructionCommandCount> table;
        const std::string head = ToGameText("【構築手順】");
        const std::string failed = ToGameText("に失敗しました。");
        for (const SShapeRow& row : ShapeRows()) {
            for (size_t m = 0; m < kModeCount; ++m) {
                // The position in the row's code list is the mode, so the entry for code 32, at
                // position 3 of the line's row, gets the Blend mode.
                SShapeCommand& command = table[size_t(row.codes[m])];
                command.row = &row;
                command.mode = EShapeMode(m);
                std::string fields;
                for (const SShapeField& field : row.fields) {
                    // Skipping here leaves out the label and the value together, which keeps the
                    // format and its arguments in step. The line has 11 fields, so its AlphaOnly
                    // text prints 8 and its Pixel text 10.
                    if (DropsField(command.mode, field.value)) continue;
                    fields += std::string(field.label) + "：%d ";
                    command.failureValues.push_back(field.value);
                }
                // Every field ends in a space; the last one is taken off before the newline is
                // added. The test is needed because pop_back on an empty string is undefined.
                if (!fields.empty()) fields.pop_back();
                command.failureFormat =
                    head + GetConstructionCommandName(row.codes[m]) + failed + ToGameText(fields.c_str()) + "\n";
            }
        }
        return table;
    }();
    return commands;
}

// The number of values differs from command to command and is known only at run time, so the
// arguments are packed into an array instead of going through the variadic
// WriteConstructionFailure.
void WriteShapeFailure(const SShapeCommand& command, const CConstructionProcess& step) {
    std::vector<common::SFormatArg> args;
    args.reserve(command.failureValues.size());
    for (EShapeValue value : command.failureValues) args.push_back(common::detail::PackFormatArg(ValueOf(step, value)));
    WriteLogString(common::FormatPacked(command.failureFormat, args.data(), args.size()));
}

// 1: refused without a text; 2: nothing to draw; 0: draw.
int32_t ShapeGuard(EShapeGuard guard, EShapeMode mode, const CConstructionProcess& step) {
    const bool noWidth = step.dest.w <= 0, noHeight = step.dest.h <= 0;
    switch (guard) {
        case EShapeGuard::None: return 0;
        // Two vertices are enough here, for polygons and polygon fills as well as for lines.
        case EShapeGuard::Vertices: return Vertices(step) < 2 ? 1 : 0;
        case EShapeGuard::Rect: return noWidth || noHeight ? 2 : 0;
        case EShapeGuard::RectUnlessPixel:
            // With W = 8 and H = 0 the Pixel mode goes on to draw, while the other four modes
            // finish without drawing. With both at 0 no mode draws.
            if (mode == EShapeMode::Pixel) return noWidth && noHeight ? 2 : 0;
            return noWidth || noHeight ? 2 : 0;
        case EShapeGuard::Radius: return step.radius1 <= 0 ? 2 : 0;
        case EShapeGuard::Radii: return step.radius1 <= 0 || step.radius2 <= 0 ? 2 : 0;
    }
    return 0;
}

// Expects a code that has a row, since the row is used without a test; GetShapeHandler lets no
// other code through. The checks come before anything is drawn, and a refusal there leaves the
// target as it was.
bool ExecuteShape(int32_t code, CSpriteSurface& target, const CConstructionProcess& step) {
    const SShapeCommand& command = ShapeCommands()[size_t(code)];
    const SShapeModeRow& mode = kModeRows[size_t(command.mode)];
    // Both cases stop the step list without a failure text.
    if (!target.HasSprite() || (mode.needsAlphaMap && !target.HasAlphaMap())) return false;
    // Answer 1 ends the step list. Answer 2 counts as success, so an empty shape does not keep the
    // following steps from running.
    switch (ShapeGuard(command.row->guard, command.mode, step)) {
        case 1: return false;
        case 2: return true;
        default: break;
    }
    // A copy, so that clearing channels below does not touch the step, whose values a failure text
    // still prints.
    SShapeColour colour{step.color1.r, step.color1.g, step.color1.b, step.color1.a};
    if (mode.colourMode == kColourModePixel) colour.a = 0;
    if (mode.colourMode == kColourModeAlpha) colour.r = colour.g = colour.b = 0;
    if (mode.compose == EShapeCompose::None) {
        bool drawn = false;
        {
            // The block ends the life of this object right after the entry has drawn, before the
            // result is looked at or a text is written.
            const CSpriteSurface::CShapeWrites writes(target);
            drawn = command.row->entry(target, step, mode.colourMode, colour);
        }
        if (drawn) return true;
        WriteShapeFailure(command, step);
        return false;
    }
    // The blend modes draw on a cleared surface of the target's size (kept
    // by the target for the next such command) and compose what the shape
    // touched.
    CSpriteSurface* scratch = target.TakeScratchSurface();
    // Stays false when no scratch surface was to be had, so that case and a failed drawing share
    // the one failure text below.
    bool composed = false;
    if (scratch) {
        // Lives for the drawing only and is gone before the dirty rectangle is read.
        const CSpriteSurface::CShapeWrites writes(*scratch);
        composed = command.row->entry(*scratch, step, mode.colourMode, colour);
    }
    if (!composed) {
        WriteShapeFailure(command, step);
        return false;
    }
    CSpriteSurface& drawn = *scratch;
    const common::CRect dirty = drawn.GetDirtyRect();
    // A shape that left no mark on the scratch surface is a failure here, even though its entry
    // answered true. The modes that draw directly go by the entry's answer alone.
    if (dirty.size.width <= 0 || dirty.size.height <= 0) {
        WriteShapeFailure(command, step);
        return false;
    }
    const common::CInterfacePtr<ISurface> source = drawn.GetSurface();
    // The scratch surface is as large as the target, so one position serves for source and
    // destination: a shape that touched 10 by 10 pixels at (5, 5) is composed from (5, 5) to (5,
    // 5). Limiting the work to this rectangle leaves the rest of the target unread and unchanged.
    const int32_t x = dirty.pos.x, y = dirty.pos.y, w = dirty.size.width, h = dirty.size.height;
    if (mode.compose == EShapeCompose::Blend)
        target.BlendSurface(x, y, source.Get(), x, y, w, h);
    else
        target.AlphaBlendSurface(x, y, source.Get(), x, y, w, h);
    return true;
}

// A ConstructionHandler is a plain function pointer and receives no code, so the code is made part
// of the function through the template argument.
template <int32_t Code>
bool ExecuteShapeCode(CSpriteSurface& target, const CConstructionProcess& step) {
    return ExecuteShape(Code, target, step);
}

// Makes one function per number in the sequence, so that the array index is the code. Codes that
// are no shape get a function too, and it is left to GetShapeHandler to hold it back.
template <size_t... Codes>
constexpr std::array<ConstructionHandler, sizeof...(Codes)> MakeShapeHandlers(std::index_sequence<Codes...>) {
    return {&ExecuteShapeCode<int32_t(Codes)>...};
}

}  // namespace

// Answers by reference to a string that lives as long as the program. A code out of range, or one
// that belongs to no shape, gives an empty string instead of an error.
const std::string& ShapeFailureFormat(int32_t code) {
    static const std::string none;
    if (code < 0 || code > kLastConstructionCommand) return none;
    return ShapeCommands()[size_t(code)].failureFormat;
}

ConstructionHandler GetShapeHandler(int32_t code) {
    static constexpr auto handlers = MakeShapeHandlers(std::make_index_sequence<kConstructionCommandCount>());
    // The range has to be tested first, because the code is used as an index right after. The
    // first call with a code in range also builds the command table.
    if (code < 0 || code > kLastConstructionCommand || !ShapeCommands()[size_t(code)].row) return nullptr;
    return handlers[size_t(code)];
}

}  // namespace partsengine
