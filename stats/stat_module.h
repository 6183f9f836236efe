#pragma once

#include <memory>
#include <string>

#include "stats/stat_collector_base.h"

class CStatSink;

// The collector of a statistics document ("module"): made from a statistics
// type key, connected to the document's sink, and replaced, never reset in
// place, when the key changes or the counts are reset. The document adds its
// lock and its views around it.
//
// Threads: the UI thread makes and drops the module; capture threads count
// into the collector under the hub lock. The sink is switched under the hub
// lock, so a document drops its module with the hub lock taken before its own
// lock (the lock order), and no packet is ever counted into a collector that
// is being freed.
class CStatModule {
  public:
    explicit CStatModule(StatCollectorOwner* owner) : owner_(owner) {}
    ~CStatModule() { Release().reset(); }
    CStatModule(const CStatModule&) = delete;
    CStatModule& operator=(const CStatModule&) = delete;

    void SetSink(CStatSink* sink) { sink_ = sink; }

    // Makes the collector of the type `key` and connects it to the sink.
    // False when a collector exists already, when no type has the key, or when
    // there is no sink (the collector is then kept, unconnected).
    bool Create(const std::string& key);
    // Stops the row notices, disconnects the sink and forgets the collector
    // and its key; the caller detaches its views from the collector and then
    // lets it go. Null when there was none.
    std::unique_ptr<CStatCollectorBase> Release();

    CStatCollectorBase* Collector() const { return collector_.get(); }
    const std::string& Key() const { return key_; }

  private:
    StatCollectorOwner* owner_;
    CStatSink* sink_ = nullptr;
    std::unique_ptr<CStatCollectorBase> collector_;
    std::string key_;
};
