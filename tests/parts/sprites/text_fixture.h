// The text tests' modules: the sprite tests' modules with the text-surface
// service started on the game's (absent) font pack, so that font type 0
// draws with the installed system font; and a text sprite to work on.
#pragma once

#include <string>

#include "cg/text/text_surface_cache.h"
#include "foundation/interface.h"
#include "parts/sprites/text_sprite.h"
#include "sprites_fixture.h"

namespace spritestest {

class CTextFixture : public CSpritesFixture {
protected:
    void SetUp() override {
        CSpritesFixture::SetUp();
        if (HasFatalFailure()) return;
        system.Register(kIID_IVant0Ini2, static_cast<IVant0Ini2*>(&ini));
        ASSERT_TRUE(textsurface::CreateTextSurfaceManager());
        m_text = true;
        ASSERT_TRUE(textsurface::LoadFontPack());
    }
    void TearDown() override {
        sprite.Reset();
        if (m_text) textsurface::DestroyTextSurfaceManager();
        CSpritesFixture::TearDown();
    }

    // Width of one character's rendered surface.
    static int32_t CharWidth(const std::string& c, const textsurface::CTextSurfaceProperty& property = {}) {
        const common::CInterfacePtr<ISurface> s = textsurface::CreateTextSurface(c, property);
        return s.IsValid() ? s->GetWidth() : 0;
    }
    static int32_t TextWidth(const std::string& text, const textsurface::CTextSurfaceProperty& property = {}) {
        int32_t w = 0;
        for (const char c : text) w += CharWidth(std::string(1, c), property);
        return w;
    }
    static int32_t Cell(int32_t size = 16) {
        textsurface::CTextSurfaceProperty p;
        p.SetSize(size);
        return p.GetCellSize();
    }

    partsengine::CTextSprite& Text() { return *sprite.Get(); }
    std::vector<std::string> RunTexts() {
        std::vector<std::string> texts;
        for (const auto& run : Text().Runs()) texts.push_back(run->GetText());
        return texts;
    }

    common::CInterfacePtr<partsengine::CTextSprite> sprite{new partsengine::CTextSprite};

private:
    bool m_text = false;
};

}  // namespace spritestest
