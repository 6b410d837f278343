// The view factory entry of a bar control (scroll bar or slider bar): one
// class serves the vertical type and, turned horizontal after it is made,
// the horizontal type; a load or EX read marks the control created and takes
// the loaded position and rate as already reported, so that neither Created
// nor Scroll follows; linked components read its position and rate.
#pragma once

#include <cstdint>

#include "parts/controls/control_view_type.h"
#include "parts/core/event_subject.h"
#include "parts/core/view_factory.h"

namespace partsengine {

// The load or read of a bar's model through its view: the model's result.
template <class TModel, class TRead>
bool ReadBarModel(CEventSubject& subject, TModel& model, int32_t& reportedPosition, float& reportedRate, TRead read) {
    subject.SetCreated();
    if (!read(model)) return false;
    reportedPosition = model.position;
    reportedRate = model.rate;
    return true;
}

// TView: made from the owning component, SetHorizontal, LoadModel,
// ReadModelEX and Model() with position and rate.
template <class TView>
struct TBarViewType {
    static CGUIView* Create(CGUIComponent& component, int32_t type) {
        auto* view = new TView(component);
        if (type == s_horizontalType) view->SetHorizontal();
        return view;
    }
    static bool Load(CGUIView& view, int32_t dataVersion, fileimage::CFileImageAnalyser& reader) {
        return static_cast<TView&>(view).LoadModel(dataVersion, reader);
    }
    static bool ReadEX(CGUIView& view, const common::CEXTreeReader& tree, const SEXReadContext& context, int32_t,
                       int32_t) {
        return static_cast<TView&>(view).ReadModelEX(tree, context);
    }
    static int32_t Position(CGUIView& view) { return static_cast<TView&>(view).Model().position; }
    static float Rate(CGUIView& view) { return static_cast<TView&>(view).Model().rate; }

    // Main thread, at start.
    static void Register(int32_t verticalType, int32_t horizontalType) {
        s_horizontalType = horizontalType;
        SViewType entry;
        entry.create = Create;
        entry.load = Load;
        entry.readEX = ReadEX;
        entry.scrollPosition = Position;
        entry.scrollRate = Rate;
        RegisterControlViewType(verticalType, entry);
        RegisterControlViewType(horizontalType, entry);
    }

    static inline int32_t s_horizontalType = -1;
};

}  // namespace partsengine
