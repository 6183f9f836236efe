#pragma once

#include "capture/packet_sink_type.h"
#include "stats/stat_sink.h"

// The sink of a load-over-time document: a statistics sink whose collector
// the document replaces at the end of every period (SetCollector, under the
// hub lock), with the load-over-time settings page as its start page.
class CTimeStatSink : public CStatSink {
  public:
    SinkDocumentKind GetDocumentKind() const override { return SinkDocumentKind::kLoadOverTime; }
    // "psources", "fltio", "tstats" (the start page), "typeflt", then the
    // address filter pages.
    void AddSettingsPages(IF_SettingsPageList& pages) override;
};

// The sink type "Load over Time Statistics" that the Packet Sources window
// offers: a load-over-time sink with a filter bit of its own.
const CPacketSinkType& LoadOverTimeSinkType();
