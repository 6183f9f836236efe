#pragma once

// A plain account of the test machine, for tests of what a program run as
// root does for another user: made with useradd (its own group, and a second
// group it is a member of) when it is missing, and left for later runs.
// Needs root; WhyNot tells why there is none, for GTEST_SKIP.

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

class PlainUser {
  public:
    static constexpr const char* kName = "vexa-plain";
    static constexpr const char* kSecondGroup = "vexa-plain-second";

    PlainUser() {
        if (::geteuid() != 0) {
            whyNot_ = "only root can act for another user";
            return;
        }
        if (::access("/usr/sbin/useradd", X_OK) != 0 || ::access("/usr/sbin/groupadd", X_OK) != 0) {
            whyNot_ = "useradd is not installed";
            return;
        }
        // Two test programs may make it at once: one of them succeeds.
        for (int attempt = 0; attempt < 20 && !Found(); ++attempt) {
            std::system((std::string("/usr/sbin/groupadd -f ") + kSecondGroup +
                         " >/dev/null 2>&1; /usr/sbin/useradd -M -U -s /usr/sbin/nologin -G " +
                         kSecondGroup + " " + kName + " >/dev/null 2>&1")
                            .c_str());
            if (!Found()) ::usleep(100000);
        }
        if (!Found()) whyNot_ = std::string("useradd made no account ") + kName;
    }

    const std::string& WhyNot() const { return whyNot_; }
    uid_t Uid() const { return uid_; }
    gid_t Gid() const { return gid_; }
    gid_t SecondGid() const { return secondGid_; }

  private:
    bool Found() {
        const passwd* user = ::getpwnam(kName);
        const group* second = ::getgrnam(kSecondGroup);
        if (!user || !second) return false;
        uid_ = user->pw_uid;
        gid_ = user->pw_gid;
        secondGid_ = second->gr_gid;
        return true;
    }

    std::string whyNot_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    gid_t secondGid_ = 0;
};
