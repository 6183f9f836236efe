/*
 * Uses libcap to ask whether the running process, or a program file, holds CAP_NET_RAW; each check
 * reads a capability set, tests flags and frees the set.
 */
#include "platform/capture/capture_privilege.h"

#include <sys/capability.h>

namespace platform {

namespace {

bool HasFlag(cap_t caps, cap_value_t value, cap_flag_t flag) {
    cap_flag_value_t set = CAP_CLEAR;
    // A failed lookup counts as not set.
    return cap_get_flag(caps, value, flag, &set) == 0 && set == CAP_SET;
}

}  // namespace

bool ProcessMayCapture() {
    cap_t caps = cap_get_proc();
    if (!caps) return false;
    const bool may = HasFlag(caps, CAP_NET_RAW, CAP_EFFECTIVE);
    cap_free(caps);
    return may;
}

bool FileHasCaptureCapabilities(const std::string& path) {
    cap_t caps = cap_get_file(path.c_str());
    // A file with no capabilities attached, or one that cannot be read, yields null and so false.
    if (!caps) return false;
    const bool has =
        HasFlag(caps, CAP_NET_RAW, CAP_PERMITTED) && HasFlag(caps, CAP_NET_RAW, CAP_EFFECTIVE);
    cap_free(caps);
    return has;
}

}  // namespace platform
