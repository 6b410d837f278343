/*
 * Installs pixel surfaces into one 2D sprite and keeps the CG record, scale and flags that belong
 * with them. A loader first obtains its surface from the CG manager, the text module, the surface
 * factory or the sprite engine, and most then pass it to SetSurface, the common point of
 * installation. Surfaces may be shared with other holders, so a write goes through
 * GetWritableSurface, which swaps in a private copy when someone else holds the current one. CG
 * loads replace the whole sprite through CreateSprite, which also clears the old record, so the
 * new record has to be assigned after that call. Sizes are answered from the area, the CG record
 * or the surface, in that order, and the pixel copies depend on which of them is in force.
 */
#include "parts/sprites/sprite_surface.h"

#include <algorithm>
#include <utility>

#include "cg/manager/cg_archive_budget.h"
#include "cg/manager/cg_manager.h"
#include "cg/sprites/sprite.h"
#include "cg/sprites/sprite_engine.h"
#include "cg/text/text_surface_cache.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "parts/core/gui_state_charge.h"
#include "parts/sprites/parts_sprite_texts.h"

namespace partsengine {

namespace {

// CG records declare their scale in percent: 100 becomes 1.0, 150 becomes 1.5.
constexpr float kPercent = 0.01f;

// The graphics back end's screen: what a capture renders.
common::CSize GraphicsScreenSize() {
    dalvet::CSpriteEngine* engine = dalvet::GetSpriteEngine();
    // A missing engine, host callback or back end gives a 0 x 0 size instead of a failure, so the
    // caller has to cope with an empty screen.
    if (!engine || !engine->Host().graphEngine) return common::CSize();
    IGraphEngine* backEnd = engine->Host().graphEngine();
    return backEnd ? common::CSize(backEnd->GetScreenWidth(), backEnd->GetScreenHeight()) : common::CSize();
}

// The next multiple of four: 13 gives 16, and 16 stays 16. The sum is taken in 64 bits so that
// adding 3 cannot overflow.
int32_t RoundUpToFour(int32_t value) { return int32_t((int64_t(value) + 3) / 4 * 4); }

}  // namespace

CSpriteSurface::CSpriteSurface() : surfaceFactory(surfacefactory::GetSurfaceFactory()) { AcquireGraph(); }

// The interfaces and the sprite are let go in this fixed order, before the members' own
// destructors run in reverse order of declaration.
CSpriteSurface::~CSpriteSurface() {
    graph.Reset();
    surfaceFactory.Reset();
    cgInfo.Reset();
    sprite.reset();
}

// ---- the 2D sprite and its surface

void CSpriteSurface::CreateSprite() {
    // This clears the CG record and sets shown again, so callers fetch what they need beforehand
    // and assign cgInfo afterwards.
    Release();
    sprite = dalvet::MakeSprite();
    // The suspension belongs to this object and outlives any one sprite, so a new sprite has to be
    // told of it again.
    if (textureSuspended) sprite->ResetTexture();
}

void CSpriteSurface::SuspendTexture() {
    // Set even without a sprite: one made later by CreateSprite or SetSurface then starts with its
    // texture dropped.
    textureSuspended = true;
    if (sprite) sprite->ResetTexture();
}

void CSpriteSurface::ResumeTexture() {
    textureSuspended = false;
    if (sprite) sprite->SetTextureSuspended(0);
}

// Scale, area, dirty bounds and skipNextDraw are left alone. LoadCGAsync relies on that: it sets
// skipNextDraw before CreateSprite, which comes through here.
void CSpriteSurface::Release() {
    m_coverage.Release();
    m_scratch.reset();
    sprite.reset();
    // Forgets which sprite was last placed, so that the next Draw computes the quad anew.
    m_placedSprite.reset();
    cgInfo.Reset();
    shown = true;
}

int64_t ShownCGCharge(const std::string& name) {
    if (name.empty()) return 0;
    const common::CInterfacePtr<ICGInfo> info = cgmanager::GetCGInfo(name);
    if (!info.IsValid()) return 0;
    return int64_t(cgmanager::DecodedPictureBytes(info->GetWidth(), info->GetHeight()));
}

bool ChargeShownCG(const std::string& name) {
    // Looked up only while a scope counts: a script's own show is its own.
    return !IsStateCharging() || ChargeStateOnce(name, ShownCGCharge(name));
}

bool ChargeShownCG(const std::string& name, const char* kind, const char* what, const char* made) {
    if (ChargeShownCG(name)) return true;
    // With kind "gauge sprite", what "record" and made "image" the line reads "gauge sprite
    // record: NAME refused: its picture passes what the image may make".
    WriteLogString(
        common::Format("%s %s: %s refused: its picture passes what the %s may make", kind, what, name, made));
    return false;
}

bool CSpriteSurface::SetSurface(ISurface* surface) {
    // Made directly: the CG record stays with the surface installed into it.
    if (!sprite) {
        sprite = dalvet::MakeSprite();
        if (textureSuspended) sprite->ResetTexture();
    }
    sprite->SetSurface(surface);
    // From here on the size comes from the CG record or the surface again, not from an area set
    // for the earlier pixels.
    useArea = false;
    const bool empty = IsSurfaceEmpty();
    if (empty) skipNextDraw = false;
    return empty;
}

common::CInterfacePtr<ISurface> CSpriteSurface::GetSurface() const {
    if (!sprite) return {};
    return common::CInterfacePtr<ISurface>(sprite->Surface(), common::kAddRef);
}

// Copy on write. The caller's returned reference counts as a holder too, so outside a shape scope
// it must be dropped before the next call, or that call makes another copy.
common::CInterfacePtr<ISurface> CSpriteSurface::GetWritableSurface() {
    if (!sprite) return {};
    ISurface* current = sprite->Surface();
    if (!current) return {};
    // The count before this reference: 1 when the sprite alone holds it. A
    // texture built from the surface holds it too; the copy that makes then
    // costs one copy per frame at most.
    const int32_t count = current->AddRef() - 1;
    current->Release();
    // An open shape scope's reference is this surface's own.
    const int32_t held = m_shapeWrite.surface.Get() == current ? 1 : 0;
    // With the sprite alone holding it, AddRef gave 2 and count is 1: written in place. With the
    // CG manager's cache holding it as well, count is 2 and a copy is made. Inside a shape scope
    // that already took this surface, held is 1, so a count of 2 still means no one else has it.
    if (count == 1 + held) return common::CInterfacePtr<ISurface>(current, common::kAddRef);
    common::CInterfacePtr<ISurface> copy = DuplicateSurface(current);
    if (!copy.IsValid()) return {};
    // Installed straight into the sprite and not through SetSurface, because a write must not
    // leave the area or cancel a skipped hand-off.
    sprite->SetSurface(copy.Get());
    return copy;
}

bool CSpriteSurface::IsSurfaceEmpty() const {
    ISurface* surface = sprite ? sprite->Surface() : nullptr;
    return surface && (surface->GetWidth() <= 0 || surface->GetHeight() <= 0);
}

bool CSpriteSurface::HasAlphaMap() const {
    ISurface* surface = sprite ? sprite->Surface() : nullptr;
    return surface && surface->HasAlpha();
}

bool CSpriteSurface::CreateSurface(int32_t width, int32_t height, int32_t r, int32_t g, int32_t b, int32_t a) {
    if (!surfaceFactory.IsValid()) return false;
    // Built without kAddRef, the pointer takes over the reference the factory returns; with it,
    // the surface would leak and always look shared to GetWritableSurface.
    common::CInterfacePtr<ISurface> made(surfaceFactory->CreateSurface(width, height, 32));
    if (!made.IsValid()) return false;
    GraphFillRectWithAlpha(made.Get(), 0, 0, width, height, r, g, b, a);
    SetSurface(made.Get());
    return true;
}

bool CSpriteSurface::CreatePixelOnlySurface(int32_t width, int32_t height) {
    if (!surfaceFactory.IsValid()) return false;
    common::CInterfacePtr<ISurface> made(surfaceFactory->CreatePixelSurface(width, height, 32));
    if (!made.IsValid()) return false;
    SetSurface(made.Get());
    return true;
}

common::CInterfacePtr<ISurface> CSpriteSurface::CreateMatchingSurface(ISurface* source, int32_t width,
                                                                     int32_t height) const {
    ISurfaceFactory* factory = surfaceFactory.Get();
    if (!source || !factory) return {};
    const bool pixels = source->HasPixels();
    const bool alpha = source->HasAlpha();
    if (pixels && alpha) return common::CInterfacePtr<ISurface>(factory->CreateSurface(width, height, 32));
    if (pixels) return common::CInterfacePtr<ISurface>(factory->CreatePixelSurface(width, height, 32));
    if (alpha) return common::CInterfacePtr<ISurface>(factory->CreateAlphaSurface(width, height));
    // A source with neither colour nor alpha has no kind to match; callers take the empty pointer
    // as failure.
    return {};
}

common::CInterfacePtr<ISurface> CSpriteSurface::CreateMatchingSurface(ISurface* source) const {
    if (!source) return {};
    return CreateMatchingSurface(source, source->GetWidth(), source->GetHeight());
}

common::CInterfacePtr<ISurface> CSpriteSurface::DuplicateSurface(ISurface* source) const {
    common::CInterfacePtr<ISurface> copy = CreateMatchingSurface(source);
    if (!copy.IsValid()) return {};
    if (IGraph* g = graph.Get()) g->CopyPixel(copy.Get(), 0, 0, source, 0, 0, source->GetWidth(), source->GetHeight());
    return copy;
}

// ---- CGs

bool CSpriteSurface::LoadCG(const std::string& name, bool keepMargins) {
    if (name.empty()) {
        Release();
        return true;
    }
    // Loaded before anything is released, so a CG that cannot be read leaves the current picture,
    // record and scale in place.
    common::CInterfacePtr<ISurface> loaded = cgmanager::LoadCG(name);
    if (!loaded.IsValid()) {
        // Logged on the first failure of a name only, so a part that keeps asking for a missing CG
        // does not flood the log.
        if (cgmanager::IsFirstLoadFailure(name))
            WriteLogLine(SpriteText(ESpriteText::CGReadFailedBefore) + name + SpriteText(ESpriteText::CGReadFailedAfter));
        return false;
    }
    common::CInterfacePtr<ICGInfo> info = cgmanager::GetCGInfo(name);
    CreateSprite();
    cgInfo = std::move(info);
    // Without a record the scale keeps its former value, since CreateSprite does not reset it.
    if (ICGInfo* i = cgInfo.Get()) {
        scaleX = float(i->GetScaleX()) * kPercent;
        scaleY = float(i->GetScaleY()) * kPercent;
    }
    // A CG without margins skips both copies and shows the manager's decoded surface itself, still
    // shared until the first write.
    if (HasCGMargins()) {
        if (keepMargins) return InstallCGAligned(name, loaded.Get());
        return InstallCGCanvas(name, loaded.Get());
    }
    SetSurface(loaded.Get());
    return true;
}

// The copies are the CG manager's, shared by every part that shows the CG as
// the decoded picture is: the cache's reference makes a part that writes
// copy first.
bool CSpriteSurface::InstallCGCanvas(const std::string& name, ISurface* surface) {
    ICGInfo* info = cgInfo.Get();
    const auto make = [&]() -> common::CInterfacePtr<ISurface> {
        common::CInterfacePtr<ISurface> canvas = CreateMatchingSurface(surface, info->GetWidth(), info->GetHeight());
        if (!canvas.IsValid()) return {};
        SetSurface(canvas.Get());
        // Let go of the canvas first: a second holder would make the copy
        // below write into a copy of it.
        canvas.Reset();
        // The picture lands at its margins: with a left margin of 10 and a top margin of 20, its
        // pixel (0, 0) goes to (10, 20) of the canvas. The write clips to GetWidth and GetHeight,
        // which answer the canvas size because cgInfo is already set.
        CopySurface(info->GetLeftMargin(), info->GetTopMargin(), surface, 0, 0, surface->GetWidth(),
                    surface->GetHeight());
        return GetSurface();
    };
    const common::CInterfacePtr<ISurface> shared = cgmanager::LoadCGCopy(
        name, cgmanager::ECGCopy::Canvas, surface, info->GetWidth(), info->GetHeight(), make);
    if (!shared.IsValid()) return false;
    // Installs the shared copy whether it was just made on this sprite or had been made earlier
    // for another part.
    SetSurface(shared.Get());
    return true;
}

bool CSpriteSurface::InstallCGAligned(const std::string& name, ISurface* surface) {
    ICGInfo* info = cgInfo.Get();
    const int32_t w = surface->GetWidth();
    const int32_t h = surface->GetHeight();
    const int32_t w4 = RoundUpToFour(w);
    const int32_t h4 = RoundUpToFour(h);
    // Nothing to pad when both sizes are multiples of four already, and no room to pad when the
    // rounded size would pass the canvas; either way the decoded surface is shown with its margins
    // unchanged.
    if ((w4 == w && h4 == h) || !info || w4 > info->GetWidth() || h4 > info->GetHeight()) {
        SetSurface(surface);
        return true;
    }
    // The padding comes out of the left (top) margin first and out of the
    // right (bottom) one for the rest, so the pixels stay where the canvas
    // shows them.
    const int32_t dw = w4 - w;
    const int32_t dh = h4 - h;
    int32_t left = info->GetLeftMargin(), top = info->GetTopMargin();
    int32_t right = info->GetRightMargin(), bottom = info->GetBottomMargin();
    // Where the picture starts inside the padded surface. Take w 13, w4 16, left 2 and right 10:
    // dw is 3, more than left, so x becomes 2, right 9 and left 0. The canvas width stays 2 + 13 +
    // 10 = 0 + 16 + 9 = 25. With left 5 instead, x stays 3, left becomes 2 and right is untouched.
    int32_t x = dw, y = dh;
    if (dw > left) {
        x = left;
        right -= dw - left;
        left = 0;
    } else {
        left -= dw;
    }
    if (dh > top) {
        y = top;
        bottom -= dh - top;
        top = 0;
    } else {
        top -= dh;
    }
    // Made on this sprite, the canvas still its size: the copy clips to it
    // as a write does.
    const auto make = [&]() -> common::CInterfacePtr<ISurface> {
        common::CInterfacePtr<ISurface> padded = CreateMatchingSurface(surface, w4, h4);
        if (!padded.IsValid()) return {};
        SetSurface(padded.Get());
        padded.Reset();
        CopySurface(x, y, surface, 0, 0, w, h);
        return GetSurface();
    };
    const common::CInterfacePtr<ISurface> shared =
        cgmanager::LoadCGCopy(name, cgmanager::ECGCopy::Aligned, surface, w4, h4, make);
    if (!shared.IsValid()) return false;
    SetSurface(shared.Get());
    // The margins follow from the CG alone, as the copy does.
    cgInfo.Attach(new cgmanager::CPCFInfo(info->GetWidth(), info->GetHeight(), info->GetBitDepth(), info->GetName(),
                                          left, top, right, bottom));
    return true;
}

bool CSpriteSurface::LoadCGAsync(const std::string& name) {
    if (name.empty()) {
        Release();
        return true;
    }
    common::CInterfacePtr<ISurface> loading = cgmanager::LoadCGAsync(name);
    if (!loading.IsValid()) return false;
    common::CInterfacePtr<ICGInfo> info = cgmanager::GetCGInfo(name);
    // A decode already finished shows from the second hand-off on; one still
    // running installs an empty surface, which cancels the skip.
    skipNextDraw = true;
    CreateSprite();
    // With the record in place GetWidth and GetHeight answer the canvas size at once, so layout
    // does not have to wait for the decode.
    cgInfo = std::move(info);
    if (ICGInfo* i = cgInfo.Get()) {
        scaleX = float(i->GetScaleX()) * kPercent;
        scaleY = float(i->GetScaleY()) * kPercent;
    }
    SetSurface(loading.Get());
    return true;
}

SCGPart CutCGPart(ICGInfo& info, const common::CRect& clip) {
    SCGPart cut;
    cut.leftTop = {info.GetLeftMargin(), info.GetTopMargin()};
    SCGMargins rightBottom{info.GetRightMargin(), info.GetBottomMargin()};
    // The pixels' own size is what the margins leave of the canvas: a canvas of 100 with margins
    // 10 and 20 has 70 columns of pixels. The 64-bit sum avoids overflow on the way.
    cut.width = int32_t(int64_t(info.GetWidth()) - cut.leftTop.x - rightBottom.x);
    cut.height = int32_t(int64_t(info.GetHeight()) - cut.leftTop.y - rightBottom.y);
    STexturePoint end;
    // Changes the margins and the size in place: from here they describe the window's borders and
    // the pixels inside it, no longer the CG's. No flips are asked for, so start remains the first
    // pixel to copy.
    ComputeTextureWindow(cut.start, end, cut.leftTop, rightBottom, cut.width, cut.height, clip, false, false);
    const int64_t totalWidth = int64_t(cut.leftTop.x) + cut.width + rightBottom.x;
    const int64_t totalHeight = int64_t(cut.leftTop.y) + cut.height + rightBottom.y;
    // The totals keep their initial 0, which LoadCGForPart reads as a refusal. The upper limit
    // matters because it casts them to 32 bits for the surface factory.
    if (totalWidth <= 0 || totalHeight <= 0 || totalWidth > INT32_MAX || totalHeight > INT32_MAX) return cut;
    cut.totalWidth = totalWidth;
    cut.totalHeight = totalHeight;
    return cut;
}

bool CSpriteSurface::LoadCGForPart(const std::string& name, const common::CRect& clip, PartFits fits) {
    if (name.empty()) {
        Release();
        return true;
    }
    common::CInterfacePtr<ISurface> loaded = cgmanager::LoadCG(name);
    common::CInterfacePtr<ICGInfo> info = cgmanager::GetCGInfo(name);
    if (!loaded.IsValid() || !info.IsValid()) return false;
    const SCGPart cut = CutCGPart(*info.Get(), clip);
    if (cut.totalWidth <= 0 || cut.totalHeight <= 0) return false;
    // Only a surface larger than the CG in some direction is put to fits; a part within the CG's
    // size costs no more than the CG itself.
    const bool larger = cut.totalWidth > info->GetWidth() || cut.totalHeight > info->GetHeight();
    if (larger && fits && !fits(name, cut.totalWidth, cut.totalHeight)) return false;
    common::CInterfacePtr<ISurface> part =
        CreateMatchingSurface(loaded.Get(), int32_t(cut.totalWidth), int32_t(cut.totalHeight));
    if (!part.IsValid()) return false;
    // Only the pixels' part is copied; the borders around it keep the blank content of the new
    // surface.
    GraphCopy(part.Get(), cut.leftTop.x, cut.leftTop.y, loaded.Get(), int32_t(cut.start.u), int32_t(cut.start.v),
              cut.width, cut.height);
    // Last, once nothing can fail any more, so the old picture survives every refusal above. It
    // also drops the old CG record, so the size comes from the cut surface alone.
    CreateSprite();
    SetSurface(part.Get());
    return true;
}

bool CSpriteSurface::LoadCGWithTransform(const std::string& name, int32_t mode) {
    if (!LoadCG(name, true)) return false;
    // The empty name has just released the sprite, so there is no surface left to transform and
    // the call counts as a success.
    if (name.empty()) return true;
    switch (mode) {
        case 0:
            return true;
        case 1:
            return MirrorHorizontal();
        case 2:
            return MirrorVertical();
        case 3:
            // A size of 0 is refused: the CG stays as loaded.
            return ScaleSurfaceNearest(0, 0);
        default:
            return false;
    }
}

bool CSpriteSurface::MirrorHorizontal() {
    common::CInterfacePtr<ISurface> current = GetSurface();
    if (!current.IsValid()) return false;
    // The mirrored pixels go into a fresh surface: the current one may be the CG manager's, shown
    // by other parts too.
    common::CInterfacePtr<ISurface> copy = CreateMatchingSurface(current.Get());
    if (!copy.IsValid()) return false;
    GraphMirrorHorizontal(copy.Get(), current.Get(), current->GetWidth(), current->GetHeight());
    SetSurface(copy.Get());
    return true;
}

bool CSpriteSurface::MirrorVertical() {
    common::CInterfacePtr<ISurface> current = GetSurface();
    if (!current.IsValid()) return false;
    common::CInterfacePtr<ISurface> copy = CreateMatchingSurface(current.Get());
    if (!copy.IsValid()) return false;
    GraphMirrorVertical(copy.Get(), current.Get(), current->GetWidth(), current->GetHeight());
    SetSurface(copy.Get());
    return true;
}

bool CSpriteSurface::ResizeSurface(int32_t width, int32_t height) {
    if (!sprite || width < 1 || height < 1) return false;
    common::CInterfacePtr<ISurface> current = GetSurface();
    if (!current.IsValid()) return false;
    common::CInterfacePtr<ISurface> scaled = CreateMatchingSurface(current.Get(), width, height);
    if (!scaled.IsValid()) return false;
    if (IGraph* g = graph.Get())
        g->BilinearStretchPixel(scaled.Get(), 0.0f, 0.0f, float(width), float(height), current.Get(), 0.0f, 0.0f,
                                float(current->GetWidth()), float(current->GetHeight()));
    // A CG record, if there is one, stays and still decides GetWidth and GetHeight.
    SetSurface(scaled.Get());
    return true;
}

bool CSpriteSurface::ScaleSurfaceNearest(int32_t width, int32_t height) {
    if (!sprite || width < 1 || height < 1) return false;
    common::CInterfacePtr<ISurface> current = GetSurface();
    if (!current.IsValid()) return false;
    common::CInterfacePtr<ISurface> scaled = CreateMatchingSurface(current.Get(), width, height);
    if (!scaled.IsValid()) return false;
    GraphScaleNearest(scaled.Get(), width, height, current.Get(), current->GetWidth(), current->GetHeight());
    SetSurface(scaled.Get());
    return true;
}

// The sprite is shared, not copied. This works for CG loads because they build a new sprite and
// leave the kept one untouched; a plain SetSurface in between would change the kept sprite as
// well. Of the area only the flag is kept, as loading a CG does not write the rectangle.
CSpriteSurface::SInstalled CSpriteSurface::KeepInstalled() const {
    SInstalled kept;
    kept.sprite = sprite;
    kept.cgInfo = cgInfo;
    kept.scaleX = scaleX;
    kept.scaleY = scaleY;
    kept.useArea = useArea;
    kept.shown = shown;
    kept.skipNextDraw = skipNextDraw;
    return kept;
}

// The kept pointers are moved out, so one KeepInstalled serves one restore.
void CSpriteSurface::RestoreInstalled(SInstalled&& kept) {
    sprite = std::move(kept.sprite);
    cgInfo = std::move(kept.cgInfo);
    scaleX = kept.scaleX;
    scaleY = kept.scaleY;
    useArea = kept.useArea;
    shown = kept.shown;
    skipNextDraw = kept.skipNextDraw;
}

// ---- text, dashes, capture, plug-in

bool CSpriteSurface::CreateTextSurface(const std::string& text) {
    common::CInterfacePtr<ISurface> made = textsurface::CreateTextSurface(text, textProperty);
    if (!made.IsValid()) return false;
    SetSurface(made.Get());
    return true;
}

bool CSpriteSurface::CreateDashSurface(int32_t width, int32_t height) {
    if (width < 1 || height < 1) return false;
    common::CInterfacePtr<ISurface> made = textsurface::CreateDashSurface(width, height, textProperty);
    if (!made.IsValid()) return false;
    SetSurface(made.Get());
    return true;
}

bool CSpriteSurface::CreateDashPiece(int32_t width, int32_t height, int32_t factor, int32_t offset) {
    // The product is checked in 64 bits before the 32-bit multiplication in the next step, which
    // could otherwise overflow.
    if (width < 1 || height < 1 || int64_t(width) * factor > INT32_MAX || !surfaceFactory.IsValid()) return false;
    // The dash is drawn wider than the piece so that the inset of an end the piece must not show
    // falls outside the cut.
    common::CInterfacePtr<ISurface> wide = textsurface::CreateDashSurface(width * factor, height, textProperty);
    if (!wide.IsValid()) return false;
    common::CInterfacePtr<ISurface> piece(surfaceFactory->CreateSurface(width, height, 32));
    if (!piece.IsValid()) return false;
    // Cleared to transparent first, so any pixel the copy does not reach shows nothing.
    GraphFillRectWithAlpha(piece.Get(), 0, 0, width, height, 0, 0, 0, 0);
    GraphCopy(piece.Get(), 0, 0, wide.Get(), offset, 0, width, height);
    SetSurface(piece.Get());
    return true;
}

bool CSpriteSurface::CreateDashLeftPiece(int32_t width, int32_t height) {
    // For a width of 40 the dash is 80 wide and columns 0 to 39 are kept: the left inset stays,
    // the right one is cut away.
    return CreateDashPiece(width, height, 2, 0);
}

bool CSpriteSurface::CreateDashMiddlePiece(int32_t width, int32_t height) {
    // For a width of 40 the dash is 120 wide and columns 40 to 79 are kept, away from both ends.
    return CreateDashPiece(width, height, 3, width);
}

bool CSpriteSurface::CreateDashRightPiece(int32_t width, int32_t height) {
    // For a width of 40 the dash is 80 wide and columns 40 to 79 are kept, the right inset among
    // them.
    return CreateDashPiece(width, height, 2, width);
}

bool CSpriteSurface::CaptureScreen() {
    const common::CSize screen = GraphicsScreenSize();
    if (!CreatePixelOnlySurface(screen.width, screen.height)) return false;
    FillWithAlpha(0, 0, screen.width, screen.height, 0, 0, 0, 0);
    // This sprite may be in the scene being captured.
    shown = false;
    // The engine looks at the sprite's own flag, so setting the member alone would not keep it out
    // of the capture.
    sprite->SetShown(0);
    common::CInterfacePtr<ISurface> target = GetWritableSurface();
    dalvet::CSpriteEngine* engine = dalvet::GetSpriteEngine();
    if (!target.IsValid() || !engine || !engine->CaptureScreen(target.Get())) return false;
    // Reached only after a successful capture. On a failure both flags stay off, so the blank
    // surface is not shown.
    shown = true;
    sprite->SetShown(1);
    return true;
}

bool CSpriteSurface::SetPlugin(IGraphPlugin* plugin) {
    if (!sprite) return false;
    // The plug-in is set on the 2D sprite, not kept here, so a later CreateSprite starts without
    // it.
    sprite->SetPlugin(plugin);
    return true;
}

bool CSpriteSurface::ClearPlugin() {
    if (!sprite) return false;
    sprite->ResetPlugin();
    return true;
}

// ---- sizes and bounds

int32_t CSpriteSurface::GetWidth() const {
    if (!sprite) return 0;
    if (useArea) return area.size.width;
    // The canvas counts, margins included: 100 columns of pixels between margins of 10 and 20
    // answer 130, whatever the size of the surface installed.
    if (ICGInfo* info = cgInfo.Get()) return info->GetWidth();
    return sprite->GetSurfaceWidth();
}

int32_t CSpriteSurface::GetHeight() const {
    if (!sprite) return 0;
    if (useArea) return area.size.height;
    if (ICGInfo* info = cgInfo.Get()) return info->GetHeight();
    return sprite->GetSurfaceHeight();
}

bool CSpriteSurface::HasCGMargins() const {
    ICGInfo* info = cgInfo.Get();
    return info && (info->GetLeftMargin() != 0 || info->GetTopMargin() != 0 || info->GetRightMargin() != 0 ||
                    info->GetBottomMargin() != 0);
}

common::CRect CSpriteSurface::GetDirtyRect() const {
    const int32_t w = GetWidth();
    const int32_t h = GetHeight();
    if (w <= 0 || h <= 0) return common::CRect();
    // The dirty bounds include their last pixel, hence the size minus 1 here and the plus 1 in the
    // result. On a width of 8, bounds 5 to 9 are cut to 5 to 7, which gives a width of 3.
    const int32_t right = std::min(dirtyBounds.right, w - 1);
    const int32_t bottom = std::min(dirtyBounds.bottom, h - 1);
    const int32_t left = std::max(dirtyBounds.left, 0);
    const int32_t top = std::max(dirtyBounds.top, 0);
    // Bounds wholly outside end up reversed: on a width of 100, bounds 120 to 130 give right 99
    // and left 120.
    if (right < left || bottom < top) return common::CRect();
    return common::CRect(left, top, right - left + 1, bottom - top + 1);
}

// The point is taken as it comes, even off the surface; GetDirtyRect does the clipping when the
// bounds are read.
void CSpriteSurface::ExtendDirtyBoundsPoint(int32_t x, int32_t y) { ExtendBounds(dirtyBounds, x, y); }

}  // namespace partsengine
