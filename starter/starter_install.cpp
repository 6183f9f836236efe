/*
 * Installs or removes the capture capabilities on the starter's own executable. Both paths first
 * open that file through OpenOwnFile, which requires the given folder to resolve to the
 * executable's folder, opens it through platform::OpenRootOwnedFile, and confirms it is still the
 * running file. Every later owner, mode and capability change goes through that single descriptor.
 * Installing also makes sure the capture group exists, spawning groupadd when it does not.
 */
#include "starter/starter_install.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/capability.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/capture/root_owned_file.h"
#include "platform/user_account.h"

namespace fs = std::filesystem;

namespace {

constexpr mode_t kGroupOnlyMode = 0750;
constexpr mode_t kEveryoneMode = 0755;
constexpr const char* kGroupAdd = "/usr/sbin/groupadd";

// The starter's own file, opened as OpenRootOwnedFile does, when `folder` is
// the folder it is in and the file there is the one that runs; -1 otherwise.
int OpenOwnFile(const std::string& folder, std::string* shown) {
    std::error_code ec;
    // The /proc/self/exe link names the file of the running process.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        StarterError("cannot find the starter's own file: " + ec.message());
        return -1;
    }
    *shown = self.string();
    // canonical resolves links and dot segments, so "/opt/x/../bin" matches an executable in
    // "/opt/bin"; a folder that does not exist fails through ec.
    const fs::path given = fs::canonical(folder, ec);
    if (ec || given != self.parent_path()) {
        StarterError("the folder " + folder + " is not the folder of the starter (" +
                     self.parent_path().string() + ")");
        return -1;
    }
    std::string why;
    const int fd = platform::OpenRootOwnedFile(self.string(), &why);
    if (fd < 0) {
        StarterError(why + "; the starter is left as it is");
        return -1;
    }
    struct stat opened {};
    struct stat running {};
    // Device and inode must match the running image; a different file placed at that path after
    // start fails here.
    if (fstat(fd, &opened) != 0 || stat("/proc/self/exe", &running) != 0 ||
        opened.st_dev != running.st_dev || opened.st_ino != running.st_ino) {
        StarterError(self.string() +
                     " is no longer the starter that runs; the starter is left as "
                     "it is");
        close(fd);
        return -1;
    }
    return fd;
}

// The group's id, made as a system group when it does not exist yet.
std::optional<gid_t> EnsureGroup(const std::string& name) {
    if (const auto group = platform::FindGroup(name)) return group->gid;
    // The arguments are writable arrays because posix_spawn takes char* const[].
    char program[] = "groupadd";
    char system[] = "--system";
    std::string copy = name;
    char* argv[] = {program, system, copy.data(), nullptr};
    // groupadd runs with an empty environment.
    char* envp[] = {nullptr};
    pid_t pid = -1;
    int status = 0;
    // A failed spawn, a death by signal or a nonzero exit all count as failure.
    if (posix_spawn(&pid, kGroupAdd, nullptr, nullptr, argv, envp) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        StarterError("cannot make the group " + name + " with " + kGroupAdd);
        return std::nullopt;
    }
    std::printf("Made the group %s.\n", name.c_str());
    // The group is looked up again to learn the new gid; if it is still missing, nullopt is
    // returned without a message.
    const auto made = platform::FindGroup(name);
    if (!made) return std::nullopt;
    return made->gid;
}

bool SetOwnerAndMode(int fd, const std::string& shown, gid_t gid, mode_t mode) {
    if (fchown(fd, 0, gid) != 0 || fchmod(fd, mode) != 0) {
        StarterError("cannot set the owner and mode of " + shown + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

bool IsPlainGroupName(const std::string& name) {
    const auto lower = [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; };
    // The name must start with a lowercase letter or underscore, continue with those, digits or
    // hyphens, and be at most 32 characters: "cap-1" passes, while "1cap" and "Cap" do not.
    if (name.empty() || name.size() > 32 || !lower(name[0])) return false;
    for (char c : name) {
        if (!lower(c) && !(c >= '0' && c <= '9') && c != '-') return false;
    }
    return true;
}

}  // namespace

std::string CaptureGroupName(const StarterCaller& caller) {
    const char* chosen = std::getenv("VEXA_CAPTURE_GROUP");
    // The variable counts only for a real uid of 0 that is not elevated; in every other case the
    // default is used even when it is set.
    if (!chosen || caller.uid != 0 || caller.elevated) return kDefaultCaptureGroup;
    // A name that is not plain becomes empty, which InstallCaptureCapabilities refuses.
    return IsPlainGroupName(chosen) ? chosen : std::string();
}

bool InstallCaptureCapabilities(const std::string& folder, const std::string& group) {
    if (group.empty()) {
        StarterError("the capture group's name is not a plain group name");
        return false;
    }
    std::string shown;
    const int fd = OpenOwnFile(folder, &shown);
    if (fd < 0) return false;
    // The group is made only after the file checks have passed, so nothing is created for a wrong
    // folder.
    const std::optional<gid_t> gid = EnsureGroup(group);
    // The owner change comes first: it would clear capabilities set before it.
    bool done = gid && SetOwnerAndMode(fd, shown, *gid, kGroupOnlyMode);
    if (done) {
        cap_t caps = cap_from_text(kInstalledCapabilities);
        done = caps && cap_set_fd(fd, caps) == 0;
        // errno is saved before cap_free could overwrite it.
        const int why = errno;
        if (caps) cap_free(caps);
        if (!done) StarterError("cannot give " + shown + " capabilities: " + std::strerror(why));
    }
    close(fd);
    if (done) {
        std::printf(
            "The members of the group %s may now capture through %s without a password.\n"
            "Allow a user with: usermod -aG %s USER (it takes effect at the user's next "
            "login).\n",
            group.c_str(), shown.c_str(), group.c_str());
    }
    return done;
}

bool RemoveCaptureCapabilities(const std::string& folder) {
    std::string shown;
    const int fd = OpenOwnFile(folder, &shown);
    if (fd < 0) return false;
    bool done = true;
    // When the file carries no capabilities, cap_get_fd fails with ENODATA, which counts as
    // nothing to remove.
    if (cap_t caps = cap_get_fd(fd)) {
        cap_free(caps);
        // A null capability set removes the file's capability attribute.
        if (cap_set_fd(fd, nullptr) != 0) {
            StarterError("cannot remove the capabilities of " + shown + ": " +
                         std::strerror(errno));
            done = false;
        }
    } else if (errno != ENODATA) {
        StarterError("cannot read the capabilities of " + shown + ": " + std::strerror(errno));
        done = false;
    }
    // Owner and mode are reset only when the capability steps succeeded; gid 0 is root's group.
    done = done && SetOwnerAndMode(fd, shown, 0, kEveryoneMode);
    close(fd);
    return done;
}
