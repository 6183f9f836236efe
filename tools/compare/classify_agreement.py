#!/usr/bin/env python3
"""Compares `vexa-dump --classify` with a reference analyser's protocol stacks.

For every capture NAME the directory holds two files:
  NAME.classify   the output of `vexa-dump --classify NAME`
  NAME.protocols  one line per frame from the reference analyser: the frame
                  number, a tab, and the frame's protocol stack as
                  colon-separated lower-case names ("eth:ethertype:ip:udp:dns")

The reference names are mapped to the names of our decode libraries, and the
network, transport and higher slots are compared frame by frame:
  network    the first protocol above the link layer (IPv4, IPv6, ARP, ...)
  transport  the protocol the network layer hands over to (TCP, UDP, ICMP, ...)
  higher     the application protocol above TCP or UDP; compared only when the
             reference names one (it names none for segments without payload,
             where we still name the port's protocol)
A tunnel whose inner network protocol replaces the outer one in our record
(IP in IP, IP in GRE) is compared by its inner layers.

Slot names are compared by their family, the text before " - "
("TCP - Data" is TCP). A reference name that has no entry in the table
below cannot be compared and is counted as "unmapped". Where our decoders
stop short of the reference on purpose (see DELIBERATE) the frame is counted
as "deliberate", apart from agreement and disagreement.

Usage: classify_agreement.py [--frames] DIR
  --frames  lists every disagreeing frame instead of grouped patterns.
"""

import collections
import pathlib
import sys

# Names of the reference that say nothing about our slots: link framing,
# options shown as layers of their own, and headers that our decoders skip
# as part of the layer beneath.
TRANSPARENT = {
    "eth", "ethertype", "vlan", "llc", "snap", "osi", "mptcp",
    "ipv6.hopopts", "ipv6.dstopts", "vssmonitoring", "sll", "lcp",
    "isis.hello", "isis.lsp", "isis.csnp", "isis.psnp",
}

# Reference name -> the set of our names that agree with it.
NAMES = {
    # network
    "ip": {"IPv4"},
    "ipv6": {"IPv6"},
    "arp": {"ARP", "RARP"},  # RARP by its own EtherType
    "rarp": {"RARP"},
    "ipx": {"IPX"},
    "stp": {"IEEE 802.1"},
    "isis": {"IS-IS"},
    "clnp": {"ISO Network Layer", "CLNP"},
    "esis": {"ES-IS"},
    "pppoed": {"PPPoE Discovery"},
    "pppoes": {"PPPoE Session"},
    "ppp": {"PPP", "LCP"},
    "lcp": {"LCP"},
    "eapol": {"EAPOL"},
    "cdp": {"CDP"},
    # transport: our names are the keywords of the IP protocol table
    "tcp": {"TCP"},
    "udp": {"UDP"},
    "icmp": {"ICMP"},
    "icmpv6": {"ICMPv6"},
    "igmp": {"IGMP"},
    "gre": {"GRE"},
    "ospf": {"OSPFIGP"},
    "eigrp": {"IGRP"},  # protocol 88 carries the table's keyword
    "dccp": {"SEP"},    # protocol 33 carries the table's keyword
    "pim": {"PIM"},
    "vrrp": {"VRRP"},
    "pgm": {"PGM"},
    "esp": {"ESP"},
    "ah": {"AH"},
    "sctp": {"SCTP"},
    "rsvp": {"RSVP"},
    "l2tp": {"L2TP"},
    "ipcomp": {"IPComp"},
    "mobileip": {"MobilityHeader"},
    "mipv6": {"MobilityHeader"},
    "ipv6.routing": {"IPv6-Route"},
    "ipv6.fraghdr": {"IPv6-Frag"},
    "ipv6.nonxt": {"IPv6-NoNxt"},
    "igrp": {"IGP"},  # protocol 9 carries the table's keyword
    "teredo": {"teredo"},
    # higher
    "dns": {"DNS"},
    "mdns": {"mDNS"},
    "llmnr": {"LLMNR"},
    "dhcp": {"bootps", "bootpc", "DHCP"},
    "bootp": {"bootps", "bootpc", "DHCP"},
    "dhcpv6": {"DHCPv6-Client", "DHCPv6-Server"},
    "nbns": {"NetBIOS-NS"},
    "nbdgm": {"NetBIOS-DGM"},
    "nbss": {"NetBIOS-SSN", "SMB", "Microsoft-DS"},
    "smb": {"SMB", "NetBIOS-SSN", "Microsoft-DS"},
    "smb2": {"SMB", "NetBIOS-SSN", "Microsoft-DS"},
    "tftp": {"TFTP"},
    "rip": {"RIP"},
    "ripng": {"RIPng"},
    "ntp": {"NTP"},
    "snmp": {"SNMP", "SNMP-Trap"},
    "syslog": {"Syslog"},
    "radius": {"RADIUS", "RADIUS-Acct"},
    "isakmp": {"ISAKMP", "IPsec-NAT-T"},
    "ssdp": {"SSDP"},
    "sip": {"SIP"},
    "kerberos": {"Kerberos"},
    "ssh": {"SSH"},
    "telnet": {"Telnet"},
    "ftp": {"FTP"},
    "ftp-data": {"FTP-Data"},
    "smtp": {"SMTP"},
    "pop": {"POP3"},
    "imap": {"IMAP"},
    "http": {"HTTP"},
    "tls": {"HTTPS"},
    "bgp": {"BGP"},
    "whois": {"WHOIS"},
    "pptp": {"PPTP"},
    "ldp": {"LDP"},
    "nfs": {"NFS"},
    "rpc": {"NFS", "SunRPC", "portmapper"},
    "portmap": {"portmapper", "SunRPC"},
    "bfd": {"BFD"},
    "hsrp": {"HSRP"},
    "ptp": {"PTP"},
    "lisp": {"LISP"},
    "babel": {"Babel"},
    "vxlan": {"VXLAN"},
    "geneve": {"Geneve"},
    "xml": {"HTTP"},
}

# Where our decoders deliberately stop short of the reference: the EtherType
# table, the IP protocol table and the port files decide what is named, and
# info functions keep no state between packets. (slot, reference name) -> the
# name our record holds there, and why. Counted apart from disagreements.
DELIBERATE = {
    ("network", n): ("L3 ?", "EtherType not in the EtherType table")
    for n in ("lldp", "slow", "ptp", "avsp", "macsec", "nsh", "msnlb", "ieee8021ad",
              "mpls", "cfm")
}
DELIBERATE.update({
    ("higher", n): ("", "port not named in the port files")
    for n in ("hsrp", "bfd", "babel", "lisp", "ldp", "ptp", "geneve", "vxlan",
              "mpls", "openflow", "sflow", "nhrp")
})
DELIBERATE.update({
    ("transport", "icmp"): ("L4 ?", "ICMP type without a table entry"),
    ("transport", "icmpv6"): ("L4 ?", "ICMPv6 type without a table entry"),
    ("higher", "dns"): ("", "DNS on a port the port files do not name"),
    ("higher", "radius"): ("", "RADIUS on a port the port files do not name"),
    ("higher", "tftp"): ("", "TFTP transfer on the server's chosen port (needs state)"),
    ("higher", "dhcpv6"): ("", "DHCPv6 on a port the port files do not name"),
    ("higher", "dhcp"): ("?", "BOOTP message shorter than its fixed 236 bytes"),
    ("network", "ipv6"): ("IP (corrupted)", "IPv6 header shorter than 40 bytes"),
    ("network", "ip"): ("IP (corrupted)", "IPv4 header shorter than its header length"),
    ("transport", "mipv6"): ("CFTP", "next header 62 is CFTP in the IP protocol table"),
})

# Network protocols that, carried as a transport, take over our network slot.
TUNNEL_INNER = {"ip", "ipv6", "ppp"}
# Carriers after which such an inner protocol replaces the outer layers.
TUNNEL_CARRIERS = {"ip", "ipv6", "gre"}
# Reference names that stand for "payload without a named protocol".
NO_PROTOCOL = {"data", "malformed", "_ws.malformed", "_ws.short", "expert"}


def family(name):
    return name.split(" - ", 1)[0]


def expected_slots(stack):
    """(network, transport, higher) reference names for one protocol stack."""
    names = [n for n in stack.split(":") if n and n not in TRANSPARENT]
    # The inner network layer of a tunnel replaces the outer layers.
    for i in range(len(names) - 1, 0, -1):
        if names[i] in TUNNEL_INNER and names[i - 1] in TUNNEL_CARRIERS:
            names = names[i:]
            break
    slots = [None, None, None]
    for i, name in enumerate(names[:3]):
        if name in NO_PROTOCOL:
            break
        slots[i] = name
    # Only TCP and UDP hand over to a higher protocol in our record.
    if slots[1] not in ("tcp", "udp"):
        slots[2] = None
    return slots


def compare_slot(slot, reference, ours):
    """'agree', 'deliberate', 'disagree', 'unmapped' or None (nothing to compare)."""
    if reference is None:
        return None
    wanted = NAMES.get(reference)
    if wanted is not None and family(ours) in wanted:
        return "agree"
    deliberate = DELIBERATE.get((slot, reference))
    if deliberate is not None and (ours == deliberate[0] or
                                   (deliberate[0] == "" and ours.endswith("Other Ports"))):
        return "deliberate"
    return "disagree" if wanted is not None else "unmapped"


def read_ours(path):
    frames = {}
    for line in path.read_text(errors="replace").splitlines():
        fields = line.split("\t")
        if len(fields) >= 6 and fields[0].isdigit():
            frames[int(fields[0])] = fields[2:5]
    return frames


def read_reference(path):
    frames = {}
    for line in path.read_text(errors="replace").splitlines():
        number, _, stack = line.partition("\t")
        if number.strip().isdigit():
            frames[int(number)] = stack.strip()
    return frames


SLOTS = ("network", "transport", "higher")


def main(argv):
    list_frames = "--frames" in argv
    args = [a for a in argv[1:] if a != "--frames"]
    if len(args) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    folder = pathlib.Path(args[0])
    totals = {s: collections.Counter() for s in SLOTS}
    unmapped = collections.Counter()
    deliberate = collections.Counter()
    for ref_path in sorted(folder.glob("*.protocols")):
        ours_path = ref_path.with_suffix(".classify")
        if not ours_path.exists():
            print(f"{ref_path.stem}: no {ours_path.name}", file=sys.stderr)
            continue
        ours = read_ours(ours_path)
        reference = read_reference(ref_path)
        patterns = collections.Counter()
        for number, stack in sorted(reference.items()):
            mine = ours.get(number, ["", "", ""])
            wanted = expected_slots(stack)
            verdicts = []
            for slot, ref_name, our_name in zip(SLOTS, wanted, mine):
                verdict = compare_slot(slot, ref_name, our_name)
                if verdict is None:
                    continue
                totals[slot][verdict] += 1
                if verdict == "unmapped":
                    unmapped[ref_name] += 1
                elif verdict == "deliberate":
                    # The layers above it are not decoded, on purpose.
                    deliberate[(slot, ref_name)] += 1
                    verdicts.append(verdict)
                    break
                verdicts.append(verdict)
            if "disagree" in verdicts:
                ours_text = " | ".join(mine)
                if list_frames:
                    print(f"{ref_path.stem}\t{number}\t{stack}\t{ours_text}")
                else:
                    patterns[(stack, ours_text)] += 1
        for (stack, ours_text), count in patterns.most_common():
            print(f"{ref_path.stem}\t{count}x\t{stack}\t{ours_text}")
    print()
    for slot in SLOTS:
        c = totals[slot]
        compared = c["agree"] + c["disagree"]
        rate = 100.0 * c["agree"] / compared if compared else 100.0
        print(f"{slot:9} agree {c['agree']:6} disagree {c['disagree']:6} "
              f"deliberate {c['deliberate']:6} unmapped {c['unmapped']:6}  "
              f"agreement {rate:5.1f}%")
    for (slot, name), count in deliberate.most_common():
        print(f"deliberate {slot} {name}: {count} ({DELIBERATE[(slot, name)][1]})")
    if unmapped:
        print("unmapped reference names: " +
              ", ".join(f"{n} ({k})" for n, k in unmapped.most_common()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
