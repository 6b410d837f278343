// Operations on files and folders named by internal paths: status, listing,
// creation, removal, renaming, copying, time stamps and the atomic whole-file
// write that save files go through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::fs {

struct SFileStatus {
    bool isDirectory = false;  // of the entry or of what a link points to
    bool isRegular = false;    // a plain file (not a folder, pipe, socket or device), links followed
    bool isSymlink = false;    // the entry itself is a symbolic link
    int64_t size = 0;
    // Which file this is and when its contents or status last changed: a
    // file written again differs in one of them (a file replaced by a
    // rename is another file).
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;
};

// The same file, unchanged since the first status was taken.
inline bool SameFileVersion(const SFileStatus& a, const SFileStatus& b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modifiedNs == b.modifiedNs &&
           a.changedNs == b.changedNs;
}

// False when the entry does not exist or a link leads nowhere.
bool GetFileStatus(const std::string& internalPath, SFileStatus& out);
// The entry itself is a symbolic link, whether or not it leads anywhere.
bool IsSymbolicLink(const std::string& internalPath);

struct SDirectoryEntry {
    std::string name;  // internal form
    bool isDirectory = false;
    bool isHidden = false;  // a dot-file: Linux has no hidden or system bit
    bool isSymlink = false;
};

// The entries of a folder in the order the system gives them, without "." and
// "..". Entries whose status cannot be read (dangling links) are left out.
// False when the folder cannot be read.
bool ListDirectory(const std::string& internalFolder, std::vector<SDirectoryEntry>& out);

bool MakeDirectory(const std::string& internalPath);
bool RemoveDirectory(const std::string& internalPath);
// Removes a file or a symbolic link; never a folder.
bool RemoveFile(const std::string& internalPath);
// Replaces an existing destination file.
bool RenameFile(const std::string& internalFrom, const std::string& internalTo);
// Which of a copy's two names may be symbolic links that the copy follows.
enum class ECopyLinks {
    Follow,
    // The destination's last name is never followed: a link there fails the
    // copy, so nothing is written through it.
    NotAtDestination,
    // Nor is the source's.
    Neither,
};

// Copies a regular file's bytes. With overwrite an existing destination file is
// replaced, otherwise it makes the copy fail. Copying a file onto itself fails.
bool CopyFile(const std::string& internalSource, const std::string& internalDestination, bool overwrite,
              ECopyLinks links = ECopyLinks::Follow);

// True when the path is the folder or lies below it, links followed; the path
// need not exist yet ("." and ".." past its existing part count as the system
// would count them). A path through a link that leads nowhere is inside
// nothing. Guards tree copies against copying a folder into itself, and
// keeps the paths that scripts and data files name inside the game's folders.
bool IsSameOrInside(const std::string& internalPath, const std::string& internalFolder);

// How the last name of a path written is found: like every name, matched
// to an existing one in any letter case when it does not exist as written,
// or only as written (folders are matched either way).
enum class ELastName { AnyCase, AsWritten };

// Writes the whole file so that a crash or a failed write never leaves it
// half-written: the bytes go to a hidden temporary file in the same folder,
// which is flushed to the device and renamed over the old file. On failure the
// old file is untouched and the temporary file removed. A write that replaced
// the file removes the temporary files of that file which writers killed part
// way left beside it: those named exactly as this layer names them, plain
// files, whose process is gone (or is this one, whose writers no longer hold
// them) and that no writer holds locked. Copies over a file (CopyFile) go the
// same way.
bool WriteFileAtomic(const std::string& internalPath, const void* data, size_t size,
                     ELastName lastName = ELastName::AnyCase);

// The same write made in pieces: each writer has a temporary file of its own
// (two writers of one file under two spellings of its name never share one),
// which replaces the file only at Commit. A writer destroyed or begun again
// before its Commit removes its temporary file and leaves the old file.
class CAtomicFileWriter {
public:
    CAtomicFileWriter() = default;
    ~CAtomicFileWriter();
    CAtomicFileWriter(const CAtomicFileWriter&) = delete;
    CAtomicFileWriter& operator=(const CAtomicFileWriter&) = delete;

    bool Begin(const std::string& internalPath, ELastName lastName = ELastName::AnyCase);
    bool IsOpen() const { return m_fd >= 0; }
    // False when nothing is begun or this or an earlier piece failed.
    bool Write(const void* data, size_t size);
    // True when every piece was written and the file replaced; either way
    // the writer is idle afterwards.
    bool Commit();
    void Abandon();

private:
    int m_fd = -1;
    bool m_failed = false;
    std::string m_temp;
    std::string m_native;
};

enum class EFileTime { Creation, Access, Write };

// A local-time calendar date: month 1 to 12, weekday 0 = Sunday.
struct SCalendarTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int weekday = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// One time stamp of a regular file that can be opened for reading, in local
// time. File systems that keep no creation time give the last write instead.
bool GetFileTime(const std::string& internalPath, EFileTime which, SCalendarTime& out);

}  // namespace platform::fs
