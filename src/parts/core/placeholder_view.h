// The view that stands for a type whose module has not registered one.
#pragma once

#include <cstdint>

#include "parts/core/gui_view.h"

namespace partsengine {

class CPlaceholderView final : public common::SuicideRefCounter<CGUIView> {
public:
    // Registers the component as the observer of the view's events, as
    // every view does.
    CPlaceholderView(CGUIComponent& component, int32_t type);
    ~CPlaceholderView() override = default;

    // The parts view keeps the kind asked for each state; 18 without one.
    void PrepareSprite(int32_t kind, int32_t state);

    int32_t GetType(int32_t state) override;
    int32_t GetViewType() override { return m_type; }
    void OnEvent(IEventSender*, IEventArgs*) override {}
    void OnDescendantEvent(CGUIComponent*, IEventSender*, IEventArgs*) override {}
    uint32_t GetHeardDescendantEvents() override { return 0; }
    void Update(int32_t, const SDrawState&, int32_t, int32_t) override {}
    bool HasFocus() override { return false; }
    void SetFocus(bool) override {}
    void GetSize(int32_t& width, int32_t& height, int32_t) override { width = height = 0; }
    int32_t GetWidth(int32_t) override { return 0; }
    int32_t GetHeight(int32_t) override { return 0; }
    float GetScaleX(int32_t) override { return 1.0f; }
    float GetScaleY(int32_t) override { return 1.0f; }
    void SetState(int32_t) override {}
    int32_t GetState() override { return 1; }
    void BeginTextInput() override {}
    void EndTextInput() override {}
    void CollectInputTargets(std::vector<CPartsController*>&, std::vector<CPartsController*>&, bool) override {}
    void CollectParts(std::vector<CLLParts*>&, bool) override {}
    bool HitTest(int32_t, int32_t, bool) override { return false; }
    bool IsCursorOn() override { return false; }
    void SuspendTexture() override {}
    void ResumeTexture() override {}
    bool SaveModel(fileimage::CFileImageMaker&) override { return false; }
    // Refused as the record is: a written template would lose the view's
    // properties.
    bool DumpModel(const std::string&, std::string&, const SDumpContext&) override { return false; }

    CEventSubject& Subject() { return m_subject; }

private:
    int32_t m_type;
    int32_t m_kinds[3] = {};
    CEventSubject m_subject;
};

}  // namespace partsengine
