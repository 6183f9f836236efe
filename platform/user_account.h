#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Entries of the system's account and group databases, read with the
// reentrant calls (whatever their source: files, a directory service).

// An account of the user database.
struct UserAccount {
    std::string name;
    gid_t gid = 0;
    std::filesystem::path home;
};

// A group of the group database.
struct GroupEntry {
    std::string name;
    gid_t gid = 0;
    std::vector<std::string> members;
};

// The account of `uid`; nullopt when the database has none.
std::optional<UserAccount> FindUserAccount(uid_t uid);
// The group `gid`, or the group named `name`; nullopt when there is none.
std::optional<GroupEntry> FindGroup(gid_t gid);
std::optional<GroupEntry> FindGroup(const std::string& name);

}  // namespace platform
