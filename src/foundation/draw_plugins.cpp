/*
 * Keeps one process-wide host pointer, null until set; it is not owned.
 */
#include "foundation/draw_plugins.h"

namespace drawplugins {

namespace {

I3DPluginHost* g_host = nullptr;

}  // namespace

I3DPluginHost* Get3DPluginHost() { return g_host; }

void Set3DPluginHost(I3DPluginHost* host) { g_host = host; }

}  // namespace drawplugins
