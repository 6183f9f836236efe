#include "platform/file_bytes_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/write_all.h"

namespace platform {

bool CopyFileBytes(int from, int to) {
    struct stat info {};
    if (::fstat(from, &info) != 0) return false;
    const off_t size = info.st_size;
    if (size > 0 && ::fallocate(to, 0, 0, size) != 0) {
        if (errno != EOPNOTSUPP) return false;
        // Without room set aside the file still takes its new length first
        // where that is longer, so that a write cut short never leaves a
        // length between the old and the new.
        struct stat now {};
        if (::fstat(to, &now) != 0 || (now.st_size < size && ::ftruncate(to, size) != 0)) {
            return false;
        }
    }
    char buffer[65536];
    for (off_t offset = 0; offset < size;) {
        const size_t want = static_cast<size_t>(std::min<off_t>(size - offset, sizeof buffer));
        const ssize_t got = ::pread(from, buffer, want, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        if (!WriteAllAt(to, buffer, static_cast<size_t>(got), offset)) return false;
        offset += got;
    }
    return ::ftruncate(to, size) == 0 && ::fsync(to) == 0;
}

}  // namespace platform
