#include "parts/sprites/parts_view.h"

#include <utility>

#include "cg/sprites/frame_check.h"
#include "cg/sprites/sprite.h"
#include "exdata/ex_shells.h"
#include "parts/core/draw_state.h"
#include "parts/core/frame_update.h"
#include "parts/core/gui_component.h"
#include "parts/core/parts_controller.h"
#include "parts/core/parts_names.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/cg_sprite.h"
#include "parts/sprites/construction_sprite.h"
#include "parts/sprites/detection_sprites.h"
#include "parts/sprites/sprite_kinds.h"

namespace partsengine {

namespace {

constexpr int32_t kEventFocus = 19;
constexpr int32_t kEventLostFocus = 20;
// An alpha clipper may itself be clipped; a chain of clippers that comes
// back to itself ends here, with no hit.
constexpr int32_t kClipperDepthLimit = 8;

// The clippers whose hit tests are running, innermost last. A clipper is
// asked by its pixels whatever its own pixel-test flag says; the flag is
// left alone, so that a hit test, which changes nothing drawn, never counts
// as a change to the frame.
const CGUIComponent* g_clippersUnderTest[kClipperDepthLimit] = {};
int32_t g_clipperDepth = 0;

// Holds the clipper among them on every way out of one hit test.
class CPixelTestForCall {
public:
    explicit CPixelTestForCall(const CGUIComponent& clipper) { g_clippersUnderTest[g_clipperDepth++] = &clipper; }
    ~CPixelTestForCall() { g_clippersUnderTest[--g_clipperDepth] = nullptr; }
    CPixelTestForCall(const CPixelTestForCall&) = delete;
    CPixelTestForCall& operator=(const CPixelTestForCall&) = delete;
};

bool IsClipperUnderTest(const CGUIComponent* component) {
    for (int32_t i = 0; i < g_clipperDepth; ++i)
        if (g_clippersUnderTest[i] == component) return true;
    return false;
}

bool Outside(int32_t x, int32_t y, const SDrawState& d) {
    return x < d.ClipX || int64_t(x) >= int64_t(d.ClipX) + d.ClipWidth || y < d.ClipY ||
           int64_t(y) >= int64_t(d.ClipY) + d.ClipHeight;
}

}  // namespace

CGUIPartsView::CGUIPartsView(CGUIComponent& component)
    : m_parts(CreateLLParts(component)),
      m_controller(MakePartsController(this, this)),
      m_component(&component) {
    m_subject.SetDefaultSender(this);
    m_controller->Subject().AddObserver(this);
    m_subject.AddObserver(&component);
}

CGUIPartsView::~CGUIPartsView() {
    // A layer's input targets can hold the controller until their next
    // update: nothing may reach this view through it afterwards.
    m_controller->Subject().RemoveObserver(this);
    m_controller->view = nullptr;
    m_controller.reset();
    m_parts.Reset();
}

// ---- the view operations

int32_t CGUIPartsView::GetType(int32_t state) {
    CSprite* sprite = m_parts->GetSprite(state);
    return sprite ? sprite->GetKind() : kCGSpriteKind;
}

int32_t CGUIPartsView::GetViewType() { return kPartsViewType; }

void CGUIPartsView::OnEvent(IEventSender*, IEventArgs* args) {
    if (!args) return;
    const int32_t code = args->GetType();
    if (code == kEventFocus || code == kEventLostFocus) return;
    m_subject.Notify(args, nullptr);
}

void CGUIPartsView::PreDraw() {
    const CGUIModel& model = std::as_const(*m_component).GetModel();
    if (!model.Clickable && m_component->HasParent()) SetState(m_component->GetDisplayState());
    m_parts->fallback = !model.ExtraFlag;
}

void CGUIPartsView::Update(int32_t time, const SDrawState& drawState, int32_t growWidth, int32_t growHeight) {
    PreDraw();
    const CGUIModel& model = std::as_const(*m_component).GetModel();
    CLLParts& parts = *m_parts.Get();
    for (int32_t s = 1; s < kPartStateCount; ++s) parts.SetSound(model.SoundNames[size_t(s)], s);
    if (!dalvet::framecheck::InWholePass())
        for (int32_t s = 1; s < kPartStateCount; ++s) parts.GetSprite(s)->Advance(time);
    parts.Draw(*m_component, drawState, growWidth, growHeight);
}

bool CGUIPartsView::IsSteady() {
    // CGs, hit shapes, texts revealed in full and constructions built on
    // the spot stay as they are unless written: the other kinds play,
    // reveal, build or load on their own. A picture still loading is caught
    // where it is placed and handed over.
    for (int32_t s = 1; s < kPartStateCount; ++s)
        if (!m_parts->GetSprite(s)->IsSteady()) return false;
    return true;
}

bool CGUIPartsView::HasFocus() { return m_controller->focused; }

void CGUIPartsView::SetFocus(bool focus) {
    CPartsController& controller = *m_controller;
    if (focus == controller.focused) return;
    // Every layer looks for the focused view again, and every input for
    // the focused controller.
    MarkDrawnChanged();
    // Raised before the flag changes; this view filters both, so they reach
    // only the controller's other observers.
    if (focus) {
        SFocusEventArgs args;
        controller.Subject().Notify(&args, nullptr);
    } else {
        SLostFocusEventArgs args;
        controller.Subject().Notify(&args, nullptr);
    }
    controller.focused = focus;
}

void CGUIPartsView::GetSize(int32_t& width, int32_t& height, int32_t state) {
    width = m_parts->GetWidth(state);
    height = m_parts->GetHeight(state);
}

void CGUIPartsView::SetState(int32_t state) {
    if (std::as_const(*m_component).GetModel().ExtraFlag || !CLLParts::IsState(state)) return;
    CLLParts& parts = *m_parts.Get();
    const int32_t resolved = parts.ResolveState(state);
    if (resolved == parts.currentState) return;
    // Its own part alone shows another state: a control's parts mark as
    // their sprites do.
    if (!m_component->MarkInLayer()) MarkSpriteChanged();
    parts.GetSprite(resolved)->Restart();
    parts.currentState = resolved;
}

int32_t CGUIPartsView::GetState() { return m_parts->ResolveState(m_parts->currentState); }

void CGUIPartsView::CollectInputTargets(std::vector<CPartsController*>& list,
                                        std::vector<CPartsController*>& secondList, bool second) {
    (second ? secondList : list).push_back(m_controller.get());
}

void CGUIPartsView::CollectParts(std::vector<CLLParts*>& list, bool collect) {
    if (collect)
        list.push_back(m_parts.Get());
    else
        m_parts->UpdateSprites();
}

bool CGUIPartsView::HitTest(int32_t x, int32_t y, bool flag) {
    const SDrawState& d = m_component->GetDrawState();
    if (d.ClipValid && Outside(x, y, d)) return false;
    if (d.AlphaClipper && d.AlphaClipper.get() != m_component) {
        if (g_clipperDepth >= kClipperDepthLimit) return false;
        const std::shared_ptr<CGUIComponent> clipper = d.AlphaClipper;
        CGUIView* view = clipper->GetView();
        if (!view) return false;
        bool hit = false;
        {
            const CPixelTestForCall pixelTest(*clipper);
            hit = view->HitTest(x, y, true);
        }
        if (!hit) return false;
    }
    const bool pixelTest = std::as_const(*m_component).GetModel().PixelHitTest || IsClipperUnderTest(m_component);
    return HitTestState(x, y, flag ? 1 : 0, pixelTest);
}

bool CGUIPartsView::IsCursorOn() { return m_controller->hovered; }

// ---- the parts view's own operations

bool CGUIPartsView::PlayCursorOnSound() {
    ISound* sound = m_parts->GetCursorOnSound();
    if (m_parts->GetSoundName(2).empty() || !sound) return false;
    return sound->Play();
}

std::shared_ptr<dalvet::CSprite> CGUIPartsView::GetSurface() {
    CSprite* sprite = m_parts->GetSprite(1);
    if (sprite->GetKind() == kCGSpriteKind) return static_cast<CCGSprite*>(sprite)->Surface().sprite;
    if (sprite->GetKind() == kConstructionSpriteKind)
        return static_cast<CConstructionSprite*>(sprite)->Surface().sprite;
    return nullptr;
}

bool CGUIPartsView::IsSurfaceEmpty(int32_t state) {
    CSprite* sprite = m_parts->GetSprite(state);
    if (!sprite) return false;
    const int32_t kind = sprite->GetKind();
    if (kind == kCGSpriteKind) return static_cast<CCGSprite*>(sprite)->Surface().IsSurfaceEmpty();
    if (kind == kConstructionSpriteKind) return static_cast<CConstructionSprite*>(sprite)->Surface().IsSurfaceEmpty();
    if (kind == kFlatSpriteKind) {
        auto* flat = dynamic_cast<IFlatSpriteControl*>(sprite);
        return flat && flat->IsLoadPending();
    }
    return false;
}

bool CGUIPartsView::HitTestState(int32_t x, int32_t y, int32_t state, bool pixelTest) {
    if (!CLLParts::IsState(state)) return false;
    CSprite* sprite = m_parts->GetSprite(m_parts->ResolveState(state));
    return sprite->HitTest(x, y, m_component->GetDrawState(), pixelTest);
}

CCGSprite* CGUIPartsView::GetCGSprite(int32_t state) {
    return static_cast<CCGSprite*>(m_parts->GetPreparedSprite(kCGSpriteKind, state));
}

// ---- CG sprite, kind 19

bool CGUIPartsView::SetCG(const std::string& name, int32_t transform, int32_t state) {
    CCGSprite* sprite = GetCGSprite(state);
    return sprite && sprite->SetCG(name, transform);
}

bool CGUIPartsView::SetCGByName(const std::string& name, int32_t state) {
    CCGSprite* sprite = GetCGSprite(state);
    return sprite && sprite->SetCGAsync(name);
}

std::string CGUIPartsView::GetCGName(int32_t state) {
    CCGSprite* sprite = GetCGSprite(state);
    return sprite ? sprite->GetName() : std::string();
}

int32_t CGUIPartsView::GetCGTransform(int32_t state) {
    CCGSprite* sprite = GetCGSprite(state);
    return sprite ? sprite->GetTransform() : 0;
}

bool CGUIPartsView::SetCGSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height, int32_t state) {
    CCGSprite* sprite = GetCGSprite(state);
    if (!sprite) return false;
    sprite->SetSurfaceArea(x, y, width, height);
    return true;
}

bool CGUIPartsView::GetCGSurfaceArea(int32_t& x, int32_t& y, int32_t& width, int32_t& height, int32_t state) {
    CCGSprite* sprite = GetCGSprite(state);
    const common::CRect area = sprite ? sprite->GetSurfaceArea() : common::CRect();
    x = area.pos.x;
    y = area.pos.y;
    width = area.size.width;
    height = area.size.height;
    return sprite != nullptr;
}

// ---- flat sprite, kind 28

IFlatSpriteControl* CGUIPartsView::GetFlatSprite(int32_t state) {
    return dynamic_cast<IFlatSpriteControl*>(m_parts->GetPreparedSprite(kFlatSpriteKind, state));
}

// ---- registration

namespace {

CGUIView* CreatePartsView(CGUIComponent& component, int32_t) { return new CGUIPartsView(component); }

bool LoadPartsView(CGUIView& view, int32_t dataVersion, fileimage::CFileImageAnalyser& reader) {
    return static_cast<CGUIPartsView&>(view).GetParts().Load(dataVersion, reader);
}

bool ReadPartsViewEX(CGUIView& view, const common::CEXTreeReader& tree, const SEXReadContext&,
                     int32_t componentVersion, int32_t templateVersion) {
    return static_cast<CGUIPartsView&>(view).LoadEX(componentVersion, templateVersion, tree);
}

void PreparePartsViewSprite(CGUIView& view, int32_t kind, int32_t state) {
    static_cast<CGUIPartsView&>(view).PrepareSprite(kind, state);
}

// What a clipper masks the components it clips with: its parts view's
// sprite.
std::shared_ptr<dalvet::CSprite> PartsViewClipSurface(CGUIView& view) {
    return static_cast<CGUIPartsView&>(view).GetSurface();
}

void CollectPartsViewSprites(CGUIView& view, int32_t state, std::vector<dalvet::CSprite*>& list) {
    if (CSprite* sprite = static_cast<CGUIPartsView&>(view).GetParts().GetSprite(state)) sprite->CollectSprites(list);
}

bool SetPartsViewDrawPlugin(CGUIView& view, IGraphPlugin* plugin) {
    return static_cast<CGUIPartsView&>(view).SetSpritePlugin(plugin);
}

bool ClearPartsViewDrawPlugin(CGUIView& view) { return static_cast<CGUIPartsView&>(view).ClearSpritePlugin(); }

bool DetachPartsViewDrawPlugin(CGUIView& view, IGraphPlugin* plugin) {
    return static_cast<CGUIPartsView&>(view).DetachSpritePlugin(plugin);
}

}  // namespace

void RegisterPartsView() {
    SViewType entry;
    entry.create = CreatePartsView;
    entry.load = LoadPartsView;
    entry.readEX = ReadPartsViewEX;
    entry.prepareSprite = PreparePartsViewSprite;
    entry.clipSurface = PartsViewClipSurface;
    entry.collectSprites = CollectPartsViewSprites;
    entry.setDrawPlugin = SetPartsViewDrawPlugin;
    entry.clearDrawPlugin = ClearPartsViewDrawPlugin;
    entry.detachDrawPlugin = DetachPartsViewDrawPlugin;
    RegisterViewType(kPartsViewType, entry);
}

}  // namespace partsengine
