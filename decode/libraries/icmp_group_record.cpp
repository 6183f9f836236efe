/*
 * Prints one multicast group record for IGMPv3 or MLDv2. The style picks the address width, the
 * titles and the bytes per line of the auxiliary dump. The record type heads the record, and the
 * remaining fields print one indent level deeper. Each variable part, first the sources and then
 * the auxiliary data, is checked as a whole against the captured bytes before its title is
 * printed, so a short capture fails without leaving a dangling title.
 */
#include "decode/libraries/icmp_group_record.h"

#include <cstddef>

#include "decode/dump_writer.h"
#include "decode/packet.h"
#include "decode/value_name_table.h"

namespace {

// The row after kDefaultNameFollows names any type not listed above it, and the empty row ends the
// table.
constexpr ValueNameRow kRecordTypes[] = {
    {1, "MODE_IS_INCLUDE"},        {2, "MODE_IS_EXCLUDE"},   {3, "CHANGE_TO_INCLUDE_MODE"},
    {4, "CHANGE_TO_EXCLUDE_MODE"}, {5, "ALLOW_NEW_SOURCES"}, {6, "BLOCK_OLD_SOURCES"},
    kDefaultNameFollows,           {0, "Unknown Type"},      {},
};

constexpr MaskedField kRecordTypeField{.width = 1,
                                       .format = kDumpLevelMinimum,
                                       .mask = 0xFF,
                                       .label = "Record Type",
                                       .names = kRecordTypes};

// Record type, aux data length, number of sources, then the group address.
constexpr size_t kFixedPart = 4;

}  // namespace

bool PrintGroupRecord(CPacket& packet, CDumpWriter& w, const GroupRecordStyle& style) {
    const size_t addressLength = style.ipv6 ? 16 : 4;
    // The fixed part is 8 bytes for IPv4 and 20 for IPv6; checking it first keeps any field of a
    // truncated record from being printed.
    if (!packet.Reader().Has(kFixedPart + addressLength)) return false;
    uint32_t auxWords = 0;
    uint32_t sources = 0;
    if (!w.PrintMaskedField(&packet, kRecordTypeField)) return false;
    w.RaiseIndent();
    const bool fixedPart =
        w.PrintField8(&packet, "Aux Data Len", kDumpLevelCommon, &auxWords) &&
        w.PrintField16(&packet, "No. of Sources", kDumpLevelCommon, &sources) &&
        (style.ipv6 ? w.PrintIp6Address(&packet, "Multicast Address", kDumpLevelMinimum)
                    : w.PrintIp4Address(&packet, "Multicast Address", kDumpLevelMinimum));
    if (!fixedPart) return false;
    if (sources > 0) {
        // The whole source list is checked before its title: 3 IPv6 sources need 48 bytes, 3 IPv4
        // sources need 12.
        if (!packet.Reader().Has(size_t{sources} * addressLength)) return false;
        w.PrintTitle(style.sourcesTitle);
        w.RaiseIndent();
        for (uint32_t i = 0; i < sources; ++i) {
            const int printed = style.ipv6 ? w.PrintIp6Address(&packet, nullptr, kDumpLevelMinimum)
                                           : w.PrintIp4Address(&packet, nullptr, kDumpLevelMinimum);
            if (!printed) return false;
        }
        w.LowerIndent();
    }
    // The auxiliary length counts 32-bit words, so a length of 3 dumps 12 bytes.
    const size_t auxBytes = 4 * size_t{auxWords};
    if (auxBytes > 0) {
        if (!packet.Reader().Has(auxBytes)) return false;
        w.PrintText(kDumpLevelCommon, style.auxiliaryTitle);
        w.DumpBytes(kDumpIndentBlock | kDumpLevelCommon, &packet, auxBytes,
                    style.auxiliaryBytesPerLine, 2);
    }
    // Closes the level raised under the record type; the early returns above leave it raised.
    w.LowerIndent();
    return true;
}
