// The script's "TextFile" library: plain text files read and written whole
// by path, or piece by piece and line by line through integer handles. On
// disk lines end with CR LF; reading drops every CR.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/filesystem.h"
#include "platform/fs/file_ops.h"

namespace vant3vm {
struct SHLLArg;
struct SVMValue;
}  // namespace vant3vm

namespace textfile {

enum ETextFileFunction : unsigned {
    kTextFileClose = 0,
    kTextFileSaveText = 1,
    kTextFileOpenForWrite = 2,
    kTextFileWrite = 3,
    kTextFileWriteLine = 4,
    kTextFileLoadText = 5,
    kTextFileOpenForRead = 6,
    kTextFileReadAll = 7,
    kTextFileReadLine = 8,
    kTextFileIsEOF = 9,
    kTextFileFunctionCount = 10,
};

// Every LF gets a CR before it unless a CR came just before it (also at the
// end of the previous piece, which crPending carries) or it is the second
// byte of a two-byte character.
std::string ToCrLfText(const std::string& text, bool& crPending);

// Writes into a temporary file of its own beside the target, which replaces
// the target only when it is closed whole: a crash or a failed write while a
// script writes piece by piece leaves the old file as it was, and a second
// writer of the same file (under another spelling of its name) never mixes
// its pieces with this one's.
class CTextFileWriter {
public:
    CTextFileWriter() = default;
    // Closes, so that what was written is kept.
    virtual ~CTextFileWriter();
    CTextFileWriter(const CTextFileWriter&) = delete;
    CTextFileWriter& operator=(const CTextFileWriter&) = delete;

    bool Create(const std::string& fullPath);
    bool Write(const std::string& bytes);
    // True when nothing is open or the file was written whole and put in
    // place; otherwise the old file stays.
    bool Close();
    const std::string& GetPath() const { return m_path; }

    bool crPending = false;

private:
    // Logs the failure just met, naming the file; false.
    bool Tell();

    platform::fs::CAtomicFileWriter m_file;
    std::string m_path;
    bool m_told = false;
};

class CTextFileReader {
public:
    virtual ~CTextFileReader() = default;

    filesystem::CFile file;
};

// Factory step of every start: closes every file of the last generation and
// starts with no handles. Always true.
bool CreateTextFile();
void DestroyTextFile();

bool Close(int32_t id);
bool SaveText(const std::string& path, const std::string& text);
// The new handle; -1 on failure.
int32_t OpenForWrite(const std::string& path);
bool Write(int32_t id, const std::string& text);
bool WriteLine(int32_t id, const std::string& text);
bool LoadText(const std::string& path, std::string& text);
int32_t OpenForRead(const std::string& path);
bool ReadAll(int32_t id, std::string& text);
bool ReadLine(int32_t id, std::string& line);
bool IsEOF(int32_t id);

void TextFileDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args);
void RegisterTextFileLibrary();

}  // namespace textfile
