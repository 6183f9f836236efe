#include "platform/capture/replay_file.h"

#include <pcap/pcap.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

#include "platform/capture/capture_contract.h"
#include "platform/capture/capture_file_damage.h"
#include "platform/capture/frame_time.h"

namespace platform {

namespace {

constexpr uint32_t kSmallestLargestFrame = 1500 + kLinkHeaderBytes;

struct PcapCloser {
    void operator()(pcap_t* p) const { pcap_close(p); }
};

}  // namespace

std::shared_ptr<const ReplayFile> ReplayFile::Load(const std::string& path, std::string* error) {
    char errbuf[PCAP_ERRBUF_SIZE] = {};
    std::unique_ptr<pcap_t, PcapCloser> pcap(
        pcap_open_offline_with_tstamp_precision(path.c_str(), PCAP_TSTAMP_PRECISION_NANO, errbuf));
    if (!pcap) {
        // libpcap names the file itself when it cannot open it.
        const std::string_view reason(errbuf);
        *error = reason.starts_with(path + ": ") ? std::string(reason) : path + ": " + errbuf;
        return nullptr;
    }
    std::shared_ptr<ReplayFile> file(new ReplayFile());
    file->path_ = path;
    file->linkType_ = pcap_datalink(pcap.get());
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec) file->bytes_.reserve(size);

    pcap_pkthdr* header = nullptr;
    const u_char* data = nullptr;
    int got;
    // Where the record or block being read begins, to say where damage starts.
    long recordStart = std::ftell(pcap_file(pcap.get()));
    while ((got = pcap_next_ex(pcap.get(), &header, &data)) == 1) {
        const uint32_t length = header->caplen;
        file->frames_.push_back({file->bytes_.size(),
                                 FrameRealtimeNanos(header->ts.tv_sec, header->ts.tv_usec),
                                 length});
        file->bytes_.insert(file->bytes_.end(), data, data + length);
        file->longest_ = std::max(file->longest_, length);
        recordStart = std::ftell(pcap_file(pcap.get()));
    }
    if (got != PCAP_ERROR_BREAK) {
        // libpcap's complaint reflects its view after it lost step (a length
        // read from frame data); the file's own structure says where it broke.
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> whole((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        file->damage_ = DescribeCaptureDamage(whole, recordStart < 0 ? 0 : uint64_t(recordStart),
                                              pcap_geterr(pcap.get()));
    }
    return file;
}

std::string ReplayFile::Damage() const {
    if (damage_.empty()) return {};
    return Name() + " is damaged after " + std::to_string(frames_.size()) + " frames: " + damage_;
}

std::string ReplayFile::LinkTypeName() const {
    const char* name = pcap_datalink_val_to_name(linkType_);
    return name ? name : std::to_string(linkType_);
}

std::string ReplayFile::Name() const { return std::filesystem::path(path_).filename().string(); }

uint32_t ReplayFile::Medium() const {
    switch (linkType_) {
        case DLT_EN10MB:
            return kMediumEthernet;
        case DLT_IEEE802:
            return kMediumTokenRing;
        case DLT_FDDI:
            return kMediumFddi;
        default:
            return kMediumOther;
    }
}

uint32_t ReplayFile::LargestFrame() const { return std::max(longest_, kSmallestLargestFrame); }

}  // namespace platform
