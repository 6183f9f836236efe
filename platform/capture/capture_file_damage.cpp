#include "platform/capture/capture_file_damage.h"

#include <optional>

#include "platform/capture/capture_file_magic.h"

namespace platform {

namespace {

constexpr uint64_t kPcapFileHeader = 24;
constexpr uint64_t kPcapRecordHeader = 16;
constexpr uint64_t kPcapSnaplenAt = 16;
constexpr uint64_t kPcapCaplenAt = 8;

constexpr uint32_t kByteOrderMagic = 0x1A2B3C4D;
constexpr uint32_t kEnhancedPacketBlock = 6;
constexpr uint64_t kBlockHeader = 8;     // type, total length
constexpr uint64_t kSmallestBlock = 12;  // header and trailing length
constexpr uint64_t kEnhancedCaplenAt = 20;
constexpr uint64_t kEnhancedDataAt = 28;

// The file's bytes read as 32-bit words of one byte order, bounds checked.
class FileWords {
  public:
    FileWords(std::span<const uint8_t> bytes, bool bigEndian)
        : bytes_(bytes), bigEndian_(bigEndian) {}

    uint64_t Size() const { return bytes_.size(); }
    // Bytes from `at` to the end of the file (0 beyond it).
    uint64_t After(uint64_t at) const { return at < Size() ? Size() - at : 0; }
    std::optional<uint32_t> Word(uint64_t at) const {
        if (After(at) < 4) return std::nullopt;
        const std::span<const uint8_t> w = bytes_.subspan(at, 4);
        return bigEndian_
                   ? uint32_t(w[0]) << 24 | uint32_t(w[1]) << 16 | uint32_t(w[2]) << 8 | w[3]
                   : uint32_t(w[3]) << 24 | uint32_t(w[2]) << 16 | uint32_t(w[1]) << 8 | w[0];
    }
    bool BigEndian() const { return bigEndian_; }
    void SetBigEndian(bool bigEndian) { bigEndian_ = bigEndian; }

  private:
    std::span<const uint8_t> bytes_;
    bool bigEndian_;
};

uint32_t Swapped(uint32_t v) { return __builtin_bswap32(v); }

std::string At(uint64_t offset) { return "byte " + std::to_string(offset); }

std::string CannotRead(uint64_t stoppedAt, std::string_view readerText) {
    std::string text = "the file cannot be read beyond " + At(stoppedAt);
    if (!readerText.empty()) text += " (" + std::string(readerText) + ")";
    return text;
}

std::string DescribePcap(const FileWords& file, uint64_t stoppedAt, std::string_view readerText) {
    // Our own walk over the records the reader accepted, to number the frame
    // it stopped at and to know the one before it.
    uint64_t at = kPcapFileHeader;
    uint64_t frame = 1;
    std::optional<uint64_t> previousAt;
    while (at < stoppedAt) {
        const std::optional<uint32_t> caplen = file.Word(at + kPcapCaplenAt);
        if (!caplen) break;
        previousAt = at;
        at += kPcapRecordHeader + *caplen;
        ++frame;
    }
    if (at != stoppedAt) return CannotRead(stoppedAt, readerText);

    const std::string where = "frame " + std::to_string(frame) + " (" + At(at) + ")";
    std::string text;
    const std::optional<uint32_t> caplen = file.Word(at + kPcapCaplenAt);
    const std::optional<uint32_t> snaplen = file.Word(kPcapSnaplenAt);
    if (file.After(at) < kPcapRecordHeader || !caplen) {
        text = "the file ends inside the header of " + where + ": " +
               std::to_string(file.After(at)) + " of its 16 bytes are there";
    } else if (snaplen && *caplen > *snaplen) {
        text = where + " claims " + std::to_string(*caplen) +
               " bytes, more than the file's frame limit of " + std::to_string(*snaplen);
    } else if (*caplen > file.After(at + kPcapRecordHeader)) {
        text = "the file ends inside " + where + ": it claims " + std::to_string(*caplen) +
               " bytes, " + std::to_string(file.After(at + kPcapRecordHeader)) + " are there";
    } else {
        return CannotRead(stoppedAt, readerText);
    }
    // A record that keeps none of its bytes while the writer still wrote them
    // puts every header after it out of step: the lengths above come from
    // frame data, and the file went wrong at the empty record.
    if (previousAt && file.Word(*previousAt + kPcapCaplenAt) == 0u) {
        const std::optional<uint32_t> wire = file.Word(*previousAt + kPcapCaplenAt + 4);
        text += "; frame " + std::to_string(frame - 1) + " before it (" + At(*previousAt) +
                ") records none of its " + std::to_string(wire.value_or(0)) +
                " bytes, which is likely where the file went wrong";
    }
    return text;
}

std::string DescribePcapng(FileWords& file, uint64_t stoppedAt, std::string_view readerText) {
    // Walks the blocks from the start (a section header sets the byte order of
    // the blocks after it); blocks before the reader's stop are only stepped
    // over, from there on every block is checked.
    uint64_t at = 0;
    while (file.After(at) > 0) {
        const std::string where = "the block at " + At(at);
        if (file.After(at) < kBlockHeader) {
            return "the file ends inside the header of " + where + ": " +
                   std::to_string(file.After(at)) + " of its 8 bytes are there";
        }
        const uint32_t type = *file.Word(at);
        if (type == kPcapngSectionHeader) {
            const std::optional<uint32_t> magic = file.Word(at + kBlockHeader);
            if (!magic || (*magic != kByteOrderMagic && *magic != Swapped(kByteOrderMagic))) {
                return "the section header at " + At(at) + " has no byte-order mark";
            }
            // Read in the byte order in force so far: swapped means the other one.
            if (*magic == Swapped(kByteOrderMagic)) file.SetBigEndian(!file.BigEndian());
        }
        const uint32_t length = *file.Word(at + 4);
        const bool checked = at >= stoppedAt;
        if (length < kSmallestBlock || length % 4 != 0) {
            return where + " gives a length of " + std::to_string(length) +
                   ", which no block can have";
        }
        if (length > file.After(at)) {
            return "the file ends inside " + where + ": it claims " + std::to_string(length) +
                   " bytes, " + std::to_string(file.After(at)) + " are there";
        }
        if (checked) {
            const uint32_t trailer = *file.Word(at + length - 4);
            if (trailer != length) {
                return where + " gives its length as " + std::to_string(length) +
                       " at its start and " + std::to_string(trailer) + " at its end";
            }
            if (type == kEnhancedPacketBlock && length >= kEnhancedDataAt + 4) {
                const uint32_t caplen = *file.Word(at + kEnhancedCaplenAt);
                if (caplen > length - kEnhancedDataAt - 4) {
                    return "the packet block at " + At(at) + " claims " + std::to_string(caplen) +
                           " captured bytes, more than its " + std::to_string(length) +
                           " bytes hold";
                }
            }
        }
        at += length;
    }
    return CannotRead(stoppedAt, readerText);
}

}  // namespace

std::string DescribeCaptureDamage(std::span<const uint8_t> file, uint64_t stoppedAt,
                                  std::string_view readerText) {
    FileWords words(file, false);
    const std::optional<uint32_t> magic = words.Word(0);
    if (magic == kPcapngSectionHeader) return DescribePcapng(words, stoppedAt, readerText);
    if (magic == kPcapMagicMicro || magic == kPcapMagicNano) {
        return DescribePcap(words, stoppedAt, readerText);
    }
    if (magic == Swapped(kPcapMagicMicro) || magic == Swapped(kPcapMagicNano)) {
        return DescribePcap(FileWords(file, true), stoppedAt, readerText);
    }
    return CannotRead(stoppedAt, readerText);
}

}  // namespace platform
