/*
 * Fills the view factory table with the controls and supplies the painter for check boxes without
 * art. The single entry point first hands the check box code a maker function, then runs each
 * control's own registration in turn. When a box needs painting, the maker turns a paint
 * description (style, mark and colour) into a plain picture routine. No state is kept here between
 * calls.
 */
#include "parts/controls/control_views.h"

#include <memory>

#include "parts/controls/button_view.h"
#include "parts/controls/check_box_view.h"
#include "parts/controls/combo_box_view.h"
#include "parts/controls/form_group_view.h"
#include "parts/controls/form_view.h"
#include "parts/controls/layout_box_view.h"
#include "parts/controls/list_box_view.h"
#include "parts/controls/message_window_view.h"
#include "parts/controls/multi_text_box_view.h"
#include "parts/controls/plain_cg.h"
#include "parts/controls/panel_view.h"
#include "parts/controls/radio_button_box_view.h"
#include "parts/controls/scrollbar_view.h"
#include "parts/controls/slider_bar_view.h"
#include "parts/controls/spin_box_view.h"
#include "parts/controls/text_box_view.h"
#include "parts/controls/user_component_view.h"

namespace partsengine {

namespace {

// A check box without art draws its box with the plain painter.
std::unique_ptr<IAddConstructionPartsProcess> MakePlainCheckBoxPainter(const SCheckBoxPaint& paint) {
    // The starting value stands for a style outside the five cases: such a box is drawn raised and
    // without a mark, whatever checkMark says.
    EPlainCGRoutine routine = EPlainCGRoutine::Raised;
    switch (paint.style) {
    case SCheckBoxPaint::kNormal:
        routine = paint.checkMark ? EPlainCGRoutine::RaisedCheck : EPlainCGRoutine::Raised;
        break;
    case SCheckBoxPaint::kCursorOn:
        routine = paint.checkMark ? EPlainCGRoutine::HighlightCheck : EPlainCGRoutine::Highlight;
        break;
    case SCheckBoxPaint::kPressed:
        routine = paint.checkMark ? EPlainCGRoutine::PressedCheck : EPlainCGRoutine::Pressed;
        break;
    case SCheckBoxPaint::kPressedCursorOn:
        // Only a box in button mode looks pressed under the cursor, and it
        // shows no mark.
        routine = EPlainCGRoutine::PressedHighlight;
        break;
    case SCheckBoxPaint::kDisabled:
        routine = paint.checkMark ? EPlainCGRoutine::DisabledCheck : EPlainCGRoutine::Disabled;
        break;
    }
    // The style and mark choose only the routine; the colour goes through unaltered in every case,
    // disabled included. The caller owns the painter.
    return std::make_unique<CGUIPlainCG>(routine, paint.color[0], paint.color[1], paint.color[2]);
}

}  // namespace

void RegisterControlViews() {
    // Set ahead of the registrations, so the maker is in place before a check box can be created
    // through the table.
    SetCheckBoxPainterMaker(&MakePlainCheckBoxPainter);
    RegisterButtonView();
    RegisterMessageWindowView();
    RegisterScrollbarView();
    RegisterSliderBarView();
    RegisterCheckBoxView();
    RegisterPanelView();
    RegisterUserComponentView();
    RegisterLayoutBoxView();
    RegisterRadioButtonBoxView();
    RegisterTextBoxView();
    RegisterMultiTextBoxView();
    RegisterListBoxView();
    RegisterSpinBoxView();
    RegisterFormView();
    RegisterFormGroupView();
    RegisterComboBoxView();
}

}  // namespace partsengine
