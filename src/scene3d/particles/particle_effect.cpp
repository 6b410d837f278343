/*
 * Turns the tree of an effect definition into emitter definitions and answers questions about
 * them: which one has a name or an id, which are shown, and which frames they span. LoadFromEX
 * replaces the effect's contents, lets each emitter definition read its own sub-tree through small
 * readers that supply a default for absent values, and then renumbers repeated ids. Parent links
 * go by id, so visibility is to be asked only after a load has finished. Frame ranges are computed
 * on request from the position keys, the particle count and the lifetime.
 */
#include "scene3d/particles/particle_effect.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "exdata/define_data.h"
#include "exdata/define_tree.h"
#include "exdata/ex_interfaces.h"
#include "foundation/strings.h"
#include "platform/text/codepage.h"
#include "scene3d/particles/emitter_tracks.h"

namespace varrowengine {

namespace {

// The definition file's keys, in the game's code page.
struct SEmitterKeys {
    std::string loopStart, loopEnd, emitterList;
    std::string kind, name, moveType, spawnShape, spawnRange, count, spawnDistribution, lifetime;
    std::string size, sizeX, sizeY, sizeZ, offsetX, offsetY, offsetZ;
    std::string directionType, direction, directionAngle, directionAngleZScale;
    std::string goalType, goalEmitterName, goalInfluence, postureType, targetName, linkType;
    std::string speed, acceleration, moveDistance, moveCurveExponent, moveCurve;
    std::string freeFall, mass, airResistance;
    std::string rotationX, rotationY, rotationZ, rotationCurveX, rotationCurveY, rotationCurveZ;
    std::string fadeIn, fadeOut, blendType, drawShadow, castShadow;
    std::string texture, polygon, motion, referenceBone, referenceEmitter;
    std::string softFogEdge, loopCopies, independent, randomSeed, shown, parentFolder;
    // Indexed by the kTrack constants, with which Read looks up the table names.
    std::array<std::string, kParticleTrackCount> tracks;
};

// Converted on the first call and kept until the program ends, so later loads pay nothing for it
// and the returned reference stays valid. Initialisation of a local static is thread-safe.
const SEmitterKeys& EmitterKeys() {
    static const SEmitterKeys keys = [] {
        const auto cp = [](const char* utf8) { return platform::text::Utf8ToCodePageLossy(utf8); };
        SEmitterKeys k;
        k.loopStart = cp("循环开始フレーム");
        k.loopEnd = cp("循环结束フレーム");
        k.emitterList = cp("エミッタ列表");
        k.kind = cp("种类");
        k.name = cp("エミッタ名");
        k.moveType = cp("移动类型");
        k.spawnShape = cp("生成位置类型");
        k.spawnRange = cp("生成範囲");
        k.count = cp("個数");
        k.spawnDistribution = cp("生成乱数类型");
        k.lifetime = cp("寿命");
        k.size = cp("尺寸");
        k.sizeX = cp("Ｘ尺寸");
        k.sizeY = cp("Ｙ尺寸");
        k.sizeZ = cp("Ｚ尺寸");
        k.offsetX = cp("オフセットＸ");
        k.offsetY = cp("オフセットＹ");
        k.offsetZ = cp("オフセットＺ");
        k.directionType = cp("方向类型");
        k.direction = cp("方向");
        k.directionAngle = cp("方向角度");
        k.directionAngleZScale = cp("方向角度Ｚスケール");
        k.goalType = cp("ゴール类型");
        k.goalEmitterName = cp("ゴールエミッタ名");
        k.goalInfluence = cp("ゴール影響率");
        k.postureType = cp("姿勢类型");
        k.targetName = cp("ターゲット名");
        k.linkType = cp("エミッタ連動类型");
        k.speed = cp("速度");
        k.acceleration = cp("加速度");
        k.moveDistance = cp("移动距離");
        k.moveCurveExponent = cp("移动カーブ");
        k.moveCurve = cp("移动曲線");
        k.freeFall = cp("自由落下");
        k.mass = cp("質量");
        k.airResistance = cp("空気抵抗係数");
        k.rotationX = cp("Ｘ回転角度");
        k.rotationY = cp("Ｙ回転角度");
        k.rotationZ = cp("Ｚ回転角度");
        k.rotationCurveX = cp("Ｘ回転曲線");
        k.rotationCurveY = cp("Ｙ回転曲線");
        k.rotationCurveZ = cp("Ｚ回転曲線");
        k.fadeIn = cp("アルファ淡入フレーム");
        k.fadeOut = cp("アルファ淡出フレーム");
        k.blendType = cp("ブレンド类型");
        k.drawShadow = cp("影の描画");
        k.castShadow = cp("影の生成");
        k.texture = cp("テクスチャ");
        k.polygon = cp("ポリゴン");
        k.motion = cp("モーション");
        k.referenceBone = cp("参照ボーン");
        k.referenceEmitter = cp("参照エミッタ");
        k.softFogEdge = cp("ソフトフォグエッジ");
        k.loopCopies = cp("循环复制数");
        k.independent = cp("生成后インスタンス独立");
        k.randomSeed = cp("乱数の種");
        k.shown = cp("显示フラグ");
        // Plain ASCII, so it skips the conversion the other keys go through.
        k.parentFolder = "ParentFolderUID";
        // The order must match the kTrack constants; swapping two names would load one track's
        // keys into another without an error.
        const char* const tracks[kParticleTrackCount] = {
            "位置列表",           "尺寸列表",          "Ｘ尺寸列表",
            "Ｙ尺寸列表",         "Ｚ尺寸列表",        "回転列表",
            "アルファ列表",       "乗算カラー列表",    "加算カラー列表",
            "パーティクル乗算カラー列表", "パーティクル加算カラー列表"};
        for (size_t i = 0; i < k.tracks.size(); ++i) k.tracks[i] = cp(tracks[i]);
        return k;
    }();
    return keys;
}

// An absent string reads as empty. The text is copied into the returned string before the wrapper
// that holds it goes out of scope.
std::string ReadString(IEXTreeReader& tree, const std::string& key) {
    common::CStringWrapper text;
    tree.GetString(&text, key.c_str(), "");
    return text.GetString();
}

// Flags are stored as integers: any value other than 0 counts as true, and an absent one gives the
// default.
bool ReadBool(IEXTreeReader& tree, const std::string& key, bool defaultValue) {
    return tree.GetInt(key.c_str(), defaultValue ? 1 : 0) != 0;
}

// Elements missing from a short array read as 0; without the array the vector stays as
// constructed.
Vector3 ReadEmitterVector3(IEXTreeReader& tree, const std::string& key) {
    Vector3 v;
    if (IEXArrayReader* array = tree.GetArray(key.c_str())) {
        v.x = array->GetFloat(0, 0.0f);
        v.y = array->GetFloat(1, 0.0f);
        v.z = array->GetFloat(2, 0.0f);
    }
    return v;
}

// The centre argument is the default for an absent array as well as for an absent first element.
// An array holding only 5 gives centre 5 and spread 0.
SRandomValue ReadRandomValue(IEXTreeReader& tree, const std::string& key, float centre) {
    SRandomValue value{centre, 0.0f};
    if (IEXArrayReader* array = tree.GetArray(key.c_str())) {
        value.centre = array->GetFloat(0, centre);
        value.spread = array->GetFloat(1, 0.0f);
    }
    return value;
}

// Each missing element falls back by itself, and the end centre falls back to the default, not to
// the start that was read. With a default of 1, an array holding only 2 runs from 2 to 1.
SStartEndRange ReadStartEnd(IEXTreeReader& tree, const std::string& key, float centre) {
    SStartEndRange range{centre, 0.0f, centre, 0.0f, true};
    if (IEXArrayReader* array = tree.GetArray(key.c_str())) {
        range.startCentre = array->GetFloat(0, centre);
        range.startSpread = array->GetFloat(1, 0.0f);
        range.endCentre = array->GetFloat(2, centre);
        range.endSpread = array->GetFloat(3, 0.0f);
        range.animate = array->GetInt(4, 1) != 0;
    }
    return range;
}

// Two control points in the order x1, y1, x2, y2; an absent array leaves the curve as constructed.
SBezierCurve ReadCurve(IEXTreeReader& tree, const std::string& key) {
    SBezierCurve curve;
    if (IEXArrayReader* array = tree.GetArray(key.c_str())) {
        curve.x1 = array->GetFloat(0, 0.0f);
        curve.y1 = array->GetFloat(1, 0.0f);
        curve.x2 = array->GetFloat(2, 0.0f);
        curve.y2 = array->GetFloat(3, 0.0f);
    }
    return curve;
}

// Rows of the named table through read(table, row); an absent table leaves
// the track empty. ends, when given, gets the first and the last key's
// frames as they stand in the table.
template <class Key, class ReadRow>
void ReadKeys(IEXTreeReader& tree, const std::string& name, std::vector<Key>& keys, ReadRow read,
              std::pair<int32_t, int32_t>* ends = nullptr) {
    // Cleared before the table is looked up, so keys of an earlier read do not survive when the
    // table is absent.
    keys.clear();
    IEXTableReader* table = tree.GetTable(name.c_str());
    if (!table) return;
    const int rows = table->GetRowCount();
    // A negative row count would become a huge size_t in the cast, hence the lower bound of 0.
    keys.reserve(static_cast<size_t>(std::max(rows, 0)));
    for (int row = 0; row < rows; ++row) {
        Key key;
        // Columns 0 and 1 are common to all the tracks; the callback fills in the values from
        // column 2 on.
        key.frame = table->GetInt(row, 0, 0);
        key.interpolation = table->GetInt(row, 1, 0);
        read(*table, row, key);
        keys.push_back(key);
    }
    // In frame order, so that a time's span is found by a binary search; the
    // editor writes them so, and keys of one frame keep their order.
    if (ends && !keys.empty()) *ends = {keys.front().frame, keys.back().frame};
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.frame < b.frame; });
}

void ReadScalarKeys(IEXTreeReader& tree, const std::string& name, std::vector<SScalarKey>& keys) {
    ReadKeys(tree, name, keys, [](IEXTableReader& t, int row, SScalarKey& k) { k.value = t.GetFloat(row, 2, 0.0f); });
}

// No alpha column is read. Alpha is fixed at 1 here and has a scalar track of its own.
void ReadColorKeys(IEXTreeReader& tree, const std::string& name, std::vector<SColorKey>& keys) {
    ReadKeys(tree, name, keys, [](IEXTableReader& t, int row, SColorKey& k) {
        k.r = t.GetFloat(row, 2, 0.0f);
        k.g = t.GetFloat(row, 3, 0.0f);
        k.b = t.GetFloat(row, 4, 0.0f);
        k.a = 1.0f;
    });
}

// Sums of frames and lifetimes wrap like the 32-bit ints they are stored in.
int32_t WrapToInt(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

}  // namespace

// Sets the fields from one emitter's sub-tree, with a default for whatever is absent, so reading
// into a used definition leaves no old values behind in them. The id is not among them: it is the
// name of the sub-tree, and LoadFromEX sets it.
void SParticleEmitterDef::Read(IEXTreeReader& tree) {
    const SEmitterKeys& k = EmitterKeys();
    kind = tree.GetInt(k.kind.c_str(), 0);
    name = ReadString(tree, k.name);
    moveType = tree.GetInt(k.moveType.c_str(), 0);
    spawnShape = tree.GetInt(k.spawnShape.c_str(), 0);
    spawnRange = ReadEmitterVector3(tree, k.spawnRange);
    count = tree.GetInt(k.count.c_str(), 1);
    spawnDistribution = tree.GetInt(k.spawnDistribution.c_str(), 0);
    // Reset first, because without the array the branch below does not run and an earlier lifetime
    // would stay.
    lifetimeBase = 0;
    lifetimeSpread = 0;
    if (IEXArrayReader* array = tree.GetArray(k.lifetime.c_str())) {
        lifetimeBase = array->GetInt(0, 0);
        lifetimeSpread = array->GetInt(1, 0);
    }
    size = ReadStartEnd(tree, k.size, 1.0f);
    sizeX = ReadStartEnd(tree, k.sizeX, 1.0f);
    sizeY = ReadStartEnd(tree, k.sizeY, 1.0f);
    sizeZ = ReadStartEnd(tree, k.sizeZ, 1.0f);
    offsetX = ReadRandomValue(tree, k.offsetX, 0.0f);
    offsetY = ReadRandomValue(tree, k.offsetY, 0.0f);
    offsetZ = ReadRandomValue(tree, k.offsetZ, 0.0f);
    directionType = tree.GetInt(k.directionType.c_str(), 0);
    direction = ReadEmitterVector3(tree, k.direction);
    directionAngle = tree.GetFloat(k.directionAngle.c_str(), 0.0f);
    directionAngleZScale = tree.GetFloat(k.directionAngleZScale.c_str(), 1.0f);
    goalType = tree.GetInt(k.goalType.c_str(), 0);
    goalEmitterName = ReadString(tree, k.goalEmitterName);
    goalInfluence = tree.GetFloat(k.goalInfluence.c_str(), 1.0f);
    // The default of 1 is the posture for which CParticle::GetOrientation turns the quad to the
    // camera.
    postureType = tree.GetInt(k.postureType.c_str(), 1);
    targetName = ReadString(tree, k.targetName);
    linkType = tree.GetInt(k.linkType.c_str(), 0);
    speed = ReadRandomValue(tree, k.speed, 0.0f);
    acceleration = ReadRandomValue(tree, k.acceleration, 0.0f);
    moveDistance = ReadRandomValue(tree, k.moveDistance, 0.0f);
    moveCurveExponent = ReadRandomValue(tree, k.moveCurveExponent, 1.0f);
    moveCurve = ReadCurve(tree, k.moveCurve);
    freeFall = ReadBool(tree, k.freeFall, false);
    mass = tree.GetFloat(k.mass.c_str(), 0.0f);
    airResistance = tree.GetFloat(k.airResistance.c_str(), 0.0f);
    rotationX = ReadStartEnd(tree, k.rotationX, 0.0f);
    rotationY = ReadStartEnd(tree, k.rotationY, 0.0f);
    rotationZ = ReadStartEnd(tree, k.rotationZ, 0.0f);
    rotationCurveX = ReadCurve(tree, k.rotationCurveX);
    rotationCurveY = ReadCurve(tree, k.rotationCurveY);
    rotationCurveZ = ReadCurve(tree, k.rotationCurveZ);
    fadeInFrames = ReadRandomValue(tree, k.fadeIn, 0.0f);
    fadeOutFrames = ReadRandomValue(tree, k.fadeOut, 0.0f);
    blendType = tree.GetInt(k.blendType.c_str(), 1);
    drawShadow = ReadBool(tree, k.drawShadow, false);
    castShadow = ReadBool(tree, k.castShadow, false);
    texture = ReadString(tree, k.texture);
    polygon = ReadString(tree, k.polygon);
    motion = ReadString(tree, k.motion);
    referenceBone = ReadString(tree, k.referenceBone);
    referenceEmitter = ReadString(tree, k.referenceEmitter);
    // The switches are not stored in the tree; a load turns all the tracks on again.
    for (CSharedFlag& flag : trackEnabled) flag = true;
    // Receives the first and last position key frames in file order, for the comparison after the
    // read.
    std::pair<int32_t, int32_t> ends{0, 0};
    ReadKeys(
        tree, k.tracks[kTrackPosition], positionKeys,
        [](IEXTableReader& t, int row, SPositionKey& key) {
            key.x = t.GetFloat(row, 2, 0.0f);
            key.y = t.GetFloat(row, 3, 0.0f);
            key.z = t.GetFloat(row, 4, 0.0f);
            key.radius = t.GetFloat(row, 5, 0.0f);
            key.angle = t.GetFloat(row, 6, 0.0f);
        },
        &ends);
    // The file's ends are kept only where sorting changed them. Rows at 0, 10 and 30 store
    // nothing, and the getters then follow the keys themselves, later edits included. Rows at 30,
    // 0 and 10 store 30 and 10, and the getters go on reporting those.
    positionKeyEndsAsRead = positionKeys.empty() || (ends.first == positionKeys.front().frame &&
                                                     ends.second == positionKeys.back().frame)
                                ? std::nullopt
                                : std::optional(ends);
    ReadScalarKeys(tree, k.tracks[kTrackSize], sizeKeys);
    ReadScalarKeys(tree, k.tracks[kTrackSizeX], sizeXKeys);
    ReadScalarKeys(tree, k.tracks[kTrackSizeY], sizeYKeys);
    ReadScalarKeys(tree, k.tracks[kTrackSizeZ], sizeZKeys);
    ReadKeys(tree, k.tracks[kTrackRotation], rotationKeys, [](IEXTableReader& t, int row, SRotationKey& key) {
        key.x = t.GetFloat(row, 2, 0.0f);
        key.y = t.GetFloat(row, 3, 0.0f);
        key.z = t.GetFloat(row, 4, 0.0f);
    });
    // Derived from the sorted keys, so this has to follow the reads above; code that replaces the
    // keys later must derive the starts again.
    positionPathStarts = FindPathStarts(positionKeys);
    rotationPathStarts = FindPathStarts(rotationKeys);
    ReadScalarKeys(tree, k.tracks[kTrackAlpha], alphaKeys);
    ReadColorKeys(tree, k.tracks[kTrackMultiplyColor], multiplyColorKeys);
    ReadColorKeys(tree, k.tracks[kTrackAddColor], addColorKeys);
    ReadColorKeys(tree, k.tracks[kTrackParticleMultiplyColor], particleMultiplyColorKeys);
    ReadColorKeys(tree, k.tracks[kTrackParticleAddColor], particleAddColorKeys);
    softFogEdge = ReadBool(tree, k.softFogEdge, true);
    loopCopies = tree.GetInt(k.loopCopies.c_str(), 0);
    independentAfterSpawn = ReadBool(tree, k.independent, false);
    randomSeed = tree.GetInt(k.randomSeed.c_str(), 0);
    shown = ReadBool(tree, k.shown, true);
    // -1 means no parent; ShownEmitters treats it so without looking for an id.
    parentFolderId = tree.GetInt(k.parentFolder.c_str(), -1);
    // Neither flag comes from the tree; a load switches both off.
    showGizmo = false;
    showParticleOutlines = false;
}

// The end as it stood in the file takes precedence over the sorted keys, so the first frame can be
// greater than the last. 0 without keys.
int32_t SParticleEmitterDef::GetFirstPositionKeyFrame() const {
    if (positionKeyEndsAsRead) return positionKeyEndsAsRead->first;
    return positionKeys.empty() ? 0 : positionKeys.front().frame;
}

int32_t SParticleEmitterDef::GetLastPositionKeyFrame() const {
    if (positionKeyEndsAsRead) return positionKeyEndsAsRead->second;
    return positionKeys.empty() ? 0 : positionKeys.back().frame;
}

// The first key's frame to the frame at which the last particle is reckoned to end. With keys over
// 0 to 60, a lifetime of 30 and a spread of 11, life is 35: no particles end at 60, a single one
// at 60 as well, since 0 + 35 is less, and several at 95.
void SParticleEmitterDef::GetFrameRange(int32_t& start, int32_t& end) const {
    start = GetFirstPositionKeyFrame();
    const int32_t last = GetLastPositionKeyFrame();
    // Widened to 64 bits before adding, so the sum cannot overflow. Half the spread is integer
    // division: 11 adds 5.
    const int64_t life = int64_t{lifetimeBase} + lifetimeSpread / 2;
    // Without particles only the keys count. The maximum is needed because ends kept in file order
    // may run backwards.
    if (count <= 0)
        end = std::max(start, last);
    else if (count == 1)
        end = std::max(last, WrapToInt(start + life));
    else
        end = WrapToInt(last + life);
}

CParticleEffect::CParticleEffect(std::string name) : m_name(std::move(name)) {}

namespace {

// The emitter list's sub-tree names in order. A definition tree's children
// are walked once: asking a reader for its n-th sub-tree walks from the first
// each time, so a list of n emitters cost n² steps (64,000 emitters in a
// 281 KB effect took 16 s to load). Nothing when a name cannot be had.
std::optional<std::vector<std::string>> ListedEmitterNames(IEXTreeReader& list) {
    // The quick way for the one tree class that can list its children's names at once; other
    // readers are asked name by name through the interface below.
    if (const auto* node = dynamic_cast<const exfile::CDefineDataTree*>(&list)) return node->GetTreeNames();
    std::vector<std::string> names;
    const int count = list.GetTreeCount();
    for (int i = 0; i < count; ++i) {
        common::CStringWrapper name;
        // One name that cannot be had voids the whole list. An empty list is a different result: a
        // vector without names, which loads as an effect without emitters.
        if (!list.GetTreeName(&name, i)) return std::nullopt;
        names.emplace_back(name.GetString());
    }
    return names;
}

}  // namespace

// Replaces the contents with those of the tree. A null tree is refused before anything is touched.
// A failure further on comes after the old contents have gone, so on false the caller must not use
// the effect as if it still held its former state.
bool CParticleEffect::LoadFromEX(IEXTreeReader* tree) {
    if (!tree) return false;
    // The sound is dropped along with the old emitters; nothing in the tree read here brings in a
    // new one.
    m_sound = common::CInterfacePtr<IMemory>();
    m_emitters.clear();
    m_emitterNames.clear();
    const SEmitterKeys& keys = EmitterKeys();
    // -1 stands for a loop frame that is absent, and GetLoopRange passes it on.
    m_loopStartFrame = tree->GetInt(keys.loopStart.c_str(), -1);
    m_loopEndFrame = tree->GetInt(keys.loopEnd.c_str(), -1);
    // An effect without an emitter list is valid and loads with no emitters.
    if (IEXTreeReader* list = tree->Find(keys.emitterList.c_str())) {
        const std::optional<std::vector<std::string>> names = ListedEmitterNames(*list);
        if (!names) return false;
        for (const std::string& name : *names) {
            int id = 0;
            // The name of each sub-tree is the emitter's id in decimal, so a name that is not a
            // number fails the load.
            if (!common::StringToInt(name.c_str(), &id)) return false;
            IEXTreeReader* emitter = list->Find(name.c_str());
            if (!emitter) return false;
            // The reference is good for this pass of the loop only: the next emplace_back may move
            // the elements.
            SParticleEmitterDef& def = m_emitters.emplace_back();
            def.id = id;
            def.Read(*emitter);
            // FindEmitterByName consults this map alone, so code that renames an emitter must
            // bring the map up to date too.
            m_emitterNames.emplace(def.name, static_cast<int32_t>(m_emitters.size() - 1));
        }
    }
    // Has to wait for the whole list, since new ids are counted up from the largest one read.
    MakeIdsUnique();
    // Reached only when the whole list has been read; a failed load leaves the revision as it was.
    ++m_revision;
    return true;
}

// The first holder of an id keeps it and later ones move above the largest id. Ids 5, 3, 5, 3, 5
// form the groups 5 with indices 2 and 4, and 3 with index 3. These become 6, 7 and 8 in that
// order, so the list ends as 5, 3, 6, 8, 7.
void CParticleEffect::MakeIdsUnique() {
    if (m_emitters.empty()) return;
    // The later holders of each id, grouped under the id's first holder and
    // renumbered in the order of the first holders: the result of comparing
    // every pair, without the time.
    std::unordered_map<int32_t, size_t> groupOf;
    std::vector<std::vector<size_t>> laterHolders;
    int32_t largest = std::numeric_limits<int32_t>::min();
    for (size_t i = 0; i < m_emitters.size(); ++i) {
        const int32_t id = m_emitters[i].id;
        largest = std::max(largest, id);
        // The group number offered is the index the next group will have. On an insertion an empty
        // group is added at just that place, which keeps map and vector in step.
        const auto [found, inserted] = groupOf.emplace(id, laterHolders.size());
        if (inserted)
            laterHolders.emplace_back();
        else
            laterHolders[found->second].push_back(i);
    }
    for (const std::vector<size_t>& holders : laterHolders) {
        for (const size_t k : holders) {
            const int32_t id = WrapToInt(int64_t{largest} + 1);
            m_emitters[k].id = id;
            largest = std::max(largest, id);
        }
    }
}

// Null for an index outside the list, so -1 from the find functions can be passed straight in. The
// pointer goes stale when the list is loaded again.
SParticleEmitterDef* CParticleEffect::GetEmitter(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= m_emitters.size()) return nullptr;
    return &m_emitters[static_cast<size_t>(index)];
}

const SParticleEmitterDef* CParticleEffect::GetEmitter(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_emitters.size()) return nullptr;
    return &m_emitters[static_cast<size_t>(index)];
}

// Exact match on the name in the game's bytes; -1 when there is none.
int32_t CParticleEffect::FindEmitterByName(const std::string& name) const {
    const auto found = m_emitterNames.find(name);
    return found == m_emitterNames.end() ? -1 : found->second;
}

// A linear search that returns the first holder. ShownEmitters builds a sorted index instead of
// calling this once for each parent link.
int32_t CParticleEffect::FindEmitterById(int32_t id) const {
    for (size_t i = 0; i < m_emitters.size(); ++i)
        if (m_emitters[i].id == id) return static_cast<int32_t>(i);
    return -1;
}

// Works out the visibility of the whole effect for one answer. A caller with several emitters to
// test should take ShownEmitters once, as BuildTopLevelDrawItems does.
bool CParticleEffect::IsEmitterShown(int32_t index) const {
    if (!GetEmitter(index)) return false;
    return ShownEmitters()[static_cast<size_t>(index)] != 0;
}

// An emitter is shown when its own flag and those of all its ancestors are set. One byte per
// emitter, 1 for shown, in list order.
std::vector<uint8_t> CParticleEffect::ShownEmitters() const {
    const size_t n = m_emitters.size();
    // Ids with the index of the first emitter that has each, as
    // FindEmitterById finds it.
    std::vector<std::pair<int32_t, int32_t>> ids;
    ids.reserve(n);
    for (size_t i = 0; i < n; ++i) ids.emplace_back(m_emitters[i].id, static_cast<int32_t>(i));
    // Pairs sort by id and then by index, so the first of equal ids is the earliest emitter. Ids
    // 7, 3, 7 become (3,1), (7,0), (7,2).
    std::sort(ids.begin(), ids.end());
    const auto findId = [&ids](int32_t id) {
        // The smallest possible index makes the search stop at the first pair of the id: looking
        // for 7 in that example finds index 0. An id that nobody has gives -1.
        const auto found = std::lower_bound(ids.begin(), ids.end(), std::pair{id, std::numeric_limits<int32_t>::min()});
        return found != ids.end() && found->first == id ? found->second : -1;
    };
    // Unknown is 0, the starting value. Walking marks members of the chain being followed; hidden
    // and shown are final and reused by later chains.
    constexpr uint8_t kUnknown = 0, kWalking = 1, kHidden = 2, kShown = 3;
    std::vector<uint8_t> state(n, kUnknown);
    // The emitters of the current chain whose answer depends on an ancestor not yet decided.
    std::vector<int32_t> walked;
    for (size_t start = 0; start < n; ++start) {
        walked.clear();
        int32_t index = static_cast<int32_t>(start);
        uint8_t answer = kHidden;
        for (;;) {
            uint8_t& here = state[static_cast<size_t>(index)];
            // Walking: the chain came back on itself.
            if (here != kUnknown) {
                // A settled ancestor passes on its answer. Walking can be met only within the
                // current chain, since the marks are replaced at the end of each chain, so it
                // means a loop of parents, whose members all count as hidden.
                answer = here == kWalking ? kHidden : here;
                break;
            }
            const SParticleEmitterDef& def = m_emitters[static_cast<size_t>(index)];
            // A cleared flag settles this emitter and those below it, whatever its own parents
            // say.
            if (!def.shown) {
                here = answer = kHidden;
                break;
            }
            // A parent id that no emitter has is treated like -1: the emitter counts as a root and
            // is shown.
            const int32_t parent = def.parentFolderId == -1 ? -1 : findId(def.parentFolderId);
            if (parent == -1) {
                here = answer = kShown;
                break;
            }
            here = kWalking;
            walked.push_back(index);
            index = parent;
        }
        // The whole chain takes the answer found at its end. If A hangs under B and B under a
        // hidden C, A and B both become hidden here, and a later start at B ends at once. Each
        // emitter is therefore walked through only once, however deep the nesting.
        for (const int32_t w : walked) state[static_cast<size_t>(w)] = answer;
    }
    // No state is unknown or walking by now, so the test against shown alone gives the result.
    for (uint8_t& s : state) s = s == kShown ? 1 : 0;
    return state;
}

// The union of the emitters' ranges: 0 to 60 and 20 to 95 give 0 to 95.
void CParticleEffect::GetFrameRange(int32_t& first, int32_t& last) const {
    constexpr int32_t kNoFirst = std::numeric_limits<int32_t>::max();
    constexpr int32_t kNoLast = std::numeric_limits<int32_t>::min();
    first = kNoFirst;
    last = kNoLast;
    for (const SParticleEmitterDef& def : m_emitters) {
        int32_t start = 0, end = 0;
        def.GetFrameRange(start, end);
        first = std::min(first, start);
        last = std::max(last, end);
    }
    // The starting extremes survive when there are no emitters; they turn into an empty range at
    // 0.
    if (first == kNoFirst) first = 0;
    if (last == kNoLast) last = 0;
}

// The integer range converted. A float holds whole numbers exactly up to 16,777,216; greater
// frames may be rounded.
void CParticleEffect::GetFrameRange(float& first, float& last) const {
    int32_t start = 0, end = 0;
    GetFrameRange(start, end);
    first = static_cast<float>(start);
    last = static_cast<float>(end);
}

// The loop frames as loaded, with no check of their order; -1 for one that was absent from the
// file.
void CParticleEffect::GetLoopRange(float& start, float& end) const {
    start = static_cast<float>(m_loopStartFrame);
    end = static_cast<float>(m_loopEndFrame);
}

}  // namespace varrowengine
