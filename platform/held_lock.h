#pragma once

#include <sys/types.h>

namespace platform {

// Whether a process holds a lock (flock, fcntl) on the file of device
// `device` and inode `inode`, as /proc/locks lists them: told without
// opening the file, so also for a file this user may not open.
bool IsFileLocked(dev_t device, ino_t inode);

}  // namespace platform
