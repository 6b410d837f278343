#include "parts/controls/control_views.h"

#include "parts/controls/button_view.h"
#include "parts/controls/message_window_view.h"
#include "parts/controls/text_box_view.h"

namespace partsengine {

void RegisterControlViews() {
    RegisterButtonView();
    RegisterMessageWindowView();
    RegisterTextBoxView();
}

}  // namespace partsengine
