/*
 * Draws a message window through three child parts: the window picture, the message text and the
 * key-wait mark. Update rebuilds the children when the model has changed, then tints and places
 * them while the window is visible, and only then updates them. New messages go into the model and
 * reach the text part with the next rebuild, whereas a load or an EX read rebuilds at once and
 * ends the reveal, so a restored message stands complete. The functions at the end tie the view to
 * its component type in the view factory.
 */
#include "parts/controls/message_window_view.h"

#include <algorithm>
#include <cmath>

#include "exdata/ex_interfaces.h"
#include "exdata/main_ex_file.h"
#include "foundation/values.h"
#include "parts/controls/control_texts.h"
#include "parts/controls/control_view_type.h"
#include "parts/controls/plain_cg.h"
#include "parts/controls/state_pictures.h"
#include "parts/core/draw_state.h"
#include "parts/core/gui_codes.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/parts_context.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/ll_parts.h"
#include "parts/sprites/parts_view.h"
#include "parts/sprites/sprite_kinds.h"
#include "parts/sprites/text_line_sprite.h"
#include "parts/sprites/text_sprite.h"
#include "vm/native_calls.h"

namespace partsengine {

namespace {

constexpr int32_t kMarkFontSize = 24;
constexpr float kMarkEdgeWidth = 1.0f;

// The sprite has to be prepared as a flat first, as the cast finds the flat control only on a
// sprite of that kind; without it no flat is loaded.
void ShowFlat(CGUIPartsView& view, const std::string& name) {
    view.PrepareSprite(kFlatSpriteKind, 1);
    if (auto* flat = dynamic_cast<IFlatSpriteControl*>(view.GetParts().GetSprite(1))) flat->LoadFlat(name);
}

int32_t Channel(int32_t v) { return std::clamp(v, 0, 255); }

// The text sprite's line alignment for an anchor 1..9: left, centre, right.
int32_t LineAlignment(int32_t anchor) { return 7 + (anchor - 1) % 3; }

}  // namespace

// The fraction is cut, not rounded: speed 23 at rate 0.5 gives 11.5 and so 11.
int32_t MessageCharTime(int32_t charSpeed, float rate) {
    const double perChar = std::trunc(double(float(charSpeed) * rate));
    // A script's rate may be anything, NaN included.
    if (!(perChar == perChar)) return 0;
    // Casting a double outside the int32 range is undefined, so a huge or infinite product is held
    // to the range first.
    return int32_t(std::clamp(perChar, double(INT32_MIN), double(INT32_MAX)));
}

CGUIMessageWindowView::CGUIMessageWindowView(CGUIComponent& owner) : CGUIControlView(owner, viewtype::kMessageWindow) {
    // The model charges its flats through this context, so it is set before any load or save can
    // run.
    m_model.partsContext = Context();
    m_window = AddChild();
    m_textPart = AddChild();
    m_mark = AddChild();
    // The bright colour is a setting of the whole game, read once per view; without the EX file or
    // the key, m_brightColor stays as it was initialised.
    if (IEXReader* ex = mainexfile::FindEXReader(0)) {
        if (IEXArrayReader* colour = ex->GetArray(ControlText(EControlText::MessageBrightColorKey).c_str()))
            for (int32_t i = 0; i < 3; ++i) m_brightColor[i] = colour->GetInt(i, 0);
    }
    PreparePartsChild(*m_textPart);
    if (CGUIPartsView* text = PartsOf(*m_textPart)) text->SetTextTagEnabled(true, 1);
}

void CGUIMessageWindowView::Update(int32_t time, const SDrawState& drawState, int32_t growWidth, int32_t growHeight) {
    // Growth leaves the window's size alone.
    if (m_model.changed) Rebuild();
    // A hidden window skips the tint and the layout, but its children are still updated below.
    // Both steps come before that update, so new places and colours count in the same frame.
    if (drawState.Visible) {
        ApplyTint(drawState);
        LayoutChildren();
    }
    Children().UpdateChildren(time, drawState, growWidth, growHeight);
    Children().UpdateHover();
    // Its pictures are shown: the flats its load held for them go with them.
    m_model.heldFlats.clear();
    RaiseCreated();
}

// Tries the flat, then the CG, then the plain frame. The -1 start marks a size not found yet: a
// flat without a size leaves the width negative and lets the CG be asked.
void CGUIMessageWindowView::GetSize(int32_t& width, int32_t& height, int32_t) {
    int32_t w = -1, h = -1;
    if (!m_model.flatName.empty())
        if (SPartsContext* context = Context()) context->GetFlatSize(m_model.flatName, w, h);
    if (w < 0 && !m_model.cgName.empty()) GetCGPictureSize(m_model.cgName, w, h);
    // A named picture that does not exist leaves the plain frame, and its size.
    if (w < 0 || h < 0) {
        w = kPlainWidth;
        h = kPlainHeight;
    }
    width = w;
    height = h;
}

void CGUIMessageWindowView::SetMessage(const std::string& text, int32_t number, const std::string& readKey,
                                       int32_t readKeyId, int32_t readPosition) {
    // The model makes the same test, but it is needed here too: without it a repeated message
    // would restart the reveal and blank the text below.
    if (text == m_model.text && number == m_model.contentNumber) return;
    m_model.SetMessage(text, number, readKey, readKeyId, readPosition);
    if (CGUIPartsView* view = PartsOf(*m_textPart)) {
        // The old message is taken off at once and its reveal restarted; the new text follows with
        // the next Rebuild, which the model's changed flag brings about.
        if (CTextSprite* sprite = view->GetTextSprite(1)) sprite->Restart();
        view->SetText(std::string(), 1);
    }
}

void CGUIMessageWindowView::Rebuild() {
    m_model.changed = false;
    BuildWindow();
    BuildText();
    BuildMark();
}

// Rebuilds whether or not the model has changed, so the reveal that is finished is that of the
// message now held, not of the one before.
void CGUIMessageWindowView::FinishText() {
    Rebuild();
    if (CGUIPartsView* view = PartsOf(*m_textPart)) view->FinishTextReveal(1);
}

bool CGUIMessageWindowView::IsTextFinished() {
    // A pending change means the text part does not hold the new message yet, so its reveal cannot
    // count as finished. With no parts view there is nothing to wait for, and the answer is true.
    if (m_model.changed) return false;
    CGUIPartsView* view = PartsOf(*m_textPart);
    return !view || view->IsTextRevealFinished(1);
}

bool CGUIMessageWindowView::LoadModel(int32_t version, fileimage::CFileImageAnalyser& reader) {
    // Marked as created before the read, so the RaiseCreated of a later Update raises no event for
    // a restored window.
    Subject().SetCreated();
    // Load runs before the scope below is opened, so its picture charges still count towards the
    // load.
    if (!m_model.Load(version, reader)) return false;
    // The message is charged with the view (DrawCharge), not as it is laid
    // out here.
    const CStateChargeScope aside;
    FinishText();
    return true;
}

bool CGUIMessageWindowView::ReadModelEX(const common::CEXTreeReader& tree) {
    Subject().SetCreated();
    if (!m_model.ReadEX(tree)) return false;
    FinishText();
    return true;
}

// Follows the same preference as GetSize: flat, CG, plain frame. The two must agree, or the
// reported size would not be that of the picture shown.
void CGUIMessageWindowView::BuildWindow() {
    CGUIPartsView* view = PartsOf(*m_window);
    if (!view) return;
    switch (ChooseStatePicture(Context(), m_model.flatName, m_model.cgName)) {
    case EStatePicture::Flat:
        ShowFlat(*view, m_model.flatName);
        return;
    case EStatePicture::CG:
        view->SetCG(m_model.cgName, 0, 1);
        return;
    case EStatePicture::PlainFrame: {
        // The painter is a local handed over by address, so the construction is built here, before
        // it goes out of scope. The steps are cleared first because a later Rebuild may come
        // through here again.
        CGUIPlainCG painter(EPlainCGRoutine::Raised);
        view->ClearConstruction(1);
        view->AddConstructionCreatePixelOnlySurface(kPlainWidth, kPlainHeight, 1);
        view->AddConstructionProcess(&painter, kPlainWidth, kPlainHeight, 1);
        view->BuildConstruction(1);
        return;
    }
    }
}

void CGUIMessageWindowView::BuildText() {
    CGUIPartsView* view = PartsOf(*m_textPart);
    if (!view) return;
    const CGUIMessageWindowModel& m = m_model;
    // Without a machine, or when the call fails, the rate is 0: all at once.
    const float rate = vant3vm::CallGetMessageSpeedRate().GetFloat();
    // Lines wrap at the width of the text area; 0 stands for no wrapping.
    view->SetTextWrapSize(m.wrap ? m.textArea[2] : 0);
    view->SetTextCharTime(MessageCharTime(m.charSpeed, rate), 1);
    m_textPart->SetModelValue(&CGUIModel::OriginType, m.textPosition);
    // Anchors 1, 2 and 3 give alignments 7, 8 and 9, and each further row repeats them: 5 gives 7
    // + 4 % 3 = 8, the centre. Other positions leave the alignment alone.
    if (m.textPosition >= 1 && m.textPosition <= 9) view->SetTextPosition(LineAlignment(m.textPosition), 1);
    view->SetTextCharSpace(m.charSpace, 1);
    view->SetTextLineSpace(m.lineSpace, 1);
    view->SetRubyCharSpace(m.rubyCharSpace, 1);
    view->SetRubyLineSpace(m.rubyLineSpace);
    // Copies, so that the colour for read messages stays out of the model and is not saved as the
    // window's own.
    textsurface::CTextSurfaceProperty text = m.textProperty;
    textsurface::CTextSurfaceProperty ruby = m.rubyProperty;
    if (m.read) {
        for (textsurface::CTextSurfaceProperty* font : {&text, &ruby}) {
            const common::SColor& own = font->GetColor();
            // The call starts from the font's own colour, so a channel it does not set stays as it
            // was.
            int32_t r = own.r, g = own.g, b = own.b;
            vant3vm::CallGetReadMessageTextColor(r, g, b);
            font->SetColor(common::SColor(Channel(r), Channel(g), Channel(b), 255));
        }
    }
    view->SetTextProperty(text, 1);
    view->SetRubyTextProperty(ruby, 1);
    // The text goes in last, once the fonts, spacings and time per character it is shown with are
    // in place.
    view->SetText(m.text, 1);
}

// Takes the first that applies: an existing flat, a loop, an existing CG, or else a text mark in
// the fixed size and edge above. The loop is chosen by its numbers alone, without asking whether
// its pictures exist.
void CGUIMessageWindowView::BuildMark() {
    CGUIPartsView* view = PartsOf(*m_mark);
    if (!view) return;
    const SKeyWaitMark& mark = m_model.keyWaitMark;
    if (FlatPictureExists(Context(), mark.flatName)) {
        ShowFlat(*view, mark.flatName);
    } else if (mark.Loops()) {
        view->SetLoopCG(mark.cgName, mark.loopStart, mark.loopCount, mark.loopTime, 1);
    } else if (CGPictureExists(mark.cgName)) {
        view->SetCG(mark.cgName, 0, 1);
    } else {
        view->SetText(ControlText(EControlText::KeyWaitMarkText), 1);
        view->SetTextFontSize(kMarkFontSize, 1);
        view->SetTextEdgeWidth(kMarkEdgeWidth, 1);
    }
    // Only the depth is set here; x and y depend on the owner's origin and are set in
    // LayoutChildren.
    m_mark->SetModelValue(&CGUIModel::PosZ, mark.z);
    m_mark->SetModelValue(&CGUIModel::Show, mark.visible);
}

void CGUIMessageWindowView::ApplyTint(const SDrawState& drawState) {
    const bool active = m_model.active;
    const float b = drawState.MessageWindowColorRate;
    int32_t tint[3];
    for (int32_t i = 0; i < 3; ++i) {
        const float base = active ? 255.0f : float(m_model.inactiveColor[i]);
        // At rate 1 the base colour stays, at rate 0 the bright colour replaces it, and between
        // them the two are mixed: bright 255 over an inactive 100 at rate 0.5 gives 155 * 0.5 +
        // 100 = 177.5, cut to 177.
        const double v = std::trunc(double((float(m_brightColor[i]) - base) * (1.0f - b) + base));
        tint[i] = int32_t(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
    }
    // The tint and the alpha go to the window picture alone; the text and the mark keep their own
    // colours.
    m_window->SetModelMultiplyColor(common::SColor(tint[0], tint[1], tint[2], 255));
    const double alpha = std::trunc(double(drawState.MessageWindowAlphaRate) * 255.0);
    m_window->SetModelValue(&CGUIModel::Alpha, int32_t(std::clamp(alpha, 0.0, 255.0)));
}

void CGUIMessageWindowView::LayoutChildren() {
    int32_t ox = 0, oy = 0;
    OwnerOriginOffset(ox, oy);
    m_window->SetPos(float(ox), float(oy));
    const int32_t* area = m_model.textArea;
    // Worked in double, as the area comes from data and int32 sums could overflow.
    const double x = double(area[0]) + ox, y = double(area[1]) + oy;
    const double w = area[2], h = area[3];
    const int32_t anchor = m_model.textPosition;
    if (anchor >= 1 && anchor <= 9) {
        // The anchor picks a point of the area on a 3 by 3 grid. For the area 10, 15, 200, 100
        // with no origin offset, anchor 5 is column 1, row 1 and gives 110, 65, while 9 gives the
        // far corner 210, 115. BuildText sets the same number as the part's origin type. Outside 1
        // to 9 the part keeps its last place.
        const int32_t column = (anchor - 1) % 3, row = (anchor - 1) / 3;
        const double tx = std::floor(x + w * column / 2.0);
        const double ty = std::floor(y + h * row / 2.0);
        m_textPart->SetPos(float(tx), float(ty));
    }
    const SKeyWaitMark& mark = m_model.keyWaitMark;
    // Added in 64 bits, so a mark position near the int32 limits does not overflow.
    m_mark->SetPos(float(int64_t(mark.x) + ox), float(int64_t(mark.y) + oy));
}

namespace {

CGUIView* CreateMessageWindowView(CGUIComponent& component, int32_t) { return new CGUIMessageWindowView(component); }

// The cast relies on the registration below, which pairs this function with the one that creates
// CGUIMessageWindowView under the same type; the EX reader does the same.
bool LoadMessageWindowView(CGUIView& view, int32_t dataVersion, fileimage::CFileImageAnalyser& reader) {
    return static_cast<CGUIMessageWindowView&>(view).LoadModel(dataVersion, reader);
}

bool ReadMessageWindowViewEX(CGUIView& view, const common::CEXTreeReader& tree, const SEXReadContext&, int32_t,
                             int32_t) {
    return static_cast<CGUIMessageWindowView&>(view).ReadModelEX(tree);
}

}  // namespace

void RegisterMessageWindowView() {
    SViewType entry;
    entry.create = CreateMessageWindowView;
    entry.load = LoadMessageWindowView;
    entry.readEX = ReadMessageWindowViewEX;
    RegisterControlViewType(viewtype::kMessageWindow, entry);
}

// The cost of the message's characters in its font comes on top of the base view's charge, in a
// sum that stops at its limit instead of wrapping round.
int64_t CGUIMessageWindowView::DrawCharge() {
    return SaturatingSum(TextCharactersCharge(m_model.textProperty, m_model.text), CGUIControlView::DrawCharge());
}

}  // namespace partsengine
