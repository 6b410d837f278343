// Writes the seed corpus of the scene state's fuzz target into the folder
// named by its argument: the image of a new scene, of a scene with an
// instance of every kind (no names, so nothing needs loading), debug lines,
// light blocks and moved settings, and that image cut and of version 1.
#include <string>
#include <vector>

#include "foundation/fileimage.h"
#include "fuzz_support.h"
#include "scene3d/data/game_texture.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/scene/light_param_list.h"
#include "scene3d/scene/plugin_scene.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    varrowengine::CResourceManager manager(nullptr, nullptr, nullptr, nullptr, false);
    manager.Open(std::string());
    varrowengine::CGameTextureCache textures(manager);

    varrowengine::CPluginScene empty(nullptr, nullptr, &textures, &manager, nullptr);
    fileimage::CFileImageMaker emptyImage;
    empty.SaveState(emptyImage);

    varrowengine::CPluginScene full(nullptr, nullptr, &textures, &manager, nullptr);
    for (int32_t kind : {0, 1, 2, 3, 4, 8, 9, 10, 11}) {
        const int32_t index = full.AddInstance();
        varrowengine::CInstance& instance = *full.GetInstances().GetAt(index);
        instance.SetKind(kind);
        instance.SetPosition(Vector3{1, 2, 3});
        instance.SetRotation(2, 45.0f);
        instance.debugLines.push_back({Vector3{0, 0, 0}, 0xFF00FF00u, Vector3{1, 1, 1}, 0xFFFF0000u});
        if (kind == 4) instance.CopySceneLightParams(*full.lightParams);
    }
    full.GetInstances().ClearSlot(3);
    full.cameraYaw = 30.0f;
    full.shadow.enabled = 1;
    full.renderSettings.order[2] = 5;
    full.SetProjection(640, 480, 1.0f, 100.0f, -3.0f);
    fileimage::CFileImageMaker fullImage;
    full.SaveState(fullImage);

    std::vector<uint8_t> cut = fullImage.GetVector();
    cut.resize(cut.size() / 2);
    std::vector<uint8_t> version1 = fullImage.GetVector();
    version1[0] = 1;

    const bool ok = fuzzsupport::WriteSeed(folder, "empty", emptyImage.GetVector()) &&
                    fuzzsupport::WriteSeed(folder, "every_kind", fullImage.GetVector()) &&
                    fuzzsupport::WriteSeed(folder, "cut", cut) && fuzzsupport::WriteSeed(folder, "version1", version1);
    return ok ? 0 : 1;
}
