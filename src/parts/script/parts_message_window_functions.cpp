// The message window rows (499 to 544). Each takes the number first; the
// typed lookup turns the component's view into a message window. Most reach
// one field of the model; the flat rows work on the window part's picture,
// and the text rows on the view, which restarts the reveal for a new text
// and can apply the model and show the whole text at once.
#include <initializer_list>
#include <string>
#include <utility>

#include "foundation/strings.h"
#include "parts/controls/message_window_view.h"
#include "parts/core/gui_component.h"
#include "parts/script/parts_call.h"
#include "parts/sprites/parts_view.h"
#include "parts/sprites/sprite_kinds.h"
#include "vm/hll_args.h"

namespace partsengine {

namespace {

constexpr uint32_t kPastWaitFrame = 510;

template <class T>
void SetField(CGUIMessageWindowModel& model, T& field, T value) {
    if (field == value) return;
    field = value;
    model.changed = true;
}

// Stores all the values when any differs.
void SetFields(CGUIMessageWindowModel& model, std::initializer_list<std::pair<int32_t*, int32_t>> fields) {
    bool same = true;
    for (const auto& [field, value] : fields) same = same && *field == value;
    if (same) return;
    for (const auto& [field, value] : fields) *field = value;
    model.changed = true;
}

bool AllIntReferences(const SPartsCall& call, size_t first, size_t last) {
    for (size_t i = first; i <= last; ++i)
        if (call.IntRef(i) == nullptr) return false;
    return true;
}

// The reference getters write all their references or none.
bool ReferencesPresent(const SPartsCall& call) {
    switch (call.index) {
    case 514: return vant3vm::StringObjectArg(call.args, 1) && AllIntReferences(call, 2, 4);
    case 528: return AllIntReferences(call, 1, 4);
    case 532:
    case 538: return AllPropertyReferences(call);
    case 536: return AllIntReferences(call, 1, 2);
    default: return true;
    }
}

// The window part's flat, made a flat sprite first when it shows another
// kind; null while flats are not available.
IFlatSpriteControl* WindowFlat(CGUIMessageWindowView& view) {
    CGUIPartsView* parts = view.WindowParts();
    return parts ? parts->GetFlatSprite(1) : nullptr;
}

void HandleWindow(SPartsCall& call, CGUIMessageWindowView& view) {
    CGUIMessageWindowModel& m = view.Model();
    SKeyWaitMark& mark = m.keyWaitMark;
    switch (call.index) {
    case 499: SetField(m, m.active, call.Bool(1)); return;
    case 500:
        SetFields(m, {{&m.inactiveColor[0], call.Int(1)}, {&m.inactiveColor[1], call.Int(2)},
                      {&m.inactiveColor[2], call.Int(3)}});
        return;
    case 501: call.ReturnInt(m.inactiveColor[0]); return;
    case 502: call.ReturnInt(m.inactiveColor[1]); return;
    case 503: call.ReturnInt(m.inactiveColor[2]); return;
    case 504: m.SetCGName(call.String(1)); return;
    case 505: call.ReturnString(m.cgName); return;
    case 506: m.SetFlatName(call.String(1)); return;
    case 507: call.ReturnString(m.flatName); return;
    // A mark the script compares frames with: the window need not rebuild.
    case 508: m.flatFrameMark = call.Int(1); return;
    case 509: call.ReturnInt(m.flatFrameMark); return;
    case 510: {
        IFlatSpriteControl* flat = WindowFlat(view);
        call.ReturnBool((flat ? flat->GetFrame() : 0) >= m.flatFrameMark);
        return;
    }
    case 511:
        if (IFlatSpriteControl* flat = WindowFlat(view)) flat->RestartFlat();
        call.ReturnBool(true);
        return;
    case 512: {
        IFlatSpriteControl* flat = WindowFlat(view);
        call.ReturnBool(flat && flat->SeekToEnd());
        return;
    }
    case 513: m.SetKeyWaitMarkLoopCG(call.String(1), call.Int(2), call.Int(3), call.Int(4)); return;
    case 514:
        vant3vm::StringObjectArg(call.args, 1)->SetString(mark.cgName.c_str());
        WriteRef(call.IntRef(2), mark.loopStart);
        WriteRef(call.IntRef(3), mark.loopCount);
        WriteRef(call.IntRef(4), mark.loopTime);
        return;
    case 515: m.SetKeyWaitMarkFlatName(call.String(1)); return;
    case 516: call.ReturnString(mark.flatName); return;
    case 517: SetFields(m, {{&mark.x, call.Int(1)}, {&mark.y, call.Int(2)}, {&mark.z, call.Int(3)}}); return;
    case 518: call.ReturnInt(mark.x); return;
    case 519: call.ReturnInt(mark.y); return;
    case 520: call.ReturnInt(mark.z); return;
    case 521: SetField(m, mark.visible, call.Bool(1)); return;
    case 522: call.ReturnBool(mark.visible); return;
    case 523: view.SetMessage(call.String(1), call.Int(2), call.String(3), call.Int(4), call.Int(5)); return;
    case 524: call.ReturnString(m.text); return;
    case 525: view.FinishText(); return;
    case 526: call.ReturnBool(view.IsTextFinished()); return;
    case 527:
        SetFields(m, {{&m.textArea[0], call.Int(1)}, {&m.textArea[1], call.Int(2)}, {&m.textArea[2], call.Int(3)},
                      {&m.textArea[3], call.Int(4)}});
        return;
    case 528:
        for (size_t i = 0; i < 4; ++i) WriteRef(call.IntRef(i + 1), m.textArea[i]);
        return;
    case 529: SetField(m, m.textPosition, uint8_t(call.Int(1))); return;
    case 530: call.ReturnInt(m.textPosition); return;
    case 531: m.SetTextProperty(PropertyArgs(call)); return;
    case 532: WriteProperty(call, m.textProperty); return;
    case 533: SetField(m, m.charSpeed, call.Int(1)); return;
    case 534: call.ReturnInt(m.charSpeed); return;
    case 535: SetFields(m, {{&m.charSpace, call.Int(1)}, {&m.lineSpace, call.Int(2)}}); return;
    case 536:
        WriteRef(call.IntRef(1), m.charSpace);
        WriteRef(call.IntRef(2), m.lineSpace);
        return;
    case 537: m.SetRubyTextProperty(PropertyArgs(call)); return;
    case 538: WriteProperty(call, m.rubyProperty); return;
    case 539: SetField(m, m.rubyCharSpace, call.Int(1)); return;
    case 540: call.ReturnInt(m.rubyCharSpace); return;
    case 541: SetField(m, m.rubyLineSpace, call.Int(1)); return;
    case 542: call.ReturnInt(m.rubyLineSpace); return;
    case 543: SetField(m, m.wrap, call.Bool(1)); return;
    case 544: call.ReturnBool(m.wrap); return;
    default: return;
    }
}

}  // namespace

void HandleMessageWindow(SPartsCall& call) {
    if (!ReferencesPresent(call)) return;
    CGUIComponent* component = call.Component(call.Int(0));
    if (!component) {
        // No window has passed no frame: the script's wait ends.
        if (call.index == kPastWaitFrame) call.ReturnBool(true);
        return;
    }
    if (auto* view = dynamic_cast<CGUIMessageWindowView*>(component->GetMessageWindowView()))
        HandleWindow(call, *view);
}

}  // namespace partsengine
