#include "platform/user_account.h"

#include <grp.h>
#include <pwd.h>

#include <cerrno>
#include <vector>

namespace platform {

namespace {

// Room for a first try; a longer entry (a long member list) grows it, as the
// system asks, up to a limit no real entry reaches.
constexpr size_t kFirstBufferBytes = 16384;
constexpr size_t kMostBufferBytes = size_t{1} << 22;

// Reads one entry with a reentrant call `reader(key, record, buffer, size,
// found)`; null when there is none.
template <typename Record, typename Key, typename Reader>
const Record* ReadEntry(Key key, Reader reader, Record& record, std::vector<char>& buffer) {
    buffer.resize(kFirstBufferBytes);
    for (;;) {
        Record* found = nullptr;
        const int error = reader(key, &record, buffer.data(), buffer.size(), &found);
        if (error != ERANGE || buffer.size() >= kMostBufferBytes)
            return error == 0 ? found : nullptr;
        buffer.resize(buffer.size() * 2);
    }
}

std::optional<GroupEntry> FromRecord(const group* found) {
    if (!found) return std::nullopt;
    GroupEntry entry{found->gr_name, found->gr_gid, {}};
    for (char** member = found->gr_mem; member && *member; ++member) {
        entry.members.emplace_back(*member);
    }
    return entry;
}

}  // namespace

std::optional<UserAccount> FindUserAccount(uid_t uid) {
    passwd record{};
    std::vector<char> buffer;
    const passwd* found = ReadEntry(uid, getpwuid_r, record, buffer);
    if (!found) return std::nullopt;
    return UserAccount{found->pw_name, found->pw_gid, found->pw_dir ? found->pw_dir : ""};
}

std::optional<GroupEntry> FindGroup(gid_t gid) {
    group record{};
    std::vector<char> buffer;
    return FromRecord(ReadEntry(gid, getgrgid_r, record, buffer));
}

std::optional<GroupEntry> FindGroup(const std::string& name) {
    group record{};
    std::vector<char> buffer;
    return FromRecord(ReadEntry(name.c_str(), getgrnam_r, record, buffer));
}

}  // namespace platform
