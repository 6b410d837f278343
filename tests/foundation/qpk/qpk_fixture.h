// Shared pieces of the archive tests: a temporary game folder with the log
// line captured, archives written into it, and a script string array.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/main_system.h"
#include "support/fake_main_system.h"
#include "support/fake_string_array.h"
#include "support/temp_dir.h"
#include "tools/qpk/qpk_writer.h"

class IQPKFile;

namespace qpktest {

// The start-up settings as far as archives use them: the code file's name.
class CFakeCodeNameIni final : public IVant0Ini {
public:
    virtual ~CFakeCodeNameIni() = default;
    std::string codeName = "Game.ain";

    int GetIniFileVersion() override { return 1; }
    const char* GetGameName() override { return "game"; }
    const char* GetRegName() override { return "game"; }
    const char* GetCodeName() override { return codeName.c_str(); }
    const char* GetDLLFolder() override { return "DLL"; }
    const char* GetLoadDLL(int) override { return nullptr; }
    const char* GetSaveFolder() override { return "SaveData"; }
};

using testsupport::CFakeStringArray;

class CArchiveTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Archive files go into the game folder under plain ASCII names.
    void WriteArchive(const std::string& fileName, const qpktools::CQPKWriter& writer) const;
    void WriteRaw(const std::string& fileName, const std::string& bytes) const;

    // The log lines written since the last call, without their line feeds.
    std::vector<std::string> TakeLog();

    testsupport::CTempDir m_dir;
    testsupport::CFakeMainSystem m_system;
    testsupport::CFakeOutputLog m_log;
    CFakeCodeNameIni m_ini;

private:
    std::string m_oldGameFolder;
};

// The entry's data, "<null>" when the load fails.
std::string LoadText(IQPKFile& archive, const char* name, uint32_t limit = 0);
// Every entry name in list order.
std::vector<std::string> EntryNames(IQPKFile& archive);
// Every result name of the last search in order.
std::vector<std::string> ResultNames(IQPKFile& archive);
// The log line of an archive failure: the catalogue's text around the path.
std::string OpenFailedLine(const std::string& path);
std::string VersionFailedLine(const std::string& path);
std::string HeaderFailedLine(const std::string& path);
std::string EntryInfoFailedLine(const std::string& path);

}  // namespace qpktest
