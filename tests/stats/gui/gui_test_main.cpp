// Test program main of the statistics window tests.

#include <wx/docmdi.h>
#include <wx/image.h>

#include "capture/gui/packet_sink_doc_template.h"
#include "stats/gui/packet_stat_doc.h"
#include "stats/gui/packet_stat_view.h"
#include "tests/stats/gui/stats_test_app.h"

bool StatsTestApp::OnInit() {
    StartEngines();
    wxInitAllImageHandlers();
    // One template pairs the statistics document with its view; the tests open documents through
    // it with a sink or attach documents they create themselves.
    statTemplate = new CPacketSinkDocTemplate(docManager, "Statistics", "", "", "", "Statistics",
                                              "Statistics View", wxCLASSINFO(CPacketStatDoc),
                                              wxCLASSINFO(CPacketStatView));
    mainFrame = new wxDocMDIParentFrame(docManager, nullptr, wxID_ANY, "vexa statistics test",
                                        wxPoint(0, 0), wxSize(900, 600));
    SetTopWindow(mainFrame);
    mainFrame->Show();
    return true;
}

int StatsTestApp::OnExit() {
    // The main frame refers to the document manager: it goes first.
    delete mainFrame;
    mainFrame = nullptr;
    // Engines are stopped only once the main frame and its children are gone.
    StopEngines();
    return wxApp::OnExit();
}

// RunGuiTests builds the app of this type and runs the tests under it.
int main(int argc, char** argv) { return RunGuiTests<StatsTestApp>(argc, argv); }
