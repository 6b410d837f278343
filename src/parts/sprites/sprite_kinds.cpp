#include "parts/sprites/sprite_kinds.h"

#include <array>
#include <utility>

#include "foundation/interface.h"
#include "parts/core/parts_context.h"
#include "parts/sprites/cg_sprite.h"
#include "parts/sprites/construction_sprite.h"
#include "parts/sprites/detection_sprites.h"
#include "parts/sprites/gauge_sprite.h"
#include "parts/sprites/layer3d_sprite.h"
#include "parts/sprites/ll_parts.h"
#include "parts/sprites/loop_cg_sprite.h"
#include "parts/sprites/movie_sprite.h"
#include "parts/sprites/numeral_sprite.h"
#include "parts/sprites/text_sprite.h"

namespace partsengine {

namespace {

// Both ends are inclusive, hence the + 1; a kind's table index is its number minus
// kFirstSpriteKind.
constexpr size_t kKindCount = size_t(kLastSpriteKind - kFirstSpriteKind + 1);

// A kind whose module has not registered: it keeps its kind number and
// nothing else.
class CStandInSprite final : public common::SuicideRefCounter<CSprite> {
public:
    explicit CStandInSprite(int32_t kind) : m_kind(kind) {}
    ~CStandInSprite() override = default;

    int32_t GetKind() override { return m_kind; }
    // Never dirty, because there is no content whose change would call for a redraw.
    bool IsDirty() override { return false; }
    void ClearDirty() override {}
    void Update() override {}
    void Draw(SDrawState&) override {}
    void SetMipmap(bool) override {}
    bool HasSprite() override { return false; }
    bool HitTest(int32_t, int32_t, const SDrawState&, bool) override { return false; }
    int32_t GetWidth() override { return 0; }
    int32_t GetHeight() override { return 0; }
    // A neutral scale of 1, not 0 like the sizes, so a caller that multiplies or divides by it is
    // unaffected.
    float GetScaleX() override { return 1.0f; }
    float GetScaleY() override { return 1.0f; }
    void SuspendTexture() override {}
    void ResumeTexture() override {}
    void Advance(int32_t) override {}
    void Restart() override {}
    // Its record is the kind's own, which only the kind's module knows.
    bool Save(fileimage::CFileImageMaker&) override { return false; }
    bool Load(int32_t, fileimage::CFileImageAnalyser&, bool) override { return false; }
    bool DumpText(const std::string&, std::string&) override { return false; }
    bool LoadEX(int32_t, const common::CEXTreeReader&, bool) override { return false; }
    void CollectSprites(std::vector<dalvet::CSprite*>&) override {}

private:
    int32_t m_kind;
};

CSprite* CreateCGSprite(CLLParts&) { return new CCGSprite; }
CSprite* CreateTextSprite(CLLParts&) { return new CTextSprite; }
CSprite* CreateNumeralSprite(CLLParts&) { return new CNumeralSprite; }
CSprite* CreateRectangleDetectionSprite(CLLParts&) { return new CRectangleDetectionSprite; }
CSprite* CreateCGDetectionSprite(CLLParts&) { return new CCGDetectionSprite; }
CSprite* CreateLoopCGSprite(CLLParts&) { return new CLoopCGSprite; }
CSprite* CreateHGaugeSprite(CLLParts&) { return new CHGaugeSprite; }
CSprite* CreateVGaugeSprite(CLLParts&) { return new CVGaugeSprite; }

CSprite* CreateMovieSprite(CLLParts&) { return new CMovieSprite; }
CSprite* Create3DLayerSprite(CLLParts& parts) { return new C3DLayerSprite(parts.GetComponentNumber()); }

CSprite* CreateConstructionSprite(CLLParts& parts) {
    // The context may be null; the sprite is then made with a null construction pointer.
    SPartsContext* context = parts.GetContext();
    return new CConstructionSprite(context ? context->construction : nullptr);
}

// A creator is handed only the parts, not the kind it was looked up by, so the number is fixed at
// compile time with one instantiation per kind.
template <int32_t Kind>
CSprite* CreateStandIn(CLLParts&) {
    return new CStandInSprite(Kind);
}

IFlatSpriteFactory* g_flatFactory = nullptr;

CSprite* CreateFlatOrStandIn(CLLParts& parts) {
    // Read at each call, not when the table is built, so a factory set later still takes effect.
    if (g_flatFactory) return g_flatFactory->CreateFlatSprite(parts, parts.GetContext());
    return new CStandInSprite(kFlatSpriteKind);
}

template <size_t... I>
std::array<SpriteCreator, kKindCount> StandIns(std::index_sequence<I...>) {
    return {&CreateStandIn<kFirstSpriteKind + int32_t(I)>...};
}

std::array<SpriteCreator, kKindCount> OwnCreators() {
    std::array<SpriteCreator, kKindCount> creators = StandIns(std::make_index_sequence<kKindCount>());
    creators[kCGSpriteKind - kFirstSpriteKind] = CreateCGSprite;
    creators[kFlatSpriteKind - kFirstSpriteKind] = CreateFlatOrStandIn;
    creators[kTextSpriteKind - kFirstSpriteKind] = CreateTextSprite;
    creators[kNumeralSpriteKind - kFirstSpriteKind] = CreateNumeralSprite;
    creators[kRectangleDetectionSpriteKind - kFirstSpriteKind] = CreateRectangleDetectionSprite;
    creators[kCGDetectionSpriteKind - kFirstSpriteKind] = CreateCGDetectionSprite;
    creators[kLoopCGSpriteKind - kFirstSpriteKind] = CreateLoopCGSprite;
    creators[kHGaugeSpriteKind - kFirstSpriteKind] = CreateHGaugeSprite;
    creators[kVGaugeSpriteKind - kFirstSpriteKind] = CreateVGaugeSprite;
    creators[kConstructionSpriteKind - kFirstSpriteKind] = CreateConstructionSprite;
    creators[k3DLayerSpriteKind - kFirstSpriteKind] = Create3DLayerSprite;
    creators[kMovieSpriteKind - kFirstSpriteKind] = CreateMovieSprite;
    return creators;
}

std::array<SpriteCreator, kKindCount>& Creators() {
    // Built on first use, so a registration made during another file's static initialisation
    // already finds a complete table and is not overwritten afterwards.
    static std::array<SpriteCreator, kKindCount> creators = OwnCreators();
    return creators;
}

}  // namespace

void RegisterSpriteKind(int32_t kind, SpriteCreator creator) {
    // An unknown kind or a null creator is ignored and the existing entry stays. This keeps the
    // index in range and every entry callable. Registering a kind again replaces its creator.
    if (kind < kFirstSpriteKind || kind > kLastSpriteKind || !creator) return;
    Creators()[size_t(kind - kFirstSpriteKind)] = creator;
}

// Drops every registration at once. The flat factory is held outside the table and stays set, so
// the restored flat entry goes on using it.
void ResetSpriteKinds() { Creators() = OwnCreators(); }

CSprite* CreateSpriteOfKind(int32_t kind, CLLParts& parts) {
    if (kind < kFirstSpriteKind || kind > kLastSpriteKind) return new CCGSprite;
    CSprite* sprite = Creators()[size_t(kind - kFirstSpriteKind)](parts);
    // A creator that fails leaves a slot that must never be empty.
    return sprite ? sprite : new CStandInSprite(kind);
}

void SetFlatSpriteFactory(IFlatSpriteFactory* factory) { g_flatFactory = factory; }

}  // namespace partsengine
