// Test program main of the foundation's GUI tests.

#include <wx/image.h>

#include "tests/foundation/ui/gui/gui_test_app.h"
#include "tests/gui_test_runner.h"

bool GuiTestApp::OnInit() {
    // Registering the image handlers at startup lets the tests load and save image files.
    wxInitAllImageHandlers();
    docManager = new wxDocManager();
    return true;
}

int GuiTestApp::OnExit() {
    // The document manager is freed before wxApp's own exit.
    delete docManager;
    docManager = nullptr;
    return wxApp::OnExit();
}

int main(int argc, char** argv) { return RunGuiTests<GuiTestApp>(argc, argv); }
