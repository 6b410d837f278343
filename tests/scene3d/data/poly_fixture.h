// What the poly-data tests share: the real resource manager and game-texture
// cache over an archive and a loose folder written by our writers, models
// described for the POL writer, and definition texts written as UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exdata/ex_interfaces.h"
#include "scene3d/data/game_texture.h"
#include "scene3d/data/poly_data.h"
#include "scene3d/data/resource_fixture.h"
#include "tools/scene3d/pol_writer.h"

namespace scene3dtest {

using PolyPtr = common::CInterfacePtr<varrowengine::CPolyData>;

// A vertex of a test object and its own UV entry (file values: the model
// stores v + 1).
struct SVertexAt {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float u = 0.5f, v = -0.5f;
};

// Every vertex with its own UV entry (same index), no colours, the normal
// (0, 1, 0) at every corner.
scene3dtools::SPolObject MeshObject(const std::string& name, int32_t material, const std::vector<SVertexAt>& vertices,
                                    const std::vector<std::array<int32_t, 3>>& triangles, int32_t subMaterial = 0);
// count triangles side by side, each of three vertices of its own, lying
// flat (facing up) at rising heights so that they keep their order.
scene3dtools::SPolObject StripObject(const std::string& name, int32_t material, int count);
// A version-5 model of plain materials (no textures) and the objects.
scene3dtools::SPolModel PlainModel(int32_t materials, std::vector<scene3dtools::SPolObject> objects);

// The image of a model of one object of three vertices and count equal
// triangles on them: the written record of one repeated, which takes a
// small part of the time writing them all takes.
std::string ManyTrianglesImage(size_t count);

class PolyFixture : public ResourceFixture {
protected:
    void TearDown() override;
    // Writes the archive of the entries added so far and opens the manager
    // and the texture cache.
    void OpenStore(bool debugMode = false);
    // The model built from the image of the description, or empty when the
    // build fails. settings: the model's definition text, UTF-8; none when
    // empty.
    PolyPtr Build(const scene3dtools::SPolModel& model, const std::string& settings = {}, bool combine = false,
                  const std::string& path = "chara\\hero\\hero.pol");
    PolyPtr BuildImage(const std::string& image, IEXTreeReader* settings, bool combine, const std::string& path);
    // A definition text (UTF-8) as the tree of one model.
    static common::CInterfacePtr<IEXReader> Definition(const std::string& utf8);
    // Purges the models, then the game textures they held, and with them
    // the last holders of the pictures, and expects every cache empty.
    void ExpectEveryCacheEmptyOncePurged();

    std::unique_ptr<varrowengine::CResourceManager> manager;
    std::unique_ptr<varrowengine::CGameTextureCache> textures;
};

}  // namespace scene3dtest
