#include "starter/starter_install.h"

#include <sys/capability.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "starter/starter_security.h"

namespace fs = std::filesystem;

namespace {

// The starter's own file, when `folder` is the folder it is in and neither
// the file nor the folder can be changed by anybody but their owner.
bool OwnFile(const std::string& folder, fs::path* file) {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        StarterError("cannot find the starter's own file: " + ec.message());
        return false;
    }
    const fs::path given = fs::canonical(folder, ec);
    if (ec || given != self.parent_path()) {
        StarterError("the folder " + folder + " is not the folder of the starter (" +
                     self.parent_path().string() + ")");
        return false;
    }
    for (const fs::path& path : {self, self.parent_path()}) {
        struct stat st {};
        if (stat(path.c_str(), &st) != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
            StarterError(path.string() + " may be changed by others; no capabilities are given");
            return false;
        }
    }
    *file = self;
    return true;
}

}  // namespace

bool InstallCaptureCapabilities(const std::string& folder) {
    fs::path file;
    if (!OwnFile(folder, &file)) return false;
    cap_t caps = cap_from_text(kInstalledCapabilities);
    const bool set = caps && cap_set_file(file.c_str(), caps) == 0;
    const int why = errno;
    if (caps) cap_free(caps);
    if (!set) StarterError("cannot give " + file.string() + " capabilities: " + std::strerror(why));
    return set;
}

bool RemoveCaptureCapabilities(const std::string& folder) {
    fs::path file;
    if (!OwnFile(folder, &file)) return false;
    cap_t caps = cap_get_file(file.c_str());
    if (!caps) {
        // Nothing installed: there is nothing to remove.
        if (errno == ENODATA) return true;
        StarterError("cannot read the capabilities of " + file.string() + ": " +
                     std::strerror(errno));
        return false;
    }
    cap_free(caps);
    if (cap_set_file(file.c_str(), nullptr) != 0) {
        StarterError("cannot remove the capabilities of " + file.string() + ": " +
                     std::strerror(errno));
        return false;
    }
    return true;
}
