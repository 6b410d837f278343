/*
 * Holds and answers for the contents of one flat: key tables per layer, name-keyed resource
 * tables, and a summary text. Building comes first: AddFrame, SetSoundKeys, SetScriptKeys and the
 * Add methods fill the tables, and IndexLayers runs once a timeline's layers are in place. After
 * that the const lookups serve callers, turning the asked name into its normal form before
 * searching. The layer lookups rely on the order the setters establish, since they search sorted
 * frames. Only the info text is guarded by a lock, because it is built lazily inside a const call.
 */
#include "parts/flat/flat_data.h"

#include <algorithm>

#include "foundation/format.h"
#include "foundation/math3d.h"
#include "parts/flat/flat_name.h"
#include "parts/flat/flat_texts.h"

namespace partsengine {

namespace {

// What a CG takes as a texture: its sides rounded up to powers of two, four
// bytes a pixel, and half as much again for the mipmaps.
float TextureKilobytes(ICGSurface* cg, bool mipmapped) {
    // The product is taken in 64 bits, so two large sides cannot overflow before the conversion to
    // float.
    const float pixels = float(int64_t{NextPowerOfTwo(cg->GetWidth())} * NextPowerOfTwo(cg->GetHeight()));
    // The factors are 4/1024 and 6/1024. A 300 by 200 picture rounds up to 512 by 256, 131072
    // pixels, which gives 512 KB, or 768 KB with mipmaps.
    return pixels * (mipmapped ? 0.005859375f : 0.00390625f);
}

}  // namespace

// ---- emitter

void CFlatEmitterData::ComputeReciprocals() {
    // Nothing keeps these in step with their sources, so this must run after the five values are
    // set and again if one of them changes.
    InvLife = 1.0f / float(Life);
    InvMass = 1.0f / Mass;
    InvAirResistance = 1.0f / AirResistance;
    InvFadeIn = 1.0f / float(FadeIn);
    InvFadeOut = 1.0f / float(FadeOut);
}

// ---- layer

std::span<const SFlatKeyFrame> CFlatLayerData::GetFrameKeys(int32_t index) const {
    if (index < 0 || size_t(index) >= m_frameEnds.size()) return {};
    // Each frame starts where the one before it ends. Frames of 2, 0 and 3 keys store the ends 2,
    // 2, 5: index 1 gives an empty span, index 2 gives three keys from place 2. The span points
    // into m_keys, so a later AddFrame can leave it dangling.
    const size_t begin = index == 0 ? 0 : m_frameEnds[size_t(index) - 1];
    return std::span<const SFlatKeyFrame>(m_keys).subspan(begin, m_frameEnds[size_t(index)] - begin);
}

std::shared_ptr<CFlatKeyDataSound> CFlatLayerData::GetSoundKey(int32_t frame) const {
    // The binary search needs the sorted order SetSoundKeys leaves. All frames that match return
    // the same key object, so a change made through one would show at every frame.
    if (Kind != 4 || !std::binary_search(m_soundFrames.begin(), m_soundFrames.end(), frame)) return nullptr;
    return m_soundKey;
}

std::shared_ptr<CFlatKeyDataScript> CFlatLayerData::GetScriptKey(int32_t frame) const {
    if (Kind != 5) return nullptr;
    // The search stops at the first key not before the frame, which may belong to a later one.
    // With keys at 5 and 20, asking for 8 lands on 20, so the frame is compared again before the
    // key is returned.
    const auto it = std::lower_bound(m_scriptKeys.begin(), m_scriptKeys.end(), frame,
                                     [](const auto& key, int32_t f) { return key.first < f; });
    return it != m_scriptKeys.end() && it->first == frame ? it->second : nullptr;
}

int32_t CFlatLayerData::FindNamedKey(const std::string& name) const {
    if (Kind != 5 || name.empty()) return -1;
    // The keys are in frame order, so the first match is also the earliest frame.
    for (const auto& [frame, key] : m_scriptKeys)
        if (key->Name == name) return frame;
    return -1;
}

void CFlatLayerData::AddFrame(std::span<const SFlatKeyFrame> keys) {
    // The keys go in before the end is noted, as the end is the new total. An empty span still
    // adds a frame, which keeps the index in step with the frames of the layer.
    m_keys.insert(m_keys.end(), keys.begin(), keys.end());
    m_frameEnds.push_back(uint32_t(m_keys.size()));
}

void CFlatLayerData::ReserveFrames(size_t frames, size_t keys) {
    m_frameEnds.reserve(frames);
    m_keys.reserve(keys);
}

bool CFlatLayerData::SetSoundKeys(std::vector<int32_t> frames) {
    std::sort(frames.begin(), frames.end());
    // Sorting puts equal frames side by side, so comparing neighbours finds every duplicate. The
    // check comes before the members are touched, so a refused list leaves the earlier keys in
    // place.
    if (std::adjacent_find(frames.begin(), frames.end()) != frames.end()) return false;
    m_soundFrames = std::move(frames);
    m_soundKey = std::make_shared<CFlatKeyDataSound>();
    return true;
}

bool CFlatLayerData::SetScriptKeys(std::vector<std::pair<int32_t, std::shared_ptr<CFlatKeyDataScript>>> keys) {
    const auto byFrame = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::sort(keys.begin(), keys.end(), byFrame);
    const auto sameFrame = [](const auto& a, const auto& b) { return a.first == b.first; };
    // As with the sound keys, a repeated frame is refused before m_scriptKeys changes.
    // GetScriptKey could otherwise return only one of the two.
    if (std::adjacent_find(keys.begin(), keys.end(), sameFrame) != keys.end()) return false;
    m_scriptKeys = std::move(keys);
    return true;
}

void MakeRootSoundLayer(CFlatLayerData& layer) {
    layer.Kind = 4;
    layer.Name = FlatText(EFlatText::RootSoundLayerName);
    layer.ResourceName.clear();
    layer.BeginFrame = 0;
    layer.FrameCount = 1;
    // The result can be ignored: a list of one frame cannot hold a duplicate.
    layer.SetSoundKeys({0});
}

// ---- flat

void CFlatData::Reset() {
    Fps = 0;
    FrameTime = 0.0f;
    ViewWidth = ViewHeight = 0;
    CameraDistance = ViewWidthMetres = PixelsPerMetre = MetresPerPixel = 0.0f;
    PartWidth = PartHeight = 0;
    Version = 0;
    NamesScrambled = false;
    PictureBytes = 0;
    TimeLine.reset();
    m_atlasEntries.Clear();
    m_cgs.Clear();
    m_mipmapFlags.clear();
    m_sounds.Clear();
    m_timeLines.Clear();
    m_stopMotions.Clear();
    m_emitters.Clear();
    // The lock covers only the info text below. The tables above are cleared without it, so no
    // other thread may be using this object during a reset.
    std::lock_guard lock(m_infoLock);
    m_infoText.clear();
    // Clearing the flag makes the next GetInfoText build the text again from the new contents.
    m_infoBuilt = false;
}

bool CFlatData::HasCG(const std::string& name) const {
    const std::string key = NormaliseFlatName(name);
    return m_atlasEntries.Contains(key) || m_cgs.Contains(key);
}

bool CFlatData::HasTimeLine(const std::string& name) const { return m_timeLines.Contains(NormaliseFlatName(name)); }

bool CFlatData::HasStopMotion(const std::string& name) const {
    return m_stopMotions.Contains(NormaliseFlatName(name));
}

bool CFlatData::HasEmitter(const std::string& name) const { return m_emitters.Contains(NormaliseFlatName(name)); }

ICGSurface* CFlatData::GetCG(const std::string& name) const {
    const std::string key = NormaliseFlatName(name);
    // Atlas regions win over CGs of the same name. The surface returned is then the whole atlas,
    // so a caller also needs GetAtlasRect to know which part belongs to the name.
    if (const SAtlasEntry* entry = m_atlasEntries.Find(key)) return entry->atlas.Get();
    const auto* cg = m_cgs.Find(key);
    return cg ? cg->Get() : nullptr;
}

bool CFlatData::GetAtlasRect(const std::string& name, SFlatRect& rect) const {
    const SAtlasEntry* entry = m_atlasEntries.Find(NormaliseFlatName(name));
    // When the name is no atlas region, rect keeps what the caller had in it.
    if (!entry) return false;
    rect = entry->rect;
    return true;
}

void CFlatData::GetCGSize(const std::string& name, int32_t& width, int32_t& height) const {
    width = height = 0;
    std::string key = NormaliseFlatName(name);
    // One step only: a stop motion whose base is its own name would loop.
    if (const auto* stopMotion = m_stopMotions.Find(key)) key = NormaliseFlatName((*stopMotion)->BaseName);
    // A region's size comes from its rectangle, as the atlas surface itself is shared and may be
    // larger.
    if (const SAtlasEntry* entry = m_atlasEntries.Find(key)) {
        width = entry->rect.width;
        height = entry->rect.height;
    } else if (const auto* cg = m_cgs.Find(key)) {
        width = (*cg)->GetWidth();
        height = (*cg)->GetHeight();
    }
}

bool CFlatData::IsMipmapped(ICGSurface* cg) const {
    const auto it = m_mipmapFlags.find(cg);
    // Only the flag value 1 counts as mipmapped. Any other value, or a surface with no flag, gives
    // false.
    return it != m_mipmapFlags.end() && it->second == 1;
}

IMemory* CFlatData::GetSound(const std::string& name) const {
    const auto* sound = m_sounds.Find(NormaliseFlatName(name));
    return sound ? sound->Get() : nullptr;
}

std::shared_ptr<CFlatTimeLineData> CFlatData::GetTimeLine(const std::string& name) const {
    const auto* timeLine = m_timeLines.Find(NormaliseFlatName(name));
    return timeLine ? *timeLine : nullptr;
}

std::shared_ptr<CFlatStopMotionData> CFlatData::GetStopMotion(const std::string& name) const {
    const auto* stopMotion = m_stopMotions.Find(NormaliseFlatName(name));
    return stopMotion ? *stopMotion : nullptr;
}

std::shared_ptr<CFlatEmitterData> CFlatData::GetEmitter(const std::string& name) const {
    const auto* emitter = m_emitters.Find(NormaliseFlatName(name));
    return emitter ? *emitter : nullptr;
}

void CFlatData::GetCGNames(std::vector<std::string>& names) const {
    names.clear();
    names.reserve(m_atlasEntries.Size() + m_cgs.Size());
    // Names come out as stored. A name held by both tables is listed twice, since each Add checks
    // its own table only.
    for (const auto& entry : m_atlasEntries.Entries()) names.push_back(entry.first);
    for (const auto& entry : m_cgs.Entries()) names.push_back(entry.first);
}

void CFlatData::GetSoundNames(std::vector<std::string>& names) const {
    names.clear();
    names.reserve(m_sounds.Size());
    for (const auto& entry : m_sounds.Entries()) names.push_back(entry.first);
}

void CFlatTimeLineData::IndexLayers() {
    // Starting from empty lets this be called again. MadeLayers holds positions in Layers, so it
    // must be rebuilt whenever that list changes. Kinds 3, 0, 5, 3 give the positions 0, 2, 3 and
    // a picture count of 2.
    MadeLayers.clear();
    PictureLayerCount = 0;
    for (size_t i = 0; i < Layers.size(); ++i) {
        const CFlatLayerData* layer = Layers[i].get();
        if (!layer || (layer->Kind != kPictureLayerKind && layer->Kind != kSoundLayerKind &&
                       layer->Kind != kScriptLayerKind))
            continue;
        MadeLayers.push_back(uint32_t(i));
        if (layer->Kind == kPictureLayerKind) ++PictureLayerCount;
    }
}

int32_t CFlatData::FindNamedKey(const std::string& name) const {
    if (!TimeLine) return -1;
    // Layers of other kinds answer -1 and are passed over. A match in an earlier layer at frame 50
    // wins over one in a later layer at frame 10.
    for (const auto& layer : TimeLine->Layers)
        if (const int32_t frame = layer->FindNamedKey(name); frame != -1) return frame;
    return -1;
}

std::string CFlatData::GetInfoText() const {
    // The lock is held through the build, so threads asking at once build the text a single time.
    // The caller gets a copy, which a later reset cannot change. BuildInfoText must not call back
    // here, as the mutex is not recursive.
    std::lock_guard lock(m_infoLock);
    if (!m_infoBuilt) {
        m_infoText = BuildInfoText();
        m_infoBuilt = true;
    }
    return m_infoText;
}

std::string CFlatData::BuildInfoText() const {
    const auto text = [](EFlatText id) -> const std::string& { return FlatText(id); };
    std::string out;
    out += common::Format(text(EFlatText::InfoFps), Fps);
    out += common::Format(text(EFlatText::InfoViewSize), ViewWidth, ViewHeight);
    out += common::Format(text(EFlatText::InfoCameraDistance), CameraDistance);
    out += common::Format(text(EFlatText::InfoPixelsPerMetre), float(ViewWidth) / ViewWidthMetres);
    out += common::Format(text(EFlatText::InfoPartSize), PartWidth, PartHeight);
    out += common::Format(text(EFlatText::InfoEndFrame), TimeLine ? TimeLine->EndFrame : -1);
    out += common::Format(text(EFlatText::InfoSoundCount), int32_t(m_sounds.Size()));
    float total = 0.0f;
    // The total is printed ahead of the per-picture lines, so the table is walked twice. Atlas
    // surfaces are in another table and are not counted.
    for (const auto& [name, cg] : m_cgs.Entries()) total += TextureKilobytes(cg.Get(), IsMipmapped(cg.Get()));
    out += common::Format(text(EFlatText::InfoTextureCount), int32_t(m_cgs.Size()), total);
    for (const auto& [name, cg] : m_cgs.Entries()) {
        const bool mipmapped = IsMipmapped(cg.Get());
        out += common::Format(text(EFlatText::InfoTexture), name, cg->GetWidth(), cg->GetHeight(),
                              text(cg->HasAlpha() ? EFlatText::InfoYes : EFlatText::InfoNo),
                              text(mipmapped ? EFlatText::InfoYes : EFlatText::InfoNo),
                              TextureKilobytes(cg.Get(), mipmapped));
    }
    return out;
}

bool CFlatData::AddCG(std::string name, common::CInterfacePtr<ICGSurface> cg, int32_t mipmapFlag) {
    // The raw pointer is taken first because the line below moves cg away.
    ICGSurface* picture = cg.Get();
    if (!m_cgs.Add(std::move(name), std::move(cg))) return false;
    // The flag is stored only after the name was accepted, so a refused duplicate changes no flag.
    // Flags belong to the surface and not the name: one surface added under two names keeps the
    // later flag.
    m_mipmapFlags[picture] = mipmapFlag;
    return true;
}

bool CFlatData::AddAtlasEntry(std::string name, common::CInterfacePtr<ICGSurface> atlas, const SFlatRect& rect) {
    return m_atlasEntries.Add(std::move(name), SAtlasEntry{std::move(atlas), rect});
}

// AddAtlasEntry stores no flag, so this is how an atlas surface gets one. It replaces any flag the
// surface already has.
void CFlatData::SetMipmapFlag(ICGSurface* cg, int32_t flag) { m_mipmapFlags[cg] = flag; }

bool CFlatData::AddSound(std::string name, common::CInterfacePtr<IMemory> bytes) {
    return m_sounds.Add(std::move(name), std::move(bytes));
}

bool CFlatData::AddTimeLine(std::string name, std::shared_ptr<CFlatTimeLineData> timeLine) {
    return m_timeLines.Add(std::move(name), std::move(timeLine));
}

bool CFlatData::AddStopMotion(std::string name, std::shared_ptr<CFlatStopMotionData> stopMotion) {
    return m_stopMotions.Add(std::move(name), std::move(stopMotion));
}

bool CFlatData::AddEmitter(std::string name, std::shared_ptr<CFlatEmitterData> emitter) {
    return m_emitters.Add(std::move(name), std::move(emitter));
}

bool CFlatData::IsNameUsed(const std::string& storedName) const {
    // The name is compared as given, without normalising. All six tables are asked here, whereas
    // each Add refuses duplicates only within its own.
    return m_atlasEntries.Contains(storedName) || m_cgs.Contains(storedName) || m_sounds.Contains(storedName) ||
           m_timeLines.Contains(storedName) || m_stopMotions.Contains(storedName) || m_emitters.Contains(storedName);
}

}  // namespace partsengine
