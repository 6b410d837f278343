// The text sprite's and the numeral sprite's save records at every data
// version they read: the first byte picks the kind (its low bit) and the
// version (34 + (byte >> 1) mod 15), the rest is the record. A record that
// loads is written at the current version, read back, and written again to
// the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/fileimage.h"
#include "parts/core/gui_model.h"
#include "parts/sprites/numeral_sprite.h"
#include "parts/sprites/text_sprite.h"
#include "parts_text_fuzz_common.h"

namespace {

template <class Sprite>
void RoundTrip(int32_t version, const uint8_t* data, size_t size) {
    const common::CInterfacePtr<Sprite> sprite(new Sprite);
    // Owned bytes: a read past the record is caught.
    const std::vector<uint8_t> record(data, data + size);
    fileimage::CFileImageAnalyser reader(record.data(), record.size());
    if (!sprite->Load(version, reader, false)) return;
    fileimage::CFileImageMaker saved;
    if (!sprite->Save(saved)) std::abort();
    const common::CInterfacePtr<Sprite> again(new Sprite);
    fileimage::CFileImageAnalyser savedReader(saved.GetData(), saved.GetSize());
    if (!again->Load(partsengine::kGUIDataVersion, savedReader, false) || savedReader.GetRemaining() != 0) std::abort();
    fileimage::CFileImageMaker resaved;
    again->Save(resaved);
    if (resaved.GetVector() != saved.GetVector()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    textfuzz::StartOnce();
    const int32_t version = 34 + int32_t((data[0] >> 1) % 15);
    if (data[0] & 1)
        RoundTrip<partsengine::CNumeralSprite>(version, data + 1, size - 1);
    else
        RoundTrip<partsengine::CTextSprite>(version, data + 1, size - 1);
    return 0;
}
