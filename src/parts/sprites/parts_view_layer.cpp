// The parts view's accessors of the 3D layer sprite (kind 29), with the
// plug-in hand-off the parts engine's plug-in manager reaches the state-1
// sprite through, and of the movie sprite (kind 30).
#include "cg/sprites/sprite.h"
#include "video/riri_player.h"
#include "parts/sprites/layer3d_sprite.h"
#include "parts/sprites/movie_sprite.h"
#include "parts/sprites/parts_view.h"

namespace partsengine {

// Reaches the 3D layer and movie sprites in two ways. Calls that take a state prepare the sprite
// and may change its kind, while the plug-in calls look only at what state 1 holds and answer
// false if that is no 3D layer. Playing, stopping and asking for the position go on from the movie
// sprite to its player, which may be null even when the sprite is there, so SetMovie has to come
// first.
C3DLayerSprite* CGUIPartsView::Get3DLayerSprite(int32_t state) {
    return static_cast<C3DLayerSprite*>(m_parts->GetPreparedSprite(k3DLayerSpriteKind, state));
}

C3DLayerSprite* CGUIPartsView::Shown3DLayerSprite() {
    // GetSprite is used instead of GetPreparedSprite so that a plug-in call doesn't turn some
    // other sprite into a 3D layer. The kind is tested before the static_cast, which wouldn't
    // notice a wrong class.
    CSprite* sprite = m_parts->GetSprite(1);
    return sprite && sprite->GetKind() == k3DLayerSpriteKind ? static_cast<C3DLayerSprite*>(sprite) : nullptr;
}

bool CGUIPartsView::Bind3DLayer(int32_t state) {
    C3DLayerSprite* sprite = Get3DLayerSprite(state);
    return sprite && sprite->Bind();
}

bool CGUIPartsView::Unbind3DLayer(int32_t state) {
    C3DLayerSprite* sprite = Get3DLayerSprite(state);
    return sprite && sprite->Unbind();
}

int32_t CGUIPartsView::Get3DLayerPluginNumber(int32_t state) {
    C3DLayerSprite* sprite = Get3DLayerSprite(state);
    return sprite ? sprite->GetPluginNumber() : -1;
}

bool CGUIPartsView::SetSpritePlugin(IGraphPlugin* plugin) {
    C3DLayerSprite* sprite = Shown3DLayerSprite();
    return sprite && sprite->Surface().SetPlugin(plugin);
}

bool CGUIPartsView::ClearSpritePlugin() {
    C3DLayerSprite* sprite = Shown3DLayerSprite();
    return sprite && sprite->Surface().ClearPlugin();
}

bool CGUIPartsView::DetachSpritePlugin(IGraphPlugin* plugin) {
    C3DLayerSprite* sprite = Shown3DLayerSprite();
    if (!sprite || !sprite->Surface().sprite) return false;
    // The engine stops at the first part that answers true, so only the one
    // that shows the plug-in may.
    dalvet::CSprite& shown = *sprite->Surface().sprite;
    // Has to be read before DetachPlugin, after which the sprite may no longer hold the plug-in.
    // The test for null keeps a null plug-in from matching a sprite that holds none.
    const bool held = plugin && shown.Plugin().Get() == plugin;
    shown.DetachPlugin(plugin);
    return held;
}

// ---- movie sprite, kind 30

CMovieSprite* CGUIPartsView::GetMovieSprite(int32_t state) {
    return static_cast<CMovieSprite*>(m_parts->GetPreparedSprite(kMovieSpriteKind, state));
}

bool CGUIPartsView::SetMovie(const std::string& file, int32_t soundID, int32_t soundGroup, int32_t r, int32_t g,
                             int32_t b, int32_t state) {
    CMovieSprite* sprite = GetMovieSprite(state);
    return sprite && sprite->Open(file, soundID, soundGroup, r, g, b);
}

bool CGUIPartsView::ReleaseMovie(int32_t state) {
    CMovieSprite* sprite = GetMovieSprite(state);
    return sprite && sprite->ReleaseMovie();
}

bool CGUIPartsView::PlayMovie(int32_t position, int32_t state) {
    CMovieSprite* sprite = GetMovieSprite(state);
    riri::CRiriPlayer* player = sprite ? sprite->GetPlayer() : nullptr;
    return player && player->Play(position);
}

void CGUIPartsView::StopMovieAt(int32_t position, int32_t state) {
    CMovieSprite* sprite = GetMovieSprite(state);
    // Without a player the call does nothing, and the caller isn't told.
    if (riri::CRiriPlayer* player = sprite ? sprite->GetPlayer() : nullptr) player->StopAt(position);
}

bool CGUIPartsView::IsMovieEnd(int32_t state) {
    CMovieSprite* sprite = GetMovieSprite(state);
    riri::CRiriPlayer* player = sprite ? sprite->GetPlayer() : nullptr;
    // No player counts as ended, so a caller that waits for the end isn't held up by a movie that
    // has no player.
    return !player || player->IsEnd();
}

int32_t CGUIPartsView::GetMovieLength(int32_t state) {
    CMovieSprite* sprite = GetMovieSprite(state);
    // The length is asked of the sprite and the position of the player, so only the position
    // depends on a player being there.
    return sprite ? sprite->GetLength() : 0;
}

int32_t CGUIPartsView::GetMoviePosition(int32_t state) {
    CMovieSprite* sprite = GetMovieSprite(state);
    riri::CRiriPlayer* player = sprite ? sprite->GetPlayer() : nullptr;
    return player ? player->GetPosition() : 0;
}

}  // namespace partsengine
