// The view factory entry of a plain control (button, check box): made from
// its owning component alone, its model loaded from the component image by
// version and read from the EX tree alone. A restored control was created
// before it was saved, so a load marks it created and Created does not
// follow.
#pragma once

#include <cstdint>

#include "parts/core/view_factory.h"

namespace partsengine {

// Every control view's entry goes in through here: a control has no sprite
// of its own, and what draws it (its bounds, the engine's statistics) is
// the sprites of the parts views it collects, in states 1, 2 and 3.
void RegisterControlViewType(int32_t type, SViewType entry);

// TView: made from the owning component, with Subject() and a Model() that
// has Load(version, reader) and ReadEX(tree).
template <class TView>
struct TControlViewType {
    static CGUIView* Create(CGUIComponent& component, int32_t) { return new TView(component); }
    static bool Load(CGUIView& view, int32_t dataVersion, fileimage::CFileImageAnalyser& reader) {
        auto& control = static_cast<TView&>(view);
        control.Subject().SetCreated();
        return control.Model().Load(dataVersion, reader);
    }
    static bool ReadEX(CGUIView& view, const common::CEXTreeReader& tree, const SEXReadContext&, int32_t, int32_t) {
        return static_cast<TView&>(view).Model().ReadEX(tree);
    }

    // Create, load and EX read filled in; the caller adds the rest.
    static SViewType Entry() {
        SViewType entry;
        entry.create = Create;
        entry.load = Load;
        entry.readEX = ReadEX;
        return entry;
    }
};

// The view factory entry of a control that loads and reads its model itself
// (it passes what it read on to its children): TView has
// LoadModel(version, reader) and ReadModelEX(tree).
template <class TView>
struct TSelfLoadingViewType {
    static CGUIView* Create(CGUIComponent& component, int32_t) { return new TView(component); }
    static bool Load(CGUIView& view, int32_t dataVersion, fileimage::CFileImageAnalyser& reader) {
        return static_cast<TView&>(view).LoadModel(dataVersion, reader);
    }
    static bool ReadEX(CGUIView& view, const common::CEXTreeReader& tree, const SEXReadContext&, int32_t, int32_t) {
        return static_cast<TView&>(view).ReadModelEX(tree);
    }

    static SViewType Entry() {
        SViewType entry;
        entry.create = Create;
        entry.load = Load;
        entry.readEX = ReadEX;
        return entry;
    }
};

}  // namespace partsengine
