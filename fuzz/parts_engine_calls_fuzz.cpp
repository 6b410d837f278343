// The PartsEngine library called with hostile argument lists: each call is a
// function index (any 16 bits, so some lie past the table) and up to twelve
// arguments, each missing or of any kind: ints, floats, strings (long ones
// and ones full of conversions), references to slots of a page that was
// released or past its end, arrays. Ints come small (numbers a script
// uses) or from the whole range, floats as any bit pattern or as one of the
// values that break conversions. The parts engine keeps its state from call
// to call within one input, and a frame is updated after each call, so that
// what the calls stored is also laid out and placed; nothing may crash or
// leak. The frames run under the frame check: each is also made the whole
// way, and one that differs from what the shortcuts made (a write that
// marked too little) fails the target. Array arguments name one int array
// holding the whole input. The CGs come from a small archive held in memory
// (a picture with alpha, a gradient, a tile, a half-scale cut-out), so that
// parts, buttons and bars given a picture name draw it and the check
// compares what they drew; a text argument names one of them. Texts are
// drawn too (in the system font), so that what a call writes into a text,
// a control's caption or its input box is compared as well.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "cg/sprites/frame_check.h"
#include "cg/sprites/sprite_engine.h"
#include "construction_fuzz_modules.h"
#include "fuzz_support.h"
#include "parts/controls/control_views.h"
#include "parts/core/gui_engine.h"
#include "parts/core/view_factory.h"
#include "parts/script/parts_engine_library.h"
#include "parts/sprites/parts_view.h"
#include "vm/heap/array_page.h"
#include "vm/heap/heap_fixture.h"
#include "vm/hll_values.h"

namespace {

class CCallReader {
public:
    CCallReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool AtEnd() const { return m_at >= m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    int32_t Word() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | Byte();
        return int32_t(value);
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

std::string HostileText(uint8_t kind, int32_t number) {
    switch (kind % 4) {
    case 0: return std::to_string(number);
    case 1: return std::string(size_t(uint32_t(number) % 20000), 'x');
    case 2: return "%s%n%d%p%*.*f%99999d%" + std::to_string(number);
    default: {
        constexpr const char* kPictures[] = {"pic", "grad", "tile", "half"};
        return kPictures[uint32_t(number) % 4];
    }
    }
}

// Floats that overflow or poison a conversion to int.
int32_t ExtremeFloatWord(int32_t pick) {
    constexpr float kExtremes[] = {std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity(),
                                   std::numeric_limits<float>::quiet_NaN(),
                                   std::numeric_limits<float>::max(),
                                   -std::numeric_limits<float>::max(),
                                   2147483648.0f,
                                   -2147483904.0f,
                                   1e30f,
                                   -1e30f,
                                   std::numeric_limits<float>::denorm_min()};
    constexpr size_t kCount = sizeof(kExtremes) / sizeof(kExtremes[0]);
    const float value = kExtremes[uint32_t(pick) % kCount];
    int32_t word = 0;
    static_assert(sizeof(word) == sizeof(value));
    std::memcpy(&word, &value, sizeof(word));
    return word;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzzsupport::InstallQuietDialogs();
        dalvet::framecheck::SetOn(true);
        return constructionfuzz::StartConstructionModules();
    }();
    if (!ready) return 0;
    // Argument lists up to 1 MiB, as large as a hostile save that feeds them.
    if (size > (1u << 20)) return 0;

    heaptest::CHeapFixture heap;
    heap.AddSampleTables();
    vant3vm::CPageTable& table = heap.table;
    vant3vm::SetHLLPageTable(&table);
    partsengine::RegisterPartsView();
    // Controls too: a call that makes one gets the real view, not a stand-in.
    partsengine::RegisterControlViews();
    // The frames' lists are kept, never drawn: the check compares them.
    if (!dalvet::CreateSpriteEngine()) return 0;
    dalvet::GetSpriteEngine()->InitListsOnly();
    if (!partsengine::CreatePartsEngine()) return 0;
    static_cast<void>(partsengine::InitPartsEngine());

    // A live variable page and one released before the calls.
    const int32_t live = table.CreateGlobalPage();
    const int32_t dead = table.CreateGlobalPage();
    table.Release(dead);
    // The array every array argument names holds the input itself, an int
    // for every four bytes: calls that read lists (points, values) meet
    // lists as long as a hostile save could hold.
    const int32_t array = table.CreateArrayPage(vant3vm::CObjType(vant3vm::kTypeInt));
    if (vant3vm::CArrayPage* ints = table.GetArrayPage(array); ints && size >= 4 && ints->Alloc(int32_t(size / 4))) {
        for (size_t i = 0; i + 4 <= size; i += 4) {
            int32_t word = 0;
            std::memcpy(&word, data + i, 4);
            ints->SetInt(int32_t(i / 4), word);
        }
    }

    CCallReader reader(data, size);
    for (int calls = 0; calls < 64 && !reader.AtEnd(); ++calls) {
        const uint32_t index = uint32_t(reader.Byte()) << 8 | reader.Byte();
        const size_t count = reader.Byte() % 13;
        std::vector<vant3vm::SHLLArg> arguments(count);
        std::vector<vant3vm::SHLLArg*> pointers(26, nullptr);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t kind = reader.Byte();
            const int32_t word = reader.Word();
            vant3vm::SHLLArg& a = arguments[i];
            switch (kind % 8) {
            case 0: continue;  // missing
            case 1:
                a.type = vant3vm::CObjType(vant3vm::kTypeInt);
                a.payload = (kind & 0x08) != 0 ? word : word % 2048;
                break;
            case 2:
                a.type = vant3vm::CObjType(vant3vm::kTypeFloat);
                a.payload = (kind & 0x08) != 0 ? ExtremeFloatWord(word) : word;
                break;
            case 3:
                a.type = vant3vm::CObjType(vant3vm::kTypeString);
                a.page = table.CreateStringPage(HostileText(kind >> 3, word));
                break;
            case 4: a.type = vant3vm::CObjType(vant3vm::kTypeRefInt); a.page = live; a.slot = word % 8; break;
            case 5: a.type = vant3vm::CObjType(vant3vm::kTypeRefFloat); a.page = dead; a.slot = word % 4; break;
            case 6: a.type = vant3vm::CObjType(vant3vm::kTypeRefArray); a.page = array; table.AddRef(array); break;
            default: a.type = vant3vm::CObjType(vant3vm::kTypeBool); a.payload = word & 1; break;
            }
            pointers[i] = &a;
        }
        vant3vm::SVMValue result;
        partsengine::PartsEngineDispatch(&result, index, pointers.data());
        if (partsengine::CGUIEngine* engine = partsengine::GetPartsEngine()) {
            engine->UpdateFrame(16, 16, true, 1.0f, 1.0f);
            dalvet::framecheck::EndFrame();
        }
        if (dalvet::framecheck::DifferenceCount() != 0) {
            std::fprintf(stderr, "call %d (function %u) left a stale frame: %s\n", calls, index,
                         dalvet::framecheck::LastDifference().c_str());
            std::abort();
        }
    }
    partsengine::DestroyPartsEngine();
    dalvet::DestroySpriteEngine();
    partsengine::ResetViewTypes();
    vant3vm::SetHLLPageTable(nullptr);
    return 0;
}
