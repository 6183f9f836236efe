#include "foundation/values/replacing_file.h"

#include <sys/stat.h>

#include <cerrno>

bool ReplacingFile::Open(const std::filesystem::path& target) {
    Abandon();
    if (!temp_.Create(target)) return false;
    target_ = target;
    if (!stream_.Open(temp_.Path(), FileByteStream::Mode::Update)) {
        Abandon();
        return false;
    }
    return true;
}

bool ReplacingFile::Commit() {
    if (temp_.Path().empty()) return false;
    // The temporary file is 0600.
    const mode_t mode = platform::ReplacementMode(target_);
    bool ok = stream_.Sync();
    ok = stream_.Close() && ok;
    if (!ok) {
        lastErrno_ = stream_.LastErrno();
    } else if (::chmod(temp_.Path().c_str(), mode) != 0 || !temp_.RenameOver(target_)) {
        lastErrno_ = errno;
        ok = false;
    }
    if (!ok) Abandon();
    return ok;
}

void ReplacingFile::Abandon() {
    stream_.Close();
    temp_.Remove();
}
