// Activity templates through the three-pass build into a scene, with the
// test views serving every type: the first byte chooses whether hidden
// components are made, the rest is the template (EX text or compiled). What
// was built is written back as text and reloaded over the same bytes, and
// released; the scene must still run a frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "exdata/main_ex_file.h"
#include "fuzz_support.h"
#include "parts/core/activity_data.h"
#include "parts/core/gui_engine.h"
#include "parts/core/projection.h"
#include "tools/parts/test_views.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzzsupport::InstallQuietDialogs();
        partstools::RegisterTestViewsForAllTypes();
        partsengine::ResetGlobalProjection(1280, 720);
        mainexfile::CreateMainEXFile();
        return true;
    }();
    static_cast<void>(ready);
    if (size < 1) return 0;
    const std::vector<uint8_t> image(data + 1, data + size);
    partsengine::CGUIEngine engine;
    partsengine::CGUIScene& scene = engine.GetMainScene();
    partsengine::CActivityData activity;
    if (activity.Load(image, &scene, (data[0] & 1) != 0)) {
        std::string text;
        static_cast<void>(activity.WriteText(text, &scene));
        static_cast<void>(activity.Reload(image, &scene));
    }
    std::vector<int32_t> tags;
    activity.ReleaseComponents(&scene, tags);
    engine.UpdateFrame(16, 16, true, 1.0f, 1.0f);
    return 0;
}
