#pragma once

class CDumpWriter;
class CPacket;

// The multicast group record that ICMPv6 listener reports (version 2) and
// IGMPv3 membership reports share: record type, auxiliary data length (in
// 32-bit words), number of sources, group address, the sources, the
// auxiliary data. The two families differ in their address width and in how
// they title and dump the parts.
struct GroupRecordStyle {
    bool ipv6;
    const char* sourcesTitle;
    const char* auxiliaryTitle;
    unsigned auxiliaryBytesPerLine;
};

inline constexpr GroupRecordStyle kMldGroupRecord{true, "Source Addresses:", "Auxiliary Data:", 16};
inline constexpr GroupRecordStyle kIgmpGroupRecord{false, "Source Addresses", "Auxiliary Data", 20};

// Prints the record at the cursor; false, with nothing printed after the
// failing field, when the record is not wholly captured.
bool PrintGroupRecord(CPacket& packet, CDumpWriter& w, const GroupRecordStyle& style);
