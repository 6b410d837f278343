// Text on a part: the state's sprite made a text sprite, then its text,
// highlights, layout flags, reveal and the two text properties, through the
// accessor the text sprite's module hands in. The ten property arguments
// become one property here: colours clamped, alphas 255, the bold weight
// sixth and the edge weight tenth.
#include <cstring>

#include "parts/script/parts_call.h"
#include "parts/script/parts_sprite_access.h"
#include "parts/sprites/parts_view.h"

namespace partsengine {

namespace {

// Null until SetTextSpriteAccess installs one. HandlePartsText tests it before calling HandleText,
// so HandleText and ChangeProperty use it without a check of their own.
ITextSpriteAccess* g_text = nullptr;

// Used twice in HandlePartsText: to ask for the sprite, and again to confirm the kind of the one
// that came back.
constexpr int32_t kTextKind = 21;

using EDecoration = ITextSpriteAccess::EDecoration;

// The current property with one field replaced, stored as a whole.
template <class Change>
void ChangeProperty(SPartsCall& call, CSprite& sprite, Change change) {
    // Read, change one field, write back: the accessor takes only whole properties, so starting
    // from the current one keeps the other fields. Works on the text's property, not the ruby's.
    textsurface::CTextSurfaceProperty property = g_text->GetProperty(sprite, EDecoration::Text);
    change(property);
    g_text->SetProperty(sprite, EDecoration::Text, property);
    call.ReturnBool(true);
}

// Expects a sprite of the text kind and an installed accessor. Argument 0 is the component and the
// last is the state, both used up by the caller, so the call's own values start at 1. Some setters
// answer true and others set no return value; keep each index as it is.
void HandleText(SPartsCall& call, CSprite& sprite) {
    ITextSpriteAccess& text = *g_text;
    switch (call.index) {
    case 710:
        text.SetText(sprite, call.String(1));
        call.ReturnBool(true);
        return;
    case 711: call.ReturnString(text.GetText(sprite)); return;
    case 712:
        text.AddText(sprite, call.String(1));
        call.ReturnBool(true);
        return;
    case 713:
        text.RemoveFirstLine(sprite);
        call.ReturnBool(true);
        return;
    case 714: text.SetSurfaceArea(sprite, common::CRect(call.Int(1), call.Int(2), call.Int(3), call.Int(4))); return;
    // The references are filled in the order in which 714 takes its values: x, y, width, height.
    case 715: {
        const common::CRect area = text.GetSurfaceArea(sprite);
        WriteRef(call.IntRef(1), area.pos.x);
        WriteRef(call.IntRef(2), area.pos.y);
        WriteRef(call.IntRef(3), area.size.width);
        WriteRef(call.IntRef(4), area.size.height);
        return;
    }
    // Clearing first leaves this highlight as the only one, where 717 adds to those already there.
    case 716:
        text.ClearHighlights(sprite);
        text.AddHighlight(sprite, call.Int(1), call.Int(2), call.Int(3), call.Int(4), call.Int(5));
        return;
    case 717: text.AddHighlight(sprite, call.Int(1), call.Int(2), call.Int(3), call.Int(4), call.Int(5)); return;
    case 718: text.ClearHighlights(sprite); return;
    case 719: text.SetShowNewline(sprite, call.Bool(1)); return;
    case 720: call.ReturnBool(text.IsShowNewline(sprite)); return;
    case 721: text.SetCharTime(sprite, call.Int(1)); return;
    case 722: call.ReturnInt(text.GetCharTime(sprite)); return;
    // Only the low byte is kept: 256 becomes 0 and -1 becomes 255.
    case 723: text.SetTextPosition(sprite, uint8_t(call.Int(1) & 0xFF)); return;
    case 724: call.ReturnInt(text.GetTextPosition(sprite)); return;
    case 725: text.SetTagProcessing(sprite, call.Bool(1)); return;
    case 726: call.ReturnBool(text.IsTagProcessing(sprite)); return;
    case 727: text.SkipReveal(sprite); return;
    case 728: call.ReturnBool(text.IsRevealFinished(sprite)); return;
    case 729:
        text.SetProperty(sprite, EDecoration::Text, PropertyArgs(call));
        call.ReturnBool(true);
        return;
    case 730: WriteProperty(call, text.GetProperty(sprite, EDecoration::Text)); return;
    case 731: ChangeProperty(call, sprite, [&](auto& p) { p.SetFontType(call.Int(1)); }); return;
    case 732: ChangeProperty(call, sprite, [&](auto& p) { p.SetSize(call.Int(1)); }); return;
    case 733:
        ChangeProperty(call, sprite, [&](auto& p) { p.SetColor(common::SColor(call.Int(1), call.Int(2), call.Int(3), 255)); });
        return;
    case 734: ChangeProperty(call, sprite, [&](auto& p) { p.SetBoldWeight(call.Float(1)); }); return;
    case 735:
        ChangeProperty(call, sprite,
                       [&](auto& p) { p.SetEdgeColor(common::SColor(call.Int(1), call.Int(2), call.Int(3), 255)); });
        return;
    case 736: ChangeProperty(call, sprite, [&](auto& p) { p.SetEdgeWeight(call.Float(1)); }); return;
    case 737:
        // Character spacing is set apart from the property, once for the text and once for the
        // ruby (743); line spacing takes no decoration.
        text.SetCharSpace(sprite, EDecoration::Text, call.Int(1));
        call.ReturnBool(true);
        return;
    case 738:
        text.SetLineSpace(sprite, call.Int(1));
        call.ReturnBool(true);
        return;
    case 739: call.ReturnInt(text.GetCharSpace(sprite, EDecoration::Text)); return;
    case 740: call.ReturnInt(text.GetLineSpace(sprite)); return;
    // Unlike 729, its counterpart for the text, this sets no return value.
    case 741: text.SetProperty(sprite, EDecoration::Ruby, PropertyArgs(call)); return;
    case 742: WriteProperty(call, text.GetProperty(sprite, EDecoration::Ruby)); return;
    case 743: text.SetCharSpace(sprite, EDecoration::Ruby, call.Int(1)); return;
    case 744: call.ReturnInt(text.GetCharSpace(sprite, EDecoration::Ruby)); return;
    default: return;
    }
}

}  // namespace

// Replaces the accessor for all later calls; with null, HandlePartsText returns before HandleText.
void SetTextSpriteAccess(ITextSpriteAccess* access) { g_text = access; }

void HandlePartsText(SPartsCall& call) {
    // The state is the last argument, found from the length of the row's kinds: with five kinds it
    // is argument 4. This lets calls of different lengths share one check.
    const int32_t state = call.Int(std::strlen(call.row->kinds) - 1);
    if (state < 0 || state > 3) {
        LogRefusedState(call.index, state);
        return;
    }
    // Ten references or nothing: not even the component is looked up.
    if (call.index == 742 && !AllPropertyReferences(call)) return;
    CGUIPartsView* view = call.PartsView(call.Int(0));
    if (!view) return;
    CSprite* sprite = view->GetParts().GetPreparedSprite(kTextKind, state);
    // The accessor is handed only sprites whose kind is confirmed here. A failed test returns
    // without a log line or a return value.
    if (!sprite || sprite->GetKind() != kTextKind || !g_text) return;
    HandleText(call, *sprite);
}

}  // namespace partsengine
