/*
 * Fills a buffer from getrandom, going on until it is full or the call fails.
 */
#include "platform/sysinfo/random.h"

#include <sys/random.h>

#include <cerrno>

namespace platform::sysinfo {

bool FillRandom(void* buffer, size_t size) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    size_t filled = 0;
    while (filled < size) {
        // May give fewer bytes than asked, so each round requests the rest.
        const ssize_t got = ::getrandom(bytes + filled, size - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        filled += static_cast<size_t>(got);
    }
    return true;
}

}  // namespace platform::sysinfo
