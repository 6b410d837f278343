// Feeds arbitrary bytes to the MOT reader and checks what it promises of a
// motion it accepts: every track holds exactly one key per frame, every
// parent index names an earlier-found track of the parent id, its header
// tells what its tracks hold, and sampling and blended matrices at any frame
// stay within the tracks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/interface.h"
#include "fuzz_support.h"
#include "scene3d/data/motion_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietDialogs();
    // A copy of exactly the input's size, so that a read past it shows.
    const std::vector<uint8_t> copy(data, data + size);
    common::CInterfacePtr<varrowengine::CMotionData> motion(new varrowengine::CMotionData("m/k", nullptr));
    if (!motion->Load(copy.empty() ? nullptr : copy.data(), copy.size(), nullptr)) {
        if (!motion->GetTracks().empty()) std::abort();
        return 0;
    }
    // What the header tells of the tracks is what they hold.
    if (copy.size() >= varrowengine::CMotionData::kHeaderBytes &&
        varrowengine::CMotionData::TracksChargeOfHeader(copy.data(), varrowengine::CMotionData::kHeaderBytes) !=
            motion->GetHeldCharge())
        std::abort();
    const auto& tracks = motion->GetTracks();
    for (const auto& track : tracks) {
        if (track.keys.size() != static_cast<uint32_t>(motion->GetFrameCount())) std::abort();
        if (track.parentIndex != -1 &&
            (track.parentIndex < 0 || static_cast<size_t>(track.parentIndex) >= tracks.size() ||
             tracks[static_cast<size_t>(track.parentIndex)].id != track.parentId))
            std::abort();
    }
    for (const float frame : {-5.0f, 0.0f, 0.5f, 3.75f, 1e9f}) {
        if (motion->SamplePose(frame).size() != tracks.size()) std::abort();
        std::vector<Matrix4> world;
        motion->SampleBlendedWorldMatrices(frame, motion.Get(), frame * 0.5f, 0.25f, world);
        if (world.size() != tracks.size()) std::abort();
    }
    return 0;
}
