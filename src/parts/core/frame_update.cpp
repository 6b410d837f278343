#include "parts/core/frame_update.h"

namespace partsengine {

namespace {

int g_frameUpdateDepth = 0;
int32_t g_sizeNesting = 0;

}  // namespace

bool IsInFrameUpdate() { return g_frameUpdateDepth > 0; }

CFrameUpdateScope::CFrameUpdateScope() { ++g_frameUpdateDepth; }

CFrameUpdateScope::~CFrameUpdateScope() { --g_frameUpdateDepth; }

CSizeNestingScope::CSizeNestingScope() : m_tooDeep(++g_sizeNesting > kMaxSizeNesting) {}

CSizeNestingScope::~CSizeNestingScope() { --g_sizeNesting; }

}  // namespace partsengine
