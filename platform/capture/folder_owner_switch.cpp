#include "platform/capture/folder_owner_switch.h"

#include <grp.h>
#include <pwd.h>
#include <sys/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace platform {

namespace {

constexpr cap_value_t kCaptureCapabilities[] = {CAP_NET_RAW, CAP_NET_ADMIN};
constexpr size_t kAccountBufferBytes = 16384;

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

struct Account {
    std::string name;
    gid_t gid = 0;
};

bool FindAccount(uid_t uid, Account* account) {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(kAccountBufferBytes);
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return false;
    account->name = found->pw_name;
    account->gid = found->pw_gid;
    return true;
}

// The account's groups as the group database names them, its own group first.
bool GroupsOf(const Account& account, std::vector<gid_t>* groups) {
    int count = 32;
    for (;;) {
        groups->resize(static_cast<size_t>(count));
        const int before = count;
        if (getgrouplist(account.name.c_str(), account.gid, groups->data(), &count) >= 0) {
            groups->resize(static_cast<size_t>(count));
            return true;
        }
        // getgrouplist sets `count` to the number needed.
        if (count <= before) return false;
    }
}

// Every owner along `folder`: each existing folder from the root down, by
// itself and, when it is a link, by what it names.
void AddOwners(const std::filesystem::path& folder, std::map<uid_t, std::string>* owners) {
    std::filesystem::path prefix;
    for (const std::filesystem::path& part : folder.lexically_normal()) {
        if (part.empty()) continue;
        prefix /= part;
        struct stat own {};
        if (lstat(prefix.c_str(), &own) != 0) return;
        owners->emplace(own.st_uid, prefix.string());
        struct stat named {};
        if (S_ISLNK(own.st_mode) && stat(prefix.c_str(), &named) == 0) {
            owners->emplace(named.st_uid, prefix.string());
        }
    }
}

std::string Who(uid_t uid) {
    Account account;
    const std::string number = "uid " + std::to_string(uid);
    return FindAccount(uid, &account) ? account.name + " (" + number + ")" : number;
}

}  // namespace

FolderOwner OwnerOfFolders(const std::vector<std::filesystem::path>& folders) {
    std::map<uid_t, std::string> owners;
    for (const std::filesystem::path& folder : folders) AddOwners(folder, &owners);
    owners.erase(0);
    FolderOwner result;
    if (owners.empty()) return result;
    if (owners.size() == 1) {
        result.kind = FolderOwner::Kind::kUser;
        result.uid = owners.begin()->first;
        return result;
    }
    result.kind = FolderOwner::Kind::kConflict;
    for (const auto& [uid, path] : owners) {
        if (!result.why.empty()) result.why += ", ";
        result.why += path + " belongs to " + Who(uid);
    }
    return result;
}

std::vector<std::filesystem::path> FoldersOfTheUser() {
    std::vector<std::filesystem::path> folders;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        if (const char* value = std::getenv(name); value && value[0] == '/') {
            folders.emplace_back(value);
        }
    }
    return folders;
}

bool BecomeUserKeepingCapture(uid_t uid, std::string* error) {
    Account account;
    std::vector<gid_t> groups;
    if (!FindAccount(uid, &account)) {
        *error = "uid " + std::to_string(uid) + " has no account";
        return false;
    }
    if (!GroupsOf(account, &groups)) {
        *error = "cannot read the groups of " + account.name;
        return false;
    }
    // Of the capture capabilities, those this process has.
    std::vector<cap_value_t> kept;
    {
        cap_t now = cap_get_proc();
        if (!now) {
            *error = SystemError("cannot read the capabilities");
            return false;
        }
        for (const cap_value_t value : kCaptureCapabilities) {
            cap_flag_value_t set = CAP_CLEAR;
            if (cap_get_flag(now, value, CAP_PERMITTED, &set) == 0 && set == CAP_SET) {
                kept.push_back(value);
            }
        }
        cap_free(now);
    }
    // The permitted capabilities survive the change of user only with this
    // flag; the groups go before the group id, and both before the user id,
    // which takes away the right to change them.
    if (prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0) != 0) {
        *error = SystemError("cannot keep the capabilities");
        return false;
    }
    if (setgroups(groups.size(), groups.data()) != 0) {
        *error = SystemError("cannot take the groups of " + account.name);
        return false;
    }
    if (setresgid(account.gid, account.gid, account.gid) != 0) {
        *error = SystemError("cannot take the group of " + account.name);
        return false;
    }
    if (setresuid(uid, uid, uid) != 0) {
        *error = SystemError("cannot become " + account.name);
        return false;
    }
    if (prctl(PR_SET_KEEPCAPS, 0, 0, 0, 0) != 0) {
        *error = SystemError("cannot clear the flag that keeps capabilities");
        return false;
    }
    cap_t caps = cap_init();
    const bool set =
        caps &&
        (kept.empty() || (cap_set_flag(caps, CAP_PERMITTED, static_cast<int>(kept.size()),
                                       kept.data(), CAP_SET) == 0 &&
                          cap_set_flag(caps, CAP_EFFECTIVE, static_cast<int>(kept.size()),
                                       kept.data(), CAP_SET) == 0)) &&
        cap_set_proc(caps) == 0;
    const int capsError = errno;
    if (caps) cap_free(caps);
    if (!set) {
        errno = capsError;
        *error = SystemError("cannot set the capture capabilities");
        return false;
    }
    // What the kernel now holds, checked rather than assumed.
    uid_t ruid = 0, euid = 0, suid = 0;
    gid_t rgid = 0, egid = 0, sgid = 0;
    if (getresuid(&ruid, &euid, &suid) != 0 || getresgid(&rgid, &egid, &sgid) != 0 || ruid != uid ||
        euid != uid || suid != uid || rgid != account.gid || egid != account.gid ||
        sgid != account.gid || setuid(0) == 0) {
        *error = "the change to " + account.name + " did not hold";
        return false;
    }
    return true;
}

RootRun SwitchToFolderOwner(std::string* why) {
    if (geteuid() != 0) return RootRun::kUnchanged;
    const FolderOwner owner = OwnerOfFolders(FoldersOfTheUser());
    switch (owner.kind) {
        case FolderOwner::Kind::kRoot:
            return RootRun::kUnchanged;
        case FolderOwner::Kind::kConflict:
            *why =
                "run as root, vexa acts for the user whose folders it uses, but these belong to "
                "more than one user (" +
                owner.why + "): start it with the folders of one user";
            return RootRun::kRefused;
        case FolderOwner::Kind::kUser:
            break;
    }
    std::string error;
    if (!BecomeUserKeepingCapture(owner.uid, &error)) {
        *why = "run as root on the folders of " + Who(owner.uid) +
               ", vexa cannot become that user: " + error;
        return RootRun::kRefused;
    }
    return RootRun::kSwitched;
}

}  // namespace platform
