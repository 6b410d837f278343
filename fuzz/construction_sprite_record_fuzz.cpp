// The construction sprite's save record at every data version: the first
// byte picks the version (34 to 48), the rest is the record, loaded with a
// construction service that builds nothing (the record alone is under test).
// A record that loads is written, read back at the current version, and
// written again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/fileimage.h"
#include "parts/core/construction_service.h"
#include "parts/sprites/construction_sprite.h"

namespace {

constexpr int32_t kFirstVersion = 34;
constexpr int32_t kCurrentVersion = 48;

class CNoBuilds final : public partsengine::IConstructionService {
public:
    common::CInterfacePtr<ISurface> ExecuteConstruction(const partsengine::CConstructionProcessList&,
                                                        bool& failed) override {
        failed = true;
        return {};
    }
    common::CInterfacePtr<ISurface> CreateConstructionThreadSurface(const partsengine::CConstructionProcessList&) override {
        return {};
    }
    bool IsBusy() const override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    CNoBuilds service;
    const int32_t version = kFirstVersion + int32_t(data[0] % (kCurrentVersion - kFirstVersion + 1));
    const common::CInterfacePtr<partsengine::CConstructionSprite> sprite(
        new partsengine::CConstructionSprite(&service));
    // Owned bytes: a read past the record is caught.
    const std::vector<uint8_t> record(data + 1, data + size);
    fileimage::CFileImageAnalyser reader(record.data(), record.size());
    if (!sprite->Load(version, reader, false)) return 0;
    fileimage::CFileImageMaker saved;
    if (!sprite->Save(saved)) std::abort();
    const common::CInterfacePtr<partsengine::CConstructionSprite> again(
        new partsengine::CConstructionSprite(&service));
    fileimage::CFileImageAnalyser savedReader(saved.GetData(), saved.GetSize());
    if (!again->Load(kCurrentVersion, savedReader, true) || savedReader.GetRemaining() != 0) std::abort();
    fileimage::CFileImageMaker resaved;
    again->Save(resaved);
    if (resaved.GetVector() != saved.GetVector()) std::abort();
    return 0;
}
