/*
 * Opens a libpcap capture on one Ethernet interface and turns its frames into capture records.
 * Open gathers the interface's facts (largest frame from the MTU, driver text as description),
 * builds the adapter and activates it. Activate configures libpcap, switches it to non-blocking,
 * attaches a kernel filter that takes nothing and drains what was already queued, so no frame
 * flows until ApplyPacketFilter opens the filter. ReadRecord then loops over pcap_next_ex, blocks
 * in Wait on the selectable descriptor when the ring is empty, and folds the kernel's drop counts
 * into the lost count.
 */
#include "platform/capture/live_capture_adapter.h"

#include <linux/filter.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "platform/capture/frame_time.h"

namespace platform {

namespace {

// Room for one VLAN tag above the largest frame, so a frame with its tag put back is not cut short
// by the snap length.
constexpr uint32_t kVlanTagBytes = 4;
constexpr size_t kMinKernelBuffer = size_t{16} << 20;
constexpr size_t kMaxKernelBuffer = size_t{64} << 20;
constexpr size_t kBufferedFrames = 2048;
// Kernel drop statistics are fetched when the ring runs dry and at least
// this often while frames keep coming.
constexpr uint32_t kRecordsPerStatsPoll = 4096;
// Used when the MTU cannot be read: a 1500-byte payload plus the link header.
constexpr uint32_t kUnknownLargestFrame = 1500 + kLinkHeaderBytes;

// About 2048 frames of the largest size plus 64 bytes each, kept between 16 and 64 MiB; for a
// largest frame of 1518, 2048 × 1582 = 3,239,936 bytes rises to the 16 MiB floor, while 9018 gives
// 18,599,936 bytes, kept as it is.
size_t DefaultKernelBuffer(uint32_t largestFrame) {
    return std::clamp(kBufferedFrames * (largestFrame + 64), kMinKernelBuffer, kMaxKernelBuffer);
}

// Turns a failed pcap_activate status into text for the user; only permission and missing-device
// statuses get their own wording.
std::string ActivateErrorText(pcap_t* pcap, int status, const std::string& name) {
    switch (status) {
        case PCAP_ERROR_PERM_DENIED:
            return "No permission to capture on " + name +
                   ": capturing needs root or the capabilities cap_net_raw and cap_net_admin.";
        case PCAP_ERROR_NO_SUCH_DEVICE:
            return NoSuchInterfaceText(name);
        default:
            return "Cannot capture on " + name + ": " + pcap_geterr(pcap);
    }
}

}  // namespace

std::unique_ptr<LiveCaptureAdapter> LiveCaptureAdapter::Open(const NetInterface& interface,
                                                             int number, size_t kernelBufferBytes,
                                                             std::string* error) {
    AdapterFacts facts;
    facts.name = interface.name;
    facts.number = number;
    facts.medium = kMediumEthernet;
    const std::optional<uint32_t> mtu = InterfaceMtu(interface.name);
    // The MTU excludes the link header, so it is added to get the largest whole frame.
    facts.largestFrame = mtu ? *mtu + kLinkHeaderBytes : kUnknownLargestFrame;
    facts.description = InterfaceDriverText(interface.name);
    if (facts.description.empty()) {
        facts.description = interface.loopback ? "Loopback interface" : "Network interface";
    }
    std::unique_ptr<LiveCaptureAdapter> adapter(
        new LiveCaptureAdapter(std::move(facts), interface));
    // On failure the adapter is dropped here, and its destructor closes whatever capture handle
    // Activate had opened.
    if (!adapter->Activate(kernelBufferBytes, error)) return nullptr;
    return adapter;
}

LiveCaptureAdapter::LiveCaptureAdapter(AdapterFacts facts, const NetInterface& interface)
    : CaptureAdapter(std::move(facts)), interface_(interface) {}

LiveCaptureAdapter::~LiveCaptureAdapter() {
    // A blocked reader must be gone before the capture handle closes.
    StopReaders();
    if (pcap_) pcap_close(pcap_);
}

bool LiveCaptureAdapter::Activate(size_t kernelBufferBytes, std::string* error) {
    // Usable reports whether the base adapter's wake-up event exists; without it Wait could not be
    // interrupted.
    if (!Usable()) {
        *error = "Cannot create the wake-up event of " + interface_.name + ".";
        return false;
    }
    char errbuf[PCAP_ERRBUF_SIZE] = {};
    pcap_ = pcap_create(interface_.name.c_str(), errbuf);
    if (!pcap_) {
        *error = "Cannot capture on " + interface_.name + ": " + errbuf;
        return false;
    }
    snaplen_ = Facts().largestFrame + kVlanTagBytes;
    pcap_set_snaplen(pcap_, static_cast<int>(snaplen_));
    // Promiscuous mode stays off in libpcap; SetPromiscuous handles it on the socket instead, so
    // the filter alone decides.
    pcap_set_promisc(pcap_, 0);
    // Immediate mode hands each frame over as it arrives instead of batching it.
    pcap_set_immediate_mode(pcap_, 1);
    const size_t buffer =
        kernelBufferBytes ? kernelBufferBytes : DefaultKernelBuffer(Facts().largestFrame);
    // libpcap takes the size as an int, so larger values are capped at INT32_MAX.
    pcap_set_buffer_size(pcap_, static_cast<int>(std::min<size_t>(buffer, INT32_MAX)));
    pcap_set_tstamp_precision(pcap_, PCAP_TSTAMP_PRECISION_NANO);
    // Positive statuses are warnings and the capture still runs; only negative ones fail.
    const int status = pcap_activate(pcap_);
    if (status < 0) {
        *error = ActivateErrorText(pcap_, status, interface_.name);
        return false;
    }
    if (pcap_datalink(pcap_) != DLT_EN10MB) {
        *error = interface_.name + " does not deliver Ethernet frames.";
        return false;
    }
    // Non-blocking makes pcap_next_ex return 0 on an empty ring, so ReadRecord can wait with its
    // own deadline and cancellation.
    if (pcap_setnonblock(pcap_, 1, errbuf) != 0) {
        *error = "Cannot capture on " + interface_.name + ": " + errbuf;
        return false;
    }
    // When nanosecond stamps were not granted, tv_usec holds microseconds, so each unit counts
    // 1000 ns.
    nanosPerFraction_ = pcap_get_tstamp_precision(pcap_) == PCAP_TSTAMP_PRECISION_NANO ? 1 : 1000;
    fd_ = pcap_get_selectable_fd(pcap_);
    // The filter starts by taking nothing, so no frame is delivered until ApplyPacketFilter asks
    // for one.
    if (fd_ < 0 || !AttachKernelFilter(false)) {
        *error = "Cannot set up the capture filter of " + interface_.name + ".";
        return false;
    }
    // On loopback every frame passes twice; keep only its arrival.
    if (interface_.loopback) {
        const int on = 1;
        setsockopt(fd_, SOL_PACKET, PACKET_IGNORE_OUTGOING, &on, sizeof on);
    }
    // Frames that arrived between activation and the filter taking hold are thrown away.
    DiscardQueuedFrames();
    pcap_stat stats{};
    // A baseline, so drops from before this point are not counted as lost.
    if (pcap_stats(pcap_, &stats) == 0) dropsSeen_ = stats.ps_drop;
    return true;
}

CaptureResult LiveCaptureAdapter::ReadRecord(std::span<uint8_t> buffer, int64_t deadline) {
    for (;;) {
        if (Cancelled()) return {CaptureStatus::kCancelled, 0};
        pcap_pkthdr* header = nullptr;
        const u_char* data = nullptr;
        // In non-blocking mode 1 is a frame, 0 is an empty ring and a negative value is an error.
        const int got = pcap_next_ex(pcap_, &header, &data);
        if (got == 1) {
            // Frames queued before reception stopped are not delivered.
            if (!Delivering()) continue;
            // Under steady traffic the ring never runs dry, so drops are also collected every 4096
            // records.
            if (++recordsSinceStats_ >= kRecordsPerStatsPoll) CollectDrops();
            // A frame shorter than a link header cannot be a record; it is counted as lost.
            if (header->caplen < kLinkHeaderBytes) {
                AddLost(1);
                continue;
            }
            const int64_t ticks =
                FrameRealtimeNanos(header->ts.tv_sec, header->ts.tv_usec * nanosPerFraction_);
            return {CaptureStatus::kOk, WriteRecord(buffer, ticks, data, header->caplen)};
        }
        if (got == 0) {
            CollectDrops();
            // Drops are collected before each wait, so the count is current while the ring is
            // idle.
            if (!Wait(fd_, deadline)) {
                // What the kernel dropped meanwhile is pending when the read ends.
                CollectDrops();
                // An interface that was down when it was removed reports no
                // error on the capture socket: a quiet read looks for it.
                if (InterfaceGone()) return ReadFailed();
                return {CaptureStatus::kTimedOut, 0};
            }
            continue;
        }
        // A negative result from pcap_next_ex: ReadFailed decides whether the interface is gone or
        // the read simply failed.
        return ReadFailed();
    }
}

CaptureResult LiveCaptureAdapter::ReadFailed() {
    if (InterfaceGone()) {
        Fail("The network interface " + interface_.name + " was removed.");
        return {CaptureStatus::kRemoved, 0};
    }
    Fail(interface_.name + ": " + pcap_geterr(pcap_));
    return {CaptureStatus::kFailed, 0};
}

bool LiveCaptureAdapter::InterfaceGone() const {
    // Asked by index of the capture socket, which answers for the namespace
    // the capture was opened in, whatever thread asks.
    ifreq request{};
    request.ifr_ifindex = interface_.index;
    // SIOCGIFNAME maps the index back to a name; ENODEV means no interface has that index now,
    // while any other failure does not count as gone.
    return ioctl(fd_, SIOCGIFNAME, &request) != 0 && errno == ENODEV;
}

std::optional<bool> LiveCaptureAdapter::MediaConnected() const {
    ifreq request{};
    request.ifr_ifindex = interface_.index;
    // The name is first found from the index, so the flags belong to this interface even if
    // another one now has its old name.
    if (ioctl(fd_, SIOCGIFNAME, &request) != 0 || ioctl(fd_, SIOCGIFFLAGS, &request) != 0) {
        return std::nullopt;
    }
    const auto flags = static_cast<unsigned>(request.ifr_flags);
    return (flags & IFF_UP) != 0 && (flags & IFF_RUNNING) != 0;
}

// Turning capture off filters frames out first and only then leaves promiscuous mode; turning it
// on joins promiscuous mode first, so the filter opens with the membership already in place. Any
// filter other than none accepts every frame; only the promiscuous bit changes the membership.
bool LiveCaptureAdapter::ApplyPacketFilter(uint32_t filter) {
    const bool promiscuous = (filter & kPacketFilterPromiscuous) != 0;
    if (filter == kPacketFilterNone) {
        return AttachKernelFilter(false) && SetPromiscuous(false);
    }
    return SetPromiscuous(promiscuous) && AttachKernelFilter(true);
}

std::optional<MacAddress> LiveCaptureAdapter::CurrentMac() const {
    return InterfaceCurrentMac(interface_.name);
}

std::optional<MacAddress> LiveCaptureAdapter::PermanentMac() const {
    // Interfaces without a burnt-in address report the one they use.
    std::optional<MacAddress> mac = InterfacePermanentMac(interface_.name);
    return mac ? mac : CurrentMac();
}

std::optional<uint32_t> LiveCaptureAdapter::LinkSpeed() const {
    const std::optional<uint32_t> mbps = InterfaceSpeedMbps(interface_.name);
    if (!mbps) return std::nullopt;
    // The link speed in units of 100 bit/s: 1000 Mbps gives 10,000,000; from about 429,497 Mbps on
    // the value saturates at UINT32_MAX.
    return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{*mbps} * 10'000, UINT32_MAX));
}

bool LiveCaptureAdapter::AttachKernelFilter(bool acceptAll) {
    // A one-instruction BPF program: returning snaplen_ keeps up to that many bytes of every
    // frame, returning 0 drops every frame. Attaching replaces the socket's earlier filter.
    sock_filter code = BPF_STMT(BPF_RET | BPF_K, acceptAll ? snaplen_ : 0u);
    sock_fprog program{1, &code};
    return setsockopt(fd_, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0;
}

bool LiveCaptureAdapter::SetPromiscuous(bool on) {
    // promiscuous_ keeps adds and drops paired, so the socket never holds more than one
    // promiscuous membership.
    if (on == promiscuous_) return true;
    packet_mreq request{};
    request.mr_ifindex = interface_.index;
    request.mr_type = PACKET_MR_PROMISC;
    const int option = on ? PACKET_ADD_MEMBERSHIP : PACKET_DROP_MEMBERSHIP;
    if (setsockopt(fd_, SOL_PACKET, option, &request, sizeof request) != 0) return false;
    promiscuous_ = on;
    return true;
}

void LiveCaptureAdapter::DiscardQueuedFrames() {
    pcap_pkthdr* header = nullptr;
    const u_char* data = nullptr;
    // Reads until the ring is empty; in non-blocking mode this stops at 0 instead of waiting.
    while (pcap_next_ex(pcap_, &header, &data) == 1) {
    }
}

void LiveCaptureAdapter::CollectDrops() {
    // The counter restarts even when the statistics cannot be read, so a failing pcap_stats is not
    // asked after every record.
    recordsSinceStats_ = 0;
    pcap_stat stats{};
    if (pcap_stats(pcap_, &stats) != 0) return;
    // libpcap's counter is 32 bits wide and may wrap.
    AddLost(static_cast<uint32_t>(stats.ps_drop - dropsSeen_));
    dropsSeen_ = stats.ps_drop;
}

}  // namespace platform
