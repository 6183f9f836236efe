#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "capture/device_address_book.h"
#include "capture/device_info_archive.h"

class CPacket;
class CPacketDecodeInfo;
class CPacketSourceBase;
class IF_AddressInfo;
class IF_LinkProtocolFinder;

inline constexpr const char* kUnknownText = "unknown";

// The description of one adapter that every packet carries into packet-list
// files: medium, speed, names, frame sizes, addresses, colour and the packet
// source it belongs to.
class CDeviceInfo {
  public:
    CDeviceInfo() = default;
    virtual ~CDeviceInfo() = default;
    CDeviceInfo(const CDeviceInfo&) = delete;
    CDeviceInfo& operator=(const CDeviceInfo&) = delete;

    // The run-time class name under which archives store the description.
    virtual const char* GetRuntimeClassName() const { return "CDeviceInfo"; }

    // Stores the description in its archived form.
    void Serialize(ArchiveWriter& archive) const;
    // Reads the archived form; false when the bytes end early or a text is
    // longer than any description holds. Afterwards the source mask follows
    // the source index and, with a book given, the MAC address info is found
    // from the current (else the permanent) MAC text.
    bool Serialize(ArchiveReader& archive, IF_DeviceAddressBook* book);

    // A packet over a record; the base makes none.
    virtual CPacket* CreatePacket(uint8_t* record, uint32_t length, CPacketDecodeInfo* info) {
        return nullptr;
    }
    // A device-less source over a copy of the description, with its link
    // protocol bound; the base makes none.
    virtual std::unique_ptr<CPacketSourceBase> CreateVirtualSource(
        IF_LinkProtocolFinder& finder) const;

    void SetSourceIndex(uint32_t index);

    uint32_t medium = 0;
    std::string mediumName;
    uint32_t linkSpeed = 0;  // units of 100 bit/s; 0: none reported
    std::string linkSpeedText = kUnknownText;
    std::string adapterName;
    std::string description;
    int32_t adapterNumber = 0;
    uint32_t largestFrame = 0;
    uint32_t bufferSize = 0;  // largest frame + 16: what one read asks for
    std::string currentMacText;
    std::string permanentMacText;
    uint32_t textColor = 0;  // COLORREF of the adapter's rows and texts
    uint32_t sourceIndex = 0;
    uint32_t sourceMask = 1;
    IF_AddressInfo* macAddressInfo = nullptr;  // owned by the address database
    uint32_t readSize = 0;                     // frames per read
};

class CLanDeviceInfo final : public CDeviceInfo {
  public:
    const char* GetRuntimeClassName() const override { return "CLanDeviceInfo"; }

    CPacket* CreatePacket(uint8_t* record, uint32_t length, CPacketDecodeInfo* info) override;
    std::unique_ptr<CPacketSourceBase> CreateVirtualSource(
        IF_LinkProtocolFinder& finder) const override;

    // An Ethernet adapter of 100 Mbps with nothing else known, for packets of
    // files that carry no adapter description.
    void SetDefaults();
    // Copies every field but the read size.
    void Copy(const CDeviceInfo& other);
};

// The medium's name, which names the link protocol; "?" for other media.
const char* MediumName(uint32_t medium);

// A new, empty description of a run-time class name (the archive's way to
// rebuild an object), or null for a name that is not a description class.
std::unique_ptr<CDeviceInfo> CreateDeviceInfo(std::string_view className);

// 12 upper-case hexadecimal digits.
std::string MacText(const platform::MacAddress& mac);
// The address of a 12-digit text; nullopt for any other text.
std::optional<platform::MacAddress> MacFromText(std::string_view text);
