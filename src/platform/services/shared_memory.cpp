/*
 * Builds named shared memory from a POSIX object, a mapping of it and a shared flock that marks it
 * as in use. Creating and opening both end in a SharedMemoryTag that owns the descriptor and the
 * mapping, and both hand a half-built one to CloseSharedMemory on failure. Creation also runs
 * under a lock file, from before the name is tried until the function returns.
 */
#include "platform/services/shared_memory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <string>

#include "platform/services/runtime_names.h"

namespace platform::services {

struct SharedMemoryTag {
    int fd = -1;
    void* address = nullptr;
    uint64_t size = 0;
    // Decides who removes the name: a handle from OpenSharedMemory leaves it in place.
    bool created = false;
    std::string objectName;
};

namespace {

std::string ObjectName(std::string_view name) { return "/" + ObjectNameToFileName(name); }

int FlockRetrying(int fd, int operation) {
    int rc;
    do {
        rc = ::flock(fd, operation);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

// Held while a creation looks at, removes and makes names.
class CCreationLock {
public:
    CCreationLock() {
        const std::string folder = LockFolder();
        if (folder.empty()) return;
        const std::string path = folder + "/tovar-shared-memory.lock";
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        // Waits until any other creation is done. The lock goes when the destructor closes the
        // descriptor.
        if (m_fd >= 0 && FlockRetrying(m_fd, LOCK_EX) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~CCreationLock() {
        if (m_fd >= 0) ::close(m_fd);
    }
    CCreationLock(const CCreationLock&) = delete;
    CCreationLock& operator=(const CCreationLock&) = delete;

    bool IsHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// True when the object of the name exists and nobody holds it: its creator
// ended without removing it.
bool IsAbandoned(const std::string& objectName) {
    const int fd = ::shm_open(objectName.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return false;
    // An exclusive lock is refused while any other open of the object holds its shared one, in
    // this process too. Closing the descriptor gives the trial lock back.
    const bool abandoned = FlockRetrying(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return abandoned;
}

bool MapAll(SharedMemoryTag& memory, uint64_t size) {
    if (size == 0 || size > std::numeric_limits<size_t>::max()) return false;
    void* address = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, memory.fd, 0);
    if (address == MAP_FAILED) return false;
    memory.address = address;
    memory.size = size;
    return true;
}

}  // namespace

SharedMemoryHandle CreateSharedMemory(std::string_view name, uint64_t size, bool& nameTaken) {
    nameTaken = false;
    // ftruncate takes a signed off_t, so a larger size would turn negative in the cast.
    if (name.empty() || size == 0 || size > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return nullptr;
    CCreationLock creation;
    if (!creation.IsHeld()) return nullptr;

    const std::string objectName = ObjectName(name);
    const int flags = O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC;
    // O_EXCL makes an existing name fail with EEXIST instead of opening somebody's live object.
    int fd = ::shm_open(objectName.c_str(), flags, 0600);
    if (fd < 0 && errno == EEXIST) {
        if (!IsAbandoned(objectName)) {
            nameTaken = true;
            return nullptr;
        }
        ::shm_unlink(objectName.c_str());
        fd = ::shm_open(objectName.c_str(), flags, 0600);
    }
    if (fd < 0) return nullptr;
    auto* memory = new SharedMemoryTag{fd, nullptr, 0, true, objectName};
    // Until the shared lock is taken the new object looks abandoned; the creation lock keeps other
    // creators away meanwhile. The size must be set before the object is used, as a new one has no
    // bytes and touching its pages would raise SIGBUS.
    if (FlockRetrying(fd, LOCK_SH) != 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0 || !MapAll(*memory, size)) {
        CloseSharedMemory(memory);
        return nullptr;
    }
    return memory;
}

SharedMemoryHandle OpenSharedMemory(std::string_view name) {
    if (name.empty()) return nullptr;
    const std::string objectName = ObjectName(name);
    const int fd = ::shm_open(objectName.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    auto* memory = new SharedMemoryTag{fd, nullptr, 0, false, objectName};
    struct stat st;
    // A size of 0 is also what an object shows between its creation and its ftruncate, so an open
    // that early fails.
    if (FlockRetrying(fd, LOCK_SH) != 0 || ::fstat(fd, &st) != 0 || st.st_size <= 0 ||
        !MapAll(*memory, static_cast<uint64_t>(st.st_size))) {
        CloseSharedMemory(memory);
        return nullptr;
    }
    return memory;
}

void* SharedMemoryAddress(SharedMemoryHandle memory) { return memory ? memory->address : nullptr; }

uint64_t SharedMemorySize(SharedMemoryHandle memory) { return memory && memory->address ? memory->size : 0; }

void UnmapSharedMemory(SharedMemoryHandle memory) {
    if (!memory || !memory->address) return;
    ::munmap(memory->address, static_cast<size_t>(memory->size));
    memory->address = nullptr;
    memory->size = 0;
}

void CloseSharedMemory(SharedMemoryHandle memory) {
    if (!memory) return;
    UnmapSharedMemory(memory);
    // Only the name goes; others who have the object mapped keep their memory.
    if (memory->created) ::shm_unlink(memory->objectName.c_str());
    ::close(memory->fd);
    delete memory;
}

}  // namespace platform::services
