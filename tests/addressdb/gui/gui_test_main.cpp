// Test program main of the address window tests.

#include <wx/frame.h>
#include <wx/image.h>

#include "tests/addressdb/gui/address_test_app.h"

// Starts the shared engines before any window, then shows the frame that parents the tests'
// dialogs.
bool AddressTestApp::OnInit() {
    StartEngines();
    wxInitAllImageHandlers();
    mainFrame =
        new wxFrame(nullptr, wxID_ANY, "vexa address test", wxPoint(0, 0), wxSize(900, 600));
    SetTopWindow(mainFrame);
    mainFrame->Show();
    return true;
}

// Tears down in reverse order: the frame is deleted before the engines stop.
int AddressTestApp::OnExit() {
    delete mainFrame;
    mainFrame = nullptr;
    StopEngines();
    return wxApp::OnExit();
}

int main(int argc, char** argv) { return RunGuiTests<AddressTestApp>(argc, argv); }
