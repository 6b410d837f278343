// The parts engine's motion tree read from EX data as the engine's start
// reads it: the first byte chooses EX text (odd) or a compiled image (even),
// the rest is the source, put in front of the main EX data; every motion
// loaded is then applied to a component at a few times. A tree may hold as
// many children as the EX object budget allows, all walked at the start.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "exdata/ex_create.h"
#include "exdata/ex_shells.h"
#include "exdata/main_ex_file.h"
#include "fuzz_support.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_engine.h"
#include "parts/core/parts_motion.h"
#include "parts/core/parts_names.h"
#include "parts/core/projection.h"
#include "tools/parts/test_views.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzzsupport::InstallQuietDialogs();
        partstools::RegisterTestViewsForAllTypes();
        partsengine::ResetGlobalProjection(1280, 720);
        return mainexfile::CreateMainEXFile();
    }();
    if (!ready || size < 1) return 0;
    const common::CInterfacePtr<IEXReader> source = (data[0] & 1) != 0
                                                        ? exfile::CreateTextEXReader(data + 1, size - 1)
                                                        : exfile::CreateEXReader(data + 1, size - 1);
    if (!source.IsValid()) return 0;
    const common::CInterfacePtr<IEXReaderList> main = mainexfile::GetMainEXFile();
    main->AddFront(source.Get());
    partsengine::CPartsMotionStore store;
    const bool loaded = partsengine::LoadPartsMotions(store);
    if (loaded && store.GetCount() != 0) {
        partsengine::CGUIEngine engine;
        const std::shared_ptr<partsengine::CGUIComponent> component = engine.GetMainScene().GetComponent(11);
        // The motions of the names the tree lists first, as a script would.
        const common::CEXTreeReader tree(main->Find(partsengine::PartsMotionDefinitionName().c_str()));
        const int32_t count = tree.Get() ? tree.Get()->GetValueCount() : 0;
        for (int32_t i = 0; i < count && i < 8 && component; ++i)
            for (const int32_t time : {0, 17, 1000, 123456})
                static_cast<void>(store.Apply(*component, tree.GetValueName(i), time, 60));
    }
    main->Remove(source.Get());
    return 0;
}
