#pragma once

#include <sys/types.h>

#include <cstddef>

namespace platform {

// Writes all `size` bytes of `data` into `fd` at `offset`, going on after
// short writes and interruptions. False with errno set.
bool WriteAllAt(int fd, const void* data, size_t size, off_t offset);

}  // namespace platform
