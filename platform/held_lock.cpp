#include "platform/held_lock.h"

#include <sys/sysmacros.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace platform {

bool IsFileLocked(dev_t device, ino_t inode) {
    // Each line: "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF", the
    // file as major:minor (hexadecimal):inode; a waiter's line has "->"
    // after the number.
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        for (std::string field; fields >> field;) {
            unsigned major = 0;
            unsigned minor = 0;
            uintmax_t number = 0;
            int length = 0;
            if (std::sscanf(field.c_str(), "%x:%x:%" SCNuMAX "%n", &major, &minor, &number,
                            &length) == 3 &&
                static_cast<size_t>(length) == field.size()) {
                if (makedev(major, minor) == device && number == inode) return true;
                break;
            }
        }
    }
    return false;
}

}  // namespace platform
