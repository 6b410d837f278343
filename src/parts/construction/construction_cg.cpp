// CG steps: parts of a CG copied, blended or painted into the alpha, scaled
// or not, whole CGs blended, and a CG tiled over a rectangle. CGs stored at
// another scale are brought to their nominal size first.
#include <algorithm>
#include <climits>
#include <string>

#include "cg/manager/cg_manager.h"
#include "foundation/format.h"
#include "parts/construction/construction_handlers.h"
#include "parts/sprites/construction_limits.h"
#include "parts/sprites/construction_process.h"
#include "parts/sprites/sprite_surface.h"

namespace partsengine {

namespace {

enum class ECompose { Blend, Copy, AlphaBlend, AlphaPaint };

constexpr int32_t kNominalScale = 100;
constexpr int32_t kInterpolationNearest = 1;
constexpr int32_t kInterpolationBilinear = 2;

struct SScale {
    int32_t px = kNominalScale;
    int32_t py = kNominalScale;
    bool IsNominal() const { return px == kNominalScale && py == kNominalScale; }
};

bool ReadScale(const std::string& name, SScale& scale, int32_t& storedWidth, int32_t& storedHeight) {
    const common::CInterfacePtr<ICGInfo> info = cgmanager::GetCGInfo(name);
    if (!info.IsValid()) return false;
    scale.px = info->GetScaleX();
    scale.py = info->GetScaleY();
    storedWidth = info->GetWidth();
    storedHeight = info->GetHeight();
    // A percentage of 0 or below would divide by zero or mirror; no CG can
    // be shown at such a scale.
    return scale.IsNominal() || (scale.px > 0 && scale.py > 0);
}

// value * 100 / percent or value * percent / 100, or false when it leaves
// the int32 range.
bool Scaled(int32_t value, int64_t multiplier, int64_t divisor, int32_t& out) {
    const int64_t result = int64_t{value} * multiplier / divisor;
    if (result < INT32_MIN || result > INT32_MAX) return false;
    out = static_cast<int32_t>(result);
    return true;
}

// A part scaled to the step's size, or a CG brought to its nominal size from
// the scale it is stored at, is a surface as large as a record or a CG file
// asks: it is bounded as the constructed surface is, before it is made.
bool SurfaceFits(const std::string& name, const char* made, int64_t width, int64_t height) {
    std::string why;
    if (ConstructionSurfaceFits(width, height, &why)) return true;
    WriteLogString(common::Format("construction: CG %s %s %s refused", name.c_str(), made, why.c_str()));
    return false;
}

bool CopyFits(const std::string& name, int64_t width, int64_t height) {
    return SurfaceFits(name, "scaled to", width, height);
}

// So is a part whose window reaches past the CG, which makes the margins
// it covers there.
bool PartFits(const std::string& name, int64_t width, int64_t height) {
    return SurfaceFits(name, "cut to", width, height);
}

bool LoadPart(CSpriteSurface& temporary, const std::string& name, const SScale& scale, int32_t x, int32_t y,
              int32_t w, int32_t h) {
    if (scale.IsNominal()) return temporary.LoadCGForPart(name, common::CRect(x, y, w, h), PartFits);
    int32_t sx = 0, sy = 0, sw = 0, sh = 0;
    if (!Scaled(x, kNominalScale, scale.px, sx) || !Scaled(y, kNominalScale, scale.py, sy) ||
        !Scaled(w, kNominalScale, scale.px, sw) || !Scaled(h, kNominalScale, scale.py, sh)) {
        return false;
    }
    return temporary.LoadCGForPart(name, common::CRect(sx, sy, sw, sh), PartFits);
}

bool LoadCGPart(CSpriteSurface& temporary, const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h) {
    SScale scale;
    int32_t storedWidth = 0, storedHeight = 0;
    if (!ReadScale(name, scale, storedWidth, storedHeight)) return false;
    if (scale.IsNominal()) return LoadPart(temporary, name, scale, x, y, w, h);
    return CopyFits(name, w, h) && LoadPart(temporary, name, scale, x, y, w, h) && temporary.ResizeSurface(w, h);
}

bool LoadScaledCGPart(CSpriteSurface& temporary, const std::string& name, const SStepSource& part,
                      int32_t interpolation, int32_t& width, int32_t& height) {
    SScale scale;
    int32_t storedWidth = 0, storedHeight = 0;
    if (!ReadScale(name, scale, storedWidth, storedHeight)) return false;
    const bool stretched = interpolation == kInterpolationNearest || interpolation == kInterpolationBilinear;
    if (!stretched && !scale.IsNominal()) {
        width = part.sw;
        height = part.sh;
    }
    if ((stretched || !scale.IsNominal()) && !CopyFits(name, width, height)) return false;
    if (!LoadPart(temporary, name, scale, part.sx, part.sy, part.sw, part.sh)) return false;
    if (interpolation == kInterpolationNearest) return temporary.ScaleSurfaceNearest(width, height);
    if (stretched || !scale.IsNominal()) return temporary.ResizeSurface(width, height);
    return true;
}

}  // namespace

// Shared with the tiling commands.
bool LoadWholeCG(CSpriteSurface& temporary, const std::string& name, int32_t& width, int32_t& height) {
    SScale scale;
    int32_t storedWidth = 0, storedHeight = 0;
    if (!ReadScale(name, scale, storedWidth, storedHeight)) return false;
    if (scale.IsNominal()) {
        width = storedWidth;
        height = storedHeight;
        return temporary.LoadCG(name, false);
    }
    if (!Scaled(storedWidth, scale.px, kNominalScale, width) || !Scaled(storedHeight, scale.py, kNominalScale, height) ||
        !CopyFits(name, width, height)) {
        return false;
    }
    return temporary.LoadCG(name, false) && temporary.ResizeSurface(width, height);
}

namespace {

// The source rectangle always starts at the temporary's (0, 0) and is cut
// to its pixels: a part smaller than the composed size is composed where it
// has pixels, and the rest of the target stays as it was.
bool ComposeCG(CSpriteSurface& target, ECompose mode, int32_t x, int32_t y, CSpriteSurface& temporary, int32_t w,
             int32_t h) {
    const common::CInterfacePtr<ISurface> source = temporary.GetSurface();
    if (!source.IsValid()) return false;
    w = std::min(w, source->GetWidth());
    h = std::min(h, source->GetHeight());
    switch (mode) {
    case ECompose::Blend: return target.BlendSurface(x, y, source.Get(), 0, 0, w, h);
    case ECompose::Copy:
        return target.HasAlphaMap() ? target.CopySurface(x, y, source.Get(), 0, 0, w, h)
                                    : target.CopyColor(x, y, source.Get(), 0, 0, w, h);
    case ECompose::AlphaBlend: return target.AlphaBlendSurface(x, y, source.Get(), 0, 0, w, h);
    case ECompose::AlphaPaint: return target.PaintAlphaSurface(x, y, source.Get(), 0, 0, w, h);
    }
    return false;
}

void WritePartialFailure(const CConstructionProcess& step) {
    WriteConstructionFailure(step.command, step.source.sx, step.source.sy, step.source.sw, step.source.sh,
                             step.dest.x, step.dest.y, step.dest.w, step.dest.h);
}

bool Partial(CSpriteSurface& target, const CConstructionProcess& step, ECompose mode) {
    if (!target.sprite) return false;
    const int32_t w = std::min(step.dest.w, step.source.sw), h = std::min(step.dest.h, step.source.sh);
    CSpriteSurface temporary;
    if (!LoadCGPart(temporary, step.cgName, step.source.sx, step.source.sy, w, h) ||
        !ComposeCG(target, mode, step.dest.x, step.dest.y, temporary, w, h)) {
        WritePartialFailure(step);
        return false;
    }
    return true;
}

bool ScaledPartial(CSpriteSurface& target, const CConstructionProcess& step, ECompose mode) {
    if (!target.sprite) return false;
    int32_t w = step.dest.w, h = step.dest.h;
    CSpriteSurface temporary;
    if (!LoadScaledCGPart(temporary, step.cgName, step.source, step.interpolation, w, h) ||
        !ComposeCG(target, mode, step.dest.x, step.dest.y, temporary, w, h)) {
        WritePartialFailure(step);
        return false;
    }
    return true;
}

bool Tile(CSpriteSurface& target, const CConstructionProcess& step, ECompose mode) {
    if (!target.sprite) return false;
    const int32_t px = step.whole ? 0 : step.dest.x, py = step.whole ? 0 : step.dest.y;
    const int32_t pw = step.whole ? target.GetWidth() : step.dest.w;
    const int32_t ph = step.whole ? target.GetHeight() : step.dest.h;
    const auto fail = [&] {
        WriteConstructionFailure(step.command, px, py, pw, ph);
        return false;
    };
    CSpriteSurface temporary;
    int32_t tw = 0, th = 0;
    if (!LoadWholeCG(temporary, step.cgName, tw, th)) return fail();
    // Without a paste width no tile is put; walking the rows would change
    // nothing and could take 2^31 rows.
    if (pw <= 0 || ph <= 0) return true;
    // The walk advances by whole tiles.
    if (tw < 1 || th < 1) return fail();
    const common::CInterfacePtr<ISurface> source = temporary.GetSurface();
    // Positions in 64 bits: a tile past the int32 range is past the target
    // too, and fails as such.
    for (int64_t y = py, rh = ph; rh > 0; y += th, rh -= th) {
        const int32_t rowHeight = static_cast<int32_t>(std::min<int64_t>(th, rh));
        for (int64_t x = px, rw = pw; rw > 0; x += tw, rw -= tw) {
            const int32_t tileWidth = static_cast<int32_t>(std::min<int64_t>(tw, rw));
            if (x > INT32_MAX || y > INT32_MAX ||
                !ComposeCG(target, mode, static_cast<int32_t>(x), static_cast<int32_t>(y), temporary, tileWidth,
                         rowHeight)) {
                return fail();
            }
        }
    }
    return true;
}

}  // namespace

bool ExecuteCGPartialBlend(CSpriteSurface& target, const CConstructionProcess& step) {
    return Partial(target, step, ECompose::Blend);
}
bool ExecuteCGPartialCopy(CSpriteSurface& target, const CConstructionProcess& step) {
    return Partial(target, step, ECompose::Copy);
}
bool ExecuteCGPartialAlphaBlend(CSpriteSurface& target, const CConstructionProcess& step) {
    return Partial(target, step, ECompose::AlphaBlend);
}
bool ExecuteCGPartialAlphaPaint(CSpriteSurface& target, const CConstructionProcess& step) {
    return Partial(target, step, ECompose::AlphaPaint);
}
bool ExecuteCGPartialScaledBlend(CSpriteSurface& target, const CConstructionProcess& step) {
    return ScaledPartial(target, step, ECompose::Blend);
}
bool ExecuteCGPartialScaledCopy(CSpriteSurface& target, const CConstructionProcess& step) {
    return ScaledPartial(target, step, ECompose::Copy);
}
bool ExecuteCGPartialScaledAlphaBlend(CSpriteSurface& target, const CConstructionProcess& step) {
    return ScaledPartial(target, step, ECompose::AlphaBlend);
}
bool ExecuteCGPartialScaledAlphaPaint(CSpriteSurface& target, const CConstructionProcess& step) {
    return ScaledPartial(target, step, ECompose::AlphaPaint);
}

bool ExecuteCGBlend(CSpriteSurface& target, const CConstructionProcess& step) {
    if (!target.sprite) return false;
    CSpriteSurface temporary;
    int32_t w = 0, h = 0;
    if (!LoadWholeCG(temporary, step.cgName, w, h) || !ComposeCG(target, ECompose::Blend, step.dest.x, step.dest.y,
                                                               temporary, w, h)) {
        WriteConstructionFailure(step.command, step.dest.x, step.dest.y);
        return false;
    }
    return true;
}

bool ExecuteCGTileBlend(CSpriteSurface& target, const CConstructionProcess& step) {
    return Tile(target, step, ECompose::Blend);
}
bool ExecuteCGTileCopy(CSpriteSurface& target, const CConstructionProcess& step) {
    return Tile(target, step, ECompose::Copy);
}
bool ExecuteCGTileAlphaBlend(CSpriteSurface& target, const CConstructionProcess& step) {
    return Tile(target, step, ECompose::AlphaBlend);
}
bool ExecuteCGTileAlphaPaint(CSpriteSurface& target, const CConstructionProcess& step) {
    return Tile(target, step, ECompose::AlphaPaint);
}

}  // namespace partsengine
