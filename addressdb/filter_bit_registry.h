#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "addressdb/addr_filter_mask.h"

class omDir;

// Hands out the 31 filter bits of the process and takes them back, and keeps
// one address-filter mask per address filter page key.
//
// Threads: every change happens on the UI thread (documents start and stop
// collecting there, scheduled runs included). Packet sources read the
// sink and active bits at every packet through pointers they keep, so those
// words are atomic and never move; the page-key map is used by the UI thread
// only (decoders fetch their mask pointers once, before capture starts).
class CFilterBitRegistry {
  public:
    CFilterBitRegistry() = default;
    CFilterBitRegistry(const CFilterBitRegistry&) = delete;
    CFilterBitRegistry& operator=(const CFilterBitRegistry&) = delete;

    // The lowest free bit of 0..30 for a view filter, or 0 when all are taken.
    uint32_t AllocateBit();
    // The same for a document's packet sink: the bit is also a sink bit.
    uint32_t AllocateSinkBit();
    // Clears the bit in the allocated, active and sink bits.
    void FreeBit(uint32_t bit);

    // A document starts or stops collecting: its allocated bits become active
    // or inactive.
    void ActivateBits(uint32_t bits);
    void DeactivateBits(uint32_t bits);

    uint32_t AllocatedBits() const { return allocated_.load(std::memory_order_relaxed); }
    uint32_t SinkBits() const { return sinkBits_.load(std::memory_order_relaxed); }
    uint32_t ActiveBits() const { return activeBits_.load(std::memory_order_relaxed); }
    // The words the packet sources read at every packet.
    const std::atomic<uint32_t>* SinkBitsWord() const { return &sinkBits_; }
    const std::atomic<uint32_t>* ActiveBitsWord() const { return &activeBits_; }

    // The mask of a page key, made with its start values on first request; the
    // registry keeps it for its own life.
    CAddrFilterMask& GetMask(std::string_view pageKey);
    // Whether an address filter judges packets on the bit: a side of some
    // page key's mask is not Off for it.
    bool AnyAddressFilterOn(uint32_t bit) const;
    // Loads one filter page's settings into the bit of the key's mask.
    void ApplyFilterPage(std::string_view pageKey, const omDir& page, uint32_t bit);
    // Turns a page's lists and modes into the bit's state in the mask. A side
    // with an empty list is Off whatever its mode.
    void LoadPageMask(CAddrFilterMask& mask, const omDir& page, uint32_t bit);
    // Sets the bit in the listed address infos of one side (after clearing it
    // in those that left the list, whose "rm" list is then dropped). True when
    // at least one info is listed.
    bool SetAddressBits(const omDir& page, uint32_t bit, bool destination);
    // Clears the bit in the listed address infos of one side.
    void ClearAddressBits(const omDir& page, uint32_t bit, bool destination);
    // Gives a bit back: free, passing in every mask, and clear in the infos
    // listed in the owner's filter settings. The caller then lets every
    // protocol pass the bit again.
    void ReleaseFilter(const omDir& ownerSettings, uint32_t bit);

  private:
    uint32_t Allocate(bool sink);

    std::map<std::string, std::unique_ptr<CAddrFilterMask>, std::less<>> masks_;
    std::atomic<uint32_t> allocated_{kFilterBitAlwaysPass};
    std::atomic<uint32_t> sinkBits_{0};
    std::atomic<uint32_t> activeBits_{0};
};
