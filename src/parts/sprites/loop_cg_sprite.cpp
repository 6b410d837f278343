#include "parts/sprites/loop_cg_sprite.h"

#include <iterator>
#include <utility>

#include "cg/sprites/sprite.h"
#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "parts/core/draw_state.h"
#include "parts/core/game_texts.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/parts_names.h"
#include "parts/sprites/parts_sprite_texts.h"
#include "parts/sprites/text_sprite.h"

namespace partsengine {

namespace {

enum class ELoopCGKey { First, Count, Milliseconds, Total };

const std::string& LoopCGKey(ELoopCGKey id) {
    static const char* const utf8[] = {"开始编号", "张数", "显示ミリ秒"};
    static_assert(std::size(utf8) == size_t(ELoopCGKey::Total));
    static const CGameTexts<size_t(ELoopCGKey::Total)> texts(utf8);
    return texts[size_t(id)];
}

// What loading a sequence of that many pictures charges; a count no
// sequence may hold is refused unmade and charges nothing.
int64_t LoopPicturesCharge(int32_t count) {
    return count > 0 && count <= kMaxLoopCGPictures ? int64_t(count) * kLoopCGPictureCharge : 0;
}

}  // namespace

bool ChargeLoopCGs(const std::string& pattern, int32_t first, int32_t count, const char* kind, const char* what,
                   const char* made) {
    if (count <= 0 || count > kMaxLoopCGPictures) return true;
    // A GUI state load holds the pictures of all its loops together: a
    // record of a few dozen bytes names 10,000 of them.
    if (!ChargeState(LoopPicturesCharge(count))) {
        WriteLogString(
            common::Format("%s %s: %d pictures refused: past what the %s may make", kind, what, count, made));
        return false;
    }
    for (int64_t n = first; n < int64_t(first) + count; ++n)
        if (!ChargeShownCG(common::Format(pattern, n), kind, what, made)) return false;
    return true;
}

CLoopCGSprite::CLoopCGSprite() = default;
CLoopCGSprite::~CLoopCGSprite() = default;

CSpriteSurface* CLoopCGSprite::CurrentFrame() const {
    if (m_index < 0 || size_t(m_index) >= m_frames.size()) return nullptr;
    return m_frames[size_t(m_index)].get();
}

// ---- the sprite operations

void CLoopCGSprite::Update() {
    if (!m_everyFramePlaced) {
        for (const std::unique_ptr<CSpriteSurface>& frame : m_frames) frame->AddToDrawList();
        return;
    }
    // The others reached by a drawing are hidden; those past a picture
    // without a sprite are handed on as they stand.
    if (m_shownIndex >= 0) m_frames[size_t(m_shownIndex)]->AddToDrawList();
    for (size_t i = m_drawable; i < m_frames.size(); ++i) m_frames[i]->AddToDrawList();
}

void CLoopCGSprite::PlaceEveryFrame(const SDrawState& state) {
    for (size_t i = 0; i < m_drawable; ++i) {
        CSpriteSurface& frame = *m_frames[i];
        const bool current = i == size_t(m_index);
        frame.shown = current;
        frame.sprite->SetShown(current ? 1 : 0);
        frame.Draw(state);
    }
    m_shownIndex = m_index >= 0 && size_t(m_index) < m_drawable ? m_index : -1;
    m_everyFramePlaced = true;
    m_othersPlaced = true;
}

void CLoopCGSprite::Draw(SDrawState& state) {
    state.AreaX = m_area.pos.x;
    state.AreaY = m_area.pos.y;
    state.AreaWidth = m_area.size.width;
    state.AreaHeight = m_area.size.height;
    if (!m_everyFramePlaced) {
        PlaceEveryFrame(state);
    } else {
        // A sequence of thousands of pictures shows one: a frame places that
        // one alone and hides the one it replaces.
        const int32_t current = m_index >= 0 && size_t(m_index) < m_drawable ? m_index : -1;
        if (m_shownIndex >= 0 && m_shownIndex != current) {
            CSpriteSurface& before = *m_frames[size_t(m_shownIndex)];
            before.shown = false;
            before.sprite->SetShown(0);
        }
        if (current >= 0) {
            CSpriteSurface& frame = *m_frames[size_t(current)];
            frame.shown = true;
            frame.sprite->SetShown(1);
            frame.Draw(state);
        }
        m_shownIndex = current;
        m_othersPlaced = false;
    }
    // Kept to place the others when they are listed. The clipping component
    // is not read by a placement, and would keep itself alive through its
    // own sprite.
    m_lastDrawn = state;
    m_lastDrawn.AlphaClipper.reset();
}

void CLoopCGSprite::SetMipmap(bool on) {
    // Asked at every frame; the pictures keep what they were given.
    if (m_mipmap == (on ? 1 : 0)) return;
    m_mipmap = on ? 1 : 0;
    for (const std::unique_ptr<CSpriteSurface>& frame : m_frames)
        if (frame->sprite) frame->sprite->SetMipMap(on ? 1 : 0);
}

bool CLoopCGSprite::HasSprite() {
    for (const std::unique_ptr<CSpriteSurface>& frame : m_frames)
        if (frame->sprite) return true;
    return false;
}

bool CLoopCGSprite::HitTest(int32_t x, int32_t y, const SDrawState& state, bool pixelTest) {
    const CSpriteSurface* frame = CurrentFrame();
    if (!frame) return false;
    SDrawState placed = state;
    Draw(placed);
    return frame->HitTest(x, y, pixelTest);
}

int32_t CLoopCGSprite::GetWidth() {
    const CSpriteSurface* frame = CurrentFrame();
    return frame ? ClipSurfaceArea(frame->GetWidth(), frame->GetHeight(), m_area).size.width : 0;
}

int32_t CLoopCGSprite::GetHeight() {
    const CSpriteSurface* frame = CurrentFrame();
    return frame ? ClipSurfaceArea(frame->GetWidth(), frame->GetHeight(), m_area).size.height : 0;
}

float CLoopCGSprite::GetScaleX() {
    const CSpriteSurface* frame = CurrentFrame();
    return frame ? frame->scaleX : 1.0f;
}

float CLoopCGSprite::GetScaleY() {
    const CSpriteSurface* frame = CurrentFrame();
    return frame ? frame->scaleY : 1.0f;
}

void CLoopCGSprite::SuspendTexture() {
    m_textureSuspended = true;
    for (const std::unique_ptr<CSpriteSurface>& frame : m_frames) frame->SuspendTexture();
}

void CLoopCGSprite::ResumeTexture() {
    m_textureSuspended = false;
    for (const std::unique_ptr<CSpriteSurface>& frame : m_frames) frame->ResumeTexture();
}

void CLoopCGSprite::Advance(int32_t milliseconds) {
    if (milliseconds < 0 || m_milliseconds < 1 || m_frames.empty()) return;
    if (m_skipNextStep) {
        m_skipNextStep = false;
        return;
    }
    const int64_t t = int64_t(milliseconds) + m_carried;
    m_carried = int32_t(t % m_milliseconds);
    m_index = int32_t((int64_t(m_index) + t / m_milliseconds) % int64_t(m_frames.size()));
    m_dirty = true;
}

void CLoopCGSprite::Restart() {
    m_skipNextStep = true;
    m_carried = 0;
    m_dirty = true;
}

void CLoopCGSprite::CollectSprites(std::vector<dalvet::CSprite*>& list) {
    // Their corners and surfaces are read as a whole drawing leaves them.
    if (m_everyFramePlaced && !m_othersPlaced) PlaceEveryFrame(m_lastDrawn);
    for (const std::unique_ptr<CSpriteSurface>& frame : m_frames) list.push_back(frame->sprite.get());
}

// ---- its own operations

bool CLoopCGSprite::SetLoopCG(const std::string& pattern, int32_t first, int32_t count, int32_t milliseconds) {
    if (pattern != m_pattern || first != m_first || count != m_count || milliseconds != m_milliseconds) {
        const int64_t end = int64_t(first) + count;
        if (int64_t(count) > kMaxLoopCGPictures) {
            // Told once for the sequence asked: a script may set it at every frame.
            const std::string refused = common::Format("%d:%s", count, pattern);
            if (std::exchange(m_refused, refused) != refused)
                WriteLogLine(common::Format("loop CG \"%s\": %d pictures are more than %d; the sequence was not loaded",
                                            pattern, count, int32_t(kMaxLoopCGPictures)));
            return false;
        }
        std::vector<std::unique_ptr<CSpriteSurface>> frames;
        for (int64_t n = first; n < end; ++n) {
            auto frame = std::make_unique<CSpriteSurface>();
            if (m_textureSuspended) frame->textureSuspended = true;
            if (!frame->LoadCG(common::Format(pattern, n), true)) return false;
            frames.push_back(std::move(frame));
        }
        m_frames = std::move(frames);
        m_drawable = 0;
        while (m_drawable < m_frames.size() && m_frames[m_drawable]->sprite) ++m_drawable;
        m_everyFramePlaced = false;
        m_shownIndex = -1;
        m_mipmap = -1;
        m_refused.clear();
        m_pattern = pattern;
        m_first = first;
        m_count = count;
        m_milliseconds = milliseconds;
    }
    m_index = 0;
    m_carried = 0;
    m_skipNextStep = true;
    m_dirty = true;
    return true;
}

void CLoopCGSprite::SetSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height) {
    const common::CRect area(x, y, width, height);
    if (area == m_area) return;
    m_area = area;
    m_dirty = true;
}

// ---- records

bool CLoopCGSprite::Save(fileimage::CFileImageMaker& maker) {
    // The writer counts what loading the record will charge.
    if (IsStateCharging()) (void)ChargeLoopCGs(m_pattern, m_first, m_count, "loop CG sprite", "record", "image");
    maker.WriteString(m_pattern);
    maker.WriteInt32(m_first);
    maker.WriteInt32(m_count);
    maker.WriteInt32(m_milliseconds);
    maker.WriteInt32(m_area.pos.x);
    maker.WriteInt32(m_area.pos.y);
    maker.WriteInt32(m_area.size.width);
    maker.WriteInt32(m_area.size.height);
    return true;
}

bool CLoopCGSprite::Load(int32_t, fileimage::CFileImageAnalyser& reader, bool suspended) {
    // Frames already loaded keep their textures as they are; new ones follow
    // the flag.
    m_textureSuspended = suspended;
    std::string pattern;
    int32_t first = 0, count = 0, milliseconds = 0, x = 0, y = 0, w = 0, h = 0;
    if (!reader.ReadString(pattern) || !reader.ReadInt32(first) || !reader.ReadInt32(count) ||
        !reader.ReadInt32(milliseconds) || !reader.ReadInt32(x) || !reader.ReadInt32(y) || !reader.ReadInt32(w) ||
        !reader.ReadInt32(h))
        return false;
    if (!ChargeLoopCGs(pattern, first, count, "loop CG sprite", "record", "image")) return false;
    SetSurfaceArea(x, y, w, h);
    return SetLoopCG(pattern, first, count, milliseconds);
}

bool CLoopCGSprite::DumpText(const std::string& prefix, std::string& out) {
    const SDumpWriter writer{&prefix, &out};
    writer.WriteLine(SpriteText(ESpriteText::CGNameKey) + " = \"" + EscapeDumpText(m_pattern) + "\"");
    writer.WriteLine(LoopCGKey(ELoopCGKey::First) + common::Format(" = %d", m_first));
    writer.WriteLine(LoopCGKey(ELoopCGKey::Count) + common::Format(" = %d", m_count));
    writer.WriteLine(LoopCGKey(ELoopCGKey::Milliseconds) + common::Format(" = %d", m_milliseconds));
    writer.WriteLine(SpriteText(ESpriteText::SurfaceAreaKey) +
                     common::Format(" = [%d, %d, %d, %d]", m_area.pos.x, m_area.pos.y, m_area.size.width,
                                    m_area.size.height));
    return true;
}

bool CLoopCGSprite::LoadEX(int32_t, const common::CEXTreeReader& tree, bool suspended) {
    m_textureSuspended = suspended;
    const common::CEXArrayReader area(tree.GetArray(SpriteText(ESpriteText::SurfaceAreaKey).c_str()));
    SetSurfaceArea(area.GetInt(0, 0), area.GetInt(1, 0), area.GetInt(2, 0), area.GetInt(3, 0));
    const std::string pattern = tree.GetString(SpriteText(ESpriteText::CGNameKey).c_str(), std::string());
    const int32_t milliseconds = tree.GetInt(LoopCGKey(ELoopCGKey::Milliseconds).c_str(), 0);
    const int32_t count = tree.GetInt(LoopCGKey(ELoopCGKey::Count).c_str(), 0);
    const int32_t first = tree.GetInt(LoopCGKey(ELoopCGKey::First).c_str(), 0);
    // A script's build of a template charges the pictures before any is
    // loaded; a longer sequence than any is refused below unmade.
    if (IsTemplateBuildCharging() && !ChargeLoopCGs(pattern, first, count, "loop CG sprite", "data", "template"))
        return false;
    // A sequence that cannot be loaded does not stop the reading.
    (void)SetLoopCG(pattern, first, count, milliseconds);
    return true;
}

}  // namespace partsengine
