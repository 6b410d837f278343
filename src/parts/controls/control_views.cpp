#include "parts/controls/control_views.h"

#include "parts/controls/button_view.h"
#include "parts/controls/check_box_view.h"
#include "parts/controls/layout_box_view.h"
#include "parts/controls/message_window_view.h"
#include "parts/controls/panel_view.h"
#include "parts/controls/radio_button_box_view.h"
#include "parts/controls/scrollbar_view.h"
#include "parts/controls/slider_bar_view.h"
#include "parts/controls/text_box_view.h"
#include "parts/controls/user_component_view.h"

namespace partsengine {

void RegisterControlViews() {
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
}

}  // namespace partsengine
