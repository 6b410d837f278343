/*
 * Loads a layer's pictures into sprite surfaces and switches their visibility for the frame being
 * drawn. SetUp finds the surfaces through LoadPicture, and AddPicture appends them to three
 * parallel vectors (picture, name, atlas rectangle) that share one index. Draw picks an index with
 * ChooseFlatPicture, places the pictures and remembers the frame, which HitTest needs later. SetUp
 * has to come first: without data or pictures, PictureAt gives null and Draw returns at once.
 */
#include "parts/flat/flat_stop_motion.h"

#include <utility>

#include "cg/sprites/sprite.h"
#include "foundation/format.h"
#include "foundation/strings.h"
#include "parts/core/draw_state.h"
#include "parts/flat/flat_name.h"
#include "parts/flat/flat_name_pairs.h"
#include "parts/sprites/sprite_surface.h"

namespace partsengine {

int32_t ChooseFlatPicture(int32_t frame, int32_t framesPerPicture, int32_t loopMode, int32_t count) {
    // Keeps the division below from a zero divisor and the remainders from a zero count or period.
    if (count <= 1 || framesPerPicture <= 0) return 0;
    const int64_t i = frame < 0 ? 0 : int64_t(frame) / framesPerPicture;
    switch (loopMode) {
        case kFlatLoopOnce:
            return int32_t(std::min<int64_t>(i, count - 1));
        case kFlatLoopRepeat:
            return int32_t(i % count);
        case kFlatLoopBackAndForth: {
            if (count == 2) return int32_t(i % 2);
            // Both end pictures are shown once a swing, so four pictures repeat every 6 steps: j =
            // 0 to 5 gives 0, 1, 2, 3, 2, 1, the last two from 6 - 4 and 6 - 5.
            const int64_t period = 2 * int64_t(count) - 2;
            const int64_t j = i % period;
            return int32_t(j < count ? j : period - j);
        }
        default:
            return 0;
    }
}

CFlatStopMotionInstance::CFlatStopMotionInstance(const CFlatNamePairTable* namePairs) : m_namePairs(namePairs) {}

CFlatStopMotionInstance::~CFlatStopMotionInstance() = default;

void CFlatStopMotionInstance::Reset() {
    m_loopMode = kFlatLoopSingle;
    m_framesPerPicture = 1;
    m_shownFrame = 0;
    m_pictures.clear();
    m_pictureNames.clear();
    m_areas.clear();
    m_data.reset();
}

// fromFlat tells the callers that the surface is the flat's own, the only kind they cast to
// ICGSurface and look up in m_data. It is set even when GetCG gives null, so they test the surface
// as well.
ISurface* CFlatStopMotionInstance::LoadPicture(const std::string& name, bool& fromFlat) const {
    fromFlat = false;
    if (m_namePairs)
        if (ISurface* replacement = m_namePairs->FindCGReplacementSurface(name)) return replacement;
    if (!m_data) return nullptr;
    fromFlat = true;
    return m_data->GetCG(name);
}

bool CFlatStopMotionInstance::GetArea(const std::string& name, SFlatRect& rect) const {
    if (m_namePairs && m_namePairs->FindCGReplacementSurface(name)) return false;
    return m_data && m_data->GetAtlasRect(name, rect);
}

void CFlatStopMotionInstance::AddPicture(const std::string& name, ISurface* surface, bool fromFlat) {
    auto picture = std::make_unique<CSpriteSurface>();
    picture->textureSuspended = m_suspended;
    picture->SetSurface(surface);
    if (picture->sprite) {
        const bool mipmapped = fromFlat && surface && m_data->IsMipmapped(static_cast<ICGSurface*>(surface));
        picture->sprite->SetMipMap(mipmapped ? 1 : 0);
        picture->sprite->SetShown(0);
    }
    picture->shown = false;
    SFlatRect rect;
    m_areas.push_back(GetArea(name, rect) ? std::optional<SFlatRect>(rect) : std::nullopt);
    m_pictureNames.push_back(name);
    m_pictures.push_back(std::move(picture));
}

void CFlatStopMotionInstance::SetUp(int32_t framesPerPicture, int32_t loopMode, std::shared_ptr<const CFlatData> data,
                                    const std::string& name) {
    if (!data) return;
    // Lets go of the former data and pictures; the data parameter is a counted copy, so it
    // survives even when it is the data held until now.
    Reset();
    m_data = std::move(data);
    bool fromFlat = false;
    if (loopMode == kFlatLoopSingle) {
        ISurface* surface = LoadPicture(name, fromFlat);
        // Added even with a null surface, so the name is on record and ApplyCGNameReplacement can
        // give the picture a surface later.
        AddPicture(name, surface, fromFlat);
        return;
    }
    if (framesPerPicture <= 0) return;
    m_framesPerPicture = framesPerPicture;
    m_loopMode = loopMode;
    if (ISurface* surface = LoadPicture(name, fromFlat)) AddPicture(name, surface, fromFlat);
    const std::string base = common::RemoveExtension(name);
    const std::string ext = common::GetLowerExtension(name);
    // The first gap ends the run: with walk_01.png and walk_03.png present, only the first is
    // added. Past two digits the number just grows, as in walk_100.png.
    for (int32_t k = 1;; ++k) {
        const std::string numbered = common::Format("%s_%02d.%s", base, k, ext);
        ISurface* surface = LoadPicture(numbered, fromFlat);
        if (!surface) break;
        AddPicture(numbered, surface, fromFlat);
    }
}

CSpriteSurface* CFlatStopMotionInstance::PictureAt(int32_t frame) const {
    if (!m_data || m_pictures.empty()) return nullptr;
    return m_pictures[size_t(ChooseFlatPicture(frame, m_framesPerPicture, m_loopMode, int32_t(m_pictures.size())))]
        .get();
}

void CFlatStopMotionInstance::Draw(int32_t frame, const SDrawState& state) {
    if (!m_data || m_pictures.empty()) return;
    const CSpriteSurface* chosen = PictureAt(frame);
    // Four zeros stand for no area asked for, so the whole atlas rectangle is used.
    const bool wholeArea = state.AreaX == 0 && state.AreaY == 0 && state.AreaWidth == 0 && state.AreaHeight == 0;
    for (size_t i = 0; i < m_pictures.size(); ++i) {
        CSpriteSurface& picture = *m_pictures[i];
        const bool shown = &picture == chosen;
        picture.shown = shown;
        if (picture.sprite) picture.sprite->SetShown(shown ? 1 : 0);
        if (!m_areas[i]) {
            picture.Draw(state);
            continue;
        }
        const SFlatRect& r = *m_areas[i];
        SDrawState placed = state;
        if (wholeArea) {
            placed.AreaX = r.x;
            placed.AreaY = r.y;
            placed.AreaWidth = r.width;
            placed.AreaHeight = r.height;
        } else {
            // The asked area is relative to the picture, so it is shifted into the atlas and keeps
            // its own size: AreaX 10 in a rectangle at x 64 reads from 74.
            placed.AreaX = int32_t(int64_t(r.x) + state.AreaX);
            placed.AreaY = int32_t(int64_t(r.y) + state.AreaY);
        }
        picture.Draw(placed);
    }
    m_shownFrame = frame;
}

void CFlatStopMotionInstance::SetShown(bool shown) {
    for (auto& picture : m_pictures) {
        picture->shown = shown;
        if (picture->sprite) picture->sprite->SetShown(shown ? 1 : 0);
    }
}

void CFlatStopMotionInstance::SubmitPictures() {
    for (auto& picture : m_pictures) picture->AddToDrawList();
}

void CFlatStopMotionInstance::ApplyCGNameReplacement(const std::string& name) {
    // Compared in the normal form, as every flat name is looked up.
    const std::string wanted = NormaliseFlatName(name);
    for (size_t i = 0; i < m_pictures.size(); ++i) {
        if (NormaliseFlatName(m_pictureNames[i]) != wanted) continue;
        bool fromFlat = false;
        ISurface* surface = LoadPicture(name, fromFlat);
        CSpriteSurface& picture = *m_pictures[i];
        // Read before the surface is swapped and written back after it, so a replacement does not
        // change which picture is visible.
        const bool shown = picture.sprite && picture.sprite->Shown() != 0;
        picture.SetSurface(surface);
        if (picture.sprite) {
            const bool mipmapped = fromFlat && surface && m_data->IsMipmapped(static_cast<ICGSurface*>(surface));
            picture.sprite->SetMipMap(mipmapped ? 1 : 0);
            picture.sprite->SetShown(shown ? 1 : 0);
        }
        SFlatRect rect;
        // The rectangle follows the source: a replacement clears it, and going back to the flat's
        // CG restores it.
        m_areas[i] = GetArea(name, rect) ? std::optional<SFlatRect>(rect) : std::nullopt;
    }
}

void CFlatStopMotionInstance::Suspend() {
    // Kept as well as passed on, since AddPicture gives it to pictures made while suspended.
    m_suspended = true;
    for (auto& picture : m_pictures) {
        picture->textureSuspended = true;
        if (picture->sprite) picture->sprite->ResetTexture();
    }
}

void CFlatStopMotionInstance::Resume() {
    m_suspended = false;
    for (auto& picture : m_pictures) {
        picture->textureSuspended = false;
        if (picture->sprite) picture->sprite->SetTextureSuspended(0);
    }
}

bool CFlatStopMotionInstance::HitTest(int32_t x, int32_t y, bool pixelTest) const {
    const CSpriteSurface* picture = PictureAt(m_shownFrame);
    return picture && picture->HitTest(x, y, pixelTest);
}

void CFlatStopMotionInstance::CollectSprites(std::vector<dalvet::CSprite*>& list) const {
    // The pointers stay owned by the pictures, and one is null where a picture has no sprite.
    for (const auto& picture : m_pictures) list.push_back(picture->sprite.get());
}

}  // namespace partsengine
