#include "capture/link_speed.h"

#include <cstdio>

std::string LinkSpeedText(uint32_t speed) {
    char text[32];
    if (speed < 1000) {
        std::snprintf(text, sizeof text, "%lu bps", static_cast<unsigned long>(speed) * 100);
    } else if (speed < 10000) {
        std::snprintf(text, sizeof text, "%.1f kbps", speed / 10.0);
    } else if (speed < 10000000) {
        std::snprintf(text, sizeof text, "%lu Mbps", static_cast<unsigned long>(speed / 10000));
    } else {
        std::snprintf(text, sizeof text, "%lu Gbps", static_cast<unsigned long>(speed / 10000000));
    }
    return text;
}
