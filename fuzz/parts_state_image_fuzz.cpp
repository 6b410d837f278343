// The GUI state image in its array form, with the test views serving every
// type but the controls built so far, which bring their own model records,
// and parts, which have the real part view; the engines have the real
// construction service, so that pictures a saved part asks for are built.
// The input, four bytes to an element, is the array (element 0 the
// declared size, 0 for plain bytes). Whatever happens the scene must run a
// frame and take a new component; an image that loads must save again, and
// the saved image must load. The same array also goes through the library's
// three loaders as a script hands it over (the whole state, the state
// without script numbers, one component's state), each into the process's
// engine.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "construction_fuzz_modules.h"
#include "exdata/main_ex_file.h"
#include "fuzz_support.h"
#include "parts/controls/control_views.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_engine.h"
#include "parts/construction/construction_cache.h"
#include "parts/core/projection.h"
#include "parts/script/parts_engine_library.h"
#include "parts/sprites/parts_view.h"
#include "support/fake_int_array.h"
#include "tools/parts/test_views.h"
#include "vm/heap/heap_fixture.h"
#include "vm/hll_values.h"
#include "vm/heap/array_page.h"

namespace {

// The words as a script int array of the heap.
int32_t ArrayPage(vant3vm::CPageTable& table, const std::vector<int32_t>& words) {
    const int32_t page = table.CreateArrayPage(vant3vm::CObjType(vant3vm::kTypeInt));
    vant3vm::CArrayPage* array = table.GetArrayPage(page);
    if (!array || (!words.empty() && !array->Alloc(int32_t(words.size())))) std::abort();
    for (size_t i = 0; i < words.size(); ++i) array->SetInt(int32_t(i), words[i]);
    return page;
}

bool CallRow(uint32_t index, int32_t number, int32_t page, bool withNumber) {
    vant3vm::SHLLArg first;
    vant3vm::SHLLArg second;
    vant3vm::SHLLArg* args[26] = {};
    // An array argument is read by its page word alone.
    first.type = second.type = vant3vm::CObjType(vant3vm::kTypeInt);
    if (withNumber) {
        first.payload = number;
        second.page = page;
    } else {
        first.page = page;
        second.payload = 1;  // the savers' compress flag
    }
    args[0] = &first;
    args[1] = &second;
    vant3vm::SVMValue result;
    partsengine::PartsEngineDispatch(&result, index, args);
    return result.type == vant3vm::kTypeBool && result.payload != 0;
}

// The three loaders in turn, each into a new engine; a scene that loads
// must save through the matching saver and load that again.
void LoadThroughLibrary(const std::vector<int32_t>& words) {
    struct SRows {
        uint32_t load;
        uint32_t save;
        bool withNumber;
    };
    static constexpr SRows kRows[] = {{863, 861, false}, {864, 862, false}, {866, 865, true}};
    for (const SRows& rows : kRows) {
        heaptest::CHeapFixture heap;
        vant3vm::SetHLLPageTable(&heap.table);
        if (!partsengine::CreatePartsEngine()) std::abort();
        static_cast<void>(partsengine::InitPartsEngine());
        partsengine::CGUIEngine& engine = *partsengine::GetPartsEngine();
        const int32_t number = 5;
        const bool loaded = CallRow(rows.load, number, ArrayPage(heap.table, words), rows.withNumber);
        engine.UpdateFrame(16, 16, true, 1.0f, 1.0f);
        if (!engine.GetComponent(7)) std::abort();
        engine.UpdateFrame(16, 16, true, 1.0f, 1.0f);
        if (loaded) {
            const int32_t saved = ArrayPage(heap.table, {});
            if (!CallRow(rows.save, number, saved, rows.withNumber)) std::abort();
            if (!CallRow(rows.load, number, saved, rows.withNumber)) std::abort();
        }
        partsengine::DestroyPartsEngine();
        vant3vm::SetHLLPageTable(nullptr);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzzsupport::InstallQuietDialogs();
        partstools::RegisterTestViewsForAllTypes();
        partsengine::RegisterControlViews();
        partsengine::RegisterPartsView();
        partsengine::RegisterConstructionService();
        partsengine::ResetGlobalProjection(1280, 720);
        mainexfile::CreateMainEXFile();
        return constructionfuzz::StartConstructionModules();
    }();
    if (!ready) std::abort();
    testsupport::CFakeIntArray array;
    for (size_t i = 0; i < size; i += 4) {
        uint8_t word[4] = {0, 0, 0, 0};
        std::memcpy(word, data + i, size - i < 4 ? size - i : 4);
        array.items.push_back(int32_t(uint32_t(word[0]) | uint32_t(word[1]) << 8 | uint32_t(word[2]) << 16 |
                                      uint32_t(word[3]) << 24));
    }
    LoadThroughLibrary(array.items);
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
