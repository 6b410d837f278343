// A stand-in for the drawables' material bindings: one binding per material,
// none for a null material, and none resolved for a material named
// "unbound". Meshes with UV set 3 get a second binding.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "scene3d/data/const_mesh_list.h"
#include "scene3d/data/poly_material.h"

namespace scene3dtest {

class CBindingDouble final : public varrowengine::IMeshDrawBinding {
public:
    CBindingDouble(std::string materialName, int32_t bindingOption)
        : name(std::move(materialName)), option(bindingOption) {}
    std::string name;
    int32_t option;
    // The sub-material it was resolved for, -1 for the material itself.
    int32_t subMaterial = -1;
    bool secondary = false;
};

class CBindingFactoryDouble final : public varrowengine::IMeshBindingFactory {
public:
    std::unique_ptr<varrowengine::IMeshDrawBinding> MakeBinding(const varrowengine::CPolyMaterial* material,
                                                                int32_t option) override {
        ++made;
        if (!material) return nullptr;
        return std::make_unique<CBindingDouble>(material->GetName(), option);
    }
    void ResolveBindings(varrowengine::IMeshDrawBinding& material, int32_t /*subMaterial*/, bool uv3,
                         varrowengine::IMeshDrawBinding*& primary,
                         varrowengine::IMeshDrawBinding*& secondary) override {
        auto& binding = static_cast<CBindingDouble&>(material);
        primary = binding.name == "unbound" ? nullptr : &binding;
        secondary = uv3 ? &binding : nullptr;
    }
    std::atomic<int> made{0};
};

}  // namespace scene3dtest
