// An effect read from EX text and its top-level emitter instances, built,
// updated and drawn the way the effect view does it, for the particle tests
// that look at emitters without a view.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "exdata/ex_create.h"
#include "scene3d/particles/particle.h"
#include "tools/scene3d/particle_effect_writer.h"

namespace particletest {

struct STestEffect {
    std::unique_ptr<varrowengine::CParticleEffect> effect;
    std::vector<std::unique_ptr<varrowengine::CEmitterInstance>> top;

    // The text read as the effect "fx"; false when it does not load.
    bool Load(const scene3dtools::SEffectText& text) {
        const std::string ex = scene3dtools::WriteEffectEXText(text);
        const common::CInterfacePtr<IEXReader> reader = exfile::CreateTextEXReader(ex.data(), ex.size());
        effect = std::make_unique<varrowengine::CParticleEffect>("fx");
        return effect->LoadFromEX(reader.Get());
    }

    // One instance for each emitter of the effect, as the view builds them.
    bool CreateEmitters(varrowengine::SParticleBuild build = {}) {
        build.effect = effect.get();
        return varrowengine::CreateTopLevelEmitters(build, top);
    }

    // The frame's draw items, as the view makes them.
    bool BuildDrawItems(float t, const varrowengine::SParticleOwner& owner, const varrowengine::SParticleCamera& camera,
                        varrowengine::CParticleBatchList& batches, varrowengine::SParticleModelFrame* models = nullptr) {
        return varrowengine::BuildTopLevelDrawItems(top, t, owner, *effect, camera, batches, models);
    }
};

}  // namespace particletest
