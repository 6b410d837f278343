// The runtime's one file layer: a path value with the double-byte-aware
// separator rules and the well-known folders, a file object with a 32-bit
// position and size whose every call reports success as a bool, whole-file
// read and write, sorted folder listings, folder trees and file time stamps.
//
// Paths are the runtime's own: code-page text with backslash separators; the
// platform layer maps them to the system's names (and finds names written in
// another case). Relative data paths are taken from the game folder through
// MakeFullPath; every other operation takes its path as given.
//
// Files larger than INT_MAX bytes are outside what this layer handles: they
// fail to open rather than read as a truncated prefix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/imemory.h"
#include "foundation/interface.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/native_file.h"

namespace filesystem {

class CFilePath {
public:
    CFilePath() = default;
    explicit CFilePath(std::string path) : m_path(std::move(path)) {}
    CFilePath(const CFilePath&) = default;
    CFilePath& operator=(const CFilePath&) = default;
    CFilePath(CFilePath&&) = default;
    CFilePath& operator=(CFilePath&&) = default;
    virtual ~CFilePath() = default;

    const std::string& GetPath() const { return m_path; }
    const char* c_str() const { return m_path.c_str(); }
    bool IsEmpty() const { return m_path.empty(); }
    void SetPath(std::string path) { m_path = std::move(path); }
    // Appends the text unchanged; callers add the separator first.
    void Append(std::string_view text) { m_path.append(text); }

    // The executable's full file name.
    void SetToModuleFile();
    // The user's documents / application-data folder, created when missing;
    // the game folder when there is none or it cannot be made (then false).
    bool SetToMyDocuments();
    bool SetToAppData();
    // <game folder>\DebugData\01_First and ...\02_Last, no trailing separator.
    void SetToDebugFirstFolder();
    void SetToDebugLastFolder();

    // Index of the last single-byte backslash, -1 when there is none.
    int FindLastSeparator() const;
    // The text before that backslash; empty when there is none.
    std::string GetDirectory() const;
    // The text after that backslash; the whole path when there is none.
    std::string GetFileName() const;
    // One backslash more unless the path is empty or already ends with one.
    void AddSeparator();
    // One trailing backslash less, except from a drive root ("C:\").
    void RemoveSeparator();

private:
    std::string m_path;
};

// A file opened for reading (Open) or writing (Create). The position and size
// live in the object: Open takes the size from the file, Create sets it to
// 0xFFFFFFFF. Writes are buffered; Close, Seek and the destructor flush, and
// Close reports a failed flush.
class CFile {
public:
    CFile() = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    virtual ~CFile();

    // Both close an open file first and fail when that close reports an error.
    bool Create(const std::string& path);
    bool Open(const std::string& path);
    bool OpenInGameFolder(const std::string& relativePath);
    // True when nothing is open. The file is closed afterwards in every case;
    // false when unwritten data could not be written or the system reported an
    // error.
    bool Close();

    // Fails, reading nothing, when closed or when position + n passes the size.
    bool Read(void* destination, uint32_t n);
    bool ReadInt32(int32_t& value);
    // Fails when closed or when offset is not below the size.
    bool Seek(uint32_t offset);
    bool Write(const void* source, uint32_t n);
    bool WriteInt32(int32_t value);
    // The bytes, then one 0 byte when terminate is set.
    bool WriteString(const std::string& text, bool terminate);
    // Up to a 0 byte, which is consumed; text is untouched when the file ends
    // first.
    bool ReadString(std::string& text);
    // Exactly n bytes; text is their part before the first 0 byte.
    bool ReadFixedString(std::string& text, uint32_t n);

    bool IsOpen() const { return m_file.IsOpen(); }
    uint32_t GetPosition() const { return m_position; }
    uint32_t GetSize() const { return m_size; }

private:
    bool FlushWrites();
    // Makes the bytes [position, position + n) available in the read buffer;
    // false when the file ends first or the system fails.
    bool FillReadBuffer(uint32_t n);

    platform::fs::CNativeFile m_file;
    uint32_t m_position = 0;
    uint32_t m_size = 0;
    bool m_writing = false;
    bool m_writeFailed = false;
    // Reading: the bytes of the file from m_bufferStart on. Writing: bytes
    // not yet written, which end at m_position.
    std::vector<uint8_t> m_buffer;
    uint32_t m_bufferStart = 0;
};

// Game folder, RemoveSeparator, AddSeparator, then the name unchanged.
std::string MakeFullPath(const std::string& relativeName);
// The name (relative to the game folder) exists and is not a folder.
bool FileExists(const std::string& relativeName);
// Text before the first 0 byte of a game-folder file; false for an empty file.
bool ReadTextFile(const std::string& relativeName, std::string& text);
// True also for an empty file.
bool ReadFileAll(const std::string& path, std::vector<uint8_t>& bytes);
common::CInterfacePtr<IMemory> ReadFileToMemory(const std::string& path);
bool WriteFileAll(const std::string& path, const void* data, uint32_t n);
// Writes the whole file as platform::fs::WriteFileAtomic does: the old file
// stays whole until the new one replaces it. A failure is told in a log line
// naming the file and the system's reason.
bool WriteFileWhole(const std::string& path, const void* data, size_t n,
                    platform::fs::ELastName lastName = platform::fs::ELastName::AnyCase);
// That log line: "<path>: cannot be written: <reason>", for the system's
// error given (an unknown one, 0, told as an input/output error).
void LogWriteFailure(const std::string& path, int error);
// Why a file that is there cannot be read: "not a plain file" for a folder,
// pipe, device or socket, else the system's error given (0 told as an
// input/output error).
std::string ReadFailureReason(const platform::fs::SFileStatus& status, int error);
// The line that tells it: "<path>: cannot be read: <why>".
std::string ReadFailureLine(const std::string& path, const std::string& why);
// 0 when the file cannot be opened for reading.
uint32_t GetFileSize(const std::string& path);

// The last name of a path as the file system holds it, matched in any case;
// as spelled where nothing matches.
std::string LastNameAsStored(const std::string& path);
// How many files one file may have kept aside (see MoveFileAside).
inline constexpr int kMaxFilesAside = 8;
// Renames a file that failed to load so that what is written in its place
// never replaces it: to its name as stored + ".broken", or, when a file kept
// aside earlier is there (the first most likely the player's own, so it
// stays), ".broken.2" and on up to kMaxFilesAside names, the last of which is
// replaced by each one after. `aside` is the path it went to, empty when
// there was no file. False when the rename failed.
bool MoveFileAside(const std::string& path, std::string& aside);

// Names of the plain files (no folders, no hidden files), sorted by bytes.
std::vector<std::string> ListFiles(const std::string& folder);
// Names of the folders, hidden ones included, without "." and "..", sorted.
std::vector<std::string> ListFolders(const std::string& folder);
// Trees are walked without following links: a link to a folder below the
// folder walked is neither listed as a folder nor descended into (one link
// to "." would otherwise repeat the tree until memory runs out, and a link
// to a folder elsewhere would show what lies there). A walk goes at most
// kMaxTreeDepth folders deep and takes at most kMaxTreeEntries entries;
// past either it stops, keeps what it found and logs one line naming the
// folder.
inline constexpr int kMaxTreeDepth = 32;
inline constexpr size_t kMaxTreeEntries = 100000;
// Tests meet the entry cap with a lower one; 0 gives kMaxTreeEntries back.
void SetTreeEntryCapForTest(size_t entries);

// Full paths of every folder below, depth-first in pre-order.
std::vector<std::string> ListFoldersRecursive(const std::string& folder);
// Full paths of every plain file below: the sub-folders' files first, the
// folder's own last.
std::vector<std::string> ListFilesRecursive(const std::string& folder);

// Makes the folder and every missing folder above it. A path longer than
// kMaxPathBytes (no system call takes one) or missing more than
// kMaxTreeDepth folders (more than a walk goes down) is refused before
// anything is made, with a line naming it: a script's path of a few hundred
// thousand levels, under 1 MB, went up a level at a time, converting the
// whole path at each, and ran for minutes before the stack gave out.
inline constexpr size_t kMaxPathBytes = 4096;
bool CreateFolderTree(const std::string& path);
// True when the path is not a folder (a plain file of that name stays).
bool DeleteFolderTree(const std::string& path);

// Asked for each link to a file met in a copied tree (its full path): true
// copies the file it leads to as a plain file.
using CopyLinkFilter = std::function<bool(const std::string& link)>;
// Copies the folders and the plain files (not hidden ones) below the source
// into the destination, walked as the listings walk (no links followed, the
// same caps; a tree past them fails the copy). Links to folders are never
// copied; links to files only where the filter says so (none without one).
// Nothing is ever created or written through a link in the destination: a
// link met there fails the copy. A copy into the source itself fails before
// anything is made.
bool CopyFolderTree(const std::string& destination, const std::string& source,
                    const CopyLinkFilter& copyLink = CopyLinkFilter());

// Local time; every output is 0 first and stays 0 on failure. Weekday 0 is
// Sunday.
bool GetFileCreationTime(const std::string& path, int& year, int& month, int& day, int& weekday, int& hour,
                         int& minute, int& second);
bool GetFileAccessTime(const std::string& path, int& year, int& month, int& day, int& weekday, int& hour,
                       int& minute, int& second);
bool GetFileWriteTime(const std::string& path, int& year, int& month, int& day, int& weekday, int& hour,
                      int& minute, int& second);

// Start-up: the system's path of a folder (UTF-8, '/') in the runtime's form,
// each name in the code page (its raw bytes when it has no code-page form).
std::string NativeToInternalPath(const std::string& nativePath);
// The process's current folder in the runtime's form; empty on failure.
std::string GetCurrentFolder();
bool SetCurrentFolder(const std::string& path);

}  // namespace filesystem
