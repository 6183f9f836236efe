#pragma once

// Gives a named user rights on a file or folder through its access ACL, the
// way setfacl -m u:UID:PERM does, by writing the ACL's extended attribute
// (the kernel's form: a version word, then tag, permissions and id for each
// entry in tag order). The group bits of the mode become the ACL's mask.

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

inline bool GrantThroughAcl(const std::filesystem::path& path, uid_t user, uint16_t perm) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return false;
    const auto bits = [&](int shift) {
        return static_cast<uint16_t>((status.st_mode >> shift) & 07);
    };
    constexpr uint32_t kNoId = UINT32_MAX;
    struct Entry {
        uint16_t tag;
        uint16_t perm;
        uint32_t id;
    };
    const Entry entries[] = {
        {0x01, bits(6), kNoId},                                // the owner
        {0x02, perm, static_cast<uint32_t>(user)},             // the named user
        {0x04, bits(3), kNoId},                                // the owning group
        {0x10, static_cast<uint16_t>(perm | bits(3)), kNoId},  // the mask
        {0x20, bits(0), kNoId},                                // others
    };
    std::vector<uint8_t> acl(sizeof(uint32_t) + sizeof entries);
    const uint32_t version = 2;
    std::memcpy(acl.data(), &version, sizeof version);
    std::memcpy(acl.data() + sizeof version, entries, sizeof entries);
    return setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
}
