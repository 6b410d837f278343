// The VarrowEngine functions of the engine, the plug-ins' loading state and
// the instance slots.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "foundation/fileimage.h"
#include "foundation/filesystem.h"
#include "foundation/named_path.h"
#include "scene3d/data/definition_store.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/engine/app.h"
#include "scene3d/engine/fbx_export.h"
#include "scene3d/engine/varrow_engine_call.h"
#include "scene3d/scene/light_param_list.h"
#include "foundation/vm_array_view.h"

namespace varrowengine {

namespace {

// Script colours are bytes; the model takes 0 to 1.
constexpr float kByteToUnit = 0.003921569f;

// Element k of a float array; 0 past its end or without an array.
float FloatAt(vant3vm::IVMArray* array, int32_t k) {
    // Only the upper bound is tested, so k must not be negative. An element without a float
    // pointer also reads 0.
    if (!array || k >= array->GetCount()) return 0.0f;
    const float* value = array->GetFloatPointer(k);
    return value ? *value : 0.0f;
}

int32_t IntAt(vant3vm::IVMArray* array, int32_t k) {
    if (!array || k >= array->GetCount()) return 0;
    const int32_t* value = array->GetIntPointer(k);
    return value ? *value : 0;
}

int32_t CountOf(vant3vm::IVMArray* array) { return array ? array->GetCount() : 0; }

bool LoadInstances(SVarrowCall& call, CPluginScene& scene) {
    vant3vm::IVMArray* numbers = call.Array(1);
    vant3vm::IVMArray* names = call.Array(2);
    const int32_t count = CountOf(numbers);
    // A pair needs both halves: a short name list loads nothing.
    if (CountOf(names) < count) return false;
    std::vector<std::pair<int32_t, std::string>> list;
    list.reserve(static_cast<size_t>(count));
    for (int32_t k = 0; k < count; ++k) {
        IString* name = names->GetString(k);
        // A missing string object or text becomes an empty name, and the pair stays in the list.
        const char* text = name ? name->GetString() : nullptr;
        list.emplace_back(IntAt(numbers, k), text ? text : "");
    }
    return scene.LoadInstances(list);
}

bool SaveLightParams(CInstance& instance, const std::string& fileName) {
    // The kind is tested first, because GetOrCreateLightParams would otherwise give light
    // parameters to an instance of another kind.
    if (instance.GetKind() != kInstanceLights || fileName.empty()) return false;
    fileimage::CFileImageMaker image;
    instance.GetOrCreateLightParams().Write(image);
    // The script names the file: only the game's and the user's folders take it.
    std::string full;
    // The file is written under the path the check puts in full, not under the name as the script
    // spelled it.
    if (!filesystem::CheckNamedPath(fileName, filesystem::ENamedPathForm::Any, full)) return false;
    return filesystem::WriteFileWhole(full, image.GetData(), image.GetSize());
}

// Arguments 2 to 4 are the position arrays, 5 to 7 the colour arrays and 8 the collision flag.
// Without a texture cache or resource manager the instance is left as it was; refused arrays
// unload it.
bool CreatePolyData(SVarrowCall& call, CPluginScene& scene, CInstance& instance) {
    CGameTextureCache* textures = scene.GetTextureCache();
    CResourceManager* manager = scene.GetResourceManager();
    if (!textures || !manager) return false;
    const SScriptTriangles arrays{call.Array(2), call.Array(3), call.Array(4),
                                  call.Array(5), call.Array(6), call.Array(7)};
    const bool collision = call.Bool(8);
    std::vector<Vector3> vertices;
    std::vector<Vector4> colours;
    if (!ReadScriptTriangles(arrays, collision, vertices, colours)) {
        // Left empty, as a build that fails leaves it.
        instance.Unload();
        return false;
    }
    return instance.CreatePolyData(vertices, colours, collision, *textures, *manager);
}

}  // namespace

bool ReadScriptTriangles(const SScriptTriangles& arrays, bool collision, std::vector<Vector3>& vertices,
                         std::vector<Vector4>& colours) {
    // Emptied before the checks, so a refused call hands back empty lists and not the caller's old
    // contents.
    vertices.clear();
    colours.clear();
    // Refused from the counts, before anything is copied: unequal ones build
    // nothing, and too many would only make an image for the reader to
    // refuse.
    const int32_t count = CountOf(arrays.xs);
    // Only xs and rs are counted; the other arrays follow xs, and where one is shorter its
    // elements read 0. With three xs and two ys, the third vertex gets y = 0.
    if (CountOf(arrays.rs) != count || !CResourceManager::ScriptTrianglesWithinWeight(size_t(count), collision))
        return false;
    vertices.reserve(size_t(count));
    colours.reserve(size_t(count));
    for (int32_t k = 0; k < count; ++k) {
        vertices.push_back(Vector3{FloatAt(arrays.xs, k), FloatAt(arrays.ys, k), FloatAt(arrays.zs, k)});
        // A byte of 128 becomes about 0.502 and 255 about 1. Values outside 0 to 255 are not
        // clamped, and the fourth component is fixed at 1.
        colours.push_back(Vector4{static_cast<float>(IntAt(arrays.rs, k)) * kByteToUnit,
                                  static_cast<float>(IntAt(arrays.gs, k)) * kByteToUnit,
                                  static_cast<float>(IntAt(arrays.bs, k)) * kByteToUnit, 1.0f});
    }
    return true;
}

namespace {

// Adds the histogram the renderer draws to the script's array, so repeated calls sum up: an entry
// of 5 with 3 newly drawn becomes 8. A script that wants one view alone must zero the array
// itself.
bool GetViewHistogram(SVarrowCall& call, CPluginScene& scene) {
    vant3vm::IVMArray* counts = call.Array(1);
    // The resize comes before the renderer is asked, so the array may have its 256 entries even
    // when the call then fails.
    if (!counts || !counts->Resize(256)) return false;
    ISceneRenderer* renderer = scene.GetRenderer();
    if (!renderer) return false;
    std::array<uint32_t, 256> drawn{};
    if (!renderer->RenderHistogram(drawn)) return false;
    // The script's counts grow; they are not cleared first.
    for (int32_t k = 0; k < 256; ++k) {
        // An entry without an int pointer stops the loop, and the entries before it keep what was
        // added. The sum is made unsigned, so a very large count wraps round without signed
        // overflow.
        int32_t* entry = counts->GetIntPointer(k);
        if (!entry) return false;
        *entry = static_cast<int32_t>(static_cast<uint32_t>(*entry) + drawn[static_cast<size_t>(k)]);
    }
    return true;
}

// The rows that need a valid plug-in in argument 0.
void HandlePluginRow(SVarrowCall& call, CPluginScene& scene) {
    switch (call.index) {
    case 7: return call.ReturnInt(scene.AddInstance());  // CreateInstance
    case 8:                                              // DeleteInstance
        // The answer is true whether or not the slot held an instance.
        scene.GetInstances().ClearSlot(call.Int(1));
        return call.ReturnBool(true);
    case 9: return call.ReturnBool(LoadInstances(call, scene));
    case 225: return call.ReturnBool(scene.IsLoading());
    case 226:  // ResetLightParams
        // Succeeds even when the scene has no light parameters to reset, unlike SetLightParam,
        // which then answers false.
        if (scene.lightParams) scene.lightParams->ResetDefaults();
        return call.ReturnBool(true);
    case 227: {  // SetLightParam
        const int32_t n = call.Int(1);
        if (n < 0 || n >= CLightParamList::kCount || !scene.lightParams) return call.ReturnBool(false);
        scene.lightParams->Set(n, call.Float(2));
        return call.ReturnBool(true);
    }
    case 228:  // GetLightParam
        return call.ReturnFloat(scene.lightParams ? scene.lightParams->Get(call.Int(1)) : 0.0f);
    case 229: {  // SetThreadLoading
        const bool on = call.Bool(1);
        // The setter is called only on a change, so asking for the mode already in force does
        // nothing and still answers true.
        if (on != scene.IsThreadLoading()) scene.SetThreadLoading(on);
        return call.ReturnBool(true);
    }
    case 230: return call.ReturnBool(scene.IsThreadLoading());
    case 231:  // ClearResourceCaches
        if (CResourceManager* manager = scene.GetResourceManager()) manager->ClearCaches();
        return call.ReturnBool(true);
    case 232: return call.ReturnBool(scene.Suspend());
    case 233: return call.ReturnBool(scene.IsSuspended());
    case 234: return call.ReturnBool(scene.Resume());
    case 235: return call.ReturnBool(GetViewHistogram(call, scene));
    case 236: return call.ReturnInt(scene.GetInstances().GetCount());
    default: break;
    }
    // The rest name an instance in argument 1.
    const std::shared_ptr<CInstance> held = scene.GetInstances().GetAt(call.Int(1));
    if (!held) return;
    CInstance& instance = *held;
    switch (call.index) {
    case 10: return call.ReturnBool(scene.LoadInstance(call.Int(1), call.String(2)));
    case 11: return call.ReturnBool(SaveLightParams(instance, call.String(2)));
    case 12: return call.ReturnBool(instance.IsLoading());
    case 13: return call.ReturnBool(CreatePolyData(call, scene, instance));
    // The name is looked up as the instance's present kind, so SetInstanceKind can change the
    // answer; row 2 takes the kind as an argument instead.
    case 14: return call.ReturnBool(call.app->ResourceExists(call.String(2), instance.GetKind()));
    case 15:  // GetInstanceName
        call.WriteString(2, instance.GetName());
        return call.ReturnBool(true);
    case 16:  // SetInstanceKind
        instance.SetKind(call.Int(2));
        return call.ReturnBool(true);
    case 247: return call.ReturnString(ExportFBX(instance, call.Int(1)));
    default: return;
    }
}

}  // namespace

// Serves the rows that need no plug-in first and passes the others to HandlePluginRow. The app
// pointer is used untested, because the dispatcher calls a handler only when the engine object
// exists.
void HandleEngine(SVarrowCall& call) {
    CApp& app = *call.app;
    // Made by the first plug-in: before it these rows keep their missing value.
    CResourceManager* manager = app.GetResourceManager();
    switch (call.index) {
    case 0: return call.ReturnInt(app.GetPluginSlotCount());
    case 1: return call.ReturnBool(call.Scene(0) != nullptr);
    case 2: return call.ReturnBool(app.ResourceExists(call.String(0), call.Int(1)));
    case 3:  // ModelHasMotion
        if (manager) call.ReturnBool(manager->HasMotion(call.String(0)));
        return;
    case 4:  // GetMotionNames
        if (manager) call.ReturnStrings(app.GetMotionNames(call.String(0)));
        return;
    case 5:  // LoadAllDefinitions
        // Without a manager or a definition store nothing is loaded, and the script is not told,
        // as the row has no result.
        if (manager && manager->GetDefinitionStore())
            manager->GetDefinitionStore()->LoadArchiveDefinitions(manager->GetArchive());
        return call.ReturnNone();
    case 6:  // SetTimeScale
        // Reaches the plug-ins that exist at this moment; a slot for which GetPlugin gives null is
        // passed over.
        for (int32_t p = 0; p < app.GetPluginSlotCount(); ++p)
            if (CPlugin* plugin = app.GetPlugin(p)) plugin->GetScene().timeScale = call.Int(0);
        return call.ReturnNone();
    case 245:  // SetModelDefinitionText
        if (manager) call.ReturnBool(manager->ReplacePolyDefinition(call.String(0), call.String(1)));
        return;
    case 246:  // SetMotionDefinitionText
        if (manager) call.ReturnBool(manager->ReplaceMotionDefinition(call.String(0), call.String(1), call.String(2)));
        return;
    default: break;
    }
    // With no valid plug-in in argument 0 nothing is written, so the row answers its missing
    // value.
    if (CPluginScene* scene = call.Scene(0)) HandlePluginRow(call, *scene);
}

}  // namespace varrowengine
