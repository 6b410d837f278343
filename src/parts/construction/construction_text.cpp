// Text steps: a text composed glyph by glyph at a running pen, line feeds
// starting new lines and runs of dashes drawn as one dash.
#include <algorithm>
#include <string>
#include <vector>

#include "cg/text/text_surface_cache.h"
#include "foundation/format.h"
#include "foundation/strings.h"
#include "parts/construction/construction_handlers.h"
#include "parts/core/game_texts.h"
#include "parts/sprites/construction_limits.h"
#include "parts/sprites/construction_process.h"
#include "parts/sprites/sprite_surface.h"

namespace partsengine {

namespace {

enum class EGlyphCompose { Blend, Copy, AlphaBlend, AlphaPaint };

// The dash of the game's code page, which a run joins into one line.
const std::string& DashCharacter() {
    static const std::string dash = ToGameText("―");
    return dash;
}

// Characters one by one; a lead byte at the very end stands alone.
std::vector<std::string> SplitTextCharacters(const std::string& text) {
    std::vector<std::string> characters;
    for (size_t i = 0; i < text.size();) {
        const size_t length = common::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
        characters.push_back(text.substr(i, length));
        i += length;
    }
    return characters;
}

int32_t CharWidth(const textsurface::CTextSurfaceProperty& property, const std::string& character) {
    int32_t width = 0;
    textsurface::GetCharCellWidth(property, character, width);
    return width;
}

// The run's width in 64 bits: a hostile spacing must not wrap it into a
// plausible size.
int64_t MeasureDashRun(int64_t count, const textsurface::CTextSurfaceProperty& property, int32_t spacing) {
    const int64_t dash = std::max(CharWidth(property, DashCharacter()), 0);
    return count * (dash + spacing) - spacing;
}

bool ComposeGlyph(CSpriteSurface& target, EGlyphCompose mode, int32_t x, int32_t y, ISurface* glyph, int32_t w,
             int32_t h) {
    switch (mode) {
    case EGlyphCompose::Blend: return target.BlendSurface(x, y, glyph, 0, 0, w, h);
    case EGlyphCompose::Copy:
        return target.HasAlphaMap() ? target.CopySurface(x, y, glyph, 0, 0, w, h)
                                    : target.CopyColor(x, y, glyph, 0, 0, w, h);
    case EGlyphCompose::AlphaBlend: return target.AlphaBlendSurface(x, y, glyph, 0, 0, w, h);
    case EGlyphCompose::AlphaPaint: return target.PaintAlphaSurface(x, y, glyph, 0, 0, w, h);
    }
    return false;
}

// The part of a w x h picture at the pen that lies left of and above the
// target's far edges; never negative.
int32_t Visible(int64_t extent, int64_t targetExtent, int64_t pen) {
    return static_cast<int32_t>(std::clamp<int64_t>(std::min(extent, targetExtent - pen), 0, INT32_MAX));
}

bool WriteText(CSpriteSurface& target, const CConstructionProcess& step, EGlyphCompose mode) {
    if (!target.sprite) return false;
    const int64_t targetWidth = target.GetWidth(), targetHeight = target.GetHeight();
    const std::vector<std::string> characters = SplitTextCharacters(step.text);
    CSpriteSurface glyph;
    glyph.textProperty = step.textProperty;
    const int64_t lineHeight = step.textProperty.GetCellSize();
    // Pens in 64 bits: a long text with hostile spacings walks far off the
    // surface, where nothing is drawn.
    int64_t penX = step.dest.x, penY = step.dest.y;
    const auto onSurface = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
    bool error = false;
    for (size_t i = 0; i < characters.size(); ++i) {
        const std::string& character = characters[i];
        if (character == "\n") {
            penY += lineHeight + step.lineSpacing;
            penX = step.dest.x;
            continue;
        }
        if (character == DashCharacter()) {
            size_t count = 1;
            while (i + count < characters.size() && characters[i + count] == DashCharacter()) ++count;
            i += count - 1;
            const int64_t width = MeasureDashRun(static_cast<int64_t>(count), glyph.textProperty, step.charSpacing);
            // The spacing widens the run's surface: a record's spacing could
            // ask for gigabytes.
            std::string why;
            if (width >= 1 && !ConstructionSurfaceFits(width, lineHeight, &why)) {
                WriteLogString(common::Format("construction: a run of dashes on %s refused", why.c_str()));
                error = true;
                break;
            }
            if (width < 1 || !glyph.CreateDashSurface(static_cast<int32_t>(width), static_cast<int32_t>(lineHeight))) {
                error = true;
                break;
            }
            const int32_t w = Visible(width, targetWidth, penX), h = Visible(lineHeight, targetHeight, penY);
            const common::CInterfacePtr<ISurface> dash = glyph.GetSurface();
            if (onSurface(penX) && onSurface(penY)) {
                (void)ComposeGlyph(target, mode, static_cast<int32_t>(penX), static_cast<int32_t>(penY), dash.Get(), w, h);
            }
            penX += w + int64_t{step.charSpacing};
            continue;
        }
        if (!glyph.CreateTextSurface(character)) {
            // Nothing rendered: nothing composed, but the layout goes on as
            // if the character were there.
            penX += CharWidth(glyph.textProperty, character) + int64_t{step.charSpacing};
            continue;
        }
        const common::CInterfacePtr<ISurface> drawn = glyph.GetSurface();
        const int64_t gw = glyph.GetWidth(), gh = glyph.GetHeight();
        if (onSurface(penX) && onSurface(penY)) {
            (void)ComposeGlyph(target, mode, static_cast<int32_t>(penX), static_cast<int32_t>(penY), drawn.Get(),
                          Visible(gw, targetWidth, penX), Visible(gh, targetHeight, penY));
        }
        penX += gw + step.charSpacing;
    }
    glyph.Release();
    if (!error) return true;
    WriteConstructionFailure(step.command, step.dest.x, step.dest.y, step.text);
    return false;
}

}  // namespace

bool ExecuteTextBlend(CSpriteSurface& target, const CConstructionProcess& step) {
    return WriteText(target, step, EGlyphCompose::Blend);
}

bool ExecuteTextCopy(CSpriteSurface& target, const CConstructionProcess& step) {
    return WriteText(target, step, EGlyphCompose::Copy);
}

bool ExecuteTextAlphaBlend(CSpriteSurface& target, const CConstructionProcess& step) {
    return WriteText(target, step, EGlyphCompose::AlphaBlend);
}

bool ExecuteTextAlphaPaint(CSpriteSurface& target, const CConstructionProcess& step) {
    return WriteText(target, step, EGlyphCompose::AlphaPaint);
}

}  // namespace partsengine
