/*
 * Turns a MOT image into bone tracks and a definition tree into colour, alpha and texture keys,
 * then samples the tracks into poses or blended world matrices. A load reads the tracks first and
 * goes on to the keys only when that succeeds. The key lists are appended to while the tree is
 * walked and are usable only after the finishing pass has set their order and reach. Sampling
 * reads the tracks alone, which a reload of the keys leaves untouched, so the motion's own
 * samplers take no lock. The holder at the end adds locking and the case of no motion held.
 */
#include "scene3d/data/motion_data.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <utility>

#include "exdata/ex_interfaces.h"
#include "foundation/fileimage.h"
#include "foundation/keyed_hash.h"
#include "foundation/strings.h"
#include "platform/text/codepage.h"
#include "scene3d/data/first_index_by_id.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/data/resource_texts.h"
#include "scene3d/error_report.h"

namespace varrowengine {

namespace {

constexpr char kMotTag[] = "MOT";
// A name index entry: its node, bucket and short name.
constexpr uint64_t kTrackIndexBytes = 64;
// Seven floats that are read, 28 bytes, and 16 more that ReadTracks skips.
constexpr size_t kMotKeyBytes = 44;
// Name terminator, id and parent id: the least a track takes besides keys.
constexpr uint64_t kMotTrackHeaderBytes = 1 + 8;
// A count from here up would be negative as a signed 32-bit number. ReadTracks fails it as a
// broken image, without recording it as a refused track count.
constexpr uint64_t kMotTrackLimit = uint64_t{1} << 31;

// The definition tree's keys, in the game's code page.
struct SMotionKeys {
    std::string additionalData;
    std::string objectDiffuse, objectAmbient, objectAlpha;
    std::string meshDiffuse, meshAmbient, meshAlpha, meshTexture;
};

// The keys are converted on the first call and kept. Initialising a local static is thread safe,
// so two motions loading at once cannot see a half-filled set.
const SMotionKeys& MotionKeys() {
    static const SMotionKeys keys = [] {
        const auto cp = [](const char* utf8) { return platform::text::Utf8ToCodePageLossy(utf8); };
        SMotionKeys k;
        k.additionalData = cp("モーション添加数据");
        k.objectDiffuse = cp("オブジェクトディフューズ乗算カラー");
        k.objectAmbient = cp("オブジェクトアンビエント加算カラー");
        k.objectAlpha = cp("オブジェクトアルファ乗算カラー");
        k.meshDiffuse = cp("メッシュディフューズ乗算カラー");
        k.meshAmbient = cp("メッシュアンビエント加算カラー");
        k.meshAlpha = cp("メッシュアルファ乗算カラー");
        k.meshTexture = cp("メッシュテクスチャアニメーション");
        return k;
    }();
    return keys;
}

// A frame name read as "%d" reads it: white space skipped, a sign, at least
// one digit, anything after the number ignored. Numbers past the int range
// keep their low 32 bits rather than being undefined.
bool ParseMotionFrame(const char* text, int32_t& frame) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    // One sign at most is taken: "+-5" stops at the '-' and fails the digit test below.
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!std::isdigit(*p)) return false;
    // Unsigned arithmetic wraps by definition where a signed overflow would be undefined:
    // "4294967297" comes out as 1. The sign is applied in the same way, 0u - 3 becoming -3.
    uint32_t value = 0;
    while (std::isdigit(*p)) value = value * 10u + static_cast<uint32_t>(*p++ - '0');
    frame = static_cast<int32_t>(negative ? 0u - value : value);
    return true;
}

// (element 0, 1, 2, 0) of the named array, each 0 when missing.
Vector4 MotionColour(IEXTreeReader& tree, const std::string& name) {
    Vector4 colour;
    if (IEXArrayReader* array = tree.GetArray(name.c_str())) {
        colour.x = array->GetFloat(0, 0.0f);
        colour.y = array->GetFloat(1, 0.0f);
        colour.z = array->GetFloat(2, 0.0f);
    }
    return colour;
}

// The sort is stable, so keys of the same frame keep the order they were read in. Reach is then a
// running maximum that leaves out the first key: frames 30, 10, 5, 20 left unsorted get reaches
// none, 10, 10, 20. It never falls along the list, which is what lets a lookup search by it.
template <class Key>
void FinishKeys(std::vector<Key>& keys, bool sort) {
    if (sort) std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.frame < b.frame; });
    int32_t reach = kNoKeyReach;
    for (size_t k = 1; k < keys.size(); ++k) {
        reach = std::max(reach, keys[k].frame);
        keys[k].reach = reach;
    }
}

// The value names of a sub-tree, in order.
template <class Visit>
void ForEachValueName(IEXTreeReader& tree, Visit&& visit) {
    const int count = tree.GetValueCount();
    for (int v = 0; v < count; ++v) {
        common::CStringWrapper name;
        // A name the tree does not give is passed over, and the names after it are still visited.
        if (tree.GetValueName(&name, v)) visit(std::string(name.GetString()));
    }
}

void ClampKeyPair(float frame, int32_t keyCount, int32_t& i, int32_t& j, float& t) {
    const int32_t last = keyCount - 1;
    // Truncation toward zero of a float outside the int range is undefined:
    // such frames clamp first.
    const float limited = frame != frame ? 0.0f : std::clamp(frame, -1.0f, static_cast<float>(last) + 1.0f);
    i = std::clamp(static_cast<int32_t>(limited), 0, last);
    j = std::min(i + 1, last);
    // Taken from the frame as given, not the limited one, so past the end it exceeds 1: frame 20
    // of 10 keys gives 11. Interpolate therefore has to test for i == j before it uses t.
    t = frame - static_cast<float>(i);
}

}  // namespace

CMotionData::CMotionData(std::string name, CResourceCache<CMotionData>* owner)
    : CResourceCacheObject<CMotionData>(std::move(name), owner) {}

// Shared by Clear and ReloadAdditionalData. A new key list has to be emptied here too, because
// ReadAdditionalData only appends and a reload would otherwise double its keys.
void CMotionData::ClearAdditionalData() {
    m_objectDiffuse.clear();
    m_objectAmbient.clear();
    m_objectAlpha.clear();
    m_meshDiffuse.clear();
    m_meshAmbient.clear();
    m_meshAlpha.clear();
    m_meshTexture.clear();
}

// Leaves the charge and the refusal fields alone: Load calls this again after a failure, and the
// caller must still be able to ask why it failed.
void CMotionData::Clear() {
    m_frameCount = 0;
    m_tracks.clear();
    m_trackByName.clear();
    ClearAdditionalData();
}

// The product is formed in 64 bits. Both callers here hold the track count to kMaxTracks, 2^14,
// first, so even 2^32 frames stay far below an overflow.
uint64_t CMotionData::TracksCharge(uint32_t frames, uint32_t trackCount) {
    // A track, its index entry and its keys; a name past the short form
    // takes at most its bytes of the image beside.
    return uint64_t{trackCount} * (sizeof(SMotionTrack) + kTrackIndexBytes + uint64_t{frames} * sizeof(CTransform));
}

// Reads the same fields in the same order as ReadTracks: 4 bytes of tag with its terminator, then
// version, frames and track count, 16 in all. The keys are not there to be tested, so an image
// given a charge here may still fail to load.
uint64_t CMotionData::TracksChargeOfHeader(const void* head, size_t size) {
    fileimage::CFileImageAnalyser image(head, size);
    std::string tag;
    int32_t version = 0;
    uint32_t frames = 0, trackCount = 0;
    if (!image.ReadString(tag) || tag != kMotTag || !image.ReadInt32(version) || version != 0 ||
        !image.ReadUInt32(frames) || !image.ReadUInt32(trackCount) || trackCount > kMaxTracks)
        return 0;
    return TracksCharge(frames, trackCount);
}

// Everything a former load left is reset before the first byte is read, so a failure never shows
// old tracks or an old reason. The lock is not taken here: the load must be over before other
// threads read the motion.
bool CMotionData::Load(const void* data, size_t size, IEXTreeReader* definitions) {
    Clear();
    m_refusedTrackCount = 0;
    m_refusedForRoom = false;
    m_charge = 0;
    if (!ReadTracks(data, size)) {
        Clear();
        return false;
    }
    // The result is dropped on purpose of the contract: a frame name that does not parse is
    // reported, but the motion still loads with its tracks and the keys read so far.
    ReadAdditionalData(definitions);
    return true;
}

bool CMotionData::ReadTracks(const void* data, size_t size) {
    fileimage::CFileImageAnalyser image(data, size);
    std::string tag;
    int32_t version = 0;
    if (!image.ReadString(tag) || tag != kMotTag || !image.ReadInt32(version) || version != 0) return false;
    uint32_t frames = 0, trackCount = 0;
    if (!image.ReadUInt32(frames) || !image.ReadUInt32(trackCount)) return false;
    // Every track takes at least its header and its keys, so a count the
    // bytes cannot hold fails before anything is made for it.
    const uint64_t smallestTrack = kMotTrackHeaderBytes + uint64_t{frames} * kMotKeyBytes;
    // Dividing the bytes left avoids a product that could overflow, and the divisor is at least 9.
    // With 100 frames a track takes at least 4,409 bytes, so 10,000 bytes left admit two tracks
    // and refuse three.
    if (trackCount >= kMotTrackLimit || trackCount > image.GetRemaining() / smallestTrack) return false;
    // Comes after the test against the bytes, so the refused count is recorded only for an image
    // large enough to hold that many tracks.
    if (trackCount > kMaxTracks) {
        m_refusedTrackCount = trackCount;
        return false;
    }
    // Set before the test of the room, so that GetHeldCharge also tells what a refused motion
    // would have taken.
    m_charge = TracksCharge(frames, trackCount);
    if (m_charge > m_room) {
        m_refusedForRoom = true;
        return false;
    }

    // Filled apart from m_tracks and moved in at the end, so a track that fails halfway leaves no
    // partial list in the motion.
    std::vector<SMotionTrack> tracks(trackCount);
    for (SMotionTrack& track : tracks) {
        if (!image.ReadString(track.name) || !image.ReadInt32(track.id) || !image.ReadInt32(track.parentId))
            return false;
        // Needed again for each track, because the first test counted names as one byte and longer
        // ones eat into the keys' share. Once it passes, the reads and the skip below cannot run
        // short, which is why their results are not looked at.
        if (uint64_t{frames} * kMotKeyBytes > image.GetRemaining()) return false;
        track.keys.resize(frames);
        for (CTransform& key : track.keys) {
            float values[7];
            for (float& value : values) image.ReadFloat(value);
            image.Skip(kMotKeyBytes - sizeof(values));
            key.position = Vector3{values[0] * kPositionScale, values[1] * kPositionScale, values[2] * kPositionScale};
            // The file puts the rotation's last component first, so value 3 moves behind values 4
            // to 6.
            key.rotation = Quaternion{values[4], values[5], values[6], values[3]};
        }
    }
    m_tracks = std::move(tracks);
    m_frameCount = static_cast<int32_t>(frames);
    std::vector<int32_t> ids(m_tracks.size());
    // Parents are looked up only after all tracks are read, since a parent may stand later in the
    // file than its child. A parent id of -1 is not looked up, so a track whose own id is -1 does
    // not become the parent of the roots.
    for (size_t i = 0; i < m_tracks.size(); ++i) ids[i] = m_tracks[i].id;
    CFirstIndexById trackIds;
    trackIds.Build(ids);
    for (SMotionTrack& track : m_tracks)
        if (track.parentId != -1) track.parentIndex = trackIds.Find(track.parentId);
    m_trackByName.reserve(m_tracks.size());
    // try_emplace leaves an existing entry as it is, so of several tracks with one name the first
    // stays the one FindTrack returns.
    for (size_t k = 0; k < m_tracks.size(); ++k) m_trackByName.try_emplace(m_tracks[k].name, static_cast<int32_t>(k));
    return true;
}

int32_t CMotionData::FindTrack(const std::string& name) const {
    const auto it = m_trackByName.find(name);
    return it == m_trackByName.end() ? -1 : it->second;
}

// The exclusive lock spans both the clearing and the reading, so a reader holding the lock shared
// never meets emptied or unfinished lists. A thread that already holds GetLock() must not call
// this.
bool CMotionData::ReloadAdditionalData(IEXTreeReader* definitions) {
    std::unique_lock lock(m_lock);
    ClearAdditionalData();
    return ReadAdditionalData(definitions);
}

// Walks additional data, motion name, frame, then the seven kinds of key. It appends, so the lists
// must be empty on entry. No tree, or no entry for this motion, counts as success with no keys.
bool CMotionData::ReadAdditionalData(IEXTreeReader* definitions) {
    if (!definitions) return true;
    const SMotionKeys& keys = MotionKeys();
    const std::string& cacheName = GetCacheName();
    const size_t slash = cacheName.find('/');
    // Only the part up to the first slash is cut: "hero/walk" looks up "walk", and
    // "hero/walk/slow" looks up "walk/slow".
    const std::string motionName = slash == std::string::npos ? cacheName : cacheName.substr(slash + 1);
    IEXTreeReader* all = definitions->Find(keys.additionalData.c_str());
    IEXTreeReader* motion = all ? all->Find(motionName.c_str()) : nullptr;
    if (!motion) return true;

    bool result = true;
    const int frameCount = motion->GetTreeCount();
    for (int n = 0; n < frameCount; ++n) {
        common::CStringWrapper frameName;
        if (!motion->GetTreeName(&frameName, n)) continue;
        int32_t frame = 0;
        if (!ParseMotionFrame(frameName.GetString(), frame)) {
            // Leaves the loop rather than the method, so that the keys already read still get
            // their reach. The false result also keeps them in the order read.
            result = ReportError(ResourceText(EResourceText::MotionFrameParseFailed));
            break;
        }
        IEXTreeReader* e = motion->Find(frameName.GetString());
        if (!e) continue;
        // The array is tested first because MotionColour gives zeros for a missing one, which
        // would add a black key at a frame that names no colour.
        if (e->GetArray(keys.objectDiffuse.c_str()))
            m_objectDiffuse.push_back({frame, 1, MotionColour(*e, keys.objectDiffuse)});
        if (e->GetArray(keys.objectAmbient.c_str()))
            m_objectAmbient.push_back({frame, 1, MotionColour(*e, keys.objectAmbient)});
        // The same distinction for a number: without the test, the default of GetFloat would
        // become a key of alpha 0.
        if (e->Exists(keys.objectAlpha.c_str())) {
            SMotionValueKey key;
            key.frame = frame;
            key.alpha = e->GetFloat(keys.objectAlpha.c_str(), 0.0f);
            m_objectAlpha.push_back(key);
        }
        const auto colours = [&](const std::string& name, common::NameMap<ColorKeys>& map) {
            IEXTreeReader* meshes = e->Find(name.c_str());
            if (!meshes) return;
            ForEachValueName(*meshes, [&](const std::string& mesh) {
                // The first key of a mesh creates its list. A value that is no array still makes a
                // key, with a colour of zeros.
                map[mesh].push_back({frame, 1, MotionColour(*meshes, mesh)});
            });
        };
        colours(keys.meshDiffuse, m_meshDiffuse);
        colours(keys.meshAmbient, m_meshAmbient);
        if (IEXTreeReader* meshes = e->Find(keys.meshAlpha.c_str())) {
            ForEachValueName(*meshes, [&](const std::string& mesh) {
                SMotionValueKey key;
                key.frame = frame;
                key.alpha = meshes->GetFloat(mesh.c_str(), 0.0f);
                m_meshAlpha[mesh].push_back(key);
            });
        }
        if (IEXTreeReader* meshes = e->Find(keys.meshTexture.c_str())) {
            ForEachValueName(*meshes, [&](const std::string& mesh) {
                SMotionValueKey key;
                key.frame = frame;
                key.interpolation = 0;
                // Shares its storage with alpha and nothing in the key marks which one is set, so
                // code reading a key must go by the list it came from.
                key.textureFrame = meshes->GetInt(mesh.c_str(), 0);
                m_meshTexture[mesh].push_back(key);
            });
        }
    }
    // A frame name that does not parse leaves the keys before it as read.
    FinishAdditionalData(result);
    return result;
}

// Has to run after the last key is appended: one added later would keep kNoKeyReach behind keys
// with a real reach, and the reaches would no longer rise.
void CMotionData::FinishAdditionalData(bool sort) {
    FinishKeys(m_objectDiffuse, sort);
    FinishKeys(m_objectAmbient, sort);
    FinishKeys(m_objectAlpha, sort);
    for (auto& [mesh, list] : m_meshDiffuse) FinishKeys(list, sort);
    for (auto& [mesh, list] : m_meshAmbient) FinishKeys(list, sort);
    for (auto& [mesh, list] : m_meshAlpha) FinishKeys(list, sort);
    for (auto& [mesh, list] : m_meshTexture) FinishKeys(list, sort);
}

// ---- sampling

void CMotionData::Interpolate(const SMotionTrack& track, int32_t i, int32_t j, float t, CTransform& out) const {
    // The indexes are not checked here. They must come from ClampKeyPair for this track's own key
    // count, which must not be 0.
    const CTransform& a = track.keys[static_cast<size_t>(i)];
    // Past the last key both are the last one: it holds, whatever t is.
    if (i == j) {
        out = a;
        return;
    }
    const CTransform& b = track.keys[static_cast<size_t>(j)];
    out.position = Vector3{a.position.x + (b.position.x - a.position.x) * t,
                           a.position.y + (b.position.y - a.position.y) * t,
                           a.position.z + (b.position.z - a.position.z) * t};
    out.rotation.Slerp(a.rotation, t, b.rotation);
}

std::vector<CTransform> CMotionData::SamplePose(float frame) const {
    std::vector<CTransform> pose;
    SamplePose(frame, pose);
    return pose;
}

void CMotionData::SamplePose(float frame, std::vector<CTransform>& out) const {
    out.resize(m_tracks.size());
    for (size_t k = 0; k < m_tracks.size(); ++k) {
        const SMotionTrack& track = m_tracks[k];
        // A MOT image of no frames gives tracks without keys. They get a default transform here,
        // as ClampKeyPair cannot take a key count of 0.
        if (track.keys.empty()) {
            out[k] = CTransform();
        } else if (!(frame > 0.0f)) {
            out[k] = track.keys.front();
        } else {
            int32_t i = 0, j = 0;
            float t = 0.0f;
            ClampKeyPair(frame, static_cast<int32_t>(track.keys.size()), i, j, t);
            Interpolate(track, i, j, t, out[k]);
        }
    }
}

// Tracks may stand before their parents, so from each unfinished track the walk climbs to a root
// or a finished parent and then computes back down. Each track is thus sampled once however many
// children it has, and a long chain of bones costs entries in path rather than recursion.
void CMotionData::SampleBlendedWorldMatrices(float frameA, const CMotionData* other, float frameB, float weight,
                                             std::vector<Matrix4>& out) const {
    const size_t count = m_tracks.size();
    out.resize(count);
    // 0 not yet computed, 1 on the walk now, 2 done: a parent met on the walk
    // closes a cycle and counts as no parent.
    std::vector<uint8_t> state(count, 0);
    std::vector<int32_t> path;
    const auto local = [&](size_t k) {
        CTransform a;
        const SMotionTrack& track = m_tracks[k];
        if (!track.keys.empty()) {
            int32_t i = 0, j = 0;
            float t = 0.0f;
            ClampKeyPair(frameA, static_cast<int32_t>(track.keys.size()), i, j, t);
            Interpolate(track, i, j, t, a);
        }
        // Tracks are paired by position, not by name or id, so a sensible blend needs both motions
        // to list their bones in the same order.
        if (other && k < other->m_tracks.size()) {
            CTransform b;
            const SMotionTrack& trackB = other->m_tracks[k];
            if (!trackB.keys.empty()) {
                int32_t i = 0, j = 0;
                float t = 0.0f;
                ClampKeyPair(frameB, static_cast<int32_t>(trackB.keys.size()), i, j, t);
                Interpolate(trackB, i, j, t, b);
            }
            // Kept apart from a, which is still the source of the rotation after the position has
            // been blended.
            CTransform blended;
            blended.position = Vector3{a.position.x + (b.position.x - a.position.x) * weight,
                                       a.position.y + (b.position.y - a.position.y) * weight,
                                       a.position.z + (b.position.z - a.position.z) * weight};
            blended.rotation.Slerp(a.rotation, weight, b.rotation);
            a = blended;
        }
        return a.GetMatrix();
    };
    for (size_t start = 0; start < count; ++start) {
        if (state[start] == 2) continue;
        path.clear();
        int32_t at = static_cast<int32_t>(start);
        // If track 0 has parent 2 and 2 is a root, the walk from 0 collects 0, 2 and stops at -1.
        // The later start at 2 finds it done.
        while (at != -1 && state[static_cast<size_t>(at)] == 0) {
            state[static_cast<size_t>(at)] = 1;
            path.push_back(at);
            at = m_tracks[static_cast<size_t>(at)].parentIndex;
        }
        // at is -1, a finished parent, or a track of this walk (a cycle).
        int32_t parent = at != -1 && state[static_cast<size_t>(at)] == 2 ? at : -1;
        // Backwards, so the topmost track comes first and each parent is finished before its child
        // needs it. In a cycle of 0 and 1 the walk from 0 stops on meeting 0 again: 1 is then
        // treated as a root and 0 is placed under it.
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            const size_t k = static_cast<size_t>(*it);
            const Matrix4 l = local(k);
            if (parent == -1) {
                out[k] = l;
            } else {
                // The track's own transform applies first, then the parent's finished matrix,
                // which already contains all its ancestors.
                out[k].Multiply(l, out[static_cast<size_t>(parent)]);
            }
            state[k] = 2;
            parent = *it;
        }
    }
}

// ---- the holder

bool CMotionRef::Load(const std::string& folder, const std::string& name, CResourceManager& manager) {
    // Comes before anything can fail, so after a false result the former motion is no longer held.
    Clear();
    if (name.empty()) return true;
    common::CInterfacePtr<CMotionData> motion = manager.GetMotion(folder, name);
    if (!motion.IsValid()) return false;
    Set(std::move(motion), name);
    return true;
}

// Takes no lock itself, since the overload it calls does.
std::vector<CTransform> CMotionRef::SamplePose(float frame) const {
    std::vector<CTransform> pose;
    SamplePose(frame, pose);
    return pose;
}

// The pointer from Peek is used only while the holder's lock is held, through the whole sampling.
// It must not be kept beyond this call.
bool CMotionRef::SamplePose(float frame, std::vector<CTransform>& out) const {
    std::shared_lock lock(GetLock());
    const CMotionData* motion = Peek();
    if (!motion) {
        out.clear();
        return false;
    }
    motion->SamplePose(frame, out);
    return true;
}

bool CMotionRef::SamplePose(float frame, size_t bones, std::vector<CTransform>& out) const {
    std::shared_lock lock(GetLock());
    const CMotionData* motion = Peek();
    out.clear();
    if (!motion) return false;
    // A held motion of another size still returns true, so a caller has to look at whether out is
    // empty, not just at the result.
    if (motion->GetTracks().size() == bones) motion->SamplePose(frame, out);
    return true;
}

int32_t CMotionRef::FindMotionIndex(const std::string& boneName) const {
    std::shared_lock lock(GetLock());
    const CMotionData* motion = Peek();
    return motion ? motion->FindTrack(boneName) : -1;
}

}  // namespace varrowengine
