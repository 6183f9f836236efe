#!/usr/bin/env python3
"""Compares `vexa-dump --stats` rows with a reference analyser's endpoint and
conversation tables.

Inputs, for one capture (or one concatenation of captures):
  ADDR       output of `vexa-dump --stats L2AddrStat FILE` or `... L3AddrStat FILE`
  PAIR       output of `vexa-dump --stats L2betwL2Stat FILE` or `... L3betwL3Stat FILE`
  REFERENCE  the reference analyser's endpoint and conversation tables of the
             same file as text, addresses unresolved: the tables titled
             "Ethernet Endpoints", "Ethernet Conversations" (link layer) or
             "IPv4/IPv6 Endpoints", "IPv4/IPv6 Conversations" (network layer)

Every address (endpoints) and unordered address pair (conversations) is
compared by its total frames and bytes, and by frames and bytes in each
direction; the agreement in frames alone is counted too, because we count the
bytes that were captured and the reference counts the frame's length on the
wire (they differ for frames cut by the capture's snapshot length). Entries only one side has are listed; entries of families the
reference tables do not cover (IPX, NetBIOS, OSI, ...) are not compared.

Usage: stats_agreement.py --layer 2|3 ADDR PAIR REFERENCE
"""

import ipaddress
import re
import sys


# Our labels name a few MAC addresses by the address database's default names
# (run vexa-dump without a "Vendor.Codes" file beside it, so that no other MAC
# address is shown by a vendor name).
WELL_KNOWN_MAC = {
    "Broadcast": "ff:ff:ff:ff:ff:ff",
    "NetBIOS MC": "03:00:00:00:00:01",
    "CGMP": "01:00:0c:dd:dd:dd",
    "ALL IS": "09:00:2b:00:00:05",
    "ALL ES": "09:00:2b:00:00:04",
    "ALL L1 IS": "01:80:c2:00:00:14",
    "ALL L2 IS": "01:80:c2:00:00:15",
    "NUL": "00:00:00:00:00:00",
}


def normalise(address, layer):
    """One spelling for an address of either side, or None for other families."""
    text = address.strip()
    if layer == "3":
        try:
            return str(ipaddress.ip_address(text))
        except ValueError:
            return None
    if text in WELL_KNOWN_MAC:
        return WELL_KNOWN_MAC[text]
    m = re.fullmatch(r"IPv6 Neighbor Discovery-([0-9A-F]{8})", text)
    if m:
        text = "3333" + m.group(1)
    if re.fullmatch(r"[0-9A-Fa-f]{12}", text):
        return ":".join(text[i:i + 2] for i in range(0, 12, 2)).lower()
    if re.fullmatch(r"([0-9A-Fa-f]{2}:){5}[0-9A-Fa-f]{2}", text):
        return text.lower()
    return None


def read_ours(path):
    """label -> (total packets, total bytes, sent packets, sent bytes, rec. packets, rec. bytes)."""
    rows = {}
    with open(path, errors="replace") as f:
        lines = f.read().splitlines()
    for line in lines[1:]:
        fields = line.split("\t")
        if len(fields) < 7:
            continue
        rows[fields[0]] = tuple(int(v) for v in fields[1:7])
    return rows


def ours_endpoints(rows, layer):
    out = {}
    for label, (packets, size, sent_p, sent_b, rec_p, rec_b) in rows.items():
        key = normalise(label, layer)
        if key is not None:
            out[key] = (packets, size, sent_p, sent_b, rec_p, rec_b)
    return out


def ours_conversations(rows, layer):
    """frozenset(a, b) -> (packets, bytes, {a: (sent packets, sent bytes)})."""
    out = {}
    for label, (packets, size, sent_p, sent_b, rec_p, rec_b) in rows.items():
        parts = label.split(" <-> ")
        if len(parts) != 2:
            continue
        a, b = normalise(parts[0], layer), normalise(parts[1], layer)
        if a is None or b is None:
            continue
        # Sent counts what the first address sent to the second.
        out[frozenset((a, b))] = (packets, size, {a: (sent_p, sent_b), b: (rec_p, rec_b)})
    return out


def reference_tables(path):
    """title -> list of data lines."""
    tables, title, lines = {}, None, []
    with open(path, errors="replace") as f:
        text = f.read().splitlines()
    for i, line in enumerate(text):
        if line.startswith("====="):
            if title is not None:
                tables[title] = lines
            title, lines = None, []
            if i + 1 < len(text) and not text[i + 1].startswith("====="):
                title = text[i + 1].strip()
            continue
        if title is not None and line and not line.startswith(("Filter:", " ", "|")) \
                and line.strip() != title:
            lines.append(line)
    return tables


NUMBER = r"(\d+)(?: bytes| kB| MB)?"


class Size:
    """A byte count of the reference's conversation table: exact, or in kB or
    MB rounded down, which matches every count of the same rounded value."""

    def __init__(self, number, unit):
        self.number = int(number)
        self.scale = {"kB": 1000, "MB": 1000 * 1000}.get(unit, 1)

    def __eq__(self, other):
        value = other if isinstance(other, int) else other.number * other.scale
        return value // self.scale == self.number

    def __repr__(self):
        return str(self.number) if self.scale == 1 else f"{self.number}e{len(str(self.scale)) - 1}"


def size_of(number, unit):
    return Size(number, unit)


def reference_endpoints(tables, titles, layer):
    out = {}
    for title in titles:
        for line in tables.get(title, []):
            fields = line.split()
            key = normalise(fields[0], layer)
            numbers = [int(f) for f in fields[1:] if f.isdigit()]
            if key is not None and len(numbers) >= 6:
                out[key] = tuple(numbers[:6])
    return out


def reference_conversations(tables, titles, layer):
    out = {}
    for title in titles:
        for line in tables.get(title, []):
            m = re.match(r"(\S+)\s+<->\s+(\S+)\s+(\d+)\s+(\d+)\s*(bytes|kB|MB)\s+"
                         r"(\d+)\s+(\d+)\s*(bytes|kB|MB)\s+(\d+)\s+(\d+)\s*(bytes|kB|MB)", line)
            if not m:
                continue
            a, b = normalise(m.group(1), layer), normalise(m.group(2), layer)
            if a is None or b is None:
                continue
            # "<-" is what B sent to A, "->" what A sent to B.
            b_frames, b_bytes = int(m.group(3)), size_of(m.group(4), m.group(5))
            a_frames, a_bytes = int(m.group(6)), size_of(m.group(7), m.group(8))
            total = (int(m.group(9)), size_of(m.group(10), m.group(11)))
            out[frozenset((a, b))] = (total[0], total[1],
                                      {a: (a_frames, a_bytes), b: (b_frames, b_bytes)})
    return out


def report(kind, ours, reference, same, same_frames):
    agree = frames_agree = 0
    for key in sorted(set(ours) | set(reference), key=str):
        name = " <-> ".join(sorted(key)) if isinstance(key, frozenset) else key
        if key not in reference:
            print(f"{kind}\tonly ours\t{name}\t{ours[key]}")
        elif key not in ours:
            print(f"{kind}\tonly reference\t{name}\t{reference[key]}")
        elif same(ours[key], reference[key]):
            agree += 1
            frames_agree += 1
        else:
            frames_agree += same_frames(ours[key], reference[key])
            print(f"{kind}\tdiffer\t{name}\tours {ours[key]}\treference {reference[key]}")
    print(f"{kind}: {agree} of {len(set(ours) | set(reference))} agree, "
          f"{frames_agree} in frames (ours {len(ours)}, reference {len(reference)})")
    return agree


def main(argv):
    if len(argv) != 6 or argv[1] != "--layer" or argv[2] not in ("2", "3"):
        print(__doc__, file=sys.stderr)
        return 2
    layer, addr_path, pair_path, ref_path = argv[2], argv[3], argv[4], argv[5]
    tables = reference_tables(ref_path)
    if layer == "2":
        endpoint_titles, conversation_titles = ["Ethernet Endpoints"], ["Ethernet Conversations"]
    else:
        endpoint_titles = ["IPv4 Endpoints", "IPv6 Endpoints"]
        conversation_titles = ["IPv4 Conversations", "IPv6 Conversations"]
    report("endpoint", ours_endpoints(read_ours(addr_path), layer),
           reference_endpoints(tables, endpoint_titles, layer), lambda a, b: a == b,
           lambda a, b: a[0::2] == b[0::2])
    report("conversation", ours_conversations(read_ours(pair_path), layer),
           reference_conversations(tables, conversation_titles, layer),
           lambda a, b: a[0] == b[0] and b[1] == a[1] and
           all(b[2][k][0] == v[0] and b[2][k][1] == v[1] for k, v in a[2].items()),
           lambda a, b: a[0] == b[0] and all(b[2][k][0] == v[0] for k, v in a[2].items()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
