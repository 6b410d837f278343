#include "exdata/ex_text_analyser.h"

namespace exfile {

// The text language is not read yet: every text load fails with only its
// header lines in the log, so that a text source is never taken for an
// empty one.
bool CEXTextAnalyser::ParseFile(const std::string& /*path*/, CDefineDataFactory& /*set*/,
                                IDebugFile* /*constants*/) {
    static_cast<void>(m_log);
    return false;
}

bool CEXTextAnalyser::ParseText(const void* /*data*/, size_t /*length*/, CDefineDataFactory& /*set*/,
                                IDebugFile* /*constants*/) {
    return false;
}

}  // namespace exfile
