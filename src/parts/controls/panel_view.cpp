/*
 * Keeps a panel's size, colour and four fade bands in a model and turns them into one picture held
 * by a child component. Setters, loading and growth alter the model and raise its changed flag;
 * the next Update sees the flag and has Rebuild list the drawing steps again. Update then
 * positions the picture, updates the children and raises Created last. The functions at the end
 * connect creation, loading, EX reading and the clip surface to the view factory.
 */
#include "parts/controls/panel_view.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "parts/controls/control_texts.h"
#include "parts/controls/control_view_type.h"
#include "parts/core/draw_state.h"
#include "parts/core/game_texts.h"
#include "parts/core/gui_codes.h"
#include "parts/core/gui_component.h"
#include "parts/core/parts_names.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/parts_view.h"

namespace partsengine {

namespace {

constexpr const char* kPanelTextsUtf8[] = {"色", "アルファグラデーション"};
// The order must match kPanelTextsUtf8, because these values index the table built from it.
enum EPanelText : size_t { kPanelColorKey, kPanelGradationKey };

// The table is built on the first call, not at program start, and is shared by DumpText and ReadEX
// so that both use the same keys.
const std::string& PanelText(EPanelText id) {
    static const CGameTexts<std::size(kPanelTextsUtf8)> texts(kPanelTextsUtf8);
    return texts[id];
}

}  // namespace

// The early return matters because changed costs a full Rebuild at the next Update; setting the
// same size every frame costs nothing.
void CGUIPanelModel::SetSize(int32_t w, int32_t h) {
    if (w == width && h == height) return;
    width = w;
    height = h;
    changed = true;
}

void CGUIPanelModel::SetColor(int32_t r, int32_t g, int32_t b, int32_t a) {
    if (r == color[0] && g == color[1] && b == color[2] && a == color[3]) return;
    color[0] = r;
    color[1] = g;
    color[2] = b;
    color[3] = a;
    changed = true;
}

// With a band of 12, passing -3 stores 0 and passing 30 stores 30. There is no upper limit here,
// since the panel may be resized later; Rebuild cuts the band to the size of the moment.
void CGUIPanelModel::SetBand(int32_t& band, int32_t n) {
    if (n == band) return;
    band = n < 1 ? 0 : n;
    changed = true;
}

// The values carry no tags or count, so their order is the format: Load must list the same fields
// in the same order.
bool CGUIPanelModel::Save(fileimage::CFileImageMaker& maker) const {
    for (const int32_t v : {width, height, color[0], color[1], color[2], color[3], gradationTop, gradationBottom,
                            gradationLeft, gradationRight})
        maker.WriteInt32(v);
    return true;
}

bool CGUIPanelModel::Load(fileimage::CFileImageAnalyser& reader) {
    // Set before reading, so that a short read, which leaves some fields already replaced, still
    // leads to a rebuild.
    changed = true;
    for (int32_t* v : {&width, &height, &color[0], &color[1], &color[2], &color[3], &gradationTop, &gradationBottom,
                       &gradationLeft, &gradationRight})
        if (!reader.ReadInt32(*v)) return false;
    return true;
}

bool CGUIPanelModel::DumpText(const std::string& indent, std::string& out) const {
    const SDumpWriter w{&indent, &out};
    w.WriteLine(ControlText(EControlText::SizeKey) + common::Format(" = [%d, %d]", width, height));
    w.WriteLine(PanelText(kPanelColorKey) + common::Format(" = [%d, %d, %d, %d]", color[0], color[1], color[2], color[3]));
    w.WriteLine(PanelText(kPanelGradationKey) + common::Format(" = [%d, %d, %d, %d]", gradationTop, gradationBottom,
                                                     gradationLeft, gradationRight));
    return true;
}

// The fields are written directly, not through the setters, so a band of -5 stays -5 in the model
// until Rebuild counts it as 0. The array positions must match those DumpText writes.
bool CGUIPanelModel::ReadEX(const common::CEXTreeReader& tree) {
    const common::CEXArrayReader size(tree.GetArray(ControlText(EControlText::SizeKey).c_str()));
    width = size.GetInt(0, 0);
    height = size.GetInt(1, 0);
    const common::CEXArrayReader colour(tree.GetArray(PanelText(kPanelColorKey).c_str()));
    for (int32_t i = 0; i < 4; ++i) color[i] = colour.GetInt(i, 0);
    const common::CEXArrayReader bands(tree.GetArray(PanelText(kPanelGradationKey).c_str()));
    gradationTop = bands.GetInt(0, 0);
    gradationBottom = bands.GetInt(1, 0);
    gradationLeft = bands.GetInt(2, 0);
    gradationRight = bands.GetInt(3, 0);
    changed = true;
    return true;
}

CGUIPanelView::CGUIPanelView(CGUIComponent& owner) : CGUIControlView(owner, viewtype::kPanel) {
    m_picture = AddChild();
}

void CGUIPanelView::Update(int32_t time, const SDrawState& drawState, int32_t growWidth, int32_t growHeight) {
    if (growWidth != 0 || growHeight != 0) {
        // A panel grows without limit; one that shrinks below a pixel keeps
        // its last picture.
        m_model.width = AddClamped(m_model.width, growWidth);
        m_model.height = AddClamped(m_model.height, growHeight);
        m_model.changed = true;
    }
    Children().UpdateHover();
    // Done even while the panel is hidden, and before Place and the children's update, so that
    // these work with the new picture.
    if (m_model.changed) Rebuild();
    if (drawState.Visible) Place();
    Children().UpdateChildren(time, drawState, growWidth, growHeight);
    // Comes last, after the first build and the children's first update.
    RaiseCreated();
}

std::shared_ptr<dalvet::CSprite> CGUIPanelView::GetSurface() {
    auto* view = dynamic_cast<CGUIPartsView*>(m_picture->GetView());
    return view ? view->GetSurface() : nullptr;
}

void CGUIPanelView::Rebuild() {
    // Cleared before the early returns below: a panel without area is not tried again each update,
    // but waits for the next change.
    m_model.changed = false;
    PreparePartsChild(*m_picture);
    const int32_t w = m_model.width;
    const int32_t h = m_model.height;
    // Also guards the clamps below, since std::clamp needs an upper bound that is not under its
    // lower one.
    if (w < 1 || h < 1) return;
    auto* view = dynamic_cast<CGUIPartsView*>(m_picture->GetView());
    if (!view) return;
    const int32_t a = m_model.color[3];
    // Bands are cut to the panel; one loaded below 0 counts as none.
    const int32_t top = std::clamp(m_model.gradationTop, 0, h);
    const int32_t bottom = std::clamp(m_model.gradationBottom, 0, h);
    const int32_t left = std::clamp(m_model.gradationLeft, 0, w);
    const int32_t right = std::clamp(m_model.gradationRight, 0, w);
    view->ClearConstruction(1);
    view->AddConstructionCreateSurface(w, h);
    view->AddConstructionFillWithAlpha(0, 0, w, h, m_model.color[0], m_model.color[1], m_model.color[2], a);
    // Corners where two bands meet fade under both, in this order.
    if (top != 0) view->AddConstructionAlphaGradationVertical(0, 0, w, top, 0, a);
    // The far bands are measured back from the edge: with a height of 200 and a band of 20, the
    // fade starts at row 180 at the panel's alpha and reaches 0 at the bottom.
    if (bottom != 0) view->AddConstructionAlphaGradationVertical(0, h - bottom, w, bottom, a, 0);
    if (left != 0) view->AddConstructionAlphaGradationHorizontal(0, 0, left, h, 0, a);
    if (right != 0) view->AddConstructionAlphaGradationHorizontal(w - right, 0, right, h, a, 0);
    view->BuildConstruction(1);
}

// Runs on every visible update, not just after a rebuild, because the owner's origin, sounds and
// mouse settings can change without setting the model's changed flag. They are copied to the
// picture, so a change made on the owner while hidden reaches it at the next visible update.
void CGUIPanelView::Place() {
    int32_t x = 0, y = 0;
    Owner().GetOriginOffset(m_model.width, m_model.height, x, y);
    m_picture->SetPos(float(x), float(y));
    const CGUIComponent& owner = Owner();
    const CGUIModel& from = std::as_const(owner).GetModel();
    CGUIComponent& to = *m_picture;
    to.SetModelSoundName(partsound::kCursorOn, owner.GetSoundName(partsound::kCursorOn));
    to.SetModelSoundName(partsound::kClick, owner.GetSoundName(partsound::kClick));
    to.SetModelValue(&CGUIModel::PixelHitTest, from.PixelHitTest);
    to.SetModelValue(&CGUIModel::OnCursorPassThrough, from.OnCursorPassThrough);
    to.SetModelValue(&CGUIModel::Swipe, from.Swipe);
    to.SetModelValue(&CGUIModel::Clickable, from.Clickable);
}

namespace {

CGUIView* CreatePanelView(CGUIComponent& component, int32_t) { return new CGUIPanelView(component); }

// The casts here and in the next two functions are unchecked; they hold because the functions are
// registered under the panel's type alone, next to the function that creates the view.
bool LoadPanelView(CGUIView& view, int32_t, fileimage::CFileImageAnalyser& reader) {
    auto& panel = static_cast<CGUIPanelView&>(view);
    // A restored panel was created before it was saved.
    panel.Subject().SetCreated();
    return panel.Model().Load(reader);
}

bool ReadPanelViewEX(CGUIView& view, const common::CEXTreeReader& tree, const SEXReadContext&, int32_t, int32_t) {
    return static_cast<CGUIPanelView&>(view).Model().ReadEX(tree);
}

std::shared_ptr<dalvet::CSprite> PanelClipSurface(CGUIView& view) {
    return static_cast<CGUIPanelView&>(view).GetSurface();
}

}  // namespace

void RegisterPanelView() {
    SViewType entry;
    entry.create = CreatePanelView;
    entry.load = LoadPanelView;
    entry.readEX = ReadPanelViewEX;
    entry.clipSurface = PanelClipSurface;
    RegisterControlViewType(viewtype::kPanel, entry);
}

}  // namespace partsengine
