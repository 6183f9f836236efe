#include "starter/starter_security.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/auxv.h>
#include <sys/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/capture/starter_protocol.h"
#include "platform/path_walk.h"
#include "platform/process_id_text.h"
#include "platform/user_account.h"

namespace {

gid_t PrimaryGroup(uid_t uid) {
    const std::optional<platform::UserAccount> account = platform::FindUserAccount(uid);
    return account ? account->gid : static_cast<gid_t>(uid);
}

}  // namespace

StarterCaller IdentifyCaller() {
    StarterCaller caller;
    caller.uid = getuid();
    caller.gid = getgid();
    if (getauxval(AT_SECURE) != 0) {
        // File capabilities took effect: the real identity is the caller's.
        caller.elevated = true;
        return caller;
    }
    if (caller.uid == 0) {
        // pkexec runs us as root and names the user it authorised; only root
        // or pkexec can start us as root, so the name can be believed.
        if (const char* who = std::getenv("PKEXEC_UID")) {
            if (unsigned long uid = 0; platform::ParseDecimalId(who, &uid)) {
                caller.uid = static_cast<uid_t>(uid);
                caller.gid = PrimaryGroup(caller.uid);
                caller.elevated = true;
            }
        }
    }
    return caller;
}

void StarterError(const std::string& text) { std::fprintf(stderr, "Wirekeep: %s\n", text.c_str()); }

std::optional<pid_t> PrefixProcess(const std::string& prefix) {
    if (prefix.size() > platform::starter::kMaxPrefixChars || prefix.compare(0, 2, "om") != 0) {
        return std::nullopt;
    }
    long pid = 0;
    if (!platform::ParseProcessId(std::string_view(prefix).substr(2), &pid)) return std::nullopt;
    return static_cast<pid_t>(pid);
}

int OpenCallerFolder(const std::string& folder, uid_t owner, std::string* error) {
    const int fd = open(folder.c_str(), platform::kFolderFlags | O_NOFOLLOW);
    if (fd < 0) {
        *error = "cannot open the folder " + folder + ": " + std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != owner ||
        (st.st_mode & 077) != 0) {
        *error = "the folder " + folder + " is not a private folder of the calling user";
        close(fd);
        return -1;
    }
    return fd;
}

namespace {

// Root acting for another user: the identity changes are needed and allowed.
bool ActsForAnotherUser(const StarterCaller& caller) { return geteuid() == 0 && caller.uid != 0; }

std::string GroupName(gid_t gid) {
    const std::optional<platform::GroupEntry> group = platform::FindGroup(gid);
    return group ? group->name : std::to_string(gid);
}

bool InGroup(gid_t gid) {
    if (getgid() == gid || getegid() == gid) return true;
    const int count = getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) {
        if (groups[static_cast<size_t>(i)] == gid) return true;
    }
    return false;
}

}  // namespace

CallerFileScope::CallerFileScope(const StarterCaller& caller) : umask_(umask(077)) {
    if (!ActsForAnotherUser(caller)) return;
    switched_ = true;
    ok_ = setegid(caller.gid) == 0 && seteuid(caller.uid) == 0;
}

CallerFileScope::~CallerFileScope() {
    if (switched_) {
        // Back to root, which the saved identity allows; a starter that
        // stays the caller merely cannot capture.
        if (seteuid(0) != 0 || setegid(0) != 0) {
            StarterError(std::string("cannot return from the caller's identity: ") +
                         std::strerror(errno));
        }
    }
    umask(umask_);
}

bool LeaveRootGroups(const StarterCaller& caller, std::string* error) {
    if (!ActsForAnotherUser(caller) || setgroups(0, nullptr) == 0) return true;
    *error = std::string("cannot leave root's groups: ") + std::strerror(errno);
    return false;
}

bool CallerInStarterGroup(std::string* error) {
    if (getauxval(AT_SECURE) == 0) return true;
    struct stat st {};
    if (stat("/proc/self/exe", &st) != 0) {
        *error = std::string("cannot look at the starter's own file: ") + std::strerror(errno);
        return false;
    }
    if (InGroup(st.st_gid)) return true;
    *error = "capture is limited to the members of the group " + GroupName(st.st_gid);
    return false;
}

bool DropPrivileges(const StarterCaller& caller, std::string* error) {
    // A change of identity clears the signal the starter is to have when its
    // program ends: it is set again afterwards.
    int endSignal = 0;
    if (prctl(PR_GET_PDEATHSIG, &endSignal, 0, 0, 0) != 0) endSignal = 0;
    if (ActsForAnotherUser(caller)) {
        if (setgroups(0, nullptr) != 0 || setresgid(caller.gid, caller.gid, caller.gid) != 0 ||
            setresuid(caller.uid, caller.uid, caller.uid) != 0) {
            *error = std::string("cannot take the caller's identity: ") + std::strerror(errno);
            return false;
        }
    }
    cap_t none = cap_init();
    const bool cleared = none && cap_set_proc(none) == 0;
    if (none) cap_free(none);
    if (!cleared) {
        *error = std::string("cannot give up the capabilities: ") + std::strerror(errno);
        return false;
    }
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0 ||
        (endSignal != 0 && prctl(PR_SET_PDEATHSIG, endSignal, 0, 0, 0) != 0)) {
        *error = std::string("cannot lock the process down: ") + std::strerror(errno);
        return false;
    }
    return true;
}
