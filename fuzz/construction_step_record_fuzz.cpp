// The construction step's save record at every data version it reads: the
// first byte picks the version (34 + byte mod 15), the rest is a run of step
// records read until one fails. Every step read is written at the current
// version and must read back to the same bytes, consuming exactly what was
// written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/fileimage.h"
#include "parts/sprites/construction_process.h"
#include "parts/sprites/construction_step_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const int32_t version = 34 + int32_t(data[0] % 15);
    // Owned bytes: a read past the record is caught.
    const std::vector<uint8_t> record(data + 1, data + size);
    fileimage::CFileImageAnalyser reader(record.data(), record.size());
    partsengine::CConstructionProcess step;
    while (partsengine::ReadConstructionStep(version, reader, step)) {
        fileimage::CFileImageMaker saved;
        partsengine::WriteConstructionStep(saved, step);
        fileimage::CFileImageAnalyser savedReader(saved.GetData(), saved.GetSize());
        partsengine::CConstructionProcess again;
        if (!partsengine::ReadConstructionStep(48, savedReader, again) || savedReader.GetRemaining() != 0) std::abort();
        // Bytes, not Equals: a NaN weight never equals itself.
        fileimage::CFileImageMaker resaved;
        partsengine::WriteConstructionStep(resaved, again);
        if (resaved.GetVector() != saved.GetVector()) std::abort();
        if (reader.GetRemaining() == 0) break;
    }
    return 0;
}
