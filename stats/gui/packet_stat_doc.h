#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "capture/gui/capture_doc_base.h"
#include "platform/recursive_lock.h"
#include "stats/stat_collector_base.h"
#include "stats/stat_module.h"

class CPacketStatView;
class CStatDataSrc;

// The real-time statistics document: one collector of the statistics type
// the sink's settings name ("stats"/"module"), fed by the document's
// statistics sink, its interval closed on every tick of tick source 2, shown
// in one or more statistics views that each sort their own data source.
// Changed settings rebuild the views' columns (same module) or replace the
// collector (another module); Empty Buffer replaces it too.
//
// Locks: the hub lock, then the document's lock, then a data source's lock.
// The collector is switched with the hub lock taken first, so capture threads
// never count into a collector that is being freed. The views that ticks and
// row notices walk are the document's own list, changed under its lock.
class CPacketStatDoc : public vexaBaseDoc<wxDocument>, public StatCollectorOwner {
  public:
    CPacketStatDoc();
    ~CPacketStatDoc() override;

    // The "module" value of the sink's "stats" section, or null.
    const char* GetModuleKey() const;
    // Makes the collector of `key` and connects it to the sink; false when a
    // collector exists, no type has the key, or there is no sink.
    bool CreateModule(const std::string& key);
    // Disconnects and deletes the collector after every view let go of it.
    void DropModule();
    // A data source over the collector for a view (the caller owns it), or
    // null without collector.
    CStatDataSrc* CreateViewDataSource();

    CStatCollectorBase* Collector() const { return module_.Collector(); }
    const std::string& ModuleKey() const { return module_.Key(); }
    platform::RecursiveLock& Lock() { return lock_; }

    // The views a tick, a row notice or a module change reach.
    void AddStatView(CPacketStatView* view);
    void RemoveStatView(CPacketStatView* view);
    std::vector<CPacketStatView*> StatViews();

    // Asks message 3010 and starts every count again from 0.
    void OnEmptyBuffer();

    // StatCollectorOwner: a capture thread found a new entry.
    void AddRowToViews(uint32_t entryOffset) override;

    // vexaBaseDoc.
    void SetPacketSink(CPacketSink* sink) override;
    void UpdateViewsOnTick() override;
    // The packets taken since the last tick and the open interval reach the
    // totals, so that they hold everything collected.
    void OnCollectStopped() override;
    int GetTickSource() override { return 2; }
    bool SupportsSettingsApply() override { return true; }
    void OnSettingsApplied(const char* pageKey) override;

    // wxDocument.
    bool OnNewDocument() override;
    bool OnCloseDocument() override;

  private:
    // Drops the collector; the caller holds the hub lock and the document's.
    void DropModuleLocked();
    // Replaces the collector with a new one of `key` and gives every view a
    // data source over it (hub lock and document lock held).
    void ReplaceModuleLocked(const std::string& key);
    void SetTitleFromModule();
    // Every view's rows follow the collector (document lock held).
    void RefreshViewSources();

    platform::RecursiveLock lock_;
    CStatModule module_;
    std::vector<CPacketStatView*> views_;

    wxDECLARE_DYNAMIC_CLASS(CPacketStatDoc);
};
