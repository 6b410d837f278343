// Reads EX text (a file or text in memory) into a definition set, writing
// its complaints to the parse log: tokens, then includes, numbers, defines
// and script constants, then the definitions themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class IDebugFile;

namespace exfile {

class CDefineDataFactory;
class CParseLog;
class CTokenList;

// What the cells a text's tables take from their columns' defaults may
// make, counted at kDefaultCellCharge a cell and the bytes of the strings it
// copies: a row of one cell fills every other column, and a cell two bytes
// of text copies its default string, so a text of a few KB made a table of
// millions of cells. A parse (one file, its includes and pieces with it)
// that passes it fails at the cell that would.
inline constexpr int64_t kMaxDefaultCellBytes = int64_t(64) << 20;
inline constexpr int64_t kDefaultCellCharge = 192;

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
