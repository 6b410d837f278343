/*
 * Runs a one-line edit box: keys and typed text pass through a shared editor into the model, and
 * each update turns the model back into a background, a text and a caret. The editor holds the
 * text split at the caret and the model holds it whole; a model text set from outside wins at the
 * next visible update. Children are updated before the input method learns the caret's place.
 * Scroll and glyph metrics serve drawing, clicking and deleting alike, so a click is measured
 * against what was last drawn.
 */
#include "parts/controls/text_box_view.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "cg/sprites/frame_check.h"
#include "foundation/float_to_int.h"
#include "foundation/main_system.h"
#include "parts/controls/control_view_type.h"
#include "parts/controls/state_pictures.h"
#include "parts/controls/text_input.h"
#include "parts/core/draw_state.h"
#include "parts/core/event_args.h"
#include "parts/core/gui_codes.h"
#include "parts/core/gui_component.h"
#include "parts/core/parts_host.h"
#include "parts/core/parts_names.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/parts_view.h"

namespace partsengine {

namespace {

bool KeyOf(IEventArgs* args, int32_t& key) {
    switch (args->GetType()) {
    case guievent::kKeyTrigger: key = static_cast<SKeyTriggerEventArgs*>(args)->values[0]; return true;
    case guievent::kKeyDown: key = static_cast<SKeyDownEventArgs*>(args)->values[0]; return true;
    case guievent::kKeyPress: key = static_cast<SKeyPressEventArgs*>(args)->values[0]; return true;
    case guievent::kKeyUp: key = static_cast<SKeyUpEventArgs*>(args)->values[0]; return true;
    default: return false;
    }
}

}  // namespace

CGUITextBoxView::CGUITextBoxView(CGUIComponent& owner)
    : CGUIControlView(owner, viewtype::kTextBox), m_editor(ETextEditVariant::SingleLine, *this) {
    m_background = AddChild();
    m_textPart = AddChild();
    m_caret = AddChild();
}

// Each axis is raised on its own: a 100 by 20 model with a 120 by 16 picture gives 120 by 20. A
// picture whose size can't be read leaves the model's size.
void CGUITextBoxView::GetSize(int32_t& width, int32_t& height, int32_t) {
    width = std::max(m_model.width, 0);
    height = std::max(m_model.height, 0);
    if (m_model.cgName.empty()) return;
    int32_t cw = 0, ch = 0;
    if (!GetCGPictureSize(m_model.cgName, cw, ch)) return;
    width = std::max(width, cw);
    height = std::max(height, ch);
}

textsurface::CTextSurfaceProperty CGUITextBoxView::DrawProperty() { return m_model.DrawnProperty(GetHeight(1)); }

void CGUITextBoxView::Update(int32_t time, const SDrawState& drawState, int32_t growWidth, int32_t growHeight) {
    if (growWidth != 0 || growHeight != 0) {
        m_model.width = AddClamped(m_model.width, growWidth);
        m_model.height = AddClamped(m_model.height, growHeight);
        m_model.changed = true;
    }
    m_editor.AdvanceBlink(time);
    Children().UpdateHover();
    if (m_model.changed) Rebuild();
    m_placeComposition = false;
    UpdateContent(drawState);
    Children().UpdateChildren(time, drawState, growWidth, growHeight);
    // The caret's screen place is known once the parts have taken this
    // frame's positions; the input service maps view pixels to the window
    // itself.
    if (m_placeComposition) {
        if (mainwindow::IInputString* input = GetInputString()) {
            float x = 0.0f, y = 0.0f;
            m_caret->GetScreenPos(x, y);
            input->SetPosition(common::FloatToInt(x), common::FloatToInt(y));
        }
    }
    RaiseCreated();
}

// Repaints the background and the caret from the model. Without a positive width and height the
// earlier pictures stay, yet the change counts as handled because the flag is cleared first.
void CGUITextBoxView::Rebuild() {
    m_model.changed = false;
    CGUIPartsView* background = PartsOf(*m_background);
    CGUIPartsView* caret = PartsOf(*m_caret);
    PartsOf(*m_textPart);
    const int32_t w0 = m_model.width;
    const int32_t h0 = m_model.height;
    if (w0 > 0 && h0 > 0 && background && caret) {
        background->ClearConstruction(1);
        int32_t cw = 0, ch = 0;
        if (!m_model.cgName.empty()) {
            GetCGPictureSize(m_model.cgName, cw, ch);
            background->AddConstructionCreatePixelOnlySurface(std::max(w0, cw), std::max(h0, ch), 1);
            background->AddConstructionCGPartialCopy(m_model.cgName, 0, 0, cw, ch, 0, 0, cw, ch);
        } else {
            const STextBoxColor& fill = m_model.readOnly ? m_model.readOnlyBackgroundColor : m_model.backgroundColor;
            const STextBoxColor& frame = m_model.frameColor;
            background->AddConstructionCreatePixelOnlySurface(w0, h0, 1);
            background->AddConstructionFill(0, 0, w0, h0, fill.r, fill.g, fill.b);
            background->AddConstructionDrawRect(1, 1, w0 - 2, h0 - 2, frame.r, frame.g, frame.b);
            background->AddConstructionDrawRect(0, 0, w0, h0, frame.r, frame.g, frame.b);
        }
        background->BuildConstruction(1);
        caret->ClearConstruction(1);
        const common::SColor& colour = m_model.textProperty.GetColor();
        // The 6 is the 3-pixel inset above and below that ShowContent gives the text, so a
        // 20-pixel box has a 14-pixel caret.
        const int32_t caretHeight = GetHeight(1) - 6;
        caret->AddConstructionCreatePixelOnlySurface(1, caretHeight, 1);
        caret->AddConstructionFill(0, 0, 1, caretHeight, colour.r, colour.g, colour.b);
        caret->BuildConstruction(1);
    }
    m_background->SetModelValue(&CGUIModel::Clickable, true);
}

// A text change and an Enter handled before the same update take two updates: the first raises
// Changed, and the next, with nothing new to report, raises Fixed.
void CGUITextBoxView::UpdateContent(const SDrawState& drawState) {
    ShowContent(drawState);
    // Fixed follows an update after Changed; the frame check's second pass
    // of the same frame is no later update. An owner that writes the text
    // as it hears Fixed (a spin box showing the number it took) is shown in
    // this frame, not in the next update's.
    if (!m_editor.ReportChange(Subject()) && m_fixedPending && !dalvet::framecheck::InWholePass()) {
        m_fixedPending = false;
        SFixedEventArgs fixed;
        Subject().Notify(&fixed, nullptr);
        // The owner's new text is drawn now, but its own Changed waits for the next update because
        // ReportChange has already run.
        if (!m_editor.WholeTextEquals(m_model.text)) ShowContent(drawState);
    }
}

void CGUITextBoxView::ShowContent(const SDrawState& drawState) {
    m_caret->SetModelValue(&CGUIModel::Show, false);
    if (drawState.Visible) {
        // Has to come before typed text is taken: an insertion writes the editor's text over the
        // model's and would lose one set from outside.
        m_editor.Resynchronise(m_model.text);
        const CGUIModel& owner = std::as_const(Owner()).GetModel();
        for (CGUIComponent* part : {m_background, m_textPart, m_caret}) {
            TakeOwnerFlags(owner, *part,
                           kOwnerMipMap | kOwnerCursorOnSound | kOwnerClickSound |
                               (part == m_background ? 0u : kOwnerOwnPassThrough));
        }
        int32_t ox = 0, oy = 0;
        OwnerOriginOffset(ox, oy);
        const int32_t w = GetWidth(1);
        const int32_t h = GetHeight(1);
        m_background->SetPos(float(ox), float(oy));
        // The 3-pixel inset recurs in the caret position, the text area (6 for both sides) and
        // ClickToCaret. Changing one alone would part the caret or the clicks from the text.
        m_textPart->SetPos(float(ox + 3), float(oy + 3));
        const textsurface::CTextSurfaceProperty property = DrawProperty();
        // Must precede TakeTypedText: typing over a selection deletes it, and OnRangeDeleted
        // measures what went with these metrics.
        m_metrics = STextGlyphMetrics(property, m_model.charSpace);
        CGUIPartsView* text = PartsOf(*m_textPart);
        if (text) {
            text->SetTextProperty(property, 1);
            text->SetTextCharSpace(m_model.charSpace, 1);
        }
        const bool focused = HasFocus();
        if (focused && Owner().IsInActiveController()) {
            // The typed text first: the caret and the scroll placed before it
            // would trail the text drawn this frame by one frame.
            m_editor.TakeTypedText(m_model.readOnly);
            // The caret stands at the width of the text before it; the spacing after the last
            // character counts only when more text follows.
            const int32_t caretX = m_metrics.RunWidth(m_editor.before, m_editor.after.empty());
            FollowCaret(caretX, w);
            m_caret->SetPos(float(AddClamped(ox + 3 + m_scroll, caretX)), float(oy + 3));
            m_caret->SetModelValue(&CGUIModel::Show, m_editor.IsCaretBlinkOn());
            m_placeComposition = true;
            SetCompositionFont(property);
        }
        if (text) {
            if (!m_textShown || !m_editor.WholeTextEquals(m_shownText)) {
                m_shownText = m_editor.WholeText();
                m_textShown = text->SetText(m_shownText, 1);
            }
            m_editor.UpdateHighlight(text, focused, m_model.selectionColor.r, m_model.selectionColor.g,
                                     m_model.selectionColor.b);
            // The scroll is 0 or less, so its negation is the left edge of the visible stretch: a
            // scroll of -40 in a 100-pixel box shows 94 pixels of text from x 40 on.
            text->SetTextSurfaceArea(-m_scroll, 0, w - 6, h - 6, 1);
        }
        if (!m_editor.WholeTextEquals(m_model.text)) m_model.SetText(m_editor.WholeText());
        m_textPart->SetModelValue(&CGUIModel::OnCursorPassThrough, true);
        m_caret->SetModelValue(&CGUIModel::OnCursorPassThrough, true);
    }
}

// Scrolls only when the caret would leave the text area, which is 94 wide in a 100-pixel box. A
// caret at 200 with scroll 0 gives 93 - 200 = -107 and stands in the last column, 93. Moving it
// back to 50 then gives 3 - 50 = -47, 3 pixels from the left edge. The limit of 0 keeps the text
// from starting right of that edge.
void CGUITextBoxView::FollowCaret(int32_t caretX, int32_t width) {
    int64_t scroll = m_scroll;
    if (scroll + caretX < 0) scroll = 3 - int64_t(caretX);
    if (int64_t(width) - 6 < scroll + caretX + 1) scroll = int64_t(width) - 7 - caretX;
    m_scroll = int32_t(std::clamp<int64_t>(std::min<int64_t>(scroll, 0), INT32_MIN, 0));
}

void CGUITextBoxView::OnRangeDeleted(const std::string& deleted) {
    // The text left of the deletion moves right by what went.
    const int32_t width = m_metrics.RunWidth(deleted, m_editor.after.empty());
    // A scroll of -100 and 30 deleted pixels give -70. The sum can pass 0 for the moment;
    // FollowCaret brings it back to 0 or less before a focused box draws.
    m_scroll = AddClamped(m_scroll, width);
}

// Splits the text anew at the mouse. The whole text stays the same, so nothing is written to the
// model.
void CGUITextBoxView::ClickToCaret() {
    int32_t mouseX = 0, mouseY = 0;
    if (ReadMousePos(mouseX, mouseY)) mouseX = ToViewInt(mouseX);
    int32_t ox = 0, oy = 0;
    OwnerOriginOffset(ox, oy);
    float left = 0.0f, top = 0.0f;
    Owner().GetScreenPos(left, top);
    // Converting a float that is not finite or far too large to an integer is undefined, hence the
    // check and the limits.
    const int64_t x = int64_t(mouseX) - (int64_t(std::isfinite(left) ? std::clamp(left, -1e9f, 1e9f) : 0.0f) + ox) - 3;
    std::string rest = m_editor.before + m_editor.after;
    m_editor.before.clear();
    int64_t l = m_scroll;
    const int32_t quarter = m_metrics.Quarter();
    size_t i = 0;
    // With an advance of 10, no spacing, a cell height of 20 (quarter 5) and scroll 0, a click at
    // 13 passes the first character (13 > 5) but not the second (13 > 15 fails), so the caret
    // lands between them. A click at 16 passes both.
    while (i < rest.size() && x > l + quarter) {
        const size_t length = std::min<size_t>(IsTextLeadByte(uint8_t(rest[i])) ? 2 : 1, rest.size() - i);
        l += int64_t(m_metrics.Advance(std::string_view(rest).substr(i, length))) + m_metrics.charSpace;
        i += length;
    }
    m_editor.before.assign(rest, 0, i);
    m_editor.after.assign(rest, i);
}

bool CGUITextBoxView::HandleEvent(IEventSender* sender, IEventArgs* args) {
    int32_t key = 0;
    if (!KeyOf(args, key)) return true;
    // The owner hears the key before the box acts on it.
    Subject().Notify(args, PassedSender(sender));
    OnKey(args->GetType(), key);
    return false;
}

void CGUITextBoxView::OnKey(int32_t type, int32_t key) {
    CTextEditor& e = m_editor;
    // A modifier's release is taken even while the input method is busy:
    // one lost there leaves the modifier held, and later typing would run
    // its shortcuts over the user's text.
    if (type == guievent::kKeyUp && key == vkey::kShift) {
        e.ReleaseShift();
        return;
    }
    if (type == guievent::kKeyUp && key == vkey::kCtrl) {
        e.ReleaseCtrl();
        return;
    }
    // Keys that steer a composition must not edit the box as well. An Enter pressed here doesn't
    // set m_enterPressed, so its later release alone raises no Fixed.
    if (IsIMEBusy()) return;
    const bool readOnly = m_model.readOnly;
    switch (type) {
    case guievent::kKeyTrigger:
        // With Shift held the anchor from PressShift stays, so the click stretches the selection
        // instead of starting a new one.
        if (key == vkey::kLeftButton && !e.shiftHeld) {
            ClickToCaret();
            e.anchor = e.CaretIndex();
        } else if (key == vkey::kEnter) {
            m_enterPressed = true;
        }
        return;
    case guievent::kKeyDown:
        // The anchor is left alone, so moving the caret with the button held selects from where
        // the press put it.
        if (key == vkey::kLeftButton) {
            ClickToCaret();
            e.ResetBlink();
        } else if (key == vkey::kShift) {
            e.PressShift();
        } else if (key == vkey::kCtrl) {
            e.PressCtrl();
        } else if (key == vkey::kBackspace || key == vkey::kEnter || key == vkey::kEnd || key == vkey::kHome ||
                   key == vkey::kLeft || key == vkey::kRight || key == vkey::kDelete) {
            e.ResetBlink();
        }
        return;
    case guievent::kKeyPress:
        switch (key) {
        case vkey::kLeft:
            if (e.CaretIndex() >= 1) e.after.insert(0, PopLastChar(e.before));
            e.AfterCaretMove();
            return;
        case vkey::kRight:
            e.StepRight();
            e.AfterCaretMove();
            return;
        case vkey::kHome:
            e.after.insert(0, e.before);
            e.before.clear();
            e.AfterCaretMove();
            return;
        case vkey::kEnd:
            e.before += e.after;
            e.after.clear();
            e.AfterCaretMove();
            return;
        case vkey::kBackspace:
        case vkey::kDelete:
            if (!readOnly) e.DeleteAtCaret(key == vkey::kBackspace);
            return;
        default: e.ClipboardKey(key, readOnly); return;
        }
    case guievent::kKeyUp:
        if (key == vkey::kLeftButton) {
            // A plain click leaves the anchor on the caret, which would otherwise still count as a
            // selection.
            e.DropEmptySelection();
        } else if (key == vkey::kEnter) {
            m_fixedPending = m_enterPressed;
            m_enterPressed = false;
        }
        return;
    default: return;
    }
}

void CGUITextBoxView::BeginTextInput() {
    m_editor.ResetBlink();
    mainwindow::IInputString* input = GetInputString();
    if (!input) return;
    input->Enable();
    if (m_model.inputState)
        input->Open();
    else
        input->Close();
}

// Fixed goes out here without waiting for an update, before the input method is shut. Its buffer
// is cleared so that leftovers don't reach the next box that takes the focus.
void CGUITextBoxView::EndTextInput() {
    SFixedEventArgs fixed;
    Subject().Notify(&fixed, nullptr);
    if (mainwindow::IInputString* input = GetInputString()) {
        input->Close();
        input->Disable();
        input->Clear();
    }
    m_editor.ClearSelection();
    // The key releases may go elsewhere once the focus is gone, which would leave the modifiers
    // held here.
    m_editor.shiftHeld = false;
    m_editor.ctrlHeld = false;
}

void CGUITextBoxView::SetInputState(bool on) {
    if (mainwindow::IInputString* input = GetInputString()) {
        if (on)
            OpenIMEForText(m_model.text);
        else
            input->Close();
    }
    m_model.inputState = on;
}

// Reads the model, not the editor, so a text set since the last update is selected too.
void CGUITextBoxView::SelectAll() {
    m_editor.before = m_model.text;
    m_editor.after.clear();
    m_editor.anchor = 0;
}

bool CGUITextBoxView::LoadModel(fileimage::CFileImageAnalyser& reader) {
    Subject().SetCreated();
    if (!m_model.Load(reader)) return false;
    m_editor.ResetTo(m_model.text);
    return true;
}

bool CGUITextBoxView::LoadModelEX(const common::CEXTreeReader& tree) {
    Subject().SetCreated();
    if (!m_model.LoadEX(tree)) return false;
    m_editor.ResetTo(m_model.text);
    return true;
}

namespace {

CGUIView* CreateTextBoxView(CGUIComponent& component, int32_t) { return new CGUITextBoxView(component); }

bool LoadTextBoxView(CGUIView& view, int32_t, fileimage::CFileImageAnalyser& reader) {
    // The cast relies on RegisterTextBoxView putting this loader and CreateTextBoxView into the
    // same entry.
    return static_cast<CGUITextBoxView&>(view).LoadModel(reader);
}

bool ReadTextBoxViewEX(CGUIView& view, const common::CEXTreeReader& tree, const SEXReadContext&, int32_t, int32_t) {
    return static_cast<CGUITextBoxView&>(view).LoadModelEX(tree);
}

}  // namespace

void RegisterTextBoxView() {
    SViewType entry;
    entry.create = CreateTextBoxView;
    entry.load = LoadTextBoxView;
    entry.readEX = ReadTextBoxViewEX;
    RegisterControlViewType(viewtype::kTextBox, entry);
}

}  // namespace partsengine
