// The parts view's accessors of the 3D layer sprite (kind 29), and the
// plug-in hand-off the parts engine's plug-in manager reaches the state-1
// sprite through.
#include "cg/sprites/sprite.h"
#include "parts/sprites/layer3d_sprite.h"
#include "parts/sprites/parts_view.h"

namespace partsengine {

C3DLayerSprite* CGUIPartsView::Get3DLayerSprite(int32_t state) {
    return static_cast<C3DLayerSprite*>(m_parts->GetPreparedSprite(k3DLayerSpriteKind, state));
}

C3DLayerSprite* CGUIPartsView::Shown3DLayerSprite() {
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
    const bool held = plugin && shown.plugin.Get() == plugin;
    shown.DetachPlugin(plugin);
    return held;
}

}  // namespace partsengine
