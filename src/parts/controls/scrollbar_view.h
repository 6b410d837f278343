// The scroll bar (component types 2 vertical and 3 horizontal): a track, an
// arrow button at each end and the bar (the thumb), kept sized, placed and
// drawn from the scroll bar model. The arrow buttons move the position by
// the click step, once at the press and again at each key repeat; the bar
// is dragged; a press on the track centres the bar on the cursor and then
// drags it. A change of position is reported with Scroll by the next update
// that finds the scroll bar visible. Without art the buttons and the bar
// are painted by plain CGs.
#pragma once

#include <cstdint>
#include <string>

#include "parts/controls/bar_view.h"
#include "parts/controls/plain_cg.h"
#include "parts/controls/scrollbar_model.h"

namespace partsengine {

class CGUIScrollbarView final : public TGUIBarView<CGUIScrollbarModel> {
public:
    // Vertical; the factory turns a type-3 view horizontal.
    explicit CGUIScrollbarView(CGUIComponent& owner);
    ~CGUIScrollbarView() override = default;

    int32_t GetType(int32_t) override { return m_vertical ? 2 : 3; }
    int32_t GetViewType() override { return m_vertical ? 2 : 3; }
    // The arrow routines and the button names of the orientation.
    void SetVertical();
    void SetHorizontal();

    void Update(int32_t time, const SDrawState& drawState, int32_t growWidth, int32_t growHeight) override;
    // Key events of the track, the bar and the buttons drive the scroll bar;
    // every event is raised on the view's subject first.
    void OnEvent(IEventSender* sender, IEventArgs* args) override;

    std::string GetBackgroundCGName() const { return m_model.GetBackgroundCGName(); }

    CGUIComponent& PrevButton() const { return *m_prev; }
    CGUIComponent& NextButton() const { return *m_next; }
    // Length less both buttons.
    int32_t GetTrack() const;

private:
    int32_t ComputeBarLength();
    void BuildButton(CGUIComponent& child, int32_t size, const std::string& cgName, const std::string& flatName,
                     CGUIPlainCG* plain);
    void BuildBar();
    void BuildBarState(int32_t state);
    void BuildBackground();
    void Synchronise(const SDrawState& drawState);
    void PlaceChildren();
    void OnPress(IEventSender* sender, int32_t key);
    void OnDrag(IEventSender* sender, int32_t key);
    void OnRepeat(IEventSender* sender, int32_t key);
    void OnRelease(IEventSender* sender, int32_t key);
    bool FromTrackOrBar(IEventSender* sender) const;

    CGUIComponent* m_prev;
    CGUIComponent* m_next;
    int32_t m_dragStart = 0;
    float m_dragStartRate = 0.0f;
    // Previous button normal, cursor over, down, disabled; then the next
    // button's four.
    CGUIPlainCG m_plain[8];
};

// Fills the view factory's types 2 and 3 with the scroll bar.
void RegisterScrollbarView();

}  // namespace partsengine
