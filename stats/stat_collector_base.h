#pragma once

#include <atomic>
#include <cstdint>

#include "stats/stat_type_entry.h"

class CPacket;
class omValArrayBase;
class omValBaseData;

// The owner of a collector (the statistics document) receives a notice for
// every new entry, so that its views add the row.
class StatCollectorOwner {
  public:
    // Takes the owner's lock: called on a capture thread under the hub lock.
    virtual void AddRowToViews(uint32_t entryOffset) = 0;

  protected:
    ~StatCollectorOwner() = default;
};

// The per-packet function of a collector type: a plain function, chosen once,
// that the sink calls with the collector and every packet it keeps.
using StatCollectFunction = void (*)(CStatCollectorBase* collector, CPacket* packet);

// Base of every statistics collector: it owns an entry array and a total record
// (both embedded in the family classes) and knows the owner to notify of new
// entries.
//
// Counting and closing intervals run under the hub lock, one at a time; views
// read entries and counts from other threads at any time (entries stay at their
// address, see omHashRecordStore).
class CStatCollectorBase {
  public:
    virtual ~CStatCollectorBase() = default;
    CStatCollectorBase(const CStatCollectorBase&) = delete;
    CStatCollectorBase& operator=(const CStatCollectorBase&) = delete;

    virtual StatCollectFunction GetCollectFunction() const = 0;
    // Counts the packets the collect function has taken but not counted yet
    // (it counts in small batches). Under the hub lock, like collecting.
    virtual void CountWaitingFrames() = 0;
    // Counts the waiting packets, closes the interval of every entry and
    // advances the ring slot.
    virtual void Tick() = 0;
    // Recomputes the total record from every entry.
    virtual void UpdateTotals() = 0;
    virtual const StatTypeEntry& GetStatType() const = 0;
    // Rows of the connection families are undirected (A <-> B).
    virtual bool IsDirected() const { return true; }

    // Collection stops: the interval in progress is closed, so that its packets
    // reach the totals.
    void CloseFinalInterval() { Tick(); }

    void SetOwner(StatCollectorOwner* owner) { owner_.store(owner, std::memory_order_release); }
    StatCollectorOwner* Owner() const { return owner_.load(std::memory_order_acquire); }
    // Tells the owner (if any) about the entry at this offset of the array.
    void NotifyNewRow(uint32_t entryOffset) {
        if (StatCollectorOwner* owner = Owner()) owner->AddRowToViews(entryOffset);
    }

    // The entries, and the record UpdateTotals fills with their sums.
    virtual const omValArrayBase& EntryArray() const = 0;
    virtual const omValBaseData& TotalRecord() const = 0;
    // Duplex collectors hold omDirDuplexStatData entries, the others
    // omDirNonDuplexStatData.
    bool IsDuplex() const { return GetStatType().columnTable == StatColumnTable::kDuplex; }

  protected:
    CStatCollectorBase() = default;

  private:
    std::atomic<StatCollectorOwner*> owner_{nullptr};
};
