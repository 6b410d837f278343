// Loads one EX source into a definition set and remembers what it loaded, so
// that its reader can read the same source again. Every failed load writes
// the whole parse log, header lines included, to the log line; no notice is
// shown from here.
#pragma once

#include <cstddef>
#include <string>

#include "exdata/parse_log.h"

class IDebugFile;

namespace exfile {

class CDefineDataFactory;
struct SEXLoadBudget;

class CEXAnalyser {
public:
    CEXAnalyser() = default;
    CEXAnalyser(const CEXAnalyser&) = delete;
    CEXAnalyser& operator=(const CEXAnalyser&) = delete;
    virtual ~CEXAnalyser() = default;

    // A path that does not exist or names a folder is remembered and loads
    // nothing: a missing image is an empty source, not a failure.
    bool LoadBinaryFile(const std::string& path, CDefineDataFactory& set);
    // Remembers nothing: a reload gives an empty set.
    // With a budget, the image is also held to what is left of it, and what
    // it unpacked and made is taken off (see SEXLoadBudget).
    bool LoadBinaryMemory(const void* data, size_t length, CDefineDataFactory& set, SEXLoadBudget* budget = nullptr);
    // Only files whose extension is txtex or txt (in any case) are read; any
    // other succeeds with nothing loaded.
    bool LoadTextFile(const std::string& path, CDefineDataFactory& set, IDebugFile* constants);
    bool LoadTextMemory(const void* data, size_t length, CDefineDataFactory& set, IDebugFile* constants);
    bool LoadTextMemory(const std::string& text, CDefineDataFactory& set, IDebugFile* constants);
    // Every file of the folder and below it, sub-folders first; the first
    // failure ends the load and keeps what was read before it.
    bool LoadFolder(const std::string& folder, CDefineDataFactory& set, IDebugFile* constants);
    // The remembered source again, into the set as it is; true when there is
    // none.
    bool Reload(CDefineDataFactory& set);

    std::string TakeLog() { return m_log.TakeLog(); }
    CParseLog& GetLog() { return m_log; }

    const std::string& GetBinaryPath() const { return m_binaryPath; }
    const std::string& GetFolderPath() const { return m_folderPath; }
    const std::string& GetTextPath() const { return m_textPath; }

private:
    void ForgetSource();

    std::string m_binaryPath;
    std::string m_folderPath;
    std::string m_textPath;
    IDebugFile* m_constants = nullptr;
    CParseLog m_log;
};

}  // namespace exfile
