/*
 * Gives the runtime its file access on top of platform::fs: building path strings, buffered
 * reading and writing through one CFile, whole-file helpers, and listing, creating, copying and
 * deleting folder trees. Paths are kept in an internal backslash form, and native paths from the
 * platform pass through NativeToInternal before they are stored. A CFile is either a reader or a
 * writer from Create or Open until Close; both modes share one buffer and one position, and Close
 * is where a writer's last bytes go out and where a lost write is finally reported. Recursive
 * listings and copies share a CTreeWalk, which counts entries and depth against caps and, once
 * cut, makes the whole recursion unwind.
 */
#include "foundation/filesystem.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

#include "foundation/folder_first_files.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "foundation/named_path.h"
#include "foundation/strings.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/known_folders.h"
#include "platform/fs/path_map.h"

namespace filesystem {
namespace {

// Small transfers (strings written or read byte by byte) go through this much
// buffer; larger ones go straight to the system.
constexpr uint32_t kBufferSize = 64 * 1024;

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Exactly three characters, such as "C:\"; "C:" and "C:\a" both fail the size test.
bool IsDriveRoot(const std::string& path) {
    return path.size() == 3 && IsAsciiLetter(path[0]) && path[1] == ':' && path[2] == '\\';
}

// No drives exist here: a drive root, and "C:" (a drive's current folder),
// stay pure string rules and count as folders that exist, so nothing named
// like them is ever created.
bool IsDriveFolder(const std::string& path) {
    return IsDriveRoot(path) || (path.size() == 2 && IsAsciiLetter(path[0]) && path[1] == ':');
}

// False both for a path that does not exist and for one that names a file.
bool IsFolder(const std::string& path) {
    platform::fs::SFileStatus status;
    return platform::fs::GetFileStatus(path, status) && status.isDirectory;
}

std::string JoinPath(const std::string& folder, const std::string& name) { return common::JoinPathName(folder, name); }

enum class EEntryKind { Files, Folders, FoldersNotLinks };

// A folder that cannot be listed gives the same empty result as an empty one. The names are bare,
// so callers join them to the folder themselves.
std::vector<std::string> ListEntries(const std::string& folder, EEntryKind kind) {
    std::vector<std::string> names;
    std::vector<platform::fs::SDirectoryEntry> entries;
    // The folder is searched as folder + "\*": one that already ends with a
    // backslash gives a doubled one, which names the same folder.
    if (!platform::fs::ListDirectory(folder + common::SeparatorAfter(folder), entries)) return names;
    for (platform::fs::SDirectoryEntry& e : entries) {
        // Hidden entries are dropped only when files are asked for; hidden folders are still
        // listed. FoldersNotLinks is what the recursive walks use, so a link that points back up
        // the tree cannot send them round in a loop.
        const bool wanted = kind == EEntryKind::Files     ? !e.isDirectory && !e.isHidden
                            : kind == EEntryKind::Folders ? e.isDirectory
                                                          : e.isDirectory && !e.isSymlink;
        if (wanted) names.push_back(std::move(e.name));
    }
    // std::string compares bytes as unsigned values, a proper prefix first.
    std::sort(names.begin(), names.end());
    return names;
}

bool GetFileTimeFields(const std::string& path, platform::fs::EFileTime which, int& year, int& month, int& day,
                       int& weekday, int& hour, int& minute, int& second) {
    // Cleared before the query, so that a caller who ignores the result sees zeros and not stale
    // values.
    year = month = day = weekday = hour = minute = second = 0;
    platform::fs::SCalendarTime t;
    if (!platform::fs::GetFileTime(path, which, t)) return false;
    year = t.year;
    month = t.month;
    day = t.day;
    weekday = t.weekday;
    hour = t.hour;
    minute = t.minute;
    second = t.second;
    return true;
}

// Only composes the path, for example game folder + "\DebugData\01_First"; no folder is created
// here.
void SetToGameSubFolder(std::string& path, const char* name) {
    CFilePath p(mainsystem::GetGameFolder());
    p.RemoveSeparator();
    p.AddSeparator();
    p.Append("DebugData");
    p.AddSeparator();
    p.Append(name);
    path = p.GetPath();
}

}  // namespace

// ---- CFilePath ----

void CFilePath::SetToModuleFile() {
    std::string native;
    // When the platform cannot name the executable the path becomes empty, and nothing tells the
    // caller except that emptiness.
    m_path = platform::fs::GetExecutablePath(native) ? platform::fs::NativeToInternal(native) : std::string();
    RemoveSeparator();
}

bool CFilePath::SetToMyDocuments() {
    std::string native;
    const bool found = platform::fs::GetDocumentsFolder(native);
    // On failure the path is still usable: it falls back to the game folder, and the false result
    // says that this happened.
    m_path = found ? platform::fs::NativeToInternal(native) : mainsystem::GetGameFolder();
    RemoveSeparator();
    return found;
}

bool CFilePath::SetToAppData() {
    std::string native;
    const bool found = platform::fs::GetAppDataFolder(native);
    m_path = found ? platform::fs::NativeToInternal(native) : mainsystem::GetGameFolder();
    RemoveSeparator();
    return found;
}

void CFilePath::SetToDebugFirstFolder() { SetToGameSubFolder(m_path, "01_First"); }

void CFilePath::SetToDebugLastFolder() { SetToGameSubFolder(m_path, "02_Last"); }

int CFilePath::FindLastSeparator() const { return common::FindLastSeparator(m_path); }

std::string CFilePath::GetDirectory() const {
    const int i = FindLastSeparator();
    // The separator itself is left out: "dir\a.txt" gives "dir". A path without a separator has an
    // empty directory, and GetFileName then returns all of it.
    return i < 0 ? std::string() : m_path.substr(0, size_t(i));
}

std::string CFilePath::GetFileName() const {
    const int i = FindLastSeparator();
    return i < 0 ? m_path : m_path.substr(size_t(i) + 1);
}

void CFilePath::AddSeparator() {
    // An empty path stays empty, so a name appended next remains relative instead of turning into
    // a path from the root.
    if (!m_path.empty() && !common::EndsWithSeparator(m_path)) m_path += common::SeparatorAfter(m_path);
}

void CFilePath::RemoveSeparator() {
    // A drive root keeps its backslash, since "C:" without it means the drive's current folder and
    // not its root. At most one separator is removed.
    if (!IsDriveRoot(m_path) && common::EndsWithSeparator(m_path)) m_path.pop_back();
}

// ---- CFile ----

CFile::~CFile() { Close(); }

bool CFile::Create(const std::string& path) {
    // The object can be reused, but a previous file whose last writes fail to go out makes this
    // call fail before the new file is touched.
    if (!Close()) return false;
    if (!m_file.Create(path)) return false;
    m_position = 0;
    // A writer has no known size, so the largest value stands in and the range test in Seek lets
    // nearly any offset through. The real limit on writing is the INT_MAX test in Write.
    m_size = 0xFFFFFFFFu;
    m_writing = true;
    return true;
}

bool CFile::Open(const std::string& path) {
    if (!Close()) return false;
    if (!m_file.OpenRead(path)) return false;
    const int64_t size = m_file.GetSize();
    // Files over INT_MAX bytes are refused, which lets callers such as ReadFileToMemory cast the
    // size to int without overflow.
    if (size < 0 || size > INT_MAX) {
        m_file.Close();
        return false;
    }
    m_position = 0;
    m_size = static_cast<uint32_t>(size);
    m_writing = false;
    return true;
}

bool CFile::OpenInGameFolder(const std::string& relativePath) { return Open(MakeFullPath(relativePath)); }

// Closing twice is harmless, as a file that is not open counts as success. The destructor also
// comes here but drops the result, so a writer that needs to know whether its bytes arrived must
// call this itself.
bool CFile::Close() {
    if (!m_file.IsOpen()) return true;
    bool ok = !m_writing || FlushWrites();
    // The system close stands first in the expression so that it runs even when the flush has
    // failed.
    ok = m_file.Close() && ok;
    m_position = 0;
    m_size = 0;
    m_writing = false;
    m_writeFailed = false;
    m_buffer.clear();
    m_bufferStart = 0;
    return ok;
}

// Makes the buffer hold the n bytes at m_position. Read has already checked that they lie inside
// the file, so m_size - m_position cannot wrap, and it sends only requests below half of
// kBufferSize here, so one refill is large enough.
bool CFile::FillReadBuffer(uint32_t n) {
    const uint64_t bufferEnd = uint64_t(m_bufferStart) + m_buffer.size();
    if (m_position >= m_bufferStart && uint64_t(m_position) + n <= bufferEnd) return true;
    // The refill starts at the current position, even if part of the request was already buffered.
    // At position 100000 of a 250000-byte file it loads 65536 bytes, covering offsets 100000 to
    // 165535.
    const uint32_t want = std::min(kBufferSize, m_size - m_position);
    m_buffer.resize(want);
    const int64_t got = m_file.ReadAt(m_buffer.data(), want, m_position);
    // A short or failed read shrinks the buffer to what really arrived, so later range tests never
    // count bytes that were not loaded.
    m_buffer.resize(got > 0 ? size_t(got) : 0);
    m_bufferStart = m_position;
    return got >= int64_t(n);
}

// Reads all n bytes or fails with the position unmoved. The sum is taken in 64 bits because
// position + n could wrap in 32.
bool CFile::Read(void* destination, uint32_t n) {
    if (!m_file.IsOpen() || uint64_t(m_position) + n > m_size) return false;
    if (m_writing) return false;  // open for writing only
    if (n == 0) return true;
    // From 32768 bytes up the data skips the buffer. The buffer keeps its old contents and
    // m_bufferStart, so it still describes the right offsets for a later read.
    if (n >= kBufferSize / 2) {
        if (m_file.ReadAt(destination, n, m_position) != int64_t(n)) return false;
    } else {
        if (!FillReadBuffer(n)) return false;
        std::memcpy(destination, m_buffer.data() + (m_position - m_bufferStart), n);
    }
    m_position += n;
    return true;
}

bool CFile::ReadInt32(int32_t& value) {
    uint8_t b[4];
    if (!Read(b, 4)) return false;
    // Assembled byte by byte, lowest first, so the result does not depend on the machine's byte
    // order: 78 56 34 12 gives 0x12345678.
    value = static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    return true;
}

bool CFile::Seek(uint32_t offset) {
    // The offset must lie before the end: a reader of a 10-byte file can seek to 9 but not to 10,
    // and an empty file accepts no seek at all.
    if (!m_file.IsOpen() || offset >= m_size) return false;
    // Reads go to absolute offsets; only a writer moves the system's position.
    if (m_writing && (!FlushWrites() || !m_file.Seek(offset))) return false;
    m_position = offset;
    return true;
}

bool CFile::FlushWrites() {
    // The failure sticks until Close resets it, which is how an error in an early flush still
    // reaches the result of the close.
    if (m_writeFailed) return false;
    if (m_buffer.empty()) return true;
    const bool ok = m_file.Write(m_buffer.data(), m_buffer.size());
    // Emptied whether or not the write succeeded, so the same bytes are not sent a second time.
    m_buffer.clear();
    // Once bytes are lost every later write and the close report it.
    if (!ok) m_writeFailed = true;
    return ok;
}

bool CFile::Write(const void* source, uint32_t n) {
    if (!m_file.IsOpen() || !m_writing || m_writeFailed) return false;
    // Keeps every file written here within the size that Open accepts.
    if (uint64_t(m_position) + n > uint64_t(INT_MAX)) return false;
    if (n == 0) return true;
    // Flushing before the new bytes are added keeps them in order. With 65000 bytes waiting and
    // 1000 more coming, the sum 66000 exceeds 65536, so the 65000 go out first. A block of
    // kBufferSize or more therefore finds the buffer empty and can be written directly.
    if (m_buffer.size() + n > kBufferSize && !FlushWrites()) return false;
    if (n >= kBufferSize) {
        if (!m_file.Write(source, n)) {
            m_writeFailed = true;
            return false;
        }
    } else {
        const auto* p = static_cast<const uint8_t*>(source);
        m_buffer.insert(m_buffer.end(), p, p + n);
    }
    // Advances when bytes are accepted, which may be before they reach the system; a true result
    // does not yet mean that they were written.
    m_position += n;
    return true;
}

bool CFile::WriteInt32(int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return Write(b, 4);
}

bool CFile::WriteString(const std::string& text, bool terminate) {
    // Tested before the cast to uint32_t below, which would otherwise cut a huge length down to a
    // wrong one.
    if (text.size() > size_t(INT_MAX)) return false;
    if (!text.empty() && !Write(text.data(), uint32_t(text.size()))) return false;
    const char zero = 0;
    return !terminate || Write(&zero, 1);
}

// Collects into a local string, so text stays untouched when no 0 byte is found. In that case the
// bytes up to the end have been consumed.
bool CFile::ReadString(std::string& text) {
    std::string read;
    char c = 0;
    while (Read(&c, 1)) {
        if (c == 0) {
            text = std::move(read);
            return true;
        }
        read += c;
    }
    return false;
}

bool CFile::ReadFixedString(std::string& text, uint32_t n) {
    if (!m_file.IsOpen()) return false;
    if (uint64_t(m_position) + n > m_size) {
        // Read byte by byte, the string would have consumed the rest of the file.
        if (!m_writing) m_position = m_size;
        return false;
    }
    std::string read(n, '\0');
    if (n > 0 && !Read(read.data(), n)) return false;
    // All n bytes are consumed whatever the string's length: with n = 5, the bytes 'a', 'b', 0,
    // 'c', 'd' give "ab" and move the position by 5.
    const size_t zero = read.find('\0');
    if (zero != std::string::npos) read.resize(zero);
    text = std::move(read);
    return true;
}

// ---- whole files ----

std::string MakeFullPath(const std::string& relativeName) {
    CFilePath p(mainsystem::GetGameFolder());
    // Removing and then adding a separator gives one join whether or not the game folder was
    // stored with a trailing one.
    p.RemoveSeparator();
    p.AddSeparator();
    p.Append(relativeName);
    return p.GetPath();
}

bool FileExists(const std::string& relativeName) {
    platform::fs::SFileStatus status;
    // A folder of that name counts as no file.
    return platform::fs::GetFileStatus(MakeFullPath(relativeName), status) && !status.isDirectory;
}

bool ReadTextFile(const std::string& relativeName, std::string& text) {
    std::vector<uint8_t> bytes;
    // An empty file is reported like an unreadable one, and text is left as it was. A file whose
    // first byte is 0 does succeed, with an empty text.
    if (!ReadFileAll(MakeFullPath(relativeName), bytes) || bytes.empty()) return false;
    const auto zero = std::find(bytes.begin(), bytes.end(), uint8_t(0));
    text.assign(bytes.begin(), zero);
    return true;
}

bool ReadFileAll(const std::string& path, std::vector<uint8_t>& bytes) {
    CFile file;
    bool ok = file.Open(path);
    if (ok) {
        bytes.assign(file.GetSize(), 0);
        // An empty file skips the read and succeeds with an empty vector, so only the result tells
        // it apart from a failure, which clears the vector too.
        if (!bytes.empty()) ok = file.Read(bytes.data(), uint32_t(bytes.size()));
        ok = file.Close() && ok;
    }
    if (!ok) bytes.clear();
    return ok;
}

common::CInterfacePtr<IMemory> ReadFileToMemory(const std::string& path) {
    CFile file;
    if (!file.Open(path)) return {};
    common::CInterfacePtr<IMemory> memory(new common::CIMemory());
    const uint32_t size = file.GetSize();
    // Allocate is not called for an empty file, which yields a memory object without a buffer
    // request; a null pointer is returned for failures alone. On the early returns the destructor
    // of file closes it.
    if (size > 0 && (!memory->Allocate(int(size)) || !file.Read(memory->GetBuffer(), size))) return {};
    if (!file.Close()) return {};
    return memory;
}

bool WriteFileAll(const std::string& path, const void* data, uint32_t n) {
    CFile file;
    if (!file.Create(path)) return false;
    // With n = 0 data is not looked at, and the result is an empty file. A failure after Create
    // leaves behind whatever was written so far.
    bool ok = n == 0 || file.Write(data, n);
    ok = file.Close() && ok;
    return ok;
}

bool WriteFileWhole(const std::string& path, const void* data, size_t n, platform::fs::ELastName lastName) {
    // Reset so that a value left by some earlier call is not logged as the cause. If the write
    // fails and leaves it at 0, LogWriteFailure reports EIO.
    errno = 0;
    if (platform::fs::WriteFileAtomic(path, data, n, lastName)) return true;
    LogWriteFailure(path, errno);
    return false;
}

void LogWriteFailure(const std::string& path, int error) {
    WriteLogLine(PrintablePath(path) + ": cannot be written: " + std::strerror(error != 0 ? error : EIO));
}

std::string ReadFailureReason(const platform::fs::SFileStatus& status, int error) {
    // When the path is not a regular file the error code is ignored, since the kind of entry is
    // the reason.
    return status.isRegular ? std::strerror(error != 0 ? error : EIO) : "not a plain file";
}

std::string ReadFailureLine(const std::string& path, const std::string& why) {
    return PrintablePath(path) + ": cannot be read: " + why;
}

uint32_t GetFileSize(const std::string& path) {
    CFile file;
    // 0 can mean an empty file, one that cannot be opened or one larger than INT_MAX; callers that
    // must tell these apart need another test.
    return file.Open(path) ? file.GetSize() : 0;
}

std::string LastNameAsStored(const std::string& path) {
    const std::string native = platform::fs::ToNativePath(path);
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string is taken as
    // the name.
    return platform::fs::NativeNameToInternal(native.substr(native.rfind('/') + 1));
}

// True with an empty aside means there was nothing to move: the path is missing or names a folder.
// A real move returns true with the new name in aside.
bool MoveFileAside(const std::string& path, std::string& aside) {
    aside.clear();
    platform::fs::SFileStatus status;
    if (!platform::fs::GetFileStatus(path, status) || status.isDirectory) return true;
    // Named after the file as it is stored, whatever spelling reached it, so
    // that it sits beside it under the name the player knows. A folder in
    // the way counts as taken too.
    const std::string stored = common::GetFolderPart(path) + LastNameAsStored(path);
    std::string candidate = stored + ".broken";
    // Tries ".broken", then ".broken.2", ".broken.3" and so on until a name is free. The loop ends
    // after forming the name numbered kMaxFilesAside, which goes to the rename without being
    // tested.
    for (int number = 2; number <= kMaxFilesAside && platform::fs::GetFileStatus(candidate, status); ++number)
        candidate = stored + ".broken." + std::to_string(number);
    if (!platform::fs::RenameFile(path, candidate)) return false;
    aside = std::move(candidate);
    return true;
}

// ---- listings ----

std::vector<std::string> ListFiles(const std::string& folder) { return ListEntries(folder, EEntryKind::Files); }

// Links to folders are included here, unlike in the recursive listings.
std::vector<std::string> ListFolders(const std::string& folder) { return ListEntries(folder, EEntryKind::Folders); }

namespace {

// Relaxed order is enough for this atomic, because the number stands alone and guards no other
// data.
std::atomic<size_t> g_treeEntryCap{kMaxTreeEntries};

// One walk of a tree: counts what it takes against the caps and says once
// that it stopped.
class CTreeWalk {
public:
    explicit CTreeWalk(const std::string& folder) : m_folder(folder) {}

    // One more entry at this depth (1 for the folder's own entries); false,
    // and the walk over, past a cap.
    bool Take(int depth) {
        // With a cap of 3 the fourth entry cuts the walk. One entry that is too deep ends the
        // whole walk too, not just its branch, since m_cut makes all later calls fail.
        if (!m_cut && depth <= kMaxTreeDepth && m_entries < m_cap) {
            ++m_entries;
            return true;
        }
        if (!m_cut)
            WriteLogLine(common::Format(messages::Text(messages::Id::FolderTreeCut), PrintablePath(m_folder),
                                        static_cast<int>(m_cap), kMaxTreeDepth));
        m_cut = true;
        return false;
    }
    bool IsCut() const { return m_cut; }

private:
    // Held by reference, so the string passed in must outlive the walk.
    const std::string& m_folder;
    // Read once at the start, so a change of the cap affects later walks but not one under way.
    const size_t m_cap = g_treeEntryCap.load(std::memory_order_relaxed);
    size_t m_entries = 0;
    bool m_cut = false;
};

// Starts from an empty CFilePath, so an empty folder gives the bare name.
std::string ChildPath(const std::string& folder, const std::string& name) {
    CFilePath p;
    p.Append(folder);
    p.AddSeparator();
    p.Append(name);
    return p.GetPath();
}

// Appends each folder before the folders inside it. What was added before a cut stays in out.
void CollectFolders(const std::string& folder, int depth, CTreeWalk& walk, std::vector<std::string>& out) {
    for (const std::string& name : ListEntries(folder, EEntryKind::FoldersNotLinks)) {
        if (!walk.Take(depth)) return;
        // A copy: the walk below grows out, which may move the element, and
        // folder may itself be an element of out.
        const std::string child = ChildPath(folder, name);
        out.push_back(child);
        CollectFolders(child, depth + 1, walk, out);
        // The callee returns nothing, so the cut has to be asked for; this stops each level on the
        // way up from going on to its next folder.
        if (walk.IsCut()) return;
    }
}

void CollectFolderFiles(const std::vector<std::string>& folders, CTreeWalk& walk, std::vector<std::string>& out) {
    for (const std::string& f : folders) {
        for (const std::string& name : ListFiles(f)) {
            // Depth 1 passes the depth cap, as the folders were measured when they were collected;
            // files count only against the entry cap. If that earlier pass was cut, the first call
            // here fails and no file is added.
            if (!walk.Take(1)) return;
            out.push_back(ChildPath(f, name));
        }
    }
}

}  // namespace

void SetTreeEntryCapForTest(size_t entries) {
    // 0 restores the normal cap.
    g_treeEntryCap.store(entries == 0 ? kMaxTreeEntries : entries, std::memory_order_relaxed);
}

std::vector<std::string> ListFoldersRecursive(const std::string& folder) {
    CTreeWalk walk(folder);
    std::vector<std::string> result;
    CollectFolders(folder, 1, walk, result);
    return result;
}

std::vector<std::string> ListFilesRecursive(const std::string& folder) {
    CTreeWalk walk(folder);
    std::vector<std::string> folders;
    CollectFolders(folder, 1, walk, folders);
    // The top folder goes last, so its own files follow those of its subfolders: a.txt beside
    // sub\b.txt is listed as sub\b.txt, then a.txt. Folders and files draw on the same entry
    // count.
    folders.push_back(folder);
    std::vector<std::string> result;
    CollectFolderFiles(folders, walk, result);
    return result;
}

namespace {

// Pre-order, each folder's files as it is met: a walk cut by a cap keeps the
// files of every folder it reached before.
void CollectFilesFolderFirst(const std::string& folder, int depth, CTreeWalk& walk, std::vector<std::string>& out) {
    for (const std::string& name : ListFiles(folder)) {
        if (!walk.Take(1)) return;
        out.push_back(ChildPath(folder, name));
    }
    for (const std::string& name : ListEntries(folder, EEntryKind::FoldersNotLinks)) {
        // Folders use up the entry cap as well, even though only files land in out.
        if (!walk.Take(depth)) return;
        CollectFilesFolderFirst(ChildPath(folder, name), depth + 1, walk, out);
        if (walk.IsCut()) return;
    }
}

}  // namespace

std::vector<std::string> ListFilesFolderFirst(const std::string& folder) {
    CTreeWalk walk(folder);
    std::vector<std::string> result;
    CollectFilesFolderFirst(folder, 1, walk, result);
    return result;
}

// ---- folder trees ----

namespace {

// The result is false in every case, so that a caller can log and fail in one return statement.
bool RefuseFolderTree(const std::string& path) {
    // A path of any length is named by its start.
    constexpr size_t kNamedBytes = 256;
    std::string named = PrintablePath(path.substr(0, kNamedBytes));
    if (path.size() > kNamedBytes) named += "...";
    WriteLogLine(common::Format(messages::Text(messages::Id::FolderTreeTooDeep), named,
                                static_cast<int>(kMaxPathBytes), kMaxTreeDepth));
    return false;
}

}  // namespace

bool CreateFolderTree(const std::string& path) {
    if (path.size() > kMaxPathBytes) return RefuseFolderTree(path);
    // The missing folders, deepest first, found walking up to one that
    // stands; then made from the top down.
    std::vector<std::string> missing;
    // For "C:\a\b" with neither folder present, missing becomes "C:\a\b", "C:\a", and the walk
    // stops at the drive. Nothing has been created yet, so a tree that is too deep is refused
    // without leaving part of it behind.
    for (std::string at = path; !IsDriveFolder(at) && !IsFolder(at);) {
        if (missing.size() == static_cast<size_t>(kMaxTreeDepth)) return RefuseFolderTree(path);
        // Taken before at is moved from in the next line. An empty parent means that a relative
        // path has run out of folders.
        std::string parent = common::GetParentFolder(at);
        missing.push_back(std::move(at));
        if (parent.empty()) break;
        at = std::move(parent);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // Another thread or process may have made it meanwhile; a path with
        // a trailing backslash names the parent just made.
        if (!platform::fs::MakeDirectory(*it) && !IsFolder(*it)) return false;
    }
    return true;
}

// A missing path or one that names a file is left alone and counts as success. The first removal
// that fails ends the work, and what was deleted before it stays deleted.
bool DeleteFolderTree(const std::string& path) {
    platform::fs::SFileStatus status;
    if (!platform::fs::GetFileStatus(path, status) || !status.isDirectory) return true;
    // A link to a folder goes, never what it points to.
    if (status.isSymlink) return platform::fs::RemoveFile(path);
    // The list includes links to folders; each one comes back into this function and is removed by
    // the link test above.
    for (const std::string& name : ListFolders(path)) {
        if (!DeleteFolderTree(JoinPath(path, name))) return false;
    }
    for (const std::string& name : ListFiles(path)) {
        if (!platform::fs::RemoveFile(JoinPath(path, name))) return false;
    }
    return platform::fs::RemoveDirectory(path);
}

namespace {

// A folder of the destination below its top: made when missing, and never a
// link (which would take the copy elsewhere).
bool MakeCopyFolder(const std::string& path) {
    platform::fs::SFileStatus status;
    if (!platform::fs::GetFileStatus(path, status) && !platform::fs::MakeDirectory(path)) return false;
    // Asked again after the creation, so the answer describes what stands there now. An existing
    // file or link under that name makes the copy fail.
    return platform::fs::GetFileStatus(path, status) && status.isDirectory && !status.isSymlink;
}

bool CopyFolderContents(const std::string& destination, const std::string& source, int depth, CTreeWalk& walk,
                        const CopyLinkFilter& copyLink) {
    std::vector<platform::fs::SDirectoryEntry> entries;
    if (!platform::fs::ListDirectory(source + common::SeparatorAfter(source), entries)) return false;
    // Sorted so that entries are copied, and a cap reached, in the same order on every run.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const platform::fs::SDirectoryEntry& e : entries) {
        const bool file = !e.isDirectory && !e.isHidden;
        // Links to folders are skipped without asking the filter, and with no filter set every
        // link is skipped. Skipped entries do not count against the caps and are no failure.
        if (e.isSymlink && (!file || !copyLink || !copyLink(JoinPath(source, e.name)))) continue;
        if (!e.isDirectory && !file) continue;
        // A cut listing still returns what it found, but a cut copy is reported as failed. The
        // entries already copied remain in the destination.
        if (!walk.Take(depth)) return false;
        const std::string from = JoinPath(source, e.name);
        const std::string to = JoinPath(destination, e.name);
        if (e.isDirectory) {
            if (!MakeCopyFolder(to) || !CopyFolderContents(to, from, depth + 1, walk, copyLink)) return false;
        } else {
            // A plain file is read only as that file; a link the filter
            // allowed is read through.
            const auto links = e.isSymlink ? platform::fs::ECopyLinks::NotAtDestination : platform::fs::ECopyLinks::Neither;
            if (!platform::fs::CopyFile(from, to, true, links)) return false;
        }
    }
    return true;
}

}  // namespace

bool CopyFolderTree(const std::string& destination, const std::string& source, const CopyLinkFilter& copyLink) {
    // A copy into the source itself would find its own output and descend
    // until paths grow too long.
    if (platform::fs::IsSameOrInside(destination, source)) return false;
    if (!IsFolder(source) || !CreateFolderTree(destination)) return false;
    CTreeWalk walk(source);
    return CopyFolderContents(destination, source, 1, walk, copyLink);
}

// ---- time stamps ----

bool GetFileCreationTime(const std::string& path, int& year, int& month, int& day, int& weekday, int& hour,
                         int& minute, int& second) {
    return GetFileTimeFields(path, platform::fs::EFileTime::Creation, year, month, day, weekday, hour, minute, second);
}

bool GetFileAccessTime(const std::string& path, int& year, int& month, int& day, int& weekday, int& hour,
                       int& minute, int& second) {
    return GetFileTimeFields(path, platform::fs::EFileTime::Access, year, month, day, weekday, hour, minute, second);
}

bool GetFileWriteTime(const std::string& path, int& year, int& month, int& day, int& weekday, int& hour,
                      int& minute, int& second) {
    return GetFileTimeFields(path, platform::fs::EFileTime::Write, year, month, day, weekday, hour, minute, second);
}

// ---- start-up ----

std::string NativeToInternalPath(const std::string& nativePath) { return platform::fs::NativeToInternal(nativePath); }

std::string GetCurrentFolder() {
    std::string native;
    // An empty string means that the platform could not tell the current folder.
    return platform::fs::GetCurrentFolder(native) ? platform::fs::NativeToInternal(native) : std::string();
}

bool SetCurrentFolder(const std::string& path) { return platform::fs::SetCurrentFolder(path); }

}  // namespace filesystem
