/*
 * Points the process-wide game folder and main system at a temporary folder and fakes for the
 * length of one test. Archives written through the fixture land in that folder, and failures
 * logged through the fake log stay in memory until a test takes them. The free functions turn
 * loaded entries, name lists and expected log lines into plain strings, so tests can compare
 * values directly.
 */
#include "qpk_fixture.h"

#include "foundation/imemory.h"
#include "foundation/logline.h"
#include "foundation/qpk/qpk_interfaces.h"
#include "foundation/strings.h"

namespace qpktest {

void CArchiveTest::SetUp() {
    // Saved before it is overwritten, since TearDown puts this value back.
    m_oldGameFolder = mainsystem::GetGameFolder();
    mainsystem::SetGameFolder(m_dir.InternalPath());
    m_system.Register(kIID_IOutputLog, static_cast<IOutputLog*>(&m_log));
    m_system.Register(kIID_IVant0Ini, static_cast<IVant0Ini*>(&m_ini));
    mainsystem::SetMainSystem(&m_system);
}

void CArchiveTest::TearDown() {
    ResetOutputLog();
    // The fake system holds pointers to this fixture's members, so it must be withdrawn before
    // they are destroyed.
    mainsystem::SetMainSystem(nullptr);
    mainsystem::SetGameFolder(m_oldGameFolder);
}

void CArchiveTest::WriteArchive(const std::string& fileName, const qpktools::CQPKWriter& writer) const {
    m_dir.WriteFile(fileName, writer.Build());
}

void CArchiveTest::WriteRaw(const std::string& fileName, const std::string& bytes) const {
    m_dir.WriteFile(fileName, bytes);
}

// Clearing the log makes each call return only what came after the previous one. A text without a
// final line feed fails the test but still loses its last byte.
std::vector<std::string> CArchiveTest::TakeLog() {
    std::vector<std::string> lines;
    for (const std::string& text : m_log.texts) {
        EXPECT_FALSE(text.empty() || text.back() != '\n') << text;
        lines.push_back(text.empty() ? text : text.substr(0, text.size() - 1));
    }
    m_log.texts.clear();
    return lines;
}

std::string LoadText(IQPKFile& archive, const char* name, uint32_t limit) {
    IMemory* block = archive.LoadEx(name, limit);
    if (!block) return "<null>";
    // Copied by size before the block is released, so zero bytes survive and an empty entry gives
    // "" rather than "<null>".
    const std::string text(reinterpret_cast<const char*>(block->GetBuffer()), static_cast<size_t>(block->GetSize()));
    block->Release();
    return text;
}

std::vector<std::string> EntryNames(IQPKFile& archive) {
    std::vector<std::string> names;
    common::CStringWrapper name;
    for (int i = 0; i < archive.GetEntryCount(); ++i) {
        archive.GetEntryName(&name, i);
        names.emplace_back(name.GetString());
    }
    return names;
}

std::vector<std::string> ResultNames(IQPKFile& archive) {
    std::vector<std::string> names;
    common::CStringWrapper name;
    for (int i = 0; i < archive.GetResultCount(); ++i) {
        archive.GetResultName(&name, i);
        names.emplace_back(name.GetString());
    }
    return names;
}

namespace {
// Only the fixed text is converted; the path goes in unchanged, so callers pass it in the log's
// own encoding.
std::string Line(const char* before, const std::string& path, const char* after) {
    return testsupport::Cp(before) + path + testsupport::Cp(after);
}
}  // namespace

std::string OpenFailedLine(const std::string& path) {
    return Line("QPK文件のオープンに失敗しました。【", path, "】");
}
std::string VersionFailedLine(const std::string& path) {
    return Line("QPK文件のバージョン确认に失敗しました【", path, "】");
}
std::string HeaderFailedLine(const std::string& path) {
    return Line("QPK文件のヘッダ解析に失敗しました。【", path, "】");
}
std::string EntryInfoFailedLine(const std::string& path) {
    return Line("QPK文件の文件インフォ解析に失敗しました。【", path, "】");
}

}  // namespace qpktest
