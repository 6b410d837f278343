// Short step lists decoded field by field from the input (see the codec),
// built at once on a fresh target with the real handlers, the real text-
// surface cache on the system font and a CG manager over an archive held in
// memory (a picture with alpha, a gradient, a half-scale cut-out of it, a
// tile; one name missing and the empty name). Whatever a build returns must
// be a surface of at least 1 x 1 whose last pixel can be read, and building
// the same list again must hand back that very surface with no failure.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "construction_fuzz_modules.h"
#include "construction_steps_codec.h"
#include "fuzz_support.h"
#include "parts/construction/construction_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietDialogs();
    if (!constructionfuzz::StartConstructionModules()) std::abort();
    static partsengine::CConstructionSurfaceCache* const cache = new partsengine::CConstructionSurfaceCache();

    const partsengine::CConstructionProcessList steps = constructionfuzz::DecodeSteps(data, size);
    bool failed = false;
    const common::CInterfacePtr<ISurface> built = cache->ExecuteConstruction(steps, failed);
    if (built.IsValid()) {
        const int32_t width = built->GetWidth(), height = built->GetHeight();
        if (width < 1 || height < 1) std::abort();
        volatile uint8_t last = built->GetPixelAddress(width - 1, height - 1)[3];
        (void)last;
        bool again = true;
        const common::CInterfacePtr<ISurface> cached = cache->ExecuteConstruction(steps, again);
        if (cached.Get() != built.Get() || again) std::abort();
    } else if (!failed && !steps.IsEmpty()) {
        std::abort();
    }
    return 0;
}
