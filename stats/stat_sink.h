#pragma once

#include "capture/packet_sink.h"
#include "capture/packet_sink_type.h"
#include "stats/stat_collector_base.h"

// Settings of a statistics sink: the section "stats" holds the module key and
// the shown columns.
inline constexpr const char* kStatSettingsSection = "stats";
inline constexpr const char* kStatModuleKey = "module";
inline constexpr const char* kStatColumnsKey = "cols";
// Columns read from "cols": the integer keys 0, 1, ... up to the first gap.
inline constexpr int kMaxStatColumns = 25;

// The sink of a statistics document: it keeps no packets and hands every
// packet to its collector's collect function. The collector is switched under
// the hub lock (SetCollector), so a capture thread never counts into a
// collector that is being replaced or freed.
class CStatSink : public CPacketSink {
  public:
    void OnPacket(CPacket* packet) override;
    SinkDocumentKind GetDocumentKind() const override { return SinkDocumentKind::kStatistics; }
    // "psources", "fltio", "stats" (the start page), "typeflt", then the
    // address filter pages.
    void AddSettingsPages(IF_SettingsPageList& pages) override;
    // A statistics sink has no buffer to make.
    bool CreateBuffer(uint32_t) override { return true; }

    // Makes `collector` (null: none) the one every packet is counted into, and
    // the sink's owner. Takes the hub lock.
    void SetCollector(CStatCollectorBase* collector);
    CStatCollectorBase* Collector() const { return collector_; }

  private:
    CStatCollectorBase* collector_ = nullptr;
    StatCollectFunction collect_ = nullptr;
};

// The sink type "Real-Time Statistics" that the Packet Sources window offers:
// a statistics sink with a filter bit of its own.
const CPacketSinkType& StatisticsSinkType();

// The "module" value of the "stats" section of the sink's settings, or null
// when the sink, the section or the value is missing. The text lives as long
// as the sink's settings keep the value.
const char* StatModuleKeyOf(const CPacketSink* sink);
