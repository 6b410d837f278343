// The single-instance guard: a named lock that the first process to ask for
// it holds until it lets go or ends.
//
// A lock file in the user's lock folder, locked with flock: the kernel drops
// the lock when the holder dies, so a crashed game never blocks the next
// start. Locks are held per opened file, so a second request in the same
// process finds the name taken just as another process would.
#pragma once

#include <string_view>

namespace platform::services {

struct InstanceLockTag;
// Null means none.
using InstanceLockHandle = InstanceLockTag*;

// Opens (creating when missing) the lock file of the name and tries to take
// its lock without waiting. Null when the file cannot be opened; otherwise
// the handle, and alreadyHeld tells whether another holder had the lock (the
// handle then holds the file only).
InstanceLockHandle OpenInstanceLock(std::string_view name, bool& alreadyHeld);

// Lets the lock go (when held) and closes the file; null is ignored.
void CloseInstanceLock(InstanceLockHandle lock);

}  // namespace platform::services
