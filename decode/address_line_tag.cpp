#include "decode/address_line_tag.h"

#include <algorithm>

#include "addressdb/address_info.h"
#include "decode/address_lookup.h"
#include "platform/mac_address.h"

namespace {

constexpr size_t kIp4Length = 4;
constexpr size_t kIp6Length = 16;

size_t LengthOf(TaggedAddress family) {
    switch (family) {
        case TaggedAddress::Mac:
            return kMacBytes;
        case TaggedAddress::Ip4:
            return kIp4Length;
        case TaggedAddress::Ip6:
            return kIp6Length;
    }
    return 0;
}

}  // namespace

std::optional<RtfLineTag> MakeAddressTag(int line, TaggedAddress family,
                                         std::span<const uint8_t> bytes) {
    const size_t length = LengthOf(family);
    if (length == 0 || bytes.size() != length) return std::nullopt;
    RtfLineTag tag;
    tag.line = line;
    tag.kind = static_cast<uint32_t>(family);
    tag.size = static_cast<uint8_t>(length);
    std::copy(bytes.begin(), bytes.end(), tag.data.begin());
    return tag;
}

IF_AddressInfo* FindTaggedAddress(const AddressLookup& addresses, const RtfLineTag& tag) {
    const auto family = static_cast<TaggedAddress>(tag.kind);
    if (LengthOf(family) == 0 || tag.size != LengthOf(family)) return nullptr;
    const std::span<const uint8_t> bytes = tag.Data();
    IF_AddressInfo* info = nullptr;
    switch (family) {
        case TaggedAddress::Mac:
            info = addresses.LookupMacAddr(bytes.first<kMacBytes>());
            break;
        case TaggedAddress::Ip4:
            info = addresses.LookupIp4Addr(bytes.first<kIp4Length>());
            break;
        case TaggedAddress::Ip6:
            info = addresses.LookupIp6Addr(bytes.first<kIp6Length>());
            break;
    }
    return info && !info->IsPlaceholder() ? info : nullptr;
}
