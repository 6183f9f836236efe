#pragma once

#include <cstdint>
#include <span>

#include "decode/decode_library_records.h"
#include "decode/value_name_table.h"

class CDumpWriter;
class CPacket;

// The ARP library: prints ARP packets (RFC 826); it classifies nothing.
extern const omDecodeLibInfo kArpLibInfo;
extern const omDecodeLibFuncs kArpLibFuncs;

namespace DecodeARP {

const omDecodeLibInfo* get_lib_info();
int init_lib(IF_DecodeModuleManager* manager);

int dump_ARP(CPacket* packet, CDumpWriter* writer);

// The names of the ARP hardware types, "Unknown Type" for any other value
// (the DHCP dump names its hardware types with them too).
std::span<const ValueNameRow> HardwareTypeNames();

}  // namespace DecodeARP
