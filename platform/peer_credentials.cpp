/*
 * Reads the socket peer's credentials with SO_PEERCRED, accepting only a full-sized answer.
 */
#include "platform/peer_credentials.h"

namespace platform {

bool PeerCredentials(int fd, ucred* peer) {
    socklen_t size = sizeof *peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, peer, &size) == 0 && size == sizeof *peer;
}

}  // namespace platform
