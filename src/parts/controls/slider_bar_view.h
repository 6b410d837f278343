// The slider bar (component types 12 vertical and 13 horizontal): a strip,
// a bar that the user drags or that jumps to a press on the strip, and a
// disabled bar shown while there is nothing to scroll. Pictures come from a
// flat, else a CG, else the plain painter; a change of position is reported
// with Scroll by the next update that finds the slider visible.
#pragma once

#include <cstdint>
#include <string>

#include "parts/controls/bar_view.h"
#include "parts/controls/slider_bar_model.h"

namespace partsengine {

class CGUIPartsView;

class CGUISliderBarView final : public TGUIBarView<CGUISliderBarModel> {
public:
    // Vertical; the factory turns a type-13 view horizontal.
    explicit CGUISliderBarView(CGUIComponent& owner);
    ~CGUISliderBarView() override = default;

    int32_t GetType(int32_t) override { return m_vertical ? 12 : 13; }
    int32_t GetViewType() override { return m_vertical ? 12 : 13; }
    void SetHorizontal() { m_vertical = false; }

    void Update(int32_t time, const SDrawState& drawState, int32_t growWidth, int32_t growHeight) override;
    // Key events of the strip and the bar drive the slider; every event is
    // raised on the view's subject first.
    void OnEvent(IEventSender* sender, IEventArgs* args) override;

    CGUIComponent& DisabledBar() const { return *m_disabledBar; }

private:
    int32_t ComputeBarLength();
    void BuildBarStates();
    void BuildDisabledBar();
    void BuildBarState(CGUIComponent& target, int32_t state, bool disabled);
    void BuildBackground();
    void SyncLinkedValues(const SDrawState& drawState);
    void LayoutChildren();
    void OnPress(IEventSender* sender, int32_t key);
    void OnDrag(IEventSender* sender, int32_t key);
    void OnRelease(IEventSender* sender, int32_t key);
    bool FromStripOrBar(IEventSender* sender) const;
    // The strip's length less the bar's.
    int32_t Travel() const;

    CGUIComponent* m_disabledBar;
    int32_t m_pressCoord = 0;
    float m_pressRate = 0.0f;
};

// Fills the view factory's types 12 and 13 with the slider bar.
void RegisterSliderBarView();

}  // namespace partsengine
