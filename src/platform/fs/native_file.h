// An open file of the system, named by an internal path. Thin: no buffering,
// no position of its own beyond the system's; the runtime's file object keeps
// its position and size on top of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::fs {

class CNativeFile {
public:
    CNativeFile() = default;
    ~CNativeFile();
    CNativeFile(const CNativeFile&) = delete;
    CNativeFile& operator=(const CNativeFile&) = delete;

    // Opens an existing regular file for reading; a folder, device or pipe
    // fails (nothing blocks on a pipe without a writer).
    bool OpenRead(const std::string& internalPath);
    // Creates or truncates a file for writing.
    bool Create(const std::string& internalPath);

    bool IsOpen() const { return m_fd >= 0; }
    // The size in bytes now, -1 when it cannot be read.
    int64_t GetSize() const;
    // Moves the system's file position to an absolute offset.
    bool Seek(int64_t offset);
    // Bytes read at the system's position (fewer only at the end of the file),
    // -1 on error.
    int64_t Read(void* destination, size_t n);
    // The same at an absolute offset, leaving the system's position alone.
    int64_t ReadAt(void* destination, size_t n, int64_t offset);
    // True only when all n bytes were written.
    bool Write(const void* source, size_t n);
    // Flushes the file's data to the device.
    bool Sync();
    // Releases the handle whatever happens (the system never keeps it); false
    // when closing reported an error. True when nothing is open.
    bool Close();

private:
    int m_fd = -1;
};

}  // namespace platform::fs
