#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// A capture file (pcap or pcapng) read into memory once, in large blocks, so
// that replaying it costs one copy per frame. Frames are kept where they lie in
// the file's bytes when they are there as they are.
class ReplayFile {
  public:
    struct Frame {
        uint64_t offset;        // into the byte store
        int64_t realtimeNanos;  // wall-clock time stamped in the file
        uint32_t length;        // captured bytes
    };

    // Null with *error set when the file cannot be read at all. A file that is
    // damaged part way keeps the frames before the damage; Damage() tells.
    static std::shared_ptr<const ReplayFile> Load(const std::string& path, std::string* error);

    const std::string& Path() const { return path_; }
    // The file name without its folder.
    std::string Name() const;
    int LinkType() const { return linkType_; }
    // The link type's usual short name ("EN10MB", "RAW"), else its number.
    std::string LinkTypeName() const;
    uint32_t Medium() const;
    // The longest frame of the file, at least a full Ethernet frame so that
    // the reads of an empty or short-framed file still hold a whole record.
    uint32_t LargestFrame() const;
    size_t FrameCount() const { return frames_.size(); }
    const Frame& FrameAt(size_t i) const { return frames_[i]; }
    const uint8_t* Bytes(const Frame& frame) const { return bytes_.get() + frame.offset; }
    // Empty for a whole file, else "<name> is damaged after N frames: <reason>".
    std::string Damage() const;
    // Where and how the file went wrong, in words; empty for a whole file.
    const std::string& DamageReason() const { return damage_; }

  private:
    ReplayFile() = default;

    std::string path_;
    int linkType_ = 0;
    uint32_t longest_ = 0;
    std::vector<Frame> frames_;
    std::unique_ptr<uint8_t[]> bytes_;  // the file, then copies of frames not found in it
    std::string damage_;                // the reason only
};

}  // namespace platform
