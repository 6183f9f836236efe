#pragma once

#include "decode/decode_library_records.h"

class CDumpWriter;
class CPacket;

// The NetBIOS library: the NetBIOS Frames Protocol over LLC with the NetBIOS
// names it carries as network addresses, NetBIOS over IPX, and the RFC 1002
// session and datagram services over TCP and UDP. It finds the SMB messages
// that travel in each of them and hands them to descriptors named "SMB", one
// per carrier, so that SMB can be coloured and filtered per carrier.
extern const omDecodeLibInfo kNetBIOSLibInfo;
extern const omDecodeLibFuncs kNetBIOSLibFuncs;

namespace DecodeNetBIOS {

const omDecodeLibInfo* get_lib_info();
// Keeps the manager, fills the command map (first call only), registers the
// map and the arrays and takes the NetBIOS address filter.
int init_lib(IF_DecodeModuleManager* manager);
// Event 1 puts the library's descriptors under their carriers.
int event_call(int event, const char** parentPairs);

int info_NetBIOS(CPacket* packet);
int info_NetBIOS___Name_Query(CPacket* packet);
int info_NetBIOS___Datagram(CPacket* packet);
int info_NetBIOS___Datagram_Broadcast(CPacket* packet);
int info_NetBIOS___Status_Query(CPacket* packet);
int info_NetBIOS___Status_Response(CPacket* packet);
int info_NMPI(CPacket* packet);
int info_NetBIOS_SSN(CPacket* packet);
int info_NetBIOS_SSN___Message(CPacket* packet);
int info_NetBIOS_DGM(CPacket* packet);
int info_NetBIOS_DGM___Direct_Unique(CPacket* packet);

int dump_NetBIOS(CPacket* packet, CDumpWriter* writer);
int dump_NetBIOS___Add_Group_Name(CPacket* packet, CDumpWriter* writer);
int dump_NetBIOS___Add_Name_Response(CPacket* packet, CDumpWriter* writer);
int dump_NetBIOS___Name_in_Conflict(CPacket* packet, CDumpWriter* writer);
int dump_NetBIOS___Name_Query(CPacket* packet, CDumpWriter* writer);
int dump_NetBIOS___Name_Recognised(CPacket* packet, CDumpWriter* writer);
int dump_NetBIOS___Datagram(CPacket* packet, CDumpWriter* writer);
int dump_NetBIOS___Datagram_Broadcast(CPacket* packet, CDumpWriter* writer);
int dump_NetBIOS___Session_Alive(CPacket* packet, CDumpWriter* writer);
int dump_NetBIOS___Session_Confirm(CPacket* packet, CDumpWriter* writer);
int dump_NetBIOS___Session_End(CPacket* packet, CDumpWriter* writer);
int dump_NetBIOS___Session_Init(CPacket* packet, CDumpWriter* writer);
int dump_NetBIOS___Data_Ack(CPacket* packet, CDumpWriter* writer);
int dump_NetBIOS___Data_First_Middle(CPacket* packet, CDumpWriter* writer);
int dump_NetBIOS___Data_Only_Last(CPacket* packet, CDumpWriter* writer);
int dump_NetBIOS___No_Receive(CPacket* packet, CDumpWriter* writer);
int dump_NetBIOS___Receive_Outstanding(CPacket* packet, CDumpWriter* writer);
int dump_NetBIOS___Status_Query(CPacket* packet, CDumpWriter* writer);
int dump_NetBIOS___Status_Response(CPacket* packet, CDumpWriter* writer);
int dump_NetBIOS___Terminate_Trace(CPacket* packet, CDumpWriter* writer);
int dump_NMPI(CPacket* packet, CDumpWriter* writer);
int dump_NetBIOS_SSN(CPacket* packet, CDumpWriter* writer);
int dump_NetBIOS_SSN___Message(CPacket* packet, CDumpWriter* writer);
int dump_NetBIOS_DGM(CPacket* packet, CDumpWriter* writer);

}  // namespace DecodeNetBIOS
