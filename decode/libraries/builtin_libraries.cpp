#include "decode/libraries/builtin_libraries.h"

#include <vector>

#include "decode/libraries/arp.h"
#include "decode/libraries/clnp.h"
#include "decode/libraries/dhcp.h"
#include "decode/libraries/dns.h"
#include "decode/libraries/esis.h"
#include "decode/libraries/gre.h"
#include "decode/libraries/icmp.h"
#include "decode/libraries/icmpv6.h"
#include "decode/libraries/igmp.h"
#include "decode/libraries/ip.h"
#include "decode/libraries/isis.h"
#include "decode/libraries/iso_transport.h"
#include "decode/libraries/lan.h"
#include "decode/libraries/microsoft_ds.h"
#include "decode/libraries/netbios.h"
#include "decode/libraries/novell.h"
#include "decode/libraries/osi_network.h"
#include "decode/libraries/ppp.h"
#include "decode/libraries/pppoe.h"
#include "decode/libraries/pptp.h"
#include "decode/libraries/rip.h"
#include "decode/libraries/smb.h"
#include "decode/libraries/tcp_udp.h"
#include "decode/libraries/telnet.h"
#include "decode/libraries/text.h"
#include "decode/libraries/tftp.h"
#include "decode/libraries/x224.h"

// Built with the libraries (vexa_decoders), not with the decode kit: the rows
// name records that the libraries define.
std::span<const omDecodeLibEntry> BuiltinDecodeLibraries() {
    // One row per library: {&k<Name>LibInfo, &k<Name>LibFuncs}.
    static const std::vector<omDecodeLibEntry> rows = {
        {&kArpLibInfo, &kArpLibFuncs},
        {&kClnpLibInfo, &kClnpLibFuncs},
        {&kDhcpLibInfo, &kDhcpLibFuncs},
        {&kDnsLibInfo, &kDnsLibFuncs},
        {&kEsIsLibInfo, &kEsIsLibFuncs},
        {&kGreLibInfo, &kGreLibFuncs},
        {&kIcmpLibInfo, &kIcmpLibFuncs},
        {&kIcmpv6LibInfo, &kIcmpv6LibFuncs},
        {&kIgmpLibInfo, &kIgmpLibFuncs},
        {&kIpLibInfo, &kIpLibFuncs},
        {&kIsIsLibInfo, &kIsIsLibFuncs},
        {&kIsoNetworkLibInfo, &kIsoNetworkLibFuncs},
        {&kIsoTransportLibInfo, &kIsoTransportLibFuncs},
        {&kX224LibInfo, &kX224LibFuncs},
        {&kLanLibInfo, &kLanLibFuncs},
        {&kNetBIOSLibInfo, &kNetBIOSLibFuncs},
        {&kMicrosoftDsLibInfo, &kMicrosoftDsLibFuncs},
        {&kNovellLibInfo, &kNovellLibFuncs},
        {&kPppLibInfo, &kPppLibFuncs},
        {&kPppoeLibInfo, &kPppoeLibFuncs},
        {&kPptpLibInfo, &kPptpLibFuncs},
        {&kSmbLibInfo, &kSmbLibFuncs},
        {&kRipLibInfo, &kRipLibFuncs},
        {&kTcpUdpLibInfo, &kTcpUdpLibFuncs},
        {&kTelnetLibInfo, &kTelnetLibFuncs},
        {&kTextLibInfo, &kTextLibFuncs},
        {&kTftpLibInfo, &kTftpLibFuncs},
    };
    return rows;
}
