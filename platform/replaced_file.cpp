#include "platform/replaced_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace platform {

namespace {

// As many links as the system follows in one path before it gives up.
constexpr int kMaxLinks = 40;

}  // namespace

bool ResolveReplacedFile(const std::filesystem::path& path, std::filesystem::path& file) {
    std::filesystem::path current = path;
    for (int links = 0;; ++links) {
        struct stat info {};
        // A name that is no link (or none at all, or one the system will not
        // look at) is written as it is: the write tells any reason it fails.
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            file = std::move(current);
            return true;
        }
        if (links == kMaxLinks) {
            errno = ELOOP;
            return false;
        }
        std::error_code ec;
        const std::filesystem::path named = std::filesystem::read_symlink(current, ec);
        if (ec) {
            errno = ec.value();
            return false;
        }
        // Not normalised: ".." after a folder that is itself a link is the
        // system's to resolve, as it does for the link.
        current = named.is_absolute() ? named : current.parent_path() / named;
    }
}

}  // namespace platform
