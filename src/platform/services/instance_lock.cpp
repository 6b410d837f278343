#include "platform/services/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/services/runtime_names.h"

namespace platform::services {

struct InstanceLockTag {
    int fd = -1;
};

InstanceLockHandle OpenInstanceLock(std::string_view name, bool& alreadyHeld) {
    alreadyHeld = false;
    const std::string folder = LockFolder();
    if (folder.empty()) return nullptr;
    const std::string path = folder + "/" + ObjectNameToFileName(name) + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return nullptr;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        if (errno != EWOULDBLOCK) {
            ::close(fd);
            return nullptr;
        }
        alreadyHeld = true;
    }
    return new InstanceLockTag{fd};
}

void CloseInstanceLock(InstanceLockHandle lock) {
    if (!lock) return;
    // Closing the only descriptor of the open file drops its lock; the file
    // stays, since removing it would race with a process about to lock it.
    ::close(lock->fd);
    delete lock;
}

}  // namespace platform::services
