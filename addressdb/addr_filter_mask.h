#pragma once

#include <atomic>
#include <cstdint>

#include "addressdb/address_info.h"

// Bit 31 of every filter word: never handed out, passed by every address
// filter, so packets judged on it are never rejected by an address.
inline constexpr uint32_t kFilterBitAlwaysPass = 0x80000000u;

// Mode of one side of one address filter.
enum AddrFilterMode : int {
    kAddrFilterOff = 0,   // the side is not looked at
    kAddrFilterIncl = 1,  // only listed addresses pass
    kAddrFilterExcl = 2,  // only addresses not listed pass
};

// The verdict of one address filter page for all 32 filters at once: bit k of
// each word belongs to filter k. Capture threads call Match at every packet
// while the UI thread changes modes, so every word is a single atomic word; a
// packet judged during a change may see a mix of old and new words.
class CAddrFilterMask {
  public:
    CAddrFilterMask() = default;
    CAddrFilterMask(const CAddrFilterMask&) = delete;
    CAddrFilterMask& operator=(const CAddrFilterMask&) = delete;

    // Two-address form: per bit, the two sides joined by OR where link is set
    // and by AND elsewhere.
    uint32_t Match(const CAddrInfo& destination, const CAddrInfo& source) const {
        const uint32_t a = MatchSource(source);
        const uint32_t b = MatchDest(destination);
        return ((a ^ b) & Load(link_)) | (a & b);
    }
    uint32_t MatchSource(const CAddrInfo& info) const {
        return (info.SourceBits() ^ Load(sourceInvert_)) | Load(sourceAny_);
    }
    uint32_t MatchDest(const CAddrInfo& info) const {
        return (info.DestBits() ^ Load(destInvert_)) | Load(destAny_);
    }

    // Mode of one side for the given bits (bit 31 is never changed). A mode
    // other than Incl or Excl counts as Off.
    void SetDestMode(uint32_t bit, int mode) { SetMode(destAny_, destInvert_, bit, mode); }
    void SetSourceMode(uint32_t bit, int mode) { SetMode(sourceAny_, sourceInvert_, bit, mode); }
    // Joins the two sides of the given bits by OR (true) or AND (false).
    void SetLink(uint32_t bit, bool useOr);

    uint32_t DestAny() const { return Load(destAny_); }
    uint32_t Link() const { return Load(link_); }
    uint32_t SourceAny() const { return Load(sourceAny_); }
    uint32_t SourceInvert() const { return Load(sourceInvert_); }

  private:
    static uint32_t Load(const std::atomic<uint32_t>& word) {
        return word.load(std::memory_order_relaxed);
    }
    static void SetMode(std::atomic<uint32_t>& any, std::atomic<uint32_t>& invert, uint32_t bit,
                        int mode);

    std::atomic<uint32_t> destAny_{0xFFFFFFFFu};
    std::atomic<uint32_t> destInvert_{0};
    std::atomic<uint32_t> link_{0};
    std::atomic<uint32_t> sourceAny_{0xFFFFFFFFu};
    std::atomic<uint32_t> sourceInvert_{0};
};
