// The 3D engine's error report. The 3D modules run on the main thread and
// on the engine's worker thread, but only the main thread may show a
// notice: a text reported there is shown at once, a text reported on any
// other thread waits in a queue and is shown, before the text that comes
// next, by the next report made on the main thread (the first few texts that
// waited, and one line counting the rest). Inside a deferred scope
// the main thread queues too, and the scope's end shows everything queued as
// one notice, so the failures of one build or draw step arrive together.
#pragma once

#include <string>

namespace varrowengine {

// Always false, so that a failing step can return it.
bool ReportError(const std::string& text);

// Main thread only. Scopes nest: an inner scope's end already shows all
// that was queued, also before it began.
class CDeferredErrorScope {
public:
    CDeferredErrorScope();
    ~CDeferredErrorScope();
    CDeferredErrorScope(const CDeferredErrorScope&) = delete;
    CDeferredErrorScope& operator=(const CDeferredErrorScope&) = delete;

private:
    bool m_immediate;
};

}  // namespace varrowengine
