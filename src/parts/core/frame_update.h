// Whether the engine is inside its frame update. Views that derive a size
// from many components (the layout box) keep it for the length of one
// frame's drawing instead of walking their children at every question.
// Main thread only.
#pragma once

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

}  // namespace partsengine
