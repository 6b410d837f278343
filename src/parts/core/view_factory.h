// The table from which a component gets the view of a type. The view
// modules sit above this one: each fills in its types at start. Until it
// has, a type is served by a placeholder view that answers its type, size
// 0, scale 1, state 1, no focus and no hit, draws nothing, and refuses to
// save or load its record, so that an image holding it fails cleanly
// instead of carrying a record that later code could not read.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class IGraphPlugin;
namespace common {
class CEXTreeReader;
}
namespace dalvet {
class CSprite;
}
namespace fileimage {
class CFileImageAnalyser;
}

namespace partsengine {

class CGUIComponent;
class CGUIView;
struct SEXReadContext;

inline constexpr int32_t kViewTypeCount = 19;

// What the component asks of the module that serves a view type. A
// component keeps the entry that made its view, so the operations always
// meet the view class they were written for.
struct SViewType {
    // A new view (count 1) of the type for the component.
    CGUIView* (*create)(CGUIComponent& component, int32_t type) = nullptr;
    // The view's own record in a component image.
    bool (*load)(CGUIView& view, int32_t dataVersion, fileimage::CFileImageAnalyser& reader) = nullptr;
    // The "种类別信息" sub-tree of an EX definition.
    bool (*readEX)(CGUIView& view, const common::CEXTreeReader& tree, const SEXReadContext& context,
                   int32_t componentVersion, int32_t templateVersion) = nullptr;
    // After the view's record was read (the spin box takes its shown value
    // from its model).
    void (*afterRead)(CGUIView& view) = nullptr;
    // The radio-button box re-evaluates its buttons.
    void (*refreshGroup)(CGUIView& view) = nullptr;
    // The parts view: the sprite of a state becomes one of the kind.
    void (*prepareSprite)(CGUIView& view, int32_t kind, int32_t state) = nullptr;
    // Scroll bars and sliders: the scroll position that linked components
    // subtract from their position.
    int32_t (*scrollPosition)(CGUIView& view) = nullptr;
    // Scroll bars and sliders: the rate (0 to 1) by which linked components
    // multiply their alpha.
    float (*scrollRate)(CGUIView& view) = nullptr;
    // Check boxes: whether checked.
    bool (*isChecked)(CGUIView& view) = nullptr;
    // Layout boxes: the layout type; 0 hands size changes through to the
    // view and the children unchanged. Taken as 1 without the function.
    int32_t (*layoutType)(CGUIView& view) = nullptr;
    // Parts views, panels and forms: the 2D sprite that masks the components
    // naming this one as their alpha clipper.
    std::shared_ptr<dalvet::CSprite> (*clipSurface)(CGUIView& view) = nullptr;
    // The parts view: appends the 2D sprites of the state's sprite.
    void (*collectSprites)(CGUIView& view, int32_t state, std::vector<dalvet::CSprite*>& list) = nullptr;
    // The parts view: the 3D draw plug-in shown by the 3D layer sprite of
    // state 1. Set and clear answer the sprite's result; detach is true only
    // when the sprite held that plug-in.
    bool (*setDrawPlugin)(CGUIView& view, IGraphPlugin* plugin) = nullptr;
    bool (*clearDrawPlugin)(CGUIView& view) = nullptr;
    bool (*detachDrawPlugin)(CGUIView& view, IGraphPlugin* plugin) = nullptr;
};

// Types 0 to 18; other types are ignored. Main thread, at start.
void RegisterViewType(int32_t type, const SViewType& entry);
// Every type served by its placeholder again.
void ResetViewTypes();
// The entry of a type 0 to 18.
const SViewType& GetViewTypeEntry(int32_t type);
// The placeholder's entry of a type 0 to 18.
const SViewType& GetPlaceholderViewType(int32_t type);

}  // namespace partsengine
