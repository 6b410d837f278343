// Feeds arbitrary bytes to the poly-data build as a POL model, with merging
// asked for, over a resource manager whose archive answers every texture
// with one small picture (names holding "x" are missing, so that failed
// loads are reached too). Checks what a built model promises: every face
// corner names a pooled vertex and normal, no mesh lists more than 256 bones,
// the face count adds up, the queries and texts run over it, and a re-apply
// of no settings keeps the faces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cg/codecs/cg_decoder.h"
#include "cg/graph/graph.h"
#include "foundation/imemory.h"
#include "foundation/qpk/qpk_interfaces.h"
#include "fuzz_support.h"
#include "graphics/surface_factory.h"
#include "scene3d/data/game_texture.h"
#include "scene3d/data/poly_data.h"
#include "scene3d/data/resource_manager.h"
#include "tools/cg/cg_writers.h"
#include "tools/qpk/memory_archive.h"

namespace {

// Every ".qnt" entry without an "x" or a frame number in its name is the
// same 4 x 4 picture.
class CPolyFuzzArchive final : public qpktools::CArchiveStandIn {
public:
    CPolyFuzzArchive() {
        cgtools::SPixels pixels;
        pixels.width = pixels.height = 4;
        pixels.rgba.assign(4 * 4 * 4, 0x80);
        m_picture = cgtools::WriteQNT(pixels);
    }
    IMemory* LoadEx(const char* name, uint32_t) override { return Load(name); }
    IMemory* Load(const char* name) override {
        return Exists(name) ? new common::CIMemory(m_picture.data(), m_picture.size()) : nullptr;
    }
    bool Exists(const char* name) override {
        const size_t n = std::strlen(name);
        return n >= 4 && std::strcmp(name + n - 4, ".qnt") == 0 && !std::strpbrk(name, "xX[");
    }

private:
    std::vector<uint8_t> m_picture;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietDialogs();
    static varrowengine::CResourceManager* const manager = [] {
        auto* m = new varrowengine::CResourceManager(new CPolyFuzzArchive(), surfacefactory::GetSurfaceFactory().Get(),
                                                     graph::GetGraph().Get(), decodecg::GetDecodeCG().Get(), false);
        if (!m->Open("fuzz")) std::abort();
        return m;
    }();
    static varrowengine::CGameTextureCache* const textures = new varrowengine::CGameTextureCache(*manager);

    const std::vector<uint8_t> copy(data, data + size);
    common::CInterfacePtr<varrowengine::CPolyData> poly(new varrowengine::CPolyData("", nullptr));
    const bool built = poly->Build(copy.empty() ? nullptr : copy.data(), copy.size(), nullptr, "chara\\model.pol",
                                   *textures, *manager, surfacefactory::GetSurfaceFactory().Get(),
                                   graph::GetGraph().Get(), true);
    if (built) {
        const auto& vertices = poly->GetVertices();
        const auto& normals = poly->GetNormals();
        size_t faces = 0;
        for (const auto& mesh : poly->GetMeshes()) {
            if (!mesh || mesh->bones.size() > static_cast<size_t>(varrowengine::CPolyData::kBonesPerMesh))
                std::abort();
            faces += mesh->faces.size();
            for (const auto& face : mesh->faces)
                for (const auto& corner : face.corners)
                    if (corner.vertexIndex < 0 || static_cast<size_t>(corner.vertexIndex) >= vertices.size() ||
                        corner.normalIndex < 0 || static_cast<size_t>(corner.normalIndex) >= normals.size())
                        std::abort();
        }
        if (static_cast<size_t>(poly->GetFaceCount()) != faces) std::abort();
        if (!poly->GetTangents().empty() && poly->GetTangents().size() != vertices.size()) std::abort();
        (void)poly->GetStatisticsText();
        (void)poly->GetMaterialsText();
        (void)poly->GetTextureMemory();
        if (poly->GetPolygonVertexIndices().size() != faces * 3) std::abort();
        std::vector<varrowengine::CHeightGrid::STriangle> triangles;
        if (!poly->CollectTriangles([](const varrowengine::CPolyMesh&) { return true; }, triangles) ||
            triangles.size() != faces)
            std::abort();
        poly->ReapplySettings(nullptr);
        if (static_cast<size_t>(poly->GetFaceCount()) != faces) std::abort();
    }
    poly.Reset();
    textures->PurgeUnused();
    manager->PurgeUnused();
    return 0;
}
