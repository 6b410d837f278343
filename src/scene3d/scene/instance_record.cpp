// The saved record of an instance and of the instance list. Save images are
// shared between players, so every count is checked against the bytes that
// remain before anything is sized.
#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "cg/manager/cg_archive_budget.h"
#include "foundation/fileimage.h"
#include "foundation/worker_queue.h"
#include "scene3d/data/game_texture.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/error_report.h"
#include "scene3d/scene/collision_polygon_set.h"
#include "scene3d/scene/instance.h"
#include "scene3d/scene/light_param_list.h"
#include "scene3d/scene/scene_texts.h"

namespace varrowengine {

namespace {

// Goes through the bit pattern instead of a numeric conversion, so -0, fractions and NaN are
// stored bit for bit as ReadFloat expects them.
void WriteFloat(fileimage::CFileImageMaker& image, float value) {
    int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    image.WriteInt32(bits);
}

void WriteVector3(fileimage::CFileImageMaker& image, const Vector3& v) {
    WriteFloat(image, v.x);
    WriteFloat(image, v.y);
    WriteFloat(image, v.z);
}

void WriteVector4(fileimage::CFileImageMaker& image, const Vector4& v) {
    WriteFloat(image, v.x);
    WriteFloat(image, v.y);
    WriteFloat(image, v.z);
    WriteFloat(image, v.w);
}

bool ReadVector3(fileimage::CFileImageAnalyser& image, Vector3& v) {
    return image.ReadFloat(v.x) && image.ReadFloat(v.y) && image.ReadFloat(v.z);
}

bool ReadVector4(fileimage::CFileImageAnalyser& image, Vector4& v) {
    return image.ReadFloat(v.x) && image.ReadFloat(v.y) && image.ReadFloat(v.z) && image.ReadFloat(v.w);
}

// A count whose entries of entrySize bytes all remain in the image.
bool ReadCount(fileimage::CFileImageAnalyser& image, uint64_t entrySize, int32_t& count) {
    // The sign is tested before the cast, as -1 would turn into a huge unsigned number. The
    // product is taken in 64 bits, where no int32 count times the small entry sizes used here can
    // overflow: 3 entries of 12 bytes need 36 bytes left.
    if (!image.ReadInt32(count) || count < 0) return false;
    return static_cast<uint64_t>(count) * entrySize <= image.GetRemaining();
}

void WriteMotionState(fileimage::CFileImageMaker& image, const SMotionState& state) {
    image.WriteInt32(state.mode);
    WriteFloat(image, state.frame);
    WriteFloat(image, state.start);
    WriteFloat(image, state.end);
    WriteFloat(image, state.loopStart);
    WriteFloat(image, state.loopEnd);
}

bool ReadMotionState(fileimage::CFileImageAnalyser& image, SMotionState& state) {
    return image.ReadInt32(state.mode) && image.ReadFloat(state.frame) && image.ReadFloat(state.start) &&
           image.ReadFloat(state.end) && image.ReadFloat(state.loopStart) && image.ReadFloat(state.loopEnd);
}

// Fills a local list and moves it over at the end, so a short or refused list leaves the caller's
// values as they were.
bool ReadIntList(fileimage::CFileImageAnalyser& image, std::vector<int32_t>& values) {
    int32_t count = 0;
    if (!ReadCount(image, 4, count)) return false;
    std::vector<int32_t> read(static_cast<size_t>(count));
    if (!image.ReadInt32Array(read)) return false;
    values = std::move(read);
    return true;
}

void WriteIntList(fileimage::CFileImageMaker& image, const std::vector<int32_t>& values) {
    image.WriteInt32(static_cast<int32_t>(values.size()));
    for (int32_t v : values) image.WriteInt32(v);
}

}  // namespace

// The record has no field names or version of its own: LoadRecord relies on this exact order and
// on these widths. A field added, dropped or moved here needs the same change there, and in the
// entry sizes it hands to ReadCount.
void CInstance::Save(fileimage::CFileImageMaker& image) const {
    image.WriteInt32(m_kind);
    image.WriteString(m_name);
    WriteVector3(image, m_position.Get());
    for (float angle : m_angles) WriteFloat(image, angle);
    WriteVector3(image, m_scale);
    image.WriteInt32(static_cast<int32_t>(corners.size()));
    for (const Vector3& c : corners) WriteVector3(image, c);
    image.WriteInt32(static_cast<int32_t>(cornerUVs.size()));
    for (const auto& uv : cornerUVs) {
        WriteFloat(image, uv[0]);
        WriteFloat(image, uv[1]);
    }
    WriteVector4(image, colour);
    WriteVector4(image, addColour);
    WriteFloat(image, alpha);
    WriteFloat(image, drawValue);
    image.WriteBool(visible);
    image.WriteBool(drawFlag);
    image.WriteBool(sphereShadow);
    // A filler byte, which LoadRecord passes over with Skip(1).
    image.WriteUInt8(0);
    WriteIntList(image, drawSwitches);
    image.WriteBool(followTimeScale);
    WriteFloat(image, spare);
    WriteMotionState(image, m_motion);
    WriteMotionState(image, m_nextMotion);
    // A name goes out only while its motion is really held. LoadRecord takes an empty name as no
    // motion to load, so a name left in the member without its motion is not brought back.
    image.WriteString(m_motion.ref ? m_motionName : std::string());
    image.WriteString(m_nextMotion.ref ? m_nextMotionName : std::string());
    image.WriteBool(blendMotions);
    WriteFloat(image, blendWeight);
    WriteIntList(image, links);
    WriteFloat(image, framesPerSecond);
    image.WriteInt32(m_billboardFrames);
    // The flag tells the reader whether a light block follows, since the block is left out when
    // there are no parameters.
    image.WriteBool(m_lightParams != nullptr);
    if (m_lightParams) m_lightParams->Write(image);
    image.WriteInt32(static_cast<int32_t>(debugLines.size()));
    // Each line takes 12 + 4 + 12 + 4 = 32 bytes, the entry size LoadRecord checks the count
    // against.
    for (const SDebugLine& line : debugLines) {
        WriteVector3(image, line.start);
        image.WriteInt32(static_cast<int32_t>(line.startColour));
        WriteVector3(image, line.end);
        image.WriteInt32(static_cast<int32_t>(line.endColour));
    }
    WriteFloat(image, m_sphereRadiusAdd);
    image.WriteBool(m_threadLoading);
    image.WriteBool(extraFlag);
    const common::CInterfacePtr<CPolyData> polyData = GetPolyData();
    // Without a model, a zero offset and a scale of 1 are written in its place, so the layout
    // stays the same either way.
    WriteVector3(image, polyData.IsValid() ? polyData->GetModelOffset() : Vector3{});
    WriteFloat(image, polyData.IsValid() ? polyData->GetModelScale() : 1.0f);
}

// Reads the fields in the order of Save, mostly straight into the members, and loads the model and
// motions only once the whole record has been read. A failing read returns at once, with the
// fields before it already replaced.
bool CInstance::LoadRecord(fileimage::CFileImageAnalyser& image, CGameTextureCache& textures,
                           CResourceManager& manager) {
    int32_t kind = 0;
    std::string name;
    if (!image.ReadInt32(kind) || !image.ReadString(name)) return false;
    // What this instance holds goes before the record's values are read,
    // so that unloading cannot clear them again.
    const bool kept = kind == m_kind && name == m_name;
    if (!kept) {
        Unload();
        m_kind = kind;
    }
    Vector3 position;
    if (!ReadVector3(image, position)) return false;
    // A model the slot keeps is not loaded again, so its floor moves with it
    // here, as a move by the script moves it.
    if (kept)
        SetPosition(position);
    else
        m_position.Set(position);
    Vector3 angles;
    if (!ReadVector3(image, angles)) return false;
    m_angles[0] = angles.x;
    m_angles[1] = angles.y;
    m_angles[2] = angles.z;
    // The record carries the three angles only, so whatever is derived from them has to be rebuilt
    // after all three are set.
    RebuildRotation();
    if (!ReadVector3(image, m_scale)) return false;
    int32_t count = 0;
    // A corner is three floats, 12 bytes. A count of 100 with 1199 bytes left is refused here,
    // before the list is sized.
    if (!ReadCount(image, 12, count)) return false;
    corners.assign(static_cast<size_t>(count), Vector3{});
    for (Vector3& c : corners)
        if (!ReadVector3(image, c)) return false;
    if (!ReadCount(image, 8, count)) return false;
    cornerUVs.assign(static_cast<size_t>(count), {0.0f, 0.0f});
    for (auto& uv : cornerUVs)
        if (!image.ReadFloat(uv[0]) || !image.ReadFloat(uv[1])) return false;
    if (!ReadVector4(image, colour) || !ReadVector4(image, addColour)) return false;
    if (!image.ReadFloat(alpha) || !image.ReadFloat(drawValue)) return false;
    if (!image.ReadBool(visible) || !image.ReadBool(drawFlag) || !image.ReadBool(sphereShadow) || !image.Skip(1))
        return false;
    if (!ReadIntList(image, drawSwitches)) return false;
    if (!image.ReadBool(followTimeScale) || !image.ReadFloat(spare)) return false;
    if (!ReadMotionState(image, m_motion) || !ReadMotionState(image, m_nextMotion)) return false;
    std::string motionName, nextMotionName;
    if (!image.ReadString(motionName) || !image.ReadString(nextMotionName)) return false;
    if (!image.ReadBool(blendMotions) || !image.ReadFloat(blendWeight)) return false;
    if (!ReadIntList(image, links)) return false;
    if (!image.ReadFloat(framesPerSecond) || !image.ReadInt32(m_billboardFrames)) return false;
    bool hasLights = false;
    if (!image.ReadBool(hasLights)) return false;
    if (hasLights) {
        // A list already there is reused. Its old values cannot show through, because Read goes
        // back to the defaults first.
        if (!m_lightParams) m_lightParams = std::make_unique<CLightParamList>();
        if (!m_lightParams->Read(image)) return false;
    }
    if (!ReadCount(image, 32, count)) return false;
    // Read into a local list, so that debugLines keeps its old lines if one of these fails. The
    // colours travel as signed integers and get their unsigned bits back by the casts.
    std::vector<SDebugLine> lines(static_cast<size_t>(count));
    for (SDebugLine& line : lines) {
        int32_t startColour = 0, endColour = 0;
        if (!ReadVector3(image, line.start) || !image.ReadInt32(startColour) || !ReadVector3(image, line.end) ||
            !image.ReadInt32(endColour))
            return false;
        line.startColour = static_cast<uint32_t>(startColour);
        line.endColour = static_cast<uint32_t>(endColour);
    }
    debugLines = std::move(lines);
    // Both wait in locals until Load has run: the model has to load with m_threadLoading off, and
    // values set afterwards stand whatever Load does to the members.
    float sphereRadiusAdd = 0.0f;
    bool threadLoading = false;
    if (!image.ReadFloat(sphereRadiusAdd) || !image.ReadBool(threadLoading) || !image.ReadBool(extraFlag))
        return false;
    // These close the record and must be read for the image to stand at the next one. Neither is
    // applied here.
    Vector3 polyOffset;
    float polyScale = 0.0f;
    if (!ReadVector3(image, polyOffset) || !image.ReadFloat(polyScale)) return false;

    // Everything of a record loads at once.
    m_threadLoading = false;
    bool ok = Load(name, textures, manager);
    // With an empty name there is no model for motions to go with, so theirs are passed over. A
    // failed step stops those after it, yet the two settings below are still put back.
    if (ok && !name.empty()) {
        if (!motionName.empty()) ok = LoadMotion(motionName, manager);
        if (ok && !nextMotionName.empty()) ok = LoadNextMotion(nextMotionName, manager);
    }
    m_sphereRadiusAdd = sphereRadiusAdd;
    m_threadLoading = threadLoading;
    return ok;
}

// ---- the list

void CInstanceList::Save(fileimage::CFileImageMaker& image) const {
    // Empty slots are written too, as a lone presence byte, so each instance comes back at its old
    // index.
    image.WriteInt32(GetCount());
    for (const auto& instance : m_slots) {
        image.WriteBool(instance != nullptr);
        if (instance) instance->Save(image);
    }
    image.WriteBool(m_threadLoading);
}

namespace {

// A model counts its bones and meshes, at least one.
int64_t ModelUnitsOf(const CPolyData& model) {
    return std::max<int64_t>(static_cast<int64_t>(model.GetBones().size() + model.GetMeshes().size()), 1);
}

// Adds each texture of the model not yet counted; the first that takes the
// total past `most` is returned (null while none does).
const CGameTexture* CountModelTextures(const CPolyData& model, std::unordered_set<const CGameTexture*>& counted,
                                       int64_t& bytes, int64_t most) {
    for (const CGameTexture* texture : model.GetTextures()) {
        // The caller's set lives across calls, so a texture shared by several models is paid for
        // once. One without a source is marked as counted and adds nothing.
        if (!counted.insert(texture).second) continue;
        ISurface* source = texture->GetSource();
        if (!source) continue;
        bytes += static_cast<int64_t>(cgmanager::DecodedPictureBytes(source->GetWidth(), source->GetHeight()));
        // The total already includes the texture that passed the limit, which is what the caller's
        // error then shows. The textures after it stay uncounted.
        if (bytes > most) return texture;
    }
    return nullptr;
}

}  // namespace

int64_t CInstanceList::TextureBytes() const {
    std::unordered_set<const CGameTexture*> counted;
    int64_t bytes = 0;
    for (const auto& slot : m_slots) {
        if (!slot) continue;
        const common::CInterfacePtr<CPolyData> model = slot->GetPolyData();
        // With INT64_MAX as the limit the early return cannot happen, so each model is counted to
        // its end and the result has nothing to tell.
        if (model.IsValid()) (void)CountModelTextures(*model.Get(), counted, bytes, INT64_MAX);
    }
    return bytes;
}

// Unlike textures, a model is counted for each slot that holds it: two slots sharing one of 10
// units give 20. Load charges in the same way.
int64_t CInstanceList::ModelUnits() const {
    int64_t units = 0;
    for (const auto& slot : m_slots) {
        if (!slot) continue;
        const common::CInterfacePtr<CPolyData> model = slot->GetPolyData();
        if (model.IsValid()) units += ModelUnitsOf(*model.Get());
    }
    return units;
}

// Spends mostBytes on three things in turn: model units, then textures, then the floor, which gets
// what is left. On a refusal it returns false with the slots handled so far as they are.
bool CInstanceList::Load(fileimage::CFileImageAnalyser& image, CCollisionPolygonSet* collision, CGameTextureCache& textures,
                         CResourceManager& manager, int64_t mostBytes) {
    mostBytes = std::max<int64_t>(mostBytes, 0);
    // Whole units only: if a unit cost 10 bytes, 105 bytes would allow 10 units, or fewer where
    // the fixed cap is lower.
    const int64_t mostModelUnits = std::min(mostBytes / kStateModelUnitBytes, kMaxStateModelUnits);
    int32_t count = 0;
    if (!image.ReadInt32(count)) return false;
    // A negative count stands for an empty list here, where ReadCount would refuse it.
    if (count < 0) count = 0;
    // Each slot takes at least its presence byte.
    if (static_cast<uint64_t>(count) > image.GetRemaining()) return false;
    // The floor is built once for the whole list, not once for each record,
    // within what the models left of the bytes given.
    struct SFloorBatch {
        CCollisionPolygonSet* set;
        int64_t mostBytes;
        SFloorBatch(CCollisionPolygonSet* s, int64_t most) : set(s), mostBytes(most) {
            if (set) set->BeginBatch();
        }
        // Ends the batch on every way out of Load, early returns included. The limit holds for
        // this one build and is lifted again for later ones.
        ~SFloorBatch() {
            if (!set) return;
            set->SetMostBytes(mostBytes);
            set->EndBatch();
            set->SetMostBytes(INT64_MAX);
        }
        SFloorBatch(const SFloorBatch&) = delete;
        SFloorBatch& operator=(const SFloorBatch&) = delete;
    } floorBatch(collision, mostBytes);
    m_emptyStale = true;
    // Slots within the new count keep their instance, which lets LoadRecord keep a matching model.
    // Those beyond it go now, inside the batch already begun.
    m_slots.resize(static_cast<size_t>(count));
    int64_t modelUnits = 0;
    std::unordered_set<const CGameTexture*> countedTextures;
    int64_t textureBytes = 0;
    for (auto& slot : m_slots) {
        uint8_t present = 0;
        if (!image.ReadUInt8(present)) return false;
        // Any byte but 1 means an empty slot, and an instance still there from before is let go.
        if (present != 1) {
            slot.reset();
            continue;
        }
        if (!slot) slot = std::make_shared<CInstance>(this, m_threadLoading, collision, m_queue);
        // The textures the record's model decodes are charged from their
        // headers before they are, within what the models before it and
        // its own least unit left: counted once built, one model's textures
        // were all made first.
        const int64_t modelsBefore = (std::min(modelUnits, mostModelUnits) + 1) * kStateModelUnitBytes;
        // Say a unit costs 10 bytes, mostBytes is 100, one unit came before and textureBytes is
        // 50. modelsBefore is then (1 + 1) * 10 = 20, leaving 30: a texture of 20 passes at 90,
        // and one of 11 after it is refused at 101.
        int64_t decoding = 0;
        std::string refused;
        const CTextureChargeScope charge([&](const std::string& name, int64_t bytes) {
            decoding += bytes;
            if (bytes <= 0 || modelsBefore + textureBytes + decoding <= mostBytes) return true;
            refused = name;
            return false;
        });
        const bool loaded = slot->LoadRecord(image, textures, manager);
        // Asked before the result of LoadRecord, so a refused texture ends the load with its own
        // report whatever that result was.
        if (charge.Refused()) {
            ReportError(texts::StateTexturesTooLarge(CResourceManager::MakePolFileName(slot->GetName()), refused,
                                                     modelsBefore + textureBytes + decoding, mostBytes));
            return false;
        }
        if (!loaded) return false;
        const common::CInterfacePtr<CPolyData> model = slot->GetPolyData();
        if (!model.IsValid()) continue;
        modelUnits += ModelUnitsOf(*model.Get());
        // The cap keeps this product within mostBytes, so it cannot overflow and the texture limit
        // below cannot turn negative.
        const int64_t modelBytes = std::min(modelUnits, mostModelUnits) * kStateModelUnitBytes;
        if (modelUnits > mostModelUnits) {
            ReportError(texts::StateModelsTooLarge(model->GetFilePath(), modelUnits, mostModelUnits));
            return false;
        }
        const CGameTexture* past =
            CountModelTextures(*model.Get(), countedTextures, textureBytes, mostBytes - modelBytes);
        floorBatch.mostBytes = mostBytes - modelBytes - textureBytes;
        // The textures counted before may be what this model's units pass.
        if (!past && floorBatch.mostBytes < 0) {
            // With 10 bytes a unit and mostBytes at 105, textures of 40 fit beside 6 units (100).
            // A model bringing a seventh unit and no new texture makes it 110, so its first
            // texture is named in the report.
            const std::vector<const CGameTexture*> own = model->GetTextures();
            if (!own.empty()) past = own.front();
        }
        if (past) {
            ReportError(texts::StateTexturesTooLarge(model->GetFilePath(), past->GetName(), modelBytes + textureBytes,
                                                     mostBytes));
            return false;
        }
    }
    // Read last, as Save writes it. The floor is built after this, when floorBatch goes, within
    // the bytes the last model left.
    return image.ReadBool(m_threadLoading);
}

}  // namespace varrowengine
