#include "platform/fs/native_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs/descriptor_io.h"
#include "platform/fs/path_map.h"

namespace platform::fs {

CNativeFile::~CNativeFile() { Close(); }

bool CNativeFile::OpenRead(const std::string& internalPath) {
    Close();
    const std::string native = ToNativePath(internalPath);
    if (native.empty()) return false;
    m_fd = KeepRegularFile(::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    return m_fd >= 0;
}

bool CNativeFile::Create(const std::string& internalPath) {
    Close();
    const std::string native = ToNativePath(internalPath);
    if (native.empty()) return false;
    // O_NONBLOCK: a pipe of that name fails at once instead of waiting for a
    // reader; only a regular file is kept.
    const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) return false;
    ForgetFolderOf(native);
    m_fd = KeepRegularFile(fd);
    return m_fd >= 0;
}

int64_t CNativeFile::GetSize() const {
    if (m_fd < 0) return -1;
    struct stat st;
    if (::fstat(m_fd, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool CNativeFile::Seek(int64_t offset) {
    if (m_fd < 0 || offset < 0) return false;
    return ::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

int64_t CNativeFile::Read(void* destination, size_t n) { return ReadFully(m_fd, destination, n, -1); }

int64_t CNativeFile::ReadAt(void* destination, size_t n, int64_t offset) {
    return offset < 0 ? -1 : ReadFully(m_fd, destination, n, offset);
}

bool CNativeFile::Write(const void* source, size_t n) { return WriteFully(m_fd, source, n); }

bool CNativeFile::Sync() { return m_fd >= 0 && ::fsync(m_fd) == 0; }

bool CNativeFile::Close() {
    if (m_fd < 0) return true;
    const int fd = m_fd;
    m_fd = -1;
    // Linux releases the descriptor even when close reports an error, so it is
    // never retried (a retry could close a descriptor another thread just got).
    return ::close(fd) == 0;
}

}  // namespace platform::fs
