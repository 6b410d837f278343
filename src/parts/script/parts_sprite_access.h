// What the library asks of the sprite kinds whose modules register their
// sprites later (the loop CG, the two hit shapes): each module hands in one
// accessor for its kind, and until it has, the rows of that kind answer their
// neutral value. The sprite given is always of the accessor's kind (the
// library prepares the state's slot first).
#pragma once

#include <array>
#include <cstdint>
#include <string>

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

// Null takes the accessor back. Main thread, at start; each outlives its use.
void SetLoopCGSpriteAccess(ILoopCGSpriteAccess* access);
void SetRectangleDetectionAccess(IRectangleDetectionAccess* access);
void SetCGDetectionAccess(ICGDetectionAccess* access);

}  // namespace partsengine
