#pragma once

#include "tests/capture_doc_test_app.h"

class wxFrame;

// The application of the address window tests (filter pages, the address
// database's dialogs, an address's context menu): the shared engines and
// fakes, and a frame that parents the dialogs.
class AddressTestApp : public CaptureDocTestApp {
  public:
    bool OnInit() override;
    int OnExit() override;

    wxFrame* mainFrame = nullptr;
};

inline AddressTestApp& TestApp() { return *static_cast<AddressTestApp*>(wxTheApp); }

#include "tests/gui_test_runner.h"
