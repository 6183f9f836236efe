// Test program main of the report, scheduled-collection, web-log and
// load-over-time window tests.

#include <wx/docmdi.h>
#include <wx/image.h>

#include "capture/gui/packet_sink_doc_template.h"
#include "stats/reports/gui/schedule_view.h"
#include "stats/reports/gui/time_stat_doc.h"
#include "stats/reports/gui/time_stat_view.h"
#include "stats/reports/gui/web_log_view.h"
#include "tests/stats/reports/gui/reports_test_app.h"

// Engines start before any frame or template exists. Image handlers are registered for the
// bitmap-to-image conversions the tests make.
bool ReportsTestApp::OnInit() {
    StartEngines();
    wxInitAllImageHandlers();
    mainFrame = new wxDocMDIParentFrame(docManager, nullptr, wxID_ANY, "vexa reports test",
                                        wxPoint(0, 0), wxSize(900, 600));
    SetTopWindow(mainFrame);
    // Templates are keyed by sink document kind so OpenSinkDocument can find the one for a sink.
    // The load-over-time template is invisible, so the document manager does not offer it in its
    // template choices.
    templates[SinkDocumentKind::kLoadOverTime] =
        new CPacketSinkDocTemplate(docManager, "Load over Time", wxString(), wxString(), wxString(),
                                   "TimeStat", "TimeStat View", CLASSINFO(CTimeStatDoc),
                                   CLASSINFO(CTimeStatView), nullptr, wxTEMPLATE_INVISIBLE);
    templates[SinkDocumentKind::kReport] = new CReportDocTemplate(docManager);
    templates[SinkDocumentKind::kScheduledCollector] = new CSchedCollDocTemplate(docManager);
    templates[SinkDocumentKind::kWebLogger] = new CWebLogDocTemplate(docManager);
    mainFrame->Show();
    return true;
}

int ReportsTestApp::OnExit() {
    // The main frame refers to the document manager: it goes first.
    delete mainFrame;
    mainFrame = nullptr;
    // Engines stop only after the main frame has been deleted.
    StopEngines();
    return wxApp::OnExit();
}

// Returns null for a sink whose kind has no template; otherwise the matching template opens a
// document on the sink at the path.
wxDocument* ReportsTestApp::OpenSinkDocument(CPacketSink* sink, const std::string& path) {
    const auto found = templates.find(sink->GetDocumentKind());
    if (found == templates.end()) return nullptr;
    return found->second->OpenDocumentFileWithSink(sink, path, true);
}

int main(int argc, char** argv) { return RunGuiTests<ReportsTestApp>(argc, argv); }
