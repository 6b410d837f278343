/*
 * Repeats read, pread or write until the whole count has moved, and builds a bounded read of small
 * files on that. ReadSmallPlainFile opens without blocking, passes the descriptor through
 * KeepRegularFile, checks the size, then reads with ReadFully and closes before judging the
 * result. A descriptor that KeepRegularFile turns down is already closed, so its caller must not
 * close it again.
 */
#include "platform/fs/descriptor_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::fs {

bool WriteFully(int fd, const void* source, size_t n) {
    if (fd < 0) return false;
    const auto* p = static_cast<const char*>(source);
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::write(fd, p + done, n - done);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // Without this, a write that moves nothing would be repeated forever.
        if (r == 0) return false;
        done += static_cast<size_t>(r);
    }
    return true;
}

int64_t ReadFully(int fd, void* destination, size_t n, int64_t offset) {
    if (fd < 0) return -1;
    auto* p = static_cast<char*>(destination);
    size_t done = 0;
    while (done < n) {
        // pread leaves the descriptor's position alone, so the offset advances by hand: from 10
        // with 4 bytes done, the next call reads at 14.
        const ssize_t r = offset < 0 ? ::read(fd, p + done, n - done)
                                     : ::pread(fd, p + done, n - done, static_cast<off_t>(offset + int64_t(done)));
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) break;
        done += static_cast<size_t>(r);
    }
    return static_cast<int64_t>(done);
}

int KeepRegularFile(int fd) {
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool ReadSmallPlainFile(const std::string& native, int64_t maxBytes, std::string& text, std::string* refused) {
    text.clear();
    const auto refuse = [&](const std::string& why) {
        if (refused) *refused = why;
        return false;
    };
    const std::string tooLarge = "larger than " + std::to_string(maxBytes) + " bytes";
    const int opened = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (opened < 0) return errno == ENOENT || errno == ENOTDIR ? false : refuse(std::strerror(errno));
    const int fd = KeepRegularFile(opened);
    if (fd < 0) return refuse("not a plain file");
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size > maxBytes) {
        ::close(fd);
        return refuse(tooLarge);
    }
    // The spare byte shows growth: with a bound and a size of 100 it asks for 101, and getting 101
    // means the file passed the bound after fstat.
    text.resize(static_cast<size_t>(st.st_size) + 1);
    const int64_t n = ReadFully(fd, text.data(), text.size(), 0);
    // Saved here because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (n < 0 || n > maxBytes) {
        text.clear();
        return refuse(n < 0 ? std::strerror(error) : tooLarge);
    }
    text.resize(static_cast<size_t>(n));
    return true;
}

}  // namespace platform::fs
