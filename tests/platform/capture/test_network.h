#pragma once

// Test helpers that make network interfaces inside a network namespace of the
// test's own, so that live capture tests touch no real network.

#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/veth.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

// Runs `body` on a thread that lives in a fresh network namespace (only that
// thread moves). False, without running it, when no namespace can be made.
inline bool RunInOwnNetworkNamespace(const std::function<void()>& body) {
    bool made = false;
    std::thread worker([&] {
        if (unshare(CLONE_NEWNET) != 0) return;
        made = true;
        body();
    });
    worker.join();
    return made;
}

class NetlinkRequest {
  public:
    explicit NetlinkRequest(uint16_t type, uint16_t flags) {
        std::memset(buffer_, 0, sizeof buffer_);
        header()->nlmsg_type = type;
        header()->nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK | flags;
        header()->nlmsg_len = NLMSG_LENGTH(sizeof(ifinfomsg));
        reinterpret_cast<ifinfomsg*>(NLMSG_DATA(header()))->ifi_family = AF_UNSPEC;
    }
    nlmsghdr* header() { return reinterpret_cast<nlmsghdr*>(buffer_); }

    // Adds an attribute; returns its offset so that nested ones can be closed.
    size_t Add(uint16_t type, const void* data, size_t length) {
        const size_t at = NLMSG_ALIGN(header()->nlmsg_len);
        rtattr* attr = reinterpret_cast<rtattr*>(buffer_ + at);
        attr->rta_type = type;
        attr->rta_len = static_cast<uint16_t>(RTA_LENGTH(length));
        if (length) std::memcpy(RTA_DATA(attr), data, length);
        header()->nlmsg_len = static_cast<uint32_t>(at + RTA_ALIGN(attr->rta_len));
        return at;
    }
    size_t AddText(uint16_t type, const char* text) { return Add(type, text, strlen(text) + 1); }
    void Close(size_t nested) {
        reinterpret_cast<rtattr*>(buffer_ + nested)->rta_len =
            static_cast<uint16_t>(header()->nlmsg_len - nested);
    }
    void AddRaw(const void* data, size_t length) {
        std::memcpy(buffer_ + header()->nlmsg_len, data, length);
        header()->nlmsg_len += static_cast<uint32_t>(NLMSG_ALIGN(length));
    }

    // Sends the request and waits for the kernel's acknowledgement.
    bool Send() {
        const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
        if (fd < 0) return false;
        bool ok = send(fd, buffer_, header()->nlmsg_len, 0) >= 0;
        char answer[4096];
        const ssize_t n = ok ? recv(fd, answer, sizeof answer, 0) : -1;
        close(fd);
        if (n < static_cast<ssize_t>(NLMSG_LENGTH(sizeof(nlmsgerr)))) return false;
        const nlmsghdr* reply = reinterpret_cast<const nlmsghdr*>(answer);
        return reply->nlmsg_type == NLMSG_ERROR &&
               reinterpret_cast<const nlmsgerr*>(NLMSG_DATA(reply))->error == 0;
    }

  private:
    alignas(nlmsghdr) char buffer_[1024];
};

// A veth pair: what is sent on one end arrives on the other.
inline bool CreateVethPair(const char* name, const char* peer) {
    NetlinkRequest request(RTM_NEWLINK, NLM_F_CREATE | NLM_F_EXCL);
    request.AddText(IFLA_IFNAME, name);
    const size_t linkInfo = request.Add(IFLA_LINKINFO, nullptr, 0);
    request.AddText(IFLA_INFO_KIND, "veth");
    const size_t data = request.Add(IFLA_INFO_DATA, nullptr, 0);
    const size_t peerInfo = request.Add(VETH_INFO_PEER, nullptr, 0);
    ifinfomsg peerHeader{};
    peerHeader.ifi_family = AF_UNSPEC;
    request.AddRaw(&peerHeader, sizeof peerHeader);
    request.AddText(IFLA_IFNAME, peer);
    request.Close(peerInfo);
    request.Close(data);
    request.Close(linkInfo);
    return request.Send();
}

// How many holders keep an interface promiscuous (packet sockets included,
// which the interface flags do not show); -1 when unknown.
inline int Promiscuity(const char* name) {
    struct {
        nlmsghdr header;
        ifinfomsg info;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETLINK;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.info.ifi_family = AF_UNSPEC;
    request.info.ifi_index = static_cast<int>(if_nametoindex(name));
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) return -1;
    alignas(nlmsghdr) char answer[8192];
    const ssize_t n =
        send(fd, &request, sizeof request, 0) >= 0 ? recv(fd, answer, sizeof answer, 0) : -1;
    close(fd);
    const nlmsghdr* reply = reinterpret_cast<const nlmsghdr*>(answer);
    if (n <= 0 || !NLMSG_OK(reply, static_cast<unsigned>(n)) || reply->nlmsg_type != RTM_NEWLINK) {
        return -1;
    }
    const ifinfomsg* info = static_cast<const ifinfomsg*>(NLMSG_DATA(reply));
    int length = static_cast<int>(IFLA_PAYLOAD(reply));
    for (const rtattr* attr = IFLA_RTA(info); RTA_OK(attr, length); attr = RTA_NEXT(attr, length)) {
        if (attr->rta_type == IFLA_PROMISCUITY) {
            uint32_t count;
            std::memcpy(&count, RTA_DATA(attr), sizeof count);
            return static_cast<int>(count);
        }
    }
    return -1;
}

inline bool SetInterfaceUp(const char* name) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
    bool ok = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    ok = ok && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    close(fd);
    return ok;
}

// A veth pair with both ends up.
inline bool MakeVethPairUp(const char* name, const char* peer) {
    return CreateVethPair(name, peer) && SetInterfaceUp(name) && SetInterfaceUp(peer);
}

inline bool SetInterfaceDown(const char* name) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
    bool ok = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags &= ~IFF_UP;
    ok = ok && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    close(fd);
    return ok;
}

// Removes an interface (a veth end takes its peer with it).
inline bool DeleteInterface(const char* name) {
    NetlinkRequest request(RTM_DELLINK, 0);
    request.AddText(IFLA_IFNAME, name);
    return request.Send();
}

// Keeps the kernel's own IPv6 chatter off an interface (call it while the
// interface is still down).
inline void QuietIpv6(const std::string& name) {
    std::ofstream("/proc/sys/net/ipv6/conf/" + name + "/disable_ipv6") << "1";
}
