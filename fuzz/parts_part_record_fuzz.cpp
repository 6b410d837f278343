// The part object's save record at every data version it reads: the first
// byte picks the version (34 + byte mod 15), the rest is the record, read
// into a part object whose context holds the real construction service, so
// that construction sprites build their pictures, over the fuzz modules' CG
// archive (its names load, others fail), with the flat sprite as kind 28
// (without flat files: only the empty flat name loads) and the stand-ins for
// the kinds of later modules. A record that loads is written again at the
// current version and must read back the same kinds, names, pairs and rates.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "construction_fuzz_modules.h"
#include "foundation/fileimage.h"
#include "fuzz_support.h"
#include "parts/construction/construction_cache.h"
#include "parts/core/gui_model.h"
#include "parts/core/parts_context.h"
#include "parts/flat/flat_sprite.h"
#include "parts/sprites/cg_sprite.h"
#include "parts/sprites/ll_parts.h"

namespace {

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietDialogs();
    static const bool registered = [] {
        partsengine::RegisterFlatSprite();
        return constructionfuzz::StartConstructionModules();
    }();
    if (!registered) std::abort();
    if (size < 1) return 0;
    // One service for the process, as the parts engine keeps one.
    static partsengine::CConstructionSurfaceCache* const service = new partsengine::CConstructionSurfaceCache();
    static partsengine::SPartsContext context;
    context.construction = service;
    const int32_t version = 34 + int32_t(data[0] % 15);
    const common::CInterfacePtr<partsengine::CLLParts> parts(new partsengine::CLLParts(1, nullptr, &context));
    fileimage::CFileImageAnalyser reader(data + 1, size - 1);
    if (!parts->Load(version, reader)) return 0;

    fileimage::CFileImageMaker saved;
    if (!parts->Save(saved)) std::abort();
    const common::CInterfacePtr<partsengine::CLLParts> again(new partsengine::CLLParts(1, nullptr, &context));
    fileimage::CFileImageAnalyser savedReader(saved.GetData(), saved.GetSize());
    if (!again->Load(partsengine::kGUIDataVersion, savedReader) || savedReader.GetRemaining() != 0) std::abort();
    if (again->fallback != parts->fallback) std::abort();
    for (int32_t s = 0; s < partsengine::kPartStateCount; ++s) {
        partsengine::CSprite* a = parts->GetSprite(s);
        partsengine::CSprite* b = again->GetSprite(s);
        if (a->GetKind() != b->GetKind()) std::abort();
        if (a->GetKind() == partsengine::kCGSpriteKind &&
            static_cast<partsengine::CCGSprite*>(a)->GetSurfaceArea() !=
                static_cast<partsengine::CCGSprite*>(b)->GetSurfaceArea())
            std::abort();
        if (a->GetKind() == partsengine::kFlatSpriteKind) {
            auto* fa = static_cast<partsengine::CFlatSprite*>(a);
            auto* fb = static_cast<partsengine::CFlatSprite*>(b);
            const float ra = fa->GetRate(), rb = fb->GetRate();
            if (fa->GetFlatName() != fb->GetFlatName() || (ra == ra && ra != rb) ||
                fa->NamePairs().CGPairCount() != fb->NamePairs().CGPairCount() ||
                fa->NamePairs().SoundPairCount() != fb->NamePairs().SoundPairCount())
                std::abort();
        }
    }
    return 0;
}
