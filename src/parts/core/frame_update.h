// Whether the engine is inside its frame update. Views that derive a size
// from many components (the layout box) keep it for the length of one
// frame's drawing instead of walking their children at every question.
// Main thread only.
//
// The counts of changes to what a frame draws. A component's own values
// mark the component itself in its layer (see CGUIComponent::MarkChanged):
// the layer updates only the marked components' subtrees. What cannot name
// a component marks its whole layer, or every layer (the engine's count).
// Inside a component's update or hand-over, what its sprites mark and what
// it finds unsteady (time-driven content, links to input-driven controls,
// pictures still loading, a skipped hand-off) mark that component for the
// next frame, which updates it again. A layer with nothing marked, whose own
// and the engine's counts stand where its last update left them, hands last
// frame's sprites over as they were.
#pragma once

#include <cstdint>

namespace partsengine {

bool IsInFrameUpdate();
// Counts the frame updates: each outermost scope takes the next number.
uint64_t FrameUpdateNumber();

// Marks the frame update for its lifetime; scopes may nest.
class CFrameUpdateScope {
public:
    CFrameUpdateScope();
    ~CFrameUpdateScope();
    CFrameUpdateScope(const CFrameUpdateScope&) = delete;
    CFrameUpdateScope& operator=(const CFrameUpdateScope&) = delete;
};

// Sizes that follow other components' sizes (a layout box's, a user
// component's) ask those in turn, one inside the other as deep as the
// components nest, and a saved state may nest a hundred thousand of them,
// or list them in a ring: a size is worked out at most this many questions
// deep, as the update pass goes at most this deep.
inline constexpr int32_t kMaxSizeNesting = 1000;

// One question for a size that asks others, for its lifetime.
class CSizeNestingScope {
public:
    CSizeNestingScope();
    ~CSizeNestingScope();
    CSizeNestingScope(const CSizeNestingScope&) = delete;
    CSizeNestingScope& operator=(const CSizeNestingScope&) = delete;
    // Inside kMaxSizeNesting others: the size is not worked out.
    bool TooDeep() const { return m_tooDeep; }

private:
    bool m_tooDeep;
};

class CGUIComponent;

namespace frame_detail {
inline uint64_t g_drawnChanges = 0;
inline uint64_t g_unsteadyFinds = 0;
// The own change count of the layer whose update runs, null between
// updates, and how many of them named a component.
inline uint64_t* g_updatingLayerChanges = nullptr;
inline const uint64_t* g_updatingLayerComponentMarks = nullptr;
// The component of the layer's tree whose update or hand-over runs.
inline CGUIComponent* g_updatingComponent = nullptr;
// Counts the components' passes: each pass takes the next number.
inline uint64_t g_componentPasses = 0;
// Counts the layers' updates: each takes the next number, which the frame
// check's whole pass of that layer shares.
inline uint64_t g_layerUpdates = 0;
// Marks g_updatingComponent for the next frame: false without one, or
// when it cannot name its layer.
bool MarkUpdatingComponent();
}  // namespace frame_detail

// A change every layer must take: the tree, the registry, the layers, or a
// writer that cannot name its layer.
inline void MarkDrawnChanged() { ++frame_detail::g_drawnChanges; }
// A sprite's writer knows no component. Inside a component's update it is
// that component's; elsewhere in a layer's update it belongs to that layer,
// which walks only its own tree; outside one (a script's call) every layer
// takes it.
inline void MarkSpriteChanged() {
    if (frame_detail::g_updatingComponent && frame_detail::MarkUpdatingComponent()) return;
    if (frame_detail::g_updatingLayerChanges)
        ++*frame_detail::g_updatingLayerChanges;
    else
        ++frame_detail::g_drawnChanges;
}
// The same without the marks that named a component of the layer: what
// moves a focus or the tree moves this one.
inline uint64_t GetWholeChangeCount() {
    return frame_detail::g_drawnChanges +
           (frame_detail::g_updatingLayerChanges
                ? *frame_detail::g_updatingLayerChanges - *frame_detail::g_updatingLayerComponentMarks
                : 0);
}
// The engine-wide count, plus the updating layer's own inside its update.
inline uint64_t GetDrawnChangeCount() {
    return frame_detail::g_drawnChanges +
           (frame_detail::g_updatingLayerChanges ? *frame_detail::g_updatingLayerChanges : 0);
}
// A layer's own count and the engine-wide one: unchanged only when neither moved.
inline uint64_t GetLayerChangeCount(uint64_t own) { return frame_detail::g_drawnChanges + own; }

// Names the layer whose update runs for the scope's lifetime.
class CLayerUpdateScope {
public:
    CLayerUpdateScope(uint64_t& own, const uint64_t& componentMarks)
        : m_previous(frame_detail::g_updatingLayerChanges),
          m_previousMarks(frame_detail::g_updatingLayerComponentMarks),
          m_component(frame_detail::g_updatingComponent) {
        frame_detail::g_updatingLayerChanges = &own;
        frame_detail::g_updatingLayerComponentMarks = &componentMarks;
        frame_detail::g_updatingComponent = nullptr;
    }
    ~CLayerUpdateScope() {
        frame_detail::g_updatingLayerChanges = m_previous;
        frame_detail::g_updatingLayerComponentMarks = m_previousMarks;
        frame_detail::g_updatingComponent = m_component;
    }
    CLayerUpdateScope(const CLayerUpdateScope&) = delete;
    CLayerUpdateScope& operator=(const CLayerUpdateScope&) = delete;

private:
    uint64_t* m_previous;
    const uint64_t* m_previousMarks;
    CGUIComponent* m_component;
};
// Names the component whose update or hand-over runs for the scope's
// lifetime.
class CComponentUpdateScope {
public:
    explicit CComponentUpdateScope(CGUIComponent* component) : m_previous(frame_detail::g_updatingComponent) {
        frame_detail::g_updatingComponent = component;
    }
    ~CComponentUpdateScope() { frame_detail::g_updatingComponent = m_previous; }
    CComponentUpdateScope(const CComponentUpdateScope&) = delete;
    CComponentUpdateScope& operator=(const CComponentUpdateScope&) = delete;

private:
    CGUIComponent* m_previous;
};
// Called during a layer's update and hand-off only: the component being
// updated takes it when there is one.
inline void MarkFrameUnsteady() {
    if (frame_detail::g_updatingComponent && frame_detail::MarkUpdatingComponent()) return;
    ++frame_detail::g_unsteadyFinds;
}
inline uint64_t GetUnsteadyCount() { return frame_detail::g_unsteadyFinds; }

}  // namespace partsengine
