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
#include "starter/starter_command.h"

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

namespace {

// What opening a live adapter needs: a packet socket. Everything else the
// capture asks (interface facts, promiscuous membership, the ring) needs no
// privilege.
constexpr cap_value_t kCaptureCapabilities[] = {CAP_NET_RAW};

// The capture capabilities of the permitted set.
std::vector<cap_value_t> PermittedCaptureCapabilities() {
    std::vector<cap_value_t> held;
    cap_t now = cap_get_proc();
    if (!now) return held;
    for (const cap_value_t capability : kCaptureCapabilities) {
        cap_flag_value_t value = CAP_CLEAR;
        if (cap_get_flag(now, capability, CAP_PERMITTED, &value) == 0 && value == CAP_SET) {
            held.push_back(capability);
        }
    }
    cap_free(now);
    return held;
}

// Sets the capability sets to `permitted` in the permitted set and, when
// `effective`, in the effective set; nothing else anywhere. An empty
// inheritable set empties the ambient set with it.
bool SetCapabilities(const std::vector<cap_value_t>& permitted, bool effective) {
    cap_t caps = cap_init();
    if (!caps) return false;
    const int count = static_cast<int>(permitted.size());
    const bool set =
        count == 0 ||
        (cap_set_flag(caps, CAP_PERMITTED, count, permitted.data(), CAP_SET) == 0 &&
         (!effective || cap_set_flag(caps, CAP_EFFECTIVE, count, permitted.data(), CAP_SET) == 0));
    const bool done = set && cap_set_proc(caps) == 0;
    const int why = errno;
    cap_free(caps);
    errno = why;
    return done;
}

}  // namespace

bool DropPrivileges(const StarterCaller& caller, std::string* error) {
    // A change of identity clears the signal the starter is to have when its
    // program ends: it is set again afterwards.
    int endSignal = 0;
    if (prctl(PR_GET_PDEATHSIG, &endSignal, 0, 0, 0) != 0) endSignal = 0;
    const std::vector<cap_value_t> kept = PermittedCaptureCapabilities();
    if (ActsForAnotherUser(caller)) {
        // Root's permitted capabilities would go with root's identity; they
        // are kept across the change and cut down to the capture capability
        // below.
        if (prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0) != 0 || setgroups(0, nullptr) != 0 ||
            setresgid(caller.gid, caller.gid, caller.gid) != 0 ||
            setresuid(caller.uid, caller.uid, caller.uid) != 0 ||
            prctl(PR_SET_KEEPCAPS, 0, 0, 0, 0) != 0) {
            *error = std::string("cannot take the caller's identity: ") + std::strerror(errno);
            return false;
        }
    }
    if (!SetCapabilities(kept, false)) {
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

RaisedCaptureCapability::RaisedCaptureCapability() {
    const std::vector<cap_value_t> kept = PermittedCaptureCapabilities();
    if (!kept.empty() && !SetCapabilities(kept, true)) {
        error_ = std::string("cannot raise the capture capability: ") + std::strerror(errno);
    }
}

RaisedCaptureCapability::~RaisedCaptureCapability() {
    if (SetCapabilities(PermittedCaptureCapabilities(), false)) return;
    // A starter that would serve on with an effective capability serves no more.
    StarterError(std::string("cannot lower the capture capability: ") + std::strerror(errno));
    std::_Exit(kStarterFailed);
}
