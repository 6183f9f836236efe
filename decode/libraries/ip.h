#pragma once

#include <cstdint>

#include "decode/decode_library_records.h"

class CDumpWriter;
class CPacket;
class omDecodeDataElem;

// The IP library: IPv4 with its options, IPv6 with its extension headers,
// IP in IP and Teredo. Its table of IP protocol numbers names the transport
// protocols, which other libraries decode by those names.
extern const omDecodeLibInfo kIpLibInfo;
extern const omDecodeLibFuncs kIpLibFuncs;

namespace DecodeIP {

const omDecodeLibInfo* get_lib_info();
// Keeps the manager, registers the protocol table and the Teredo
// descriptors, takes the IPv4 and IPv6 address filters.
int init_lib(IF_DecodeModuleManager* manager);
// Event 1 puts "IPv4" and "IPv6" under "IP" (through the pair list) and the
// Teredo descriptors under "teredo".
int event_call(int event, const char** parentPairs);

int info_IP(CPacket* packet);
int info_IPv4(CPacket* packet);
int info_IPv6(CPacket* packet);
int info_HOPOPT(CPacket* packet);
int info_teredo(CPacket* packet);

int dump_IP(CPacket* packet, CDumpWriter* writer);
int dump_IPv4(CPacket* packet, CDumpWriter* writer);
int dump_IPv6(CPacket* packet, CDumpWriter* writer);
int dump_IPv6_Frag(CPacket* packet, CDumpWriter* writer);
int dump_IPv6_NoNxt(CPacket* packet, CDumpWriter* writer);
int dump_IPv6_Route(CPacket* packet, CDumpWriter* writer);
int dump_HOPOPT(CPacket* packet, CDumpWriter* writer);
int dump_IPv6_Opts(CPacket* packet, CDumpWriter* writer);
int dump_teredo(CPacket* packet, CDumpWriter* writer);

// The protocol table's entry of an IP protocol number (IPv4 protocol field,
// IPv6 next header), or null for a number without a name. Read-only once
// the library is loaded.
const omDecodeDataElem* FindIpProtocol(uint32_t number);

}  // namespace DecodeIP
