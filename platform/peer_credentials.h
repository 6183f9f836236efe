#pragma once

#include <sys/socket.h>

namespace platform {

// The process id, user and group of the process at the other end of the
// connected local socket `fd`, as the kernel took them at connect time;
// false when they cannot be read.
bool PeerCredentials(int fd, ucred* peer);

}  // namespace platform
