// The construction sprite's save record at every data version: the first
// byte picks the version (34 to 48), the rest is the record, loaded into a
// sprite with the real construction service, so that the picture a record
// asks for is really built (CGs and text from the fuzz modules). A record
// that loads has a built surface within the construction bounds; it is
// written, read back at the current version, and written again to the same
// bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "construction_fuzz_modules.h"
#include "foundation/fileimage.h"
#include "fuzz_support.h"
#include "parts/construction/construction_cache.h"
#include "parts/core/gui_model.h"
#include "parts/sprites/construction_limits.h"
#include "parts/sprites/construction_sprite.h"

namespace {

constexpr int32_t kFirstVersion = 34;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietDialogs();
    if (!constructionfuzz::StartConstructionModules()) std::abort();
    if (size < 1) return 0;
    // One service for the process, as the parts engine keeps one: equal lists
    // share a surface across inputs as they do across parts.
    static partsengine::CConstructionSurfaceCache* const service = new partsengine::CConstructionSurfaceCache();
    const int32_t version = kFirstVersion + int32_t(data[0] % (partsengine::kGUIDataVersion - kFirstVersion + 1));
    const common::CInterfacePtr<partsengine::CConstructionSprite> sprite(
        new partsengine::CConstructionSprite(service));
    // Owned bytes: a read past the record is caught.
    const std::vector<uint8_t> record(data + 1, data + size);
    fileimage::CFileImageAnalyser reader(record.data(), record.size());
    if (!sprite->Load(version, reader, false)) return 0;
    const int32_t width = sprite->Surface().GetWidth(), height = sprite->Surface().GetHeight();
    if (width < 0 || height < 0 || !partsengine::ConstructionSurfaceFits(width, height)) std::abort();
    fileimage::CFileImageMaker saved;
    if (!sprite->Save(saved)) std::abort();
    const common::CInterfacePtr<partsengine::CConstructionSprite> again(
        new partsengine::CConstructionSprite(service));
    fileimage::CFileImageAnalyser savedReader(saved.GetData(), saved.GetSize());
    if (!again->Load(partsengine::kGUIDataVersion, savedReader, true) || savedReader.GetRemaining() != 0) std::abort();
    fileimage::CFileImageMaker resaved;
    again->Save(resaved);
    if (resaved.GetVector() != saved.GetVector()) std::abort();
    return 0;
}
