// The accessors of the text sprite, the loop CG and the two hit shapes, over the sprite
// classes themselves: the library installs them when it registers.
#include "parts/script/parts_sprite_adapters.h"

#include "parts/script/parts_sprite_access.h"
#include "parts/sprites/detection_sprites.h"
#include "parts/sprites/loop_cg_sprite.h"
#include "parts/sprites/text_sprite.h"

namespace partsengine {

namespace {

// Passes each call the library makes on a plain CSprite to the concrete sprite class behind it,
// for the text sprite, the loop CG and the two hit shapes. An adapter casts the reference down
// with its As helper, calls the sprite's own method and hands back the answer, changing only
// names, argument layout or number types on the way. The casts are unchecked, so the sprite must
// already be of the adapter's kind. The adapters have no fields, so one global object per kind
// serves every sprite; the library reaches them only once InstallSpriteAccessors has registered
// them.
CTextSprite& AsText(CSprite& sprite) { return static_cast<CTextSprite&>(sprite); }
CRectangleDetectionSprite& AsRectangle(CSprite& sprite) { return static_cast<CRectangleDetectionSprite&>(sprite); }
CCGDetectionSprite& AsCGShape(CSprite& sprite) { return static_cast<CCGDetectionSprite&>(sprite); }
CLoopCGSprite& AsLoopCG(CSprite& sprite) { return static_cast<CLoopCGSprite&>(sprite); }

class CTextSpriteAdapter final : public ITextSpriteAccess {
public:
    // The interface's own destructor is protected and not virtual, so code holding only the
    // interface pointer cannot delete an adapter through it.
    virtual ~CTextSpriteAdapter() = default;
    void SetText(CSprite& s, const std::string& text) override { AsText(s).SetText(text); }
    std::string GetText(CSprite& s) override { return AsText(s).GetText(); }
    void AddText(CSprite& s, const std::string& text) override { AsText(s).AppendText(text); }
    void RemoveFirstLine(CSprite& s) override { AsText(s).RemoveFirstLine(); }
    void SetSurfaceArea(CSprite& s, const common::CRect& a) override {
        // The sprite takes four numbers, so the rectangle is unpacked as x, y, width, height. The
        // interface returns nothing, so the sprite's result is dropped; a caller that must know
        // which area is in force reads it back with GetSurfaceArea.
        static_cast<void>(AsText(s).SetSurfaceArea(a.pos.x, a.pos.y, a.size.width, a.size.height));
    }
    common::CRect GetSurfaceArea(CSprite& s) override { return AsText(s).GetSurfaceArea(); }
    void ClearHighlights(CSprite& s) override { AsText(s).ClearHighlights(); }
    void AddHighlight(CSprite& s, int32_t start, int32_t count, int32_t r, int32_t g, int32_t b) override {
        static_cast<void>(AsText(s).AddHighlight(start, count, r, g, b));
    }
    void SetShowNewline(CSprite& s, bool show) override { AsText(s).SetShowNewline(show); }
    bool IsShowNewline(CSprite& s) override { return AsText(s).GetShowNewline(); }
    void SetCharTime(CSprite& s, int32_t time) override { AsText(s).SetCharTime(time); }
    int32_t GetCharTime(CSprite& s) override { return AsText(s).GetCharTime(); }
    void SetTextPosition(CSprite& s, uint8_t position) override { AsText(s).SetTextPosition(position); }
    // The cast narrows to 8 bits. A position that came in through SetTextPosition fits, as it was
    // a uint8_t there too.
    uint8_t GetTextPosition(CSprite& s) override { return uint8_t(AsText(s).GetTextPosition()); }
    void SetTagProcessing(CSprite& s, bool enabled) override { AsText(s).SetTagEnabled(enabled); }
    bool IsTagProcessing(CSprite& s) override { return AsText(s).GetTagEnabled(); }
    void SkipReveal(CSprite& s) override { AsText(s).FinishReveal(); }
    bool IsRevealFinished(CSprite& s) override { return AsText(s).IsRevealFinished(); }
    void SetProperty(CSprite& s, EDecoration which, const textsurface::CTextSurfaceProperty& property) override {
        // Every value other than Text goes to the ruby, here and in the other three methods that
        // take a decoration. A third EDecoration value would need its own branch in all four.
        if (which == EDecoration::Text)
            AsText(s).SetTextProperty(property);
        else
            AsText(s).SetRubyTextProperty(property);
    }
    textsurface::CTextSurfaceProperty GetProperty(CSprite& s, EDecoration which) override {
        return which == EDecoration::Text ? AsText(s).GetTextProperty() : AsText(s).GetRubyTextProperty();
    }
    void SetCharSpace(CSprite& s, EDecoration which, int32_t space) override {
        if (which == EDecoration::Text)
            AsText(s).SetCharSpace(space);
        else
            AsText(s).SetRubyCharSpace(space);
    }
    int32_t GetCharSpace(CSprite& s, EDecoration which) override {
        return which == EDecoration::Text ? AsText(s).GetCharSpace() : AsText(s).GetRubyCharSpace();
    }
    // Line spacing takes no decoration: the sprite has one value, while character spacing is kept
    // apart for text and ruby.
    void SetLineSpace(CSprite& s, int32_t space) override { AsText(s).SetLineSpace(space); }
    int32_t GetLineSpace(CSprite& s) override { return AsText(s).GetLineSpace(); }
};

class CRectangleDetectionAdapter final : public IRectangleDetectionAccess {
public:
    virtual ~CRectangleDetectionAdapter() = default;
    void SetSize(CSprite& s, int32_t width, int32_t height) override { AsRectangle(s).SetRectangle(width, height); }
    void SetCorners(CSprite& s, const std::array<float, 8>& c) override {
        // The sprite takes whole numbers, so the casts cut each fraction towards zero: 12.7
        // becomes 12 and -0.5 becomes 0. The order stays x then y for top left, top right, bottom
        // left, bottom right.
        AsRectangle(s).SetCorners(int32_t(c[0]), int32_t(c[1]), int32_t(c[2]), int32_t(c[3]), int32_t(c[4]),
                                  int32_t(c[5]), int32_t(c[6]), int32_t(c[7]));
    }
    std::array<float, 8> GetCorners(CSprite& s) override {
        std::array<float, 8> values{};
        const CRectangleDetectionSprite::Corners& corners = AsRectangle(s).GetCorners();
        for (size_t i = 0; i < corners.size(); ++i) {
            // Corner i fills entries 2i and 2i + 1, the layout SetCorners takes: corner 2, the
            // bottom left, lands in entries 4 and 5. The array has room for four corners, so the
            // sprite's Corners must not grow beyond that.
            values[i * 2] = corners[i].x;
            values[i * 2 + 1] = corners[i].y;
        }
        return values;
    }
    void SetSurfaceArea(CSprite& s, const common::CRect& a) override {
        AsRectangle(s).SetSurfaceArea(a.pos.x, a.pos.y, a.size.width, a.size.height);
    }
    common::CRect GetSurfaceArea(CSprite& s) override { return AsRectangle(s).GetSurfaceArea(); }
};

class CCGDetectionAdapter final : public ICGDetectionAccess {
public:
    virtual ~CCGDetectionAdapter() = default;
    bool SetCG(CSprite& s, const std::string& name) override { return AsCGShape(s).SetCG(name); }
    std::string GetName(CSprite& s) override { return AsCGShape(s).GetCGName(); }
    void SetSurfaceArea(CSprite& s, const common::CRect& a) override {
        AsCGShape(s).SetSurfaceArea(a.pos.x, a.pos.y, a.size.width, a.size.height);
    }
    common::CRect GetSurfaceArea(CSprite& s) override { return AsCGShape(s).GetSurfaceArea(); }
};

class CLoopCGAdapter final : public ILoopCGSpriteAccess {
public:
    virtual ~CLoopCGAdapter() = default;
    bool SetLoopCG(CSprite& s, const std::string& pattern, int32_t first, int32_t count, int32_t time) override {
        // The sprite's answer goes back unchanged, so the caller learns whether the whole pattern
        // loaded; the swap itself is the sprite's work.
        return AsLoopCG(s).SetLoopCG(pattern, first, count, time);
    }
    void SetSurfaceArea(CSprite& s, const common::CRect& a) override {
        AsLoopCG(s).SetSurfaceArea(a.pos.x, a.pos.y, a.size.width, a.size.height);
    }
    common::CRect GetSurfaceArea(CSprite& s) override { return AsLoopCG(s).GetSurfaceArea(); }
    std::string GetPattern(CSprite& s) override { return AsLoopCG(s).GetPattern(); }
    int32_t GetFirstNumber(CSprite& s) override { return AsLoopCG(s).GetFirst(); }
    int32_t GetCount(CSprite& s) override { return AsLoopCG(s).GetCount(); }
    // The interface names no unit for the time; the sprite's getter shows that it is milliseconds.
    int32_t GetTime(CSprite& s) override { return AsLoopCG(s).GetMilliseconds(); }
};

// These have static storage because registration hands out their bare addresses, which must stay
// good for as long as the library may call through them.
CTextSpriteAdapter g_textAdapter;
CLoopCGAdapter g_loopCGAdapter;
CRectangleDetectionAdapter g_rectangleAdapter;
CCGDetectionAdapter g_cgShapeAdapter;

}  // namespace

// Until this has run, the rows of these four kinds answer their neutral value. A further sprite
// kind needs an adapter class, a global object and a line here.
void InstallSpriteAccessors() {
    SetTextSpriteAccess(&g_textAdapter);
    SetLoopCGSpriteAccess(&g_loopCGAdapter);
    SetRectangleDetectionAccess(&g_rectangleAdapter);
    SetCGDetectionAccess(&g_cgShapeAdapter);
}

}  // namespace partsengine
