// What the construction tests share: the sprite tests' picture modules, CG
// archive and log, a cache of their own, steps made in one line, and the
// bytes of a built surface.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cg/text/text_surface_cache.h"
#include "parts/construction/construction_cache.h"
#include "parts/sprites/construction_process.h"
#include "parts/sprites/sprite_surface.h"
#include "parts/sprites/sprites_fixture.h"

namespace constructiontest {

using partsengine::CConstructionProcess;
using partsengine::CConstructionProcessList;
using Pixel = std::array<uint8_t, 4>;

inline CConstructionProcess Create(int32_t w, int32_t h, int32_t code = 0) {
    CConstructionProcess step;
    step.command = code;
    step.dest.w = w;
    step.dest.h = h;
    return step;
}

inline CConstructionProcess CreateCG(const std::string& name) {
    CConstructionProcess step;
    step.command = 2;
    step.cgName = name;
    return step;
}

inline CConstructionProcess Fill(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b) {
    CConstructionProcess step;
    step.command = 3;
    step.dest = {x, y, 0, 0, w, h};
    step.color1.r = r;
    step.color1.g = g;
    step.color1.b = b;
    return step;
}

inline CConstructionProcess Code(int32_t code) {
    CConstructionProcess step;
    step.command = code;
    return step;
}

inline CConstructionProcessList List(std::initializer_list<CConstructionProcess> steps) {
    CConstructionProcessList list;
    for (const CConstructionProcess& step : steps) list.Add(step);
    return list;
}

inline Pixel At(ISurface* surface, int32_t x, int32_t y) { return spritestest::PixelOf(surface, x, y); }

class CConstructionFixture : public spritestest::CSpritesFixture {
protected:
    void TearDown() override {
        cache.reset();
        if (m_text) textsurface::DestroyTextSurfaceManager();
        spritestest::CSpritesFixture::TearDown();
    }

    // The text-surface service with the font pack the ini names.
    void StartText() {
        system.Register(kIID_IVant0Ini2, static_cast<IVant0Ini2*>(&ini));
        ASSERT_TRUE(textsurface::CreateTextSurfaceManager());
        m_text = true;
        ASSERT_TRUE(textsurface::LoadFontPack());
    }

    // Builds at once; the failed flag into failed.
    common::CInterfacePtr<ISurface> Build(const CConstructionProcessList& steps) {
        return cache->ExecuteConstruction(steps, failed);
    }
    common::CInterfacePtr<ISurface> Build(std::initializer_list<CConstructionProcess> steps) {
        return Build(List(steps));
    }

    std::unique_ptr<partsengine::CConstructionSurfaceCache> cache =
        std::make_unique<partsengine::CConstructionSurfaceCache>();
    bool failed = false;

private:
    bool m_text = false;
};

}  // namespace constructiontest
