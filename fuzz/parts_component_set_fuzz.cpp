// The component set image with the test views serving every type but the
// controls built so far (button, message window, scroll and slider bars,
// check box, list box, layout box, radio button box, panel, user component,
// spin box, combo box), whose records are read: the first byte picks the data version
// (34 + byte mod 15), the rest is the image. Whatever loads is walked up and
// down (parent numbers come back unchecked) and saved again, and the saved
// image must load.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "foundation/fileimage.h"
#include "fuzz_support.h"
#include "parts/controls/control_views.h"
#include "parts/core/controller_link.h"
#include "parts/core/gui_component.h"
#include "parts/core/parts_list.h"
#include "parts/core/view_factory.h"
#include "tools/parts/test_views.h"

namespace {

class CSetFuzzController final : public partsengine::IGUIController {
public:
    virtual ~CSetFuzzController() = default;
    void ForgetComponent(partsengine::CGUIComponent&) override {}
    void MarkLayerChanged() override {}
    void MarkComponentChanged(partsengine::CGUIComponent&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzzsupport::InstallQuietDialogs();
        partstools::RegisterTestViewsForAllTypes();
        partsengine::RegisterControlViews();
        return true;
    }();
    static_cast<void>(ready);
    if (size < 1) return 0;
    const int32_t version = 34 + int32_t(data[0] % 15);
    CSetFuzzController controller;
    auto map = std::make_unique<partsengine::CPartsListMap>(nullptr, nullptr);
    fileimage::CFileImageAnalyser reader(data + 1, size - 1);
    const bool loaded = map->Load(version, reader);

    std::vector<std::shared_ptr<partsengine::CGUIComponent>> all;
    map->ForEachComponent([&](const std::shared_ptr<partsengine::CGUIComponent>& c) { all.push_back(c); });
    if (!all.empty()) all.front()->SetController(&controller);
    for (const auto& c : all) {
        static_cast<void>(c->GetAbsoluteZ());
        static_cast<void>(c->GetMaxZ());
        static_cast<void>(c->GetLayerRoot());
        std::vector<partsengine::STransformEntry> chain;
        c->CollectTransforms(chain);
        std::vector<partsengine::SComponentScreenKey*> keys;
        c->CollectScreenRecords(keys);
    }
    if (!all.empty()) all.front()->RelinkChildren();
    if (!loaded) return 0;

    fileimage::CFileImageMaker saved;
    if (!map->SaveFiltered(saved)) std::abort();
    if (!all.empty()) all.front()->SetController(nullptr);
    all.clear();
    partsengine::CPartsListMap again(nullptr, nullptr);
    fileimage::CFileImageAnalyser savedReader(saved.GetData(), saved.GetSize());
    if (!again.Load(partsengine::kGUIDataVersion, savedReader) || savedReader.GetRemaining() != 0) std::abort();
    return 0;
}
