#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "capture/notification_source_base.h"
#include "capture/source_outages.h"

class CDecodeModuleManager;
class CDeviceInfo;
class CPacket;
class omDecodeDataElem;

// Messages a packet source posts to the Packet Sources view; wParam is the
// source mask.
inline constexpr uint32_t kMsgSourceReceptionStarted = 0xE28;
inline constexpr uint32_t kMsgSourceReceptionStopped = 0xE29;
// The source's condition changed (see SourceCondition).
inline constexpr uint32_t kMsgSourceConditionChanged = 0xE2A;

// What became of a packet source's adapter.
enum class SourceCondition : uint8_t {
    kCapturing,  // open (the usual state)
    kDown,       // the link went down: nothing arrives until it is up again
    kEnded,      // capture ended by itself: a replay played to its end, or a read failed
    kRemoved,    // the adapter was removed from the system: capture ended
    kFailed,     // the adapter stopped working, or its capture starter ended: capture ended
};

// The word that marks a source beside its name: "went down", "ended",
// "removed", "failed"; empty while it captures.
const char* SourceConditionName(SourceCondition condition);
// What the user is told when a source reaches `condition`, e.g. "Packet
// source 1 (eth0) went down: it delivers no packets until it is up again.";
// kCapturing says that the source is up again. `reason` says why a source
// failed (empty: not known); `mayComeBack`: a removed adapter is captured
// again when an adapter of its name comes back.
std::string SourceConditionNote(uint32_t sourceIndex, const std::string& adapterName,
                                SourceCondition condition, const std::string& reason = {},
                                bool mayComeBack = false);

class CPacketSourceBase;
// For a report over [from, to]: how long the source delivered nothing during
// it, e.g. "Packet source 1 (eth0) was gone for 12 s of this period (1 time):
// nothing it carried then is counted."; empty when it delivered throughout.
std::string SourceGapNote(const CPacketSourceBase& source, int64_t from, int64_t to);

// What a packet source needs of the Packet Sources view that shows it.
class IF_PacketSourceView {
  public:
    // Posts (never sends) a message to the view's window; called on the hub
    // thread with the hub lock held, so it must not wait for the UI thread.
    virtual void PostSourceMessage(uint32_t message, uint32_t sourceMask) = 0;
    // The loss counters of these sources changed (capture thread, hub lock held).
    virtual void MarkSourcesChanged(uint32_t sourceMask) = 0;

  protected:
    ~IF_PacketSourceView() = default;
};

// Finds the link-layer protocol named by an adapter's medium name ("Ethernet",
// "Token Ring", "FDDI"): the decode module manager's FindProtocol with create
// on. Null when no decode library decodes that medium.
class IF_LinkProtocolFinder {
  public:
    virtual const omDecodeDataElem* FindLinkProtocol(const char* mediumName) = 0;

  protected:
    ~IF_LinkProtocolFinder() = default;
};

// The link protocols of the decode libraries a module manager has loaded.
class CModuleManagerLinkFinder final : public IF_LinkProtocolFinder {
  public:
    explicit CModuleManagerLinkFinder(CDecodeModuleManager& manager) : manager_(manager) {}
    const omDecodeDataElem* FindLinkProtocol(const char* mediumName) override;

  private:
    CDecodeModuleManager& manager_;
};

// One adapter as the capture engine sees it: its description, its link
// protocol (where classification starts), its loss counters and the sinks
// subscribed to it. Live adapters are CPacketSource; adapters recorded in
// packet-list files are virtual sources that only classify loaded packets.
class CPacketSourceBase : public CNotificationSourceBase {
  public:
    ~CPacketSourceBase() override = default;

    // The adapter description: medium name, buffer size, source index and
    // mask, colour. Null only for a virtual source made without one.
    CDeviceInfo* GetDeviceInfo() const { return deviceInfo_; }
    bool IsOpen() const { return open_.load(std::memory_order_acquire) != 0; }
    // True once capture ended by itself (a replayed file played to its end,
    // a read failed, the adapter was removed): the source is closed and
    // delivers nothing more, unless its adapter comes back (MayComeBack).
    bool HasEnded() const {
        const SourceCondition c = Condition();
        return c == SourceCondition::kEnded || c == SourceCondition::kRemoved ||
               c == SourceCondition::kFailed;
    }
    // True once capture ended because the adapter went away or failed, or
    // its capture starter ended: not the end of a replayed file. (A removed
    // adapter may still come back.)
    bool WasLost() const {
        const SourceCondition c = Condition();
        return c == SourceCondition::kRemoved || c == SourceCondition::kFailed;
    }
    // A removed adapter is opened again when an adapter of its name comes back.
    virtual bool MayComeBack() const { return false; }
    // When the source delivered nothing, for reports over a period.
    const CSourceOutages& Outages() const { return outages_; }
    SourceCondition Condition() const { return condition_.load(std::memory_order_acquire); }
    // Why capture failed, as the adapter told it; empty when not known.
    std::string FailureReason() const;
    // The note of the source's condition (SourceConditionNote), with the reason.
    std::string ConditionNote() const;
    // Records that the user has been told of `condition`; false when that
    // condition was the last one told, so that it is not told again. A
    // source that is up again is told of again when it next stops.
    bool MarkConditionTold(SourceCondition condition) const {
        return conditionTold_.exchange(condition, std::memory_order_acq_rel) != condition;
    }

    // Gives the source its index among the packet sources and the matching
    // mask bit. An index above 31 is refused (false, nothing changes): it has
    // no bit in a 32-bit source mask and no loss counter in a sink.
    bool SetSourceIndex(uint32_t index);

    // Link protocol = the finder's protocol of the adapter's medium name; null
    // when none decodes it. Returns the protocol.
    const omDecodeDataElem* BindLinkProtocol(IF_LinkProtocolFinder& finder);
    const omDecodeDataElem* LinkProtocol() const { return linkProtocol_; }
    void SetLinkProtocol(const omDecodeDataElem* protocol) { linkProtocol_ = protocol; }

    IF_PacketSourceView* View() const { return view_.load(std::memory_order_acquire); }
    void SetView(IF_PacketSourceView* view) { view_.store(view, std::memory_order_release); }

    // Frames lost since reception last started / since the source was made.
    // Written under the hub lock, read by the view without it.
    uint32_t LostSinceStart() const { return lostSinceStart_.load(std::memory_order_relaxed); }
    uint32_t LostTotal() const { return lostTotal_.load(std::memory_order_relaxed); }

    // A classified packet over a stored record (a packet read from a file, or a
    // stored record filtered again): made through the adapter description with
    // a new decode record whose source is this source, filter mask and wanted
    // bits both `bits`, classified by the link protocol. Null when the bits do
    // not meet the link protocol's filter mask, there is no link protocol, or
    // the pools are exhausted. The timestamp stays as stored (microseconds).
    std::unique_ptr<CPacket> CreateLoadedPacket(uint8_t* record, uint32_t length, uint32_t bits);

  protected:
    CPacketSourceBase(CDeviceInfo* deviceInfo, bool open);

    // Adds a packet's losses to both counters (hub lock held).
    void CountLost(uint32_t count);
    // The condition capture ended in (or, for an adapter back, kCapturing or
    // kDown), with the adapter's reason.
    void SetCondition(SourceCondition condition, std::string reason);
    // Records when the source stopped or started delivering (`now`: the
    // condition it has just reached).
    void NoteConditionTime(SourceCondition now);
    void ResetLostSinceStart() { lostSinceStart_.store(0, std::memory_order_relaxed); }

    CDeviceInfo* deviceInfo_;
    std::atomic<uint32_t> open_;
    std::atomic<SourceCondition> condition_{SourceCondition::kCapturing};
    const omDecodeDataElem* linkProtocol_ = nullptr;

  private:
    mutable std::mutex reasonMutex_;
    std::string failureReason_;
    std::atomic<IF_PacketSourceView*> view_{nullptr};
    // Bookkeeping of what the user heard, not the source's state.
    mutable std::atomic<SourceCondition> conditionTold_{SourceCondition::kCapturing};
    std::atomic<uint32_t> lostSinceStart_{0};
    std::atomic<uint32_t> lostTotal_{0};
    CSourceOutages outages_;
};
