/*
 * Holds the per-adapter description that packet-list archives carry, plus helpers for medium names
 * and 12-digit MAC texts. The archive reader reads fields in exactly the writer's order, then
 * derives what is not stored: the adapter number from its unsigned form, the source mask from the
 * index, and the address-book entry from a MAC text. CreateDeviceInfo rebuilds the object from the
 * class names that GetRuntimeClassName returns.
 */
#include "capture/device_info.h"

#include <cstdio>

#include "capture/link_speed.h"
#include "capture/source_mask.h"
#include "decode/packet.h"

namespace {

// No description text comes near this; a longer one is damage.
constexpr size_t kMaxStoredText = 1024;
constexpr size_t kMacTextLength = 12;

// `mask` moved to source `index`'s bit; nothing for an index outside the mask.
uint32_t ShiftedMask(uint32_t mask, uint32_t index) {
    // With the default mask of 1, index 3 gives 8; an index at or beyond kMaxPacketSources gives
    // 0.
    return index < kMaxPacketSources ? mask << index : 0;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

const char* MediumName(uint32_t medium) {
    switch (medium) {
        case 0:
            return "Ethernet";
        case 1:
            return "Token Ring";
        case 2:
            return "FDDI";
        default:
            return "?";
    }
}

std::string MacText(const platform::MacAddress& mac) {
    char text[2 * 6 + 1];
    // Each snprintf writes two digits and a NUL that the next pair overwrites; the last NUL ends
    // the 12-digit text, so bytes 00 1A 2B 3C 4D 5E give "001A2B3C4D5E".
    for (size_t i = 0; i < mac.size(); ++i) std::snprintf(text + 2 * i, 3, "%02X", mac[i]);
    return text;
}

std::optional<platform::MacAddress> MacFromText(std::string_view text) {
    if (text.size() != kMacTextLength) return std::nullopt;
    platform::MacAddress mac;
    for (size_t i = 0; i < mac.size(); ++i) {
        // Both cases of hex digits are accepted, so "001a2b3c4d5e" reads back the same address.
        const int high = HexValue(text[2 * i]);
        const int low = HexValue(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        mac[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return mac;
}

void CDeviceInfo::Serialize(ArchiveWriter& archive) const {
    archive.WriteU32(medium);
    archive.WriteString(mediumName);
    archive.WriteU32(linkSpeed);
    archive.WriteString(linkSpeedText);
    archive.WriteString(adapterName);
    archive.WriteString(description);
    // A negative adapter number is stored in its two's-complement form and restored by the cast
    // when read.
    archive.WriteU32(static_cast<uint32_t>(adapterNumber));
    archive.WriteU32(largestFrame);
    archive.WriteU32(bufferSize);
    archive.WriteString(currentMacText);
    archive.WriteString(permanentMacText);
    archive.WriteU32(textColor);
    archive.WriteU32(sourceIndex);
}

bool CDeviceInfo::Serialize(ArchiveReader& archive, IF_DeviceAddressBook* book) {
    uint32_t number = 0;
    // Every read is attempted and failure is checked once at the end, because a failed read fails
    // all later ones; fields read before the failure may already have been overwritten.
    archive.ReadU32(medium);
    archive.ReadString(mediumName, kMaxStoredText);
    archive.ReadU32(linkSpeed);
    archive.ReadString(linkSpeedText, kMaxStoredText);
    archive.ReadString(adapterName, kMaxStoredText);
    archive.ReadString(description, kMaxStoredText);
    archive.ReadU32(number);
    archive.ReadU32(largestFrame);
    archive.ReadU32(bufferSize);
    archive.ReadString(currentMacText, kMaxStoredText);
    archive.ReadString(permanentMacText, kMaxStoredText);
    archive.ReadU32(textColor);
    archive.ReadU32(sourceIndex);
    if (archive.Failed()) return false;
    adapterNumber = static_cast<int32_t>(number);
    // Neither the source mask nor the read size is archived; the mask is rebuilt from the index.
    sourceMask = ShiftedMask(sourceMask, sourceIndex);
    const std::string& macText =
        currentMacText.size() == kMacTextLength ? currentMacText : permanentMacText;
    if (book) {
        if (const std::optional<platform::MacAddress> mac = MacFromText(macText)) {
            macAddressInfo = book->FindOrAddMacAddr(*mac);
        }
    }
    return true;
}

void CDeviceInfo::SetSourceIndex(uint32_t index) {
    sourceIndex = index;
    sourceMask = ShiftedMask(sourceMask, index);
}

CPacket* CLanDeviceInfo::CreatePacket(uint8_t* record, uint32_t length, CPacketDecodeInfo* info) {
    return CLanPacket::Create(record, length, info);
}

void CLanDeviceInfo::SetDefaults() {
    medium = 0;
    mediumName = MediumName(0);
    // The speed is in units of 100 bit/s: 1,000,000 × 100 bit/s gives 100 Mbit/s.
    linkSpeed = 1000000;
    linkSpeedText = LinkSpeedText(linkSpeed);
    adapterName = kUnknownText;
    description = kUnknownText;
    currentMacText = kUnknownText;
    permanentMacText = kUnknownText;
    largestFrame = 1514;
    // The largest frame plus 16: 1514 + 16 = 1530.
    bufferSize = 1530;
}

void CLanDeviceInfo::Copy(const CDeviceInfo& other) {
    medium = other.medium;
    mediumName = other.mediumName;
    linkSpeed = other.linkSpeed;
    linkSpeedText = other.linkSpeedText;
    adapterName = other.adapterName;
    description = other.description;
    adapterNumber = other.adapterNumber;
    largestFrame = other.largestFrame;
    bufferSize = other.bufferSize;
    currentMacText = other.currentMacText;
    permanentMacText = other.permanentMacText;
    textColor = other.textColor;
    sourceIndex = other.sourceIndex;
    sourceMask = other.sourceMask;
    macAddressInfo = other.macAddressInfo;
}

std::unique_ptr<CDeviceInfo> CreateDeviceInfo(std::string_view className) {
    // These names must match what GetRuntimeClassName returns, or archived descriptions cannot be
    // rebuilt.
    if (className == "CDeviceInfo") return std::make_unique<CDeviceInfo>();
    if (className == "CLanDeviceInfo") return std::make_unique<CLanDeviceInfo>();
    return nullptr;
}
