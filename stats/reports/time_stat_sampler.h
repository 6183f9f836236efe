#pragma once

#include <memory>

#include "stats/reports/time_stat_history.h"
#include "stats/reports/time_stat_info.h"

class CStatCollectorBase;
class CStatSink;
class omDir;

// The sampling of a load-over-time document: its settings, the collector the
// sink counts into, the ticks of the period in progress and the history the
// finished periods go to. Tick source 2 ticks every 500 ms, so a period is
// two ticks per second of the interval.
//
// Threads: Start and Stop run on the UI thread while the sink is not
// attached; Tick runs on the tick thread under the hub lock, so a swap never
// overlaps a packet.
class TimeStatSampler {
  public:
    static constexpr int kTicksPerSecond = 2;

    TimeStatSampler() = default;
    ~TimeStatSampler();
    TimeStatSampler(const TimeStatSampler&) = delete;
    TimeStatSampler& operator=(const TimeStatSampler&) = delete;

    void SetSink(CStatSink* sink) { sink_ = sink; }
    CStatSink* Sink() const { return sink_; }

    // Takes the "tsi" value of the sink settings' "tstats" section and makes
    // the history from it; false (no settings, no history) without one.
    bool LoadSettings(const omDir& sinkSettings);
    bool HasSettings() const { return hasSettings_; }
    const omTimeStatInfo::Fields& Settings() const { return settings_; }
    TimeStatHistory* History() const { return history_.get(); }

    // Makes `next` (null: none) the collector the sink counts into and its
    // owner; returns the previous one, which the caller now owns.
    CStatCollectorBase* SwapCollector(CStatCollectorBase* next);
    CStatCollectorBase* Collector() const { return collector_; }

    // Collection starts: a fresh collector of the settings' module and an
    // empty period. Nothing without settings.
    void Start();
    // One tick; true when it ended a period (the previous collector went to
    // the history and a fresh one counts).
    bool Tick();
    // Collection stops: the partial period is added as a full one, unless
    // the document closes (`discard`) or has no history.
    void Stop(bool discard);
    // Forgets the settings (the document closes): nothing starts any more.
    void ClearSettings() { hasSettings_ = false; }

    int TicksPerPeriod() const { return ticksPerPeriod_; }

  private:
    CStatCollectorBase* NewCollector() const;
    void Finish(CStatCollectorBase* collector);

    CStatSink* sink_ = nullptr;
    omTimeStatInfo::Fields settings_;
    bool hasSettings_ = false;
    CStatCollectorBase* collector_ = nullptr;
    int tickCount_ = 0;
    int ticksPerPeriod_ = 0;
    std::unique_ptr<TimeStatHistory> history_;
};
