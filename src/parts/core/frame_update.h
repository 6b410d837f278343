// Whether the engine is inside its frame update. Views that derive a size
// from many components (the layout box) keep it for the length of one
// frame's drawing instead of walking their children at every question.
// Main thread only.
//
// The count of changes to what a frame draws: every writer of a component's
// model, view, sprites, tree or registry advances it, and so does anything
// of a frame that would not come out the same next frame (time-driven
// content, links to input-driven controls, pictures still loading, a skipped
// hand-off). A layer whose whole update left the count where it found it,
// and which finds it there again, hands last frame's sprites over as they
// were instead of updating its tree.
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
}  // namespace frame_detail

// Inline: the model's mutable accessor calls it on every write.
inline void MarkDrawnChanged() { ++frame_detail::g_drawnChanges; }
inline uint64_t GetDrawnChangeCount() { return frame_detail::g_drawnChanges; }

}  // namespace partsengine
