#pragma once

#include "tests/capture_doc_test_app.h"

class CPacketSinkDocTemplate;
class wxDocMDIParentFrame;

// The application of the statistics window tests: the shared engines and
// fakes, the statistics template and a main frame for the windows.
class StatsTestApp : public CaptureDocTestApp {
  public:
    bool OnInit() override;
    int OnExit() override;

    CPacketSinkDocTemplate* statTemplate = nullptr;
    wxDocMDIParentFrame* mainFrame = nullptr;
};

inline StatsTestApp& TestApp() { return *static_cast<StatsTestApp*>(wxTheApp); }

#include "tests/gui_test_runner.h"
