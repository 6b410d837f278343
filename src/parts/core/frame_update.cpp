/*
 * Keeps the nesting counters that the scope objects raise and lower.
 */
#include "parts/core/frame_update.h"

namespace partsengine {

namespace {

int g_frameUpdateDepth = 0;
uint64_t g_frameUpdates = 0;
int32_t g_sizeNesting = 0;

}  // namespace

bool IsInFrameUpdate() { return g_frameUpdateDepth > 0; }

uint64_t FrameUpdateNumber() { return g_frameUpdates; }

CFrameUpdateScope::CFrameUpdateScope() {
    // Only the step from 0 to 1 takes a number, so nested scopes share it.
    if (g_frameUpdateDepth++ == 0) ++g_frameUpdates;
}

CFrameUpdateScope::~CFrameUpdateScope() { --g_frameUpdateDepth; }

// The 1001st nested question is the first too deep.
CSizeNestingScope::CSizeNestingScope() : m_tooDeep(++g_sizeNesting > kMaxSizeNesting) {}

CSizeNestingScope::~CSizeNestingScope() { --g_sizeNesting; }

}  // namespace partsengine
