// Feeds arbitrary bytes to the POL reader and checks what it promises of an
// image it accepts: every index a triangle keeps names an entry of its
// object's lists, no vertex keeps more than four weights, every resolved
// bone index names a bone of that id, the material tree is at most 64
// levels deep, and a model has no more bones than the limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "scene3d/data/pol_reader.h"

namespace {

int32_t PolMaterialDepth(const varrowengine::SPOLMaterial& material) {
    int32_t deepest = 0;
    for (const auto& child : material.children) {
        if (!child) std::abort();
        const int32_t depth = PolMaterialDepth(*child);
        if (depth > deepest) deepest = depth;
    }
    return deepest + 1;
}

bool PolIndexIn(int32_t index, size_t size) { return index >= 0 && static_cast<size_t>(index) < size; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietDialogs();
    // A copy of exactly the input's size, so that a read past it shows.
    const std::vector<uint8_t> copy(data, data + size);
    varrowengine::CPOLReader reader(0.0254f);
    if (!reader.Read(copy.empty() ? nullptr : copy.data(), copy.size())) {
        // Too many bones are refused before any is made.
        if (reader.GetRefusedBoneCount() != 0 &&
            (reader.GetRefusedBoneCount() <= varrowengine::CPOLReader::kMaxBones || !reader.GetBones().empty()))
            std::abort();
        return 0;
    }
    if (reader.GetBones().size() > varrowengine::CPOLReader::kMaxBones) std::abort();

    if (reader.GetVersion() < 0 || reader.GetVersion() > varrowengine::CPOLReader::kLastVersion) std::abort();
    for (const auto& material : reader.GetMaterials())
        if (!material || PolMaterialDepth(*material) > varrowengine::CPOLReader::kMaxMaterialDepth) std::abort();
    const auto& bones = reader.GetBones();
    for (const auto& bone : bones)
        if (bone.parentIndex != -1 &&
            (!PolIndexIn(bone.parentIndex, bones.size()) || bones[static_cast<size_t>(bone.parentIndex)].id != bone.parentId))
            std::abort();
    for (const auto& object : reader.GetObjects()) {
        for (const auto& vertex : object.vertices) {
            if (vertex.weights.size() > 4) std::abort();
            if (!bones.empty() && vertex.weights.empty()) std::abort();
            for (const auto& w : vertex.weights)
                if (w.boneIndex != -1 && (!PolIndexIn(w.boneIndex, bones.size()) ||
                                          bones[static_cast<size_t>(w.boneIndex)].id != w.boneId))
                    std::abort();
        }
        for (const auto& t : object.triangles)
            for (int k = 0; k < 3; ++k)
                if (!PolIndexIn(t.vertices[k], object.vertices.size()) || !PolIndexIn(t.uv1[k], object.uvs.size()) ||
                    !PolIndexIn(t.uv2[k], object.uvs.size()) || !PolIndexIn(t.uv3[k], object.uvs.size()))
                    std::abort();
    }
    return 0;
}
