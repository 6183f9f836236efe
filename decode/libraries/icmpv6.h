#pragma once

#include "decode/decode_library_records.h"

class CDumpWriter;
class CPacket;

// The ICMPv6 library: classifies ICMPv6 messages by type and prints them,
// with neighbor-discovery options, listener reports and the packet an error
// message carries.
extern const omDecodeLibInfo kIcmpv6LibInfo;
extern const omDecodeLibFuncs kIcmpv6LibFuncs;

namespace DecodeICMPv6 {

const omDecodeLibInfo* get_lib_info();
// Registers the two type arrays and the "IPv6" descriptor that prints the
// carried packet.
int init_lib(IF_DecodeModuleManager* manager);
// Event 1 puts both type arrays under "ICMPv6".
int event_call(int event, const char** parentPairs);

int info_ICMPv6(CPacket* packet);
int dump_ICMPv6(CPacket* packet, CDumpWriter* writer);

}  // namespace DecodeICMPv6
