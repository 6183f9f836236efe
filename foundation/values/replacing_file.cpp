#include "foundation/values/replacing_file.h"

#include <cerrno>

#include "platform/in_place_write.h"

bool ReplacingFile::Open(const std::filesystem::path& target) {
    Abandon();
    lastErrno_ = 0;
    if (!temp_.Create(target)) {
        lastErrno_ = errno;
        return false;
    }
    return OpenStream();
}

bool ReplacingFile::OpenIn(int folder, const std::string& name) {
    Abandon();
    lastErrno_ = 0;
    if (!temp_.CreateIn(folder, name)) {
        lastErrno_ = errno;
        return false;
    }
    return OpenStream();
}

bool ReplacingFile::OpenStream() {
    target_ = temp_.Target();
    if (!stream_.OpenDuplicate(temp_.Fd())) {
        lastErrno_ = stream_.LastErrno();
        Abandon();
        return false;
    }
    return true;
}

bool ReplacingFile::Seal(bool asNewFile) {
    if (sealed_) return true;
    if (temp_.Path().empty()) {
        lastErrno_ = EBADF;
        return false;
    }
    bool ok = stream_.Sync();
    ok = stream_.Close() && ok;
    if (!ok) {
        lastErrno_ = stream_.LastErrno();
    } else if (!(asNewFile ? temp_.TakeNewFileAttributes() : temp_.TakeOverAttributes())) {
        lastErrno_ = errno;
        ok = false;
    }
    sealed_ = ok;
    return ok;
}

bool ReplacingFile::Commit() {
    bool ok = Seal(false);
    if (ok && !platform::PutTemporaryInPlace(temp_, oldBytesKept_)) {
        lastErrno_ = errno;
        ok = false;
    }
    if (!ok) Abandon();
    return ok;
}

bool ReplacingFile::LinkAsNew(const std::string& name) {
    if (!Seal(true)) return false;
    if (temp_.LinkAsNewBeside(name)) return true;
    lastErrno_ = errno;
    return false;
}

void ReplacingFile::Abandon() {
    stream_.Close();
    temp_.Remove();
    sealed_ = false;
}
