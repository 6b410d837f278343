// The 3D engine's error report. The 3D modules run on the main thread and
// on the engine's worker thread, but only the main thread may show a
// notice: a text reported there is shown at once, a text reported on any
// other thread waits in a queue and is shown, before the text that comes
// next, by the next report made on the main thread.
#pragma once

#include <string>

namespace varrowengine {

// Always false, so that a failing step can return it.
bool ReportError(const std::string& text);

}  // namespace varrowengine
