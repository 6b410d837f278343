// The save records of the gauge sprites and of the loop CG sprite: the first
// byte picks the kind (byte mod 3: horizontal gauge, vertical gauge, loop
// CG), the rest is the record, read without a CG manager (named CGs fail to
// load, empty names load, and so do sequences of no pictures). A record that
// loads is written, read back, and written again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/fileimage.h"
#include "parts/core/gui_model.h"
#include "parts/sprites/gauge_sprite.h"
#include "parts/sprites/loop_cg_sprite.h"

namespace {

template <class Sprite>
void MeterRoundTrip(const uint8_t* data, size_t size) {
    const common::CInterfacePtr<Sprite> sprite(new Sprite);
    // Owned bytes: a read past the record is caught.
    const std::vector<uint8_t> record(data, data + size);
    fileimage::CFileImageAnalyser reader(record.data(), record.size());
    if (!sprite->Load(partsengine::kGUIDataVersion, reader, false)) return;
    fileimage::CFileImageMaker saved;
    if (!sprite->Save(saved)) std::abort();
    const common::CInterfacePtr<Sprite> again(new Sprite);
    fileimage::CFileImageAnalyser savedReader(saved.GetData(), saved.GetSize());
    if (!again->Load(partsengine::kGUIDataVersion, savedReader, true) || savedReader.GetRemaining() != 0) std::abort();
    fileimage::CFileImageMaker resaved;
    again->Save(resaved);
    if (resaved.GetVector() != saved.GetVector()) std::abort();
    // Time steps of any size keep the picture inside the sequence.
    for (const int32_t step : {0, -1, 1, 2147483647}) {
        again->Advance(step);
        again->GetWidth();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    switch (data[0] % 3) {
        case 0: MeterRoundTrip<partsengine::CHGaugeSprite>(data + 1, size - 1); break;
        case 1: MeterRoundTrip<partsengine::CVGaugeSprite>(data + 1, size - 1); break;
        default: MeterRoundTrip<partsengine::CLoopCGSprite>(data + 1, size - 1); break;
    }
    return 0;
}
