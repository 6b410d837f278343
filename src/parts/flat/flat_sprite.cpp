#include "parts/flat/flat_sprite.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/parts_context.h"
#include "parts/core/parts_names.h"
#include "parts/flat/flat_emitter.h"
#include "parts/flat/flat_file_manager.h"
#include "parts/flat/flat_texts.h"
#include "parts/sprites/ll_parts.h"

namespace partsengine {

namespace {

// A layer instance (about 1.5 KB) with its sprite and the sprite's state
// (about 7 KB in a game).
constexpr int64_t kFlatLayerInstanceCharge = 9 * 1024;
// A particle slot (its picture and sprite, about 1.7 KB) and a parent
// history entry (a draw state, or a captured chain of a few, 256 bytes and
// more), with what their vectors leave spare.
constexpr int64_t kFlatParticleSlotCharge = 2 * 1024;
constexpr int64_t kFlatHistoryEntryCharge = 512;

// What a GUI state load or a script's build of a template charges for the
// pictures of the flat of that name: decoded as it is read, from their
// headers before each is decoded, and shared by the parts showing it, so
// charged once a load as a CG shown as it is is. A record of a few dozen
// bytes names any flat of the game's archive, whose ledger holds them all.
std::string FlatPicturesKey(const std::string& name) { return "flat|" + name; }

// The flat of that name read for a GUI state load or a script's build of a
// template, its pictures charged to the innermost scope; `refused` once they
// pass what it has left, none past it decoded. A flat the load charged
// already is read (again, where the cache let it go) without an allowance.
std::shared_ptr<const CFlatData> LoadChargedFlat(CFlatFileManager* manager, const std::string& name, bool& refused) {
    refused = false;
    if (!manager) return nullptr;
    if (IsStateChargedOnce(FlatPicturesKey(name))) return manager->Load(name);
    bool pastAllowance = false;
    std::shared_ptr<const CFlatData> data = manager->Load(name, uint64_t(StateChargeLeft()), &pastAllowance);
    refused = pastAllowance || (data && !ChargeStateOnce(FlatPicturesKey(name), int64_t(data->PictureBytes)));
    return data;
}

void LogFlatPicturesRefused(const char* kind, const char* what, const std::string& name, const char* made) {
    WriteLogString(
        common::Format("%s %s: %s refused: its pictures pass what the %s may make", kind, what, name, made));
}

}  // namespace

bool ChargeShownFlat(const SPartsContext* context, StateChargeHold* held, const std::string& name, const char* kind,
                     const char* what, const char* made) {
    // Read only while a scope counts: a script's own show is its own.
    if (name.empty() || !context || !IsStateCharging() || IsStateChargedOnce(FlatPicturesKey(name))) return true;
    bool refused = false;
    std::shared_ptr<const CFlatData> data =
        LoadChargedFlat(dynamic_cast<CFlatFileManager*>(context->flatFiles), name, refused);
    if (refused) {
        LogFlatPicturesRefused(kind, what, name, made);
        return false;
    }
    if (held && data) held->push_back(std::move(data));
    return true;
}

int64_t FlatSpriteLoadCharge(const CFlatData& data) {
    // The load plays each part's emitters through to the flat's end, which
    // fills their slots and history (a 24 KB flat's one emitter, 65,535
    // frames of 16,384 particles, held 45 MB and took 0.18 s a part).
    const SFlatPlayerWork work = FlatPlayerWork(data);
    return work.layerInstances * kFlatLayerInstanceCharge + work.emitters.slots * kFlatParticleSlotCharge +
           work.emitters.historyEntries * kFlatHistoryEntryCharge;
}

CFlatSprite::CFlatSprite(CLLParts* part, CPartsResource* context, CFlatFileManager* fileManager)
    : m_namePairs(context), m_fileManager(fileManager), m_player(this, context, &m_namePairs), m_part(part) {}

CFlatSprite::~CFlatSprite() {
    // A load still queued finishes into its request alone.
    m_request.reset();
}

// ---- the sprite operations

void CFlatSprite::Draw(SDrawState& state) {
    m_player.PrepareDrawState(state, m_surfaceArea.pos.x, m_surfaceArea.pos.y, m_surfaceArea.size.width,
                              m_surfaceArea.size.height);
    m_player.Update();
    m_dirty = false;
}

bool CFlatSprite::HasSprite() {
    const CFlatTimeLineInstance* root = m_player.GetRoot();
    return root && root->HasPictures();
}

bool CFlatSprite::HitTest(int32_t x, int32_t y, const SDrawState& state, bool pixelTest) {
    SDrawState placed = state;
    m_player.PrepareDrawState(placed, m_surfaceArea.pos.x, m_surfaceArea.pos.y, m_surfaceArea.size.width,
                              m_surfaceArea.size.height);
    return m_player.HitTest(x, y, pixelTest);
}

int32_t CFlatSprite::GetWidth() { return m_player.GetData() ? m_player.GetData()->PartWidth : 0; }

int32_t CFlatSprite::GetHeight() { return m_player.GetData() ? m_player.GetData()->PartHeight : 0; }

void CFlatSprite::Advance(int32_t milliseconds) {
    FinishAsyncLoad();
    m_player.AddElapsed(milliseconds);
}

void CFlatSprite::SetTexturesSuspended(bool suspended) { m_player.Suspend(suspended); }

// ---- loading

bool CFlatSprite::LoadFlat(const std::string& name) { return LoadFlatCharged(name, false); }

bool CFlatSprite::LoadFlatCharged(const std::string& name, bool charged) {
    if (name == m_name) {
        // The name asked for last is the one shown.
        m_request.reset();
        return true;
    }
    if (name.empty()) {
        m_player.ClearData();
    } else {
        // A load charges the flat's pictures: a flat read afresh for it is
        // refused before the picture past what the load has left is decoded.
        bool refused = false;
        std::shared_ptr<const CFlatData> data = charged         ? LoadChargedFlat(m_fileManager, name, refused)
                                                : m_fileManager ? m_fileManager->Load(name)
                                                                : nullptr;
        if (refused) {
            const bool build = IsTemplateBuildCharging();
            LogFlatPicturesRefused("flat sprite", build ? "data" : "record", name, build ? "template" : "image");
            return false;
        }
        if (!data) {
            // Told once a name: a part or a script may set it at every frame.
            const std::string line = common::Format(FlatText(EFlatText::FlatNotLoaded), name);
            if (m_fileManager)
                m_fileManager->TellOnce(name, line);
            else
                WriteLogLine(line);
            return false;
        }
        if (charged && !ChargeState(FlatSpriteLoadCharge(*data))) return false;
        // Nested timelines are built as the flat is set: a report names it.
        m_dataName = name;
        m_player.SetData(std::move(data));
    }
    m_request.reset();
    m_name = name;
    m_dirty = true;
    return true;
}

bool CFlatSprite::LoadFlatAsync(const std::string& name) {
    if (name == m_name) {
        m_request.reset();
        return true;
    }
    if (name.empty()) {
        m_request.reset();
        m_player.ClearData();
        m_name.clear();
        m_dirty = true;
        return true;
    }
    if (!m_fileManager) return false;
    // The job holds the request, never the sprite: a sprite released while
    // its job waits leaves nothing of its own to the worker.
    auto request = std::make_shared<CFlatLoadRequest>(name);
    if (!m_fileManager->LoadAsync(request)) return false;
    m_request = std::move(request);
    return true;
}

bool CFlatSprite::FinishAsyncLoad() {
    if (!m_request || !m_request->IsDone()) return true;
    const std::shared_ptr<CFlatLoadRequest> request = std::move(m_request);
    m_request.reset();
    std::shared_ptr<const CFlatData> data = request->GetResult();
    // A failed load is silent and keeps the flat shown.
    if (!data) return true;
    m_dataName = request->GetName();
    m_player.SetData(std::move(data));
    m_name = request->GetName();
    m_dirty = true;
    return true;
}

bool CFlatSprite::IsLoadPending() { return m_request && !m_request->IsDone(); }

void CFlatSprite::SetSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (x < 0 || y < 0 || width < 0 || height < 0) return;
    m_surfaceArea = common::CRect(x, y, width, height);
    m_dirty = true;
}

void CFlatSprite::GetSurfaceArea(int32_t& x, int32_t& y, int32_t& width, int32_t& height) {
    x = m_surfaceArea.pos.x;
    y = m_surfaceArea.pos.y;
    width = m_surfaceArea.size.width;
    height = m_surfaceArea.size.height;
}

// ---- name pairs

void CFlatSprite::AddCGNamePair(const std::string& name, const std::string& replacement) {
    m_namePairs.AddCGPair(name, replacement);
    if (CFlatTimeLineInstance* root = m_player.GetRoot()) root->ApplyCGNameReplacement(name);
}

void CFlatSprite::RemoveCGNamePair(const std::string& name) {
    m_namePairs.RemoveCGPair(name);
    if (CFlatTimeLineInstance* root = m_player.GetRoot()) root->ApplyCGNameReplacement(name);
}

void CFlatSprite::ClearCGNamePairs() {
    m_namePairs.ClearCGPairs();
    CFlatTimeLineInstance* root = m_player.GetRoot();
    if (!root || !m_player.GetData()) return;
    std::vector<std::string> names;
    m_player.GetData()->GetCGNames(names);
    for (const std::string& name : names) root->ApplyCGNameReplacement(name);
}

void CFlatSprite::AddSoundNamePair(const std::string& name, const std::string& replacement) {
    m_namePairs.AddSoundPair(name, replacement);
    if (CFlatTimeLineInstance* root = m_player.GetRoot()) root->ApplySoundNameReplacement(name);
}

void CFlatSprite::RemoveSoundNamePair(const std::string& name) {
    m_namePairs.RemoveSoundPair(name);
    if (CFlatTimeLineInstance* root = m_player.GetRoot()) root->ApplySoundNameReplacement(name);
}

void CFlatSprite::ClearSoundNamePairs() {
    m_namePairs.ClearSoundPairs();
    CFlatTimeLineInstance* root = m_player.GetRoot();
    if (!root || !m_player.GetData()) return;
    std::vector<std::string> names;
    m_player.GetData()->GetSoundNames(names);
    for (const std::string& name : names) root->ApplySoundNameReplacement(name);
}

// ---- player and flat facts

std::string CFlatSprite::GetInfoText() { return m_player.GetData() ? m_player.GetData()->GetInfoText() : std::string(); }

int32_t CFlatSprite::GetNamedKeyFrame(const std::string& name) {
    return m_player.GetData() ? m_player.GetData()->FindNamedKey(name) : 0;
}

bool CFlatSprite::SeekToNamedKey(const std::string& name) {
    if (!m_player.GetData()) return false;
    const int32_t frame = m_player.GetData()->FindNamedKey(name);
    if (frame == -1) return false;
    return m_player.SeekFrame(frame);
}

void CFlatSprite::SetLayerEnabled(const std::string& name, bool enabled) {
    if (CFlatTimeLineInstance* root = m_player.GetRoot()) root->SetLayerEnabled(name, enabled);
}

bool CFlatSprite::IsLayerEnabled(const std::string& name) {
    const CFlatTimeLineInstance* root = m_player.GetRoot();
    return root && root->IsLayerEnabled(name);
}

int32_t CFlatSprite::GetFlatFps() { return m_player.GetData() ? m_player.GetData()->Fps : 0; }

int32_t CFlatSprite::GetFlatViewWidth() { return m_player.GetData() ? m_player.GetData()->ViewWidth : 0; }

int32_t CFlatSprite::GetFlatViewHeight() { return m_player.GetData() ? m_player.GetData()->ViewHeight : 0; }

void CFlatSprite::GetCGNames(std::vector<std::string>& names) {
    names.clear();
    if (m_player.GetData()) m_player.GetData()->GetCGNames(names);
}

void CFlatSprite::GetSoundNames(std::vector<std::string>& names) {
    names.clear();
    if (m_player.GetData()) m_player.GetData()->GetSoundNames(names);
}

const CGUIComponent* CFlatSprite::GetPartComponent() const { return m_part ? m_part->GetComponent() : nullptr; }

void CFlatSprite::ReportNestingLimit() {
    if (m_fileManager && m_fileManager->IsDevelopmentMode())
        WriteLogLine(common::Format(FlatText(EFlatText::NestingLimit), m_dataName));
}

void CFlatSprite::ReportParticleLimit() {
    if (m_fileManager && m_fileManager->IsDevelopmentMode())
        WriteLogLine(common::Format(FlatText(EFlatText::ParticleLimit), m_dataName));
}

// Written in every mode: a refused emitter is a fault of the file, which a
// player's log should name.
void CFlatSprite::ReportParticleBudget(const std::string& emitterName, int64_t slots) {
    WriteLogLine(common::Format(FlatText(EFlatText::ParticleBudget), m_dataName, int32_t(kFlatMaxPlayerParticleSlots),
                                emitterName, int32_t(std::min<int64_t>(slots, INT32_MAX))));
}

void CFlatSprite::ReportLayerBudget(int64_t layers) {
    WriteLogLine(common::Format(FlatText(EFlatText::LayerBudget), m_dataName, int32_t(kFlatMaxLayerInstances),
                                int32_t(std::min<int64_t>(layers, INT32_MAX))));
}

void CFlatSprite::ReportFrameStepBudget() {
    WriteLogLine(common::Format(FlatText(EFlatText::FrameStepBudget), m_dataName, int32_t(kFlatLayerStepsPerFrame)));
}

// ---- the GUI state image, the dump and EX data

bool CFlatSprite::Save(fileimage::CFileImageMaker& maker) {
    // The writer counts what loading the record will charge.
    if (IsStateCharging() && !m_name.empty() && m_player.GetData()) {
        (void)ChargeStateOnce(FlatPicturesKey(m_name), int64_t(m_player.GetData()->PictureBytes));
        (void)ChargeState(FlatSpriteLoadCharge(*m_player.GetData()));
    }
    maker.WriteString(m_name);
    maker.WriteInt32(m_surfaceArea.pos.x);
    maker.WriteInt32(m_surfaceArea.pos.y);
    maker.WriteInt32(m_surfaceArea.size.width);
    maker.WriteInt32(m_surfaceArea.size.height);
    const auto writePair = [&](const std::string& name, const std::string& replacement) {
        maker.WriteString(name);
        maker.WriteString(replacement);
    };
    maker.WriteInt32(int32_t(m_namePairs.CGPairCount()));
    m_namePairs.ForEachCGPair(writePair);
    maker.WriteInt32(int32_t(m_namePairs.SoundPairCount()));
    m_namePairs.ForEachSoundPair(writePair);
    maker.WriteBytes(&m_namePairs.rate, sizeof(float));
    return true;
}

bool CFlatSprite::ReadPairs(fileimage::CFileImageAnalyser& reader, bool cg) {
    int32_t count = 0;
    if (!reader.ReadInt32(count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        std::string name, replacement;
        if (!reader.ReadString(name) || !reader.ReadString(replacement)) return false;
        if (cg)
            m_namePairs.AddCGPair(name, replacement);
        else
            m_namePairs.AddSoundPair(name, replacement);
    }
    return true;
}

bool CFlatSprite::Load(int32_t, fileimage::CFileImageAnalyser& reader, bool suspended) {
    SetTexturesSuspended(suspended);
    std::string name;
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (!reader.ReadString(name) || !reader.ReadInt32(x) || !reader.ReadInt32(y) || !reader.ReadInt32(w) ||
        !reader.ReadInt32(h))
        return false;
    m_namePairs.ClearCGPairs();
    m_namePairs.ClearSoundPairs();
    if (!ReadPairs(reader, true) || !ReadPairs(reader, false)) return false;
    float rate = 0.0f;
    if (!reader.ReadFloat(rate)) return false;
    m_namePairs.rate = rate;
    if (!LoadFlatCharged(name, true)) return false;
    SetSurfaceArea(x, y, w, h);
    m_player.PlayThroughSilently();
    m_dirty = true;
    return true;
}

bool CFlatSprite::DumpText(const std::string& prefix, std::string& out) {
    const SDumpWriter writer{&prefix, &out};
    writer.WriteLine(FlatText(EFlatText::DefaultNameKey) + " = \"" + EscapeDumpText(m_name) + "\"");
    writer.WriteLine(FlatText(EFlatText::SurfaceAreaKey) +
                     common::Format(" = [%d, %d, %d, %d]", m_surfaceArea.pos.x, m_surfaceArea.pos.y,
                                    m_surfaceArea.size.width, m_surfaceArea.size.height));
    writer.WriteLine(FlatText(EFlatText::StartSeekKey) + common::Format(" = %d", m_startSeek));
    int32_t index = 0;
    const auto writePair = [&](const std::string& name, const std::string& replacement) {
        writer.WriteLine(
            common::Format(FlatText(EFlatText::PairLine), index++, EscapeDumpText(name), EscapeDumpText(replacement)));
    };
    writer.WriteLine(FlatText(EFlatText::CGPairListKey));
    m_namePairs.ForEachCGPair(writePair);
    index = 0;
    writer.WriteLine(FlatText(EFlatText::SoundPairListKey));
    m_namePairs.ForEachSoundPair(writePair);
    writer.WriteLine(FlatText(EFlatText::RateKey) + common::Format(" = %f", double(m_namePairs.rate)));
    return true;
}

void CFlatSprite::ReadEXPairs(const common::CEXTreeReader& tree, bool cg) {
    const common::CEXTreeReader list(
        tree.Find(FlatText(cg ? EFlatText::CGPairListKey : EFlatText::SoundPairListKey).c_str()));
    IEXTreeReader* reader = list.Get();
    if (!reader) return;
    const int count = reader->GetValueCount();
    for (int n = 0; n < count; ++n) {
        const common::CEXArrayReader pair(list.GetArray(list.GetValueName(n).c_str()));
        const std::string name = pair.GetString(0, std::string());
        const std::string replacement = pair.GetString(1, std::string());
        if (cg)
            m_namePairs.AddCGPair(name, replacement);
        else
            m_namePairs.AddSoundPair(name, replacement);
    }
}

bool CFlatSprite::LoadEX(int32_t, const common::CEXTreeReader& tree, bool suspended) {
    SetTexturesSuspended(suspended);
    m_namePairs.ClearCGPairs();
    m_namePairs.ClearSoundPairs();
    ReadEXPairs(tree, true);
    ReadEXPairs(tree, false);
    // Data without a rate stops the clock, as it always has.
    m_namePairs.rate = tree.GetFloat(FlatText(EFlatText::RateKey).c_str(), 0.0f);
    (void)LoadFlatCharged(tree.GetString(FlatText(EFlatText::DefaultNameKey).c_str(), std::string()),
                          IsTemplateBuildCharging());
    const common::CEXArrayReader area(tree.GetArray(FlatText(EFlatText::SurfaceAreaKey).c_str()));
    if (!area.Get())
        m_surfaceArea = common::CRect();
    else
        SetSurfaceArea(area.GetInt(0, 0), area.GetInt(1, 0), area.GetInt(2, 0), area.GetInt(3, 0));
    m_startSeek = tree.GetInt(FlatText(EFlatText::StartSeekKey).c_str(), 0);
    m_player.StartSeek(m_startSeek);
    m_dirty = true;
    return true;
}

// ---- registration

namespace {

class CFlatSpriteFactory final : public IFlatSpriteFactory {
public:
    CSprite* CreateFlatSprite(CLLParts& parts, SPartsContext* context) override {
        CPartsResource* resource = context ? context->partsResource : nullptr;
        auto* manager = context ? dynamic_cast<CFlatFileManager*>(context->flatFiles) : nullptr;
        return new CFlatSprite(&parts, resource, manager);
    }
};

}  // namespace

void RegisterFlatSprite() {
    static CFlatSpriteFactory factory;
    SetFlatSpriteFactory(&factory);
}

}  // namespace partsengine
