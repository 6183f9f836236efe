#include "platform/user_account.h"

#include <pwd.h>

#include <vector>

namespace platform {

std::optional<UserAccount> FindUserAccount(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(kAccountBufferBytes);
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        return std::nullopt;
    }
    return UserAccount{found->pw_name, found->pw_gid, found->pw_dir ? found->pw_dir : ""};
}

}  // namespace platform
