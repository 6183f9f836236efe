#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "richtext/rtf_line_tag.h"

class AddressLookup;
class IF_AddressInfo;

// The tags the dump writer puts on the decoded-text lines that show an
// address: the address's family and its bytes as the packet holds them.
enum class TaggedAddress : uint32_t { Mac = 1, Ip4 = 2, Ip6 = 3 };

// The tag of the address `bytes` on `line`; none when the bytes are not one
// address of the family.
std::optional<RtfLineTag> MakeAddressTag(int line, TaggedAddress family,
                                         std::span<const uint8_t> bytes);

// The database entry of the address a tag names; null for a tag of another
// kind, an address the database does not hold, or a placeholder.
IF_AddressInfo* FindTaggedAddress(const AddressLookup& addresses, const RtfLineTag& tag);
