// Whether the engine is inside its frame update. Views that derive a size
// from many components (the layout box) keep it for the length of one
// frame's drawing instead of walking their children at every question.
// Main thread only.
//
// The counts of changes to what a frame draws: every writer of a component's
// model, view, sprites, tree or registry advances one. A component's own
// values mark its layer; what cannot name a layer marks every layer (the
// engine's count). Beside them, the count of what a layer's update found
// that would not come out the same next frame (time-driven content, links
// to input-driven controls, pictures still loading, a skipped hand-off),
// which concerns only the layer being updated. A layer whose whole update
// left its counts where it found them, and which finds its own and the
// engine's change counts there again, hands last frame's sprites over as
// they were instead of updating its tree.
#pragma once

#include <cstdint>

namespace partsengine {

bool IsInFrameUpdate();

// Marks the frame update for its lifetime; scopes may nest.
class CFrameUpdateScope {
public:
    CFrameUpdateScope();
    ~CFrameUpdateScope();
    CFrameUpdateScope(const CFrameUpdateScope&) = delete;
    CFrameUpdateScope& operator=(const CFrameUpdateScope&) = delete;
};

namespace frame_detail {
inline uint64_t g_drawnChanges = 0;
inline uint64_t g_unsteadyFinds = 0;
// The own change count of the layer whose update runs, null between updates.
inline uint64_t* g_updatingLayerChanges = nullptr;
}  // namespace frame_detail

// A change every layer must take: the tree, the registry, the layers, or a
// writer that cannot name its layer.
inline void MarkDrawnChanged() { ++frame_detail::g_drawnChanges; }
// A sprite's writer knows no component. Inside a layer's update what it
// writes belongs to that layer, which walks only its own tree; outside one
// (a script's call) every layer takes it.
inline void MarkSpriteChanged() {
    if (frame_detail::g_updatingLayerChanges)
        ++*frame_detail::g_updatingLayerChanges;
    else
        ++frame_detail::g_drawnChanges;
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
    explicit CLayerUpdateScope(uint64_t& own) : m_previous(frame_detail::g_updatingLayerChanges) {
        frame_detail::g_updatingLayerChanges = &own;
    }
    ~CLayerUpdateScope() { frame_detail::g_updatingLayerChanges = m_previous; }
    CLayerUpdateScope(const CLayerUpdateScope&) = delete;
    CLayerUpdateScope& operator=(const CLayerUpdateScope&) = delete;

private:
    uint64_t* m_previous;
};
// Called during a layer's update and hand-off only.
inline void MarkFrameUnsteady() { ++frame_detail::g_unsteadyFinds; }
inline uint64_t GetUnsteadyCount() { return frame_detail::g_unsteadyFinds; }

}  // namespace partsengine
