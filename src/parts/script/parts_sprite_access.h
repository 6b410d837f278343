// What the library asks of the sprite kinds whose modules register their
// sprites later (the loop CG, text, the two hit shapes): each module hands in one
// accessor for its kind, and until it has, the rows of that kind answer their
// neutral value. The sprite given is always of the accessor's kind (the
// library prepares the state's slot first).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "cg/text/text_property.h"
#include "foundation/values.h"

namespace partsengine {

class CSprite;

// Kind 20.
class ILoopCGSpriteAccess {
public:
    // Loads the CGs of the pattern (formatted with each number through
    // common::Format) aside and swaps them in only when every one loaded.
    virtual bool SetLoopCG(CSprite& sprite, const std::string& pattern, int32_t first, int32_t count,
                           int32_t time) = 0;
    virtual void SetSurfaceArea(CSprite& sprite, const common::CRect& area) = 0;
    virtual common::CRect GetSurfaceArea(CSprite& sprite) = 0;
    virtual std::string GetPattern(CSprite& sprite) = 0;
    virtual int32_t GetFirstNumber(CSprite& sprite) = 0;
    virtual int32_t GetCount(CSprite& sprite) = 0;
    virtual int32_t GetTime(CSprite& sprite) = 0;

protected:
    ~ILoopCGSpriteAccess() = default;
};

// Kind 25. Corners in the order top left, top right, bottom left, bottom
// right, x then y.
class IRectangleDetectionAccess {
public:
    virtual void SetSize(CSprite& sprite, int32_t width, int32_t height) = 0;
    virtual void SetCorners(CSprite& sprite, const std::array<float, 8>& corners) = 0;
    virtual std::array<float, 8> GetCorners(CSprite& sprite) = 0;
    virtual void SetSurfaceArea(CSprite& sprite, const common::CRect& area) = 0;
    virtual common::CRect GetSurfaceArea(CSprite& sprite) = 0;

protected:
    ~IRectangleDetectionAccess() = default;
};

// Kind 27.
class ICGDetectionAccess {
public:
    virtual bool SetCG(CSprite& sprite, const std::string& name) = 0;
    virtual std::string GetName(CSprite& sprite) = 0;
    virtual void SetSurfaceArea(CSprite& sprite, const common::CRect& area) = 0;
    virtual common::CRect GetSurfaceArea(CSprite& sprite) = 0;

protected:
    ~ICGDetectionAccess() = default;
};

// Kind 21. The decoration (main text) and the ruby decoration each hold a
// text property and their spacings; a setter lays the text out again only
// when the value differs, as the sprite decides.
class ITextSpriteAccess {
public:
    enum class EDecoration { Text, Ruby };

    virtual void SetText(CSprite& sprite, const std::string& text) = 0;
    virtual std::string GetText(CSprite& sprite) = 0;
    virtual void AddText(CSprite& sprite, const std::string& text) = 0;
    virtual void RemoveFirstLine(CSprite& sprite) = 0;
    // Stored only when all four are 0 or more.
    virtual void SetSurfaceArea(CSprite& sprite, const common::CRect& area) = 0;
    virtual common::CRect GetSurfaceArea(CSprite& sprite) = 0;
    virtual void ClearHighlights(CSprite& sprite) = 0;
    virtual void AddHighlight(CSprite& sprite, int32_t start, int32_t count, int32_t r, int32_t g, int32_t b) = 0;
    virtual void SetShowNewline(CSprite& sprite, bool show) = 0;
    virtual bool IsShowNewline(CSprite& sprite) = 0;
    virtual void SetCharTime(CSprite& sprite, int32_t time) = 0;
    virtual int32_t GetCharTime(CSprite& sprite) = 0;
    virtual void SetTextPosition(CSprite& sprite, uint8_t position) = 0;
    virtual uint8_t GetTextPosition(CSprite& sprite) = 0;
    virtual void SetTagProcessing(CSprite& sprite, bool enabled) = 0;
    virtual bool IsTagProcessing(CSprite& sprite) = 0;
    virtual void SkipReveal(CSprite& sprite) = 0;
    virtual bool IsRevealFinished(CSprite& sprite) = 0;
    virtual void SetProperty(CSprite& sprite, EDecoration which, const textsurface::CTextSurfaceProperty& property) = 0;
    virtual textsurface::CTextSurfaceProperty GetProperty(CSprite& sprite, EDecoration which) = 0;
    virtual void SetCharSpace(CSprite& sprite, EDecoration which, int32_t space) = 0;
    virtual int32_t GetCharSpace(CSprite& sprite, EDecoration which) = 0;
    virtual void SetLineSpace(CSprite& sprite, int32_t space) = 0;
    virtual int32_t GetLineSpace(CSprite& sprite) = 0;

protected:
    ~ITextSpriteAccess() = default;
};

// Null takes the accessor back. Main thread, at start; each outlives its use.
void SetLoopCGSpriteAccess(ILoopCGSpriteAccess* access);
void SetRectangleDetectionAccess(IRectangleDetectionAccess* access);
void SetCGDetectionAccess(ICGDetectionAccess* access);
void SetTextSpriteAccess(ITextSpriteAccess* access);

}  // namespace partsengine
