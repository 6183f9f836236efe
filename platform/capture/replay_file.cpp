#include "platform/capture/replay_file.h"

#include <pcap/pcap.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

#include "platform/capture/capture_contract.h"
#include "platform/capture/capture_file_damage.h"
#include "platform/capture/frame_time.h"

namespace platform {

namespace {

constexpr uint32_t kSmallestLargestFrame = 1500 + kLinkHeaderBytes;
constexpr size_t kReadBlock = size_t{4} << 20;

struct PcapCloser {
    void operator()(pcap_t* p) const { pcap_close(p); }
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The whole file, read in large blocks into memory that is not cleared first.
// False with *error worded as the capture library words the same failures.
bool ReadWholeFile(const std::string& path, std::unique_ptr<uint8_t[]>& bytes, size_t& size,
                   std::string* error) {
    std::unique_ptr<std::FILE, FileCloser> in(std::fopen(path.c_str(), "rb"));
    if (!in) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    std::error_code ec;
    const uintmax_t expected = std::filesystem::file_size(path, ec);
    // One byte more than the file holds: the read that finds the end fits.
    size_t capacity = ec ? kReadBlock : static_cast<size_t>(expected) + 1;
    size = 0;
    for (;;) {
        if (!bytes || size == capacity) {
            const size_t larger = bytes ? capacity * 2 : capacity;
            std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[larger]);
            if (!grown) {
                *error = path + ": not enough memory to read the file";
                return false;
            }
            if (size > 0) std::memcpy(grown.get(), bytes.get(), size);
            bytes = std::move(grown);
            capacity = larger;
        }
        const size_t got = std::fread(bytes.get() + size, 1, capacity - size, in.get());
        size += got;
        if (got == 0) break;
    }
    if (std::ferror(in.get())) {
        *error = path + ": error reading dump file: " + std::strerror(errno);
        return false;
    }
    return true;
}

// Where the frame's bytes lie in the file as they are: just before where the
// reader stopped (a pcap record), or at the body of a packet block that begins
// where it started (pcapng). Nothing when the reader skipped blocks on the way
// or rewrote the frame.
std::optional<uint64_t> FrameInFile(std::span<const uint8_t> file, std::span<const uint8_t> frame,
                                    long start, long end) {
    constexpr long kEnhancedBlockBody = 28;
    constexpr long kSimpleBlockBody = 12;
    const long candidates[] = {end - static_cast<long>(frame.size()), start + kEnhancedBlockBody,
                               start + kSimpleBlockBody};
    for (const long at : candidates) {
        if (start < 0 || end < 0 || at < 0 || uint64_t(at) + frame.size() > file.size()) continue;
        if (std::equal(frame.begin(), frame.end(), file.begin() + at)) return uint64_t(at);
    }
    return std::nullopt;
}

}  // namespace

std::shared_ptr<const ReplayFile> ReplayFile::Load(const std::string& path, std::string* error) {
    std::shared_ptr<ReplayFile> file(new ReplayFile());
    size_t size = 0;
    if (!ReadWholeFile(path, file->bytes_, size, error)) return nullptr;
    const std::span<const uint8_t> whole(file->bytes_.get(), size);
    // The capture library reads the bytes in memory: no system call and no
    // seek per record.
    std::FILE* memory = fmemopen(file->bytes_.get(), size, "rb");
    if (!memory) {
        *error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    char errbuf[PCAP_ERRBUF_SIZE] = {};
    std::unique_ptr<pcap_t, PcapCloser> pcap(
        pcap_fopen_offline_with_tstamp_precision(memory, PCAP_TSTAMP_PRECISION_NANO, errbuf));
    if (!pcap) {
        std::fclose(memory);
        *error = path + ": " + errbuf;
        return nullptr;
    }
    file->path_ = path;
    file->linkType_ = pcap_datalink(pcap.get());

    // Frames whose bytes lie in the file as they are (every frame of a pcap
    // file, unless the library rewrote it) are found there; the others are
    // copied after the file's bytes.
    std::vector<uint8_t> copies;
    pcap_pkthdr* header = nullptr;
    const u_char* data = nullptr;
    int got;
    // Where the record or block being read begins, to say where damage starts.
    long recordStart = std::ftell(memory);
    while ((got = pcap_next_ex(pcap.get(), &header, &data)) == 1) {
        const uint32_t length = header->caplen;
        const long end = std::ftell(memory);
        const std::optional<uint64_t> inFile = FrameInFile(whole, {data, length}, recordStart, end);
        const uint64_t offset = inFile ? *inFile : whole.size() + copies.size();
        if (!inFile) copies.insert(copies.end(), data, data + length);
        file->frames_.push_back(
            {offset, FrameRealtimeNanos(header->ts.tv_sec, header->ts.tv_usec), length});
        file->longest_ = std::max(file->longest_, length);
        recordStart = end;
    }
    if (got != PCAP_ERROR_BREAK) {
        // libpcap's complaint reflects its view after it lost step (a length
        // read from frame data); the file's own structure says where it broke.
        file->damage_ = DescribeCaptureDamage(whole, recordStart < 0 ? 0 : uint64_t(recordStart),
                                              pcap_geterr(pcap.get()));
    }
    pcap.reset();
    if (!copies.empty()) {
        std::unique_ptr<uint8_t[]> all(new (std::nothrow) uint8_t[size + copies.size()]);
        if (!all) {
            *error = path + ": not enough memory to read the file";
            return nullptr;
        }
        std::memcpy(all.get(), file->bytes_.get(), size);
        std::memcpy(all.get() + size, copies.data(), copies.size());
        file->bytes_ = std::move(all);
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
