// Whether the engine is inside its frame update. Views that derive a size
// from many components (the layout box) keep it for the length of one
// frame's drawing instead of walking their children at every question.
// Main thread only.
//
// The count of changes to what a frame draws: every writer of a component's
// model, view, sprites, tree or registry advances it. Beside it, the count of
// what a layer's update found that would not come out the same next frame
// (time-driven content, links to input-driven controls, pictures still
// loading, a skipped hand-off), which concerns only the layer being updated.
// A layer whose whole update left both counts where it found them, and
// which finds the change count there again, hands last frame's sprites over
// as they were instead of updating its tree.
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
}  // namespace frame_detail

// Inline: the model's mutable accessor calls it on every write.
inline void MarkDrawnChanged() { ++frame_detail::g_drawnChanges; }
inline uint64_t GetDrawnChangeCount() { return frame_detail::g_drawnChanges; }
// Called during a layer's update and hand-off only.
inline void MarkFrameUnsteady() { ++frame_detail::g_unsteadyFinds; }
inline uint64_t GetUnsteadyCount() { return frame_detail::g_unsteadyFinds; }

}  // namespace partsengine
