// The parts view's accessors of the construction sprite (kind 26): each makes
// the state's sprite one of its kind first; the builders without a state act
// on state 1, where the control views draw their pictures.
#include "parts/sprites/construction_sprite.h"
#include "parts/sprites/parts_view.h"

namespace partsengine {

namespace {

// Collects drawing steps on a construction sprite and has them built on request. Calls that add a
// step hand it to the sprite, and BuildConstruction or BuildConstructionAsync follows as a call of
// its own once the steps are there. No accessor here keeps the sprite: it is fetched again on each
// call, and the steps reach it in the order of the calls. To start a new picture, call
// ClearConstruction first, or the new steps join those already listed. False means that there was
// no sprite or, where the sprite's own answer is passed on, that it refused.
constexpr int32_t kBuilderState = 1;

}  // namespace

// The cast is unchecked, so it relies on GetPreparedSprite giving a construction sprite or null
// for this kind. The getters come through here too, so a mere query can change the kind of sprite
// the state has.
CConstructionSprite* CGUIPartsView::GetConstructionSprite(int32_t state) {
    return static_cast<CConstructionSprite*>(m_parts->GetPreparedSprite(kConstructionSpriteKind, state));
}

bool CGUIPartsView::ClearConstruction(int32_t state) {
    CConstructionSprite* sprite = GetConstructionSprite(state);
    if (!sprite) return false;
    // Drops the steps without asking for a build, so a new picture needs its steps added and then
    // a build call.
    sprite->ClearProcesses();
    return true;
}

bool CGUIPartsView::AddConstructionCreatePixelOnlySurface(int32_t width, int32_t height, int32_t state) {
    CConstructionSprite* sprite = GetConstructionSprite(state);
    return sprite && sprite->AddCreatePixelOnlySurface(width, height);
}

bool CGUIPartsView::AddConstructionCreateCGSurface(const std::string& name, int32_t state) {
    CConstructionSprite* sprite = GetConstructionSprite(state);
    return sprite && sprite->AddCreateCGSurface(name);
}

bool CGUIPartsView::AddConstructionTextBlend(int32_t x, int32_t y, const std::string& text,
                                             const textsurface::CTextSurfaceProperty& property, int32_t charSpace,
                                             int32_t lineSpace, int32_t state) {
    CConstructionSprite* sprite = GetConstructionSprite(state);
    if (!sprite) return false;
    // The step is filled in locally and then listed, as AddConstructionStep does with a step from
    // its caller. True says only that the step was handed to the list; nothing SetTextBlend may
    // find wrong with the text or property shows up in the result.
    CConstructionProcess step;
    step.SetTextBlend(x, y, text, property, charSpace, lineSpace);
    sprite->GetProcessList().Add(step);
    return true;
}

// Passes back Build's answer, and Build can work only with the steps added before this call.
bool CGUIPartsView::BuildConstruction(int32_t state) {
    CConstructionSprite* sprite = GetConstructionSprite(state);
    return sprite && sprite->Build();
}

bool CGUIPartsView::BuildConstructionAsync(int32_t state) {
    CConstructionSprite* sprite = GetConstructionSprite(state);
    // Nothing here waits or polls after BuildAsync returns, so true shouldn't be taken as proof
    // that the picture is finished.
    return sprite && sprite->BuildAsync();
}

bool CGUIPartsView::SetConstructionSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height, int32_t state) {
    CConstructionSprite* sprite = GetConstructionSprite(state);
    if (!sprite) return false;
    sprite->SetSurfaceArea(x, y, width, height);
    return true;
}

bool CGUIPartsView::GetConstructionSurfaceArea(int32_t& x, int32_t& y, int32_t& width, int32_t& height,
                                               int32_t state) {
    CConstructionSprite* sprite = GetConstructionSprite(state);
    // A default CRect stands in for a missing sprite, so the four outputs are written either way
    // and only the result tells the two cases apart.
    const common::CRect area = sprite ? sprite->GetSurfaceArea() : common::CRect();
    x = area.pos.x;
    y = area.pos.y;
    width = area.size.width;
    height = area.size.height;
    return sprite != nullptr;
}

int32_t CGUIPartsView::GetConstructionProcessCount(int32_t state) {
    CConstructionSprite* sprite = GetConstructionSprite(state);
    // 0 stands both for a sprite with no steps and for no sprite.
    return sprite ? sprite->GetProcessCount() : 0;
}

// Lists a step the caller has set up, which also serves steps that have no accessor of their own.
// The contents of the step aren't looked at here.
bool CGUIPartsView::AddConstructionStep(const CConstructionProcess& step, int32_t state) {
    CConstructionSprite* sprite = GetConstructionSprite(state);
    if (!sprite) return false;
    sprite->GetProcessList().Add(step);
    return true;
}

bool CGUIPartsView::GetConstructionStep(int32_t index, CConstructionProcess& step, int32_t state) {
    CConstructionSprite* sprite = GetConstructionSprite(state);
    if (!sprite) return false;
    // The caller's step is overwritten only when there is a sprite. The index goes on as given, so
    // keep it from 0 to GetConstructionProcessCount less 1: with 3 steps, 0 to 2.
    step = sprite->GetProcess(index);
    return true;
}

// ---- the state-1 builders

bool CGUIPartsView::AddConstructionCreateSurface(int32_t width, int32_t height) {
    CConstructionSprite* sprite = GetConstructionSprite(kBuilderState);
    return sprite && sprite->AddCreateSurface(width, height);
}

bool CGUIPartsView::AddConstructionFill(int32_t x, int32_t y, int32_t width, int32_t height, int32_t r, int32_t g,
                                        int32_t b) {
    CConstructionSprite* sprite = GetConstructionSprite(kBuilderState);
    // The closing false is fixed, as it is in the other fills and the gradations below. A caller
    // that needs another value has to list a step of its own.
    return sprite && sprite->AddFill(x, y, width, height, r, g, b, false);
}

bool CGUIPartsView::AddConstructionBlendFill(int32_t x, int32_t y, int32_t width, int32_t height, int32_t r,
                                             int32_t g, int32_t b) {
    CConstructionSprite* sprite = GetConstructionSprite(kBuilderState);
    // Here 255 is fixed as well, so the caller chooses only the rectangle and r, g and b.
    // AddConstructionFillWithAlpha is the one that takes an a along with them.
    return sprite && sprite->AddBlendFill(x, y, width, height, r, g, b, 255, false);
}

bool CGUIPartsView::AddConstructionAlphaFill(int32_t x, int32_t y, int32_t width, int32_t height, int32_t a) {
    CConstructionSprite* sprite = GetConstructionSprite(kBuilderState);
    return sprite && sprite->AddAlphaFill(x, y, width, height, a, false);
}

bool CGUIPartsView::AddConstructionFillWithAlpha(int32_t x, int32_t y, int32_t width, int32_t height, int32_t r,
                                                 int32_t g, int32_t b, int32_t a) {
    CConstructionSprite* sprite = GetConstructionSprite(kBuilderState);
    return sprite && sprite->AddFillWithAlpha(x, y, width, height, r, g, b, a, false);
}

bool CGUIPartsView::AddConstructionDrawRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t r,
                                            int32_t g, int32_t b) {
    CConstructionSprite* sprite = GetConstructionSprite(kBuilderState);
    return sprite && sprite->AddDrawRectPixel(x, y, width, height, r, g, b);
}

bool CGUIPartsView::AddConstructionCGPartialCopy(const std::string& name, int32_t x, int32_t y, int32_t width,
                                                 int32_t height, int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
    CConstructionSprite* sprite = GetConstructionSprite(kBuilderState);
    // The x, y, width, height group goes before the sx, sy, sw, sh group. All eight are int32_t,
    // so the compiler won't notice if the groups are swapped. The 1 at the end can't be chosen by
    // the caller.
    return sprite && sprite->AddCGPartialCopy(name, x, y, width, height, sx, sy, sw, sh, 1);
}

bool CGUIPartsView::AddConstructionTextCopy(int32_t x, int32_t y, const std::string& text,
                                            const textsurface::CTextSurfaceProperty& property, int32_t charSpace,
                                            int32_t lineSpace) {
    CConstructionSprite* sprite = GetConstructionSprite(kBuilderState);
    if (!sprite) return false;
    CConstructionProcess step;
    // Apart from this setter and the fixed state, the method matches AddConstructionTextBlend, so
    // a change in how text steps are listed belongs in both.
    step.SetTextCopy(x, y, text, property, charSpace, lineSpace);
    sprite->GetProcessList().Add(step);
    return true;
}

bool CGUIPartsView::AddConstructionAlphaGradationVertical(int32_t x, int32_t y, int32_t width, int32_t height,
                                                          int32_t a, int32_t a2) {
    CConstructionSprite* sprite = GetConstructionSprite(kBuilderState);
    return sprite && sprite->AddAlphaGradationVertical(x, y, width, height, a, a2, false);
}

bool CGUIPartsView::AddConstructionAlphaGradationHorizontal(int32_t x, int32_t y, int32_t width, int32_t height,
                                                            int32_t a, int32_t a2) {
    CConstructionSprite* sprite = GetConstructionSprite(kBuilderState);
    return sprite && sprite->AddAlphaGradationHorizontal(x, y, width, height, a, a2, false);
}

bool CGUIPartsView::AddConstructionProcess(IAddConstructionPartsProcess* procedure, int32_t width, int32_t height,
                                           int32_t state) {
    // The procedure gets the whole parts object and the state instead of a sprite, so no
    // construction sprite is prepared here and that is left to the procedure. A null procedure is
    // skipped and still answers true, so the result doesn't tell whether a step was added. With a
    // procedure, m_parts must be set, as it is dereferenced.
    if (procedure) procedure->AddProcess(*m_parts.Get(), width, height, state);
    return true;
}

}  // namespace partsengine
