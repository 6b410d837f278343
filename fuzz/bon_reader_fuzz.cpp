// Feeds arbitrary bytes, as the bone file of a model with as many bones as
// the file counts (up to the POL reader's limit, in one chain: the deepest
// shape a model can have; one more when the file's last byte is odd, so that
// files for other models are met too), to the bone hierarchy's build and checks what it
// promises of a file it accepts: the bones of the model, collider ids sorted
// without repeats, and world matrices for every bone. Then plays a motion for
// a few frames as an instance does, so that the dynamic bones are simulated.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "scene3d/data/bone_hierarchy.h"
#include "scene3d/data/motion_data.h"
#include "scene3d/data/pol_reader.h"
#include "tools/scene3d/mot_writer.h"

namespace {

// A motion of one still bone: enough for a frame to step the simulation.
class CBonFuzzMotion final : public varrowengine::CMotionRef {
public:
    CBonFuzzMotion() {
        scene3dtools::SMotMotion motion;
        motion.frames = 2;
        motion.tracks.push_back(scene3dtools::SMotTrack{"root", 1, -1, {scene3dtools::SMotKey{}, scene3dtools::SMotKey{}}});
        const std::string image = scene3dtools::WriteMot(motion);
        common::CInterfacePtr<varrowengine::CMotionData> data(new varrowengine::CMotionData("fuzz", nullptr));
        if (!data->Load(image.data(), image.size(), nullptr)) std::abort();
        Set(data, "fuzz");
    }
};

// The bone count the file states (after its tag and version), or 4 when it
// states none a model could have; one more for an odd last byte.
size_t BonFuzzBoneCount(const std::vector<uint8_t>& file) {
    const auto end = std::find(file.begin(), file.end(), uint8_t{0});
    const size_t at = size_t(end - file.begin()) + 1 + 4;
    int32_t count = 0;
    if (end != file.end() && file.size() >= at + 4) std::memcpy(&count, file.data() + at, 4);
    if (count < 1 || size_t(count) >= varrowengine::CPOLReader::kMaxBones) count = 4;
    return size_t(count) + (file.back() & 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietDialogs();
    static const CBonFuzzMotion motion;
    // A copy of exactly the input's size, so that a read past it shows.
    const std::vector<uint8_t> copy(data, data + size);
    std::vector<int32_t> parents(copy.empty() ? 4 : BonFuzzBoneCount(copy));
    for (size_t i = 0; i < parents.size(); ++i) parents[i] = int32_t(i) - 1;
    varrowengine::CBoneHierarchy bones;
    if (!bones.Build(parents, copy.empty() ? nullptr : copy.data(), copy.size())) {
        if (!bones.GetBones().empty()) std::abort();
        return 0;
    }
    if (bones.GetBones().size() != parents.size()) std::abort();
    for (const auto& collider : std::as_const(bones).GetColliders())
        if (!std::is_sorted(collider.ids.begin(), collider.ids.end()) ||
            std::adjacent_find(collider.ids.begin(), collider.ids.end()) != collider.ids.end())
            std::abort();
    bones.UpdateWorldMatrices();
    if (bones.GetMatrices().size() != parents.size()) std::abort();
    for (int frame = 0; frame < 3; ++frame) bones.ApplyMotion(float(frame % 2), motion, 33);
    if (bones.GetMatrices().size() != parents.size()) std::abort();
    return 0;
}
