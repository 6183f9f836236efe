#pragma once

#include "capture/packet_sink_type.h"

// Settings section of the scheduled collector and the key of its value.
inline constexpr const char* kSchedCollSection = "schedcoll";
inline constexpr const char* kSchedCollInfoKey = "sci";
// The file type of the collections: the packet list's.
inline constexpr const char* kSchedCollExtension = ".kpz";

// The sink of a scheduled collector: every packet goes to the owning
// document's packet callback, which writes it into the files of its running
// runs.
class CSchedCollSink : public CPacketSink {
  public:
    SinkDocumentKind GetDocumentKind() const override {
        return SinkDocumentKind::kScheduledCollector;
    }
    // "psources", "fltio", "schedcoll" (the start page), "typeflt", then the
    // address filter pages.
    void AddSettingsPages(IF_SettingsPageList& pages) override;
    void OnPacket(CPacket* packet) override { NotifyPacket(packet); }
};

// The sink type "Scheduled Collector" that the Packet Sources window offers:
// a scheduled-collector sink with a filter bit of its own.
const CPacketSinkType& ScheduledCollectorSinkType();
