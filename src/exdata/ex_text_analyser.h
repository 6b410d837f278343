// Reads EX text (a file or text in memory) into a definition set, writing
// its complaints to the parse log: tokens, then includes, numbers, defines
// and script constants, then the definitions themselves.
#pragma once

#include <cstddef>
#include <string>

class IDebugFile;

namespace exfile {

class CDefineDataFactory;
class CParseLog;
class CTokenList;

class CEXTextAnalyser {
public:
    explicit CEXTextAnalyser(CParseLog* log) : m_log(log) {}
    CEXTextAnalyser(const CEXTextAnalyser&) = delete;
    CEXTextAnalyser& operator=(const CEXTextAnalyser&) = delete;
    virtual ~CEXTextAnalyser() = default;

    // constants: where script constants come from; may be null. On failure
    // the set keeps what was built before the error.
    bool ParseFile(const std::string& path, CDefineDataFactory& set, IDebugFile* constants);
    // Text in memory: #include is not expanded.
    bool ParseText(const void* data, size_t length, CDefineDataFactory& set, IDebugFile* constants);
    // The last pass, on a preprocessed list.
    bool ParseDefinitions(CTokenList& tokens, CDefineDataFactory& set);

private:
    bool RunPasses(CTokenList& tokens, CDefineDataFactory& set, IDebugFile* constants);

    CParseLog* m_log;
};

}  // namespace exfile
