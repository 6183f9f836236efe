/*
 * Asks the kernel about network interfaces through ioctls on a short-lived datagram socket. Each
 * query makes a RequestSocket, fills an ifreq with the interface name and asks; ethtool queries
 * pass a command buffer through ifr_data and read the answer back from it. Listing keeps only
 * interfaces whose hardware type is Ethernet or loopback and orders them by index. Any failed step
 * gives nullopt, or empty text for the driver description.
 */
#include "platform/capture/net_interface.h"

#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// A datagram socket for interface requests; it answers for the namespace of
// the thread that made it.
class RequestSocket {
  public:
    RequestSocket() : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        // A Unix datagram socket is tried when an AF_INET socket cannot be made.
        if (fd_ < 0) fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    }
    ~RequestSocket() {
        if (fd_ >= 0) close(fd_);
    }
    RequestSocket(const RequestSocket&) = delete;
    RequestSocket& operator=(const RequestSocket&) = delete;

    // Fills the request's name; false when the socket or the name is unusable.
    bool Prepare(ifreq& request, const std::string& name) const {
        std::memset(&request, 0, sizeof request);
        // The name must leave room for its terminating zero, which the earlier memset provides; an
        // empty or too-long name is refused before any ioctl.
        if (fd_ < 0 || name.empty() || name.size() >= IFNAMSIZ) return false;
        std::memcpy(request.ifr_name, name.data(), name.size());
        return true;
    }
    bool Ask(unsigned long code, ifreq& request) const { return ioctl(fd_, code, &request) == 0; }

    bool Ethtool(const std::string& name, void* data) const {
        ifreq request;
        if (!Prepare(request, name)) return false;
        request.ifr_data = static_cast<char*>(data);
        return Ask(SIOCETHTOOL, request);
    }

  private:
    int fd_;
};

std::optional<int> HardwareType(const RequestSocket& s, const std::string& name) {
    ifreq request;
    if (!s.Prepare(request, name) || !s.Ask(SIOCGIFHWADDR, request)) return std::nullopt;
    // The hardware address family holds the ARPHRD type of the interface.
    return request.ifr_hwaddr.sa_family;
}

bool IsZero(const MacAddress& mac) {
    return std::all_of(mac.begin(), mac.end(), [](uint8_t b) { return b == 0; });
}

}  // namespace

std::vector<NetInterface> ListEthernetInterfaces() {
    std::vector<NetInterface> found;
    struct if_nameindex* names = if_nameindex();
    if (!names) return found;
    RequestSocket s;
    // The table ends with an entry whose index is zero.
    for (const struct if_nameindex* n = names; n->if_index != 0 && n->if_name; ++n) {
        const std::optional<int> type = HardwareType(s, n->if_name);
        // An interface whose type cannot be read gives nullopt, which equals neither type, so it
        // is skipped.
        if (type != ARPHRD_ETHER && type != ARPHRD_LOOPBACK) continue;
        found.push_back({static_cast<int>(n->if_index), n->if_name, type == ARPHRD_LOOPBACK});
    }
    if_freenameindex(names);
    // Sorted by index so the order does not depend on the order in which if_nameindex lists
    // interfaces.
    std::sort(found.begin(), found.end(),
              [](const NetInterface& a, const NetInterface& b) { return a.index < b.index; });
    return found;
}

std::optional<NetInterface> FindEthernetInterface(const std::string& name) {
    // Lists afresh on each call, so the index returned is the one the name has now.
    for (NetInterface& found : ListEthernetInterfaces()) {
        if (found.name == name) return std::move(found);
    }
    return std::nullopt;
}

std::string NoSuchInterfaceText(const std::string& name) {
    return "The network interface " + name + " no longer exists.";
}

std::optional<uint32_t> InterfaceMtu(const std::string& name) {
    RequestSocket s;
    ifreq request;
    // A negative MTU from the kernel is treated as unknown.
    if (!s.Prepare(request, name) || !s.Ask(SIOCGIFMTU, request) || request.ifr_mtu < 0) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(request.ifr_mtu);
}

std::optional<MacAddress> InterfaceCurrentMac(const std::string& name) {
    RequestSocket s;
    ifreq request;
    if (!s.Prepare(request, name) || !s.Ask(SIOCGIFHWADDR, request)) return std::nullopt;
    MacAddress mac;
    std::memcpy(mac.data(), request.ifr_hwaddr.sa_data, mac.size());
    return mac;
}

std::optional<MacAddress> InterfacePermanentMac(const std::string& name) {
    constexpr uint32_t kRoom = 32;
    // The ethtool answer is a header followed by up to 32 address bytes; the buffer is aligned for
    // the header, which is copied in before the call and back out after it.
    alignas(ethtool_perm_addr) uint8_t answer[sizeof(ethtool_perm_addr) + kRoom] = {};
    ethtool_perm_addr head{ETHTOOL_GPERMADDR, kRoom};
    std::memcpy(answer, &head, sizeof head);
    RequestSocket s;
    if (!s.Ethtool(name, answer)) return std::nullopt;
    std::memcpy(&head, answer, sizeof head);
    // Only a 6-byte answer is an Ethernet address; any other size gives nullopt.
    if (head.size != 6) return std::nullopt;
    MacAddress mac;
    std::memcpy(mac.data(), answer + sizeof head, mac.size());
    // Virtual interfaces answer zeros: they have no address of their own.
    if (IsZero(mac)) return std::nullopt;
    return mac;
}

std::optional<uint32_t> InterfaceSpeedMbps(const std::string& name) {
    ethtool_cmd answer{};
    answer.cmd = ETHTOOL_GSET;
    RequestSocket s;
    if (!s.Ethtool(name, &answer)) return std::nullopt;
    const uint32_t speed = ethtool_cmd_speed(&answer);
    // The kernel reports 0 or SPEED_UNKNOWN when the link has no known speed.
    if (speed == 0 || speed == static_cast<uint32_t>(SPEED_UNKNOWN)) return std::nullopt;
    return speed;
}

std::string InterfaceDriverText(const std::string& name) {
    ethtool_drvinfo info{};
    info.cmd = ETHTOOL_GDRVINFO;
    RequestSocket s;
    if (!s.Ethtool(name, &info)) return {};
    // strnlen keeps a field that fills its buffer without a terminating zero inside bounds.
    std::string text(info.driver, strnlen(info.driver, sizeof info.driver));
    const std::string bus(info.bus_info, strnlen(info.bus_info, sizeof info.bus_info));
    // A bus of "N/A" or an empty bus is left out, so the text is then just the driver.
    if (!bus.empty() && bus != "N/A") text += " (" + bus + ")";
    return text;
}

}  // namespace platform
