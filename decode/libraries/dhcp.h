#pragma once

#include "decode/decode_library_records.h"

class CDumpWriter;
class CPacket;

// The DHCP library: BOOTP and DHCP messages (RFC 951, RFC 2131), reached by
// the UDP port entries "bootps" and "bootpc", which it decodes alike. It
// registers no descriptors of its own. While classifying it learns names: a
// client's Host Name option names its MAC address, and an address assigned
// to a named client takes that name.
extern const omDecodeLibInfo kDhcpLibInfo;
extern const omDecodeLibFuncs kDhcpLibFuncs;

namespace DecodeDHCP {

const omDecodeLibInfo* get_lib_info();
int init_lib(IF_DecodeModuleManager* manager);

int info_bootps(CPacket* packet);
int dump_bootps(CPacket* packet, CDumpWriter* writer);

}  // namespace DecodeDHCP
