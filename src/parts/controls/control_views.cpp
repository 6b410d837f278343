#include "parts/controls/control_views.h"

#include "parts/controls/button_view.h"
#include "parts/controls/message_window_view.h"
#include "parts/controls/scrollbar_view.h"
#include "parts/controls/slider_bar_view.h"

namespace partsengine {

void RegisterControlViews() {
    RegisterButtonView();
    RegisterMessageWindowView();
    RegisterScrollbarView();
    RegisterSliderBarView();
}

}  // namespace partsengine
