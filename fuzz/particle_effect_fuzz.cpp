// Reads particle effect definitions from arbitrary EX text and plays what
// it loaded as a view would (particle_fuzz_common.h).
#include <cstddef>
#include <cstdint>

#include "exdata/ex_create.h"
#include "fuzz_support.h"
#include "particle_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietDialogs();
    const common::CInterfacePtr<IEXReader> reader = exfile::CreateTextEXReader(data, size);
    if (!reader.IsValid()) return 0;
    varrowengine::CParticleEffect effect("fx\\fuzz");
    (void)effect.LoadFromEX(reader.Get());
    particlefuzz::PlayEffect(effect);
    return 0;
}
