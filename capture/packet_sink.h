#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "capture/packet_notification_sink.h"
#include "foundation/values/dir_handle.h"

class CBufferAllocator;
class CBufferInternalIterator;
class CBufferIterator;
class CCookieIterator;
class CDecodeModuleManager;
class CFilterBitRegistry;
class CPacketDecodeInfo;
class CPacketSink;
class CPacketSourceBase;
class IF_SettingsPageList;

// The list of sinks that shows a sink (the Packet Sources view): Close asks
// it to take the sink out, which deletes the sink.
class IF_PacketSinkList {
  public:
    virtual void RemoveSink(CPacketSink* sink) = 0;

  protected:
    ~IF_PacketSinkList() = default;
};

// The engines a sink gives its filter bit back to.
struct PacketSinkEngines {
    CFilterBitRegistry* registry = nullptr;
    CDecodeModuleManager* manager = nullptr;
};

// Which document template opens a sink's document: the application keeps one
// template per kind and finds it by this.
enum class SinkDocumentKind {
    kLivePacketList,
    kFilePacketList,
    kStatistics,
    kLoadOverTime,
    kReport,
    kScheduledCollector,
    kWebLogger,
};

// Settings keys of a sink's settings directory.
inline constexpr const char* kSinkSourcesKey = "psources";
inline constexpr const char* kSinkActiveKey = "active";
inline constexpr const char* kSinkBufferSizeKey = "bsz";
inline constexpr int32_t kDefaultSinkBufferMegabytes = 4;

// The "psources" sub-directory name of an adapter: "%.2d: " and its current
// MAC text.
std::string SinkSourceKey(int32_t adapterNumber, const std::string& macText);

// A document's consumer of captured packets: its filter bit (held by the
// base), its capture settings, the losses it has seen per adapter (the base's
// counters), and two callbacks into its owning document.
//
// Threads: OnPacket and the callbacks run on capture threads with the hub
// lock held; everything else runs on the UI thread.
class CPacketSink : public CPacketNotificationSink {
  public:
    using PacketCallback = void (*)(void* owner, CPacket* packet);
    // item: the dropped record's data (ring) or its block (file buffer).
    using DropCallback = void (*)(void* owner, void* item, CPacketDecodeInfo* info);

    CPacketSink() = default;
    // Gives the filter bit back when the sink still holds one.
    ~CPacketSink() override;
    CPacketSink(const CPacketSink&) = delete;
    CPacketSink& operator=(const CPacketSink&) = delete;

    // The pages of a packet list's settings: "psources", "fltio", "plcols",
    // "typeflt", then the address filter pages.
    virtual void AddSettingsPages(IF_SettingsPageList& pages);
    // The kind of document this sink opens: the live packet list by default.
    virtual SinkDocumentKind GetDocumentKind() const { return SinkDocumentKind::kLivePacketList; }
    // The eight address filter pages, in order, none as start page.
    static void AddFilterPages(IF_SettingsPageList& pages);
    // Makes the packet buffer; false when it cannot be made.
    virtual bool CreateBuffer(uint32_t bytes) { return true; }
    // Subscribes to the sources that the settings mark active (apply: sets
    // every source's subscription to its mark). True when any source was
    // touched; false with no sources or no "psources" settings.
    virtual bool AttachToSources(std::span<CPacketSourceBase* const> sources, bool apply);
    // Leaves every source and clears the loss counters; false with no sources.
    virtual bool DetachFromSources(std::span<CPacketSourceBase* const> sources);
    // Whether the settings mark the source active.
    bool ChoosesSource(const CPacketSourceBase& source) const;
    // What the user is told of the sources the settings mark active that
    // deliver nothing now: ended, removed or down (one line each, with the
    // reason); empty when every one captures.
    std::string SourcesNotDeliveringNote(std::span<CPacketSourceBase* const> sources) const;
    // Those sources themselves, in the order given.
    std::vector<CPacketSourceBase*> SourcesNotDelivering(
        std::span<CPacketSourceBase* const> sources) const;
    // Iterators over the stored records, their decode records, the stored
    // blocks, and an allocator that appends records; null when the sink keeps
    // none of these. The caller deletes them.
    virtual CBufferIterator* CreateIterator() { return nullptr; }
    virtual CCookieIterator* CreateCookieIterator() { return nullptr; }
    virtual CBufferInternalIterator* CreateInternalIterator() { return nullptr; }
    virtual CBufferAllocator* CreateAllocator(uint32_t flags) { return nullptr; }
    virtual void ClearBuffer() {}
    // Calls `change` with the decode record of every stored record, holding
    // the hub lock throughout: capture threads store and drop records under
    // it, so the walk is safe while the sink collects. A caller that also
    // needs its document's lock takes the hub lock first.
    void ForEachStoredDecodeInfo(const std::function<void(CPacketDecodeInfo*)>& change);
    // The timestamp of the oldest stored packet, null when none.
    virtual const uint64_t* GetFirstTimestamp() { return nullptr; }
    // See CSinkRingBuffer::GetFillPercent; false: the sink has no fill level.
    virtual bool GetFillPercent(int* percent) { return false; }
    // Clears owner and callbacks, gives the filter bit back and, when a list
    // shows the sink, has the list remove (delete) it: nothing may touch the
    // sink after Close.
    virtual void Close();

    // The bits' owner, for giving the filter bit back.
    void SetEngines(const PacketSinkEngines& engines) { engines_ = engines; }
    // Stores the owner and clears both callbacks; the callbacks are stored
    // only while an owner is set.
    void SetOwner(void* owner);
    void SetPacketCallback(PacketCallback callback);
    void SetDropCallback(DropCallback callback);
    void* Owner() const { return owner_; }
    void SetSettings(const omDir& settings) { settings_ = settings; }
    const omDir& Settings() const { return settings_; }
    void SetView(IF_PacketSinkList* view, int32_t index) {
        view_ = view;
        viewIndex_ = index;
    }
    int32_t ViewIndex() const { return viewIndex_; }

    // For the buffers: a stored item was dropped (hub lock held, or the UI
    // thread while the sink does not collect).
    void NotifyDrop(void* item, CPacketDecodeInfo* info) {
        if (dropCallback_) dropCallback_(owner_, item, info);
    }

  protected:
    void NotifyPacket(CPacket* packet) {
        if (packetCallback_) packetCallback_(owner_, packet);
    }
    // Writes the sink's pending losses of the packet's source into a kept
    // copy: the stored record then carries what this sink lost of that source
    // since its previous kept packet of it.
    void ApplyPendingLosses(CPacket* copy, uint32_t sourceIndex);

  private:
    void ReleaseFilterBit();

    int32_t viewIndex_ = -1;
    omDir settings_;
    void* owner_ = nullptr;
    PacketCallback packetCallback_ = nullptr;
    DropCallback dropCallback_ = nullptr;
    IF_PacketSinkList* view_ = nullptr;
    PacketSinkEngines engines_;
};

// The common base of the two sinks that keep packets.
class CBufferedSinkBase : public CPacketSink {};
