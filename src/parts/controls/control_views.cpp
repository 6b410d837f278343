#include "parts/controls/control_views.h"

#include "parts/controls/button_view.h"

namespace partsengine {

void RegisterControlViews() { RegisterButtonView(); }

}  // namespace partsengine
