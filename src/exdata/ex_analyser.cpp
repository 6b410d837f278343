/*
 * Turns a file, a folder or a block of memory into definitions by handing the bytes to the binary
 * or the text analyser, which fill the caller's set. A load first forgets the previous source, and
 * a path is recorded only once its load has succeeded, so a failed load leaves nothing to reload.
 * The parse log is filled with header lines before the analyser runs, because the analyser appends
 * its own lines below them. Reload picks the loader from whichever path is set.
 */
#include "exdata/ex_analyser.h"

#include <cstdint>
#include <vector>

#include "exdata/ex_binary_analyser.h"
#include "exdata/ex_create.h"
#include "exdata/ex_text_analyser.h"
#include "foundation/filesystem.h"
#include "foundation/named_path.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/strings.h"
#include "platform/fs/file_ops.h"

namespace exfile {

using messages::Id;

namespace {

// A path whose status cannot be read counts as no plain file, so LoadBinaryFile treats it like a
// missing image.
bool IsPlainFile(const std::string& path) {
    platform::fs::SFileStatus status;
    return platform::fs::GetFileStatus(path, status) && !status.isDirectory;
}

bool IsTextExtension(const std::string& path) {
    const std::string ext = common::GetLowerExtension(path);
    return ext == "txtex" || ext == "txt";
}

}  // namespace

// Keeps at most one path set, which Reload relies on. The constants pointer is left alone, since
// Reload passes it on.
void CEXAnalyser::ForgetSource() {
    m_binaryPath.clear();
    m_folderPath.clear();
    m_textPath.clear();
}

bool CEXAnalyser::LoadBinaryFile(const std::string& path, CDefineDataFactory& set) {
    ForgetSource();
    if (!IsPlainFile(path)) {
        m_binaryPath = path;
        return true;
    }
    m_log.Clear();
    std::vector<uint8_t> bytes;
    if (!filesystem::ReadFileAll(path, bytes)) {
        m_log.AppendLogMessage(common::Format(messages::Text(Id::ExFileReadFailed), filesystem::PrintablePath(path)));
        m_log.FlushLogToOutput();
        return false;
    }
    // The file is named as for text files: the analyser's lines name only
    // definitions, and a refused image must say which file it was.
    m_log.AppendLogMessage(messages::Text(Id::ExBinaryParseFailed));
    m_log.AppendLogMessage("");
    m_log.AppendLogMessage(common::Format(messages::Text(Id::ExTextFileMarker), filesystem::PrintablePath(path)));
    CEXBinaryAnalyser analyser(&m_log);
    if (!analyser.Analyse(bytes.data(), bytes.size(), set)) {
        m_log.FlushLogToOutput();
        return false;
    }
    m_binaryPath = path;
    return true;
}

bool CEXAnalyser::LoadBinaryMemory(const void* data, size_t length, CDefineDataFactory& set, SEXLoadBudget* budget) {
    ForgetSource();
    m_log.Clear();
    m_log.AppendLogMessage(messages::Text(Id::ExBinaryParseFailed));
    CEXBinaryAnalyser analyser(&m_log);
    // Must come before Analyse, which tests these limits as it goes. Without a budget the
    // analyser's own defaults stay.
    if (budget) analyser.SetSharedLimits(budget->bodyBytes, budget->objects);
    const bool read = analyser.Analyse(data, length, set);
    if (budget) {
        // Taken off after a failure too, because the body and objects were paid for by then. With
        // 100 objects left, an image that made 30 before failing leaves 70.
        budget->bodyBytes -= analyser.GetUnpacked();
        budget->objects -= analyser.GetCreated();
        budget->passed = analyser.PassedSharedLimits();
    }
    if (!read) {
        m_log.FlushLogToOutput();
        return false;
    }
    m_log.Clear();
    return true;
}

bool CEXAnalyser::LoadTextFile(const std::string& path, CDefineDataFactory& set, IDebugFile* constants) {
    m_constants = constants;
    ForgetSource();
    // The source is already forgotten here, so a skipped file leaves no text path and a later
    // Reload does nothing.
    if (!IsTextExtension(path)) return true;
    m_log.Clear();
    m_log.AppendLogMessage(messages::Text(Id::ExTextParseFailed));
    m_log.AppendLogMessage("");
    m_log.AppendLogMessage(common::Format(messages::Text(Id::ExTextFileMarker), filesystem::PrintablePath(path)));
    CEXTextAnalyser analyser(&m_log);
    if (!analyser.ParseFile(path, set, constants)) {
        m_log.FlushLogToOutput();
        return false;
    }
    m_textPath = path;
    m_log.Clear();
    return true;
}

bool CEXAnalyser::LoadTextMemory(const void* data, size_t length, CDefineDataFactory& set, IDebugFile* constants) {
    m_constants = constants;
    ForgetSource();
    m_log.Clear();
    // Text in memory shares the header of binary data in memory.
    m_log.AppendLogMessage(messages::Text(Id::ExMemoryParseFailed));
    CEXTextAnalyser analyser(&m_log);
    if (!analyser.ParseText(data, length, set, constants)) {
        m_log.FlushLogToOutput();
        return false;
    }
    m_log.Clear();
    return true;
}

bool CEXAnalyser::LoadTextMemory(const std::string& text, CDefineDataFactory& set, IDebugFile* constants) {
    return LoadTextMemory(text.data(), text.size(), set, constants);
}

// LoadTextFile writes out the log of a file that fails, so nothing is added here. The definitions
// of all the files gather in the one set.
bool CEXAnalyser::LoadFolder(const std::string& folder, CDefineDataFactory& set, IDebugFile* constants) {
    m_constants = constants;
    ForgetSource();
    for (const std::string& file : filesystem::ListFilesRecursive(folder))
        if (!LoadTextFile(file, set, constants)) return false;
    // After the files, which each set the text path on their way.
    m_textPath.clear();
    // Set only after the loop, since each LoadTextFile call forgets the source and would wipe it.
    m_folderPath = folder;
    return true;
}

// The paths are copied into temporaries because the loaders take a reference and clear the members
// first; passing a member directly would load an empty path. The set is not emptied here, and a
// binary image fails on a name the set still holds, so the caller empties it beforehand.
bool CEXAnalyser::Reload(CDefineDataFactory& set) {
    if (!m_binaryPath.empty()) return LoadBinaryFile(std::string(m_binaryPath), set);
    if (!m_folderPath.empty()) return LoadFolder(std::string(m_folderPath), set, m_constants);
    if (!m_textPath.empty()) return LoadTextFile(std::string(m_textPath), set, m_constants);
    return true;
}

}  // namespace exfile
