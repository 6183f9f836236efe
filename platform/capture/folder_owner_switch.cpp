#include "platform/capture/folder_owner_switch.h"

#include <grp.h>
#include <sys/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <system_error>
#include <vector>

#include "platform/capture/root_owned_file.h"
#include "platform/user_account.h"

namespace platform {

namespace {

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// The account's groups as the group database names them, its own group first.
bool GroupsOf(const UserAccount& account, std::vector<gid_t>* groups) {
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

// The user ids this process's user namespace maps, as /proc/self/uid_map
// lists them ("first-inside first-outside count" a line), and the id that
// stands for every unmapped one.
class UserNamespaceIds {
  public:
    UserNamespaceIds() {
        std::ifstream map("/proc/self/uid_map");
        uint64_t inside = 0, outside = 0, count = 0;
        while (map >> inside >> outside >> count) ranges_.push_back({inside, count});
        initial_ = ranges_.size() == 1 && ranges_[0].first == 0 && outside == 0 &&
                   ranges_[0].count == kAllIds;
        std::ifstream("/proc/sys/kernel/overflowuid") >> overflow_;
    }

    bool Mapped(uid_t uid) const {
        // Inside a namespace the overflow id is what every unmapped owner
        // shows as, whatever the map says of it.
        if (!initial_ && uid == overflow_) return false;
        for (const Range& range : ranges_) {
            if (uid >= range.first && uid - range.first < range.count) return true;
        }
        return false;
    }

  private:
    static constexpr uint64_t kAllIds = 4294967295;
    struct Range {
        uint64_t first;
        uint64_t count;
    };
    std::vector<Range> ranges_;
    bool initial_ = false;
    uint64_t overflow_ = 65534;
};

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
    const std::string number = "uid " + std::to_string(uid);
    const std::optional<UserAccount> account = FindUserAccount(uid);
    return account ? account->name + " (" + number + ")" : number;
}

// How many threads the process runs.
size_t ThreadCount() {
    std::error_code ec;
    size_t count = 0;
    for (std::filesystem::directory_iterator task("/proc/self/task", ec), end; !ec && task != end;
         task.increment(ec)) {
        ++count;
    }
    return count;
}

// Whether this process holds no capability of any kind.
bool HoldsNoCapability() {
    cap_t now = cap_get_proc();
    cap_t none = cap_init();
    const bool empty = now && none && cap_compare(now, none) == 0;
    if (now) cap_free(now);
    if (none) cap_free(none);
    if (!empty) return false;
    for (cap_value_t value = 0; value <= CAP_LAST_CAP; ++value) {
        if (prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_IS_SET, value, 0, 0) == 1) return false;
    }
    return true;
}

}  // namespace

FolderOwner OwnerOfFolders(const std::vector<std::filesystem::path>& folders) {
    std::map<uid_t, std::string> owners;
    for (const std::filesystem::path& folder : folders) AddOwners(folder, &owners);
    owners.erase(0);
    const UserNamespaceIds ids;
    std::erase_if(owners, [&](const auto& owner) { return !ids.Mapped(owner.first); });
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

std::filesystem::path WhereFolderLeads(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::path absolute = folder;
    if (folder.is_relative()) absolute = std::filesystem::canonical(".", ec) / folder;
    const std::vector<std::filesystem::path> parts(absolute.begin(), absolute.end());
    // The longest beginning that exists leads somewhere; what does not exist
    // yet is made as plain folders, so it leads where it is spelt below that.
    for (size_t existing = parts.size(); existing > 0; --existing) {
        std::filesystem::path prefix;
        for (size_t i = 0; i < existing; ++i) prefix /= parts[i];
        std::filesystem::path led = std::filesystem::canonical(prefix, ec);
        if (ec) continue;
        for (size_t i = existing; i < parts.size(); ++i) {
            if (!parts[i].empty()) led /= parts[i];
        }
        led = led.lexically_normal();
        // No separator at the end ("/a/b/.." is "/a/").
        if (led.has_relative_path() && led.filename().empty()) led = led.parent_path();
        return led;
    }
    return absolute.lexically_normal();
}

void ResolveFoldersOfTheUser() {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        if (value[0] != '/' && std::string_view(name) != "HOME") {
            unsetenv(name);
            continue;
        }
        const std::string resolved = WhereFolderLeads(value).string();
        setenv(name, resolved.c_str(), 1);
    }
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

bool BecomeUser(uid_t uid, std::string* error) {
    // Capabilities are each thread's own: another thread would keep root's.
    if (ThreadCount() != 1) {
        *error = "it already runs more than one thread";
        return false;
    }
    const std::optional<UserAccount> account = FindUserAccount(uid);
    if (!account) {
        *error = "uid " + std::to_string(uid) + " has no account";
        return false;
    }
    std::vector<gid_t> groups;
    if (!GroupsOf(*account, &groups)) {
        *error = "cannot read the groups of " + account->name;
        return false;
    }
    // The bounding set can only be emptied while the process still holds the
    // right to (before the user id changes); a process without it (in a
    // container that took it) keeps the set it was given, which no_new_privs
    // below makes unusable anyway.
    for (cap_value_t value = 0; value <= CAP_LAST_CAP; ++value) {
        if (prctl(PR_CAPBSET_DROP, value, 0, 0, 0) != 0 && errno != EINVAL && errno != EPERM) {
            *error = SystemError("cannot empty the capability bounding set");
            return false;
        }
    }
    // The groups go before the group id, and both before the user id, which
    // takes away the right to change them. Without PR_SET_KEEPCAPS the change
    // of user id clears the permitted and effective capabilities.
    if (prctl(PR_SET_KEEPCAPS, 0, 0, 0, 0) != 0) {
        *error = SystemError("cannot clear the flag that keeps capabilities");
        return false;
    }
    if (setgroups(groups.size(), groups.data()) != 0) {
        *error = SystemError("cannot take the groups of " + account->name);
        return false;
    }
    if (setresgid(account->gid, account->gid, account->gid) != 0) {
        *error = SystemError("cannot take the group of " + account->name);
        return false;
    }
    if (setresuid(uid, uid, uid) != 0) {
        *error = SystemError("cannot become " + account->name);
        return false;
    }
    cap_t none = cap_init();
    const bool cleared = none && cap_set_proc(none) == 0;
    const int clearError = errno;
    if (none) cap_free(none);
    if (!cleared) {
        errno = clearError;
        *error = SystemError("cannot give up the capabilities");
        return false;
    }
    if (prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 && errno != EINVAL) {
        *error = SystemError("cannot give up the ambient capabilities");
        return false;
    }
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
        *error = SystemError("cannot lock the process down");
        return false;
    }
    // What the kernel now holds, checked rather than assumed.
    uid_t ruid = 0, euid = 0, suid = 0;
    gid_t rgid = 0, egid = 0, sgid = 0;
    if (getresuid(&ruid, &euid, &suid) != 0 || getresgid(&rgid, &egid, &sgid) != 0 || ruid != uid ||
        euid != uid || suid != uid || rgid != account->gid || egid != account->gid ||
        sgid != account->gid || setuid(0) == 0 || !HoldsNoCapability()) {
        *error = "the change to " + account->name + " did not hold";
        return false;
    }
    return true;
}

RootRunOutcome SwitchToFolderOwner(const std::string& starterPath) {
    RootRunOutcome outcome;
    if (geteuid() != 0) return outcome;
    ResolveFoldersOfTheUser();
    const FolderOwner owner = OwnerOfFolders(FoldersOfTheUser());
    switch (owner.kind) {
        case FolderOwner::Kind::kRoot:
            return outcome;
        case FolderOwner::Kind::kConflict:
            outcome.kind = RootRun::kRefused;
            outcome.why =
                "run as root, vexa acts for the user whose folders it uses, but these belong to "
                "more than one user (" +
                owner.why + "): start it with the folders of one user";
            return outcome;
        case FolderOwner::Kind::kUser:
            break;
    }
    // Nothing is started for a user the run cannot become.
    if (!FindUserAccount(owner.uid)) {
        outcome.kind = RootRun::kRefused;
        outcome.why = "run as root on the folders of " + Who(owner.uid) +
                      ", vexa cannot become that user: uid " + std::to_string(owner.uid) +
                      " has no account";
        return outcome;
    }
    // The starter runs as root: only a file that nobody but root can change,
    // along its whole path, is started that way.
    std::string why;
    const std::string starter = RootOwnedPath(starterPath, &why);
    if (starter.empty()) {
        outcome.starterNote = "the capture starter is not started as root: " + why;
    } else {
        outcome.starter = PairedStarter::Start(starter, owner.uid, &why);
        if (!outcome.starter) outcome.starterNote = why;
    }
    std::string error;
    if (!BecomeUser(owner.uid, &error)) {
        outcome.kind = RootRun::kRefused;
        outcome.why = "run as root on the folders of " + Who(owner.uid) +
                      ", vexa cannot become that user: " + error;
        outcome.starter.reset();
        return outcome;
    }
    outcome.kind = RootRun::kSwitched;
    return outcome;
}

}  // namespace platform
