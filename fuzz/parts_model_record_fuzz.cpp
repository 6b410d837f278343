// The common component model's save record at every data version it reads:
// the first byte picks the version (34 + byte mod 15), the rest is the
// record. A record that loads is written again at the current version and
// must read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/fileimage.h"
#include "parts/core/gui_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int32_t version = 34 + int32_t(data[0] % 15);
    partsengine::CGUIModel model;
    fileimage::CFileImageAnalyser reader(data + 1, size - 1);
    if (!model.Load(version, reader)) return 0;

    fileimage::CFileImageMaker saved;
    model.Save(saved);
    partsengine::CGUIModel again;
    fileimage::CFileImageAnalyser savedReader(saved.GetData(), saved.GetSize());
    if (!again.Load(partsengine::kGUIDataVersion, savedReader) || savedReader.GetRemaining() != 0) std::abort();
    if (again.Children != model.Children || again.SoundNames != model.SoundNames) std::abort();
    return 0;
}
