#include "parts/core/frame_update.h"

namespace partsengine {

namespace {

int g_frameUpdateDepth = 0;

}  // namespace

bool IsInFrameUpdate() { return g_frameUpdateDepth > 0; }

CFrameUpdateScope::CFrameUpdateScope() { ++g_frameUpdateDepth; }

CFrameUpdateScope::~CFrameUpdateScope() { --g_frameUpdateDepth; }

}  // namespace partsengine
