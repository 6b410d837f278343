// Feeds arbitrary bytes to the particle definitions as the 3D library loads
// them from its archive: a compiled definition member read by the
// definitions' binary EX reader under the effect's key, the effect's tree
// found by that key and loaded by the effect, which is then played as a view
// would (particle_fuzz_common.h).
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "particle_fuzz_common.h"
#include "scene3d/data/varrow_ex_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietDialogs();
    const common::CInterfacePtr<varrowengine::CVarrowEXReader> definitions(new varrowengine::CVarrowEXReader(""));
    if (!definitions->AddFromMemory("fx\\fuzz", data, size)) return 0;
    IEXTreeReader* tree = definitions->Find("fx\\fuzz");
    if (!tree) return 0;
    varrowengine::CParticleEffect effect("fx\\fuzz");
    if (!effect.LoadFromTree(*tree)) return 0;
    particlefuzz::PlayEffect(effect);
    return 0;
}
