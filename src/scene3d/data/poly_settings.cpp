// The settings of a poly data's meshes: the flags a modeller writes into a
// mesh's name, the values of the model's sub-tree in the 3D definition file
// that override them, the model values and its named motions, and their
// re-application when the definition text is replaced.
#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "exdata/ex_interfaces.h"
#include "foundation/format.h"
#include "foundation/keyed_hash.h"
#include "foundation/strings.h"
#include "platform/text/codepage.h"
#include "scene3d/data/poly_data.h"
#include "scene3d/data/poly_material.h"
#include "scene3d/data/resource_texts.h"
#include "scene3d/error_report.h"

namespace varrowengine {

namespace {

// The bracketed flags count anywhere in a mesh's name, with letter case as written, so one name
// can carry several. The collision name has to be the whole name.
constexpr char kSpriteFlag[] = "(sprite)";
constexpr char kNoMakeShadowFlag[] = "(nomakeshadow)";
constexpr char kNoLightingFlag[] = "(nolighting)";
constexpr char kAlphaFlag[] = "(alpha)";
constexpr char kEnvironmentFlag[] = "(env)";
constexpr char kBothSidesFlag[] = "(both)";
constexpr char kCollisionName[] = "collision";

// Each value needs a row in the key table of PolySettingKeys and a case in ApplyMeshSetting; a
// value without a row is never reached from a definition.
enum class EMeshSetting {
    ShadowDraw,
    DepthWrite,
    UVScroll,
    SpecularColour,
    SpecularPower,
    ParallaxScale,
    ReliefScale,
    HeightCollision,
    BlendMode,
    MergeAllowed,
    SkyDome,
    AlphaBlend,
    Lighting,
    MakeShadow,
    EnvironmentMapping,
    DoubleSided,
    Sprite,
};

// The definition file's keys, in the game's code page.
struct SPolySettingKeys {
    std::string offset, scale, shadowBoneRadius, meshSettings, motions;
    std::string partialMatch, motionName, frames, loopFrames, additiveBlend;
    std::map<std::string, EMeshSetting> meshKeys;
};

// The keys are converted once, on the first call, and shared from then on; the language makes the
// initialisation of a local static safe between threads. Converting them here lets every later
// comparison with a tree's names be a plain comparison of bytes.
const SPolySettingKeys& PolySettingKeys() {
    static const SPolySettingKeys keys = [] {
        const auto cp = [](const char* utf8) { return platform::text::Utf8ToCodePageLossy(utf8); };
        SPolySettingKeys k;
        k.offset = cp("オフセット位置");
        k.scale = cp("スケール");
        k.shadowBoneRadius = cp("影ボーン半径");
        k.meshSettings = cp("メッシュ添加数据");
        k.motions = cp("モーション");
        k.partialMatch = cp("部分指定");
        k.motionName = cp("モーション名");
        k.frames = cp("フレーム");
        k.loopFrames = cp("循环フレーム");
        k.additiveBlend = cp("加算合成");
        const std::pair<const char*, EMeshSetting> meshKeys[] = {
            {"シャドウ描画", EMeshSetting::ShadowDraw},
            {"Ｚバッファ書き込み", EMeshSetting::DepthWrite},
            {"ＵＶ坐标滚动", EMeshSetting::UVScroll},
            {"スペキュラ色", EMeshSetting::SpecularColour},
            {"スペキュラ強度", EMeshSetting::SpecularPower},
            {"パララクススケール", EMeshSetting::ParallaxScale},
            {"レリーフスケール", EMeshSetting::ReliefScale},
            {"高さ当たり判定", EMeshSetting::HeightCollision},
            {"ブレンド模式", EMeshSetting::BlendMode},
            {"メッシュ統合许可", EMeshSetting::MergeAllowed},
            {"スカイドーム描画", EMeshSetting::SkyDome},
            {"アルファブレンディング", EMeshSetting::AlphaBlend},
            {"ライティング", EMeshSetting::Lighting},
            {"シャドウ生成", EMeshSetting::MakeShadow},
            {"環境マッピング", EMeshSetting::EnvironmentMapping},
            {"両面レンダリング", EMeshSetting::DoubleSided},
            {"スプライト抜き", EMeshSetting::Sprite},
        };
        for (const auto& [utf8, setting] : meshKeys) k.meshKeys.emplace(cp(utf8), setting);
        return k;
    }();
    return keys;
}

bool MeshNameHas(const std::string& name, const char* flag) { return name.find(flag) != std::string::npos; }

// Element i of the named array; 0 when the value is no array or has no such
// element.
float ArrayElement(IEXTreeReader& tree, const std::string& name, int index) {
    IEXArrayReader* array = tree.GetArray(name.c_str());
    return array ? array->GetFloat(index, 0.0f) : 0.0f;
}

// Runs only for keys that the sub-tree lists. The 0 and "" passed to the getters are therefore not
// a mesh's defaults: a key left out of the definition never gets here, and the mesh keeps what
// ApplyDefaults gave it.
void ApplyMeshSetting(IEXTreeReader& tree, const std::string& key, EMeshSetting setting,
                      const std::vector<CPolyMesh*>& meshes) {
    const SPolySettingKeys& keys = PolySettingKeys();
    const char* name = key.c_str();
    for (CPolyMesh* mesh : meshes) {
        switch (setting) {
        case EMeshSetting::ShadowDraw:
            mesh->shadowStrength = tree.GetFloat(name, 0.0f);
            // One number sets both fields: 0.5 draws the shadow at half strength, while 0 or less
            // turns it off.
            mesh->shadowDraw = mesh->shadowStrength > 0.0f;
            break;
        case EMeshSetting::DepthWrite: mesh->depthWrite = tree.GetInt(name, 0) != 0; break;
        case EMeshSetting::UVScroll:
            mesh->uvScroll[0] = ArrayElement(tree, key, 0);
            mesh->uvScroll[1] = ArrayElement(tree, key, 1);
            break;
        case EMeshSetting::SpecularColour:
            for (int i = 0; i < 3; ++i) mesh->specularColour[i] = ArrayElement(tree, key, i);
            // ApplyDefaults leaves 0 here, so a white set by the definition can still be told from
            // the default white.
            mesh->specularColour[3] = 1.0f;
            break;
        case EMeshSetting::SpecularPower: mesh->specularPower = tree.GetFloat(name, 0.0f); break;
        case EMeshSetting::ParallaxScale: mesh->parallaxScale = tree.GetFloat(name, 0.0f); break;
        case EMeshSetting::ReliefScale: mesh->reliefScale = tree.GetFloat(name, 0.0f); break;
        case EMeshSetting::HeightCollision: mesh->heightCollision = tree.GetInt(name, 0) != 0; break;
        case EMeshSetting::BlendMode: {
            common::CStringWrapper mode;
            tree.GetString(&mode, name, "");
            mesh->additiveBlend = keys.additiveBlend == mode.GetString();
            break;
        }
        case EMeshSetting::MergeAllowed: mesh->mergeAllowed = tree.GetInt(name, 0) != 0; break;
        case EMeshSetting::SkyDome: mesh->skyDome = tree.GetInt(name, 0) != 0; break;
        case EMeshSetting::AlphaBlend: mesh->alphaBlend = tree.GetInt(name, 0) != 0; break;
        case EMeshSetting::Lighting: mesh->lighting = tree.GetInt(name, 0) != 0; break;
        case EMeshSetting::MakeShadow: mesh->makeShadow = tree.GetInt(name, 0) != 0; break;
        case EMeshSetting::EnvironmentMapping: mesh->environmentMapping = tree.GetInt(name, 0) != 0; break;
        case EMeshSetting::DoubleSided: mesh->doubleSided = tree.GetInt(name, 0) != 0; break;
        case EMeshSetting::Sprite: mesh->sprite = tree.GetInt(name, 0) != 0; break;
        }
    }
}

}  // namespace

// ---- one mesh

CPolyMesh::CPolyMesh(std::string meshName, int32_t material, int32_t subMaterial, bool withUV2, bool withUV3,
                     bool materialSprite)
    : name(std::move(meshName)), materialIndex(material), subMaterialIndex(subMaterial), hasUV2(withUV2),
      hasUV3(withUV3) {
    // The name must already be set, as the flags are read from it; the member initialisers have
    // run by now.
    ApplyDefaults(materialSprite);
    // Set here and not in ApplyDefaults, so a reset of the settings leaves it alone.
    collision = name == kCollisionName;
}

void CPolyMesh::ApplyDefaults(bool materialSprite) {
    // Either source is enough: a sprite material makes the mesh a sprite without the flag in its
    // name. A definition applied later can still switch it off.
    sprite = materialSprite || MeshNameHas(name, kSpriteFlag);
    skyDome = false;
    shadowDraw = true;
    shadowStrength = 1.0f;
    depthWrite = true;
    parallaxScale = 0.1f;
    reliefScale = 0.1f;
    uvScroll[0] = uvScroll[1] = 0.0f;
    specularColour[0] = specularColour[1] = specularColour[2] = 1.0f;
    specularColour[3] = 0.0f;
    specularPower = 0.0f;
    heightCollision = false;
    additiveBlend = false;
    mergeAllowed = true;
    // These two flags turn something off, so they are negated, and the three below turn something
    // on. A mesh named "roof(alpha)(both)" is lit, makes a shadow, is alpha blended and is
    // double-sided.
    makeShadow = !MeshNameHas(name, kNoMakeShadowFlag);
    lighting = !MeshNameHas(name, kNoLightingFlag);
    alphaBlend = MeshNameHas(name, kAlphaFlag);
    environmentMapping = MeshNameHas(name, kEnvironmentFlag);
    doubleSided = MeshNameHas(name, kBothSidesFlag);
}

void CPolyMesh::ResetSettings(const CPolyMaterial* material) {
    // The faces the back-face step added carry its mark, also after a merge
    // has put other faces behind them: exactly those go.
    std::erase_if(faces, [](const SPolyFace& face) { return face.backFace; });
    // A mesh whose material is not found counts as having no sprite material; its name's flag
    // still applies.
    ApplyDefaults(material && material->IsSprite());
}

// ---- the model's settings

bool CPolyData::ApplySettingsTree(IEXTreeReader* tree) {
    // Without a tree nothing is touched: offset, scale and shadow bone radius keep the values they
    // had.
    if (!tree) return false;
    const SPolySettingKeys& keys = PolySettingKeys();
    m_modelOffset = Vector3{ArrayElement(*tree, keys.offset, 0), ArrayElement(*tree, keys.offset, 1),
                            ArrayElement(*tree, keys.offset, 2)};
    m_modelScale = tree->GetFloat(keys.scale.c_str(), 1.0f);
    m_shadowBoneRadius = tree->GetFloat(keys.shadowBoneRadius.c_str(), 0.1f);

    if (IEXTreeReader* meshSettings = tree->Find(keys.meshSettings.c_str())) ApplyMeshSettings(*meshSettings);

    if (IEXTreeReader* motions = tree->Find(keys.motions.c_str())) {
        const int count = motions->GetTreeCount();
        for (int i = 0; i < count; ++i) {
            common::CStringWrapper name;
            if (!motions->GetTreeName(&name, i)) continue;
            IEXTreeReader* sub = motions->Find(name.GetString());
            if (!sub) continue;
            SPolyMotionEntry entry;
            entry.alias = name.GetString();
            common::CStringWrapper file;
            sub->GetString(&file, keys.motionName.c_str(), "");
            entry.motionFileName = file.GetString();
            entry.startFrame = ArrayElement(*sub, keys.frames, 0);
            entry.endFrame = ArrayElement(*sub, keys.frames, 1);
            // Without a loop range the whole motion loops: frames 10 to 50 loop from 10 to 50. A
            // loop range that is present but lacks its second element ends at 0, as ArrayElement
            // gives 0 for it.
            if (sub->Exists(keys.loopFrames.c_str())) {
                entry.loopStartFrame = ArrayElement(*sub, keys.loopFrames, 0);
                entry.loopEndFrame = ArrayElement(*sub, keys.loopFrames, 1);
            } else {
                entry.loopStartFrame = entry.startFrame;
                entry.loopEndFrame = entry.endFrame;
            }
            // Entries are appended to those already there, so a caller applying a tree again has
            // to empty the list first, as ReapplySettings does.
            m_motions.push_back(std::move(entry));
        }
    }
    IndexMotions();
    return true;
}

// Builds two lists of positions in m_motions, one sorted by alias and one by file name, for the
// binary searches of FindMotion. They have to be rebuilt after every change to m_motions, or they
// would point at the wrong entries or past its end.
void CPolyData::IndexMotions() {
    const auto sorted = [this](std::string SPolyMotionEntry::*key) {
        std::vector<uint32_t> places(m_motions.size());
        for (size_t i = 0; i < places.size(); ++i) places[i] = static_cast<uint32_t>(i);
        // The stable sort keeps equal keys in their order in m_motions, so a lower bound lands on
        // the earliest of them.
        std::stable_sort(places.begin(), places.end(),
                         [&](uint32_t a, uint32_t b) { return m_motions[a].*key < m_motions[b].*key; });
        return places;
    };
    m_motionsByAlias = sorted(&SPolyMotionEntry::alias);
    m_motionsByFile = sorted(&SPolyMotionEntry::motionFileName);
}

// Gives the earliest entry that matches, whichever name it matches by. Let entry 0 have alias
// "walk" and file "run", and entry 1 alias "run": asking for "run" gives entry 1 by alias alone,
// but entry 0 with orFile. The pointer leads into m_motions and is good only until that list
// changes.
const SPolyMotionEntry* CPolyData::FindMotion(const std::string& name, bool orFile) const {
    const auto first = [&](const std::vector<uint32_t>& places, std::string SPolyMotionEntry::*key) {
        const auto it = std::lower_bound(places.begin(), places.end(), name,
                                         [&](uint32_t place, const std::string& wanted) {
                                             return m_motions[place].*key < wanted;
                                         });
        // The list's size stands for no match. It is larger than any position, so the minimum
        // taken below prefers a real match.
        return it != places.end() && m_motions[*it].*key == name ? static_cast<size_t>(*it) : m_motions.size();
    };
    size_t found = first(m_motionsByAlias, &SPolyMotionEntry::alias);
    if (orFile) found = std::min(found, first(m_motionsByFile, &SPolyMotionEntry::motionFileName));
    return found < m_motions.size() ? &m_motions[found] : nullptr;
}

void CPolyData::ApplyMeshSettings(IEXTreeReader& settings) {
    const SPolySettingKeys& keys = PolySettingKeys();
    const int count = settings.GetTreeCount();
    // A negative count gives an empty list instead of a huge size. A name that cannot be read
    // stays without a value, which keeps it apart from an empty name, since that one addresses all
    // meshes.
    std::vector<std::optional<std::string>> names(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        common::CStringWrapper name;
        if (settings.GetTreeName(&name, i)) names[static_cast<size_t>(i)] = name.GetString();
    }
    // Every setting sets a mesh's value from the sub-tree its name finds (the
    // first of that name), so a name met again sets again what it set before:
    // only its last place counts. Whole names find their meshes through an
    // index, where a scan of the meshes for each name cost the names times
    // the meshes; partial names still scan, within kPartialMeshNameWork.
    common::NameViewMap<size_t> last;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i]) last[*names[i]] = i;
    std::vector<CPolyMesh*> all;
    common::NameViewMap<std::vector<CPolyMesh*>> byName;
    uint64_t nameBytes = 0;
    for (const auto& mesh : m_meshes) {
        if (!mesh) continue;
        all.push_back(mesh.get());
        // Several meshes may share a name, and a setting for it reaches all of them.
        byName[mesh->name].push_back(mesh.get());
        nameBytes += mesh->name.size();
    }
    const std::vector<CPolyMesh*> none;
    uint64_t partialWork = 0;
    bool partialStopped = false;
    for (size_t i = 0; i < names.size(); ++i) {
        // For the names a, b, a the last place of a is 2, so place 0 is skipped and b is applied
        // before a. The order matters where a partial and a whole name reach the same mesh: the
        // later one wins.
        if (!names[i] || last[*names[i]] != i) continue;
        const std::string& meshName = *names[i];
        IEXTreeReader* sub = settings.Find(meshName.c_str());
        if (!sub) continue;
        const std::vector<CPolyMesh*>* meshes = &all;
        std::vector<CPolyMesh*> found;
        if (!meshName.empty() && sub->GetInt(keys.partialMatch.c_str(), 0) != 0) {
            // An estimate of the scan's cost, made before scanning: 100 meshes whose names total
            // 1000 bytes, searched for a name of 5 bytes, come to 3200 + 5000 = 8200.
            const uint64_t work = 32 * uint64_t{all.size()} + uint64_t{meshName.size()} * nameBytes;
            // Work is added only after it has passed this test, so partialWork stays within the
            // limit and the subtraction cannot wrap. The first name past the limit is reported,
            // once.
            if (!partialStopped && work > kPartialMeshNameWork - partialWork) {
                partialStopped = true;
                ReportError(common::Format(ResourceText(EResourceText::PolPartialMeshSettingsWork), m_filePath.c_str(),
                                           static_cast<unsigned long long>(partialWork + work),
                                           static_cast<unsigned long long>(kPartialMeshNameWork)));
            }
            // From then on each partial name is skipped, even a cheap one; whole names and the
            // empty name still apply.
            if (partialStopped) continue;
            partialWork += work;
            found = FindMeshes(meshName, true);
            meshes = &found;
        } else if (!meshName.empty()) {
            // A name that no mesh bears gets the empty list, so its values are read and change
            // nothing.
            const auto it = byName.find(meshName);
            meshes = it == byName.end() ? &none : &it->second;
        }
        const int values = sub->GetValueCount();
        for (int v = 0; v < values; ++v) {
            common::CStringWrapper valueName;
            if (!sub->GetValueName(&valueName, v)) continue;
            const std::string key = valueName.GetString();
            // Keys outside the table are passed over, among them the partial-match switch, which
            // sits in the same sub-tree.
            if (const auto it = keys.meshKeys.find(key); it != keys.meshKeys.end())
                ApplyMeshSetting(*sub, key, it->second, *meshes);
        }
    }
}

// Brings a built model in line with a new tree, holding the model's lock exclusively throughout.
// The meshes go back to their defaults first because a tree sets only the keys it lists: a setting
// dropped from the new text would otherwise keep its old value.
void CPolyData::ReapplySettings(IEXTreeReader* tree) {
    std::unique_lock lock(m_lock);
    for (const auto& mesh : m_meshes)
        if (mesh) mesh->ResetSettings(FindMaterial(mesh->materialIndex, mesh->subMaterialIndex));
    m_motions.clear();
    // Needed although ApplySettingsTree indexes too: with a null tree that returns early, and the
    // sorted lists would still hold positions in the emptied m_motions.
    IndexMotions();
    ApplySettingsTree(tree);
    // ResetSettings took the old back faces out, so they are made anew once the settings stand,
    // and the faces are counted after that.
    AddBackFaces();
    CountFaces();
    // The lookup table is needed only while back faces are made.
    m_normalIndex.Clear();
}

}  // namespace varrowengine
