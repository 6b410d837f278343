/*
 * Turns lists of sprites into vertex buffers and batched draw calls, and sends the result to the
 * screen directly or through a view transition. Preparing comes first: it builds textures, places
 * vertices, records where they start and how many pixels they cover, and then holds the frame to a
 * pixel budget. Drawing relies on those records, so a changed list calls for a new preparation.
 * The renderer prepares the current list before the snapshot, and a successful draw uses up the
 * preparation.
 */
#include "cg/sprites/draw_list.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "cg/sprites/frame_check.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/messages.h"

namespace dalvet {

// ------------------------------------------------------------ list

bool CSpriteList::Prepare(const common::CRect& listRect, IGraphEngine* engine) {
    m_rect = listRect;
    m_written = 0;
    for (size_t i = 0; i < m_sprites.size(); ++i) {
        FetchSpritesAhead(m_sprites, i, CSprite::EWalk::Texture);
        const std::shared_ptr<CSprite>& sprite = m_sprites[i];
        // Textures come before vertices, since vertex writing divides by the texture's size and
        // skips a sprite that has none. A sprite may pass here and still have no texture; only a
        // false result stops the list.
        if (!sprite->PrepareTexture(engine, i)) return false;
        if (const std::shared_ptr<CSprite>& mask = sprite->MaskSprite(); mask && !mask->PrepareTexture(engine, i))
            return false;
    }
    if (m_ring.empty()) {
        if (!engine) return false;
        m_ring.resize(kRingSize);
        for (SRingBuffer& ring : m_ring) {
            ring.buffer.Attach(engine->CreateVertexBuffer());
            if (!ring.buffer.IsValid()) {
                // A partly made ring is dropped whole, so the next preparation starts again from
                // an empty one.
                m_ring.clear();
                return false;
            }
        }
    }
    // One buffer per preparation in turn, so that the device never has a
    // buffer rewritten that the frame before may still be reading.
    std::rotate(m_ring.begin(), m_ring.begin() + 1, m_ring.end());
    // The rotation has moved the least recently used buffer to the back: with five buffers, one
    // comes round again at the fifth preparation after its last use.
    SRingBuffer& ring = m_ring.back();
    m_current = ring.buffer;

    const size_t count = m_sprites.size();
    m_starts.clear();
    m_covered.clear();
    m_coveredTotal = 0;
    m_drawnFrom = 0;
    if (count == 0) return true;
    const size_t need = count * kVerticesPerSprite;
    if (need > static_cast<size_t>(INT32_MAX)) return false;
    if (static_cast<size_t>(m_current->GetVertexCount()) < need) {
        // A buffer made anew holds none of the vertices the slots speak of, so they are forgotten
        // first. A shorter list reuses the larger buffer.
        ring.slots.clear();
        if (!m_current->Create(static_cast<int32_t>(need), kSpriteVertexCodes, 3, true)) return false;
    }
    if (WriteChanged(ring, static_cast<int32_t>(need))) return true;
    // After a failed write the slots may name vertices that did not reach the device; without them
    // the buffer's next turn writes its sprites afresh.
    ring.slots.clear();
    return false;
}

bool CSpriteList::WriteChanged(SRingBuffer& ring, int32_t need) {
    bool kept = false;
    auto* out = static_cast<SSpriteVertex*>(m_current->LockKeep(kept));
    if (!out) return false;
    // Vertex positions are worked out against the list's rect, so slots hold only for the same
    // rect and for contents the lock has kept.
    if (!kept || ring.rect != m_rect) ring.slots.clear();
    ring.rect = m_rect;
    std::vector<SVertexSlot>& slots = ring.slots;
    // The written vertices go to the device as one range, first to last.
    int32_t index = 0, low = need, high = 0;
    m_starts.resize(m_sprites.size());
    m_covered.resize(m_sprites.size());
    m_coveredTotal = 0;
    if (framecheck::IsOn()) return WriteAllChecked(ring, out, need);
    for (size_t i = 0; i < m_sprites.size(); ++i) {
        FetchSpritesAhead(m_sprites, i, CSprite::EWalk::Texture);
        const CSprite& sprite = *m_sprites[i];
        m_starts[i] = index;
        // A sprite without a built texture takes no place and index stays put: with the middle one
        // of three unbuilt, the starts are 0, 6 and 6, and the third sprite uses slot 1.
        if (!sprite.HasBuiltTexture()) {
            m_covered[i] = UnbuiltCover(sprite);
            m_coveredTotal += m_covered[i];
            sprite.WriteVertices(out, index, m_rect);
            continue;
        }
        const auto place = static_cast<size_t>(index / kVerticesPerSprite);
        SVertexSlot now{&sprite, sprite.VertexStamp()};
        // The pointer alone would not do, as a new sprite can get the address of one let go; its
        // stamp comes from a running counter and so differs.
        if (place < slots.size() && slots[place].sprite == now.sprite && slots[place].stamp == now.stamp) {
            m_covered[i] = slots[place].covered;
            m_coveredTotal += m_covered[i];
            index += kVerticesPerSprite;
            continue;
        }
        now.covered = sprite.CoveredPixels(m_rect);
        m_covered[i] = now.covered;
        m_coveredTotal += now.covered;
        if (place < slots.size())
            slots[place] = now;
        else
            slots.push_back(now);
        low = std::min(low, index);
        sprite.WriteVertices(out, index, m_rect);
        high = index;
    }
    // Places past the end now hold what no sprite stands for.
    slots.resize(static_cast<size_t>(index / kVerticesPerSprite));
    // Kept vertices between two written ones count too: of four sprites, writing the first and
    // third gives low 0, high 18 and 18 vertices. With nothing written low is 24 and high 0, and
    // the maximum turns -24 into 0.
    m_written = std::max(high - low, 0);
    return m_current->UnlockRange(low, m_written);
}

bool CSpriteList::WriteAllChecked(SRingBuffer& ring, SSpriteVertex* out, int32_t need) {
    // Every vertex written; each slot the shortcut would have kept is
    // compared first with what the sprite writes now.
    std::vector<SVertexSlot>& slots = ring.slots;
    ring.written.resize(static_cast<size_t>(need));
    SSpriteVertex fresh[kVerticesPerSprite];
    int32_t index = 0;
    for (size_t i = 0; i < m_sprites.size(); ++i) {
        const CSprite& sprite = *m_sprites[i];
        m_starts[i] = index;
        if (!sprite.HasBuiltTexture()) {
            m_covered[i] = UnbuiltCover(sprite);
            m_coveredTotal += m_covered[i];
            continue;
        }
        const auto place = static_cast<size_t>(index / kVerticesPerSprite);
        const SVertexSlot now{&sprite, sprite.VertexStamp(), sprite.CoveredPixels(m_rect)};
        m_covered[i] = now.covered;
        m_coveredTotal += now.covered;
        int32_t at = 0;
        sprite.WriteVertices(fresh, at, m_rect);
        // This still holds what the last checked write put at this place, so it must be compared
        // before the copy below replaces it.
        SSpriteVertex* kept = ring.written.data() + index;
        const bool keptSlot =
            place < slots.size() && slots[place].sprite == now.sprite && slots[place].stamp == now.stamp;
        if (keptSlot && (std::memcmp(kept, fresh, sizeof(fresh)) != 0 || slots[place].covered != now.covered))
            framecheck::Report("the vertices kept for " + framecheck::NameOf(&sprite) + " (draw list place " +
                               std::to_string(i) + ") are not the ones it writes");
        if (place < slots.size())
            slots[place] = now;
        else
            slots.push_back(now);
        std::memcpy(kept, fresh, sizeof(fresh));
        std::memcpy(out + index, fresh, sizeof(fresh));
        index += kVerticesPerSprite;
    }
    slots.resize(static_cast<size_t>(index / kVerticesPerSprite));
    m_written = index;
    return m_current->UnlockRange(0, m_written);
}

int64_t CSpriteList::UnbuiltCover(const CSprite& sprite) const {
    // Without a texture only a plug-in draws.
    return sprite.Plugin().IsValid() ? sprite.CoveredPixels(m_rect) : 0;
}

// Walks down from the top sprite and stops at the first that does not fit. With 100 pixels and
// covers of 50, 60 and 30 from the bottom up, 30 and 60 fit and 50 is more than the 10 left, so
// drawing starts at sprite 1 and 90 is returned. Smaller sprites further down are not tried, which
// keeps the drawn ones an unbroken range.
int64_t CSpriteList::DrawWithin(int64_t pixels) {
    m_drawnFrom = 0;
    const size_t placed = std::min({m_sprites.size(), m_starts.size(), m_covered.size()});
    if (m_coveredTotal <= pixels && placed == m_sprites.size()) return m_coveredTotal;
    int64_t covered = 0;
    for (size_t i = placed; i-- > 0;) {
        const int64_t quad = m_covered[i];
        if (quad > pixels - covered) {
            m_drawnFrom = i + 1;
            break;
        }
        covered += quad;
    }
    return covered;
}

bool CSpriteList::DrawRun(IGraphEngine* engine, const CSprite& first, int32_t start, int32_t count) const {
    // A refused draw state skips this run only.
    if (!first.ApplyDrawState(engine, m_rect)) return true;
    // The start is in vertices but the count is in sprites, at two triangles each.
    return m_current->DrawTriangles(start, count * 2);
}

bool CSpriteList::Draw(IGraphEngine* engine) {
    IVertexBuffer* buffer = m_current.Get();
    if (!buffer || !buffer->IsFilled()) return true;
    if (!buffer->Bind()) return false;
    // Only the sprites the preparation placed are drawn.
    const size_t placed = std::min(m_sprites.size(), m_starts.size());
    const CSprite* run = nullptr;
    int32_t runStart = 0, count = 0;
    for (size_t i = m_drawnFrom; i < placed; ++i) {
        FetchSpritesAhead(m_sprites, i, CSprite::EWalk::Batching);
        const std::shared_ptr<CSprite>& sprite = m_sprites[i];
        if (IGraphPlugin* plugin = sprite->Plugin().Get()) {
            // A plug-in draws by itself, so the waiting run goes out first to keep the list's
            // order, and the sprite buffer is bound again afterwards for the runs that follow.
            if (run) (void)DrawRun(engine, *run, runStart, count);
            run = nullptr;
            if (!plugin->Draw()) return false;
            if (!buffer->Bind()) return false;
        } else if (run && CSprite::IsSameDrawState(*sprite, *run)) {
            ++count;
        } else {
            // A sprite without a texture matches no other, so it ends the run and starts its own,
            // which ApplyDrawState refuses. A longer run therefore covers only neighbours whose
            // vertices lie side by side.
            if (run) (void)DrawRun(engine, *run, runStart, count);
            run = sprite.get();
            runStart = m_starts[i];
            count = 1;
        }
    }
    if (run) (void)DrawRun(engine, *run, runStart, count);
    // Sprite drawing ends: stages, shaders and blend state go back to rest.
    if (engine) engine->ResetState();
    return true;
}

// ------------------------------------------------------------ renderer

CSpriteRenderer::~CSpriteRenderer() { Clear(); }

bool CSpriteRenderer::CreateTransition() {
    Clear();
    m_transition.Attach(viewtrans::CreateViewTransition());
    return m_transition.IsValid();
}

void CSpriteRenderer::Clear() {
    m_current.ReleaseRing();
    m_snapshot.ReleaseRing();
    m_transition.Reset();
    m_prepared = 0;
    m_current.Sprites().clear();
    m_snapshot.Sprites().clear();
}

// Without a transition object this succeeds but leaves nothing prepared, and Draw then does
// nothing.
bool CSpriteRenderer::Prepare(IGraphEngine* engine, const common::CRect& listRect) {
    m_prepared = 0;
    IViewTransition* transition = m_transition.Get();
    if (!transition) return true;
    if (!m_current.Prepare(listRect, engine)) return false;
    int64_t pixels = kFrameScreensDrawn * std::max<int64_t>(listRect.size.width, 0) *
                     std::max<int64_t>(listRect.size.height, 0);
    // The current list spends the budget first and the snapshot gets the rest: at 1280 by 720 the
    // two share 64 * 921,600 = 58,982,400 pixels.
    pixels -= m_current.DrawWithin(pixels);
    size_t leftOut = m_current.LeftOut();
    if (transition->IsActive()) {
        if (!m_snapshot.Prepare(listRect, engine)) return false;
        m_snapshot.DrawWithin(pixels);
        leftOut += m_snapshot.LeftOut();
    } else {
        m_snapshot.Sprites().clear();
    }
    if (leftOut > 0 && !m_toldLeftOut) {
        m_toldLeftOut = true;
        WriteLogLine(common::Format(messages::Text(messages::Id::SpritesFrameCoversTooMuch),
                                           static_cast<int>(kFrameScreensDrawn), static_cast<unsigned long long>(leftOut)));
    }
    m_prepared = 1;
    return true;
}

bool CSpriteRenderer::Draw(IGraphEngine* engine) {
    IViewTransition* transition = m_transition.Get();
    if (!transition || !m_prepared) return true;
    if (transition->IsActive()) {
        // The snapshot is drawn as the second picture and the current list as the first, before
        // the transition's own draw. A failure on the way leaves m_prepared set.
        if (!transition->BeginSecond(engine) || !m_snapshot.Draw(engine) || !transition->EndSecond()) return false;
        if (!transition->BeginFirst(engine) || !m_current.Draw(engine) || !transition->EndFirst()) return false;
        if (!transition->Draw(engine)) return false;
    } else {
        if (!engine || !engine->Clear(0, 1.0f) || !m_current.Draw(engine)) return false;
    }
    m_prepared = 0;
    return true;
}

bool CSpriteRenderer::BeginTransition(IGraphEngine* engine, int32_t effect, int32_t option,
                                      const common::CSize& viewSize) {
    IViewTransition* transition = m_transition.Get();
    if (!transition) return false;
    // The targets come first; when they are refused, the effect is not set.
    if (!transition->SetTargets(engine, viewSize.width, viewSize.height, option)) return false;
    return transition->SetEffect(effect);
}

bool CSpriteRenderer::PrepareTransition(IGraphEngine* engine, float rate, const common::CRect& listRect) {
    IViewTransition* transition = m_transition.Get();
    if (!transition || !Prepare(engine, listRect)) return false;
    transition->SetProgress(rate);
    return true;
}

bool CSpriteRenderer::EndTransition() {
    IViewTransition* transition = m_transition.Get();
    return transition && transition->EndEffect();
}

}  // namespace dalvet
