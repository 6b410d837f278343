// The drawable surface behind every parts sprite: a 2D sprite of the sprite
// engine, the 32-bit pixel surface installed in it, and, when the pixels came
// from a CG, the CG's record with its canvas size, margins and declared
// scale. It installs surfaces (blank, from a CG, from text, from a dash,
// from a screen capture), copies a shared surface before the first write,
// answers the size that sprites and layout use, changes pixels through
// rectangle operations, places its quad from a draw state, hands the sprite
// to the frame's draw list and answers hit tests.
//
// A plain member of its owner, used by one thread at a time (the main
// thread, or a construction worker for the temporaries it makes). The
// holders of its interfaces carry their own locks.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <string>

#include "cg/graph/graph.h"
#include "cg/manager/cg_info.h"
#include "cg/text/text_property.h"
#include "foundation/interface.h"
#include "foundation/math3d.h"
#include "foundation/surface.h"
#include "foundation/values.h"
#include "graphics/surface_factory.h"
#include "parts/sprites/shape_types.h"
#include "parts/sprites/sprite_surface_bounds.h"

class IGraphPlugin;
namespace dalvet {
class CSprite;
}

namespace partsengine {

struct SDrawState;

// A point of the surface's pixels that a quad corner shows.
struct STexturePoint {
    float u = 0.0f;
    float v = 0.0f;
};

// Two margins of a CG: left and top, or right and bottom.
struct SCGMargins {
    int32_t x = 0;
    int32_t y = 0;
};

// What LoadCGForPart cuts out of a CG of that information with that clip:
// where the pixels' part starts in the CG, the margins around it and its
// size, and the whole surface made (0 x 0 where none can be).
struct SCGPart {
    STexturePoint start;
    SCGMargins leftTop;
    int32_t width = 0;
    int32_t height = 0;
    int64_t totalWidth = 0;
    int64_t totalHeight = 0;
};
SCGPart CutCGPart(ICGInfo& info, const common::CRect& clip);

// Each pixel of a copy a picture makes of its CG (a mirror, a digit cut
// from a strip), as a GUI state load or a script's build of a template
// charges it: the copy (4 bytes) and the time it takes (a mirror about
// 35 ns, as much of the rule's 2 s as 5 bytes are of its 256 MB), with
// room. A copy is made for each picture that names the CG, from a few
// bytes of record or template whatever the CG's size.
inline constexpr int64_t kCGCopyChargePerPixel = 12;

// What a GUI state load or a script's build of a template charges for a CG
// a picture shows as it is: the game's decoded picture, known from its
// information before it is loaded. The CG manager shares it among the
// pictures that show it, and so does the charge, once a load; a CG not
// found charges nothing. A record of a few dozen bytes names any of the
// game's pictures and a loop's 40 bytes ten thousand of them, and a real
// game's archive holds them all within its own budget: without this a save
// of a few KB held as many of them at once as it named.
int64_t ShownCGCharge(const std::string& name);
// Charges the innermost scope for it, once a load; false past its limit.
bool ChargeShownCG(const std::string& name);
// The same for a record or template of that sprite kind ("gauge sprite",
// what is "record" or "data", what it makes "image" or "template"): past
// the limit false, with a line naming the CG, before it is loaded. Every
// record kind that shows the game's CGs by name charges them so.
bool ChargeShownCG(const std::string& name, const char* kind, const char* what, const char* made);

// The corners of a width x height rectangle at (x, y), in the order top left,
// top right, bottom left, bottom right; a flip exchanges the two x (y) values
// in all four.
void BuildQuadCorners(int32_t x, int32_t y, int32_t width, int32_t height, bool flipLR, bool flipTB,
                      Vector2 (&corners)[4]);

// Cuts a window (canvas coordinates) out of a canvas of width x height
// pixels inside the margins: the texture points run over the part of the
// pixels inside the window, the margins become the window's empty borders
// and the size the pixels' part. A window without width or height, or one
// that starts past the canvas, keeps the whole. The flips then exchange the
// texture points.
void ComputeTextureWindow(STexturePoint& start, STexturePoint& end, SCGMargins& leftTop, SCGMargins& rightBottom,
                          int32_t& width, int32_t& height, const common::CRect& window, bool flipLR, bool flipTB);

class CSpriteSurface : public IShapeTarget {
public:
    // Takes the surface factory, then the pixel operations.
    CSpriteSurface();
    ~CSpriteSurface() override;
    CSpriteSurface(const CSpriteSurface&) = delete;
    CSpriteSurface& operator=(const CSpriteSurface&) = delete;

    // ---- the 2D sprite and its surface
    // Release, then a new sprite (its texture reset at once while textures
    // are suspended).
    void CreateSprite();
    // Drops the sprite (the frame may still hold it) and the CG record; shown
    // again.
    void Release();
    // A suspended texture is dropped from the 2D sprite until resumed (the
    // sprite uploads it again then).
    void SuspendTexture();
    void ResumeTexture();
    // Installs the surface (a sprite is made when missing) and leaves the
    // area; installing an empty surface cancels the skipped hand-off. True
    // when the surface is empty.
    bool SetSurface(ISurface* surface);
    // A new reference to the sprite's surface; empty without one.
    common::CInterfacePtr<ISurface> GetSurface() const;
    // The surface to write to: a surface held elsewhere too is copied and the
    // copy installed first. Empty without a surface or when the copy fails.
    common::CInterfacePtr<ISurface> GetWritableSurface();
    // A surface whose width or height is 0 or less; false without one.
    bool IsSurfaceEmpty() const;
    bool HasAlphaMap() const override;
    bool HasSprite() const override { return sprite != nullptr; }
    // Colour and alpha, filled with the values as given; installed.
    bool CreateSurface(int32_t width, int32_t height, int32_t r, int32_t g, int32_t b, int32_t a);
    // Colour only, all bytes 0; installed.
    bool CreatePixelOnlySurface(int32_t width, int32_t height);
    // A blank surface of the source's kind (colour and alpha, colour only or
    // alpha only); not installed.
    common::CInterfacePtr<ISurface> CreateMatchingSurface(ISurface* source, int32_t width, int32_t height) const;
    common::CInterfacePtr<ISurface> CreateMatchingSurface(ISurface* source) const;
    // A copy of the source's pixels; not installed.
    common::CInterfacePtr<ISurface> DuplicateSurface(ISurface* source) const;

    // ---- CGs
    // Loads on this thread. Sprites keep the margins (the pixels padded to
    // multiples of 4 where the margins leave room); pixel sources get the
    // whole canvas with transparent margins. An empty name releases.
    bool LoadCG(const std::string& name, bool keepMargins);
    // The picture shows once the CG manager's worker has decoded it; no
    // margins are applied.
    bool LoadCGAsync(const std::string& name);
    // The part of the canvas the clip rectangle selects, as a surface of its
    // own (no CG record). A clip reaching past the canvas makes transparent
    // margins as large as it asks: a surface larger than the CG is made only
    // where `fits` (when given) takes its size.
    using PartFits = bool (*)(const std::string& name, int64_t width, int64_t height);
    bool LoadCGForPart(const std::string& name, const common::CRect& clip, PartFits fits = nullptr);
    // LoadCG keeping margins, then 0 as it is, 1 mirrored left-right, 2 top-
    // bottom; other modes fail with the CG installed.
    bool LoadCGWithTransform(const std::string& name, int32_t mode);
    bool MirrorHorizontal();
    bool MirrorVertical();
    // A bilinear (nearest-neighbour) scaled copy replaces the surface.
    bool ResizeSurface(int32_t width, int32_t height);
    bool ScaleSurfaceNearest(int32_t width, int32_t height);

    // What installing a CG replaces, kept so that a failed conversion can put
    // it back.
    struct SInstalled {
        std::shared_ptr<dalvet::CSprite> sprite;
        common::CInterfacePtr<ICGInfo> cgInfo;
        float scaleX = 1.0f;
        float scaleY = 1.0f;
        bool useArea = false;
        bool shown = true;
        bool skipNextDraw = false;
    };
    SInstalled KeepInstalled() const;
    void RestoreInstalled(SInstalled&& kept);

    // ---- text, dashes, capture, plug-in
    bool CreateTextSurface(const std::string& text);
    bool CreateDashSurface(int32_t width, int32_t height);
    // Pieces of one dash drawn across several sprites: the left one keeps the
    // dash's left inset, the right one its right inset, the middle none.
    bool CreateDashLeftPiece(int32_t width, int32_t height);
    bool CreateDashMiddlePiece(int32_t width, int32_t height);
    bool CreateDashRightPiece(int32_t width, int32_t height);
    // The current screen, without this sprite, into a new surface of the
    // screen's size. A failed capture leaves the blank surface hidden.
    bool CaptureScreen();
    // The sprite draws through the plug-in instead (a reference is taken).
    bool SetPlugin(IGraphPlugin* plugin);
    bool ClearPlugin();

    // ---- sizes and bounds
    // 0 without a sprite; else the area's, the CG canvas's or the surface's.
    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
    bool HasCGMargins() const;
    // The dirty bounds inside the size; all zero when nothing is inside.
    common::CRect GetDirtyRect() const;
    void ExtendDirtyBoundsPoint(int32_t x, int32_t y) override;
    // Every vertex, truncated.
    void ExtendDirtyBounds(const CPointList& list);

    // ---- the pixel operations' forwarders (nothing without the operations)
    bool AcquireGraph();
    void GraphCopy(ISurface* destination, int32_t dx, int32_t dy, ISurface* source, int32_t sx, int32_t sy,
                   int32_t width, int32_t height);
    void GraphFillRect(ISurface* surface, int32_t x, int32_t y, int32_t width, int32_t height, int32_t r, int32_t g,
                       int32_t b);
    void GraphFillRectWithAlpha(ISurface* surface, int32_t x, int32_t y, int32_t width, int32_t height, int32_t r,
                                int32_t g, int32_t b, int32_t a);
    void GraphMirrorHorizontal(ISurface* destination, ISurface* source, int32_t width, int32_t height);
    void GraphMirrorVertical(ISurface* destination, ISurface* source, int32_t width, int32_t height);
    void GraphScaleNearest(ISurface* destination, int32_t width, int32_t height, ISurface* source,
                           int32_t sourceWidth, int32_t sourceHeight);

    // ---- rectangle operations: clipped to the size and to the pixels, on
    // the writable surface. False without a sprite, for a rectangle that
    // clips to nothing, or when no writable surface can be had. A negative
    // width (height) counts leftward (upward).
    bool Fill(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b);
    bool FillAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a);
    bool BlendFill(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t a);
    bool FillWithAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t a);
    bool MultiplyAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t factor);
    // MultiplyAlpha(x + i, y, 1, h, from + i * (to - from) / w) for each
    // column i from 0 while it succeeds, walking the rows once; answers the
    // number of columns that succeeded (w when all did).
    int64_t MultiplyAlphaAcross(int32_t x, int32_t y, int32_t w, int32_t h, int32_t from, int32_t to);
    // The copies read the source from its (0, 0), the blends from (sx, sy).
    bool CopySurface(int32_t dx, int32_t dy, ISurface* source, int32_t sx, int32_t sy, int32_t w, int32_t h);
    bool CopyColor(int32_t dx, int32_t dy, ISurface* source, int32_t sx, int32_t sy, int32_t w, int32_t h);
    bool PaintAlphaSurface(int32_t dx, int32_t dy, ISurface* source, int32_t sx, int32_t sy, int32_t w, int32_t h);
    bool BlendSurface(int32_t dx, int32_t dy, ISurface* source, int32_t sx, int32_t sy, int32_t w, int32_t h);
    bool AlphaBlendSurface(int32_t dx, int32_t dy, ISurface* source, int32_t sx, int32_t sy, int32_t w, int32_t h);
    bool Grayscale(int32_t x, int32_t y, int32_t w, int32_t h);
    bool InvertColors(int32_t x, int32_t y, int32_t w, int32_t h);
    bool AddColor(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b);
    bool MultiplyColor(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b);
    bool HorizontalBlur(int32_t x, int32_t y, int32_t w, int32_t h, int32_t blur);
    bool VerticalBlur(int32_t x, int32_t y, int32_t w, int32_t h, int32_t blur);
    // One-pixel lines of the colour (alpha) bytes; true when nothing of the
    // line is on the surface.
    bool DrawThinLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r, int32_t g, int32_t b) override;
    bool DrawThinLineAlpha(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t a) override;

    // The pixel writes of one shape. Inside a scope the writable surface is
    // taken at the first write and written without being taken again for
    // every pixel, as long as the sprite still shows it; the scope's
    // reference does not count as another holder. Scopes nest.
    class CShapeWrites {
    public:
        explicit CShapeWrites(CSpriteSurface& surface);
        ~CShapeWrites();
        CShapeWrites(const CShapeWrites&) = delete;
        CShapeWrites& operator=(const CShapeWrites&) = delete;

    private:
        CSpriteSurface& m_surface;
    };

    // ---- pixel writers: false off the surface or without a writable
    // surface; each channel clamped to 0..255; the dirty bounds grow by the
    // pixel. Alpha is written only with an alpha map (and PutAlpha then
    // leaves the bounds).
    bool PutPixel(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b) override;
    bool PutAlpha(int32_t x, int32_t y, int32_t a) override;
    bool PutPixelWithAlpha(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b, int32_t a) override;
    // The same over count pixels from (x, y) rightward, the writable surface
    // taken once for the row.
    void PutPixelRun(int32_t x, int32_t y, int32_t count, int32_t r, int32_t g, int32_t b) override;
    void PutAlphaRun(int32_t x, int32_t y, int32_t count, int32_t a) override;
    void PutPixelWithAlphaRun(int32_t x, int32_t y, int32_t count, int32_t r, int32_t g, int32_t b,
                              int32_t a) override;
    void PutPixelWithAlphaSpan(int32_t x, int32_t y, int32_t count, int32_t r, int32_t g, int32_t b,
                               const int32_t* alphas) override;
    // The coverage map sized to the surface, every cell untouched. False
    // without a size, past 8192 x 8192 cells or without the storage.
    bool CreateCoverageMap() override;
    CCoverageMap& GetCoverageMap() override { return m_coverage; }
    // Writes the map in colour mode 1, 2 or 3 and grows the dirty bounds by
    // the map's bounds; the map stays.
    bool ApplyCoverage(int32_t mode, int32_t r, int32_t g, int32_t b, int32_t a) override;
    // A surface with alpha map of this one's size, every pixel 0, 0, 0, 0 and
    // no dirty bounds, for shapes drawn apart and composed; kept for the next
    // call and cleared over what was drawn on it. Null when it cannot be made.
    CSpriteSurface* TakeScratchSurface();

    // ---- shapes through the registered rasteriser (false without one).
    // Positions by centre are pixels; the InRect forms take the bounding
    // rectangle. Equal radii draw the circle routines.
    bool DrawPointListPixel(const CPointList& list, int32_t r, int32_t g, int32_t b);
    bool DrawPointListAlpha(const CPointList& list, int32_t a);
    bool DrawPointListPixelAlpha(const CPointList& list, int32_t r, int32_t g, int32_t b, int32_t a);
    bool FillPointListPixel(const CPointList& list, int32_t r, int32_t g, int32_t b);
    bool FillPointListAlpha(const CPointList& list, int32_t a);
    bool FillPointListRGBA(const CPointList& list, int32_t r, int32_t g, int32_t b, int32_t a);
    bool FillPointListCoverage(const CPointList& list, const SClipShape* clip);
    bool FillPolygonPixel(const std::vector<int32_t>& points, int32_t r, int32_t g, int32_t b, bool cornerRounding,
                          int32_t rotation);
    bool FillPolygonRGBA(const std::vector<int32_t>& points, int32_t r, int32_t g, int32_t b, int32_t a,
                         bool cornerRounding, int32_t rotation);
    bool FillPolygonAlpha(const std::vector<int32_t>& points, int32_t a, bool cornerRounding, int32_t rotation);
    bool DrawEllipseOutlinePixel(int32_t x, int32_t y, int32_t r1, int32_t r2, int32_t r, int32_t g, int32_t b,
                                 int32_t width, int32_t rotation);
    bool DrawEllipseOutlineInRectPixel(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                                       int32_t width, int32_t rotation);
    bool DrawEllipseOutlineAlpha(int32_t x, int32_t y, int32_t r1, int32_t r2, int32_t a, int32_t width,
                                 int32_t rotation);
    bool DrawEllipseOutlineInRectAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a, int32_t width,
                                       int32_t rotation);
    bool DrawEllipseOutlineRGBA(int32_t x, int32_t y, int32_t r1, int32_t r2, int32_t r, int32_t g, int32_t b,
                                int32_t a, int32_t width, int32_t rotation);
    bool DrawEllipseOutlineInRectRGBA(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                                      int32_t a, int32_t width, int32_t rotation);
    bool FillEllipsePixel(int32_t x, int32_t y, int32_t r1, int32_t r2, int32_t r, int32_t g, int32_t b,
                          int32_t rotation);
    bool FillEllipseRGBA(int32_t x, int32_t y, int32_t r1, int32_t r2, int32_t r, int32_t g, int32_t b, int32_t a,
                         int32_t rotation);
    bool FillEllipseRadiiAlpha(int32_t x, int32_t y, int32_t r1, int32_t r2, int32_t a, int32_t rotation);
    bool FillEllipseInRectPixel(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                                int32_t rotation);
    bool FillEllipseInRectRGBA(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                               int32_t a, int32_t rotation);
    bool FillEllipseInRectAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a, int32_t rotation);
    bool DrawArcPixel(int32_t x, int32_t y, int32_t r1, int32_t r2, int32_t start, int32_t sweep, int32_t r,
                      int32_t g, int32_t b, int32_t width, bool rounded, int32_t rotation);
    bool DrawArcInRectPixel(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t sweep, int32_t r,
                            int32_t g, int32_t b, int32_t width, bool rounded, int32_t rotation);
    bool DrawArcRGBA(int32_t x, int32_t y, int32_t r1, int32_t r2, int32_t start, int32_t sweep, int32_t r, int32_t g,
                     int32_t b, int32_t a, int32_t width, bool rounded, int32_t rotation);
    bool DrawArcInRectRGBA(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t sweep, int32_t r,
                           int32_t g, int32_t b, int32_t a, int32_t width, bool rounded, int32_t rotation);
    // Mode 4 on a prepared state.
    bool DrawArcCoverage(int32_t width, int32_t rotation, SArcState& state, double cx, double cy, double rx,
                         double ry);
    bool FillPiePixel(int32_t x, int32_t y, int32_t r1, int32_t r2, int32_t start, int32_t sweep, int32_t r,
                      int32_t g, int32_t b, int32_t rotation);
    bool FillPieRGBA(int32_t x, int32_t y, int32_t r1, int32_t r2, int32_t start, int32_t sweep, int32_t r, int32_t g,
                     int32_t b, int32_t a, int32_t rotation);
    bool FillPieInRectPixel(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t sweep, int32_t r,
                            int32_t g, int32_t b, int32_t rotation);
    bool FillPieInRectRGBA(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t sweep, int32_t r,
                           int32_t g, int32_t b, int32_t a, int32_t rotation);

    // Nothing without a sprite.
    void ClipRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h) const;
    bool IsRejectedRect(int32_t x, int32_t y, int32_t w, int32_t h) const;
    // -1 without a sprite, 0 when the segment misses the surface, 1 when the
    // clipped segment lies on it.
    int32_t ClipLine(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) const;

    // ---- presentation
    // The draw state into the sprite's draw record, and the quad placed. The
    // quad is placed again only when something it is computed from changed
    // since the last placement of this sprite (hit tests draw before every
    // test, mostly with the state the frame drew with).
    void Draw(const SDrawState& state);
    // The same with the window given apart from the state's area.
    void Draw(const SDrawState& state, const common::CRect& window);
    // And with the visibility given apart from the state's: a part draws
    // each state's sprite from its one state without copying it.
    void Draw(const SDrawState& state, const common::CRect& window, bool visible);
    // Hands the sprite to the frame's draw list when it has something to show.
    void AddToDrawList();
    bool HitTest(int32_t x, int32_t y, bool alphaTest) const;
    bool IsInScreenBounds(int32_t x, int32_t y) const;
    // The content box's left, top, width and height are those of the hit test.
    bool HitTestAlphaRect(int32_t x, int32_t y, int32_t left, int32_t top, int32_t width, int32_t height) const;
    bool HitTestAlphaQuad(int32_t x, int32_t y, int32_t left, int32_t width) const;

    std::shared_ptr<dalvet::CSprite> sprite;
    common::CInterfacePtr<ICGInfo> cgInfo;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    common::CInterfacePtr<ISurfaceFactory> surfaceFactory;
    common::CInterfacePtr<IGraph> graph;
    bool shown = true;
    bool transformRotated = false;
    bool useArea = false;
    common::CRect area;
    bool textureSuspended = false;
    textsurface::CTextSurfaceProperty textProperty;
    bool skipNextDraw = false;
    SDirtyBounds dirtyBounds;

private:
    // What a placement of the quad is computed from, compared bit for bit
    // (every field four bytes, so no padding).
    struct SPlacement {
        Matrix4 matrix;
        float centerX = 0.0f, centerY = 0.0f;
        int32_t reverseLR = 0, reverseTB = 0;
        int32_t windowX = 0, windowY = 0, windowWidth = 0, windowHeight = 0;
        int32_t originType = 0;
        int32_t width = 0, height = 0;
        int32_t marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
        int32_t textureX = 0, textureY = 0;
        Matrix4 projectionMatrix;
        float planeDepth = 0.0f, pixelToUnitX = 0.0f, pixelToUnitY = 0.0f;
        float invHalfWidth = 0.0f, invHalfHeight = 0.0f;
        int32_t viewWidth = 0, viewHeight = 0;
    };
    // The sprite the last placement went to (weak, so that a new sprite at
    // the same address is never taken for it) and what it came from.
    std::weak_ptr<dalvet::CSprite> m_placedSprite;
    SPlacement m_placed;
    // The layer update whose placement found the picture still loading, and
    // the one whose hand-off held the sprite back (kNoUpdate: none). A
    // picture arrives on its worker's time: within one update it counts as
    // it was first seen, so that the hand-off matches the placement and the
    // frame check's whole pass matches the frame it checks. None is no
    // update's number: before the first layer update the count stands at 0,
    // and a sprite drawn then was taken for one held back in that update,
    // every frame until a layer updated.
    static constexpr uint64_t kNoUpdate = ~uint64_t{0};
    uint64_t m_placedLoadingIn = kNoUpdate;
    uint64_t m_heldBackIn = kNoUpdate;
    CCoverageMap m_coverage;
    std::unique_ptr<CSpriteSurface> m_scratch;
    // The open shape scopes, and the writable surface their first write
    // took with the sizes the writers check against and its alpha map.
    struct SShapeWrite {
        int32_t depth = 0;
        common::CInterfacePtr<ISurface> surface;
        int32_t width = 0, height = 0;
        int32_t surfaceWidth = 0, surfaceHeight = 0;
        bool alpha = false;
    };
    SShapeWrite m_shapeWrite;
    // The surface a shape scope took, while the sprite still shows it.
    ISurface* ShapeWriteSurface() const;
    // Where a pixel write goes: the surface with its size and whether it
    // has an alpha map; outside a shape scope the reference is held here.
    struct SPixelTarget {
        common::CInterfacePtr<ISurface> hold;
        ISurface* surface = nullptr;
        int32_t width = 0, height = 0;
        bool alpha = false;
        // The first column past both the size and the pixels.
        int32_t right = 0;
    };
    // False off the size (GetWidth, GetHeight) or without a writable surface.
    bool PixelTarget(int32_t x, int32_t y, SPixelTarget& out);
    uint8_t* OnePixel(int32_t x, int32_t y, SPixelTarget& target);
    // The pixels of a run that the single writers would write: the first's
    // address and column and how many follow it. False when there are none.
    struct SRunTarget {
        SPixelTarget target;
        uint8_t* pixels = nullptr;
        int32_t x = 0;
        int32_t count = 0;
    };
    bool RunTarget(int32_t x, int32_t y, int32_t count, SRunTarget& out);
    // The rectangle of a write, clipped to the size and to the pixels of the
    // writable surface.
    struct SWrite {
        common::CInterfacePtr<ISurface> surface;
        int32_t x = 0, y = 0, w = 0, h = 0;
    };
    // False when the operation fails (no sprite, nothing left of the
    // rectangle, no writable surface); out.w or out.h 0 when nothing of it
    // lies on the pixels.
    bool BeginWrite(int32_t x, int32_t y, int32_t w, int32_t h, SWrite& out);
    // A source rectangle cut to the source surface, and the write with it.
    static void ClipToSource(ISurface* source, int32_t sx, int32_t sy, SWrite& write);
    // The CG's pixels padded to whole fours inside its margins (the margins
    // what is left of them), or the whole canvas with its margins
    // transparent: the copies shared by every part that shows the CG.
    bool InstallCGAligned(const std::string& name, ISurface* surface);
    bool InstallCGCanvas(const std::string& name, ISurface* surface);
    // A dash width times the given factor, cut at x = offset into a new
    // width x height surface.
    bool CreateDashPiece(int32_t width, int32_t height, int32_t factor, int32_t offset);
    bool ColorThroughTemporary(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                               bool multiply);
    bool Blur(int32_t x, int32_t y, int32_t w, int32_t h, int32_t blur, bool vertical);
    template <class Put>
    bool ThinLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Put put);
    // The texture lookup of the alpha hit tests.
    bool AlphaAt(int32_t ix, int32_t iy, ISurface* surface) const;
};

}  // namespace partsengine
