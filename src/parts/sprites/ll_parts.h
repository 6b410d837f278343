// The part object: what every parts view draws. It holds one sprite for each
// state of the part (slot 0, never shown, then 1 normal, 2 cursor over, 3 key
// down), decides which state's sprite is shown, keeps the cursor-over and
// click sounds, and reads and writes the part as a save record, an EX
// definition and a text dump.
//
// A state index outside 0..3 reaches no slot: preparing makes nothing, the
// sprite asked for is null, sizes are 0 and scales 1.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "foundation/interface.h"
#include "parts/sprites/part_sound.h"
#include "parts/sprites/parts_sprite.h"

namespace common {
class CEXTreeReader;
}
namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace partsengine {

class CGUIComponent;
struct SDrawState;
struct SPartsContext;

inline constexpr int32_t kPartStateCount = 4;

class CLLParts final : public common::SuicideRefCounter<IInterface> {
public:
    // Four new CG sprites. The component is not owned.
    CLLParts(int32_t componentNumber, CGUIComponent* component, SPartsContext* context);
    ~CLLParts() override;
    CLLParts(const CLLParts&) = delete;
    CLLParts& operator=(const CLLParts&) = delete;

    static bool IsState(int32_t state) { return state >= 0 && state < kPartStateCount; }

    // The state's sprite becomes a new, empty one of the kind unless it is of
    // that kind already (then it keeps its content). A kind outside 19..30
    // gives a new CG sprite every time.
    void PrepareSprite(int32_t kind, int32_t state);
    CSprite* GetPreparedSprite(int32_t kind, int32_t state);
    // No reference added: the part object keeps it while the slot holds it.
    CSprite* GetSprite(int32_t state) const { return IsState(state) ? m_sprites[size_t(state)].Get() : nullptr; }
    // The state whose sprite shows for the one asked for: with the fallback
    // flag, a state with nothing to show falls back to 2 (from 3) or 1.
    int32_t ResolveState(int32_t state) const;
    // Of the state itself, unresolved, when its sprite has something to show.
    int32_t GetWidth(int32_t state) const;
    int32_t GetHeight(int32_t state) const;
    float GetScaleX(int32_t state) const;
    float GetScaleY(int32_t state) const;

    // Called every frame with the model's names: the sound object of state 2
    // (3) is made again only when its name changes; a name for state 1 is
    // kept and never played.
    void SetSound(const std::string& name, int32_t state) {
        if (IsState(state) && name != m_soundNames[size_t(state)]) ChangeSound(name, state);
    }
    const std::string& GetSoundName(int32_t state) const;
    ISound* GetCursorOnSound() const { return m_cursorOnSound.Get(); }
    ISound* GetClickSound() const { return m_clickSound.Get(); }
    bool PlayClickSound();

    // Places the sprites of states 1 to 3 every frame; only the shown one is
    // visible.
    void Draw(CGUIComponent& component, const SDrawState& state, int32_t extraWidth, int32_t extraHeight);
    // Hands the sprites to the frame's draw list. A CG sprite of a state that
    // the last draw did not show is left out: it was placed hidden, and not
    // reading it keeps the frame's memory to the shown sprite.
    void UpdateSprites();
    void SuspendTextures();
    void ResumeTextures();

    // The fallback flag, the count 4, then each slot's kind and record.
    bool Save(fileimage::CFileImageMaker& maker);
    // A record of more than 4 slots fails; a failure keeps what was read.
    bool Load(int32_t dataVersion, fileimage::CFileImageAnalyser& reader);
    bool LoadEX(int32_t componentVersion, int32_t activityVersion, const common::CEXTreeReader& tree);
    bool DumpText(const std::string& prefix, std::string& out);

    int32_t GetComponentNumber() const { return m_componentNumber; }
    CGUIComponent* GetComponent() const { return m_component; }
    SPartsContext* GetContext() const { return m_context; }

    // The state last set, kept resolved; written by the parts view.
    int32_t currentState = 1;
    // When set, a state without anything to show falls back to another.
    bool fallback = true;

private:
    void ChangeSound(const std::string& name, int32_t state);
    bool IsSuspended() const;

    int32_t m_componentNumber;
    std::array<std::string, kPartStateCount> m_soundNames;
    common::CInterfacePtr<ISound> m_cursorOnSound;
    common::CInterfacePtr<ISound> m_clickSound;
    std::array<common::CInterfacePtr<CSprite>, kPartStateCount> m_sprites;
    // What the last draw left: the state it showed (0 before any draw or
    // after a slot changed) and, by state, whether it placed a CG sprite.
    int32_t m_drawnState = 0;
    std::array<bool, kPartStateCount> m_drawnCG{};
    SPartsContext* m_context;
    CGUIComponent* m_component;
};

// The part object of a component's parts view: its number, itself and its
// parts context.
CLLParts* CreateLLParts(CGUIComponent& component);

}  // namespace partsengine
