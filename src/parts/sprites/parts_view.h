// The view of every component of type 18 and above: the joint between the
// component tree and the part object. Once per frame it draws the part with
// the component's draw state; it answers hit tests, sizes and the shown state
// to the input and layout code, carries the component's focus, plays the
// cursor-over sound, stores the part with the component, and offers one
// accessor per sprite property. Each accessor of sprite kind K first makes
// the state's sprite one of kind K (a new, empty one when it was of another
// kind; getters too, which then answer the new sprite's defaults).
//
// State arguments outside 0..3 reach no sprite: nothing is made, getters
// answer the kind's defaults and setters false.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cg/text/text_property.h"
#include "foundation/interface.h"
#include "parts/core/gui_view.h"
#include "parts/core/parts_controller.h"
#include "parts/sprites/ll_parts.h"

class IGraphPlugin;
namespace dalvet {
class CSprite;
}

namespace partsengine {

class CCGDetectionSprite;
class CCGSprite;
class CConstructionProcess;
class CConstructionSprite;
class C3DLayerSprite;
class CMovieSprite;
class CHGaugeSprite;
class CLoopCGSprite;
class CNumeralSprite;
class CTextSprite;
class CPartsController;
class CRectangleDetectionSprite;
class IAddConstructionPartsProcess;
class IFlatSpriteControl;

class CGUIPartsView final : public common::SuicideRefCounter<CGUIView>, public IPartsControllerOwner {
public:
    // The part object and the controller are made with the view; the view is
    // the controller's first observer and the component the view's.
    explicit CGUIPartsView(CGUIComponent& component);
    // Leaves the controller, which may outlive it in a layer's input targets.
    ~CGUIPartsView() override;
    CGUIPartsView(const CGUIPartsView&) = delete;
    CGUIPartsView& operator=(const CGUIPartsView&) = delete;

    // ---- the view operations
    int32_t GetType(int32_t state) override;
    int32_t GetViewType() override;
    void OnDescendantEvent(CGUIComponent*, IEventSender*, IEventArgs*) override {}
    uint32_t GetHeardDescendantEvents() override { return 0; }
    // Focus and LostFocus stop here; every other event of the controller
    // goes on to the component.
    void OnEvent(IEventSender* sender, IEventArgs* args) override;
    void Update(int32_t time, const SDrawState& drawState, int32_t growWidth, int32_t growHeight) override;
    bool IsSteady() override;
    bool HasFocus() override;
    void SetFocus(bool focus) override;
    void GetSize(int32_t& width, int32_t& height, int32_t state) override;
    int32_t GetWidth(int32_t state) override { return m_parts->GetWidth(state); }
    int32_t GetHeight(int32_t state) override { return m_parts->GetHeight(state); }
    float GetScaleX(int32_t state) override { return m_parts->GetScaleX(state); }
    float GetScaleY(int32_t state) override { return m_parts->GetScaleY(state); }
    // Locked while the model's extra flag is set; restarts the sprite of a
    // state that becomes the shown one.
    void SetState(int32_t state) override;
    int32_t GetState() override;
    void BeginTextInput() override {}
    void EndTextInput() override {}
    void CollectInputTargets(std::vector<CPartsController*>& list, std::vector<CPartsController*>& secondList,
                             bool second) override;
    // With collect the part object joins the list; without it its sprites go
    // to the frame's draw list at once.
    void CollectParts(std::vector<CLLParts*>& list, bool collect) override;
    // The state's sprite hit test inside the clip rectangle, and inside the
    // alpha clipper's pixels when there is one. The flag is the state asked
    // for (1 from the layers).
    bool HitTest(int32_t x, int32_t y, bool flag) override;
    bool IsCursorOn() override;
    void SuspendTexture() override { m_parts->SuspendTextures(); }
    void ResumeTexture() override { m_parts->ResumeTextures(); }
    bool SaveModel(fileimage::CFileImageMaker& maker) override { return m_parts->Save(maker); }
    bool DumpModel(const std::string& indent, std::string& out, const SDumpContext&) override {
        return m_parts->DumpText(indent, out);
    }

    // ---- the parts view's own operations
    void PrepareSprite(int32_t kind, int32_t state) { m_parts->PrepareSprite(kind, state); }
    CLLParts& GetParts() const { return *m_parts.Get(); }
    const std::shared_ptr<CPartsController>& GetController() const { return m_controller; }
    CEventSubject& Subject() { return m_subject; }
    // ---- the input state's owner
    CGUIComponent* GetInputComponent() override { return m_component; }
    bool PlayCursorOnSound() override;
    bool PlayClickSound() override { return m_parts->PlayClickSound(); }
    bool ReportsClickedNumber() override { return reportsClickedNumber; }
    void SetReportsClickedNumber(bool reports) override { reportsClickedNumber = reports; }
    // State 1 becomes a rectangle detection shape of that size.
    void SetDetectionRectangle(int32_t width, int32_t height) override { SetRectangleDetection(width, height, 1); }
    // The 2D sprite of state 1 when its kind shows a sprite surface; empty
    // otherwise.
    std::shared_ptr<dalvet::CSprite> GetSurface();
    // Whether the state's picture is still loading.
    bool IsSurfaceEmpty(int32_t state);
    bool HitTestState(int32_t x, int32_t y, int32_t state, bool pixelTest);
    bool LoadEX(int32_t componentVersion, int32_t activityVersion, const common::CEXTreeReader& tree) {
        return m_parts->LoadEX(componentVersion, activityVersion, tree);
    }
    // The state's sprite made a CG sprite; null outside 0..3.
    CCGSprite* GetCGSprite(int32_t state);

    // ---- CG sprite, kind 19
    bool SetCG(const std::string& name, int32_t transform, int32_t state);
    bool SetCGByName(const std::string& name, int32_t state);
    std::string GetCGName(int32_t state);
    int32_t GetCGTransform(int32_t state);
    // A negative value leaves the area as it was (and still answers true).
    bool SetCGSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height, int32_t state);
    bool GetCGSurfaceArea(int32_t& x, int32_t& y, int32_t& width, int32_t& height, int32_t state);

    // ---- text sprite, kind 21
    // The state's sprite made a text sprite; null outside 0..3.
    CTextSprite* GetTextSprite(int32_t state);
    bool SetText(const std::string& text, int32_t state);
    std::string GetText(int32_t state);
    bool AddText(const std::string& text, int32_t state);
    bool RemoveFirstTextLine(int32_t state);
    // A negative value is refused with false.
    bool SetTextSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height, int32_t state);
    bool GetTextSurfaceArea(int32_t& x, int32_t& y, int32_t& width, int32_t& height, int32_t state);
    // Replaces every range by this one.
    bool AddTextHighlight(int32_t start, int32_t length, int32_t r, int32_t g, int32_t b, int32_t state);
    bool AddTextHighlightRange(int32_t start, int32_t length, int32_t r, int32_t g, int32_t b, int32_t state);
    bool ClearTextHighlights(int32_t state);
    bool SetTextShowNewline(bool on, int32_t state);
    bool GetTextShowNewline(int32_t state);
    bool SetTextCharTime(int32_t milliseconds, int32_t state);
    int32_t GetTextCharTime(int32_t state);
    bool SetTextPosition(int32_t code, int32_t state);
    int32_t GetTextPosition(int32_t state);
    bool SetTextTagEnabled(bool on, int32_t state);
    bool GetTextTagEnabled(int32_t state);
    bool FinishTextReveal(int32_t state);
    bool IsTextRevealFinished(int32_t state);
    bool SetTextProperty(const textsurface::CTextSurfaceProperty& property, int32_t state);
    textsurface::CTextSurfaceProperty GetTextProperty(int32_t state);
    bool SetTextFontType(int32_t type, int32_t state);
    bool SetTextFontSize(int32_t size, int32_t state);
    bool SetTextColor(int32_t r, int32_t g, int32_t b, int32_t state);
    bool SetTextWeight(float weight, int32_t state);
    bool SetTextEdgeColor(int32_t r, int32_t g, int32_t b, int32_t state);
    bool SetTextEdgeWidth(float width, int32_t state);
    bool SetTextCharSpace(int32_t space, int32_t state);
    bool SetTextLineSpace(int32_t space, int32_t state);
    int32_t GetTextCharSpace(int32_t state);
    int32_t GetTextLineSpace(int32_t state);
    bool SetRubyTextProperty(const textsurface::CTextSurfaceProperty& property, int32_t state);
    textsurface::CTextSurfaceProperty GetRubyTextProperty(int32_t state);
    bool SetRubyCharSpace(int32_t space, int32_t state);
    int32_t GetRubyCharSpace(int32_t state);
    // These two always act on the state-1 sprite.
    bool SetRubyLineSpace(int32_t space);
    bool SetTextWrapSize(int32_t size);

    // ---- numeral sprite, kind 24
    // The state's sprite made a numeral sprite; null outside 0..3.
    CNumeralSprite* GetNumeralSprite(int32_t state);
    bool SetNumeralCG(const std::string& name, int32_t state);
    std::string GetNumeralCGName(int32_t state);
    bool GetNumeralWidthList(std::vector<int32_t>& widths, int32_t state);
    bool SetNumeralTextProperty(const textsurface::CTextSurfaceProperty& property, int32_t state);
    textsurface::CTextSurfaceProperty GetNumeralTextProperty(int32_t state);
    bool SetNumeralFullWidth(bool on, int32_t state);
    bool GetNumeralFullWidth(int32_t state);
    // Always rebuilds, even for an equal value.
    bool SetNumeralValue(int32_t value, int32_t state);
    int32_t GetNumeralValue(int32_t state);
    bool SetNumeralComma(bool on, int32_t state);
    bool GetNumeralComma(int32_t state);
    bool SetNumeralCharSpace(int32_t space, int32_t state);
    int32_t GetNumeralCharSpace(int32_t state);
    bool SetNumeralDigitCount(int32_t count, int32_t state);
    int32_t GetNumeralDigitCount(int32_t state);
    bool SetNumeralDisplayType(int32_t type, int32_t state);
    int32_t GetNumeralDisplayType(int32_t state);
    bool SetNumeralZeroPadding(bool on, int32_t state);
    bool GetNumeralZeroPadding(int32_t state);
    // Stored and dirty when any value differs.
    bool SetNumeralSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height, int32_t state);
    bool GetNumeralSurfaceArea(int32_t& x, int32_t& y, int32_t& width, int32_t& height, int32_t state);
    // ---- rectangle detection sprite, kind 25
    CRectangleDetectionSprite* GetRectangleDetectionSprite(int32_t state);
    // Rectangle mode, sized width x height (refitted by the part on each draw).
    bool SetRectangleDetection(int32_t width, int32_t height, int32_t state);
    // Quadrilateral mode: top left, top right, bottom left, bottom right.
    bool SetRectangleDetectionCorners(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                      int32_t x3, int32_t y3, int32_t state);
    // The corners in the same order, x then y, truncated; zeros outside 0..3.
    std::array<int32_t, 8> GetRectangleDetectionCorners(int32_t state);
    // Stored as given, negative values too.
    bool SetRectangleDetectionSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height, int32_t state);
    bool GetRectangleDetectionSurfaceArea(int32_t& x, int32_t& y, int32_t& width, int32_t& height, int32_t state);

    // ---- CG detection sprite, kind 27
    CCGDetectionSprite* GetCGDetectionSprite(int32_t state);
    bool SetCGDetection(const std::string& name, int32_t state);
    std::string GetCGDetectionName(int32_t state);
    // Stored (and the sprite dirty) when any value differs.
    bool SetCGDetectionSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height, int32_t state);
    bool GetCGDetectionSurfaceArea(int32_t& x, int32_t& y, int32_t& width, int32_t& height, int32_t state);

    // ---- loop CG sprite, kind 20
    bool SetLoopCG(const std::string& pattern, int32_t first, int32_t count, int32_t milliseconds, int32_t state);
    std::string GetLoopCGName(int32_t state);
    int32_t GetLoopCGStart(int32_t state);
    int32_t GetLoopCGCount(int32_t state);
    int32_t GetLoopCGTime(int32_t state);
    // Stored, negative values included, and dirty when any value differs.
    bool SetLoopCGSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height, int32_t state);
    bool GetLoopCGSurfaceArea(int32_t& x, int32_t& y, int32_t& width, int32_t& height, int32_t state);

    // ---- horizontal and vertical gauge sprites, kinds 22 and 23
    // The state's sprite made a gauge of the kind (22 or 23); null outside
    // 0..3.
    CHGaugeSprite* GetGaugeSprite(int32_t kind, int32_t state);
    bool SetHGaugeCG(const std::string& name, int32_t state);
    bool SetHGaugeValue(float numerator, float denominator, int32_t state);
    std::string GetHGaugeCGName(int32_t state);
    // Answers the flag.
    bool SetHGaugeReverse(bool on, int32_t state);
    bool GetHGaugeReverse(int32_t state);
    bool SetHGaugeSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height, int32_t state);
    bool GetHGaugeSurfaceArea(int32_t& x, int32_t& y, int32_t& width, int32_t& height, int32_t state);
    bool SetVGaugeCG(const std::string& name, int32_t state);
    bool SetVGaugeValue(float numerator, float denominator, int32_t state);
    std::string GetVGaugeCGName(int32_t state);
    bool SetVGaugeReverse(bool on, int32_t state);
    bool GetVGaugeReverse(int32_t state);
    bool SetVGaugeSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height, int32_t state);
    bool GetVGaugeSurfaceArea(int32_t& x, int32_t& y, int32_t& width, int32_t& height, int32_t state);

    // ---- construction sprite, kind 26, by state
    bool ClearConstruction(int32_t state);
    bool AddConstructionCreatePixelOnlySurface(int32_t width, int32_t height, int32_t state);
    bool AddConstructionCreateCGSurface(const std::string& name, int32_t state);
    bool AddConstructionTextBlend(int32_t x, int32_t y, const std::string& text,
                                  const textsurface::CTextSurfaceProperty& property, int32_t charSpace,
                                  int32_t lineSpace, int32_t state);
    bool BuildConstruction(int32_t state);
    bool BuildConstructionAsync(int32_t state);
    // Ignored when any value is negative.
    bool SetConstructionSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height, int32_t state);
    bool GetConstructionSurfaceArea(int32_t& x, int32_t& y, int32_t& width, int32_t& height, int32_t state);
    int32_t GetConstructionProcessCount(int32_t state);
    bool AddConstructionStep(const CConstructionProcess& step, int32_t state);
    // A default step (command -1) for an index outside the list.
    bool GetConstructionStep(int32_t index, CConstructionProcess& step, int32_t state);
    // The state-1 builders the control views draw with; each forwards to
    // the construction sprite's builder of the same name.
    bool AddConstructionCreateSurface(int32_t width, int32_t height);
    bool AddConstructionFill(int32_t x, int32_t y, int32_t width, int32_t height, int32_t r, int32_t g, int32_t b);
    bool AddConstructionBlendFill(int32_t x, int32_t y, int32_t width, int32_t height, int32_t r, int32_t g,
                                  int32_t b);
    bool AddConstructionAlphaFill(int32_t x, int32_t y, int32_t width, int32_t height, int32_t a);
    bool AddConstructionFillWithAlpha(int32_t x, int32_t y, int32_t width, int32_t height, int32_t r, int32_t g,
                                      int32_t b, int32_t a);
    // A one-pixel outline.
    bool AddConstructionDrawRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t r, int32_t g,
                                 int32_t b);
    bool AddConstructionCGPartialCopy(const std::string& name, int32_t x, int32_t y, int32_t width, int32_t height,
                                      int32_t sx, int32_t sy, int32_t sw, int32_t sh);
    bool AddConstructionTextCopy(int32_t x, int32_t y, const std::string& text,
                                 const textsurface::CTextSurfaceProperty& property, int32_t charSpace,
                                 int32_t lineSpace);
    bool AddConstructionAlphaGradationVertical(int32_t x, int32_t y, int32_t width, int32_t height, int32_t a,
                                               int32_t a2);
    bool AddConstructionAlphaGradationHorizontal(int32_t x, int32_t y, int32_t width, int32_t height, int32_t a,
                                                 int32_t a2);
    // The procedure appends its own steps to the part; no sprite is made
    // here. A null procedure does nothing. True.
    bool AddConstructionProcess(IAddConstructionPartsProcess* procedure, int32_t width, int32_t height,
                                int32_t state);

    // ---- flat sprite, kind 28
    // The state's sprite made a flat sprite; null outside 0..3, and while
    // kind 28 is not yet registered by the flat module (its stand-in has no
    // flat operations).
    IFlatSpriteControl* GetFlatSprite(int32_t state);

    // ---- 3D layer sprite, kind 29
    bool Bind3DLayer(int32_t state);
    bool Unbind3DLayer(int32_t state);
    // -1 while unbound.
    int32_t Get3DLayerPluginNumber(int32_t state);
    // The plug-in shown by the state-1 sprite when it is a 3D layer sprite
    // (nothing is made here); false otherwise. Detach takes the plug-in, and
    // answers true, only when it is the one shown.
    bool SetSpritePlugin(IGraphPlugin* plugin);
    bool ClearSpritePlugin();
    bool DetachSpritePlugin(IGraphPlugin* plugin);

    // ---- movie sprite, kind 30
    bool SetMovie(const std::string& file, int32_t soundID, int32_t soundGroup, int32_t r, int32_t g, int32_t b,
                  int32_t state);
    bool ReleaseMovie(int32_t state);
    // False without a movie.
    bool PlayMovie(int32_t position, int32_t state);
    void StopMovieAt(int32_t position, int32_t state);
    // True without a movie.
    bool IsMovieEnd(int32_t state);
    // Milliseconds; 0 without a movie.
    int32_t GetMovieLength(int32_t state);
    int32_t GetMoviePosition(int32_t state);

    // Whether a click on the part is reported with its number; the input
    // controller clears it on a layer's auxiliary root.
    bool reportsClickedNumber = true;
    // Set on a new view; a control clears it on the parts views it makes
    // for its own children.
    bool fresh = true;

private:
    // The parent part's state for a child that cannot be clicked itself,
    // and the fallback flag from the model.
    void PreDraw();
    CLoopCGSprite* GetLoopCGSprite(int32_t state);
    CConstructionSprite* GetConstructionSprite(int32_t state);
    C3DLayerSprite* Get3DLayerSprite(int32_t state);
    CMovieSprite* GetMovieSprite(int32_t state);
    // The state-1 sprite when it is a 3D layer sprite.
    C3DLayerSprite* Shown3DLayerSprite();

    CEventSubject m_subject;
    common::CInterfacePtr<CLLParts> m_parts;
    std::shared_ptr<CPartsController> m_controller;
    CGUIComponent* m_component;
};

// Fills the view factory's type 18 with this view (with the sprites that
// clip with it and that its states show). Main thread, at start.
void RegisterPartsView();

}  // namespace partsengine
