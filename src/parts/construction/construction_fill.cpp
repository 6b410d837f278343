// Surface creation, fills, gradations, colour filters and blurs.
#include <cstdint>

#include "cg/manager/cg_manager.h"
#include "parts/construction/construction_handlers.h"
#include "parts/sprites/construction_limits.h"
#include "parts/sprites/construction_process.h"
#include "parts/sprites/sprite_surface.h"

namespace partsengine {

namespace {

// Runs the steps that create the surface under construction and those that change its pixels in
// place. A creation handler drops the old surface first and makes a new one within the size
// limits, so it has to come before the other handlers, which answer false at once on a target
// without a sprite. Those work on one rectangle, taken by WorkRect from the step or from the whole
// target, and most go through RunOnRect, which runs one operation and writes the failure text. The
// gradations that run downwards are split into rows of height 1, each with its own interpolated
// value. The constants choose the failure text and, but for the percentage, are command codes.
constexpr int32_t kCodeCreateSurface = 0;
constexpr int32_t kCodeCreatePixelOnlySurface = 1;
constexpr int32_t kCodeCreateCGSurface = 2;
constexpr int32_t kCodeFill = 3;
constexpr int32_t kCodeBlendFill = 4;
constexpr int32_t kCodeAlphaFill = 5;
constexpr int32_t kCodeFillWithAlpha = 6;
constexpr int32_t kCodeGradation = 9;
constexpr int32_t kCodeGrayscale = 15;
constexpr int32_t kCodeAdd = 16;
constexpr int32_t kCodeMultiply = 17;
// Both alpha gradations, vertical and horizontal, report their failures under this one code.
constexpr int32_t kCodeAlphaGradation = 25;
constexpr int32_t kCodeHorizontalBlur = 27;
constexpr int32_t kCodeVerticalBlur = 28;
constexpr int32_t kCodeInvert = 132;
constexpr int32_t kNominalPercent = 100;

struct SWorkRect {
    int32_t x, y, w, h;
};

// The rectangle a rectangle command works on, as its failure text prints it.
SWorkRect WorkRect(const CSpriteSurface& target, const CConstructionProcess& step) {
    // For a whole-surface step the position and size stored in the step are ignored, and the size
    // is read from the target at this moment. The sprite must therefore have been checked before.
    if (step.whole) return {0, 0, target.GetWidth(), target.GetHeight()};
    return {step.dest.x, step.dest.y, step.dest.w, step.dest.h};
}

bool HasSprite(const CSpriteSurface& target) { return target.sprite != nullptr; }

// Runs a rectangle operation on the work rectangle; the failure text prints
// the rectangle and the extra values.
template <class Op, class... Extra>
bool RunOnRect(CSpriteSurface& target, const CConstructionProcess& step, int32_t code, Op op, Extra... extra) {
    // This case answers false without a text, since there is no surface whose size a whole-surface
    // step could print.
    if (!HasSprite(target)) return false;
    const SWorkRect r = WorkRect(target, step);
    if (op(r)) return true;
    // The extra values follow the rectangle in the order the caller gave them, so that order has
    // to agree with the text of the code.
    WriteConstructionFailure(code, r.x, r.y, r.w, r.h, extra...);
    return false;
}

// One position of a gradation: a + i * (b - a) / n, formed in 64 bits so
// that hostile values cannot overflow; the result lies between a and b.
int32_t GradationValue(int32_t a, int32_t b, int64_t i, int64_t n) {
    // The division by n, not n - 1, means that the last row stops short of b: from 0 to 255 over 4
    // rows gives 0, 63, 127 and 191. n must not be 0; the callers pass the height from inside a
    // loop that runs only when it is above 0.
    return static_cast<int32_t>(int64_t{a} + i * (int64_t{b} - a) / n);
}

// A row or column at base + i, or false when it lies beyond any surface.
bool Offset(int32_t base, int64_t i, int32_t& out) {
    // Only the upper end is tested because the callers count i up from 0, so the sum cannot fall
    // below base. A base of 2147483647 with i = 1 gives 2147483648 and is refused.
    const int64_t value = int64_t{base} + i;
    if (value > INT32_MAX) return false;
    out = static_cast<int32_t>(value);
    return true;
}

// The one flag picks both the operation and the code of its failure text, so the two cannot drift
// apart.
bool Blur(CSpriteSurface& target, const CConstructionProcess& step, bool vertical) {
    const int32_t code = vertical ? kCodeVerticalBlur : kCodeHorizontalBlur;
    return RunOnRect(
        target, step, code,
        [&](const SWorkRect& r) {
            return vertical ? target.VerticalBlur(r.x, r.y, r.w, r.h, step.blur)
                            : target.HorizontalBlur(r.x, r.y, r.w, r.h, step.blur);
        },
        step.blur);
}

}  // namespace

namespace {

// Logs a surface step past the bounds; its failure text follows.
bool SurfaceStepFits(const CConstructionProcess& step) {
    std::string why;
    if (ConstructionStepFits(step, &why)) return true;
    WriteLogString(common::Format("construction: %s refused", why.c_str()));
    return false;
}

}  // namespace

// The old surface goes even when the new size is then refused, so after a failure the target holds
// neither the old picture nor a half-made new one. A later rectangle step would find no sprite and
// answer false.
bool ExecuteCreateSurface(CSpriteSurface& target, const CConstructionProcess& step) {
    target.Release();
    // The order of the tests matters: a size below 1 ends here without a line about the limits,
    // and the limits are judged before any surface is made.
    if (step.dest.w >= 1 && step.dest.h >= 1 && SurfaceStepFits(step) && target.CreateSurface(step.dest.w, step.dest.h, 0, 0, 0, 255)) {
        return true;
    }
    target.Release();
    WriteConstructionFailure(kCodeCreateSurface, step.dest.w, step.dest.h);
    return false;
}

bool ExecuteCreatePixelOnlySurface(CSpriteSurface& target, const CConstructionProcess& step) {
    target.Release();
    if (step.dest.w >= 1 && step.dest.h >= 1 && SurfaceStepFits(step) && target.CreatePixelOnlySurface(step.dest.w, step.dest.h)) return true;
    target.Release();
    WriteConstructionFailure(kCodeCreatePixelOnlySurface, step.dest.w, step.dest.h);
    return false;
}

namespace {

// A CG at 100 percent on both axes is loaded straight into the target. At another scale it is
// loaded into a temporary, resized there and copied over, so the target receives pixels only at
// the final size.
bool LoadCGIntoSurface(CSpriteSurface& target, const std::string& name) {
    const common::CInterfacePtr<ICGInfo> info = cgmanager::GetCGInfo(name);
    if (!info.IsValid()) return false;
    const int32_t px = info->GetScaleX(), py = info->GetScaleY();
    if (px == kNominalPercent && py == kNominalPercent) return target.LoadCG(name, false);
    CSpriteSurface temporary;
    if (!temporary.LoadCG(name, false)) return false;
    // The product is formed in 64 bits and the division cuts off the fraction: 641 pixels at 50
    // percent become 320.
    const int64_t w = int64_t{px} * info->GetWidth() / kNominalPercent;
    const int64_t h = int64_t{py} * info->GetHeight() / kNominalPercent;
    // This catches a scale of 0 or below, and also a tiny CG whose size is cut to 0, such as 1
    // pixel at 50 percent.
    if (w < 1 || h < 1) return false;
    if (std::string why; !ConstructionSurfaceFits(w, h, &why)) {
        WriteLogString(common::Format("construction: CG %s scaled to %s refused", name.c_str(), why.c_str()));
        return false;
    }
    // Narrowing comes after the limit check, which has to accept the 64-bit sizes first.
    const int32_t nw = static_cast<int32_t>(w), nh = static_cast<int32_t>(h);
    if (!temporary.ResizeSurface(nw, nh)) return false;
    const common::CInterfacePtr<ISurface> source = temporary.GetSurface();
    if (!source.IsValid()) return false;
    // The target gets an alpha map only if the loaded CG has one, since later steps such as
    // ExecuteAlphaFill behave differently without it. The copy covers the full nw by nh area, so
    // the initial zeros serve only as a start value.
    if (temporary.HasAlphaMap()) {
        if (!target.CreateSurface(nw, nh, 0, 0, 0, 0)) return false;
        return target.CopySurface(0, 0, source.Get(), 0, 0, nw, nh);
    }
    if (!target.CreatePixelOnlySurface(nw, nh)) return false;
    return target.CopyColor(0, 0, source.Get(), 0, 0, nw, nh);
}

}  // namespace

bool ExecuteCreateCGSurface(CSpriteSurface& target, const CConstructionProcess& step) {
    target.Release();
    if (LoadCGIntoSurface(target, step.cgName)) return true;
    WriteConstructionFailure(kCodeCreateCGSurface, step.cgName);
    return false;
}

bool ExecuteFill(CSpriteSurface& target, const CConstructionProcess& step) {
    const common::SColor& c = step.color1;
    // The colour is handed over twice: the lambda gives it to the operation, and the trailing
    // arguments give it to the failure text.
    return RunOnRect(
        target, step, kCodeFill,
        [&](const SWorkRect& r) { return target.Fill(r.x, r.y, r.w, r.h, c.r, c.g, c.b); }, c.r, c.g, c.b);
}

bool ExecuteBlendFill(CSpriteSurface& target, const CConstructionProcess& step) {
    const common::SColor& c = step.color1;
    return RunOnRect(
        target, step, kCodeBlendFill,
        [&](const SWorkRect& r) { return target.BlendFill(r.x, r.y, r.w, r.h, c.r, c.g, c.b, c.a); }, c.r, c.g, c.b,
        c.a);
}

// A target without an alpha map is no failure here: a line is logged and true is returned, so the
// steps after it still run. The texts print the value as the step holds it, while the fill uses
// its low byte: 300 is printed but 44 is written, and -1 fills with 255.
bool ExecuteAlphaFill(CSpriteSurface& target, const CConstructionProcess& step) {
    if (!HasSprite(target)) return false;
    const SWorkRect r = WorkRect(target, step);
    if (!target.HasAlphaMap()) {
        WriteLogString(common::Format(ConstructionText(EConstructionText::AlphaFillSkipped), r.x, r.y, r.w, r.h,
                                      step.color1.a));
        return true;
    }
    // The alpha is the value's low byte, not the value clamped.
    if (target.FillAlpha(r.x, r.y, r.w, r.h, step.color1.a & 0xFF)) return true;
    WriteConstructionFailure(kCodeAlphaFill, r.x, r.y, r.w, r.h, step.color1.a);
    return false;
}

bool ExecuteFillWithAlpha(CSpriteSurface& target, const CConstructionProcess& step) {
    if (!HasSprite(target)) return false;
    const SWorkRect r = WorkRect(target, step);
    const common::SColor& c = step.color1;
    if (!target.HasAlphaMap()) {
        WriteLogString(common::Format(ConstructionText(EConstructionText::AlphaIgnored), r.x, r.y, r.w, r.h, c.r, c.g,
                                      c.b, c.a));
        if (!target.Fill(r.x, r.y, r.w, r.h, c.r, c.g, c.b)) {
            WriteConstructionFailure(kCodeFillWithAlpha, r.x, r.y, r.w, r.h, c.r, c.g, c.b, c.a);
            return false;
        }
    }
    if (target.FillWithAlpha(r.x, r.y, r.w, r.h, c.r, c.g, c.b, c.a)) return true;
    WriteConstructionFailure(kCodeFillWithAlpha, r.x, r.y, r.w, r.h, c.r, c.g, c.b, c.a);
    return false;
}

// Rows are filled from the top down and stay filled if a later one fails. A height of 0 or below
// runs no row and counts as success.
bool ExecuteGradation(CSpriteSurface& target, const CConstructionProcess& step) {
    if (!HasSprite(target)) return false;
    const SWorkRect r = WorkRect(target, step);
    const common::SColor& from = step.color1;
    const common::SColor& to = step.color2;
    for (int64_t i = 0; i < r.h; ++i) {
        int32_t y = 0;
        // Offset has to come first, because y is still 0 until it succeeds.
        if (!Offset(r.y, i, y) || !target.Fill(r.x, y, r.w, 1, GradationValue(from.r, to.r, i, r.h),
                                              GradationValue(from.g, to.g, i, r.h),
                                              GradationValue(from.b, to.b, i, r.h))) {
            WriteConstructionFailure(kCodeGradation, r.x, r.y, r.w, r.h);
            return false;
        }
    }
    return true;
}

// Works row by row as ExecuteGradation does, but multiplies the alpha that is there by a value
// between the two alphas instead of writing a colour.
bool ExecuteAlphaGradationVertical(CSpriteSurface& target, const CConstructionProcess& step) {
    if (!HasSprite(target)) return false;
    const SWorkRect r = WorkRect(target, step);
    for (int64_t i = 0; i < r.h; ++i) {
        int32_t y = 0;
        if (!Offset(r.y, i, y) ||
            !target.MultiplyAlpha(r.x, y, r.w, 1, GradationValue(step.color1.a, step.color2.a, i, r.h))) {
            WriteConstructionFailure(kCodeAlphaGradation, r.x, r.y, r.w, r.h);
            return false;
        }
    }
    return true;
}

bool ExecuteAlphaGradationHorizontal(CSpriteSurface& target, const CConstructionProcess& step) {
    if (!HasSprite(target)) return false;
    const SWorkRect r = WorkRect(target, step);
    // The width is tested first, so an empty rectangle succeeds without a call. Otherwise the call
    // has to answer the full width; a smaller count is a failure.
    if (r.w <= 0 || target.MultiplyAlphaAcross(r.x, r.y, r.w, r.h, step.color1.a, step.color2.a) == r.w) return true;
    WriteConstructionFailure(kCodeAlphaGradation, r.x, r.y, r.w, r.h);
    return false;
}

bool ExecuteGrayscaleFilter(CSpriteSurface& target, const CConstructionProcess& step) {
    return RunOnRect(target, step, kCodeGrayscale,
                     [&](const SWorkRect& r) { return target.Grayscale(r.x, r.y, r.w, r.h); });
}

bool ExecuteAddFilter(CSpriteSurface& target, const CConstructionProcess& step) {
    const common::SColor& c = step.color1;
    return RunOnRect(
        target, step, kCodeAdd, [&](const SWorkRect& r) { return target.AddColor(r.x, r.y, r.w, r.h, c.r, c.g, c.b); },
        c.r, c.g, c.b);
}

bool ExecuteMultiplyFilter(CSpriteSurface& target, const CConstructionProcess& step) {
    const common::SColor& c = step.color1;
    return RunOnRect(
        target, step, kCodeMultiply,
        [&](const SWorkRect& r) { return target.MultiplyColor(r.x, r.y, r.w, r.h, c.r, c.g, c.b); }, c.r, c.g, c.b);
}

bool ExecuteHorizontalBlur(CSpriteSurface& target, const CConstructionProcess& step) {
    return Blur(target, step, false);
}

bool ExecuteVerticalBlur(CSpriteSurface& target, const CConstructionProcess& step) { return Blur(target, step, true); }

bool ExecuteInvertFilter(CSpriteSurface& target, const CConstructionProcess& step) {
    return RunOnRect(target, step, kCodeInvert,
                     [&](const SWorkRect& r) { return target.InvertColors(r.x, r.y, r.w, r.h); });
}

}  // namespace partsengine
