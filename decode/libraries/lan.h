#pragma once

#include <cstdint>

#include "decode/decode_library_records.h"

class CDumpWriter;
class CPacket;
class omDecodeDataElem;

// The LAN library: the link layers of the three media adapters report
// (Ethernet with 802.3, SNAP, raw Novell and 802.1Q tags; Token Ring; FDDI)
// and 802.2 LLC. Its EtherType and SAP tables name the network-layer
// protocols, which other libraries decode by those names.
extern const omDecodeLibInfo kLanLibInfo;
extern const omDecodeLibFuncs kLanLibFuncs;

namespace DecodeLan {

const omDecodeLibInfo* get_lib_info();
// Keeps the manager, fills the tables (first call only), registers the
// descriptors and takes the MAC and VLAN address filters.
int init_lib(IF_DecodeModuleManager* manager);
// Event 1 puts the LLC frame descriptors under "LLC".
int event_call(int event, const char** parentPairs);

int info_Ethernet(CPacket* packet);
int info_Token_Ring(CPacket* packet);
int info_FDDI(CPacket* packet);
int info_LLC(CPacket* packet);

int dump_Ethernet(CPacket* packet, CDumpWriter* writer);
int dump_Token_Ring(CPacket* packet, CDumpWriter* writer);
int dump_FDDI(CPacket* packet, CDumpWriter* writer);
int dump_LLC(CPacket* packet, CDumpWriter* writer);

// The EtherType table's entry of a type, or null. Other dumps (ARP, GRE) name
// protocol types with it; it is filled by the first init_lib and read-only
// afterwards.
const omDecodeDataElem* FindEtherType(uint32_t type);

}  // namespace DecodeLan
