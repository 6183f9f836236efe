#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

using MacAddress = std::array<uint8_t, 6>;

// A network interface of the calling thread's network namespace.
struct NetInterface {
    int index = 0;
    std::string name;
    bool loopback = false;
};

// Interfaces with Ethernet framing (loopback included), by interface index, so
// that their order stays the same while the interfaces exist.
std::vector<NetInterface> ListEthernetInterfaces();
// The interface of that name with Ethernet framing as it is now (an interface
// made again under its name has a new index); nullopt when there is none.
std::optional<NetInterface> FindEthernetInterface(const std::string& name);
// For the user: the interface of that name is not there.
std::string NoSuchInterfaceText(const std::string& name);

// Facts about a named interface; nullopt when the system does not know them.
std::optional<uint32_t> InterfaceMtu(const std::string& name);
std::optional<MacAddress> InterfaceCurrentMac(const std::string& name);
std::optional<MacAddress> InterfacePermanentMac(const std::string& name);
std::optional<uint32_t> InterfaceSpeedMbps(const std::string& name);
// The kernel driver behind the interface and its bus, e.g. "e1000e (0000:00:19.0)".
std::string InterfaceDriverText(const std::string& name);

}  // namespace platform
