// Feeds arbitrary bytes, as the bone file of a four-bone model, to the bone
// hierarchy's build and checks what it promises of a file it accepts: the
// bones of the model, collider ids sorted without repeats, and world
// matrices for every bone.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "scene3d/data/bone_hierarchy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietDialogs();
    // A copy of exactly the input's size, so that a read past it shows.
    const std::vector<uint8_t> copy(data, data + size);
    varrowengine::CBoneHierarchy bones;
    const int32_t parents[] = {-1, 0, 1, 1};
    if (!bones.Build(parents, copy.empty() ? nullptr : copy.data(), copy.size())) {
        if (!bones.GetBones().empty()) std::abort();
        return 0;
    }
    if (bones.GetBones().size() != 4) std::abort();
    for (const auto& collider : bones.GetColliders())
        if (!std::is_sorted(collider.ids.begin(), collider.ids.end()) ||
            std::adjacent_find(collider.ids.begin(), collider.ids.end()) != collider.ids.end())
            std::abort();
    bones.UpdateWorldMatrices();
    if (bones.GetMatrices().size() != 4) std::abort();
    return 0;
}
