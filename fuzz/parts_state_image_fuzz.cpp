// The GUI state image in its array form, with the test views serving every
// type but the controls built so far, which bring their own model records: the input, four bytes to an element, is the array (element 0 the
// declared size, 0 for plain bytes). Whatever happens the scene must run a
// frame and take a new component; an image that loads must save again, and
// the saved image must load.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "exdata/main_ex_file.h"
#include "fuzz_support.h"
#include "parts/controls/control_views.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_engine.h"
#include "parts/core/projection.h"
#include "support/fake_int_array.h"
#include "tools/parts/test_views.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzzsupport::InstallQuietDialogs();
        partstools::RegisterTestViewsForAllTypes();
        partsengine::RegisterControlViews();
        partsengine::ResetGlobalProjection(1280, 720);
        mainexfile::CreateMainEXFile();
        return true;
    }();
    static_cast<void>(ready);
    testsupport::CFakeIntArray array;
    for (size_t i = 0; i < size; i += 4) {
        uint8_t word[4] = {0, 0, 0, 0};
        std::memcpy(word, data + i, size - i < 4 ? size - i : 4);
        array.items.push_back(int32_t(uint32_t(word[0]) | uint32_t(word[1]) << 8 | uint32_t(word[2]) << 16 |
                                      uint32_t(word[3]) << 24));
    }
    partsengine::CGUIEngine engine;
    const bool loaded = engine.LoadGUIState(&array);
    engine.UpdateFrame(16, 16, true, 1.0f, 1.0f);
    const auto fresh = engine.GetComponent(7);
    if (!fresh) std::abort();
    engine.UpdateFrame(16, 16, true, 1.0f, 1.0f);
    if (!loaded) return 0;
    testsupport::CFakeIntArray saved;
    if (!engine.SaveGUIState(&saved, size % 2 == 0)) std::abort();
    partsengine::CGUIEngine again;
    if (!again.LoadGUIState(&saved)) std::abort();
    return 0;
}
