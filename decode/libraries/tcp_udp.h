#pragma once

#include "decode/decode_library_records.h"

class CDumpWriter;
class CPacket;
class omDecodeDataElem;

// The TCP/UDP library: the transport protocols TCP (RFC 793) and UDP
// (RFC 768), and the choice of the application protocol by port number. The
// port maps come only from "tcp.ports" and "udp.ports"; a port named after a
// protocol of another library hands the segment or datagram to it.
extern const omDecodeLibInfo kTcpUdpLibInfo;
extern const omDecodeLibFuncs kTcpUdpLibFuncs;

namespace DecodeTCP_UDP {

const omDecodeLibInfo* get_lib_info();
// Keeps the manager, loads the port files into the port maps (while they are
// still empty) and registers the maps and the segment descriptors.
int init_lib(IF_DecodeModuleManager* manager);
// Event 1 puts the segment descriptors under "TCP" and "UDP".
int event_call(int event, const char** parentPairs);

int info_TCP(CPacket* packet);
int info_UDP(CPacket* packet);
int dump_TCP(CPacket* packet, CDumpWriter* writer);
int dump_UDP(CPacket* packet, CDumpWriter* writer);

// True when the descriptor is one that info_TCP stores in the transport slot:
// the application protocol above it came in a TCP segment.
bool IsTcpSegment(const omDecodeDataElem* transport);

}  // namespace DecodeTCP_UDP
