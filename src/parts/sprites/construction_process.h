// One drawing step of a constructed surface and the ordered list of them.
// A step is a plain value: a command code and a fixed set of fields of which
// each command reads its own subset. Lists are compared whole, because the
// construction cache shares one surface among equal lists; a field that no
// command reads still makes two steps different.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cg/text/text_property.h"
#include "foundation/values.h"

namespace common {
// ReadEX takes the reader by reference, so the name is enough here and users of this header don't
// pull in the EX headers.
class CEXTreeReader;
}

namespace partsengine {

// Named for DumpText's reference parameter only; a caller of DumpText needs the full definition.
struct SDumpWriter;

// The codes 0 to 132; any other code is passed over by the executor.
constexpr int32_t kLastConstructionCommand = 132;
// One more than the last code because 0 is a valid code: 133 in all.
constexpr int32_t kConstructionCommandCount = kLastConstructionCommand + 1;

// The fields a command reads, in the order of its setter's arguments.
// Radius is the one argument that goes to both radii.
enum class EStepField : uint8_t {
    X, Y, X2, Y2, W, H,
    SX, SY, SW, SH,
    R, G, B, A,
    R2, G2, B2, A2,
    Whole, Blur, CGName, Text, TextProperty, CharSpacing, LineSpacing,
    LineWidth, EndRounding, CornerRounding, Rotation, Interpolation, Points,
    Radius, Radius1, Radius2, ArcStart, ArcSweep,
};

// The command's name as its failure text gives it, in the game's code page;
// empty outside 0 to 132.
const std::string& GetConstructionCommandName(int32_t code);
// Empty outside 0 to 132.
std::span<const EStepField> GetConstructionCommandFields(int32_t code);
// The setter's name without its "Set"; empty for codes 0 to 3 and outside
// the table.
std::string GetConstructionSetterName(int32_t code);

// The source rectangle of a step, loaded from an array in this order. Values are kept as given,
// negative or oversized ones included, so whoever uses the rectangle has to clip it.
struct SStepSource {
    int32_t sx = 0, sy = 0, sw = 0, sh = 0;
};

// Holds both a second point and a size, because some commands take two end points and others a
// corner with a width and height. A command that uses one pair leaves the other at its earlier
// value, and that value still counts in Equals.
struct SStepDestination {
    int32_t x = 0, y = 0, x2 = 0, y2 = 0, w = 0, h = 0;
};

// A step owns its texts and points, so a copy is independent of the step it came from. The fields
// are public and nothing here checks them: ConstructionStepFits judges a finished step, and it has
// to be asked again after a field changes. Since lists store steps by value, a class derived from
// this one would lose its own part when added to a list.
class CConstructionProcess {
public:
    CConstructionProcess() = default;
    // Declaring the copies and the destructor leaves the class without move operations, so
    // std::move on a step still copies its strings and points, and a growing list copies its
    // steps.
    CConstructionProcess(const CConstructionProcess&) = default;
    CConstructionProcess& operator=(const CConstructionProcess&) = default;
    virtual ~CConstructionProcess() = default;

    // Every field takes part, whether the command reads it or not.
    bool Equals(const CConstructionProcess& other) const;
    // Ints of the point list, not vertices.
    int32_t GetPointValueCount() const { return static_cast<int32_t>(points.size()); }
    // Fills a default step from one EX tree. Missing keys give the EX
    // defaults, which differ from the constructor's in places (font size 0,
    // interpolation 0, line width 1).
    void ReadEX(int32_t dataVersion, const common::CEXTreeReader& tree);
    // Writes the stored fields whatever the command reads, one line each, with the points last and
    // left out when empty.
    void DumpText(const SDumpWriter& writer) const;

    // The setters store their arguments in their row's fields and the code;
    // every other field stays.
    void SetBlendFill(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t a,
                      bool wholeSurface);
    // Takes an alpha but no colour, so the red, green and blue of an earlier use remain in the
    // step. For two steps to compare equal, start both from a default step rather than from one
    // used before. As with the other setters that take wholeSurface, the rectangle is stored even
    // when the flag is set, so two whole-surface steps with different rectangles are unequal and
    // don't share a surface.
    void SetAlphaFill(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a, bool wholeSurface);
    void SetFillWithAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t a,
                          bool wholeSurface);
    // The text setters take a position but no size, so dest.w and dest.h keep their earlier
    // values. Colours, font and weights travel inside the property and leave color1 and color2
    // alone.
    void SetTextBlend(int32_t x, int32_t y, const std::string& textString,
                      const textsurface::CTextSurfaceProperty& property, int32_t characterSpace, int32_t lineSpace);
    void SetTextCopy(int32_t x, int32_t y, const std::string& textString,
                     const textsurface::CTextSurfaceProperty& property, int32_t characterSpace, int32_t lineSpace);
    // The two colours come without alphas, so the alpha of each keeps its earlier value.
    void SetGradation(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t r2,
                      int32_t g2, int32_t b2, bool wholeSurface);
    // Outline setters that take no alpha, like this one, leave the one already in the step. The
    // angle goes to rotation, which the fill setters above don't touch.
    void SetDrawRectPixel(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t width,
                          bool roundCorners, int32_t angle);
    // The order of the arguments is destination first, then source, both as corner and size. All
    // eight numbers have the same type, so the compiler can't catch a call that swaps the two
    // rectangles.
    void SetCGPartialBlend(const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx,
                           int32_t sy, int32_t sw, int32_t sh, int32_t interpolationType);
    void SetCGPartialCopy(const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy,
                          int32_t sw, int32_t sh, int32_t interpolationType);
    // Takes the same arguments as SetCGPartialBlend, so the stored code is what tells the two
    // steps apart. The interpolation type is an int here, but the field behind it holds just 0 to
    // 255.
    void SetCGPartialScaledBlend(const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx,
                                 int32_t sy, int32_t sw, int32_t sh, int32_t interpolationType);
    void SetCGPartialScaledCopy(const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx,
                                int32_t sy, int32_t sw, int32_t sh, int32_t interpolationType);
    // Takes no colour or strength; the area is its whole input.
    void SetGrayscaleFilter(int32_t x, int32_t y, int32_t w, int32_t h, bool wholeSurface);
    // The colour is passed without an alpha. A step that held another command before keeps that
    // alpha, which makes it unequal to a fresh step with the same arguments.
    void SetAddFilter(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, bool wholeSurface);
    void SetMultiplyFilter(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                           bool wholeSurface);
    // Lines take two end points, not a corner and a size: a line from 10, 10 to 50, 10 passes 50
    // as x2, not a width of 40. Counting the setters from 4 in the order declared here, this one
    // comes to 18, SetDrawLinePixelAlpha to 30 and SetInvertFilter to 132, which agrees with the
    // codes named in ReadEX and with kLastConstructionCommand. Keep that order when adding or
    // moving a setter.
    void SetDrawLinePixel(int32_t x, int32_t y, int32_t x2, int32_t y2, int32_t r, int32_t g, int32_t b,
                          int32_t width, bool roundEnds, int32_t angle);
    // The argument list is that of the other partial CG setters, so a caller can switch between
    // them by name alone; the stored code then changes the step's equality and hash.
    void SetCGPartialAlphaBlend(const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx,
                                int32_t sy, int32_t sw, int32_t sh, int32_t interpolationType);
    void SetCGPartialScaledAlphaBlend(const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx,
                                      int32_t sy, int32_t sw, int32_t sh, int32_t interpolationType);
    void SetCGPartialAlphaPaint(const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx,
                                int32_t sy, int32_t sw, int32_t sh, int32_t interpolationType);
    void SetCGPartialScaledAlphaPaint(const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx,
                                      int32_t sy, int32_t sw, int32_t sh, int32_t interpolationType);
    // Both alpha text setters match SetTextBlend argument for argument. The alpha is not an
    // argument of its own, so the caller can supply colours only through the property.
    void SetTextAlphaBlend(int32_t x, int32_t y, const std::string& textString,
                           const textsurface::CTextSurfaceProperty& property, int32_t characterSpace,
                           int32_t lineSpace);
    void SetTextAlphaPaint(int32_t x, int32_t y, const std::string& textString,
                           const textsurface::CTextSurfaceProperty& property, int32_t characterSpace,
                           int32_t lineSpace);
    // The two alphas belong to the first and the second colour, and the red, green and blue of
    // both keep their earlier values. The direction isn't stored as a field; it lies in the
    // command code, so vertical and horizontal steps with the same numbers are unequal.
    void SetAlphaGradationVertical(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a, int32_t a2,
                                   bool wholeSurface);
    void SetAlphaGradationHorizontal(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a, int32_t a2,
                                     bool wholeSurface);
    // The size goes to the blur field, which the vertical setter shares. To blur both ways a list
    // needs two steps, because one step holds one command.
    void SetHorizontalBlur(int32_t x, int32_t y, int32_t w, int32_t h, int32_t blurSize, bool wholeSurface);
    void SetVerticalBlur(int32_t x, int32_t y, int32_t w, int32_t h, int32_t blurSize, bool wholeSurface);
    // The shortest of the CG setters: no size, source rectangle or interpolation is passed, so
    // those fields keep what they held.
    void SetCGBlend(const std::string& name, int32_t x, int32_t y);
    // Differs from SetDrawLinePixel by the alpha argument, which stands between the colour and the
    // width. As both are plain ints, leaving one out shifts the meaning of those after it.
    void SetDrawLinePixelAlpha(int32_t x, int32_t y, int32_t x2, int32_t y2, int32_t r, int32_t g, int32_t b,
                               int32_t a, int32_t width, bool roundEnds, int32_t angle);
    // With no colour passed, a reused step keeps its old one, and that still takes part in
    // comparing.
    void SetDrawLineAlpha(int32_t x, int32_t y, int32_t x2, int32_t y2, int32_t a, int32_t width, bool roundEnds,
                          int32_t angle);
    void SetDrawLineBlend(int32_t x, int32_t y, int32_t x2, int32_t y2, int32_t r, int32_t g, int32_t b, int32_t a,
                          int32_t width, bool roundEnds, int32_t angle);
    void SetDrawLineAlphaBlend(int32_t x, int32_t y, int32_t x2, int32_t y2, int32_t r, int32_t g, int32_t b,
                               int32_t a, int32_t width, bool roundEnds, int32_t angle);
    // The points are one flat run of ints. A polyline has both ends and corners, so this family
    // alone takes both rounding flags; they are neighbouring bools, with the ends first. The
    // setter takes no x, y, so dest keeps its earlier values.
    void SetDrawPolylinePixel(const std::vector<int32_t>& pointList, int32_t r, int32_t g, int32_t b, int32_t width,
                              bool roundEnds, bool roundCorners, int32_t angle);
    void SetDrawPolylinePixelAlpha(const std::vector<int32_t>& pointList, int32_t r, int32_t g, int32_t b, int32_t a,
                                   int32_t width, bool roundEnds, bool roundCorners, int32_t angle);
    // The list is compared in order, so the same polyline given from its other end makes an
    // unequal step.
    void SetDrawPolylineAlpha(const std::vector<int32_t>& pointList, int32_t a, int32_t width, bool roundEnds,
                              bool roundCorners, int32_t angle);
    void SetDrawPolylineBlend(const std::vector<int32_t>& pointList, int32_t r, int32_t g, int32_t b, int32_t a,
                              int32_t width, bool roundEnds, bool roundCorners, int32_t angle);
    void SetDrawPolylineAlphaBlend(const std::vector<int32_t>& pointList, int32_t r, int32_t g, int32_t b, int32_t a,
                                   int32_t width, bool roundEnds, bool roundCorners, int32_t angle);
    // Rectangles take one rounding flag, for the corners; endRounding stays as it was.
    void SetDrawRectPixelAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t a,
                               int32_t width, bool roundCorners, int32_t angle);
    void SetDrawRectAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a, int32_t width, bool roundCorners,
                          int32_t angle);
    void SetDrawRectBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t a,
                          int32_t width, bool roundCorners, int32_t angle);
    void SetDrawRectAlphaBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t a,
                               int32_t width, bool roundCorners, int32_t angle);
    // Same flat list as the polylines, but without a flag for the ends. The vertex limit is not
    // applied by the argument's type: a list past kMaxShapeVertices is for ConstructionStepFits to
    // refuse.
    void SetDrawPolygonPixel(const std::vector<int32_t>& pointList, int32_t r, int32_t g, int32_t b, int32_t width,
                             bool roundCorners, int32_t angle);
    void SetDrawPolygonPixelAlpha(const std::vector<int32_t>& pointList, int32_t r, int32_t g, int32_t b, int32_t a,
                                  int32_t width, bool roundCorners, int32_t angle);
    void SetDrawPolygonAlpha(const std::vector<int32_t>& pointList, int32_t a, int32_t width, bool roundCorners,
                             int32_t angle);
    // Repeating or rotating the vertices of the same polygon gives a different list, so the step
    // compares as different even where the picture would match.
    void SetDrawPolygonBlend(const std::vector<int32_t>& pointList, int32_t r, int32_t g, int32_t b, int32_t a,
                             int32_t width, bool roundCorners, int32_t angle);
    void SetDrawPolygonAlphaBlend(const std::vector<int32_t>& pointList, int32_t r, int32_t g, int32_t b, int32_t a,
                                  int32_t width, bool roundCorners, int32_t angle);
    // One radius fills both radius fields: 10 is stored as 10 and 10. There is no angle argument,
    // so an angle left by an earlier command stays in rotation.
    void SetDrawCirclePixel(int32_t x, int32_t y, int32_t radius, int32_t r, int32_t g, int32_t b, int32_t width);
    // The InRect forms give the shape through x, y, w and h instead of radii. The radii of an
    // earlier use stay in the step, so a circle given by radius and the same circle given by
    // rectangle never compare equal, their codes being different as well.
    void SetDrawCircleInRectPixel(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                                  int32_t width);
    void SetDrawCirclePixelAlpha(int32_t x, int32_t y, int32_t radius, int32_t r, int32_t g, int32_t b, int32_t a,
                                 int32_t width);
    void SetDrawCircleInRectPixelAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                                       int32_t a, int32_t width);
    // Five ints in a row: the alpha comes before the width, where the coloured setters have the
    // red.
    void SetDrawCircleAlpha(int32_t x, int32_t y, int32_t radius, int32_t a, int32_t width);
    void SetDrawCircleInRectAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a, int32_t width);
    void SetDrawCircleBlend(int32_t x, int32_t y, int32_t radius, int32_t r, int32_t g, int32_t b, int32_t a,
                            int32_t width);
    void SetDrawCircleInRectBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                                  int32_t a, int32_t width);
    void SetDrawCircleAlphaBlend(int32_t x, int32_t y, int32_t radius, int32_t r, int32_t g, int32_t b, int32_t a,
                                 int32_t width);
    void SetDrawCircleInRectAlphaBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                                       int32_t a, int32_t width);
    // The two radii go to separate fields in the order given, and nothing here swaps them when the
    // second is the larger.
    void SetDrawEllipsePixel(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius, int32_t r, int32_t g,
                             int32_t b, int32_t width, int32_t angle);
    // The rectangle is stored unrotated, and the angle separately in rotation.
    void SetDrawEllipseInRectPixel(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                                   int32_t width, int32_t angle);
    void SetDrawEllipsePixelAlpha(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius, int32_t r, int32_t g,
                                  int32_t b, int32_t a, int32_t width, int32_t angle);
    void SetDrawEllipseInRectPixelAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                                        int32_t a, int32_t width, int32_t angle);
    // Takes an alpha without a colour. Its name breaks the pattern of SetDrawCircleAlpha and
    // SetDrawArcAlpha, so search for it by this spelling.
    void SetDrawEllipseOnlyAlpha(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius, int32_t a,
                                 int32_t width, int32_t angle);
    void SetDrawEllipseInRectAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a, int32_t width,
                                   int32_t angle);
    void SetDrawEllipseBlend(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius, int32_t r, int32_t g,
                             int32_t b, int32_t a, int32_t width, int32_t angle);
    void SetDrawEllipseInRectBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                                   int32_t a, int32_t width, int32_t angle);
    // Another name outside the pattern: its neighbours for circles and arcs are called AlphaBlend
    // without the With, while the InRect form below keeps the usual name.
    void SetDrawEllipseWithAlphaBlend(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius, int32_t r,
                                      int32_t g, int32_t b, int32_t a, int32_t width, int32_t angle);
    void SetDrawEllipseInRectAlphaBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                                        int32_t a, int32_t width, int32_t angle);
    // Three angles are passed: the start and the sweep go to arcStart and arcSweep, and the last
    // argument to rotation. The second is an extent, not an end: an arc from 30 to 120 passes 30
    // and 90.
    void SetDrawArcPixel(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius, int32_t startAngle,
                         int32_t sweepAngle, int32_t r, int32_t g, int32_t b, int32_t width, bool roundEnds,
                         int32_t angle);
    // The arc angles follow the size here and the radii in the form above, so in both the fifth
    // and sixth arguments are the start and the sweep.
    void SetDrawArcInRectPixel(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle, int32_t sweepAngle,
                               int32_t r, int32_t g, int32_t b, int32_t width, bool roundEnds, int32_t angle);
    void SetDrawArcPixelAlpha(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius, int32_t startAngle,
                              int32_t sweepAngle, int32_t r, int32_t g, int32_t b, int32_t a, int32_t width,
                              bool roundEnds, int32_t angle);
    void SetDrawArcInRectPixelAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle,
                                    int32_t sweepAngle, int32_t r, int32_t g, int32_t b, int32_t a, int32_t width,
                                    bool roundEnds, int32_t angle);
    // Arcs are open, so their setters carry the flag for the ends; cornerRounding keeps its
    // earlier value.
    void SetDrawArcAlpha(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius, int32_t startAngle,
                         int32_t sweepAngle, int32_t a, int32_t width, bool roundEnds, int32_t angle);
    void SetDrawArcInRectAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle, int32_t sweepAngle,
                               int32_t a, int32_t width, bool roundEnds, int32_t angle);
    void SetDrawArcBlend(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius, int32_t startAngle,
                         int32_t sweepAngle, int32_t r, int32_t g, int32_t b, int32_t a, int32_t width,
                         bool roundEnds, int32_t angle);
    void SetDrawArcInRectBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle, int32_t sweepAngle,
                               int32_t r, int32_t g, int32_t b, int32_t a, int32_t width, bool roundEnds,
                               int32_t angle);
    void SetDrawArcAlphaBlend(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius, int32_t startAngle,
                              int32_t sweepAngle, int32_t r, int32_t g, int32_t b, int32_t a, int32_t width,
                              bool roundEnds, int32_t angle);
    void SetDrawArcInRectAlphaBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle,
                                    int32_t sweepAngle, int32_t r, int32_t g, int32_t b, int32_t a, int32_t width,
                                    bool roundEnds, int32_t angle);
    // Pies take the arc's arguments without a rounding flag. Both flags keep their earlier values,
    // so a step that was an arc with round ends before is unequal to a fresh pie.
    void SetDrawPiePixel(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius, int32_t startAngle,
                         int32_t sweepAngle, int32_t r, int32_t g, int32_t b, int32_t width, int32_t angle);
    void SetDrawPieInRectPixel(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle, int32_t sweepAngle,
                               int32_t r, int32_t g, int32_t b, int32_t width, int32_t angle);
    void SetDrawPiePixelAlpha(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius, int32_t startAngle,
                              int32_t sweepAngle, int32_t r, int32_t g, int32_t b, int32_t a, int32_t width,
                              int32_t angle);
    void SetDrawPieInRectPixelAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle,
                                    int32_t sweepAngle, int32_t r, int32_t g, int32_t b, int32_t a, int32_t width,
                                    int32_t angle);
    // Seven ints precede the width, and a swap among them still compiles; check the order at each
    // call.
    void SetDrawPieAlpha(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius, int32_t startAngle,
                         int32_t sweepAngle, int32_t a, int32_t width, int32_t angle);
    void SetDrawPieInRectAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle, int32_t sweepAngle,
                               int32_t a, int32_t width, int32_t angle);
    void SetDrawPieBlend(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius, int32_t startAngle,
                         int32_t sweepAngle, int32_t r, int32_t g, int32_t b, int32_t a, int32_t width, int32_t angle);
    void SetDrawPieInRectBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle, int32_t sweepAngle,
                               int32_t r, int32_t g, int32_t b, int32_t a, int32_t width, int32_t angle);
    void SetDrawPieAlphaBlend(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius, int32_t startAngle,
                              int32_t sweepAngle, int32_t r, int32_t g, int32_t b, int32_t a, int32_t width,
                              int32_t angle);
    void SetDrawPieInRectAlphaBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle,
                                    int32_t sweepAngle, int32_t r, int32_t g, int32_t b, int32_t a, int32_t width,
                                    int32_t angle);
    // Fills have no width argument, so lineWidth keeps its value: 0 in a fresh step, but 1 in a
    // step loaded without that key. Such a pair is unequal although the remaining fields may
    // agree.
    void SetFillRectPixel(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                          bool roundCorners, int32_t angle);
    void SetFillRectPixelAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t a,
                               bool roundCorners, int32_t angle);
    void SetFillRectAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a, bool roundCorners, int32_t angle);
    void SetFillRectBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t a,
                          bool roundCorners, int32_t angle);
    void SetFillRectAlphaBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t a,
                               bool roundCorners, int32_t angle);
    // The flat point list is the same as for the outlines. A filled polygon is the shape whose
    // cost grows with vertices times rows, so a list within the vertex limit can still use up much
    // of a build's work on a tall surface.
    void SetFillPolygonPixel(const std::vector<int32_t>& pointList, int32_t r, int32_t g, int32_t b,
                             bool roundCorners, int32_t angle);
    void SetFillPolygonPixelAlpha(const std::vector<int32_t>& pointList, int32_t r, int32_t g, int32_t b, int32_t a,
                                  bool roundCorners, int32_t angle);
    void SetFillPolygonAlpha(const std::vector<int32_t>& pointList, int32_t a, bool roundCorners, int32_t angle);
    void SetFillPolygonBlend(const std::vector<int32_t>& pointList, int32_t r, int32_t g, int32_t b, int32_t a,
                             bool roundCorners, int32_t angle);
    void SetFillPolygonAlphaBlend(const std::vector<int32_t>& pointList, int32_t r, int32_t g, int32_t b, int32_t a,
                                  bool roundCorners, int32_t angle);
    // The only fields set are the centre arguments, both radii, the colour and the code; even the
    // alpha stays as it was.
    void SetFillCirclePixel(int32_t x, int32_t y, int32_t radius, int32_t r, int32_t g, int32_t b);
    void SetFillCircleInRectPixel(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b);
    void SetFillCirclePixelAlpha(int32_t x, int32_t y, int32_t radius, int32_t r, int32_t g, int32_t b, int32_t a);
    void SetFillCircleInRectPixelAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                                       int32_t a);
    // Its last two ints are radius and alpha, in that order, with no colour between them.
    void SetFillCircleAlpha(int32_t x, int32_t y, int32_t radius, int32_t a);
    void SetFillCircleInRectAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a);
    void SetFillCircleBlend(int32_t x, int32_t y, int32_t radius, int32_t r, int32_t g, int32_t b, int32_t a);
    void SetFillCircleInRectBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                                  int32_t a);
    void SetFillCircleAlphaBlend(int32_t x, int32_t y, int32_t radius, int32_t r, int32_t g, int32_t b, int32_t a);
    void SetFillCircleInRectAlphaBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                                       int32_t a);
    // The last argument is the angle, where the outline form has the width before it. Turning an
    // outline call into a fill means dropping the width, or it would be taken for the angle.
    void SetFillEllipsePixel(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius, int32_t r, int32_t g,
                             int32_t b, int32_t angle);
    void SetFillEllipseInRectPixel(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                                   int32_t angle);
    void SetFillEllipsePixelAlpha(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius, int32_t r, int32_t g,
                                  int32_t b, int32_t a, int32_t angle);
    void SetFillEllipseInRectPixelAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                                        int32_t a, int32_t angle);
    // The counterpart of SetDrawEllipseOnlyAlpha, with the same irregular name and without the
    // width.
    void SetFillEllipseOnlyAlpha(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius, int32_t a,
                                 int32_t angle);
    void SetFillEllipseInRectAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a, int32_t angle);
    void SetFillEllipseBlend(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius, int32_t r, int32_t g,
                             int32_t b, int32_t a, int32_t angle);
    void SetFillEllipseInRectBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                                   int32_t a, int32_t angle);
    void SetFillEllipseWithAlphaBlend(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius, int32_t r,
                                      int32_t g, int32_t b, int32_t a, int32_t angle);
    void SetFillEllipseInRectAlphaBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                                        int32_t a, int32_t angle);
    // The start and sweep angles come before the colour and the rotation comes last, as in the
    // outline form less its width.
    void SetFillPiePixel(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius, int32_t startAngle,
                         int32_t sweepAngle, int32_t r, int32_t g, int32_t b, int32_t angle);
    void SetFillPieInRectPixel(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle, int32_t sweepAngle,
                               int32_t r, int32_t g, int32_t b, int32_t angle);
    void SetFillPiePixelAlpha(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius, int32_t startAngle,
                              int32_t sweepAngle, int32_t r, int32_t g, int32_t b, int32_t a, int32_t angle);
    void SetFillPieInRectPixelAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle,
                                    int32_t sweepAngle, int32_t r, int32_t g, int32_t b, int32_t a, int32_t angle);
    // Takes eight ints and no colour, so the step's earlier red, green and blue stay.
    void SetFillPieAlpha(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius, int32_t startAngle,
                         int32_t sweepAngle, int32_t a, int32_t angle);
    void SetFillPieInRectAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle, int32_t sweepAngle,
                               int32_t a, int32_t angle);
    void SetFillPieBlend(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius, int32_t startAngle,
                         int32_t sweepAngle, int32_t r, int32_t g, int32_t b, int32_t a, int32_t angle);
    void SetFillPieInRectBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle, int32_t sweepAngle,
                               int32_t r, int32_t g, int32_t b, int32_t a, int32_t angle);
    void SetFillPieAlphaBlend(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius, int32_t startAngle,
                              int32_t sweepAngle, int32_t r, int32_t g, int32_t b, int32_t a, int32_t angle);
    void SetFillPieInRectAlphaBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle,
                                    int32_t sweepAngle, int32_t r, int32_t g, int32_t b, int32_t a, int32_t angle);
    // The tile setters pass a destination area only; no source rectangle or interpolation is
    // given, and both keep their earlier values.
    void SetCGTileBlend(const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h, bool wholeSurface);
    void SetCGTileCopy(const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h, bool wholeSurface);
    void SetCGTileAlphaBlend(const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h, bool wholeSurface);
    void SetCGTileAlphaPaint(const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h, bool wholeSurface);
    // Declared last and coded last. A command added after it would need kLastConstructionCommand
    // raised too, since the executor passes over codes beyond that.
    void SetInvertFilter(int32_t x, int32_t y, int32_t w, int32_t h, bool wholeSurface);

    // A fresh step has no command: -1 lies outside 0 to 132, so the executor passes over it until
    // a setter or ReadEX gives it a code.
    int32_t command = -1;
    // Starts at 1, while a tree without the key gives 0, so a default step and one read from an
    // empty tree are unequal.
    uint8_t interpolation = 1;
    SStepSource source;
    SStepDestination dest;
    // Its four parts are ints and are loaded without clamping, so they can lie outside 0 to 255.
    common::SColor color1;
    common::SColor color2;
    int32_t blur = 0;
    int32_t charSpacing = 0;
    int32_t lineSpacing = 0;
    // Its two colours differ from color1 and color2 on loading: components are clamped and the
    // alpha is set to 255 whatever the tree holds.
    textsurface::CTextSurfaceProperty textProperty;
    std::string text;
    // A CG is held by name, not as a picture. Steps are therefore compared by the spelling of the
    // name, and two names for the same picture make two different steps.
    std::string cgName;
    // The rectangle in dest isn't cleared when this is set, so it still affects Equals and Hash.
    bool whole = false;
    int32_t radius1 = 0;
    int32_t radius2 = 0;
    // Zero in a default step, 1 when loaded from a tree that lacks the key.
    int32_t lineWidth = 0;
    bool endRounding = false;
    bool cornerRounding = false;
    int32_t rotation = 0;
    // Start and extent of an arc or pie, loaded as a pair from one array; rotation is separate and
    // turns the shape as a whole.
    int32_t arcStart = 0;
    int32_t arcSweep = 0;
    // Flat ints, compared by count, value and order. Commands without points leave the list alone,
    // so a reused step can carry, copy and hash a long list it has no use for.
    std::vector<int32_t> points;
};

// The order of the steps is the order of drawing, and each works on the surface left by those
// before it. Moving a step can therefore change the picture, and it makes the list unequal to what
// it was.
class CConstructionProcessList {
public:
    CConstructionProcessList() = default;
    CConstructionProcessList(const CConstructionProcessList&) = default;
    CConstructionProcessList& operator=(const CConstructionProcessList&) = default;
    virtual ~CConstructionProcessList() = default;

    // Stores a copy, so later changes to the argument don't reach the list. No limit is checked
    // here: a caller that must keep to kMaxConstructionSteps compares GetCount first. Growing may
    // move the steps, so a reference taken with Get is not to be used after this call.
    void Add(const CConstructionProcess& step) { m_steps.push_back(step); }
    void Clear() { m_steps.clear(); }
    // The cast to int32_t loses nothing within the 4096 steps a list is allowed.
    int32_t GetCount() const { return static_cast<int32_t>(m_steps.size()); }
    bool IsEmpty() const { return m_steps.empty(); }
    // There is no range check: index must be at least 0 and below GetCount. An index of -1 turns
    // into the largest size_t and reads far outside the vector.
    const CConstructionProcess& Get(int32_t index) const { return m_steps[static_cast<size_t>(index)]; }
    // Allows editing a step in place. The hash is not stored but computed at each call, so nothing
    // here needs refreshing, but a hash taken before the edit no longer belongs to the list.
    CConstructionProcess& Get(int32_t index) { return m_steps[static_cast<size_t>(index)]; }
    // Same count and equal steps at every index.
    bool Equals(const CConstructionProcessList& other) const;
    // Equal lists hash alike (the weights, which compare as floats, are left
    // out); a cache walks hashes before it compares lists.
    uint64_t Hash() const;

private:
    // Held by value, so copying a list copies all its steps with their texts and points, and the
    // copy can be edited without affecting the first.
    std::vector<CConstructionProcess> m_steps;
};

}  // namespace partsengine
