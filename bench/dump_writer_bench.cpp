// Detail decode speed: synthetic Ethernet / IPv4 / TCP or UDP frames printed
// at the full detail level through the dump writer into both rich-text panes,
// with the remaining bytes, the closing lines and the pane alignment. Reports
// frames per second (items_per_second).
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "decode/decode_data_elem.h"
#include "decode/detail_decode.h"
#include "decode/dump_writer.h"
#include "decode/packet.h"
#include "richtext/rtf_ctrl_stream.h"

namespace {

// These elements start without dump functions. RunDecodes assigns DumpIpv4, DumpTcp and DumpUdp
// before any decode, and the dump functions below pick among them in their HandOver calls.
omDecodeDataElem g_ipv4("IPv4", "IPv4");
omDecodeDataElem g_tcp("TCP", "TCP");
omDecodeDataElem g_udp("UDP", "UDP");
omDecodeDataElem g_http("HTTP", "HTTP");  // no dump function: "No decoder available"

// The widths add up to 8 bits, the one byte DumpIpv4 passes to PrintBitFields for Ver/IHL. The
// empty entry ends the table, as in each table here.
constexpr BitGroup kVerIhl[] = {
    {"Ver", 4, 10, kGroupDecimal},
    {"Header Length", 4, 10, kGroupDecimal | kGroupContinueLine | kGroupByteCount},
    {}};

// 3 + 1 + 1 + 1 + 2 bits fill the one Type of Service byte. The 3-bit Precedence has 8 values and
// 8 packed names.
constexpr BitGroup kTypeOfService[] = {
    {"Precedence", 3, 10, kGroupDecimal, nullptr,
     PackedNames("Routine\0Priority\0Immediate\0Flash\0Flash Override\0CRITIC/ECP\0"
                 "Internetwork Control\0Network Control")},
    {nullptr, 1, 10, 0, nullptr, PackedNames("normal\0low"), "delay"},
    {nullptr, 1, 10, 0, nullptr, PackedNames("normal\0high"), "throughput"},
    {nullptr, 1, 10, 0, nullptr, PackedNames("normal\0high"), "reliability"},
    {nullptr, 2, 10},
    {}};

// 1 + 1 + 1 + 13 = 16 bits, matching the two bytes DumpIpv4 reads for Fragmentation.
constexpr BitGroup kFragmentation[] = {
    {nullptr, 1, 10},
    {nullptr, 1, 5, 0, nullptr, PackedNames("may\0don't"), "fragment"},
    {nullptr, 1, 5, 0, nullptr, PackedNames("last fragment\0more fragments")},
    {"Fragment Offset", 13, 5, kGroupDecimal},
    {}};

// 4 + 6 + six 1-bit flags = 16 bits, the two bytes DumpTcp reads. Only URG and RST carry
// kGroupHighlightNonzero.
constexpr BitGroup kTcpFlags[] = {
    {"Data Offset", 4, 10, kGroupDecimal | kGroupByteCount},
    {nullptr, 6, 10},
    {nullptr, 1, 5, kGroupHighlightNonzero, "URG", PackedNames("off\0on")},
    {nullptr, 1, 5, 0, "ACK", PackedNames("off\0on")},
    {nullptr, 1, 5, 0, "PSH", PackedNames("off\0on")},
    {nullptr, 1, 5, kGroupHighlightNonzero, "RST", PackedNames("off\0on")},
    {nullptr, 1, 5, 0, "SYN", PackedNames("off\0on")},
    {nullptr, 1, 5, 0, "FIN", PackedNames("off\0on")},
    {}};

constexpr ValueNameRow kProtocols[] = {{1, "ICMP"}, {6, "TCP"}, {17, "UDP"}, {}};

int DumpTcp(CPacket* p, CDumpWriter* w) {
    // Each dump function checks for its whole fixed header first (20 bytes here and for IPv4, 8
    // for UDP, 14 for Ethernet) and prints only an error, with no title, when the frame is short.
    if (p->BytesLeft() < 20) return w->PrintError(kErrUnexpectedEnd);
    w->PrintTitle("TCP - Transmission Control Protocol");
    w->RaiseIndent();
    (void)w->PrintField16(p, "Source Port", 0);
    (void)w->PrintField16(p, "Destination Port", 0);
    (void)w->PrintField32(p, "Sequence Number", 5);
    (void)w->PrintField32(p, "Ack Number", 5);
    (void)w->PrintBitFields(p, 2, "Offset/Flags", 10 | kDumpHex, kTcpFlags);
    (void)w->PrintField16(p, "Window", 5);
    (void)w->PrintField16(p, "Checksum", 10 | kDumpHex);
    (void)w->PrintField16(p, "Urgent Pointer", 10);
    w->LowerIndent();
    // Every TCP frame is handed over to g_http, whatever its ports.
    return w->HandOver(p, &g_http);
}

int DumpUdp(CPacket* p, CDumpWriter* w) {
    if (p->BytesLeft() < 8) return w->PrintError(kErrUnexpectedEnd);
    w->PrintTitle("UDP - User Datagram Protocol");
    w->RaiseIndent();
    (void)w->PrintField16(p, "Source Port", 0);
    (void)w->PrintField16(p, "Destination Port", 0);
    (void)w->PrintField16(p, "Length", 5);
    (void)w->PrintField16(p, "Checksum", 10 | kDumpHex);
    w->LowerIndent();
    // UDP hands nothing over and returns kDumpResultUserData.
    return kDumpResultUserData;
}

int DumpIpv4(CPacket* p, CDumpWriter* w) {
    if (p->BytesLeft() < 20) return w->PrintError(kErrUnexpectedEnd);
    w->PrintTitle("IP - Internet Protocol");
    w->RaiseIndent();
    (void)w->PrintBitFields(p, 1, "Ver/IHL", 10, kVerIhl);
    (void)w->PrintBitFields(p, 1, "Type of Service", 10 | kDumpHex, kTypeOfService);
    uint32_t total = 0;
    (void)w->PrintField16(p, "Total Length", 5, &total);
    // Total Length minus 4, guarded so that a Total Length of 0 to 4 gives 0 instead of wrapping
    // the unsigned value. For example, record 0 (TCP, no payload) has 40, so its logical length is
    // 36.
    p->SetLogicalLength(total > 4 ? total - 4 : 0);
    (void)w->PrintField16(p, "Identification", 10);
    (void)w->PrintBitFields(p, 2, "Fragmentation", 10 | kDumpHex, kFragmentation);
    (void)w->PrintDurationField(p, "Time to Live", 5,
                                DurationWord(1, kUnitSeconds, kDurationCompact, kDurationShowRaw));
    uint32_t protocol = 0;
    (void)w->PrintMaskedField(p, {1, 5, 0xFF, "Protocol", kProtocols}, &protocol);
    (void)w->PrintField16(p, "Checksum", 10 | kDumpHex);
    (void)w->PrintIp4Address(p, "Src", kDumpLabelInline | kDumpLabelTab, SelectSrcColor);
    (void)w->PrintIp4Address(p, "Dest", kDumpLabelInline | kDumpLabelTab, SelectDestColor);
    // Black goes to both panes after the coloured Src and Dest, as DumpEthernet does after its two
    // addresses.
    w->ApplyToPanes(RtfColorBlack);
    w->LowerIndent();
    // Protocol 6 goes to TCP; any other value, 17 or not, goes to UDP.
    return w->HandOver(p, protocol == 6 ? &g_tcp : &g_udp);
}

int DumpEthernet(CPacket* p, CDumpWriter* w) {
    if (p->BytesLeft() < 14) return w->PrintError(kErrUnexpectedEnd);
    // The doubled backslash puts the RTF \tab control word into the separator text.
    w->SetSeparator(":\\tab ");
    w->PrintTitle("Ethernet II");
    w->RaiseIndent();
    (void)w->PrintL2DestAddress(p, 6, SelectDestColor);
    (void)w->PrintL2SrcAddress(p, 6, SelectSrcColor);
    w->ApplyToPanes(RtfColorBlack);
    uint32_t type = 0;
    (void)w->PrintField16(p, "Type", kDumpHex, &type);
    w->LowerIndent();
    // Only type 0x0800 continues to IPv4; for any other type the hand-over gets nullptr.
    return w->HandOver(p, type == 0x0800 ? &g_ipv4 : nullptr);
}

// A mixed set of frames: TCP and UDP with payloads of different sizes.
std::vector<std::vector<uint8_t>> MakeRecords() {
    std::vector<std::vector<uint8_t>> records;
    const std::array<size_t, 8> payloads = {0, 6, 40, 120, 512, 1200, 18, 64};
    for (size_t i = 0; i < payloads.size(); ++i) {
        // i % 3 == 2 marks UDP, so records 2 and 5 (payloads 40 and 1200) are UDP and the other
        // six are TCP.
        const bool tcp = i % 3 != 2;
        const size_t payload = payloads[i];
        // IP header, then the TCP or UDP header, then the payload. For example, record 2 (UDP, 40)
        // gives 20 + 8 + 40 = 68.
        const size_t ipLength = 20 + (tcp ? 20 : 8) + payload;
        std::vector<uint8_t> r(16, 0);
        // The last two bytes, 08 00, are what DumpEthernet must read as Type 0x0800 to reach IPv4.
        const uint8_t ethernet[] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x00,
                                    0x0C, 0x29, 0x01, 0x02, 0x03, 0x08, 0x00};
        r.insert(r.end(), std::begin(ethernet), std::end(ethernet));
        // Bytes 2 and 3 carry ipLength high byte first, and byte 9 the protocol (6 or 17) that
        // DumpIpv4 hands over on. Byte 15 is i + 1, so each record differs there.
        const uint8_t ip[] = {0x45,
                              0x10,
                              static_cast<uint8_t>(ipLength >> 8),
                              static_cast<uint8_t>(ipLength),
                              0x12,
                              0x34,
                              0x40,
                              0x00,
                              64,
                              static_cast<uint8_t>(tcp ? 6 : 17),
                              0xAB,
                              0xCD,
                              192,
                              168,
                              0,
                              static_cast<uint8_t>(i + 1),
                              10,
                              0,
                              0,
                              2};
        r.insert(r.end(), std::begin(ip), std::end(ip));
        if (tcp) {
            const uint8_t t[] = {0xC0, 0x01, 0x00, 0x50, 0,    0,    1,    0,    0, 0,
                                 2,    0,    0x50, 0x18, 0xFF, 0xFF, 0x12, 0x34, 0, 0};
            r.insert(r.end(), std::begin(t), std::end(t));
        } else {
            // The UDP Length word is 8 + payload, high byte first: 48 for record 2.
            const uint8_t u[] = {0xC0,
                                 0x01,
                                 0x00,
                                 0x35,
                                 static_cast<uint8_t>((8 + payload) >> 8),
                                 static_cast<uint8_t>(8 + payload),
                                 0x12,
                                 0x34};
            r.insert(r.end(), std::begin(u), std::end(u));
        }
        for (size_t b = 0; b < payload; ++b) r.push_back(static_cast<uint8_t>(b * 7 + i));
        records.push_back(std::move(r));
    }
    return records;
}

// A control that takes the panes' RTF bytes as a rich-edit control's
// stream-in does, without laying them out.
class ByteSinkControl : public RtfControl {
  public:
    // Clears the previous frame's bytes, then reads 4096-byte chunks until ReadForControl returns
    // 0, so received_ holds only the last stream-in.
    void StreamIn(rtfctrlstream& source, bool) override {
        received_.clear();
        char chunk[4096];
        while (const size_t n = source.ReadForControl(chunk)) received_.append(chunk, n);
    }
    void SetModified(bool) override {}
    int LineCount() const override { return 0; }
    size_t Size() const { return received_.size(); }

  private:
    std::string received_;
};

void RunDecodes(benchmark::State& state, RtfControl* textControl, RtfControl* hexControl,
                int level) {
    // Assigned on each run before any decode, so the hand-overs from Ethernet, IPv4 and TCP reach
    // a dump function.
    g_ipv4.dump = DumpIpv4;
    g_tcp.dump = DumpTcp;
    g_udp.dump = DumpUdp;
    std::vector<std::vector<uint8_t>> records = MakeRecords();
    std::vector<std::unique_ptr<CLanPacket>> packets;
    for (auto& r : records) {
        packets.emplace_back(
            CLanPacket::Create(r.data(), static_cast<uint32_t>(r.size()), nullptr));
    }
    // With null controls (BM_DetailDecodeAll, BM_DetailDecodeCommon) the streams have no control
    // to stream into.
    rtfctrlstream text(textControl);
    rtfctrlstream hex(hexControl);
    DumpWriterSettings settings;
    settings.detailLevel = level;
    CDumpWriter writer(text, hex, settings);
    size_t frame = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        // Cycles through the eight records: iteration 9 decodes record 0 again.
        CLanPacket& packet = *packets[frame++ % packets.size()];
        benchmark::DoNotOptimize(RunDetailDecode(packet, writer, DumpEthernet));
        // Frame bytes are summed over all iterations. kIsRate divides them by the run's time,
        // giving frame bytes per second.
        bytes += packet.FrameLength();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));  // frames
    state.counters["frame_bytes"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kIsRate);
}

// Level 10 through null controls: the dump and the streams alone.
void BM_DetailDecodeAll(benchmark::State& state) { RunDecodes(state, nullptr, nullptr, 10); }
BENCHMARK(BM_DetailDecodeAll);

// Level 10 with both streams handed to byte sinks, which adds the stream-in of each frame's RTF.
void BM_DetailDecodeAllIntoControls(benchmark::State& state) {
    ByteSinkControl textControl;
    ByteSinkControl hexControl;
    RunDecodes(state, &textControl, &hexControl, 10);
}
BENCHMARK(BM_DetailDecodeAllIntoControls);

// The same frames at detail level 5.
void BM_DetailDecodeCommon(benchmark::State& state) { RunDecodes(state, nullptr, nullptr, 5); }
BENCHMARK(BM_DetailDecodeCommon);

}  // namespace
