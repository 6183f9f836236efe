#pragma once

#include "capture/packet_sink_type.h"

// The sink of a report generator: every packet goes to the owning document's
// packet callback, which feeds it into the modules of its running runs.
class CReportSink : public CPacketSink {
  public:
    SinkDocumentKind GetDocumentKind() const override { return SinkDocumentKind::kReport; }
    // "psources", "fltio", "reports", "repcont" (the start page), "typeflt",
    // then the address filter pages.
    void AddSettingsPages(IF_SettingsPageList& pages) override;
    void OnPacket(CPacket* packet) override { NotifyPacket(packet); }
};

// The sink type "Report Generator" that the Packet Sources window offers: a
// report sink with a filter bit of its own.
const CPacketSinkType& ReportGeneratorSinkType();
