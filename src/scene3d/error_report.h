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

#include "foundation/few_lines.h"

namespace varrowengine {

// Always false, so that a failing step can return it.
bool ReportError(const std::string& text);

// Main thread only (elsewhere it does nothing): shows at once the texts the
// other threads' reports left waiting, as the next report would have. The
// engine calls it as it goes, once its worker has stopped, so that what its
// jobs reported is not shown by a later engine's first report.
void ShowWaitingErrors();

// The reports made on this thread while one lives are about the elements of
// one file (a model's materials, an effect's emitters): a file of thousands
// of bad elements made thousands of notices. The first few go on as they
// are; the rest are counted, and the scope's end reports one line counting
// them that names the file. Scopes nest: an inner scope counts its own
// reports, and its closing line is a report of the outer one.
class CFileReportScope {
public:
    explicit CFileReportScope(std::string fileName);
    ~CFileReportScope();
    CFileReportScope(const CFileReportScope&) = delete;
    CFileReportScope& operator=(const CFileReportScope&) = delete;

private:
    friend bool ReportError(const std::string& text);

    std::string m_fileName;
    common::CFewLines m_lines;
    CFileReportScope* m_outer;
};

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
