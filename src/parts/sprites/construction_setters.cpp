// The setters of codes 4 to 132: each stores its arguments in the fields of
// its row of the code table, in that order, and the code.
#include "parts/sprites/construction_process.h"

namespace partsengine {

// Turns a call into one stored drawing request: a number in command that says which operation is
// meant, and the operands beside it. The setters share one pool of fields, so dest, color1,
// rotation and the others serve many codes, and a reader must look at command first to know which
// of them count. A setter writes its own operands and clears nothing else, so values from an
// earlier request stay in an object that is used again. The setters don't call one another and
// need no order between them; the last call decides the request. Nothing is drawn, looked up or
// range-checked here.
void CConstructionProcess::SetBlendFill(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                                        int32_t a, bool wholeSurface) {
    command = 4; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.r = r; color1.g = g; color1.b = b; color1.a = a;
    whole = wholeSurface;
}

// Of the colour, only color1.a is written. After SetBlendFill with colour 255, 0, 0 the object
// still holds those three numbers beside the new a, so code that handles 5 must not take r, g and
// b as part of this request.
void CConstructionProcess::SetAlphaFill(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a, bool wholeSurface) {
    command = 5; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.a = a; whole = wholeSurface;
}

// Takes the operands of SetBlendFill in the same order, so 6 against 4 in command is the whole
// difference between the two requests. A call to the wrong one compiles.
void CConstructionProcess::SetFillWithAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g,
                                            int32_t b, int32_t a, bool wholeSurface) {
    command = 6; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.r = r; color1.g = g; color1.b = b; color1.a = a;
    whole = wholeSurface;
}

// A text request has a point but no size: dest.w and dest.h aren't written, so a reader of code 7
// can't take the extent of the text from dest. Codes 7, 8, 23 and 24 share this parameter list and
// field set.
void CConstructionProcess::SetTextBlend(int32_t x, int32_t y, const std::string& textString,
                                        const textsurface::CTextSurfaceProperty& property, int32_t characterSpace,
                                        int32_t lineSpace) {
    // The string and the property come in as const references, so these assignments can't move
    // from them and the caller's objects are left unchanged.
    command = 7; dest.x = x; dest.y = y; text = textString; textProperty = property; charSpacing = characterSpace;
    lineSpacing = lineSpace;
}

// Differs from SetTextBlend only in storing 8. The two spacings are neighbours of the same type,
// so a swapped pair compiles: 2 followed by 10 gives charSpacing 2 and lineSpacing 10.
void CConstructionProcess::SetTextCopy(int32_t x, int32_t y, const std::string& textString,
                                       const textsurface::CTextSurfaceProperty& property, int32_t characterSpace,
                                       int32_t lineSpace) {
    command = 8; dest.x = x; dest.y = y; text = textString; textProperty = property; charSpacing = characterSpace;
    lineSpacing = lineSpace;
}

// Stores two colours without alpha: color1 and color2 get r, g and b, and their a members keep
// what they held. The alpha gradations, codes 25 and 26, do the reverse and write only the two a
// members.
void CConstructionProcess::SetGradation(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                                        int32_t r2, int32_t g2, int32_t b2, bool wholeSurface) {
    command = 9; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.r = r; color1.g = g; color1.b = b;
    color2.r = r2; color2.g = g2; color2.b = b2; whole = wholeSurface;
}

// This rectangle outline has code 10, apart from its four relatives at 39 to 42, so a range test
// on those misses it. It's also the one of the five that takes no a.
void CConstructionProcess::SetDrawRectPixel(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g,
                                            int32_t b, int32_t width, bool roundCorners, int32_t angle) {
    command = 10; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.r = r; color1.g = g; color1.b = b;
    // cornerRounding is a separate field from the endRounding that lines and arcs write. A
    // rectangle has no free ends, so endRounding stays as it was.
    lineWidth = width; cornerRounding = roundCorners; rotation = angle;
}

// The image is given by name and isn't fetched, so the setter can't tell whether the name exists.
// Eight int32_t in a row fill dest and then source, and a shifted argument among them still
// compiles.
void CConstructionProcess::SetCGPartialBlend(const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h,
                                             int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                                             int32_t interpolationType) {
    command = 11; cgName = name; dest.x = x; dest.y = y; dest.w = w; dest.h = h; source.sx = sx; source.sy = sy;
    // The cast keeps the low eight bits: 1 stays 1, but 257 also becomes 1 and -1 becomes 255. A
    // value outside 0 to 255 thus turns into another one without an error. The other partial CG
    // setters store it the same way.
    source.sw = sw; source.sh = sh; interpolation = static_cast<uint8_t>(interpolationType);
}

// Eight setters share this field set, codes 11 to 14 and 19 to 22. A new operand meant for partial
// CG requests in general has to be added to all eight.
void CConstructionProcess::SetCGPartialCopy(const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h,
                                            int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t interpolationType) {
    command = 12; cgName = name; dest.x = x; dest.y = y; dest.w = w; dest.h = h; source.sx = sx; source.sy = sy;
    source.sw = sw; source.sh = sh; interpolation = static_cast<uint8_t>(interpolationType);
}

// Stores w, h and sw, sh just as the unscaled code 11 does and doesn't compare them. With w = 100
// and sw = 50, or with equal sizes, the code is 13 either way: the caller picks the scaled form,
// not the numbers.
void CConstructionProcess::SetCGPartialScaledBlend(const std::string& name, int32_t x, int32_t y, int32_t w,
                                                   int32_t h, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                                                   int32_t interpolationType) {
    command = 13; cgName = name; dest.x = x; dest.y = y; dest.w = w; dest.h = h; source.sx = sx; source.sy = sy;
    source.sw = sw; source.sh = sh; interpolation = static_cast<uint8_t>(interpolationType);
}

// Here the scaled code is two above the unscaled one, 14 over 12 and 13 over 11. At 19 to 22 the
// step is one, 20 over 19 and 22 over 21, so no single offset leads from unscaled to scaled.
void CConstructionProcess::SetCGPartialScaledCopy(const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h,
                                                  int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                                                  int32_t interpolationType) {
    command = 14; cgName = name; dest.x = x; dest.y = y; dest.w = w; dest.h = h; source.sx = sx; source.sy = sy;
    source.sw = sw; source.sh = sh; interpolation = static_cast<uint8_t>(interpolationType);
}

// The rectangle is stored even when wholeSurface is true; it's neither cleared nor widened to the
// surface. A reader therefore has to look at whole before it uses dest.
void CConstructionProcess::SetGrayscaleFilter(int32_t x, int32_t y, int32_t w, int32_t h, bool wholeSurface) {
    command = 15; dest.x = x; dest.y = y; dest.w = w; dest.h = h; whole = wholeSurface;
}

// There is no alpha parameter, so an a left in color1 by an earlier fill stays there and isn't
// part of this request.
void CConstructionProcess::SetAddFilter(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                                        bool wholeSurface) {
    command = 16; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.r = r; color1.g = g; color1.b = b;
    whole = wholeSurface;
}

// Field for field the same as SetAddFilter. The three numbers in color1 don't show which filter
// they belong to, so a reader has to tell 16 from 17 before using them.
void CConstructionProcess::SetMultiplyFilter(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g,
                                             int32_t b, bool wholeSurface) {
    command = 17; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.r = r; color1.g = g; color1.b = b;
    whole = wholeSurface;
}

// The second point goes to dest.x2 and dest.y2, not to dest.w and dest.h. From (10, 20) to (40,
// 60), x2 is 40 and y2 is 60; the difference of 30 by 40 isn't worked out.
void CConstructionProcess::SetDrawLinePixel(int32_t x, int32_t y, int32_t x2, int32_t y2, int32_t r, int32_t g,
                                            int32_t b, int32_t width, bool roundEnds, int32_t angle) {
    command = 18; dest.x = x; dest.y = y; dest.x2 = x2; dest.y2 = y2; color1.r = r; color1.g = g; color1.b = b;
    // A single line has ends but no corners, so cornerRounding isn't written. The two flags are
    // separate fields because a polyline needs both at once.
    lineWidth = width; endRounding = roundEnds; rotation = angle;
}

// Takes no alpha value in spite of its name: neither color1.a nor another colour field is written.
// The operands are those of code 11.
void CConstructionProcess::SetCGPartialAlphaBlend(const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h,
                                                  int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                                                  int32_t interpolationType) {
    command = 19; cgName = name; dest.x = x; dest.y = y; dest.w = w; dest.h = h; source.sx = sx; source.sy = sy;
    source.sw = sw; source.sh = sh; interpolation = static_cast<uint8_t>(interpolationType);
}

// The unscaled code 19 also stores both w, h and sw, sh, so the two requests can't be told apart
// by which fields are filled, only by command.
void CConstructionProcess::SetCGPartialScaledAlphaBlend(const std::string& name, int32_t x, int32_t y, int32_t w,
                                                        int32_t h, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                                                        int32_t interpolationType) {
    command = 20; cgName = name; dest.x = x; dest.y = y; dest.w = w; dest.h = h; source.sx = sx; source.sy = sy;
    source.sw = sw; source.sh = sh; interpolation = static_cast<uint8_t>(interpolationType);
}

// Has the parameter list of the alpha blend at 19, so the choice between 19 and 21 rests wholly on
// which setter the caller names.
void CConstructionProcess::SetCGPartialAlphaPaint(const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h,
                                                  int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                                                  int32_t interpolationType) {
    command = 21; cgName = name; dest.x = x; dest.y = y; dest.w = w; dest.h = h; source.sx = sx; source.sy = sy;
    source.sw = sw; source.sh = sh; interpolation = static_cast<uint8_t>(interpolationType);
}

// The last of the partial CG requests. Its interpolation passes through the same eight-bit cast,
// so 256 is stored as 0.
void CConstructionProcess::SetCGPartialScaledAlphaPaint(const std::string& name, int32_t x, int32_t y, int32_t w,
                                                        int32_t h, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                                                        int32_t interpolationType) {
    command = 22; cgName = name; dest.x = x; dest.y = y; dest.w = w; dest.h = h; source.sx = sx; source.sy = sy;
    source.sw = sw; source.sh = sh; interpolation = static_cast<uint8_t>(interpolationType);
}

// A test for text requests must cover 7, 8, 23 and 24, which aren't one run of numbers. color1
// isn't written, so a colour found in it belongs to an earlier request.
void CConstructionProcess::SetTextAlphaBlend(int32_t x, int32_t y, const std::string& textString,
                                             const textsurface::CTextSurfaceProperty& property,
                                             int32_t characterSpace, int32_t lineSpace) {
    command = 23; dest.x = x; dest.y = y; text = textString; textProperty = property; charSpacing = characterSpace;
    lineSpacing = lineSpace;
}

// Text requests take no angle. A rotation left by an earlier shape stays in the object and doesn't
// belong to code 24.
void CConstructionProcess::SetTextAlphaPaint(int32_t x, int32_t y, const std::string& textString,
                                             const textsurface::CTextSurfaceProperty& property,
                                             int32_t characterSpace, int32_t lineSpace) {
    command = 24; dest.x = x; dest.y = y; text = textString; textProperty = property; charSpacing = characterSpace;
    lineSpacing = lineSpace;
}

// The two alphas are split over two colours, the first into color1.a and the second into color2.a.
// Passing 0 and 255 gives color1.a = 0 and color2.a = 255, with r, g and b of both colours left
// from before.
void CConstructionProcess::SetAlphaGradationVertical(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a,
                                                     int32_t a2, bool wholeSurface) {
    command = 25; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.a = a; color2.a = a2; whole = wholeSurface;
}

// The direction isn't kept in a field: 26 here against 25 for the vertical form is all that
// records it. A further direction would need a further code.
void CConstructionProcess::SetAlphaGradationHorizontal(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a,
                                                       int32_t a2, bool wholeSurface) {
    command = 26; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.a = a; color2.a = a2; whole = wholeSurface;
}

// Among these setters only codes 27 and 28 write blur. Other setters leave the old size in the
// object, where it isn't part of the new request.
void CConstructionProcess::SetHorizontalBlur(int32_t x, int32_t y, int32_t w, int32_t h, int32_t blurSize,
                                             bool wholeSurface) {
    command = 27; dest.x = x; dest.y = y; dest.w = w; dest.h = h; blur = blurSize; whole = wholeSurface;
}

// An object holds one request, so SetHorizontalBlur followed by this call on the same object
// leaves just code 28 with the second set of values. Blurring both ways takes two requests.
void CConstructionProcess::SetVerticalBlur(int32_t x, int32_t y, int32_t w, int32_t h, int32_t blurSize,
                                           bool wholeSurface) {
    command = 28; dest.x = x; dest.y = y; dest.w = w; dest.h = h; blur = blurSize; whole = wholeSurface;
}

// A name and a point make up the whole request. source, interpolation and dest.w and dest.h may
// still hold the values of a partial request such as 11, so a reader must not use them for 29.
void CConstructionProcess::SetCGBlend(const std::string& name, int32_t x, int32_t y) {
    command = 29; cgName = name; dest.x = x; dest.y = y;
}

// Compared with code 18, a is inserted between the colour and the width. If it is appended at the
// end instead, the call still compiles: width 3, true, angle 45 and alpha 128 would be stored as a
// = 3, lineWidth = 1, endRounding = true and rotation = 128.
void CConstructionProcess::SetDrawLinePixelAlpha(int32_t x, int32_t y, int32_t x2, int32_t y2, int32_t r, int32_t g,
                                                 int32_t b, int32_t a, int32_t width, bool roundEnds, int32_t angle) {
    command = 30; dest.x = x; dest.y = y; dest.x2 = x2; dest.y2 = y2; color1.r = r; color1.g = g; color1.b = b;
    color1.a = a; lineWidth = width; endRounding = roundEnds; rotation = angle;
}

// The one line request without r, g and b. They keep the colour of an earlier request while a is
// new, so the four members of color1 don't form one colour here.
void CConstructionProcess::SetDrawLineAlpha(int32_t x, int32_t y, int32_t x2, int32_t y2, int32_t a, int32_t width,
                                            bool roundEnds, int32_t angle) {
    command = 31; dest.x = x; dest.y = y; dest.x2 = x2; dest.y2 = y2; color1.a = a; lineWidth = width;
    endRounding = roundEnds; rotation = angle;
}

// Stores the same fields as 30 and 33. In each five-form family of shapes, the three forms that
// take both a colour and an alpha are told apart by command alone.
void CConstructionProcess::SetDrawLineBlend(int32_t x, int32_t y, int32_t x2, int32_t y2, int32_t r, int32_t g,
                                            int32_t b, int32_t a, int32_t width, bool roundEnds, int32_t angle) {
    command = 32; dest.x = x; dest.y = y; dest.x2 = x2; dest.y2 = y2; color1.r = r; color1.g = g; color1.b = b;
    color1.a = a; lineWidth = width; endRounding = roundEnds; rotation = angle;
}

// The line codes are 18 and 30 to 33. Those from 19 to 29 lie between them and belong to CG, text,
// alpha gradation and blur requests, so a range test from 18 to 33 would catch these as well.
void CConstructionProcess::SetDrawLineAlphaBlend(int32_t x, int32_t y, int32_t x2, int32_t y2, int32_t r, int32_t g,
                                                 int32_t b, int32_t a, int32_t width, bool roundEnds, int32_t angle) {
    command = 33; dest.x = x; dest.y = y; dest.x2 = x2; dest.y2 = y2; color1.r = r; color1.g = g; color1.b = b;
    color1.a = a; lineWidth = width; endRounding = roundEnds; rotation = angle;
}

// The points come as one flat list of int32_t. The setter checks neither its length nor whether
// the count is even, and an empty list is stored too and replaces the old points.
void CConstructionProcess::SetDrawPolylinePixel(const std::vector<int32_t>& pointList, int32_t r, int32_t g,
                                                int32_t b, int32_t width, bool roundEnds, bool roundCorners,
                                                int32_t angle) {
    // The assignment replaces the whole earlier list and doesn't append to it: six stored numbers
    // followed by a list of four leave four.
    command = 34; points = pointList; color1.r = r; color1.g = g; color1.b = b; lineWidth = width;
    // A polyline has two free ends as well as inner corners, so it writes both flags. The bools
    // are neighbours with the ends first, and swapping them compiles.
    endRounding = roundEnds; cornerRounding = roundCorners; rotation = angle;
}

// No dest field is written, so a reader can't find the position or bounds of a polyline there;
// dest may still describe an earlier rectangle.
void CConstructionProcess::SetDrawPolylinePixelAlpha(const std::vector<int32_t>& pointList, int32_t r, int32_t g,
                                                     int32_t b, int32_t a, int32_t width, bool roundEnds,
                                                     bool roundCorners, int32_t angle) {
    // command is set before the list is copied. If that copy throws for want of memory, the object
    // already says 35 while colour, width, flags and angle are still those of the earlier request.
    command = 35; points = pointList; color1.r = r; color1.g = g; color1.b = b; color1.a = a; lineWidth = width;
    endRounding = roundEnds; cornerRounding = roundCorners; rotation = angle;
}

// The codes 34 to 38 go in a fixed order: colour, colour with a, a alone, then two more with
// colour and a. Polygons at 43 to 47 keep the same order, so the form with a alone is 34 + 2 = 36
// here and 43 + 2 = 45 there.
void CConstructionProcess::SetDrawPolylineAlpha(const std::vector<int32_t>& pointList, int32_t a, int32_t width,
                                                bool roundEnds, bool roundCorners, int32_t angle) {
    command = 36; points = pointList; color1.a = a; lineWidth = width; endRounding = roundEnds;
    cornerRounding = roundCorners; rotation = angle;
}

// A handler that groups 35, 37 and 38 can read the same fields for all three. 34 doesn't fit in,
// having no a, and neither does 36, having no r, g or b.
void CConstructionProcess::SetDrawPolylineBlend(const std::vector<int32_t>& pointList, int32_t r, int32_t g,
                                                int32_t b, int32_t a, int32_t width, bool roundEnds,
                                                bool roundCorners, int32_t angle) {
    command = 37; points = pointList; color1.r = r; color1.g = g; color1.b = b; color1.a = a; lineWidth = width;
    endRounding = roundEnds; cornerRounding = roundCorners; rotation = angle;
}

// The angle is stored beside the points and not applied to them, so points keeps the unturned
// coordinates and whoever draws the shape has to turn them.
void CConstructionProcess::SetDrawPolylineAlphaBlend(const std::vector<int32_t>& pointList, int32_t r, int32_t g,
                                                     int32_t b, int32_t a, int32_t width, bool roundEnds,
                                                     bool roundCorners, int32_t angle) {
    command = 38; points = pointList; color1.r = r; color1.g = g; color1.b = b; color1.a = a; lineWidth = width;
    endRounding = roundEnds; cornerRounding = roundCorners; rotation = angle;
}

// w and h are sizes and not a second corner as for a line. A caller who has the corners (10, 20)
// and (60, 50) must pass 50 and 30.
void CConstructionProcess::SetDrawRectPixelAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g,
                                                 int32_t b, int32_t a, int32_t width, bool roundCorners,
                                                 int32_t angle) {
    command = 39; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.r = r; color1.g = g; color1.b = b;
    color1.a = a; lineWidth = width; cornerRounding = roundCorners; rotation = angle;
}

// lineWidth has no lower limit here: zero and negative widths are stored under code 40 like
// others.
void CConstructionProcess::SetDrawRectAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a, int32_t width,
                                            bool roundCorners, int32_t angle) {
    command = 40; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.a = a; lineWidth = width;
    cornerRounding = roundCorners; rotation = angle;
}

// Adding 50 to the rectangle outlines 39 to 42 gives the filled forms 89 to 92, so 41 pairs with
// 91. Code 10 doesn't follow this rule; its filled form is 88.
void CConstructionProcess::SetDrawRectBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g,
                                            int32_t b, int32_t a, int32_t width, bool roundCorners, int32_t angle) {
    command = 41; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.r = r; color1.g = g; color1.b = b;
    color1.a = a; lineWidth = width; cornerRounding = roundCorners; rotation = angle;
}

// A rectangle with w or h of zero still becomes a full request. command changes to 42 and the
// earlier request is gone, rather than the call being ignored.
void CConstructionProcess::SetDrawRectAlphaBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g,
                                                 int32_t b, int32_t a, int32_t width, bool roundCorners,
                                                 int32_t angle) {
    command = 42; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.r = r; color1.g = g; color1.b = b;
    color1.a = a; lineWidth = width; cornerRounding = roundCorners; rotation = angle;
}

// A polygon takes no roundEnds, since a closed outline has no free ends; the flag of an earlier
// polyline stays in the object. The list is stored as passed, without the first point being
// repeated to close it.
void CConstructionProcess::SetDrawPolygonPixel(const std::vector<int32_t>& pointList, int32_t r, int32_t g, int32_t b,
                                               int32_t width, bool roundCorners, int32_t angle) {
    command = 43; points = pointList; color1.r = r; color1.g = g; color1.b = b; lineWidth = width;
    cornerRounding = roundCorners; rotation = angle;
}

// The bool after width means corners here, while in the matching polyline setter that place holds
// roundEnds and the corners come one later.
void CConstructionProcess::SetDrawPolygonPixelAlpha(const std::vector<int32_t>& pointList, int32_t r, int32_t g,
                                                    int32_t b, int32_t a, int32_t width, bool roundCorners,
                                                    int32_t angle) {
    command = 44; points = pointList; color1.r = r; color1.g = g; color1.b = b; color1.a = a; lineWidth = width;
    cornerRounding = roundCorners; rotation = angle;
}

void CConstructionProcess::SetDrawPolygonAlpha(const std::vector<int32_t>& pointList, int32_t a, int32_t width,
                                               bool roundCorners, int32_t angle) {
    command = 45; points = pointList; color1.a = a; lineWidth = width; cornerRounding = roundCorners; rotation = angle;
}

// The polygon codes 43 to 47 have their filled forms 50 higher, at 93 to 97, so 46 pairs with 96.
// The filled ones take no width.
void CConstructionProcess::SetDrawPolygonBlend(const std::vector<int32_t>& pointList, int32_t r, int32_t g, int32_t b,
                                               int32_t a, int32_t width, bool roundCorners, int32_t angle) {
    command = 46; points = pointList; color1.r = r; color1.g = g; color1.b = b; color1.a = a; lineWidth = width;
    cornerRounding = roundCorners; rotation = angle;
}

// Codes 44, 46 and 47 have identical parameter types, so the compiler accepts one name in place of
// another and the mistake shows only in command.
void CConstructionProcess::SetDrawPolygonAlphaBlend(const std::vector<int32_t>& pointList, int32_t r, int32_t g,
                                                    int32_t b, int32_t a, int32_t width, bool roundCorners,
                                                    int32_t angle) {
    command = 47; points = pointList; color1.r = r; color1.g = g; color1.b = b; color1.a = a; lineWidth = width;
    cornerRounding = roundCorners; rotation = angle;
}

// Codes 48 to 87 come in pairs: the even code gives the shape by a point and radii, the odd one
// after it by a rectangle in dest.
void CConstructionProcess::SetDrawCirclePixel(int32_t x, int32_t y, int32_t radius, int32_t r, int32_t g, int32_t b,
                                              int32_t width) {
    // The one radius goes into both radius fields, so a reader can treat the circle as an ellipse
    // with equal radii; 5 becomes 5 and 5. If radius2 were left out, it would keep the value of an
    // earlier ellipse.
    command = 48; dest.x = x; dest.y = y; radius1 = radius; radius2 = radius; color1.r = r; color1.g = g; color1.b = b;
    lineWidth = width;
}

// Nothing makes w equal to h, so 40 by 20 is stored as such under the circle code. radius1 and
// radius2 aren't written.
void CConstructionProcess::SetDrawCircleInRectPixel(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g,
                                                    int32_t b, int32_t width) {
    command = 49; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.r = r; color1.g = g; color1.b = b;
    lineWidth = width;
}

// Has eight int32_t, as SetDrawCircleInRectPixel has, so the wrong name compiles and shifts the
// values. (10, 20, 5, 255, 0, 0, 128, 2) passed there would give w = 5, h = 255, colour 0, 0, 128
// and width 2.
void CConstructionProcess::SetDrawCirclePixelAlpha(int32_t x, int32_t y, int32_t radius, int32_t r, int32_t g,
                                                   int32_t b, int32_t a, int32_t width) {
    command = 50; dest.x = x; dest.y = y; radius1 = radius; radius2 = radius; color1.r = r; color1.g = g; color1.b = b;
    color1.a = a; lineWidth = width;
}

// w and h aren't halved into radii. A reader of 51 has to take the shape from dest, since the
// radii in the object may come from another request.
void CConstructionProcess::SetDrawCircleInRectPixelAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r,
                                                         int32_t g, int32_t b, int32_t a, int32_t width) {
    command = 51; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.r = r; color1.g = g; color1.b = b;
    color1.a = a; lineWidth = width;
}

// A circle given by its radius looks the same at every angle, so no angle is taken. The rotation
// of an earlier shape stays in the object.
void CConstructionProcess::SetDrawCircleAlpha(int32_t x, int32_t y, int32_t radius, int32_t a, int32_t width) {
    command = 52; dest.x = x; dest.y = y; radius1 = radius; radius2 = radius; color1.a = a; lineWidth = width;
}

// Each form fills two places in this run, one for radii and one for a rectangle. 53 - 48 = 5
// splits into form 2, counted from zero, which is a alone, and a remainder of 1, which means the
// rectangle.
void CConstructionProcess::SetDrawCircleInRectAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a,
                                                    int32_t width) {
    command = 53; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.a = a; lineWidth = width;
}

// The single radius parameter means unequal radii can't be asked for through this code. That takes
// SetDrawEllipseBlend, code 64, which stores the two separately.
void CConstructionProcess::SetDrawCircleBlend(int32_t x, int32_t y, int32_t radius, int32_t r, int32_t g, int32_t b,
                                              int32_t a, int32_t width) {
    command = 54; dest.x = x; dest.y = y; radius1 = radius; radius2 = radius; color1.r = r; color1.g = g; color1.b = b;
    color1.a = a; lineWidth = width;
}

void CConstructionProcess::SetDrawCircleInRectBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g,
                                                    int32_t b, int32_t a, int32_t width) {
    command = 55; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.r = r; color1.g = g; color1.b = b;
    color1.a = a; lineWidth = width;
}

// On an object that held an ellipse with radii 30 and 10, a radius of 12 overwrites both, so
// nothing of the ellipse is left in them. Its rotation does remain.
void CConstructionProcess::SetDrawCircleAlphaBlend(int32_t x, int32_t y, int32_t radius, int32_t r, int32_t g,
                                                   int32_t b, int32_t a, int32_t width) {
    command = 56; dest.x = x; dest.y = y; radius1 = radius; radius2 = radius; color1.r = r; color1.g = g; color1.b = b;
    color1.a = a; lineWidth = width;
}

// The circle outlines 48 to 57 have their fills at 98 to 107, again 50 higher. 57 pairs with 107,
// which takes the same arguments without the width.
void CConstructionProcess::SetDrawCircleInRectAlphaBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r,
                                                         int32_t g, int32_t b, int32_t a, int32_t width) {
    command = 57; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.r = r; color1.g = g; color1.b = b;
    color1.a = a; lineWidth = width;
}

// The names suggest the longer radius first, but the two are neither compared nor swapped: 10
// followed by 30 gives radius1 = 10 and radius2 = 30. A reader can't rely on radius1 being the
// larger.
void CConstructionProcess::SetDrawEllipsePixel(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius,
                                               int32_t r, int32_t g, int32_t b, int32_t width, int32_t angle) {
    command = 58; dest.x = x; dest.y = y; radius1 = longRadius; radius2 = shortRadius; color1.r = r; color1.g = g;
    // Turning an ellipse with unequal radii changes the picture, so the angle belongs to the
    // request here, unlike for a circle.
    color1.b = b; lineWidth = width; rotation = angle;
}

// The parameter types match SetDrawEllipsePixel, and only the third and fourth change their
// meaning. Radii of 30 and 10 span 60 by 20, but passed here by mistake they would be stored as a
// rectangle of 30 by 10.
void CConstructionProcess::SetDrawEllipseInRectPixel(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g,
                                                     int32_t b, int32_t width, int32_t angle) {
    command = 59; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.r = r; color1.g = g; color1.b = b;
    lineWidth = width; rotation = angle;
}

// An ellipse has neither ends nor corners, so no rounding flag is taken, and both flags keep
// earlier values.
void CConstructionProcess::SetDrawEllipsePixelAlpha(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius,
                                                    int32_t r, int32_t g, int32_t b, int32_t a, int32_t width,
                                                    int32_t angle) {
    command = 60; dest.x = x; dest.y = y; radius1 = longRadius; radius2 = shortRadius; color1.r = r; color1.g = g;
    color1.b = b; color1.a = a; lineWidth = width; rotation = angle;
}

// dest isn't enlarged for the angle. It holds the caller's rectangle and not bounds worked out for
// the turned shape.
void CConstructionProcess::SetDrawEllipseInRectPixelAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r,
                                                          int32_t g, int32_t b, int32_t a, int32_t width,
                                                          int32_t angle) {
    command = 61; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.r = r; color1.g = g; color1.b = b;
    color1.a = a; lineWidth = width; rotation = angle;
}

// The name has an Only that the other shapes lack, but the place in the run is the usual one: 58 +
// 4 = 62, as 48 + 4 = 52 for the circle.
void CConstructionProcess::SetDrawEllipseOnlyAlpha(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius,
                                                   int32_t a, int32_t width, int32_t angle) {
    command = 62; dest.x = x; dest.y = y; radius1 = longRadius; radius2 = shortRadius; color1.a = a; lineWidth = width;
    rotation = angle;
}

void CConstructionProcess::SetDrawEllipseInRectAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a,
                                                     int32_t width, int32_t angle) {
    command = 63; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.a = a; lineWidth = width; rotation = angle;
}

// Within the ellipse run the lowest bit of command is enough to separate the two descriptions: 64
// is even and has radii, 65 is odd and has a rectangle.
void CConstructionProcess::SetDrawEllipseBlend(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius,
                                               int32_t r, int32_t g, int32_t b, int32_t a, int32_t width,
                                               int32_t angle) {
    command = 64; dest.x = x; dest.y = y; radius1 = longRadius; radius2 = shortRadius; color1.r = r; color1.g = g;
    color1.b = b; color1.a = a; lineWidth = width; rotation = angle;
}

// An angle of zero is stored like others, so a call without a turn resets the rotation left from
// an earlier shape instead of inheriting it.
void CConstructionProcess::SetDrawEllipseInRectBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g,
                                                     int32_t b, int32_t a, int32_t width, int32_t angle) {
    command = 65; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.r = r; color1.g = g; color1.b = b;
    color1.a = a; lineWidth = width; rotation = angle;
}

void CConstructionProcess::SetDrawEllipseWithAlphaBlend(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius,
                                                        int32_t r, int32_t g, int32_t b, int32_t a, int32_t width,
                                                        int32_t angle) {
    command = 66; dest.x = x; dest.y = y; radius1 = longRadius; radius2 = shortRadius; color1.r = r; color1.g = g;
    color1.b = b; color1.a = a; lineWidth = width; rotation = angle;
}

// Ends the ellipse outlines. The fills at 108 to 117 keep the same order, so 67 pairs with 117.
void CConstructionProcess::SetDrawEllipseInRectAlphaBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r,
                                                          int32_t g, int32_t b, int32_t a, int32_t width,
                                                          int32_t angle) {
    command = 67; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.r = r; color1.g = g; color1.b = b;
    color1.a = a; lineWidth = width; rotation = angle;
}

// An arc is an ellipse request with a start and a sweep added. No end angle is worked out: 30 and
// 90 are stored as 30 and 90, not as 30 and 120.
void CConstructionProcess::SetDrawArcPixel(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius,
                                           int32_t startAngle, int32_t sweepAngle, int32_t r, int32_t g, int32_t b,
                                           int32_t width, bool roundEnds, int32_t angle) {
    command = 68; dest.x = x; dest.y = y; radius1 = longRadius; radius2 = shortRadius; arcStart = startAngle;
    // An arc is an open curve with two ends, so it writes endRounding, and cornerRounding isn't
    // touched.
    arcSweep = sweepAngle; color1.r = r; color1.g = g; color1.b = b; lineWidth = width; endRounding = roundEnds;
    rotation = angle;
}

// Three angles come in at two places: start and sweep before the colour, and the turn of the whole
// shape last. They aren't added up here, so a start of 30 with an angle of 45 stays 30 and 45.
void CConstructionProcess::SetDrawArcInRectPixel(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle,
                                                 int32_t sweepAngle, int32_t r, int32_t g, int32_t b, int32_t width,
                                                 bool roundEnds, int32_t angle) {
    command = 69; dest.x = x; dest.y = y; dest.w = w; dest.h = h; arcStart = startAngle; arcSweep = sweepAngle;
    color1.r = r; color1.g = g; color1.b = b; lineWidth = width; endRounding = roundEnds; rotation = angle;
}

// A sweep of zero, a negative one and one beyond a full turn are stored like others; no wrapping
// into one turn takes place.
void CConstructionProcess::SetDrawArcPixelAlpha(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius,
                                                int32_t startAngle, int32_t sweepAngle, int32_t r, int32_t g,
                                                int32_t b, int32_t a, int32_t width, bool roundEnds, int32_t angle) {
    command = 70; dest.x = x; dest.y = y; radius1 = longRadius; radius2 = shortRadius; arcStart = startAngle;
    arcSweep = sweepAngle; color1.r = r; color1.g = g; color1.b = b; color1.a = a; lineWidth = width;
    endRounding = roundEnds; rotation = angle;
}

// dest.w and dest.h take the place of the two radii, while arcStart, arcSweep and endRounding
// serve both descriptions. A change to how arcs use those three concerns the even and the odd code
// alike.
void CConstructionProcess::SetDrawArcInRectPixelAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle,
                                                      int32_t sweepAngle, int32_t r, int32_t g, int32_t b, int32_t a,
                                                      int32_t width, bool roundEnds, int32_t angle) {
    command = 71; dest.x = x; dest.y = y; dest.w = w; dest.h = h; arcStart = startAngle; arcSweep = sweepAngle;
    color1.r = r; color1.g = g; color1.b = b; color1.a = a; lineWidth = width; endRounding = roundEnds;
    rotation = angle;
}

// An int32_t converts to bool, so width and roundEnds passed in the wrong order compile. A width
// of 3 would then switch the rounding on, and true would become a width of 1.
void CConstructionProcess::SetDrawArcAlpha(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius,
                                           int32_t startAngle, int32_t sweepAngle, int32_t a, int32_t width,
                                           bool roundEnds, int32_t angle) {
    command = 72; dest.x = x; dest.y = y; radius1 = longRadius; radius2 = shortRadius; arcStart = startAngle;
    arcSweep = sweepAngle; color1.a = a; lineWidth = width; endRounding = roundEnds; rotation = angle;
}

void CConstructionProcess::SetDrawArcInRectAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle,
                                                 int32_t sweepAngle, int32_t a, int32_t width, bool roundEnds,
                                                 int32_t angle) {
    command = 73; dest.x = x; dest.y = y; dest.w = w; dest.h = h; arcStart = startAngle; arcSweep = sweepAngle;
    color1.a = a; lineWidth = width; endRounding = roundEnds; rotation = angle;
}

// The arcs at 68 to 77 have no filled forms, since an open curve encloses nothing. The pies at 78
// to 87 take the same start and sweep and do have them, at 118 to 127.
void CConstructionProcess::SetDrawArcBlend(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius,
                                           int32_t startAngle, int32_t sweepAngle, int32_t r, int32_t g, int32_t b,
                                           int32_t a, int32_t width, bool roundEnds, int32_t angle) {
    command = 74; dest.x = x; dest.y = y; radius1 = longRadius; radius2 = shortRadius; arcStart = startAngle;
    arcSweep = sweepAngle; color1.r = r; color1.g = g; color1.b = b; color1.a = a; lineWidth = width;
    endRounding = roundEnds; rotation = angle;
}

// With twelve int32_t and one bool, position alone ties a value to its field. If the int32_t
// parameters are reordered, the compiler won't report a caller that still uses the old order.
void CConstructionProcess::SetDrawArcInRectBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle,
                                                 int32_t sweepAngle, int32_t r, int32_t g, int32_t b, int32_t a,
                                                 int32_t width, bool roundEnds, int32_t angle) {
    command = 75; dest.x = x; dest.y = y; dest.w = w; dest.h = h; arcStart = startAngle; arcSweep = sweepAngle;
    color1.r = r; color1.g = g; color1.b = b; color1.a = a; lineWidth = width; endRounding = roundEnds;
    rotation = angle;
}

void CConstructionProcess::SetDrawArcAlphaBlend(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius,
                                                int32_t startAngle, int32_t sweepAngle, int32_t r, int32_t g,
                                                int32_t b, int32_t a, int32_t width, bool roundEnds, int32_t angle) {
    command = 76; dest.x = x; dest.y = y; radius1 = longRadius; radius2 = shortRadius; arcStart = startAngle;
    arcSweep = sweepAngle; color1.r = r; color1.g = g; color1.b = b; color1.a = a; lineWidth = width;
    endRounding = roundEnds; rotation = angle;
}

void CConstructionProcess::SetDrawArcInRectAlphaBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle,
                                                      int32_t sweepAngle, int32_t r, int32_t g, int32_t b, int32_t a,
                                                      int32_t width, bool roundEnds, int32_t angle) {
    command = 77; dest.x = x; dest.y = y; dest.w = w; dest.h = h; arcStart = startAngle; arcSweep = sweepAngle;
    color1.r = r; color1.g = g; color1.b = b; color1.a = a; lineWidth = width; endRounding = roundEnds;
    rotation = angle;
}

// A pie has a closed outline, so it takes no roundEnds and angle directly follows width. An
// endRounding left by an arc isn't meant for this code.
void CConstructionProcess::SetDrawPiePixel(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius,
                                           int32_t startAngle, int32_t sweepAngle, int32_t r, int32_t g, int32_t b,
                                           int32_t width, int32_t angle) {
    command = 78; dest.x = x; dest.y = y; radius1 = longRadius; radius2 = shortRadius; arcStart = startAngle;
    arcSweep = sweepAngle; color1.r = r; color1.g = g; color1.b = b; lineWidth = width; rotation = angle;
}

// Each pie outline lies ten above the arc with the same form, so 79 answers to 69.
void CConstructionProcess::SetDrawPieInRectPixel(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle,
                                                 int32_t sweepAngle, int32_t r, int32_t g, int32_t b, int32_t width,
                                                 int32_t angle) {
    command = 79; dest.x = x; dest.y = y; dest.w = w; dest.h = h; arcStart = startAngle; arcSweep = sweepAngle;
    color1.r = r; color1.g = g; color1.b = b; lineWidth = width; rotation = angle;
}

// No choice is offered for the corners where the straight sides meet the curve: cornerRounding
// isn't written and may still be set from a rectangle.
void CConstructionProcess::SetDrawPiePixelAlpha(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius,
                                                int32_t startAngle, int32_t sweepAngle, int32_t r, int32_t g,
                                                int32_t b, int32_t a, int32_t width, int32_t angle) {
    command = 80; dest.x = x; dest.y = y; radius1 = longRadius; radius2 = shortRadius; arcStart = startAngle;
    arcSweep = sweepAngle; color1.r = r; color1.g = g; color1.b = b; color1.a = a; lineWidth = width; rotation = angle;
}

void CConstructionProcess::SetDrawPieInRectPixelAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle,
                                                      int32_t sweepAngle, int32_t r, int32_t g, int32_t b, int32_t a,
                                                      int32_t width, int32_t angle) {
    command = 81; dest.x = x; dest.y = y; dest.w = w; dest.h = h; arcStart = startAngle; arcSweep = sweepAngle;
    color1.r = r; color1.g = g; color1.b = b; color1.a = a; lineWidth = width; rotation = angle;
}

// Carries a and a width but no colour. Its filled form, 122, drops the width too, which leaves a
// as the sole paint value there.
void CConstructionProcess::SetDrawPieAlpha(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius,
                                           int32_t startAngle, int32_t sweepAngle, int32_t a, int32_t width,
                                           int32_t angle) {
    command = 82; dest.x = x; dest.y = y; radius1 = longRadius; radius2 = shortRadius; arcStart = startAngle;
    arcSweep = sweepAngle; color1.a = a; lineWidth = width; rotation = angle;
}

void CConstructionProcess::SetDrawPieInRectAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle,
                                                 int32_t sweepAngle, int32_t a, int32_t width, int32_t angle) {
    command = 83; dest.x = x; dest.y = y; dest.w = w; dest.h = h; arcStart = startAngle; arcSweep = sweepAngle;
    color1.a = a; lineWidth = width; rotation = angle;
}

// The filled pies lie 40 above the outlines, so 84 goes with 124. For circles and ellipses the
// distance is 50; the ten arc codes in between have no fills and make up the difference. One fixed
// offset can't map all outlines to their fills.
void CConstructionProcess::SetDrawPieBlend(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius,
                                           int32_t startAngle, int32_t sweepAngle, int32_t r, int32_t g, int32_t b,
                                           int32_t a, int32_t width, int32_t angle) {
    command = 84; dest.x = x; dest.y = y; radius1 = longRadius; radius2 = shortRadius; arcStart = startAngle;
    arcSweep = sweepAngle; color1.r = r; color1.g = g; color1.b = b; color1.a = a; lineWidth = width; rotation = angle;
}

void CConstructionProcess::SetDrawPieInRectBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle,
                                                 int32_t sweepAngle, int32_t r, int32_t g, int32_t b, int32_t a,
                                                 int32_t width, int32_t angle) {
    command = 85; dest.x = x; dest.y = y; dest.w = w; dest.h = h; arcStart = startAngle; arcSweep = sweepAngle;
    color1.r = r; color1.g = g; color1.b = b; color1.a = a; lineWidth = width; rotation = angle;
}

void CConstructionProcess::SetDrawPieAlphaBlend(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius,
                                                int32_t startAngle, int32_t sweepAngle, int32_t r, int32_t g,
                                                int32_t b, int32_t a, int32_t width, int32_t angle) {
    command = 86; dest.x = x; dest.y = y; radius1 = longRadius; radius2 = shortRadius; arcStart = startAngle;
    arcSweep = sweepAngle; color1.r = r; color1.g = g; color1.b = b; color1.a = a; lineWidth = width; rotation = angle;
}

// The last code that writes lineWidth. From 88 on, a width left by an earlier outline stays in the
// object without belonging to the request.
void CConstructionProcess::SetDrawPieInRectAlphaBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle,
                                                      int32_t sweepAngle, int32_t r, int32_t g, int32_t b, int32_t a,
                                                      int32_t width, int32_t angle) {
    command = 87; dest.x = x; dest.y = y; dest.w = w; dest.h = h; arcStart = startAngle; arcSweep = sweepAngle;
    color1.r = r; color1.g = g; color1.b = b; color1.a = a; lineWidth = width; rotation = angle;
}

// In contrast to the fills at 4 to 6 there is no wholeSurface argument. whole may still be true
// from one of them, so a reader must not apply it to 88.
void CConstructionProcess::SetFillRectPixel(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g,
                                            int32_t b, bool roundCorners, int32_t angle) {
    command = 88; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.r = r; color1.g = g; color1.b = b;
    cornerRounding = roundCorners; rotation = angle;
}

// Moving a call here from the outline at 39 means dropping the width. If the bool is dropped
// instead, the call still compiles, and a width of 2 becomes roundCorners = true.
void CConstructionProcess::SetFillRectPixelAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g,
                                                 int32_t b, int32_t a, bool roundCorners, int32_t angle) {
    command = 89; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.r = r; color1.g = g; color1.b = b;
    color1.a = a; cornerRounding = roundCorners; rotation = angle;
}

// Codes 5 and 90 both store a rectangle and a. 5 adds whole while 90 adds the corner style and the
// angle, so one can't replace the other without loss.
void CConstructionProcess::SetFillRectAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a, bool roundCorners,
                                            int32_t angle) {
    command = 90; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.a = a; cornerRounding = roundCorners;
    rotation = angle;
}

// One colour is enough for this fill. color2 is written by the gradations 9, 25 and 26 alone and
// may still hold their values.
void CConstructionProcess::SetFillRectBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g,
                                            int32_t b, int32_t a, bool roundCorners, int32_t angle) {
    command = 91; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.r = r; color1.g = g; color1.b = b;
    color1.a = a; cornerRounding = roundCorners; rotation = angle;
}

void CConstructionProcess::SetFillRectAlphaBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g,
                                                 int32_t b, int32_t a, bool roundCorners, int32_t angle) {
    command = 92; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.r = r; color1.g = g; color1.b = b;
    color1.a = a; cornerRounding = roundCorners; rotation = angle;
}

// No minimum number of points is checked, so a list too short to enclose an area is stored too.
void CConstructionProcess::SetFillPolygonPixel(const std::vector<int32_t>& pointList, int32_t r, int32_t g, int32_t b,
                                               bool roundCorners, int32_t angle) {
    command = 93; points = pointList; color1.r = r; color1.g = g; color1.b = b; cornerRounding = roundCorners;
    rotation = angle;
}

void CConstructionProcess::SetFillPolygonPixelAlpha(const std::vector<int32_t>& pointList, int32_t r, int32_t g,
                                                    int32_t b, int32_t a, bool roundCorners, int32_t angle) {
    command = 94; points = pointList; color1.r = r; color1.g = g; color1.b = b; color1.a = a;
    cornerRounding = roundCorners; rotation = angle;
}

// The number after the list is a here and r in code 93, so a call moved between the two needs new
// arguments and not just another name.
void CConstructionProcess::SetFillPolygonAlpha(const std::vector<int32_t>& pointList, int32_t a, bool roundCorners,
                                               int32_t angle) {
    command = 95; points = pointList; color1.a = a; cornerRounding = roundCorners; rotation = angle;
}

void CConstructionProcess::SetFillPolygonBlend(const std::vector<int32_t>& pointList, int32_t r, int32_t g, int32_t b,
                                               int32_t a, bool roundCorners, int32_t angle) {
    command = 96; points = pointList; color1.r = r; color1.g = g; color1.b = b; color1.a = a;
    cornerRounding = roundCorners; rotation = angle;
}

// Setters that take no list don't empty points, so a long list goes on taking memory after the
// object has moved on to another kind of request.
void CConstructionProcess::SetFillPolygonAlphaBlend(const std::vector<int32_t>& pointList, int32_t r, int32_t g,
                                                    int32_t b, int32_t a, bool roundCorners, int32_t angle) {
    command = 97; points = pointList; color1.r = r; color1.g = g; color1.b = b; color1.a = a;
    cornerRounding = roundCorners; rotation = angle;
}

// The radius is stored twice, as for the outline at 48, so the same handling of the radii fits
// both.
void CConstructionProcess::SetFillCirclePixel(int32_t x, int32_t y, int32_t radius, int32_t r, int32_t g, int32_t b) {
    command = 98; dest.x = x; dest.y = y; radius1 = radius; radius2 = radius; color1.r = r; color1.g = g; color1.b = b;
}

// From 98 to 127 the even codes again have radii and the odd ones a rectangle.
void CConstructionProcess::SetFillCircleInRectPixel(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g,
                                                    int32_t b) {
    command = 99; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.r = r; color1.g = g; color1.b = b;
}

// Has seven int32_t, as SetFillCircleInRectPixel has. (50, 50, 8, 0, 0, 255, 128) passed there by
// mistake would give w = 8, h = 0 and colour 0, 255, 128.
void CConstructionProcess::SetFillCirclePixelAlpha(int32_t x, int32_t y, int32_t radius, int32_t r, int32_t g,
                                                   int32_t b, int32_t a) {
    command = 100; dest.x = x; dest.y = y; radius1 = radius; radius2 = radius; color1.r = r; color1.g = g; color1.b = b;
    color1.a = a;
}

// The eight int32_t also fit SetDrawCircleInRectPixel, where the last one is the width. The same
// numbers there would turn an a of 128 into a line width of 128.
void CConstructionProcess::SetFillCircleInRectPixelAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r,
                                                         int32_t g, int32_t b, int32_t a) {
    command = 101; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.r = r; color1.g = g; color1.b = b;
    color1.a = a;
}

// Four arguments fill five fields besides command, because the radius goes to two of them.
void CConstructionProcess::SetFillCircleAlpha(int32_t x, int32_t y, int32_t radius, int32_t a) {
    command = 102; dest.x = x; dest.y = y; radius1 = radius; radius2 = radius; color1.a = a;
}

// Writes the rectangle and a as SetAlphaFill does, but not whole. Only the 103 in command says
// that a circle is meant and not the plain rectangle of code 5.
void CConstructionProcess::SetFillCircleInRectAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a) {
    command = 103; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.a = a;
}

// Negative coordinates are stored too. Clipping against a surface can't happen at this stage,
// since the setters know no surface.
void CConstructionProcess::SetFillCircleBlend(int32_t x, int32_t y, int32_t radius, int32_t r, int32_t g, int32_t b,
                                              int32_t a) {
    command = 104; dest.x = x; dest.y = y; radius1 = radius; radius2 = radius; color1.r = r; color1.g = g; color1.b = b;
    color1.a = a;
}

void CConstructionProcess::SetFillCircleInRectBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g,
                                                    int32_t b, int32_t a) {
    command = 105; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.r = r; color1.g = g; color1.b = b;
    color1.a = a;
}

// The five even circle fills, 98 to 106, each repeat the double assignment of the radius. A
// further form would need it as well, or it would show the second radius of an earlier ellipse.
void CConstructionProcess::SetFillCircleAlphaBlend(int32_t x, int32_t y, int32_t radius, int32_t r, int32_t g,
                                                   int32_t b, int32_t a) {
    command = 106; dest.x = x; dest.y = y; radius1 = radius; radius2 = radius; color1.r = r; color1.g = g; color1.b = b;
    color1.a = a;
}

void CConstructionProcess::SetFillCircleInRectAlphaBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r,
                                                         int32_t g, int32_t b, int32_t a) {
    command = 107; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.r = r; color1.g = g; color1.b = b;
    color1.a = a;
}

// The angle directly follows the colour, where the outline form has the width. Equal radii are
// accepted, so a circle can also be stored under 108.
void CConstructionProcess::SetFillEllipsePixel(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius,
                                               int32_t r, int32_t g, int32_t b, int32_t angle) {
    command = 108; dest.x = x; dest.y = y; radius1 = longRadius; radius2 = shortRadius; color1.r = r; color1.g = g;
    color1.b = b; rotation = angle;
}

// No setter converts between radii and a rectangle, so a reader needs a way to handle each: 108 by
// radius1 and radius2, 109 by dest.w and dest.h.
void CConstructionProcess::SetFillEllipseInRectPixel(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g,
                                                     int32_t b, int32_t angle) {
    command = 109; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.r = r; color1.g = g; color1.b = b;
    rotation = angle;
}

// The nine int32_t fit SetDrawEllipsePixel as well, but the eighth is a here and the width there.
void CConstructionProcess::SetFillEllipsePixelAlpha(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius,
                                                    int32_t r, int32_t g, int32_t b, int32_t a, int32_t angle) {
    command = 110; dest.x = x; dest.y = y; radius1 = longRadius; radius2 = shortRadius; color1.r = r; color1.g = g;
    color1.b = b; color1.a = a; rotation = angle;
}

void CConstructionProcess::SetFillEllipseInRectPixelAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r,
                                                          int32_t g, int32_t b, int32_t a, int32_t angle) {
    command = 111; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.r = r; color1.g = g; color1.b = b;
    color1.a = a; rotation = angle;
}

// Goes with the outline 62, 50 lower, which has the same Only in its name.
void CConstructionProcess::SetFillEllipseOnlyAlpha(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius,
                                                   int32_t a, int32_t angle) {
    command = 112; dest.x = x; dest.y = y; radius1 = longRadius; radius2 = shortRadius; color1.a = a; rotation = angle;
}

// The first five arguments are those of SetFillCircleInRectAlpha; the angle is what the ellipse
// adds.
void CConstructionProcess::SetFillEllipseInRectAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a,
                                                     int32_t angle) {
    command = 113; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.a = a; rotation = angle;
}

void CConstructionProcess::SetFillEllipseBlend(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius,
                                               int32_t r, int32_t g, int32_t b, int32_t a, int32_t angle) {
    command = 114; dest.x = x; dest.y = y; radius1 = longRadius; radius2 = shortRadius; color1.r = r; color1.g = g;
    color1.b = b; color1.a = a; rotation = angle;
}

void CConstructionProcess::SetFillEllipseInRectBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g,
                                                     int32_t b, int32_t a, int32_t angle) {
    command = 115; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.r = r; color1.g = g; color1.b = b;
    color1.a = a; rotation = angle;
}

// This setter and its outline twin at 66 say WithAlphaBlend where other shapes say AlphaBlend, so
// a search for EllipseAlphaBlend finds neither.
void CConstructionProcess::SetFillEllipseWithAlphaBlend(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius,
                                                        int32_t r, int32_t g, int32_t b, int32_t a, int32_t angle) {
    command = 116; dest.x = x; dest.y = y; radius1 = longRadius; radius2 = shortRadius; color1.r = r; color1.g = g;
    color1.b = b; color1.a = a; rotation = angle;
}

void CConstructionProcess::SetFillEllipseInRectAlphaBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r,
                                                          int32_t g, int32_t b, int32_t a, int32_t angle) {
    command = 117; dest.x = x; dest.y = y; dest.w = w; dest.h = h; color1.r = r; color1.g = g; color1.b = b;
    color1.a = a; rotation = angle;
}

// A filled pie uses the arcStart and arcSweep that the arcs use, in spite of arc in their names. A
// change to those fields therefore reaches the pies too.
void CConstructionProcess::SetFillPiePixel(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius,
                                           int32_t startAngle, int32_t sweepAngle, int32_t r, int32_t g, int32_t b,
                                           int32_t angle) {
    command = 118; dest.x = x; dest.y = y; radius1 = longRadius; radius2 = shortRadius; arcStart = startAngle;
    arcSweep = sweepAngle; color1.r = r; color1.g = g; color1.b = b; rotation = angle;
}

// Against the outline at 79 only the width is gone, which makes the tenth argument the angle here
// and the width there.
void CConstructionProcess::SetFillPieInRectPixel(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle,
                                                 int32_t sweepAngle, int32_t r, int32_t g, int32_t b, int32_t angle) {
    command = 119; dest.x = x; dest.y = y; dest.w = w; dest.h = h; arcStart = startAngle; arcSweep = sweepAngle;
    color1.r = r; color1.g = g; color1.b = b; rotation = angle;
}

void CConstructionProcess::SetFillPiePixelAlpha(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius,
                                                int32_t startAngle, int32_t sweepAngle, int32_t r, int32_t g,
                                                int32_t b, int32_t a, int32_t angle) {
    command = 120; dest.x = x; dest.y = y; radius1 = longRadius; radius2 = shortRadius; arcStart = startAngle;
    arcSweep = sweepAngle; color1.r = r; color1.g = g; color1.b = b; color1.a = a; rotation = angle;
}

void CConstructionProcess::SetFillPieInRectPixelAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle,
                                                      int32_t sweepAngle, int32_t r, int32_t g, int32_t b, int32_t a,
                                                      int32_t angle) {
    command = 121; dest.x = x; dest.y = y; dest.w = w; dest.h = h; arcStart = startAngle; arcSweep = sweepAngle;
    color1.r = r; color1.g = g; color1.b = b; color1.a = a; rotation = angle;
}

// A sweep that makes a full turn is kept as it is; the request stays a pie under 122 and isn't
// changed into the ellipse of code 112.
void CConstructionProcess::SetFillPieAlpha(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius,
                                           int32_t startAngle, int32_t sweepAngle, int32_t a, int32_t angle) {
    command = 122; dest.x = x; dest.y = y; radius1 = longRadius; radius2 = shortRadius; arcStart = startAngle;
    arcSweep = sweepAngle; color1.a = a; rotation = angle;
}

// A sweep of zero still sets command to 123, so a pie without area replaces the earlier request
// and doesn't leave it in force.
void CConstructionProcess::SetFillPieInRectAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle,
                                                 int32_t sweepAngle, int32_t a, int32_t angle) {
    command = 123; dest.x = x; dest.y = y; dest.w = w; dest.h = h; arcStart = startAngle; arcSweep = sweepAngle;
    color1.a = a; rotation = angle;
}

void CConstructionProcess::SetFillPieBlend(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius,
                                           int32_t startAngle, int32_t sweepAngle, int32_t r, int32_t g, int32_t b,
                                           int32_t a, int32_t angle) {
    command = 124; dest.x = x; dest.y = y; radius1 = longRadius; radius2 = shortRadius; arcStart = startAngle;
    arcSweep = sweepAngle; color1.r = r; color1.g = g; color1.b = b; color1.a = a; rotation = angle;
}

void CConstructionProcess::SetFillPieInRectBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle,
                                                 int32_t sweepAngle, int32_t r, int32_t g, int32_t b, int32_t a,
                                                 int32_t angle) {
    command = 125; dest.x = x; dest.y = y; dest.w = w; dest.h = h; arcStart = startAngle; arcSweep = sweepAngle;
    color1.r = r; color1.g = g; color1.b = b; color1.a = a; rotation = angle;
}

// (100, 80, 40, 20, 0, 90, 255, 255, 0, 200, 15) gives code 126 at 100, 80 with radii 40 and 20,
// start 0, sweep 90, colour 255, 255, 0, a = 200 and rotation 15.
void CConstructionProcess::SetFillPieAlphaBlend(int32_t x, int32_t y, int32_t longRadius, int32_t shortRadius,
                                                int32_t startAngle, int32_t sweepAngle, int32_t r, int32_t g,
                                                int32_t b, int32_t a, int32_t angle) {
    command = 126; dest.x = x; dest.y = y; radius1 = longRadius; radius2 = shortRadius; arcStart = startAngle;
    arcSweep = sweepAngle; color1.r = r; color1.g = g; color1.b = b; color1.a = a; rotation = angle;
}

// The last code that writes color1 or rotation. The tile and invert requests after it leave both
// as they were.
void CConstructionProcess::SetFillPieInRectAlphaBlend(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle,
                                                      int32_t sweepAngle, int32_t r, int32_t g, int32_t b, int32_t a,
                                                      int32_t angle) {
    command = 127; dest.x = x; dest.y = y; dest.w = w; dest.h = h; arcStart = startAngle; arcSweep = sweepAngle;
    color1.r = r; color1.g = g; color1.b = b; color1.a = a; rotation = angle;
}

// Names an image and an area but no part of the image. The source rectangle and interpolation of
// an earlier partial request stay in the object and don't belong to the tiling.
void CConstructionProcess::SetCGTileBlend(const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h,
                                          bool wholeSurface) {
    command = 128; cgName = name; dest.x = x; dest.y = y; dest.w = w; dest.h = h; whole = wholeSurface;
}

// No image size is looked up or stored, so nothing in the request says how many copies fit into w
// by h.
void CConstructionProcess::SetCGTileCopy(const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h,
                                         bool wholeSurface) {
    command = 129; cgName = name; dest.x = x; dest.y = y; dest.w = w; dest.h = h; whole = wholeSurface;
}

// The tile codes 128 to 131 follow the order blend, copy, alpha blend, alpha paint, matching the
// partial codes 11, 12, 19 and 21. No alpha value is taken here either.
void CConstructionProcess::SetCGTileAlphaBlend(const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h,
                                               bool wholeSurface) {
    command = 130; cgName = name; dest.x = x; dest.y = y; dest.w = w; dest.h = h; whole = wholeSurface;
}

// whole is written by the plain fills, filters, gradations, blurs and tiles but not by the shapes.
// Setting it here replaces a value that may have outlasted several shape requests.
void CConstructionProcess::SetCGTileAlphaPaint(const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h,
                                               bool wholeSurface) {
    command = 131; cgName = name; dest.x = x; dest.y = y; dest.w = w; dest.h = h; whole = wholeSurface;
}

// Stores the same fields as SetGrayscaleFilter. The filters have the codes 15 to 17 and 132, so a
// range test for them has to name this last one separately.
void CConstructionProcess::SetInvertFilter(int32_t x, int32_t y, int32_t w, int32_t h, bool wholeSurface) {
    command = 132; dest.x = x; dest.y = y; dest.w = w; dest.h = h; whole = wholeSurface;
}

}  // namespace partsengine
