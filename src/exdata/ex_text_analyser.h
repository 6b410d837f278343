// Reads EX text (a file or text in memory) into a definition set, writing
// its complaints to the parse log.
#pragma once

#include <cstddef>
#include <string>

class IDebugFile;

namespace exfile {

class CDefineDataFactory;
class CParseLog;

class CEXTextAnalyser {
public:
    explicit CEXTextAnalyser(CParseLog* log) : m_log(log) {}
    CEXTextAnalyser(const CEXTextAnalyser&) = delete;
    CEXTextAnalyser& operator=(const CEXTextAnalyser&) = delete;
    virtual ~CEXTextAnalyser() = default;

    // constants: where script constants come from; may be null.
    bool ParseFile(const std::string& path, CDefineDataFactory& set, IDebugFile* constants);
    bool ParseText(const void* data, size_t length, CDefineDataFactory& set, IDebugFile* constants);

private:
    CParseLog* m_log;
};

}  // namespace exfile
