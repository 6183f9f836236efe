#include "platform/capture/replay_file.h"

#include <pcap/pcap.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/capture/capture_contract.h"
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
        *error = path + ": " + errbuf;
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
    while ((got = pcap_next_ex(pcap.get(), &header, &data)) == 1) {
        const uint32_t length = header->caplen;
        file->frames_.push_back({file->bytes_.size(),
                                 FrameRealtimeNanos(header->ts.tv_sec, header->ts.tv_usec),
                                 length});
        file->bytes_.insert(file->bytes_.end(), data, data + length);
        file->longest_ = std::max(file->longest_, length);
    }
    if (got != PCAP_ERROR_BREAK) {
        file->damage_ = file->Name() + " is damaged after " +
                        std::to_string(file->frames_.size()) +
                        " frames: " + pcap_geterr(pcap.get());
    }
    return file;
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
