// Feeds arbitrary bytes to a scene's state load, as a shared save would
// bring them: the scene settings, the instance list and its records, light
// blocks, shadow, render and depth-of-field settings. Nothing exists to be
// loaded, so every named resource fails the way a missing file does. An
// accepted image must write back to an image that loads again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/fileimage.h"
#include "fuzz_support.h"
#include "scene3d/data/game_texture.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/scene/plugin_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietDialogs();
    static varrowengine::CResourceManager* manager = [] {
        auto* m = new varrowengine::CResourceManager(nullptr, nullptr, nullptr, nullptr, false);
        m->Open(std::string());
        return m;
    }();
    static varrowengine::CGameTextureCache* textures = new varrowengine::CGameTextureCache(*manager);
    varrowengine::CPluginScene scene(nullptr, nullptr, textures, manager, nullptr);
    fileimage::CFileImageAnalyser image(data, size);
    if (!scene.LoadState(image)) return 0;
    fileimage::CFileImageMaker written;
    scene.SaveState(written);
    varrowengine::CPluginScene again(nullptr, nullptr, textures, manager, nullptr);
    fileimage::CFileImageAnalyser reread(written.GetData(), written.GetSize());
    if (!again.LoadState(reread)) std::abort();
    return 0;
}
