// What the slider bar and the scroll bar views hold alike: the model and
// the orientation, the track and the bar children, the bar's drawn length,
// the position and rate last reported with Scroll, and the model's image,
// dump, load and EX read.
#pragma once

#include <cstdint>
#include <string>

#include "parts/controls/bar_view_support.h"
#include "parts/controls/bar_view_type.h"
#include "parts/controls/control_view.h"
#include "parts/core/gui_component.h"

namespace common {
class CEXTreeReader;
}
namespace fileimage {
class CFileImageAnalyser;
}

namespace partsengine {

// TModel: a CGUIBarAmounts with Save, Load, DumpText and ReadEX.
template <class TModel>
class TGUIBarView : public CGUIControlView {
public:
    bool IsVertical() const { return m_vertical; }

    // A total or display linked to another component's size follows that
    // component, whose changes (a state written, or taken from the pointer)
    // mark it alone: the bar reads the link again at every frame.
    bool IsSteady() override {
        return m_model.totalLink == 0 && m_model.displayLink == 0 && CGUIControlView::IsSteady();
    }

    void GetSize(int32_t& width, int32_t& height, int32_t) override {
        width = m_vertical ? m_model.width : m_model.length;
        height = m_vertical ? m_model.length : m_model.width;
    }
    bool SaveModel(fileimage::CFileImageMaker& maker) override { return m_model.Save(maker); }
    bool DumpModel(const std::string& indent, std::string& out, const SDumpContext& context) override {
        return m_model.DumpText(indent, out, context);
    }

    // A loaded or read bar raises neither Created nor Scroll for what it
    // loaded.
    bool LoadModel(int32_t version, fileimage::CFileImageAnalyser& reader) {
        return ReadBarModel(Subject(), m_model, m_reportedPosition, m_reportedRate,
                            [&](auto& model) { return model.Load(version, reader); });
    }
    bool ReadModelEX(const common::CEXTreeReader& tree, const SEXReadContext& context) {
        return ReadBarModel(Subject(), m_model, m_reportedPosition, m_reportedRate,
                            [&](auto& model) { return model.ReadEX(tree, context); });
    }

    // The stored amount, or the linked component's height (vertical) or
    // width.
    int32_t GetSizeLinkedValue(int32_t link, int32_t stored) {
        return partsengine::GetSizeLinkedValue(Owner().GetMap(), link, stored, m_vertical);
    }

    TModel& Model() { return m_model; }
    CGUIComponent& Background() const { return *m_background; }
    CGUIComponent& Bar() const { return *m_bar; }
    int32_t GetBarLength() const { return m_barLength; }

protected:
    TGUIBarView(CGUIComponent& owner, int32_t type) : CGUIControlView(owner, type) { m_model.partsContext = Context(); }

    // The amounts take the sizes of the components linked to them.
    void FollowSizeLinks() {
        m_model.SetTotal(GetSizeLinkedValue(m_model.totalLink, m_model.total));
        m_model.SetDisplay(GetSizeLinkedValue(m_model.displayLink, m_model.display));
    }
    // Scroll when the position or rate moved since the last report.
    void ReportMove(int32_t range) {
        ReportScroll(Subject(), m_model.position, m_model.rate, range, m_reportedPosition, m_reportedRate);
    }

    bool m_vertical = true;
    // Made by the derived view, in its own order of children.
    CGUIComponent* m_background = nullptr;
    CGUIComponent* m_bar = nullptr;
    int32_t m_minBarLength = 16;
    int32_t m_barLength = 0;
    int32_t m_reportedPosition = 0;
    float m_reportedRate = 0.0f;
    TModel m_model;
};

}  // namespace partsengine
