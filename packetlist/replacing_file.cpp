/*
 * Writes a new file under a temporary name next to its target and moves it into place by rename
 * only at Commit, so until then the target keeps its old content. Open must come before Commit. An
 * empty temp_ means no file is in progress, and Commit and Abandon then do nothing.
 */
#include "packetlist/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <system_error>

namespace {

void SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // makes the rename itself durable; best effort
    ::close(fd);
}

std::filesystem::path FolderOf(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

}  // namespace

bool ReplacingFile::Open(const std::filesystem::path& target) {
    Abandon();
    // mkostemp fills in the six X's; keeping the file in the target's folder keeps the rename on
    // one filesystem.
    std::string temp = target.string() + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    temp_ = temp;
    target_ = target;
    if (!stream_.Open(temp_, FileByteStream::Mode::Update)) {
        Abandon();
        return false;
    }
    return true;
}

bool ReplacingFile::Commit() {
    if (temp_.empty()) return false;
    // mkostemp creates 0600; a file being replaced keeps its permissions.
    struct stat old {};
    mode_t mode = 0644;
    // A target at 0640 stays 0640; with no target the file gets 0644. The mask drops the file-type
    // bits.
    if (::stat(target_.c_str(), &old) == 0) mode = old.st_mode & 07777;
    bool ok = stream_.Sync();
    // Close is attempted even after a failed Sync.
    ok = stream_.Close() && ok;
    ok = ok && ::chmod(temp_.c_str(), mode) == 0;
    ok = ok && std::rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok) {
        Abandon();
        return false;
    }
    // The temporary name is gone after the rename, so a later Abandon must not unlink it.
    temp_.clear();
    SyncFolder(FolderOf(target_));
    return true;
}

void ReplacingFile::Abandon() {
    if (temp_.empty()) return;
    stream_.Close();
    ::unlink(temp_.c_str());
    temp_.clear();
}
