// Sprite kind 29: the place of a part where a scene of the 3D engine is
// drawn. It holds a 1 x 1 picture whose 2D sprite stands in the frame's draw
// list for the scene, and the number of the draw plug-in the 3D engine made
// for it. The 3D engine binds the plug-in to the part's component number and
// hands it, through the parts engine's plug-in manager, to the state-1 3D
// layer sprite, whose 2D sprite then draws through it.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/interface.h"
#include "parts/sprites/parts_sprite.h"
#include "parts/sprites/sprite_surface.h"

namespace partsengine {

inline constexpr int32_t k3DLayerSpriteKind = 29;

class C3DLayerSprite final : public common::SuicideRefCounter<CSprite> {
public:
    explicit C3DLayerSprite(int32_t componentNumber) : m_componentNumber(componentNumber) {}
    // Unbinds first.
    ~C3DLayerSprite() override;
    C3DLayerSprite(const C3DLayerSprite&) = delete;
    C3DLayerSprite& operator=(const C3DLayerSprite&) = delete;

    int32_t GetKind() override { return k3DLayerSpriteKind; }
    bool IsDirty() override { return m_dirty; }
    // Builds the 2D sprite's draw plug-in first.
    void ClearDirty() override;
    void Update() override { m_surface.AddToDrawList(); }
    void Draw(SDrawState& state) override;
    void SetMipmap(bool on) override;
    bool HasSprite() override { return m_surface.sprite != nullptr; }
    // The scene never takes the mouse.
    bool HitTest(int32_t, int32_t, const SDrawState&, bool) override { return false; }
    int32_t GetWidth() override { return 0; }
    int32_t GetHeight() override { return 0; }
    float GetScaleX() override { return 1.0f; }
    float GetScaleY() override { return 1.0f; }
    void SuspendTexture() override {}
    void ResumeTexture() override {}
    void Advance(int32_t) override {}
    void Restart() override {}
    // A bound byte, then (bound) the plug-in's state as the 3D engine keeps it.
    bool Save(fileimage::CFileImageMaker& maker) override;
    bool Load(int32_t dataVersion, fileimage::CFileImageAnalyser& reader, bool suspended) override;
    bool DumpText(const std::string&, std::string&) override { return true; }
    bool LoadEX(int32_t, const common::CEXTreeReader&, bool) override { return true; }
    void CollectSprites(std::vector<dalvet::CSprite*>& list) override;

    // Unbinds, then makes the picture and a plug-in bound to the component
    // number; each failure leaves its log line.
    bool Bind();
    // Stops at the first failure with the number kept, so that a later call
    // tries again; releases the picture once the plug-in is gone.
    bool Unbind();
    // -1 while unbound.
    int32_t GetPluginNumber() const { return m_plugin; }
    CSpriteSurface& Surface() { return m_surface; }

private:
    int32_t m_componentNumber;
    CSpriteSurface m_surface;
    bool m_dirty = true;
    int32_t m_plugin = -1;
};

}  // namespace partsengine
