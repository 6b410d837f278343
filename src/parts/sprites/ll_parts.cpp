/*
 * Runs one part's state sprites: it creates and replaces them by kind, picks the one to show,
 * draws them and moves them through saved records, EX definitions and text dumps. Loading goes
 * slot by slot: the kind is read first, the slot is prepared for it, and the sprite then reads its
 * own data. Draw resolves the current state, places the sprites of states 1 to 3 and records what
 * it showed; UpdateSprites relies on that record to decide which sprites reach the draw list.
 * Replacing a sprite clears the record, so the next update passes over none of them until another
 * draw.
 */
#include "parts/sprites/ll_parts.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <utility>

#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "parts/core/draw_state.h"
#include "parts/core/frame_update.h"
#include "parts/core/gui_component.h"
#include "parts/core/parts_names.h"
#include "parts/sprites/cg_sprite.h"
#include "parts/sprites/detection_sprites.h"
#include "parts/sprites/parts_sprite_texts.h"
#include "parts/sprites/sprite_kinds.h"

namespace partsengine {

namespace {

// From this data version on the slot count is one byte.
constexpr int32_t kByteCountVersion = 39;
// Up to this template format version the kinds are stored as old numbers.
constexpr int32_t kKindNumberTemplateVersion = 3;
// In the old numbering 10 and up stand for the parts view and on.
constexpr int32_t kOldKindShift = 8;

// The state must be 1 to 3, since the table starts at state 1 and the index is not checked; slot 0
// has no name.
const std::string& StateName(int32_t state) {
    static const ESpriteText names[] = {ESpriteText::NormalStateName, ESpriteText::CursorOnStateName,
                                        ESpriteText::KeyDownStateName};
    return SpriteText(names[state - 1]);
}

int32_t ReadSpriteKind(int32_t activityVersion, const common::CEXTreeReader& tree, const std::string& key) {
    if (activityVersion > kKindNumberTemplateVersion)
        return FindPartsTypeByName(tree.GetString(key.c_str(), std::string()));
    const int32_t stored = tree.GetInt(key.c_str(), 0);
    // An old 14 becomes 22, the horizontal gauge, while 9 stays 9. The unsigned sum keeps a huge
    // stored number from overflowing a signed one.
    return stored < 10 ? stored : int32_t(uint32_t(stored) + uint32_t(kOldKindShift));
}

// A rectangle detection shape sized by its rectangle grows with its parent
// panel: by the change of the panel's size since the last frame.
void FitDetectionRectangle(CSprite& sprite, int32_t extraWidth, int32_t extraHeight) {
    auto* rectangle = dynamic_cast<CRectangleDetectionSprite*>(&sprite);
    if (!rectangle || !rectangle->IsRectangleMode()) return;
    // The sum is made in 64 bits and then held to the 32-bit range: 2147483600 grown by 100 stops
    // at 2147483647 instead of wrapping to a negative size.
    const auto grown = [](int32_t size, int32_t extra) {
        return int32_t(std::clamp<int64_t>(int64_t(size) + extra, INT32_MIN, INT32_MAX));
    };
    rectangle->SetRectangle(grown(rectangle->GetWidth(), extraWidth), grown(rectangle->GetHeight(), extraHeight));
}

}  // namespace

CLLParts::CLLParts(int32_t componentNumber, CGUIComponent* component, SPartsContext* context)
    : m_componentNumber(componentNumber), m_context(context), m_component(component) {
    // Slot 0 is filled as well, because Save writes a kind and a record for it like the others and
    // uses its sprite without a null check.
    for (auto& slot : m_sprites) slot.Attach(CreateSpriteOfKind(kCGSpriteKind, *this));
}

CLLParts::~CLLParts() {
    m_cursorOnSound.Reset();
    m_clickSound.Reset();
    for (int32_t state = 1; state < kPartStateCount; ++state) m_sprites[size_t(state)].Reset();
}

// A pointer got earlier from GetSprite must not be used after a change of kind, as the slot gives
// up the old sprite here.
void CLLParts::PrepareSprite(int32_t kind, int32_t state) {
    if (!IsState(state)) return;
    common::CInterfacePtr<CSprite>& slot = m_sprites[size_t(state)];
    CSprite* current = slot.Get();
    if (current && current->GetKind() == kind) return;
    MarkSpriteChanged();
    slot.Attach(CreateSpriteOfKind(kind, *this));
    // The notes of the last draw describe the sprite just replaced; with 0 here, UpdateSprites
    // does not skip the new one on the strength of them.
    m_drawnState = 0;
}

CSprite* CLLParts::GetPreparedSprite(int32_t kind, int32_t state) {
    PrepareSprite(kind, state);
    return GetSprite(state);
}

// With the flag set and state 3 empty, the answer is 2 if that has a sprite, otherwise 1, even
// when 1 is empty too. With the flag clear, a valid state comes back as it is.
int32_t CLLParts::ResolveState(int32_t state) const {
    if (!IsState(state)) return 1;
    if (!fallback || GetSprite(state)->HasSprite()) return state;
    if (state != 3) return 1;
    return GetSprite(2)->HasSprite() ? 2 : 1;
}

// For the size of what is shown, pass the state through ResolveState first: an empty state 3 gives
// 0 here even while state 2 is shown in its place.
int32_t CLLParts::GetWidth(int32_t state) const {
    CSprite* sprite = GetSprite(state);
    return sprite && sprite->HasSprite() ? sprite->GetWidth() : 0;
}

int32_t CLLParts::GetHeight(int32_t state) const {
    CSprite* sprite = GetSprite(state);
    return sprite && sprite->HasSprite() ? sprite->GetHeight() : 0;
}

float CLLParts::GetScaleX(int32_t state) const {
    CSprite* sprite = GetSprite(state);
    return sprite && sprite->HasSprite() ? sprite->GetScaleX() : 1.0f;
}

float CLLParts::GetScaleY(int32_t state) const {
    CSprite* sprite = GetSprite(state);
    return sprite && sprite->HasSprite() ? sprite->GetScaleY() : 1.0f;
}

// The state is used as an index unchecked; SetSound has tested it. The name is stored before the
// sound is made, so a sound that could not be made is not tried again until the name changes.
void CLLParts::ChangeSound(const std::string& name, int32_t state) {
    m_soundNames[size_t(state)] = name;
    if (state != 2 && state != 3) return;
    common::CInterfacePtr<ISound>& slot = state == 2 ? m_cursorOnSound : m_clickSound;
    slot.Reset();
    if (!name.empty()) slot = CreatePartSound(name);
}

const std::string& CLLParts::GetSoundName(int32_t state) const {
    static const std::string none;
    return IsState(state) ? m_soundNames[size_t(state)] : none;
}

bool CLLParts::PlayClickSound() {
    ISound* sound = m_clickSound.Get();
    if (m_soundNames[3].empty() || !sound) return false;
    return sound->Play();
}

void CLLParts::Draw(CGUIComponent& component, const SDrawState& state, int32_t extraWidth, int32_t extraHeight) {
    const int32_t shown = ResolveState(currentState);
    const bool mipMap = std::as_const(component).GetModel().MipMap;
    // A fresh copy for each: the sprites write their own values into it.
    // Assigned over the last one, whose shared references mostly are the
    // state's already and so are not counted again. A CG sprite, the most
    // common, draws from the state itself and needs none.
    std::optional<SDrawState> placed;
    for (int32_t s = 1; s < kPartStateCount; ++s) {
        CSprite* sprite = GetSprite(s);
        const int32_t kind = sprite->GetKind();
        // Hidden states are fitted too: the extra size is only the change since the last frame, so
        // a shape that missed one would have the wrong size when its state is shown.
        if (kind == kRectangleDetectionSpriteKind) FitDetectionRectangle(*sprite, extraWidth, extraHeight);
        sprite->SetMipmap(mipMap);
        const bool visible = state.Visible && s == shown;
        m_drawnCG[size_t(s)] = kind == kCGSpriteKind;
        if (kind == kCGSpriteKind) {
            static_cast<CCGSprite*>(sprite)->DrawShown(state, visible);
        } else {
            if (placed)
                *placed = state;
            else
                placed.emplace(state);
            // Set after the copy, which has just overwritten it with the part's own visibility.
            placed->Visible = visible;
            sprite->Draw(*placed);
        }
        sprite->ClearDirty();
    }
    m_drawnState = shown;
}

void CLLParts::UpdateSprites() {
    for (int32_t s = 1; s < kPartStateCount; ++s) {
        // After a draw that showed state 2, CG sprites in states 1 and 3 are skipped, but a sprite
        // of another kind there is still handed on.
        if (m_drawnState != 0 && s != m_drawnState && m_drawnCG[size_t(s)]) continue;
        GetSprite(s)->Update();
    }
}

void CLLParts::SuspendTextures() {
    for (int32_t s = 1; s < kPartStateCount; ++s) GetSprite(s)->SuspendTexture();
}

void CLLParts::ResumeTextures() {
    for (int32_t s = 1; s < kPartStateCount; ++s) GetSprite(s)->ResumeTexture();
}

bool CLLParts::IsSuspended() const { return m_component && m_component->IsTextureSuspended(); }

bool CLLParts::Save(fileimage::CFileImageMaker& maker) {
    maker.WriteBool(fallback);
    maker.WriteUInt8(kPartStateCount);
    for (int32_t s = 0; s < kPartStateCount; ++s) {
        CSprite* sprite = GetSprite(s);
        maker.WriteInt32(sprite->GetKind());
        if (!sprite->Save(maker)) return false;
    }
    return true;
}

bool CLLParts::Load(int32_t dataVersion, fileimage::CFileImageAnalyser& reader) {
    uint8_t flag = 0;
    if (!reader.ReadUInt8(flag)) return false;
    fallback = flag == 1;
    int32_t count = 0;
    if (dataVersion < kByteCountVersion) {
        int32_t stored = 0;
        if (!reader.ReadInt32(stored)) return false;
        // Only the low byte of the older 32-bit count matters: 0x104 is read as 4.
        count = stored & 0xFF;
    } else {
        uint8_t stored = 0;
        if (!reader.ReadUInt8(stored)) return false;
        count = stored;
    }
    // Four slots take four records; a fifth could not be read into any.
    if (count > kPartStateCount) return false;
    const bool suspended = IsSuspended();
    for (int32_t s = 0; s < count; ++s) {
        int32_t kind = 0;
        if (!reader.ReadInt32(kind)) return false;
        // The kind must be settled before the record is read, since each kind reads its own
        // layout. A record with fewer than four slots leaves the remaining ones as they were.
        PrepareSprite(kind, s);
        if (!GetSprite(s)->Load(dataVersion, reader, suspended)) return false;
    }
    return true;
}

bool CLLParts::LoadEX(int32_t componentVersion, int32_t activityVersion, const common::CEXTreeReader& tree) {
    // A definition without this key turns the fallback off, although a new part starts with it on.
    fallback = tree.GetInt(SpriteText(ESpriteText::ClipPermitKey).c_str(), 0) == 1;
    const bool suspended = IsSuspended();
    const std::string& typeKey = SpriteText(ESpriteText::SpriteTypeKey);
    bool result = true;
    for (int32_t s = 1; s < kPartStateCount; ++s) {
        const common::CEXTreeReader stateTree(tree.Find(StateName(s).c_str()));
        // The activity version decides how the kind is stored; the component version goes to the
        // sprite for its own data.
        PrepareSprite(ReadSpriteKind(activityVersion, stateTree, typeKey), s);
        result = GetSprite(s)->LoadEX(componentVersion, stateTree, suspended);
        if (!result) return false;
    }
    return result;
}

bool CLLParts::DumpText(const std::string& prefix, std::string& out) {
    const SDumpWriter writer{&prefix, &out};
    writer.WriteLine(SpriteText(ESpriteText::ClipPermitKey) + common::Format(" = %d", fallback ? 1 : 0));
    const std::string nested = prefix + "*\t";
    const std::string& typeKey = SpriteText(ESpriteText::SpriteTypeKey);
    bool result = true;
    for (int32_t s = 1; s < kPartStateCount; ++s) {
        CSprite* sprite = GetSprite(s);
        writer.WriteLine(StateName(s));
        // The writer holds only the outer prefix, so this line adds the nesting mark itself to
        // match the sprite's lines, which get it through the nested prefix.
        writer.WriteLine("*\t" + typeKey + " = \"" + GetPartsTypeName(sprite->GetKind()) + "\"");
        result = sprite->DumpText(nested, out);
        if (!result) return false;
    }
    return result;
}

CLLParts* CreateLLParts(CGUIComponent& component) {
    return new CLLParts(component.GetNumber(), &component, component.GetContext());
}

}  // namespace partsengine
