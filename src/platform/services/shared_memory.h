// Named shared memory, standing in for page-file-backed file mappings.
//
// A POSIX shared-memory object of the user (mode 0600) per name. Unlike a
// Windows mapping it would outlive a creator that crashed and then block
// every later creation of its name; so every holder keeps a shared flock on
// it, and a creation that finds the name taken by an object nobody holds any
// more removes it and creates afresh. Creations are serialised across
// processes by a lock file, so that one cannot remove what another has just
// made.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform::services {

struct SharedMemoryTag;
// Null means none.
using SharedMemoryHandle = SharedMemoryTag*;

// Creates the object of the name with size bytes, mapped read/write.
// Null when size is 0, when the name is held by a living creator or opener
// (nameTaken is then true), or when the system refuses.
SharedMemoryHandle CreateSharedMemory(std::string_view name, uint64_t size, bool& nameTaken);

// Opens the existing object of the name and maps all of it read/write; null
// when there is none, it is empty or it cannot be mapped.
SharedMemoryHandle OpenSharedMemory(std::string_view name);

// The mapped bytes and their number (the object's size when it was mapped).
void* SharedMemoryAddress(SharedMemoryHandle memory);
uint64_t SharedMemorySize(SharedMemoryHandle memory);

// Drops the view; the object stays held until it is closed.
void UnmapSharedMemory(SharedMemoryHandle memory);

// Unmaps, lets the object go, and removes the name when this handle created
// it; null is ignored.
void CloseSharedMemory(SharedMemoryHandle memory);

}  // namespace platform::services
