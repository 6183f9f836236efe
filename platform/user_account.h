#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// Room for one entry of the account or group database, whatever its source
// (files, a directory service): ample for the longest member lists seen.
inline constexpr size_t kAccountBufferBytes = 16384;

// An account of the system's user database.
struct UserAccount {
    std::string name;
    gid_t gid = 0;
    std::filesystem::path home;
};

// The account of `uid`; nullopt when the database has none.
std::optional<UserAccount> FindUserAccount(uid_t uid);

}  // namespace platform
