// Whole transfers on a system file descriptor, shared by the file layer's
// pieces: the system may move fewer bytes than asked, or be interrupted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::fs {

// True only when all n bytes were written.
bool WriteFully(int fd, const void* source, size_t n);

// Bytes read (fewer than n only at the end of the file), -1 on error. A
// negative offset reads at the descriptor's position, else at that offset.
int64_t ReadFully(int fd, void* destination, size_t n, int64_t offset);

// Keeps fd when it is a regular file, clearing the non-blocking flag it was
// opened with (which only kept the open from waiting on a pipe); otherwise
// closes it. The descriptor, or -1.
int KeepRegularFile(int fd);

// A small settings file's text (native path), read without waiting on a pipe
// and never past `maxBytes`, a file that grows while it is read included. A
// missing one (or a link that leads nowhere) is false with `refused` left
// alone; one that is there and cannot be taken (no plain file, larger than
// the bound, a system error) is false with `refused` saying why.
bool ReadSmallPlainFile(const std::string& native, int64_t maxBytes, std::string& text, std::string* refused);

}  // namespace platform::fs
