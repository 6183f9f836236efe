/*
 * Builds the document templates the application starts with, and wraps the Packet Sources view's
 * ways of creating and opening sink documents. CreateAppTemplates makes one combo template for the
 * docked Packet Sources bar and one sink-carrying template per SinkDocumentKind. FindSinkView
 * reaches the sink view through the Packet Sources document, and the CreateSink helpers hand that
 * view the sink type to use. Callers get null back whenever a document, view, template or sink
 * type is missing or of the wrong class.
 */
#include "shell/gui/doc_templates.h"

#include <filesystem>

#include "capture/gui/packet_sink_doc_template.h"
#include "capture/gui/packet_sink_view.h"
#include "capture/gui/packet_source_doc.h"
#include "capture/gui/packet_source_frame.h"
#include "capture/gui/packet_source_view.h"
#include "capture/packet_sink_type.h"
#include "foundation/ui/gui/combo_doc_template.h"
#include "foundation/ui/gui/size_control_bar.h"
#include "packetlist/gui/file_packet_list_view.h"
#include "packetlist/gui/packet_list_view.h"
#include "packetlist/gui/vexa_doc.h"
#include "packetlist/gui/vexa_list_docs.h"
#include "resources/string_ids.h"
#include "shell/gui/main_frame.h"
#include "stats/gui/packet_stat_doc.h"
#include "stats/gui/packet_stat_view.h"
#include "stats/reports/gui/schedule_view.h"
#include "stats/reports/gui/time_stat_doc.h"
#include "stats/reports/gui/time_stat_view.h"
#include "stats/reports/gui/web_log_view.h"

namespace {

// Menu, icon and document strings of the packet-list windows.
constexpr int kPacketListResource = 104;
// Shared by the live and the file packet-list templates, which both name *.kpz as their file type
// and differ only in their document and view classes.
constexpr const char* kPacketListFilter = "Ombrel Vexa Files (*.kpz)";

}  // namespace

AppTemplates CreateAppTemplates(wxDocManager* manager) {
    AppTemplates templates;
    templates.packetSources = new omComboDocTemplate(
        manager, kPacketListResource, CLASSINFO(CPacketSourceDoc), CLASSINFO(omSizeControlBar),
        CLASSINFO(CPacketSourceFrame), CLASSINFO(CPacketSourceView), kStrPacketSources,
        mainbar::kPacketSources, 0);
    // The bar's starting size is taken from the frame class, so the docked Packet Sources bar
    // opens at the frame's own default dock size.
    templates.packetSources->SetBarSize(CPacketSourceFrame::DefaultDockSize());
    // Packet lists, live and from files: the list view opens its frame.
    templates.documents[SinkDocumentKind::kLivePacketList] = new CPacketSinkDocTemplate(
        manager, kPacketListFilter, "*.kpz", wxString(), "kpz", "PacketList", "PacketList View",
        CLASSINFO(CPacketListDoc), CLASSINFO(CPacketListView));
    // Same filter and extension as the live list, so a .kpz file matches both templates.
    templates.documents[SinkDocumentKind::kFilePacketList] = new CPacketSinkDocTemplate(
        manager, kPacketListFilter, "*.kpz", wxString(), "kpz", "FilePacketList", "PacketList View",
        CLASSINFO(CFilePacketListDoc), CLASSINFO(CFilePacketListView));
    // Real-time statistics: the view opens its own frame. Not a file type.
    templates.documents[SinkDocumentKind::kStatistics] = new CPacketSinkDocTemplate(
        manager, "Statistics", wxString(), wxString(), wxString(), "PacketStat", "PacketStat View",
        CLASSINFO(CPacketStatDoc), CLASSINFO(CPacketStatView), nullptr, wxTEMPLATE_INVISIBLE);
    // Load over time: the view opens its own frame. Not a file type.
    templates.documents[SinkDocumentKind::kLoadOverTime] = new CPacketSinkDocTemplate(
        manager, "Load over Time", wxString(), wxString(), wxString(), "TimeStat", "TimeStat View",
        CLASSINFO(CTimeStatDoc), CLASSINFO(CTimeStatView), nullptr, wxTEMPLATE_INVISIBLE);
    // Report generators: the view opens its own frame.
    templates.documents[SinkDocumentKind::kReport] = new CReportDocTemplate(manager);
    // Scheduled collectors and web loggers: their views open their own frames.
    templates.documents[SinkDocumentKind::kScheduledCollector] = new CSchedCollDocTemplate(manager);
    templates.documents[SinkDocumentKind::kWebLogger] = new CWebLogDocTemplate(manager);
    return templates;
}

CPacketSinkView* FindSinkView(wxDocument* packetSources) {
    if (!packetSources) return nullptr;
    const wxList& views = packetSources->GetViews();
    // An empty view list has no last node to read, hence the early return.
    if (views.empty()) return nullptr;
    // Only the last view is tried: if it is not a sink view the cast gives null, even when an
    // earlier view is one.
    return dynamic_cast<CPacketSinkView*>(static_cast<wxView*>(views.GetLast()->GetData()));
}

wxDocument* OpenDocumentWithSink(wxDocTemplate* docTemplate, CPacketSink* sink,
                                 const std::string& path) {
    // A template of any other class fails the cast and is refused, as is a null sink, before
    // anything is opened.
    auto* sinkTemplate = dynamic_cast<CPacketSinkDocTemplate*>(docTemplate);
    if (!sinkTemplate || !sink) return nullptr;
    return sinkTemplate->OpenDocumentFileWithSink(sink, path, true);
}

wxDocument* CreateSinkForFile(CPacketSinkView& view, const std::string& path) {
    // The sink type is always the memory buffer, whatever kind of file the path names.
    return view.CreateSink(MemoryBufferSinkType(), path);
}

wxDocument* CreateSinkOfIndex(CPacketSinkView& view, size_t n) { return view.CreateSinkByIndex(n); }

wxDocument* CreateSinkOfTypeWithSettings(CPacketSinkView& view, uint32_t nameId,
                                         const std::string& path) {
    // Null when the view knows no sink type under this string id.
    const CPacketSinkType* type = view.FindSinkType(nameId);
    if (!type) return nullptr;
    const std::filesystem::path file(path);
    // The path is passed by address as the settings file of the new sink.
    return view.CreateSinkWithSettings(*type, &file);
}

bool PostResetPacketTypes(wxDocument* doc) {
    // Only documents derived from CVexaDoc take the reset; any other document, or null, returns
    // false without posting anything.
    auto* list = dynamic_cast<CVexaDoc*>(doc);
    if (!list) return false;
    list->PostResetPacketTypes();
    return true;
}
