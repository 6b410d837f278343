#include "parts/sprites/layer3d_sprite.h"

#include <iterator>

#include "cg/sprites/sprite.h"
#include "foundation/draw_plugins.h"
#include "foundation/fileimage.h"
#include "foundation/logline.h"
#include "parts/core/game_texts.h"
#include "parts/core/gui_state_charge.h"

namespace partsengine {

namespace {

enum class ELayerText { SpriteFailed, CreateFailed, BindFailed, UnbindFailed, ReleaseFailed, Count };

const std::string& LayerText(ELayerText id) {
    static const char* const utf8[] = {
        "【３Ｄレイヤ组件】スプライトの作成に失敗しました。",
        "【３Ｄレイヤ组件】プラグインの作成に失敗しました。",
        "【３Ｄレイヤ组件】プラグインのバインドに失敗しました。",
        "【３Ｄレイヤ组件】プラグインのアンバインドに失敗しました\n",
        "【３Ｄレイヤ组件】プラグインの解放に失敗しました\n",
    };
    static_assert(std::size(utf8) == size_t(ELayerText::Count));
    static const CGameTexts<size_t(ELayerText::Count)> texts(utf8);
    return texts[size_t(id)];
}

bool Fail(ELayerText id) {
    WriteLogString(LayerText(id));
    return false;
}

}  // namespace

C3DLayerSprite::~C3DLayerSprite() { (void)Unbind(); }

void C3DLayerSprite::ClearDirty() {
    if (m_surface.sprite) (void)m_surface.sprite->BuildPlugin();
    m_dirty = false;
}

void C3DLayerSprite::Draw(SDrawState& state) {
    if (m_surface.sprite) m_surface.Draw(state);
}

void C3DLayerSprite::SetMipmap(bool on) {
    if (m_surface.sprite) m_surface.sprite->SetMipMap(on ? 1 : 0);
}

void C3DLayerSprite::CollectSprites(std::vector<dalvet::CSprite*>& list) { list.push_back(m_surface.sprite.get()); }

bool C3DLayerSprite::Bind() {
    (void)Unbind();
    if (!m_surface.CreatePixelOnlySurface(1, 1)) return Fail(ELayerText::SpriteFailed);
    I3DPluginHost* host = drawplugins::Get3DPluginHost();
    const int32_t plugin = host ? host->CreatePlugin() : -1;
    if (plugin == -1) return Fail(ELayerText::CreateFailed);
    // A plug-in that cannot be bound has no owner but this call: it goes
    // back at once rather than live in the 3D engine's list until the end.
    if (!host->BindPlugin(plugin, m_componentNumber)) {
        static_cast<void>(host->ReleasePlugin(plugin));
        return Fail(ELayerText::BindFailed);
    }
    m_plugin = plugin;
    return true;
}

bool C3DLayerSprite::Unbind() {
    if (m_plugin != -1) {
        I3DPluginHost* host = drawplugins::Get3DPluginHost();
        if (!host || !host->UnbindPlugin(m_plugin)) return Fail(ELayerText::UnbindFailed);
        if (!host->ReleasePlugin(m_plugin)) return Fail(ELayerText::ReleaseFailed);
        m_plugin = -1;
    }
    m_surface.Release();
    return true;
}

bool C3DLayerSprite::Save(fileimage::CFileImageMaker& maker) {
    const bool bound = m_plugin != -1;
    maker.WriteUInt8(bound ? 1 : 0);
    if (!bound) return true;
    I3DPluginHost* host = drawplugins::Get3DPluginHost();
    if (!host) return false;
    // The writer counts what loading the scene's state will charge.
    if (IsStateCharging()) (void)ChargeState(host->PluginStateBytes(m_plugin));
    return host->SavePluginState(m_plugin, maker);
}

bool C3DLayerSprite::Load(int32_t, fileimage::CFileImageAnalyser& reader, bool) {
    uint8_t bound = 0;
    if (!reader.ReadUInt8(bound)) return false;
    if (bound == 1) {
        if (!Bind()) return false;
        // Each layer loads a scene of its own, each within the scene's bound
        // of models: a saved state of many layers holds what they make
        // together, each scene's models made within what the load has left.
        I3DPluginHost* host = drawplugins::Get3DPluginHost();
        if (!host || !host->LoadPluginState(m_plugin, reader, StateChargeLeft()) ||
            !ChargeState(host->PluginStateBytes(m_plugin)))
            return false;
    } else {
        (void)Unbind();
    }
    m_dirty = true;
    return true;
}

}  // namespace partsengine
