#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "decode/decode_data_elem.h"
#include "decode/decode_library_records.h"
#include "decode/value_name_table.h"

class CDumpWriter;
class CPacket;

// The ICMP library: classifies ICMP messages by type and prints them, with
// the datagram an error message carries.
extern const omDecodeLibInfo kIcmpLibInfo;
extern const omDecodeLibFuncs kIcmpLibFuncs;

namespace DecodeICMP {

const omDecodeLibInfo* get_lib_info();
// Registers the type descriptors and the "IPv4" descriptor that prints the
// carried datagram.
int init_lib(IF_DecodeModuleManager* manager);
// Event 1 puts the type descriptors under "ICMP".
int event_call(int event, const char** parentPairs);

int info_ICMP(CPacket* packet);
int dump_ICMP(CPacket* packet, CDumpWriter* writer);

}  // namespace DecodeICMP

// The datagram an ICMP or ICMPv6 error message carries, after the message's
// own fields: closes the message's block, titles the datagram in red and
// prints it with `carried` (the library's own descriptor of the IP version,
// bound by name) or, when that has no dump, with `fallback`. The datagram
// is cut short as a rule, so no error lines are shown from here on.
int PrintEmbeddedDatagram(CPacket& packet, CDumpWriter& w, std::string_view title,
                          const omDecodeDataElem& carried, omDumpFunc fallback);

// What ICMP and ICMPv6 messages share: a type byte that names the message's
// descriptor, a code byte whose names depend on the type, and a checksum.
struct IcmpCodes {
    bool matter = false;  // the code is shown at the lowest level, not only at the highest
    std::span<const ValueNameRow> names;
};
struct IcmpHeaderLayout {
    std::string_view title;
    const omDecodeDataElem* (*typeDescriptor)(uint32_t type);  // null for a type without one
    IcmpCodes (*codesOf)(uint32_t type);
};

// Classifies the message by its type byte.
int ClassifyIcmpMessage(CPacket& packet, const IcmpHeaderLayout& layout);
// The title, then Type, Code and Checksum; false (with its error line) when
// the header is cut short.
bool PrintIcmpHeader(CPacket& packet, CDumpWriter& w, const IcmpHeaderLayout& layout,
                     uint32_t& type);
